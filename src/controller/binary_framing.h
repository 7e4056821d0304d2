#pragma once
// The controller's binary framing.
//
// Request:  ESC SOH  body  check  ESC NUL
//   body = address, sender id, command bytes; check = 0xFF xor every body byte.
//   Every ESC (0x1B) between the marks is doubled; zero bytes travel as they are.
// Reply:    ESC SOH  sender id, address, status, data..., check  ESC NUL
//   The controller may compress a run of n zero bytes into ESC n (any n other
//   than 0, 1 and 0x1B, which are the end mark, the start mark and a doubled ESC).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

inline constexpr char kEsc = '\x1B';
inline constexpr char kSoh = '\x01';
inline constexpr char kNul = '\0';

// ESC SOH + body and check byte with every ESC doubled + ESC NUL.
std::string FrameBinaryRequest(std::string_view body);

// One decoded frame of a receive buffer.
struct TBinaryFrame {
  std::string Bytes;  // every byte between the marks, check byte included, escapes decoded
  size_t End = 0;     // index just after the frame's ESC NUL in the buffer
};

// Decodes the frame whose ESC SOH stands at `start`. nullopt while no ESC NUL
// ends it; a frame that ends is returned whether its check byte fits or not.
std::optional<TBinaryFrame> DecodeBinaryFrameAt(std::string_view buffer, size_t start);

// True when 0xFF xor all bytes of a decoded frame, check byte included, is 0.
bool BinaryFrameIntact(std::string_view bytes);

// The first frame of the buffer that is intact, at least `minBytes` long and
// accepted by `accept` (given the frame's bytes without the check byte).
// Candidates are the ESC SOH pairs that are not the second half of a doubled
// ESC; each is tried in turn from the left.
template <class Accept>
std::optional<TBinaryFrame> FindBinaryFrame(std::string_view buffer, size_t minBytes, Accept accept) {
  for (size_t hit = buffer.find("\x1B\x01", 0, 2); hit != std::string_view::npos;
       hit = buffer.find("\x1B\x01", hit + 2, 2)) {
    if (hit > 0 && buffer[hit - 1] == kEsc) continue;  // a doubled ESC followed by a 01 data byte
    auto frame = DecodeBinaryFrameAt(buffer, hit);
    if (!frame) continue;
    if (frame->Bytes.size() < minBytes || !BinaryFrameIntact(frame->Bytes)) continue;
    if (!accept(std::string_view(frame->Bytes).substr(0, frame->Bytes.size() - 1))) continue;
    return frame;
  }
  return std::nullopt;
}
