/*
 * Brings a device's parameter groups in the suite from the stored configuration to the current
 * one. Run checks the input, opens the transaction and turns exceptions into a result, while Apply
 * works in a fixed order: snapshot check, modem numbers, changed groups, deletions, additions,
 * replacements, comments, leftover modem numbers, renumbering and finally the image. The steps
 * share groups_, the IDs in initialGroups_ and result_.GsmNumbers, from which WriteGroupText takes
 * numbers so that a later stage writes just the rest. The new settings text waits in newSettings_
 * until the commit has succeeded.
 */
#include "suite/suite_edition_apply.h"

#include <algorithm>

#include "adapters/series_adapter.h"
#include "common/hex_text.h"
#include "common/text_line.h"
#include "editions/okv33042_lk.h"
#include "editions/okv33042_lk_eprom.h"
#include "link/modem.h"
#include "suite/device_settings.h"
#include "suite/mem_ini_file_ex.h"
#include "suite/suite_groups.h"

namespace {

// Parameters parked during a rebinding get numbers from here up, clear of the service numbers 1001
// and 1002.
constexpr int kFirstTemporaryNumber = 2000;

// A replacement whose adapter has no place in its base: the apply stops and
// nothing of it stays.
class EPositionLost : public ESuiteError {
 public:
  EPositionLost() : ESuiteError("Не найдено место прибора в базе") {}
};

// The device changed in the suite since the change list was built.
class EDeviceChanged : public ESuiteError {
 public:
  EDeviceChanged() : ESuiteError("Устройство изменено в \"Эльмарисе\"") {}
};

// Null stands for an adapter without a parameter table as well as for an index outside it, so
// RebindGroupParameters can pass a negative binding straight in.
const TAdapterParameter* RowOf(const TCustomAdapter& A, int I) {
  const auto* p = dynamic_cast<const TParametersAdapter*>(&A);
  if (p == nullptr || I < 0 || I >= std::min(p->ParamCount, kMaxAdapterParameters)) return nullptr;
  return &p->Parameters[static_cast<size_t>(I)];
}

// The same cap as in RowOf: for an index from 0 up to this count RowOf is not null, which is why
// the loops below dereference it unchecked.
int ParamCountOf(const TCustomAdapter& A) {
  const auto* p = dynamic_cast<const TParametersAdapter*>(&A);
  return p == nullptr ? 0 : std::min(p->ParamCount, kMaxAdapterParameters);
}

bool IsServiceNumber(int Number) { return Number == kStateParameterNumber || Number == kLinkParameterNumber; }

std::string ReplaceAll(std::string Text, const std::string& From, const std::string& To) {
  if (From.empty()) return Text;
  // The search resumes behind the inserted text, so a To that contains From cannot loop: replacing
  // "A" by "AA" in "A" gives "AA" and goes on from offset 2.
  for (size_t at = Text.find(From); at != std::string::npos; at = Text.find(From, at + To.size()))
    Text.replace(at, From.size(), To);
  return Text;
}

// Hides the progress window on every way out of the apply.
class TProgressShown {
 public:
  explicit TProgressShown(TEditionProgress* Progress) : progress_(Progress) {
    if (progress_ != nullptr) progress_->Show();
  }
  ~TProgressShown() {
    if (progress_ != nullptr) progress_->Hide();
  }
  // A copy would hide the window a second time, and too early.
  TProgressShown(const TProgressShown&) = delete;
  TProgressShown& operator=(const TProgressShown&) = delete;

 private:
  TEditionProgress* progress_;
};

}  // namespace

TEditionApply::TEditionApply(const TEditionApplyInput& Input) : in_(Input) {}

// Throws rather than returning null, since single steps can be called without the checks that Run
// makes first.
const TOkv33042LKEprom& TEditionApply::CurrentEprom() const {
  const TOkv33042LKEprom* e = in_.Current ? in_.Current->Eprom() : nullptr;
  if (e == nullptr) throw ESuiteError("Нет текущей конфигурации");
  return *e;
}

