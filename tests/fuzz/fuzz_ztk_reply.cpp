// Arbitrary bytes arriving from a radio modem, in pieces as a reader would
// deliver them, checked by both ZTK device classes: the checks never grow the
// buffer, a ZTK-3 reply text is hex of at least the status, a ZTK-4 buffer
// only ever loses bytes from its front, and a found ZTK-4 frame is whole.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/hex_text.h"
#include "service/okv33049.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const int modem = data[0] % 4 == 0 ? kAnyModem : data[0];
  const size_t piece = 1 + data[2] % 64;

  TOkv33049_ZTK_3 ztk3;
  ztk3.SetBinaryProtocol((data[1] & 1) != 0);
  ztk3.SetModemAddress(modem);
  ztk3.SetCurrentSenderId(data[3] % 8);
  TOkv33049_ZTK_4 ztk4;
  ztk4.SetModemAddress(modem);
  ztk4.SetCurrentSenderId(data[3] % 8);

  std::string buffer3;
  std::string buffer4;
  for (size_t at = 4; at < size; at += piece) {
    const std::string chunk(reinterpret_cast<const char*>(data + at), std::min(piece, size - at));
    buffer3 += chunk;
    buffer4 += chunk;
    const std::string before3 = buffer3;
    ztk3.SetResult(3, "");
    const bool found3 = ztk3.CheckReply(buffer3);
    if (buffer3.size() > before3.size()) std::abort();
    if (found3 != (ztk3.LastResult().Code != 3)) std::abort();
    if (found3 && ztk3.BinaryProtocol() && (ztk3.ReplyText().size() < 2 || !hex::IsHex(ztk3.ReplyText())))
      std::abort();
    if (!found3 && !ztk3.ReplyText().empty()) std::abort();

    const std::string before4 = buffer4;
    ztk4.SetResult(3, "");
    const bool found4 = ztk4.CheckReply(buffer4);
    if (buffer4.size() > before4.size()) std::abort();
    if (before4.compare(before4.size() - buffer4.size(), std::string::npos, buffer4) != 0) std::abort();
    if (found4 != (ztk4.LastResult().Code != 3)) std::abort();
    if (found4 && ztk4.LastResult().Code != 102 && buffer4.size() != ztk4.ReplyText().size() + 7) std::abort();
    // What a check took is gone before the next piece comes.
    if (found3) buffer3.clear();
    if (found4) buffer4.clear();
  }
  return 0;
}
