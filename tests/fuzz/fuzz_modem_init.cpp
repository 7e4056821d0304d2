// Arbitrary bytes as a modem-initialisation block: loading never leaves the
// block or the text, a failed load leaves the model alone, and whatever loads
// writes back and loads again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/hex_text.h"
#include "controller/modem_init.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const bool rawText = (data[0] & 1) != 0;
  const bool bounded = (data[0] & 2) != 0;
  const int offset = data[1];
  const std::string bytes(reinterpret_cast<const char*>(data + 2), size - 2);
  const std::string image = std::string(2 * static_cast<size_t>(offset), '0') + (rawText ? bytes : hex::FromBytes(bytes));

  TModemInitialization init(offset);
  if (!init.LoadFromImage(image, bounded ? static_cast<int>(bytes.size() / (rawText ? 2 : 1)) : -1)) {
    if (!init.Variants.empty() || init.Frames.Count() != 0) std::abort();
    return 0;
  }
  std::string out(2 * 65536, '0');
  init.ImageOffset = 1536;
  if (init.SaveToImage(out)) {
    if (out.size() != 2 * 65536) std::abort();
    TModemInitialization again(1536);
    if (init.GetSize() > 2 && !again.LoadFromImage(out, init.GetSize())) std::abort();
    if (again.Variants.size() != init.Variants.size() && init.GetSize() > 2) std::abort();
  }
  return 0;
}
