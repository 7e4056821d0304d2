#pragma once
// Byte and word access to an image held as hex text, shared by the LK and LKX
// image parse and build. Reads outside the text give 0 and writes outside it
// do nothing, so a damaged image can never take the code past its end.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/hex_text.h"
#include "controller/checksums.h"
#include "controller/date_time.h"
#include "controller/value_codec.h"

namespace image_text {

// Bytes of a hex text (characters checked by the caller).
inline int ByteCount(std::string_view text) { return static_cast<int>(text.size() / 2); }

inline int ByteAt(std::string_view text, int k) {
  if (k < 0) return 0;
  const auto b = hex::ByteAt(text, static_cast<size_t>(k));
  return b ? *b : 0;
}

inline int WordAt(std::string_view text, int k) { return ByteAt(text, k) | ByteAt(text, k + 1) << 8; }

inline void PutByte(std::string& text, int k, int value) {
  if (k < 0 || 2 * static_cast<size_t>(k) + 2 > text.size()) return;
  const std::string digits = hex::Byte(static_cast<uint8_t>(value & 0xFF));
  text[2 * static_cast<size_t>(k)] = digits[0];
  text[2 * static_cast<size_t>(k) + 1] = digits[1];
}

inline void PutWord(std::string& text, int k, int value) {
  PutByte(text, k, value);
  PutByte(text, k + 1, value >> 8);
}

// True when the `length` bytes from `at` lie inside the text.
inline bool Inside(std::string_view text, int at, int length) {
  return at >= 0 && length >= 0 && static_cast<int64_t>(at) + length <= ByteCount(text);
}

// 255 minus the byte sum of the `length` bytes from `at`.
inline int ChecksumOf(std::string_view text, int at, int length) {
  return BlockChecksumHex(text.substr(2 * static_cast<size_t>(at)), static_cast<unsigned>(length));
}

// The last byte of a block holds the checksum of the bytes before it.
inline bool BlockHolds(std::string_view text, int at, int length) {
  return length >= 1 && Inside(text, at, length) && ByteAt(text, at + length - 1) == ChecksumOf(text, at, length - 1);
}

inline int ToInt(long double value) {
  if (!std::isfinite(value) || value == kUndecodableValue) return 0;
  return static_cast<int>(std::trunc(value));
}

inline int BcdDigits(int b) { return (b & 15) <= 9 && (b >> 4) <= 9 ? BcdToByte(static_cast<uint8_t>(b)) : -1; }

// A daylight-saving transition of year 1999 from month, day and hour (BCD); 0 when they make no date.
inline TDateTime TransitionAt(std::string_view text, int at) {
  const auto date = TryEncodeDate(1999, BcdDigits(ByteAt(text, at)), BcdDigits(ByteAt(text, at + 1)));
  const auto time = TryEncodeTime(BcdDigits(ByteAt(text, at + 2)), 0, 0, 0);
  return date && time ? *date + *time : 0;
}

inline void PutTransition(std::string& text, int at, TDateTime value) {
  int month = 13, day = 1, hour = 0;
  if (value != 0) {
    const TDateParts parts = DecodeDateTime(value);
    month = parts.Month;
    day = parts.Day;
    hour = parts.Hour;
  }
  PutByte(text, at, ByteToBcd(month % 100));
  PutByte(text, at + 1, ByteToBcd(day % 100));
  PutByte(text, at + 2, ByteToBcd(hour % 100));
}

inline int ChannelByte(int speed, int format, int protocol) {
  return (protocol & 1) * 128 + (format & 3) * 16 + (speed & 15);
}

}  // namespace image_text
