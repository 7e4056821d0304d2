/*
 * Writes parameter groups, their parameters, measures and text lines into the suite. AddSuiteGroup
 * stores a group first and then fills it through CreateSuiteParameter, which writes the
 * properties, stores the parameter and hangs the measures on it. NumberGroupsByPosition afterwards
 * makes places and numbers agree. SetTextValue and TextValue treat a group's text as "key=value"
 * lines, and the former tidies the text on each write.
 */
#include "suite/suite_groups.h"

#include <algorithm>
#include <vector>

#include "adapters/unit_catalogue.h"
#include "common/ini_document.h"
#include "common/text_line.h"
#include "suite/measures_enumerator.h"

// The mapping is not monotonic: 3 gives 5 and 4 gives 4. A result of -1 tells WriteSuiteParameter
// to leave the kind unset.
int SuiteValueKind(int Format) {
  switch (Format) {
    case 0: return 1;
    case 1: return 2;
    case 2: return 3;
    case 3: return 5;
    case 4: return 4;
    default: return -1;
  }
}

int SuiteValueType(int VarType) {
  switch (VarType) {
    case 3:
    case 19: return 1;
    case 5:
    case 20: return 2;
    case 7: return 4;
    default: return -1;
  }
}

// Sets the properties without storing them, so the caller must call Store. Number doubles as the
// index, which keeps parameters listed in row order. A service parameter, with VarType 3 and
// Format 3, ends up with type 1 and kind 5.
void WriteSuiteParameter(ISuiteParameter& P, int Number, const std::string& Name, double Scale, bool Selected,
                         int VarType, int Format) {
  P.SetName(Name);
  P.SetNumber(Number);
  P.SetIndex(Number);
  P.SetUnitLink(-1);
  P.SetHidden(!Selected);
  P.SetScale(Scale);
  if (const int kind = SuiteValueKind(Format); kind >= 0) P.SetValueKind(kind);
  if (const int type = SuiteValueType(VarType); type >= 0) P.SetValueType(type);
}

void CreateMeasure(ISuiteParameter& P, int U, int Kind, int DeviceUnit) {
  const std::shared_ptr<ISuiteMeasures> measures = P.Measures();
  if (!measures) return;
  const std::shared_ptr<ISuiteMeasure> m = measures->NewMeasure();
  if (!m) return;
  // The kind is tested first, since QuantityUnits is asked about it in the same condition. The
  // throw comes before Store, so a bad unit leaves no half-filled measure behind.
  if (Kind < 0 || Kind >= kQuantityKindCount || U < 0 || U >= static_cast<int>(QuantityUnits(Kind).size()))
    throw ESuiteError("Нет единицы измерения " + std::to_string(U) + " вида " + std::to_string(Kind));
  const TMeasureGroup& kind = UnitCatalogue[static_cast<size_t>(Kind)];
  m->SetName(std::string(kind.Measures[static_cast<size_t>(U)].Name));
  // The factor is relative to the unit the device shows, not to the first unit of the catalogue.
  m->SetFactor(DeviceRelativeFactor(kind, U, DeviceUnit));
  m->SetFlag(false);
  m->Store();
}

// P must be stored beforehand, because the context route identifies it by its ID. That route takes
// any Quantity; the fallback makes one measure per unit of the quantity and does nothing for 1 or
// less.
void SetSuiteMeasures(ISuiteParameter& P, int Quantity, int UnitShown) {
  const std::shared_ptr<ISuiteContext> context = P.Context();
  if (const auto measures = context ? context->MeasuresInterface() : nullptr) {
    auto enumerator = std::make_shared<TCreateMeasuresEnumerator2>();
    enumerator->AddMeasure(Quantity, UnitShown, P.Id());
    measures->SetMeasures(enumerator);
    return;
  }
  if (Quantity <= 1) return;
  for (int u = 0; u < static_cast<int>(QuantityUnits(Quantity).size()); ++u) CreateMeasure(P, u, Quantity, UnitShown);
}

std::shared_ptr<ISuiteParameter> CreateSuiteParameter(ISuiteParameterGroup& Group, int Number, const std::string& Name,
                                                      double Scale, bool Selected, int VarType, int Format,
                                                      int UnitShown, int Quantity) {
  const std::shared_ptr<ISuiteParameters> params = Group.Parameters();
  if (!params) throw ESuiteError("Группа параметров без списка параметров");
  std::shared_ptr<ISuiteParameter> p = params->NewParameter();
  if (!p) throw ESuiteError("Параметр не создан");
  WriteSuiteParameter(*p, Number, Name, Scale, Selected, VarType, Format);
  p->Store();
  SetSuiteMeasures(*p, Quantity, UnitShown);
  return p;
}

