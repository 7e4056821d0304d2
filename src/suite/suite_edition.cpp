/*
 * Compares two adapter lists of one base in a single forward pass and sorts the differences into
 * additions, deletions, changed choices, replacements and comments. The pass relies on order: a
 * group belongs to the stored adapter at the same position, so both lists stay ascending and
 * groups keep the suite's order. Loading reloads the device, parses its image, takes a snapshot,
 * settles which base applies and only then builds the list. The helpers after the comparison
 * prepare parameter bindings and scales for replaced adapters. Results are left in the caller's
 * state object, and nothing is written to the suite.
 */
#include "suite/suite_edition.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string_view>

#include "editions/okv33042_lk_eprom.h"
#include "editions/okv33042_lkx_eprom.h"
#include "suite/device_base.h"
#include "suite/device_settings.h"
#include "suite/suite_device_lists.h"

// An untouched slot holds 0 and so reads -1, the same answer as an index outside the list.
int TIntList::GetItem(int I) const {
  if (I < 0 || I >= Count()) return -1;
  return items_[static_cast<size_t>(I)] - 1;
}

// A negative index is ignored. Setting slot 3 of an empty list makes four entries, and slots 0 to
// 2 read -1 because the new ones are filled with the raw 0.
void TIntList::SetItem(int I, int V) {
  if (I < 0) return;
  if (I >= Count()) items_.resize(static_cast<size_t>(I) + 1, 0);
  PutItem(I, V);
}

void TInsertList::Add(const std::string& Name, int CurrentIndex, TSuiteId GroupId, int StoredIndex) {
  records_.emplace_back(Name, TChangedGroupRec{CurrentIndex, GroupId, StoredIndex});
}

int IndexOfAdapter(const TInsertList& List, int AdapterIndex) {
  for (int i = 0; i < List.Count(); ++i)
    if (List.GetRecord(i).CurrentIndex == AdapterIndex) return i;
  return -1;
}

namespace {

// An adapter that is not a TParametersAdapter gives an empty vector, so two such adapters always
// compare as having the same selection. The count is capped at the size of the parameter tables.
std::vector<bool> SelectionOf(const TCustomAdapter& A) {
  std::vector<bool> out;
  if (const auto* p = dynamic_cast<const TParametersAdapter*>(&A)) {
    const int n = std::min(p->ParamCount, kMaxAdapterParameters);
    for (int i = 0; i < n; ++i) out.push_back(p->Parameters[static_cast<size_t>(i)].Selected != 0);
  }
  return out;
}

}  // namespace

bool SameAdapter(const TEditionAdapter& A, const TEditionAdapter& B) {
  return A.TypeCode == B.TypeCode && A.Caption == B.Caption;
}

bool SameAdapter(const TCustomAdapter& A, const TCustomAdapter& B) {
  return A.TypeCode() == B.TypeCode() && A.Caption() == B.Caption();
}

bool SameSelection(const TEditionAdapter& A, const TEditionAdapter& B) { return A.Selected == B.Selected; }

bool SameSelection(const TCustomAdapter& A, const TCustomAdapter& B) { return SelectionOf(A) == SelectionOf(B); }

// A base outside the image gives an empty list. Index keeps the adapter's number in the whole
// image, while its place in the result is its position in the base; the change list uses both and
// they must not be mixed.
std::vector<TEditionAdapter> EditionAdaptersOfBase(const TOkv33042LKEprom& Eprom, int Base) {
  std::vector<TEditionAdapter> out;
  if (Base < 0 || Base >= kLKBaseCount) return out;
  for (int i = 0; i < Eprom.AdapterCount; ++i) {
    const TCustomAdapter* a = Eprom.GetAdapter(i);
    if (a == nullptr || !Eprom.IsAdapterInBase(i, Base)) continue;
    out.push_back(TEditionAdapter{i, a->TypeCode(), a->Caption(), SelectionOf(*a), Eprom.GetAdapterComment(i)});
  }
  return out;
}