const TOkv33042LKEprom& TEditionApply::StoredEprom() const {
  const TOkv33042LKEprom* e = in_.Stored ? in_.Stored->Eprom() : nullptr;
  if (e == nullptr) throw ESuiteError("Нет сохранённой конфигурации");
  return *e;
}

void TEditionApply::StartProgressStage(const std::string& Caption, int Maximum) {
  if (in_.Progress != nullptr) in_.Progress->StartStage(Caption, Maximum);
}

void TEditionApply::Step() {
  if (in_.Progress != nullptr) in_.Progress->StepIt();
}

void TEditionApply::UpdateSuiteParameter(ISuiteParameter& P, int Number, const std::string& Name, double Scale,
                                         bool Selected, int VarType, int Format, int UnitShown, int Quantity) {
  WriteSuiteParameter(P, Number, Name, Scale, Selected, VarType, Format);
  // Stored before its measures: a new parameter has no ID to hang them on.
  P.Store();
  // With a Quantity of 1 or less the measures already on the parameter stay as they are, so a
  // caller that gives the parameter another meaning has to clear them itself, as
  // RebindGroupParameters does.
  if (Quantity > 1) SetSuiteMeasures(P, Quantity, UnitShown);
}

// Goes by index, not by number: row i is written to the parameter at index i, which also receives
// number i. With 5 rows and a group of 3 parameters, index 3 meets a service parameter, which is
// passed over, and a new parameter 3 is made instead.
void TEditionApply::UpdateGroupParameters(ISuiteParameterGroup& Group, const TCustomAdapter& A) {
  const std::shared_ptr<ISuiteParameters> params = Group.Parameters();
  if (!params) throw ESuiteError("Группа параметров без списка параметров");
  const int count = ParamCountOf(A);
  if (in_.Progress != nullptr) in_.Progress->Restart(count);
  for (int i = 0; i < count; ++i) {
    const TAdapterParameter& row = *RowOf(A, i);
    std::shared_ptr<ISuiteParameter> p = params->ParameterByIndex(i);
    // The service parameters sort after the adapter's: a group with fewer
    // parameters than the adapter must not have them renumbered.
    if (p && IsServiceNumber(p->Number())) p = nullptr;
    // The row's name and scale serve new parameters; an existing one gets its own values written
    // back, so what was set in the suite survives the update.
    std::string name = row.Name;
    double scale = row.Scale;
    if (p) {
      name = p->Name();
      scale = p->Scale();
    } else {
      p = params->NewParameter();
      if (!p) throw ESuiteError("Параметр не создан");
    }
    UpdateSuiteParameter(*p, i, name, scale, row.Selected != 0, row.VarType, row.Format, row.UnitShown,
                         row.Quantity);
    Step();
  }
}

// Changes the text on the group object without storing it, so the caller must store the group or,
// like AddGroup, take the text from it. A null A leaves the adapter code and address lines alone.
void TEditionApply::WriteGroupText(ISuiteParameterGroup& Group, const TCustomAdapter* A, int AdapterIndex,
                                   int Position) {
  std::string t = Group.Text();
  if (A != nullptr) {
    t = SetTextValue(t, kGroupAdapterCodeKey, std::to_string(A->TypeCode()));
    // An adapter that is not of the series type has 0 written as its address, which replaces an
    // address left by a previous adapter.
    uint32_t address = 0;
    if (const auto* series = dynamic_cast<const TOkv33042SeriesAdapter*>(A)) address = series->GetAddress();
    t = SetTextValue(t, kGroupNetAddressKey, std::to_string(address));
  }
  if (in_.Choices.SaveGsmNumbers && Position >= 0 && Position < static_cast<int>(result_.GsmNumbers.size())) {
    std::string& number = result_.GsmNumbers[static_cast<size_t>(Position)];
    if (!number.empty()) {
      t = SetTextValue(t, kGroupSimKey, number);
      // Emptying the entry marks the number as delivered, so the modem number stage at the end of
      // Apply skips it.
      number.clear();
    }
  }
  if (in_.Choices.Comments == TEditionComments::IntoTexts && AdapterIndex >= 0)
    t = SetTextValue(t, kGroupCommentKey, CurrentEprom().GetAdapterComment(AdapterIndex));
  Group.SetText(t);
}

