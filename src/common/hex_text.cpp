/*
 * Converts between bytes and hex digits. Decoding goes through DigitValue, whose -1 for a foreign
 * character turns the whole result into nullopt; typed text first loses its blanks and then takes
 * the same path.
 */
#include "common/hex_text.h"

namespace hex {

std::string FromBytes(std::string_view bytes) {
  std::string out;
  out.resize(bytes.size() * 2);
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<uint8_t>(bytes[i]);
    out[2 * i] = kDigits[b >> 4];
    out[2 * i + 1] = kDigits[b & 15];
  }
  return out;
}

std::optional<std::string> ToBytes(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  std::string out;
  out.resize(text.size() / 2);
  for (size_t i = 0; i < out.size(); ++i) {
    const int hi = DigitValue(text[2 * i]);
    const int lo = DigitValue(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out[i] = static_cast<char>(hi * 16 + lo);
  }
  return out;
}

std::optional<std::string> TypedToBytes(std::string_view text) {
  std::string digits;
  digits.reserve(text.size());
  for (char c : text)
    if (c != ' ' && c != '\t') digits.push_back(c);
  // "A 1" becomes "A1" and is accepted: blanks may split a pair, as the length is checked after
  // they are gone.
  return ToBytes(digits);
}

std::optional<uint8_t> ByteAt(std::string_view text, size_t k) {
  // Halving the size avoids overflow in 2 * k and leaves an odd last digit out of reach.
  if (k >= text.size() / 2) return std::nullopt;
  const int hi = DigitValue(text[2 * k]);
  const int lo = DigitValue(text[2 * k + 1]);
  if (hi < 0 || lo < 0) return std::nullopt;
  return static_cast<uint8_t>(hi * 16 + lo);
}

bool IsHex(std::string_view text) {
  for (char c : text)
    if (DigitValue(c) < 0) return false;
  return true;
}

std::string Byte(uint8_t b) { return {kDigits[b >> 4], kDigits[b & 15]}; }

std::string Number(uint64_t value, int width) {
  std::string out;
  // Runs at least once, so 0 gives "0"; width only pads, so 0x1A3 at width 2 stays "1A3".
  do {
    out.insert(out.begin(), kDigits[value & 15]);
    value >>= 4;
  } while (value != 0);
  while (static_cast<int>(out.size()) < width) out.insert(out.begin(), '0');
  return out;
}

}  // namespace hex