TChangeList BuildChangeList(const std::vector<TEditionAdapter>& Current, const std::vector<TEditionAdapter>& Stored,
                            const std::vector<TEditionGroup>& Groups, bool DeletionMode) {
  TChangeList r;
  const size_t s = Stored.size();
  const auto hasGroup = [&](size_t p) { return p < Groups.size(); };
  const auto deleteGroup = [&](size_t p) {
    if (hasGroup(p)) r.DeleteList.emplace_back(Groups[p].Name, Groups[p].Id);
  };
  for (const auto& a : Current) r.CurrentAdapters.push_back(a.Index);

  // h is the next stored adapter not yet matched, replaced or deleted. It only moves forward, so
  // no stored adapter is used twice.
  size_t h = 0;
  for (size_t k = 0; k < Current.size(); ++k) {
    const TEditionAdapter& A = Current[k];
    // The stored side has run out, so this adapter and all that follow are new.
    if (h >= s) {
      r.AddList.emplace_back(A.Caption, A.Index);
      continue;
    }
    if (SameAdapter(A, Stored[h])) {
      ++h;
      // h has already moved on, so h - 1 is the matched pair's position. A comment is carried only
      // when the selection is unchanged; a changed selection goes to ChangedList instead, and only
      // if a group exists there.
      if (SameSelection(A, Stored[h - 1])) {
        if (!A.Comment.empty()) r.CommentList.emplace_back(A.Comment, static_cast<int>(h - 1));
      } else if (hasGroup(h - 1)) {
        r.ChangedList.Add(Groups[h - 1].Name, A.Index, Groups[h - 1].Id, Stored[h - 1].Index);
      }
      continue;
    }
    // One step of look-ahead: with X, A stored and A current, group X is deleted and A counts as
    // matched. This is tried before replacement, which would otherwise pair A with X and put every
    // later pair out of step.
    if (h + 1 < s && SameAdapter(A, Stored[h + 1])) {
      // The stored adapter at h was taken out; the next one is A.
      deleteGroup(h);
      h += 2;
      continue;
    }
    bool replacement = true;
    // Outside deletion mode every pair that gets here is a replacement. In deletion mode the next
    // pair must agree in type, or both lists must end here.
    if (DeletionMode) {
      const bool lastPair = k + 1 == Current.size() && h + 1 == s;
      const bool sameTypeNext = h + 1 < s && k + 1 < Current.size() && Current[k + 1].TypeCode == Stored[h + 1].TypeCode;
      replacement = lastPair || sameTypeNext;
    }
    if (replacement) {
      // The four replacement vectors grow together, so one index names the same replacement in
      // each. A new entry starts with nothing bound and every scale at 1.
      r.ReplacedCurrent.push_back(A.Index);
      r.ReplacedStored.push_back(Stored[h].Index);
      TBindingTable none;
      none.fill(-1);
      TScaleTable ones;
      ones.fill(1.0);
      r.Bindings.push_back(none);
      r.Coefficients.push_back(ones);
      ++h;
      continue;
    }
    // Example in deletion mode: stored X, Y, A, C against current A, B, where B and Y differ in
    // type. Groups 0 and 1 are deleted, A matches at 2 and h becomes 3; then B and C, the last of
    // both lists, form a replacement.
    for (;;) {
      deleteGroup(h);
      ++h;
      // No stored adapter matched, so A itself is new, and the rest of Current will be added too.
      if (h >= s) {
        r.AddList.emplace_back(A.Caption, A.Index);
        break;
      }
      if (SameAdapter(A, Stored[h])) {
        ++h;
        break;
      }
    }
  }
  // Whatever Current did not reach is deleted, including groups beyond the stored adapters. With
  // an empty Current this means every group.
  for (size_t p = h; p < Groups.size(); ++p) deleteGroup(p);
  return r;
}

// Base must lie within the image: outside it both lists are empty and every group would land in
// the delete list. LoadEditionState checks the range before calling.
TChangeList BuildChangeList(const TOkv33042LKEprom& Current, const TOkv33042LKEprom& Stored, int Base,
                            const std::vector<TEditionGroup>& Groups, bool DeletionMode) {
  return BuildChangeList(EditionAdaptersOfBase(Current, Base), EditionAdaptersOfBase(Stored, Base),
                         Groups, DeletionMode);
}

// Each pair reads new parameter, then old parameter. Entries not set here keep what the caller had
// in Table, so it should come in filled with -1.
bool TemplateBinding(const TCustomAdapter& New, const TCustomAdapter& Old, TBindingTable& Table) {
  static const std::vector<std::pair<int, int>> kMeterFromSeries = {{0, 2}, {3, 2}, {6, 8}, {9, 14}, {12, 20}};
  static const std::vector<std::pair<int, int>> kMeterFromCounter = {{0, 2}};
  const std::vector<std::pair<int, int>>* pairs = nullptr;
  if (New.TypeCode() == 114 && (Old.TypeCode() == 29 || Old.TypeCode() == 30)) pairs = &kMeterFromSeries;
  if (New.TypeCode() == 114 && Old.TypeCode() == 27) pairs = &kMeterFromCounter;
  if (pairs == nullptr) return false;
  const auto* n = dynamic_cast<const TParametersAdapter*>(&New);
  // One old parameter may feed several new ones: in the series table old parameter 2 goes to both
  // 0 and 3, each only if selected.
  for (const auto& [to, from] : *pairs)
    if (n != nullptr && to < n->ParamCount && n->Parameters[static_cast<size_t>(to)].Selected != 0)
      Table[static_cast<size_t>(to)] = from;
  return true;
}