void TEditionApply::SetGroupComment(ISuiteParameterGroup& Group, const std::string& Text) {
  SetGroupKey(Group, kGroupCommentKey, Text);
}

void TEditionApply::SetGroupSim(ISuiteParameterGroup& Group, const std::string& Text) {
  SetGroupKey(Group, kGroupSimKey, Text);
}

void TEditionApply::SetGroupKey(ISuiteParameterGroup& Group, const char* Key, const std::string& Text) {
  // A text that already holds the line as it would be written, once, is
  // left alone; any other (the value, or a repeat an earlier program left)
  // is written.
  const std::string text = SetTextValue(Group.Text(), Key, Text);
  if (text == Group.Text()) return;
  Group.SetText(text);
  Group.Store();
}

void TEditionApply::AddGroup(int AdapterIndex, int Position) {
  const TOkv33042LKEprom& eprom = CurrentEprom();
  const TCustomAdapter* a = eprom.GetAdapter(AdapterIndex);
  if (a == nullptr) throw ESuiteError("Нет прибора " + std::to_string(AdapterIndex) + " в конфигурации");
  const std::string comment = eprom.GetAdapterComment(AdapterIndex);
  // An adapter without a comment falls back to its caption, so choosing comments as names does not
  // produce a nameless group.
  const std::string name =
      in_.Choices.Comments == TEditionComments::IntoNames && !comment.empty() ? comment : a->Caption();
  // The text is made on a group of its own first so that it is stored with
  // the group, as every other group text.
  std::shared_ptr<ISuiteParameterGroup> scratch = groups_->NewGroup();
  if (!scratch) throw ESuiteError("Группа параметров не создана");
  WriteGroupText(*scratch, a, AdapterIndex, Position);
  // An adapter without a parameter table arrives here as null, and its group then gets the two
  // service parameters alone.
  AddSuiteGroup(*groups_, dynamic_cast<const TParametersAdapter*>(a), Position, name, scratch->Text());
}

// The candidate is not moved past the number returned. The caller has to store a parameter under
// it and reload the list before asking again, or the same number comes back.
int TEditionApply::FindFreeParameterNumber(ISuiteParameters& P) {
  while (P.ParameterByNumber(candidate_)) ++candidate_;
  return candidate_;
}

