// Tree and topology texts of any content: the tree reader either refuses (a
// level skipped, a line that names no modem) or gives lines whose levels never
// jump and whose modems read back as such; the topology reader either refuses
// or gives cells that name modems and a controller's cell that has a name, and
// the splitter gives cells that never
// end in an empty cell unless it is the only one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "service/ztk_explorer.h"

namespace {

void CheckModem(const std::string& Number, int Route) {
  const auto again = ParseModemText(Number + (Route >= 0 ? "(" + std::to_string(Route) + ")" : std::string()));
  if (!again || again->Number != Number || again->Route != Route) std::abort();
  if (Number.empty() || Number.find_first_not_of("0123456789") != std::string::npos) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  TZTKTextError error;
  if (const auto lines = ParseTreeText(text, &error)) {
    int previous = -1;
    for (const TZTKTreeLine& line : *lines) {
      if (line.Level > previous + 1) std::abort();
      CheckModem(line.Text, line.Route);
      previous = line.Level;
    }
  } else if (error.Kind == TZTKTextError::None || error.Line < 1) {
    std::abort();
  }
  if (const auto grid = ParseTopologyText(text, &error)) {
    for (const auto& row : *grid)
      for (const TZTKCellText& cell : row) {
        if (cell.Kind == TZTKCellText::Empty) continue;
        // The controller's cell shows its name, whatever it is.
        if (cell.Kind == TZTKCellText::Controller) {
          if (cell.Number.empty() || cell.Route >= 0 || cell.Excluded) std::abort();
          continue;
        }
        CheckModem(cell.Number, cell.Route);
      }
  } else if (error.Kind == TZTKTextError::None || error.Line < 1) {
    std::abort();
  }
  bool openQuote = false;
  const auto cells = SplitTopologyLine(text, &openQuote);
  if (cells.size() > 1 && cells.back().empty()) std::abort();
  if (cells.size() > text.size() + 1) std::abort();
  return 0;
}
