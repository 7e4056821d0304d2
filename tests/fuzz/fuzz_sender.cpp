// Arbitrary bytes as an image holding a sender header and frames block: the
// readers never leave the text, a failed body read leaves the record alone,
// and whatever reads can be written back without leaving the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/hex_text.h"
#include "controller/sender.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const bool rawText = (data[0] & 1) != 0;
  const int base = data[1];
  const std::string bytes(reinterpret_cast<const char*>(data + 2), size - 2);
  // The frames block must lie at 768 or above to be read at all.
  const std::string image = rawText ? std::string(2 * 768, '0') + bytes : hex::FromBytes(bytes) + std::string(2 * 768, '0');

  TOkvSender sender;
  if (!ReadOkvSenderHeader(image, sender, base) || sender.PeriodCount == 0) return 0;
  const TOkvSender header = sender;
  if (!ReadOkvSenderBody(image, sender)) {
    if (!(sender == header)) std::abort();
    return 0;
  }
  std::string out(2 * 65536, '0');
  TOkvSender written = sender;
  written.FramesAddress = 2000;
  if (WriteOkvSender(out, written, 1424)) {
    if (out.size() != 2 * 65536) std::abort();
    TOkvSender again;
    if (!ReadOkvSenderHeader(out, again, 1424)) std::abort();
    if (again.PeriodCount > 0 && !ReadOkvSenderBody(out, again)) std::abort();
  }
  return 0;
}