void CopyScales(const TCustomAdapter& Adapter, TScaleTable& Scales) {
  if (const auto* p = dynamic_cast<const TParametersAdapter*>(&Adapter)) {
    const int n = std::min(p->ParamCount, kMaxAdapterParameters);
    for (int i = 0; i < n; ++i) Scales[static_cast<size_t>(i)] = p->Parameters[static_cast<size_t>(i)].Scale;
  }
}

bool BindsAnything(const TBindingTable& Table) {
  return std::any_of(Table.begin(), Table.end(), [](int k) { return k >= 0; });
}

// An Old without parameters gives false, since there is nothing to lose.
bool LeavesOldParametersUnbound(const TCustomAdapter& Old, const TBindingTable& Table) {
  const auto* p = dynamic_cast<const TParametersAdapter*>(&Old);
  const int n = p == nullptr ? 0 : std::min(p->ParamCount, kMaxAdapterParameters);
  for (int k = 0; k < n; ++k)
    if (std::find(Table.begin(), Table.end(), k) == Table.end()) return true;
  return false;
}

std::optional<double> ParseScaleText(std::string_view Text) {
  std::string t(Text);
  const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
  while (!t.empty() && blank(static_cast<unsigned char>(t.back()))) t.pop_back();
  size_t start = 0;
  while (start < t.size() && blank(static_cast<unsigned char>(t[start]))) ++start;
  t.erase(0, start);
  // A comma becomes a point, so "1,5" reads as 1.5, while "1,000.5" becomes "1.000.5", is not read
  // to its end and gives 1.
  std::replace(t.begin(), t.end(), ',', '.');
  double v = 0;
  const char* end = t.data() + t.size();
  const auto [ptr, ec] = std::from_chars(t.data(), end, v);
  // This test comes before the range check, so trailing text wins: "1e999" is refused as out of
  // range, but "1e999x" gives 1.
  if (t.empty() || ptr != end) return 1.0;
  // A number beyond what a double holds, either way, is outside the limits.
  if (ec == std::errc::result_out_of_range) return std::nullopt;
  if (ec != std::errc() || std::isnan(v)) return 1.0;
  if (!(v >= kMinEditedScale && v <= kMaxEditedScale)) return std::nullopt;
  return v;
}

std::string ScaleToText(double Scale) {
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, Scale);
  return ec == std::errc() ? std::string(buffer, end) : std::string();
}

std::string DeviceSnapshot(ISuiteDevice& Device) {
  // Each field with its length first: no text can pass for another field.
  std::string out;
  // For example "ab", "c" gives 2:ab1:c and "a", "bc" gives 1:a2:bc, which plain joining would
  // make equal.
  const auto put = [&out](std::string_view Field) {
    out += std::to_string(Field.size());
    out += ':';
    out += Field;
  };
  put(Device.SettingsText());
  if (auto g = Device.ParameterGroups()) {
    for (int p = 0, n = g->Count(); p < n; ++p) {
      const auto group = g->GroupByIndex(p);
      if (!group) continue;
      put(std::to_string(group->Id()));
      put(std::to_string(group->Number()));
      put(std::to_string(group->Position()));
      put(group->Name());
      put(group->Text());
      // The parameters too: a binding names them by number, and an update
      // keeps the name and scale the suite gives them.
      const auto params = group->Parameters();
      const auto all = params ? params->AllParameters() : std::vector<std::shared_ptr<ISuiteParameter>>{};
      // The count marks where a group's parameters end and the next group's fields begin; a
      // missing parameter list counts as 0.
      put(std::to_string(all.size()));
      for (const auto& p : all) {
        put(std::to_string(p->Id()));
        put(std::to_string(p->Number()));
        put(p->Name());
        put(ScaleToText(p->Scale()));
      }
    }
  }
  return out;
}