// Walks the new parameters s upwards and gives each one number s, taking the old parameter k =
// Table[s] with its data. An old parameter in the way is parked under a temporary number until a
// later s claims it. With Table {1, 0}, step 0 parks old 0 at 2000 and renumbers old 1 to 0; step
// 1 fetches 2000 and makes it 1, so nothing is left to delete.
void TEditionApply::RebindGroupParameters(ISuiteParameterGroup& Group, const TCustomAdapter& A,
                                          const TCustomAdapter& B, const TBindingTable& Table,
                                          const TScaleTable& Scales) {
  candidate_ = kFirstTemporaryNumber;
  TIntList m;  // old parameter number -> the temporary number it was moved to
  const std::shared_ptr<ISuiteParameters> params = Group.Parameters();
  if (!params) return;
  const int count = ParamCountOf(A);
  if (in_.Progress != nullptr) in_.Progress->Restart(count);

  const auto moveAway = [&](int Number) {
    const std::shared_ptr<ISuiteParameter> p = params->ParameterByNumber(Number);
    if (!p) return;
    const int n = FindFreeParameterNumber(*params);
    p->SetNumber(n);
    p->SetIndex(n);
    p->Store();
    // Lookups by number go through this list, so it has to show the move before the next free
    // number is sought.
    params->Reload();
    m.SetItem(Number, n);
  };

  for (int s = 0; s < count; ++s) {
    const int k = Table[static_cast<size_t>(s)];
    std::shared_ptr<ISuiteParameter> x;
    // Unbound: the old holder of s is parked, as a later parameter may still be bound to it, and a
    // new parameter is made below.
    if (k < 0) {
      moveAway(s);
    } else if (k > s) {
      moveAway(s);
      // Old k has not had its turn yet, so it is looked up under its original number.
      x = params->ParameterByNumber(k);
    } else if (k < s) {
      // Step k has already passed, so old k is reachable only if it was parked then. If it stayed
      // in place or another parameter took it, x remains null and a new parameter is made.
      if (m.GetItem(k) >= 0) {
        x = params->ParameterByNumber(m.GetItem(k));
        // Taken out of the parked list, otherwise the cleanup after the loop would delete a
        // parameter that is in use again.
        m.SetItem(k, -1);
      }
      // Numbers stay unique in a group: whatever still carries s makes room.
      moveAway(s);
    } else {
      x = params->ParameterByNumber(s);
    }
    // Noted before NewParameter fills x, because the name and measure handling below must tell a
    // reused parameter from a fresh one.
    const bool found = x != nullptr;
    if (!x) x = params->NewParameter();
    const TAdapterParameter& row = *RowOf(A, s);
    const TAdapterParameter* old = RowOf(B, k);
    // A name the user gave the parameter in the suite is kept.
    const std::string name = found && old != nullptr && x->Name() != old->Name ? x->Name() : row.Name;
    if (!x) throw ESuiteError("Параметр не создан");
    // The old parameter's units are not the new one's: it takes the new
    // parameter's measures, none when the new one has no unit kind.
    if (found)
      if (const auto measures = x->Measures()) measures->Clear();
    // A parameter that cannot take its new number would be deleted below as
    // unbound, with its data: the whole apply fails instead.
    UpdateSuiteParameter(*x, s, name, Scales[static_cast<size_t>(s)], row.Selected != 0, row.VarType, row.Format,
                         row.UnitShown, row.Quantity);
    Step();
  }

  // Entries still holding a temporary number belong to old parameters that no new one claimed, and
  // they are deleted here.
  for (int i = 0; i < m.Count(); ++i)
    if (m.GetItem(i) >= 0)
      if (const auto p = params->ParameterByNumber(m.GetItem(i))) p->Delete();

  params->Reload();
  // Gathered first and deleted afterwards, since deleting inside the loop could shift the indexes
  // being walked. These are old parameters past the new count: going from 6 parameters to 4 leaves
  // 4 and 5 here unless a binding took them.
  std::vector<std::shared_ptr<ISuiteParameter>> surplus;
  for (int i = count, n = params->Count(); i < n; ++i)
    if (auto p = params->ParameterByIndex(i); p && !IsServiceNumber(p->Number())) surplus.push_back(std::move(p));
  for (const auto& p : surplus) p->Delete();
}

// Position Q names the group through the IDs saved at the start, because deletions and additions
// have already moved groups by now. If that group no longer exists, the replacement is passed over
// without an error.
void TEditionApply::ReplaceGroup(int R, int P, int Q, bool SameType) {
  const TChangeList& c = *in_.Changes;
  const int cur = c.ReplacedCurrent[static_cast<size_t>(R)];
  const int old = c.ReplacedStored[static_cast<size_t>(R)];
  const TCustomAdapter* a = CurrentEprom().GetAdapter(cur);
  const TCustomAdapter* b = StoredEprom().GetAdapter(old);
  if (a == nullptr || b == nullptr) throw ESuiteError("Нет прибора замены в конфигурации");
  // The group that belonged to stored position Q before any group was
  // deleted or moved by this apply.
  if (Q >= static_cast<int>(initialGroups_.size())) return;
  const std::shared_ptr<ISuiteParameterGroup> group = groups_->GroupById(initialGroups_[static_cast<size_t>(Q)]);
  if (!group) return;
  if (!b->Caption().empty() && group->Name().find(b->Caption()) != std::string::npos) {
    // Just the old caption inside the name is swapped, so text the user put around it stays.
    group->SetName(ReplaceAll(group->Name(), b->Caption(), a->Caption()));
    group->Store();
  }
  if (P != Q || group->Position() != P) group->SetPosition(P);
  // With the same type the rows correspond one to one and the suite's names and scales are kept;
  // another type needs the confirmed bindings and takes its scales from the change list.
  if (SameType) {
    UpdateGroupParameters(*group, *a);
    WriteGroupText(*group, a, cur, P);
  } else {
    WriteGroupText(*group, a, cur, P);
    RebindGroupParameters(*group, *a, *b, c.Bindings[static_cast<size_t>(R)], c.Coefficients[static_cast<size_t>(R)]);
  }
  group->Store();
}

