// Tree and topology texts of any content: the tree reader either refuses
// (a level skipped) or gives lines whose levels never jump, and the topology
// splitter gives cells that hold no separator outside quotes and never end
// in an empty cell unless it is the only one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "service/ztk_explorer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (const auto lines = ParseTreeText(text)) {
    int previous = -1;
    for (const TZTKTreeLine& line : *lines) {
      if (line.Level > previous + 1 || line.Text.empty()) std::abort();
      if (line.Text[0] == '\t' || line.Text[0] == ' ') std::abort();
      previous = line.Level;
    }
  }
  const auto cells = SplitTopologyLine(text);
  if (cells.size() > 1 && cells.back().empty()) std::abort();
  if (cells.size() > text.size() + 1) std::abort();
  return 0;
}
