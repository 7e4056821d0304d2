// The radio explorer's files: the modem tree as indented text, the topology
// grid (read, and written with route numbers) and the ZTK4 network's
// configuration. Texts go out in Windows-1251 and come in as UTF-8 when
// valid, else as Windows-1251; every file is written through a temporary one.
#include <algorithm>
#include <charconv>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>

#include "common/code_page.h"
#include "common/file_io.h"
#include "common/text_line.h"
#include "controller/value_codec.h"
#include "service/ztk_explorer.h"
#include "service/ztk_variants.h"

namespace {

constexpr int kZtk4Slots = 512;
constexpr size_t kZtk4RecordSize = 15;
constexpr int kZtk4MaxModems = 6;

std::optional<int> Decimal(std::string_view text) {
  int value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

// Where a topology's modems go, found by name instead of by walking the route
// list for every cell: a map of 65,536 cells against as many entries would
// otherwise take some billions of steps. It answers as the walk would, and
// follows every place it gives or is told of while the topology is read.
class TTopologyPlacement {
 public:
  explicit TTopologyPlacement(TZTKRouteList& Routes) : routes_(Routes) {
    for (int k = 0; k < Routes.Count(); ++k) {
      const TZTKRoute& route = *Routes.Route(k);
      Enter(k, route.Col, route.Row);
      if (route.ImageRoute >= 0) byRoute_.try_emplace({Routes.Name(k), route.ImageRoute}, k);
    }
  }

  // The first entry of that name whose cell is this one, or that has no cell
  // yet (it takes this cell); none: a new entry placed there.
  int PlaceByName(const std::string& Name, int Col, int Row) {
    TByName& name = byName_[Name];
    int k = name.Unplaced.empty() ? -1 : *name.Unplaced.begin();
    if (const auto here = name.At.find({Col, Row}); here != name.At.end() && (k < 0 || *here->second.begin() < k))
      k = *here->second.begin();
    if (k < 0) {
      k = routes_.Add(Name, TZTKRoute::CreatePlaced(Col, -1, Row));
      name.At[{Col, Row}].insert(k);
      return k;
    }
    Move(k, Col, Row);
    return k;
  }

  // The entry called Name on image route Number − 1, as the route list finds it.
  int FindByRouteNumber(const std::string& Name, int Number) const {
    if (Number < 1) return -1;
    const auto found = byRoute_.find({Name, Number - 1});
    return found != byRoute_.end() ? found->second : -1;
  }

  // Entry K now stands on (Col, Row).
  void Move(int K, int Col, int Row) {
    TZTKRoute& route = *routes_.Route(K);
    TByName& name = byName_[routes_.Name(K)];
    if (route.Col == -1 && route.Row == -1) {
      name.Unplaced.erase(K);
    } else if (const auto old = name.At.find({route.Col, route.Row}); old != name.At.end()) {
      old->second.erase(K);
      if (old->second.empty()) name.At.erase(old);
    }
    route.Col = Col;
    route.Row = Row;
    Enter(K, Col, Row);
  }

 private:
  struct TByName {
    std::set<int> Unplaced;                              // entries without a cell
    std::map<std::pair<int, int>, std::set<int>> At;     // entries by their cell
  };

  void Enter(int K, int Col, int Row) {
    TByName& name = byName_[routes_.Name(K)];
    if (Col == -1 && Row == -1)
      name.Unplaced.insert(K);
    else
      name.At[{Col, Row}].insert(K);
  }

  TZTKRouteList& routes_;
  std::unordered_map<std::string, TByName> byName_;
  std::map<std::pair<std::string, int>, int> byRoute_;
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t from = 0;
  while (from < text.size()) {
    size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(from, end - from);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    from = end + 1;
  }
  return lines;
}

// The lines of Text that Page lacks a character of, for the user: the file
// went to UTF-8 after the mark because of them.
std::string LinesOutside(const std::string& FileName, const std::string& Text, CodePage Page) {
  constexpr size_t kShown = 5;
  size_t shown = 0, more = 0;
  std::string said;
  const std::vector<std::string> lines = Lines(Text);
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string c = FirstCharacterOutside(lines[i], Page);
    if (c.empty()) continue;
    if (shown == kShown) {
      ++more;
      continue;
    }
    ++shown;
    said += "\rстрока " + std::to_string(i + 1) + " «" + PlainLine(lines[i]) + "»: знак «" + PlainLine(c) + "»";
  }
  if (more > 0) said += "\rи ещё строк: " + std::to_string(more);
  return "Файл " + FileName + " записан целиком в UTF-8 (с меткой UTF-8 в начале): в кодировке " +
         CodePageName(Page) + " нет знаков этих строк:" + said;
}

// A topology cell as SplitTopologyLine reads it back: quoted, with its
// quotes doubled, when a blank, a ";" or a quote would otherwise end or
// split it ("[Котельная №5]" is a name of two words).
std::string TopologyCell(const std::string& Text) {
  const auto ends = [](char c) { return static_cast<uint8_t>(c) <= ' ' || c == ';'; };
  const bool plain = !Text.empty() && Text.front() != '"' && std::none_of(Text.begin(), Text.end(), ends);
  if (plain) return Text;
  std::string quoted = "\"";
  for (char c : Text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

std::string Le16(int value) {
  return std::string{static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

}  // namespace

// ------------------------------------------------------------------ parsing

std::optional<TZTKModemText> ParseModemText(std::string_view Text, bool RouteMayBeText) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!Text.empty() && blank(Text.front())) Text.remove_prefix(1);
  while (!Text.empty() && blank(Text.back())) Text.remove_suffix(1);
  std::string_view number = Text;
  std::optional<int> route;
  if (const size_t open = Text.find('('); open != std::string_view::npos) {
    if (Text.back() != ')') return std::nullopt;
    number = Text.substr(0, open);
    const std::string_view k = Text.substr(open + 1, Text.size() - open - 2);
    if (!k.empty() && k.find_first_not_of("0123456789") == std::string_view::npos) route = Decimal(k);
    if (!route && !RouteMayBeText) return std::nullopt;
  }
  const bool digits = !number.empty() && number.find_first_not_of("0123456789") == std::string_view::npos;
  const auto value = digits ? Decimal(number) : std::nullopt;
  if (!value || *value > 0xFFFF) return std::nullopt;
  return TZTKModemText{std::string(number), route.value_or(-1)};
}

std::vector<std::string> SplitTopologyLine(std::string_view Line, bool* OpenQuote) {
  std::vector<std::string> cells;
  if (OpenQuote != nullptr) *OpenQuote = false;
  size_t i = 0;
  const auto skipBlanks = [&] {
    while (i < Line.size() && static_cast<uint8_t>(Line[i]) <= ' ') ++i;
  };
  skipBlanks();
  while (i < Line.size()) {
    std::string cell;
    if (Line[i] == '"') {
      ++i;
      bool closed = false;
      while (i < Line.size()) {
        if (Line[i] == '"') {
          if (i + 1 < Line.size() && Line[i + 1] == '"') {
            cell += '"';
            i += 2;
            continue;
          }
          ++i;
          closed = true;
          break;
        }
        cell += Line[i++];
      }
      if (!closed && OpenQuote != nullptr) *OpenQuote = true;
    } else {
      while (i < Line.size() && static_cast<uint8_t>(Line[i]) > ' ' && Line[i] != ';') cell += Line[i++];
    }
    cells.push_back(cell);
    skipBlanks();
    if (i < Line.size() && Line[i] == ';') {
      ++i;
      skipBlanks();
      if (i >= Line.size()) cells.emplace_back();
    }
  }
  while (cells.size() > 1 && cells.back().empty()) cells.pop_back();
  return cells;
}

std::optional<std::vector<TZTKTreeLine>> ParseTreeText(const std::string& Text, TZTKTextError* Error) {
  std::vector<TZTKTreeLine> lines;
  int previous = -1;
  int number = 0;
  const auto refuse = [&](TZTKTextError::TKind kind) {
    if (Error != nullptr) *Error = {kind, number, 0};
    return std::nullopt;
  };
  for (const std::string& line : Lines(Text)) {
    ++number;
    size_t level = 0;
    while (level < line.size() && (line[level] == '\t' || line[level] == ' ')) ++level;
    if (level == line.size()) continue;  // an empty line holds no node
    if (static_cast<int>(level) > previous + 1) return refuse(TZTKTextError::LevelSkipped);
    std::string_view text = std::string_view(line).substr(level);
    const bool failed = text.front() == '-';
    if (failed) text.remove_prefix(1);
    // A tree line's brackets that hold no number give the modem no image route.
    const auto modem = ParseModemText(text, true);
    if (!modem) return refuse(TZTKTextError::NoModem);
    lines.push_back({static_cast<int>(level), modem->Number, failed, modem->Route});
    previous = static_cast<int>(level);
  }
  return lines;
}

std::optional<std::vector<std::vector<TZTKCellText>>> ParseTopologyText(const std::string& Text,
                                                                        TZTKTextError* Error) {
  std::vector<std::vector<TZTKCellText>> grid;
  const std::vector<std::string> lines = Lines(Text);
  // Every line is a row of the grid, as wide as the widest line.
  const long long rows = static_cast<long long>(lines.size());
  long long columns = 0;
  for (const std::string& line : lines) {
    const int row = static_cast<int>(grid.size()) + 1;
    const auto refuse = [&](TZTKTextError::TKind kind, int cell) {
      if (Error != nullptr) *Error = {kind, row, cell};
      return std::nullopt;
    };
    bool openQuote = false;
    const std::vector<std::string> texts = SplitTopologyLine(line, &openQuote);
    if (openQuote) return refuse(TZTKTextError::OpenQuote, 0);
    columns = std::max(columns, static_cast<long long>(texts.size()));
    if (rows * columns > kMaxTopologyCells) return refuse(TZTKTextError::TooLarge, 0);
    std::vector<TZTKCellText>& cells = grid.emplace_back();
    for (const std::string& text : texts) {
      TZTKCellText& cell = cells.emplace_back();
      if (text.empty()) continue;
      if (text.front() == '[') {
        // The controller's cell shows a name, whatever it is: a number or a word.
        if (text.size() <= 2 || text.back() != ']')
          return refuse(TZTKTextError::NoControllerName, static_cast<int>(cells.size()));
        cell.Kind = TZTKCellText::Controller;
        cell.Number = text.substr(1, text.size() - 2);
        continue;
      }
      cell.Kind = TZTKCellText::Modem;
      cell.Excluded = text.front() == '!';
      const auto modem = ParseModemText(std::string_view(text).substr(cell.Excluded ? 1 : 0));
      if (!modem) return refuse(TZTKTextError::NoModem, static_cast<int>(cells.size()));
      cell.Number = modem->Number;
      cell.Route = modem->Route;
    }
  }
  return grid;
}

// --------------------------------------------------------------- tree text

bool TZTKExplorer::SaveTreeText(const std::string& FileName) {
  std::string text;
  for (const TZTKNode* n = Tree.GetFirst(); n != nullptr; n = Tree.GetNext(n)) {
    text += std::string(static_cast<size_t>(n->Level()), '\t');
    if (IsFailedNode(n)) text += "-";
    text += n->Text;
    const int route = n->Data ? Routes.ImageRouteAt(n->Data->RouteIndex) : -1;
    if (route >= 0) text += "(" + std::to_string(route + 1) + ")";
    text += "\r\n";
  }
  std::string said;
  const FileResult written = WriteFileText(FileName, text, said);
  if (!written) Message("Не удалось записать файл " + FileName + ": " + written.error);
  else if (!said.empty()) Message(said);
  return written.ok;
}

// A file's text: Windows-1251, or UTF-8 after the UTF-8 mark (as this
// program writes a file the code page cannot hold, and spreadsheets write
// theirs) or where the bytes prove it or the user says so; nullopt when the
// user chose not to read it.
std::optional<std::string> TZTKExplorer::FileText(const std::string& FileName, std::string_view Bytes) {
  TFileCodePage readIn;
  std::optional<std::string> text =
      WindowsFileText(Bytes, CodePage::Windows1251, ReadingOf ? ReadingOf(FileName) : TChooseReading(), &readIn);
  if (text) readIn_[FileName] = readIn;
  return text;
}

FileResult TZTKExplorer::WriteFileText(const std::string& FileName, const std::string& Text, std::string& Said) {
  const auto read = readIn_.find(FileName);
  TFileCodePage as = read != readIn_.end() ? read->second : NewFileIn(CodePage::Windows1251);
  std::optional<std::string> bytes = FileBytes(Text, as);
  if (!bytes) {
    Said = LinesOutside(FileName, Text, as.Page);
    as = {CodePage::Utf8, true};
    bytes = FileBytes(Text, as);
  }
  const FileResult written = WriteFileAtomic(FileName, *bytes);
  if (!written) {
    Said.clear();
    return written;
  }
  readIn_[FileName] = as;
  if (!as.Marked && OnFileWritten) OnFileWritten(FileName, *bytes, as.Page);
  return written;
}

bool TZTKExplorer::LoadTreeText(const std::string& FileName) {
  std::string error;
  const auto bytes = ReadWholeFile(FileName, &error);
  if (!bytes) {
    Message("Не удалось прочитать файл " + FileName + ": " + error);
    return false;
  }
  const std::optional<std::string> text = FileText(FileName, *bytes);
  if (!text) return false;
  // A file that does not read as a tree leaves the tree and the variants as they were.
  TZTKTextError fault;
  const auto lines = ParseTreeText(*text, &fault);
  if (!lines) {
    Message(fault.Kind == TZTKTextError::LevelSkipped
                ? std::string("Присваивание неверного уровня элемента")
                : "Файл \"" + FileName + "\" не читается как дерево модемов: в строке " + std::to_string(fault.Line) +
                      " не номер модема.");
    return false;
  }
  Routes.ClearVariants();
  Tree.Clear();
  std::vector<TZTKNode*> parents;
  for (const TZTKTreeLine& line : *lines) {
    const int entry = Routes.FindByRouteNumber(line.Text, line.Route);
    parents.resize(static_cast<size_t>(line.Level));
    TZTKNode* node = line.Level == 0 ? Tree.AddRoot(line.Text) : Tree.AddChild(*parents.back(), line.Text);
    parents.push_back(node);
    node->Expanded = true;
    if (line.Failed) node->ImageIndex = node->SelectedIndex = kZTKImageFailed;
    if (line.Level == 0) {
      node->Data = NewNodeData(-1, -1, 0);
      continue;
    }
    const std::string path = PathHex(node);
    if (path.size() <= 1) continue;
    node->Data = NewNodeData(entry, -1, -1);
    Routes.AddVariant(node->Text, path, *node->Data);
    if (line.Failed) Routes.SetVariantResult(node->Data->RouteIndex, node->Data->VariantIndex, false);
  }
  if (OnTreeChanged) OnTreeChanged();
  return true;
}

// ---------------------------------------------------------------- topology

bool TZTKExplorer::LoadTopology(const std::string& FileName) {
  std::string error;
  const auto bytes = ReadWholeFile(FileName, &error);
  if (!bytes) {
    Message("Не удалось прочитать файл " + FileName + ": " + error);
    return false;
  }
  // A file that does not read as a topology leaves the grid and the route list as they were.
  // The file's own grid is bounded; the columns the grid keeps beside it are
  // kept only as far as the bound allows (TZTKTopology::Resize).
  const std::optional<std::string> text = FileText(FileName, *bytes);
  if (!text) return false;
  TZTKTextError fault;
  const auto grid = ParseTopologyText(*text, &fault);
  if (!grid) {
    const std::string cell = "в строке " + std::to_string(fault.Line) + ", ячейке " + std::to_string(fault.Cell);
    std::string why;
    switch (fault.Kind) {
      case TZTKTextError::OpenQuote: why = "в строке " + std::to_string(fault.Line) + " не закрыты кавычки."; break;
      case TZTKTextError::TooLarge:
        why = "сетка больше " + std::to_string(kMaxTopologyCells) + " ячеек (строк × столбцов).";
        break;
      case TZTKTextError::NoControllerName: why = cell + " нет имени регистратора."; break;
      default: why = cell + " не номер модема."; break;
    }
    Message("Файл \"" + FileName + "\" не читается как топология: " + why);
    return false;
  }
  size_t columns = 0;
  for (const auto& line : *grid) columns = std::max(columns, line.size());
  Topology.Clear();
  if (!grid->empty()) Topology.Resize(static_cast<int>(columns), static_cast<int>(grid->size()));
  TTopologyPlacement placement(Routes);
  for (int r = 0; r < static_cast<int>(grid->size()); ++r)
    for (int c = 0; c < static_cast<int>((*grid)[static_cast<size_t>(r)].size()); ++c) {
      const TZTKCellText& text = (*grid)[static_cast<size_t>(r)][static_cast<size_t>(c)];
      TZTKTopologyCell& cell = *Topology.Cell(c, r);
      if (text.Kind == TZTKCellText::Empty) continue;
      cell.Text = text.Number;
      if (text.Kind == TZTKCellText::Controller) {
        Topology.ControllerCol = c;
        Topology.ControllerRow = r;
        Topology.ControllerName = cell.Text;
        continue;
      }
      cell.Excluded = text.Excluded;
      if (text.Route < 0) {
        cell.Entry = placement.PlaceByName(cell.Text, c, r);
        Routes.Route(cell.Entry)->Excluded = cell.Excluded;
        continue;
      }
      cell.Entry = placement.FindByRouteNumber(cell.Text, text.Route);
      if (TZTKRoute* route = Routes.Route(cell.Entry)) {
        placement.Move(cell.Entry, c, r);
        route->Excluded = cell.Excluded;
      }
    }
  Topology.Loaded = true;
  ComputeDistances();
  if (OnTreeChanged) OnTreeChanged();
  return true;
}

void TZTKExplorer::PlaceTopologyNames() {
  TTopologyPlacement placement(Routes);
  for (int r = 0; r < Topology.Rows(); ++r)
    for (int c = 0; c < Topology.Columns(); ++c) {
      TZTKTopologyCell& cell = *Topology.Cell(c, r);
      if (cell.Text.empty() || (c == Topology.ControllerCol && r == Topology.ControllerRow)) continue;
      cell.Entry = placement.PlaceByName(cell.Text, c, r);
      Routes.Route(cell.Entry)->Excluded = cell.Excluded;
    }
  ComputeDistances();
}

bool TZTKExplorer::SaveTopologyWithIndexes(const std::string& FileName) {
  std::string text;
  for (int r = 0; r < Topology.Rows(); ++r) {
    for (int c = 0; c < Topology.Columns(); ++c) {
      const TZTKTopologyCell& cell = *Topology.Cell(c, r);
      const bool last = c + 1 == Topology.Columns();
      if (cell.Text.empty()) {
        text += ";";
        continue;
      }
      // The controller keeps its brackets and an excluded modem its mark, so the file reads back the same.
      if (c == Topology.ControllerCol && r == Topology.ControllerRow) {
        text += TopologyCell("[" + cell.Text + "]");
      } else {
        const int route = Routes.ImageRouteAt(cell.Entry);
        text += TopologyCell((cell.Excluded ? "!" : "") + cell.Text +
                             (route >= 0 ? "(" + std::to_string(route + 1) + ")" : std::string()));
      }
      if (!last) text += ";";
    }
    text += "\r\n";
  }
  std::string said;
  const FileResult written = WriteFileText(FileName, text, said);
  if (!written) Message("Не удалось записать файл " + FileName + ": " + written.error);
  else if (!said.empty()) Message(said);
  return written.ok;
}

// ----------------------------------------------------------- ZTK4 config

std::string ZTK4ConfigBytes(const TZTKRouteList& Routes, std::vector<std::string>* LongPaths) {
  std::string table;
  std::string records;
  for (int e = 0; e < Routes.Count(); ++e) {
    const auto number = Decimal(Routes.Name(e));
    table += number && *number >= 0 && *number <= 0xFFFF ? Le16(*number) : Le16(0xFFFF);
    const TZTKRoute& route = *Routes.Route(e);
    for (int v = 0; v < 4; ++v) {
      std::string record(3, '\0');
      std::vector<int> path;
      if (v < route.Count()) path = PathNumbers(route.Variants[static_cast<size_t>(v)].Path, mtZTK4);
      const int m = static_cast<int>(path.size());
      std::string relays;
      if (m > 0) {
        const int k = std::clamp(m - 2, 0, 4);
        record[2] = static_cast<char>(m == 1 ? 1 : k + 2);
        for (int i = 1; i <= k; ++i) relays += Le16(path[static_cast<size_t>(i)]);
        if (m > kZtk4MaxModems && LongPaths != nullptr) LongPaths->push_back(route.Variants[static_cast<size_t>(v)].Path);
      }
      record += relays;
      record.resize(kZtk4RecordSize, '\xFF');  // unused relays and the reserved tail read as FF
      records += record;
    }
  }
  table.resize(2 * kZtk4Slots, '\xFF');
  return table + records;
}

bool TZTKExplorer::ExportZTK4Config(const std::string& FileName) {
  if (Routes.Count() > kZtk4Slots) {
    Message("В конфигурации ZTK4 не более " + std::to_string(kZtk4Slots) + " модемов, а в списке " +
            std::to_string(Routes.Count()) + ": файл не записан");
    return false;
  }
  std::vector<std::string> longPaths;
  const std::string bytes = ZTK4ConfigBytes(Routes, &longPaths);
  if (!WriteFileAtomic(FileName, bytes)) {
    Message("Невозможно создать файл " + FileName);
    return false;
  }
  if (!longPaths.empty()) {
    std::string list;
    for (const std::string& p : longPaths) {
      std::string modems;
      for (int n : PathNumbers(p, mtZTK4)) modems += (modems.empty() ? "" : "-") + std::to_string(n);
      list += "\r\n" + modems;
    }
    Message("Пути длиннее " + std::to_string(kZtk4MaxModems) + " модемов записаны только до " +
            std::to_string(kZtk4MaxModems) + " модемов:" + list);
  }
  return true;
}