TEditionLoad LoadEditionState(ISuiteSession* Session, TSuiteId DeviceId, int BaseIndex, bool DeletionMode,
                              TOkv33042LK& Current, TEditionState& State, std::string& Error,
                              std::string_view Answered) {
  // Everything from an earlier load is dropped before the first return, so a failed load cannot
  // leave an old list to be applied.
  Error.clear();
  State.StoredBase = -1;
  State.MovedTo = -1;
  State.Changes = TChangeList{};
  State.Groups.clear();
  State.Device.reset();
  State.Snapshot.clear();
  if (DeviceId < 0) return TEditionLoad::NothingChosen;
  if (BaseIndex < 0 || BaseIndex >= kLKBaseCount) return TEditionLoad::BadBase;
  State.BaseIndex = BaseIndex;
  State.DeletionMode = DeletionMode;
  if (Session == nullptr || Current.Eprom() == nullptr) return TEditionLoad::NothingChosen;
  try {
    auto devices = Session->Devices();
    auto device = devices ? devices->DeviceById(DeviceId) : nullptr;
    if (!device) return TEditionLoad::NoDevice;
    if (!State.StoredController) State.StoredController = std::make_unique<TOkv33042LKX>();
    // The reload must precede reading the settings text, because the image and the snapshot are
    // both taken from it.
    device->Reload();
    State.Settings.SetText(device->SettingsText());
    TOkv33042LKX& stored = *State.StoredController;
    // The stored controller is kept between loads, so its result is cleared before the parse whose
    // outcome is tested below.
    stored.SetLastResult(TResultCode{0, ""});
    stored.ParseImage(State.Settings.ReadString(kOkvSettingsSection, kEepromKey, ""), 0);
    if (stored.LastResult().Code != 0 || stored.Eprom() == nullptr) return TEditionLoad::StoredRefused;
    State.Device = device;
    // Taken before the groups are listed: a change made while they are read
    // makes the device differ from it when the list is applied.
    State.Snapshot = DeviceSnapshot(*device);
    stored.Eprom()->CurrentBase = BaseIndex;
    Current.Eprom()->CurrentBase = BaseIndex;
    std::vector<TEditionGroup>& groups = State.Groups;
    if (auto g = device->ParameterGroups()) {
      const int n = g->Count();
      for (int p = 0; p < n; ++p) {
        auto group = g->GroupByIndex(p);
        if (group) groups.push_back({group->Name(), group->Id()});
      }
    }
    // Undoes what this load has put in State and gives Current its CurrentBase back as BaseIndex,
    // so a refusal or an unanswered question leaves no list.
    const auto refuse = [&](std::string why, TEditionLoad result) {
      State.Device.reset();
      State.Snapshot.clear();
      State.Groups.clear();
      State.Changes = TChangeList{};
      State.BaseIndex = BaseIndex;
      State.StoredBase = -1;
      Current.Eprom()->CurrentBase = BaseIndex;
      Error = std::move(why);
      return result;
    };
    const TDeviceBase decided = DecideDeviceBase(*Current.Eprom(), *stored.Eprom(), BaseIndex, !groups.empty());
    if (decided.Kind == TDeviceBaseKind::Refused) return refuse(decided.Text, TEditionLoad::BaseNotFound);
    const int base = decided.Base;
    if (decided.Follows()) {
      // The device's base as its image describes it, compared with the base
      // it follows into; applying the list gives the device that number.
      stored.Eprom()->Bases[static_cast<size_t>(base)] = stored.Eprom()->Bases[static_cast<size_t>(BaseIndex)];
      // Example: a device made for base 2 that follows into base 1 gets StoredBase 2 and BaseIndex
      // 1, and its stored description is copied to slot 1 so that both images are compared under
      // one number.
      State.StoredBase = BaseIndex;
      State.BaseIndex = base;
      stored.Eprom()->CurrentBase = base;
      Current.Eprom()->CurrentBase = base;
    }
    State.Changes = BuildChangeList(*Current.Eprom(), *stored.Eprom(), base, groups, DeletionMode);
    if (decided.Asks()) {
      // A yes holds for what the question said, of this very list: a device
      // changed meanwhile is asked about again.
      std::string question = DeviceBaseQuestion(decided, &State.Changes);
      // The list has to be built before this point because the question's text is made from it.
      if (question != Answered) {
        const TEditionLoad asked = decided.Follows() ? TEditionLoad::BaseMoved : TEditionLoad::BaseChanged;
        const TEditionLoad r = refuse(std::move(question), asked);
        // Set after refuse, which leaves MovedTo alone, so the caller can learn the proposed base
        // although BaseIndex is back to the device's own.
        if (decided.Follows()) State.MovedTo = base;
        return r;
      }
    }
  } catch (const std::exception& e) {
    State.Device.reset();
    State.Snapshot.clear();
    State.Groups.clear();
    State.Changes = TChangeList{};
    Error = e.what();
    return TEditionLoad::SuiteError;
  }
  return TEditionLoad::Built;
}

std::string EditionLoadMessage(TEditionLoad Result, const std::string& Error) {
  switch (Result) {
    case TEditionLoad::Built:
    case TEditionLoad::NothingChosen:
      return {};
    case TEditionLoad::NoDevice:
      return "Устройство не найдено в базе \"Эльмариса\"";
    case TEditionLoad::BadBase:
      return std::string(kBadBaseMessage);
    case TEditionLoad::StoredRefused:
      return "Конфигурация устройства в базе повреждена; изменения не могут быть определены";
    case TEditionLoad::SuiteError:
      return "Список изменений не составлен.\n" + Error;
    case TEditionLoad::BaseNotFound:
    case TEditionLoad::BaseMoved:
    case TEditionLoad::BaseChanged:
      return Error;
  }
  return {};
}
