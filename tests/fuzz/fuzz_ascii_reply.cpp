// Arbitrary bytes arriving as replies in the ASCII framing, delivered in pieces
// as a reader would: the check never grows the buffer, consumes only up to a
// line feed, and an accepted reply is exactly the text between status and "!".
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "controller/custom_okv.h"

namespace {

class TFuzzOkv : public TCustomOkv {
 public:
  void ReadBlock(int, int, std::string&, uint8_t) override {}
  void WriteBlock(int, const std::string&, uint8_t, int) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  TFuzzOkv device;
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
      // Only a whole frame is consumed (taken, or dropped as no answer to the
      // request), up to and including its line feed.
      const size_t used = before.size() - buffer.size();
      if (before[used - 1] != '\n' || before.compare(used, std::string::npos, buffer) != 0) std::abort();
      const std::string reply = device.ReplyText();
      if (reply.size() % 2 != 0 || before.find(reply + "!") == std::string::npos) std::abort();
    } else if (!device.ReplyText().empty()) {
      std::abort();
    }
  }
  return 0;
}
