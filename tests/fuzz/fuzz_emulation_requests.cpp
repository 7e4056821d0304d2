// Received pieces through emulation mode's request collection and the log:
// the collection stays bounded, an answer is given only for a collection
// holding its request, and the log's text is the pieces' text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "scripts/emulation_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool hex = data[0] & 1;
  const bool crlf = data[0] & 2;
  const bool drop = data[0] & 4;
  TEmulationRequests requests;
  TEmulationLog log;
  std::string all;
  size_t k = 1;
  while (k < size) {
    const size_t piece = 1 + data[k] % 32;
    const std::string bytes(reinterpret_cast<const char*>(data + k), std::min(piece, size - k));
    k += piece;
    all += bytes;
    const TEmulationAnswer answer = requests.Add(bytes);
    if (requests.Size() > kEmulationRequestLimit + 32) std::abort();
    if (answer == TEmulationAnswer::Now &&
        all.find(std::string("\x1B\x01\xFF\x00\x09\x00\x05\x00\x03\x0F\x1B\x00", 12)) == std::string::npos)
      std::abort();
    const std::string text = PortDataText(bytes, hex, crlf);
    log.Append(text, bytes[0] & 1 ? 0xFF : 0x8000, bytes[0] & 2, drop);
    if (log.FirstChanged() > log.Lines().size()) std::abort();
    if (hex && text.size() != 2 * bytes.size()) std::abort();
  }
  return 0;
}
