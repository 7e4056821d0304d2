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
#include <vector>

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

// A frame can never decode to more bytes than a receive buffer may hold.
inline constexpr size_t kMaxDecodedFrame = 65000;

enum class TFrameScan { Complete, Incomplete, Oversized };

// Decodes the frame whose ESC SOH stands at `start` up to its ESC NUL.
// Incomplete: the buffer ends before the ESC NUL; Oversized: the frame would
// decode to more than kMaxDecodedFrame bytes. With `innerStarts`, each further
// ESC SOH met on the way that is not preceded by an ESC is recorded as the
// number of decoded bytes before it: a frame tried from there is the suffix of
// this one from that offset.
TFrameScan ScanBinaryFrame(std::string_view buffer, size_t start, TBinaryFrame& frame,
                           std::vector<size_t>* innerStarts = nullptr);

// The same as an optional: nullopt unless the frame is complete.
std::optional<TBinaryFrame> DecodeBinaryFrameAt(std::string_view buffer, size_t start);

// True when 0xFF xor all bytes of a decoded frame, check byte included, is 0.
bool BinaryFrameIntact(std::string_view bytes);

// The next ESC SOH at or after `from` that is not the second half of an escape
// pair (an ESC before it makes it an escaped ESC followed by a 01 data byte).
size_t NextBinaryFrameStart(std::string_view buffer, size_t from);

// The first frame of the buffer that is intact, at least `minBytes` long and
// accepted by `accept` (given the frame's bytes without the check byte).
// Every ESC SOH that is not preceded by an ESC is a candidate, tried from the
// left. A candidate inside a decoded frame decodes to a suffix of it, so each
// character of the buffer is decoded once. Passed: where the last intact
// frame that `accept` refused ends (0: none).
template <class Accept>
std::optional<TBinaryFrame> FindBinaryFrame(std::string_view buffer, size_t minBytes, Accept accept,
                                            size_t* Passed = nullptr) {
  if (Passed) *Passed = 0;
  size_t from = 0;
  std::vector<size_t> inner;
  std::vector<uint8_t> prefix;
  for (;;) {
    const size_t hit = NextBinaryFrameStart(buffer, from);
    if (hit == std::string_view::npos) return std::nullopt;
    TBinaryFrame frame;
    inner.clear();
    const TFrameScan scan = ScanBinaryFrame(buffer, hit, frame, &inner);
    // Every later candidate runs into the same missing end mark.
    if (scan == TFrameScan::Incomplete) return std::nullopt;
    if (scan == TFrameScan::Oversized) {
      from = hit + 2;
      continue;
    }
    const std::string_view bytes = frame.Bytes;
    prefix.assign(bytes.size() + 1, 0);
    for (size_t k = 0; k < bytes.size(); ++k) prefix[k + 1] = prefix[k] ^ static_cast<uint8_t>(bytes[k]);
    inner.insert(inner.begin(), 0);
    for (const size_t offset : inner) {
      const std::string_view candidate = bytes.substr(offset);
      if (candidate.size() < minBytes) continue;
      if ((0xFF ^ prefix[bytes.size()] ^ prefix[offset]) != 0) continue;
      if (!accept(candidate.substr(0, candidate.size() - 1))) {
        if (Passed) *Passed = frame.End;
        continue;
      }
      return TBinaryFrame{std::string(candidate), frame.End};
    }
    from = frame.End;
  }
}
