#pragma once
// Hex text: the form in which images, frames and settings blocks travel.
// Upper case, two digits per byte, the byte at offset k at characters 2k and 2k+1.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace hex {

// Value of one hex digit, or -1 when the character is not one.
constexpr int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

constexpr char kDigits[] = "0123456789ABCDEF";

// Bytes to upper-case hex text.
std::string FromBytes(std::string_view bytes);
// Hex text to bytes; nullopt when the length is odd or a character is not a hex digit.
std::optional<std::string> ToBytes(std::string_view text);
// Hex text typed by hand: blanks (spaces, tabs) anywhere dropped, then an
// even count of hex digits; nullopt otherwise, never the bytes up to a fault.
std::optional<std::string> TypedToBytes(std::string_view text);
// Byte k of a hex text; nullopt when outside the text or not hexadecimal.
std::optional<uint8_t> ByteAt(std::string_view text, size_t k);
// True when every character is a hex digit (an empty text counts as hex).
bool IsHex(std::string_view text);
// Two upper-case digits of one byte.
std::string Byte(uint8_t b);
// Upper-case hex of an unsigned value, at least `width` digits.
std::string Number(uint64_t value, int width);

}  // namespace hex