// Walks the groups once against DeleteList, whose entries must stand in the same order as the
// groups, because j waits at one entry until its group turns up. With groups 0 to 3 and a list
// naming 1 and 3, group 2 moves to position 1 after the first deletion, then the last one goes.
void TEditionApply::DeleteGroups() {
  const TChangeList& c = *in_.Changes;
  const auto& kept = in_.Choices.KeptGroups;
  const auto isKept = [&](TSuiteId Id) { return std::find(kept.begin(), kept.end(), Id) != kept.end(); };
  int n = groups_->Count();
  StartProgressStage("Удаление групп параметров", n);
  // Kept groups leave the base's order like deleted ones and wait, each at
  // its own place past every other group, for their final positions.
  constexpr int kParked = 1 << 30;
  std::vector<std::shared_ptr<ISuiteParameterGroup>> parked;
  size_t j = 0;
  int i = 0;
  while (i < n) {
    const std::shared_ptr<ISuiteParameterGroup> g = groups_->GroupByIndex(i);
    Step();
    if (!g) break;
    if (j < c.DeleteList.size() && g->Id() == c.DeleteList[j].second) {
      if (isKept(g->Id())) {
        g->SetPosition(kParked + static_cast<int>(parked.size()));
        g->Store();
        parked.push_back(g);
      } else {
        g->Delete();
        groups_->Reload();
      }
      ++j;
      // The index stays put: the walk counts on the next group now standing at i, and the smaller
      // n keeps parked groups at the end out of it.
      --n;
      continue;
    }
    ++i;
    if (j > 0) {
      // Closes the gap left by the j groups removed so far.
      g->SetPosition(g->Position() - static_cast<int>(j));
      g->Store();
    }
  }
  for (size_t t = 0; t < parked.size(); ++t) {
    // Kept groups land right behind the places of the current adapters: with 5 adapters and two
    // kept groups they get 5 and 6, leaving the lower places to the additions and replacements
    // that follow.
    parked[t]->SetPosition(static_cast<int>(c.CurrentAdapters.size() + t));
    parked[t]->Store();
  }
}

