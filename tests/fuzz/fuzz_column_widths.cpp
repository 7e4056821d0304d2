// Arbitrary settings text as a stored column-width list: splitting never
// leaves the text, only the columns it has items for change, changed widths
// are numbers from 0 up, and what is saved restores to the same widths.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/column_widths.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> items = SplitDelimitedText(text);
  size_t characters = 0;
  for (const std::string& item : items) characters += item.size();
  if (characters > text.size()) std::abort();

  std::vector<int> widths(12, -7);
  RestoreColumnWidths(text, widths);
  for (size_t i = 0; i < widths.size(); ++i) {
    if (i >= items.size() && widths[i] != -7) std::abort();
    if (widths[i] != -7 && widths[i] < 0) std::abort();
  }
  std::vector<int> again(widths.size(), 1);
  RestoreColumnWidths(SaveColumnWidths(widths), again);
  for (size_t i = 0; i < widths.size(); ++i)
    if (widths[i] >= 0 && again[i] != widths[i]) std::abort();
  return 0;
}
