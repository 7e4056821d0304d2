#include "controller/binary_framing.h"

#include "controller/checksums.h"

namespace {

// A reply can never legitimately expand beyond what the engine would accept as
// a receive buffer; a frame of zero-run escapes that claims more is not one.
constexpr size_t kMaxDecodedFrame = 65000 * 128;

}  // namespace

std::string FrameBinaryRequest(std::string_view body) {
  std::string payload(body);
  payload += static_cast<char>(XorChecksum(body));
  std::string frame = {kEsc, kSoh};
  frame.reserve(payload.size() * 2 + 4);
  for (char c : payload) {
    frame += c;
    if (c == kEsc) frame += kEsc;
  }
  frame += kEsc;
  frame += kNul;
  return frame;
}

std::optional<TBinaryFrame> DecodeBinaryFrameAt(std::string_view buffer, size_t start) {
  TBinaryFrame frame;
  size_t i = start;
  while (i < buffer.size()) {
    const char c = buffer[i];
    if (c != kEsc) {
      frame.Bytes += c;
      ++i;
      continue;
    }
    if (i + 1 >= buffer.size()) return std::nullopt;  // the escape's second half is still to come
    const uint8_t n = static_cast<uint8_t>(buffer[i + 1]);
    i += 2;
    if (n == 0) {
      frame.End = i;
      return frame;
    }
    if (n == 0x01) continue;  // the start mark adds nothing
    if (n == 0x1B) {
      frame.Bytes += kEsc;
      continue;
    }
    if (frame.Bytes.size() + n > kMaxDecodedFrame) return std::nullopt;
    frame.Bytes.append(n, '\0');
  }
  return std::nullopt;
}

bool BinaryFrameIntact(std::string_view bytes) { return XorChecksum(bytes) == 0; }
