// Arbitrary text through the value readers and the display-text converters:
// no input may read or write outside the text, and the converters must agree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "controller/value_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const int encoding = data[0] % 10;
  const int fieldSize = data[1];
  const unsigned offset = data[2];
  const std::string text(reinterpret_cast<const char*>(data + 3), size - 3);

  const TVariant value = DecodeImageValue(text, encoding, fieldSize);
  (void)value.AsString();
  const long double number = ReadImageValue(text, offset, encoding, static_cast<unsigned>(fieldSize));
  (void)DecodeBcdFloat(text, fieldSize);

  // What a reader gives, a writer must take without leaving its field.
  const std::string formatted = FormatImageValue(encoding, fieldSize, number);
  if (!formatted.empty() && formatted.size() != 2 * static_cast<size_t>(fieldSize)) std::abort();
  std::string image = text;
  if (WriteImageValue(image, offset, encoding, static_cast<unsigned>(fieldSize), number)) {
    if (image.size() != text.size()) std::abort();
    if (image.compare(0, 2 * offset, text, 0, 2 * offset) != 0) std::abort();
  } else if (image != text) {
    std::abort();
  }
  image = text;
  (void)WriteHexValue(image, offset, encoding, static_cast<unsigned>(fieldSize), number);
  if (image.size() != text.size()) std::abort();

  const std::string shown = HexToDisplayText(text);
  // The bytes shown read back as they were, up to the first pair that is not hex.
  const std::optional<std::string> back = DisplayTextToHex(shown);
  if (!back || *back != BytesToHex(HexToBytes(text))) std::abort();
  (void)DisplayTextToHex(text);
  (void)HexToBitString(text);
  (void)HexToString(text, offset, false);
  (void)HexRangeToBytes(text, data[1], data[2]);
  return 0;
}
