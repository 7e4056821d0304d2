// Arbitrary bytes arriving as replies in the binary framing, delivered in
// pieces as a reader would: the check never grows the buffer, consumes only a
// whole frame up to its ESC NUL (taken, or dropped as no answer to the
// request), and keeps a reply text only for a frame it took.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "controller/binary_framing.h"
#include "editions/okv33042.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  TOkv33042 device;
  device.SetBinaryProtocol(true);
  device.SetDeviceId(data[0]);
  device.SetCurrentSenderId(data[1] % 8);
  const size_t piece = 1 + data[2] % 64;
  std::string buffer;
  for (size_t at = 3; at < size; at += piece) {
    buffer.append(reinterpret_cast<const char*>(data + at), std::min(piece, size - at));
    const std::string before = buffer;
    device.SetResult(3, "");
    device.CheckReceivedData(buffer);
    if (buffer.size() > before.size()) std::abort();
    if (buffer.size() < before.size()) {
      const size_t used = before.size() - buffer.size();
      if (used < 4 || before[used - 2] != kEsc || before[used - 1] != kNul) std::abort();
      if (before.compare(used, std::string::npos, buffer) != 0) std::abort();
      // A whole frame that answers nothing of the request is dropped with no
      // reply text; one taken leaves its bytes as hex.
      const std::string reply = device.ReplyText();
      if (reply.size() % 2 != 0) std::abort();
    } else if (!device.ReplyText().empty()) {
      std::abort();
    }
  }
  // Whatever the client frames comes back out of the decoder unchanged.
  const std::string body(reinterpret_cast<const char*>(data), size);
  const auto decoded = DecodeBinaryFrameAt(FrameBinaryRequest(body), 0);
  if (!decoded || decoded->Bytes.substr(0, body.size()) != body || !BinaryFrameIntact(decoded->Bytes)) std::abort();
  return 0;
}