void TEditionApply::Apply() {
  const TChangeList& c = *in_.Changes;
  TOkv33042LKEprom& current = *in_.Current->Eprom();
  TOkv33042LKEprom& stored = *in_.Stored->Eprom();
  // Both configurations are switched to the same base before adapters or positions are looked up
  // in them.
  current.CurrentBase = in_.BaseIndex;
  stored.CurrentBase = in_.BaseIndex;

  // Read under the transaction's write lock: no other writer can come
  // between this comparison and the changes below.
  in_.Device->Reload();
  if (DeviceSnapshot(*in_.Device) != in_.Snapshot) throw EDeviceChanged();

  groups_ = in_.Device->ParameterGroups();
  if (!groups_) throw ESuiteError("Устройство без групп параметров");
  // Taken before the first change, so that an index here still means the position in the stored
  // base when later stages use it.
  initialGroups_.clear();
  for (int i = 0, n = groups_->Count(); i < n; ++i)
    if (const auto g = groups_->GroupByIndex(i)) initialGroups_.push_back(g->Id());
  const auto initialGroup = [&](int Position) -> std::shared_ptr<ISuiteParameterGroup> {
    if (Position < 0 || Position >= static_cast<int>(initialGroups_.size())) return nullptr;
    return groups_->GroupById(initialGroups_[static_cast<size_t>(Position)]);
  };

  if (in_.Choices.SaveGsmNumbers) {
    StartProgressStage("Извлечение номеров GSM-модемов", static_cast<int>(c.CurrentAdapters.size()));
    for (int a : c.CurrentAdapters) {
      std::string number = current.GetAdapterPhoneNumber(a);
      // A dial frame holding other bytes gives no number: kept, it would
      // make the group's text unreadable to the suite's readers.
      if (!number.empty() && !IsDialString(number)) {
        const TCustomAdapter* adapter = current.GetAdapter(a);
        std::string bytes;
        // The cast to an unsigned byte keeps characters above 127 from turning negative on their
        // way to hex.
        for (char b : number) bytes += (bytes.empty() ? "" : " ") + hex::Byte(static_cast<uint8_t>(b));
        result_.Notice += "\nадаптер " + std::to_string(a + 1) + " «" + (adapter ? OneLine(adapter->Caption()) : "") +
                          "»: после ATD байты " + bytes;
        number.clear();
      }
      // An empty number is pushed too, because the index in this list has to match the position in
      // CurrentAdapters.
      result_.GsmNumbers.push_back(number);
      Step();
    }
    if (!result_.Notice.empty())
      result_.Notice = "Номера GSM-модемов, которые модем не наберёт, в \"Эльмарис\" не записаны:" + result_.Notice;
  }

  if (c.ChangedList.Count() > 0) {
    StartProgressStage("Изменения настроек параметров", c.ChangedList.Count());
    for (int e = 0; e < c.ChangedList.Count(); ++e) {
      const TChangedGroupRec& rec = c.ChangedList.GetRecord(e);
      const auto group = groups_->GroupById(rec.GroupId);
      const TCustomAdapter* a = current.GetAdapter(rec.CurrentIndex);
      if (group && a != nullptr) UpdateGroupParameters(*group, *a);
      Step();
    }
  }

  if (!c.DeleteList.empty()) DeleteGroups();

  if (!c.AddList.empty()) {
    StartProgressStage("Добавление групп параметров", static_cast<int>(c.AddList.size()));
    for (const auto& [caption, index] : c.AddList) {
      const int position = in_.Current->AdapterPositionInBase(index);
      // Leaves by exception, so that the changes made by the earlier stages are undone along with
      // this one.
      if (position < 0) throw EPositionLost();
      AddGroup(index, position);
      Step();
    }
  }

  if (!c.ReplacedCurrent.empty()) {
    StartProgressStage("Замена", static_cast<int>(c.ReplacedCurrent.size()));
    for (size_t r = 0; r < c.ReplacedCurrent.size(); ++r) {
      const int cur = c.ReplacedCurrent[r];
      const int old = c.ReplacedStored[r];
      const TCustomAdapter* a = current.GetAdapter(cur);
      const TCustomAdapter* b = stored.GetAdapter(old);
      const int p = in_.Current->AdapterPositionInBase(cur);
      const int q = in_.Stored->AdapterPositionInBase(old);
      if (p < 0 || q < 0 || a == nullptr || b == nullptr) throw EPositionLost();
      ReplaceGroup(static_cast<int>(r), p, q, a->TypeCode() == b->TypeCode());
      Step();
    }
  }

  if (!c.CommentList.empty()) {
    StartProgressStage("Обновление комментариев", static_cast<int>(c.CommentList.size()));
    for (const auto& [comment, position] : c.CommentList) {
      // Comment positions refer to the base as it was at the start, hence the lookup through the
      // saved IDs. With comments ignored, the stage merely advances the bar.
      if (const auto group = initialGroup(position)) {
        if (in_.Choices.Comments == TEditionComments::IntoNames) {
          if (group->Name() != comment) {
            group->SetName(comment);
            group->Store();
          }
        } else if (in_.Choices.Comments == TEditionComments::IntoTexts) {
          SetGroupComment(*group, comment);
        }
      }
      Step();
    }
  }

  if (in_.Choices.SaveGsmNumbers && !result_.GsmNumbers.empty()) {
    StartProgressStage("Обновление номеров GSM-модемов", static_cast<int>(result_.GsmNumbers.size()));
    // What is left are numbers that no added or replaced group has taken. The index now counts
    // groups in their new order, so this stage must follow all the moves.
    for (size_t i = 0; i < result_.GsmNumbers.size(); ++i) {
      if (!result_.GsmNumbers[i].empty())
        if (const auto group = groups_->GroupByIndex(static_cast<int>(i))) SetGroupSim(*group, result_.GsmNumbers[i]);
      Step();
    }
  }

  // Deletions, additions, moves and kept groups have changed the places;
  // the numbers follow them.
  NumberGroupsByPosition(*groups_);

  std::string image;
  in_.Current->BuildImage(image);
  // The build says why it refused: the user learns what to change.
  if (image.empty()) throw ESuiteError("Образ конфигурации не построен: " + in_.Current->LastResult().Text);
  // A separate copy is edited, so the caller's settings keep the old image if a later step fails.
  TMemIniFileEx settings;
  settings.SetText(in_.Settings->GetText());
  settings.WriteString(kOkvSettingsSection, kEepromKey, image);
  if (in_.DeviceBase >= 0) settings.WriteInteger(kPropertiesSection, "BASE_NUM", in_.DeviceBase);
  newSettings_ = settings.GetText();
  in_.Device->SetSettingsText(newSettings_);
  in_.Device->Store();
  // Sent while the transaction is still open, so an exception from it fails the apply like one
  // from the steps before.
  in_.Session->ChangeNotice();
}

