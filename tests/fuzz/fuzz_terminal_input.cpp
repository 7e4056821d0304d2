// Any input line through the terminal's rules: the bytes it sends, the
// format switch, a checksum inserted at any selection (the line keeps its
// text around the checksum), the catalogue of what it reads, and macro
// captions that give their text back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "scripts/terminal_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int selStart = data[0] % 32;
  const int selLength = data[1] % 32;
  const std::string line(reinterpret_cast<const char*>(data + 2), size - 2);

  const std::string bin = TerminalSendBytes(line, true).value_or("");
  if (bin.size() > line.size() / 2) std::abort();
  // A line that is bytes reads back as the same text in both formats.
  for (bool binary : {false, true})
    if (const auto bytes = TerminalLineBytes(line, binary))
      if (TerminalLineBytes(TerminalLineText(*bytes, binary), binary) != bytes) std::abort();
  const std::string seven = Make7E1(line);
  if (Strip7E1(seven) != Strip7E1(line)) std::abort();
  (void)ConvertTerminalInput(line, true);
  (void)ConvertTerminalInput(line, false);

  for (const TChecksumRow& row : ChecksumCatalogue(bin)) {
    const TLineEdit e = InsertChecksumText(line, selStart, selLength, row.Text);
    if (e.Text.size() < line.size() + row.Text.size()) std::abort();
    if (e.SelStart < 0 || static_cast<size_t>(e.SelStart + e.SelLength) > e.Text.size()) std::abort();
    if (selLength > 0 && static_cast<size_t>(selStart + selLength) <= line.size() &&
        e.Text.compare(0, static_cast<size_t>(selStart + selLength), line, 0,
                       static_cast<size_t>(selStart + selLength)) != 0)
      std::abort();
    if (row.Swappable && ReverseDigitPairs(ReverseDigitPairs(row.Text)) != row.Text) std::abort();
  }
  const std::string caption = MacroCaption(1 + data[0] % 10, line);
  if (MacroTextFromCaption(caption) != line) std::abort();
  return 0;
}