std::shared_ptr<ISuiteParameterGroup> AddSuiteGroup(ISuiteParameterGroups& Groups, const TParametersAdapter* A,
                                                    int Position, const std::string& Name, const std::string& Text) {
  std::shared_ptr<ISuiteParameterGroup> g = Groups.NewGroup();
  if (!g) throw ESuiteError("Группа параметров не создана");
  g->SetPosition(Position);
  // Whether another group holds this number is not checked here; the apply settles it at its end
  // with NumberGroupsByPosition.
  g->SetNumber(Position);
  g->SetName(Name);
  g->SetText(Text);
  // Stored before the parameters are created, so that they are added to a group the suite already
  // has.
  g->Store();
  for (int i = 0; A != nullptr && i < A->ParamCount && i < kMaxAdapterParameters; ++i) {
    const TAdapterParameter& row = A->Parameters[static_cast<size_t>(i)];
    CreateSuiteParameter(*g, i, row.Name, row.Scale, row.Selected != 0, row.VarType, row.Format, row.UnitShown,
                         row.Quantity);
  }
  CreateSuiteParameter(*g, kStateParameterNumber, std::string(kStateParameterName), 1.0, true, 3, 3, 0, 0);
  CreateSuiteParameter(*g, kLinkParameterNumber, std::string(kLinkParameterName), 1.0, true, 3, 3, 0, 0);
  return g;
}

void NumberGroupsByPosition(ISuiteParameterGroups& Groups) {
  Groups.Reload();
  // Read whole before any is moved: the suite lists groups by position.
  std::vector<std::shared_ptr<ISuiteParameterGroup>> all;
  for (int i = 0, n = Groups.Count(); i < n; ++i)
    if (auto g = Groups.GroupByIndex(i)) all.push_back(std::move(g));
  int next = 0;
  for (const auto& g : all) {
    // A group keeps its place unless the one before has reached it, so gaps survive and ties are
    // pushed on: positions 0, 0, 1, 5 become 0, 1, 2, 5.
    const int place = std::max(g->Position(), next);
    if (g->Position() != place || g->Number() != place) {
      g->SetPosition(place);
      g->SetNumber(place);
      g->Store();
    }
    next = place + 1;
  }
  Groups.Reload();
}

namespace {

std::vector<std::string> TextLines(std::string_view Text) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < Text.size()) {
    // A final line break adds no empty line, whereas blank lines in the middle are kept. Both "\n"
    // and "\r\n" endings are accepted.
    size_t end = Text.find('\n', pos);
    if (end == std::string_view::npos) end = Text.size();
    std::string_view line = Text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    pos = end + 1;
  }
  return lines;
}

bool IsKeyLine(std::string_view Line, std::string_view Key) {
  const size_t eq = Line.find('=');
  return eq != std::string_view::npos && SameName(Line.substr(0, eq), Key);
}

// Blanks may precede the bracket, and whatever follows the closing one is ignored, so "[x]=1"
// counts as a section line too.
bool IsSectionLine(std::string_view Line) {
  const size_t from = Line.find_first_not_of(" \t");
  return from != std::string_view::npos && Line[from] == '[' && Line.find(']', from) != std::string_view::npos;
}

}  // namespace

// The first line with the key is rewritten in place, repeats are dropped, and a missing key is
// appended. Setting K to 9 in "K=1", "x=2", "K=3" gives "K=9", "x=2". Section lines are removed as
// well.
std::string SetTextValue(std::string_view Text, std::string_view Key, std::string_view Value) {
  // A value is one line of plain text: whatever it holds (a line break, the
  // text's own line mark DC2, a tab) never starts a key of its own.
  const std::string line = PlainLine(Key) + "=" + PlainLine(Value);
  static constexpr const char* kOwnKeys[] = {kGroupAdapterCodeKey, kGroupNetAddressKey, kGroupSimKey,
                                             kGroupCommentKey};
  std::vector<std::string_view> met;  // the program's keys met so far
  bool found = false;
  std::string out;
  for (const std::string& l : TextLines(Text)) {
    if (IsSectionLine(l)) continue;
    if (IsKeyLine(l, Key)) {
      if (!found) out += line + "\r\n";
      found = true;
      continue;
    }
    const auto own =
        std::find_if(std::begin(kOwnKeys), std::end(kOwnKeys), [&](const char* K) { return IsKeyLine(l, K); });
    // The program's other keys keep their first line and lose repeats, while foreign lines pass
    // through even when repeated.
    if (own != std::end(kOwnKeys)) {
      if (std::find(met.begin(), met.end(), *own) != met.end()) continue;
      met.push_back(*own);
    }
    // Endings are normalised, so a text with bare "\n" comes back different, and SetGroupKey then
    // stores it even if the value was already right.
    out += l + "\r\n";
  }
  if (!found) out += line + "\r\n";
  return out;
}

// The first matching line wins, and a missing key gives the same empty result as a key with an
// empty value.
std::string TextValue(std::string_view Text, std::string_view Key) {
  for (const std::string& l : TextLines(Text))
    if (IsKeyLine(l, Key)) return l.substr(l.find('=') + 1);
  return {};
}