TEditionApplyResult TEditionApply::Run() {
  result_ = {};
  const TChangeList* c = in_.Changes;
  if (in_.Session == nullptr || in_.Device == nullptr || in_.Settings == nullptr || in_.Current == nullptr ||
      in_.Stored == nullptr || c == nullptr || in_.Current->Eprom() == nullptr || in_.Stored->Eprom() == nullptr) {
    result_.Message = "Изменения в \"Эльмарис\" не внесены: нет устройства или конфигурации";
    return result_;
  }
  // ReplaceGroup indexes these lists by replacement number without checking, so they must not be
  // shorter than ReplacedCurrent; longer binding and scale lists are accepted.
  if (c->ReplacedStored.size() != c->ReplacedCurrent.size() || c->Bindings.size() < c->ReplacedCurrent.size() ||
      c->Coefficients.size() < c->ReplacedCurrent.size()) {
    result_.Message = "Изменения в \"Эльмарис\" не внесены: список замен неполон";
    return result_;
  }
  // Created after the checks, so a refused input does not flash the window, and outside the try
  // block, so it covers the handlers' returns as well.
  TProgressShown shown(in_.Progress);
  // Apply may already have put the new text on the device object when a step fails, so each
  // handler sets this one back.
  const std::string oldSettings = in_.Device->SettingsText();
  try {
    TSuiteTransaction transaction(*in_.Session);
    Apply();
    transaction.Commit();
  } catch (const EPositionLost&) {
    in_.Device->SetSettingsText(oldSettings);
    result_.Message = "Изменения в \"Эльмарис\" не внесены: не найдено место прибора в базе.";
    return result_;
  } catch (const EDeviceChanged&) {
    in_.Device->SetSettingsText(oldSettings);
    result_.Stale = true;
    result_.Message =
        "Изменения в \"Эльмарис\" не внесены: устройство изменено другой программой после того, как был "
        "составлен список изменений. Откройте \"Изменить конфигурацию\" снова.";
    return result_;
  } catch (const std::exception& e) {
    in_.Device->SetSettingsText(oldSettings);
    result_.Message = std::string("Изменения в \"Эльмарис\" не внесены.\n") + e.what();
    return result_;
  }
  // Reached after the commit alone, so the caller's settings and the stored device change
  // together.
  in_.Settings->SetText(newSettings_);
  result_.Done = true;
  return result_;
}

TEditionApplyResult ApplyEditionChanges(const TEditionApplyInput& Input) { return TEditionApply(Input).Run(); }
