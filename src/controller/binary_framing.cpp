/*
 * Wraps a request body in start and end marks, and decodes such frames from a receive buffer.
 * FrameBinaryRequest appends the check byte before escaping, so that byte is escaped too.
 * ScanBinaryFrame undoes the escaping but leaves the check byte in the result, so a complete scan
 * says nothing about integrity until BinaryFrameIntact has looked at the bytes.
 */
#include "controller/binary_framing.h"

#include "controller/checksums.h"

std::string FrameBinaryRequest(std::string_view body) {
  std::string payload(body);
  payload += static_cast<char>(XorChecksum(body));
  std::string frame = {kEsc, kSoh};
  // Worst case: every payload byte doubled, plus two bytes for each mark.
  frame.reserve(payload.size() * 2 + 4);
  for (char c : payload) {
    frame += c;
    if (c == kEsc) frame += kEsc;
  }
  frame += kEsc;
  frame += kNul;
  return frame;
}

TFrameScan ScanBinaryFrame(std::string_view buffer, size_t start, TBinaryFrame& frame,
                           std::vector<size_t>* innerStarts) {
  frame.Bytes.clear();
  frame.End = 0;
  // The caller vouches for the mark at start; skipping it also means buffer[i - 1] below exists.
  size_t i = start + 2;  // past the start mark
  while (i < buffer.size()) {
    const char c = buffer[i];
    if (c != kEsc) {
      if (frame.Bytes.size() >= kMaxDecodedFrame) return TFrameScan::Oversized;
      frame.Bytes += c;
      ++i;
      continue;
    }
    if (i + 1 >= buffer.size()) return TFrameScan::Incomplete;  // the escape's second half is still to come
    const uint8_t n = static_cast<uint8_t>(buffer[i + 1]);
    if (n == 0x00) {
      frame.End = i + 2;
      return TFrameScan::Complete;
    }
    if (n == 0x01) {
      // A start mark adds nothing; one that is not preceded by an ESC is also
      // where a later candidate frame would begin.
      if (innerStarts != nullptr && buffer[i - 1] != kEsc) innerStarts->push_back(frame.Bytes.size());
    } else if (n == 0x1B) {
      if (frame.Bytes.size() >= kMaxDecodedFrame) return TFrameScan::Oversized;
      frame.Bytes += kEsc;
    } else {
      // The controller's zero-run compression.
      if (frame.Bytes.size() + n > kMaxDecodedFrame) return TFrameScan::Oversized;
      // ESC 05 expands to five zero bytes.
      frame.Bytes.append(n, '\0');
    }
    i += 2;
  }
  return TFrameScan::Incomplete;
}

std::optional<TBinaryFrame> DecodeBinaryFrameAt(std::string_view buffer, size_t start) {
  TBinaryFrame frame;
  if (ScanBinaryFrame(buffer, start, frame) != TFrameScan::Complete) return std::nullopt;
  return frame;
}

// The check byte equals the checksum of the bytes before it, so including it cancels the result to
// 0.
bool BinaryFrameIntact(std::string_view bytes) { return XorChecksum(bytes) == 0; }

size_t NextBinaryFrameStart(std::string_view buffer, size_t from) {
  // The two bytes of the mark differ, so matches cannot overlap and resuming at hit + 2 misses
  // none.
  for (size_t hit = buffer.find("\x1B\x01", from, 2); hit != std::string_view::npos;
       hit = buffer.find("\x1B\x01", hit + 2, 2))
    if (hit == 0 || buffer[hit - 1] != kEsc) return hit;
  return std::string_view::npos;
}
