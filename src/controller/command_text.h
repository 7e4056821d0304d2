#pragma once
// Small pieces of command and reply text shared by the controller editions:
// numbers least significant byte first, BCD bytes, and result rows by code.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/hex_text.h"
#include "controller/result_code.h"
#include "controller/value_codec.h"

// `size` bytes of `value`, least significant first, as hex text.
inline std::string Le(uint32_t value, int size) {
  std::string text;
  for (int k = 0; k < size; ++k) text += hex::Byte(static_cast<uint8_t>(value >> (8 * k)));
  return text;
}

// Two BCD digits of n modulo 100, as hex text.
inline std::string Bcd(int n) { return hex::Byte(ByteToBcd(((n % 100) + 100) % 100)); }

// A packed BCD byte, or -1 when a nibble is not a decimal digit.
inline int FromBcd(uint8_t b) {
  if ((b & 0x0F) > 9 || (b >> 4) > 9) return -1;
  return BcdToByte(b);
}

// `size` bytes at `at`, least significant first; bytes past the end count as 0.
inline uint32_t LeValue(std::string_view bytes, size_t at, size_t size) {
  uint32_t value = 0;
  for (size_t k = 0; k < size && at + k < bytes.size(); ++k)
    value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + k])) << (8 * k);
  return value;
}
inline uint32_t LeValue(std::string_view bytes, size_t size) { return LeValue(bytes, 0, size); }

// The standard row of a code, or the code with no text.
inline TResultCode StandardResultOf(int code) {
  if (const TResultCode* row = FindStandardResult(code)) return *row;
  return TResultCode{code, ""};
}
