// The radio explorer's files: the modem tree as indented text, the topology
// grid (read, and written with route numbers) and the ZTK4 network's
// configuration. Texts go out in Windows-1251 and come in as UTF-8 when
// valid, else as Windows-1251; every file is written through a temporary one.
#include <algorithm>
#include <charconv>

#include "common/code_page.h"
#include "common/file_io.h"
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

std::string Le16(int value) {
  return std::string{static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

}  // namespace

// ------------------------------------------------------------------ parsing

std::vector<std::string> SplitTopologyLine(std::string_view Line) {
  std::vector<std::string> cells;
  size_t i = 0;
  const auto skipBlanks = [&] {
    while (i < Line.size() && static_cast<uint8_t>(Line[i]) <= ' ') ++i;
  };
  skipBlanks();
  while (i < Line.size()) {
    std::string cell;
    if (Line[i] == '"') {
      ++i;
      while (i < Line.size()) {
        if (Line[i] == '"') {
          if (i + 1 < Line.size() && Line[i + 1] == '"') {
            cell += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        cell += Line[i++];
      }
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

std::optional<std::vector<TZTKTreeLine>> ParseTreeText(const std::string& Text) {
  std::vector<TZTKTreeLine> lines;
  int previous = -1;
  for (const std::string& line : Lines(Text)) {
    size_t level = 0;
    while (level < line.size() && (line[level] == '\t' || line[level] == ' ')) ++level;
    if (level == line.size()) continue;  // an empty line holds no node
    if (static_cast<int>(level) > previous + 1) return std::nullopt;
    lines.push_back({static_cast<int>(level), line.substr(level)});
    previous = static_cast<int>(level);
  }
  return lines;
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
  const FileResult written = WriteFileAtomic(FileName, FromUtf8(text, CodePage::Windows1251));
  if (!written) Message("Не удалось записать файл " + FileName + ": " + written.error);
  return written.ok;
}

bool TZTKExplorer::LoadTreeText(const std::string& FileName) {
  std::string error;
  const auto bytes = ReadWholeFile(FileName, &error);
  if (!bytes) {
    Message("Не удалось прочитать файл " + FileName + ": " + error);
    return false;
  }
  const auto lines = ParseTreeText(DecodeFileText(*bytes, CodePage::Windows1251));
  // A level skipped leaves the tree and the variants as they were.
  if (!lines) {
    Message("Присваивание неверного уровня элемента");
    return false;
  }
  Routes.ClearVariants();
  Tree.Clear();
  std::vector<TZTKNode*> parents;
  for (const TZTKTreeLine& line : *lines) {
    std::string text = line.Text;
    int entry = -1;
    if (const size_t open = text.find('('); open != std::string::npos) {
      const size_t close = text.find(')', open + 1);
      const auto k = Decimal(std::string_view(text).substr(open + 1, close == std::string::npos ? std::string::npos
                                                                                                : close - open - 1));
      if (k && *k >= 0) entry = Routes.FindByImageRoute(*k - 1);
      text.erase(open);
    }
    bool failed = false;
    if (!text.empty() && text[0] == '-') {
      text.erase(0, 1);
      failed = true;
    }
    parents.resize(static_cast<size_t>(line.Level));
    TZTKNode* node = line.Level == 0 ? Tree.AddRoot(text) : Tree.AddChild(*parents.back(), text);
    parents.push_back(node);
    node->Expanded = true;
    if (failed) node->ImageIndex = node->SelectedIndex = kZTKImageFailed;
    if (line.Level == 0) {
      node->Data = NewNodeData(-1, -1, 0);
      continue;
    }
    const std::string path = PathHex(node);
    if (path.size() <= 1) continue;
    node->Data = NewNodeData(entry, -1, -1);
    Routes.AddVariant(node->Text, path, *node->Data);
    if (failed) Routes.SetVariantResult(node->Data->RouteIndex, node->Data->VariantIndex, false);
  }
  if (OnTreeChanged) OnTreeChanged();
  return true;
}

// ---------------------------------------------------------------- topology

int TZTKExplorer::PlaceByName(const std::string& Name, int Col, int Row) {
  for (int k = 0; k < Routes.Count(); ++k) {
    TZTKRoute& route = *Routes.Route(k);
    if (Routes.Name(k) != Name) continue;
    if ((route.Col == Col && route.Row == Row) || (route.Col == -1 && route.Row == -1)) {
      route.Col = Col;
      route.Row = Row;
      return k;
    }
  }
  return Routes.Add(Name, TZTKRoute::CreatePlaced(Col, -1, Row));
}

bool TZTKExplorer::LoadTopology(const std::string& FileName) {
  std::string error;
  const auto bytes = ReadWholeFile(FileName, &error);
  if (!bytes) {
    Message("Не удалось прочитать файл " + FileName + ": " + error);
    return false;
  }
  const std::vector<std::string> lines = Lines(DecodeFileText(*bytes, CodePage::Windows1251));
  std::vector<std::vector<std::string>> grid;
  size_t columns = 0;
  for (const std::string& line : lines) {
    grid.push_back(SplitTopologyLine(line));
    columns = std::max(columns, grid.back().size());
  }
  Topology.Clear();
  if (!grid.empty()) Topology.Resize(static_cast<int>(columns), static_cast<int>(grid.size()));
  for (int r = 0; r < static_cast<int>(grid.size()); ++r)
    for (int c = 0; c < static_cast<int>(grid[static_cast<size_t>(r)].size()); ++c) {
      std::string text = grid[static_cast<size_t>(r)][static_cast<size_t>(c)];
      TZTKTopologyCell& cell = *Topology.Cell(c, r);
      if (text.empty()) continue;
      if (text.front() == '[' && text.size() >= 2) {
        cell.Text = text.substr(1, text.size() - 2);
        Topology.ControllerCol = c;
        Topology.ControllerRow = r;
        Topology.ControllerName = cell.Text;
        continue;
      }
      cell.Excluded = text.front() == '!';
      if (cell.Excluded) text.erase(0, 1);
      const size_t open = text.find('(');
      if (open == std::string::npos) {
        cell.Text = text;
        cell.Entry = PlaceByName(text, c, r);
        Routes.Route(cell.Entry)->Excluded = cell.Excluded;
        continue;
      }
      cell.Text = text.substr(0, open);
      const size_t close = text.find(')', open + 1);
      const auto k = Decimal(std::string_view(text).substr(open + 1, close == std::string::npos ? std::string::npos
                                                                                              : close - open - 1));
      cell.Entry = k ? Routes.FindByImageRoute(*k - 1) : -1;
      if (TZTKRoute* route = Routes.Route(cell.Entry)) {
        route->Col = c;
        route->Row = r;
        route->Excluded = cell.Excluded;
      }
    }
  Topology.Loaded = true;
  ComputeDistances();
  if (OnTreeChanged) OnTreeChanged();
  return true;
}

void TZTKExplorer::PlaceTopologyNames() {
  for (int r = 0; r < Topology.Rows(); ++r)
    for (int c = 0; c < Topology.Columns(); ++c) {
      TZTKTopologyCell& cell = *Topology.Cell(c, r);
      if (cell.Text.empty() || (c == Topology.ControllerCol && r == Topology.ControllerRow)) continue;
      cell.Entry = PlaceByName(cell.Text, c, r);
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
        text += "[" + cell.Text + "]";
      } else {
        text += (cell.Excluded ? "!" : "") + cell.Text;
        const int route = Routes.ImageRouteAt(cell.Entry);
        if (route >= 0) text += "(" + std::to_string(route + 1) + ")";
      }
      if (!last) text += ";";
    }
    text += "\r\n";
  }
  const FileResult written = WriteFileAtomic(FileName, FromUtf8(text, CodePage::Windows1251));
  if (!written) Message("Не удалось записать файл " + FileName + ": " + written.error);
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
