#pragma once
// Bounded byte access to one area of an image held as hex text (two
// characters per byte). The area codecs read through TAreaReader, which
// refuses every byte outside its area or outside the text by throwing
// TAreaFault; the loaders catch it at their boundary and report failure, so a
// truncated or hostile area can never make them read past the text.
// TAreaWriter writes whole bytes and never touches characters outside the text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/hex_text.h"

struct TAreaFault {};

class TAreaReader {
 public:
  // The area is [begin, begin + length) in bytes, clipped to the text.
  TAreaReader(std::string_view image, size_t begin, size_t length)
      : image_(image), begin_(begin), end_(std::min(Clip(begin, length), image.size() / 2)) {}

  size_t Begin() const { return begin_; }
  size_t End() const { return end_; }
  bool Has(size_t offset, size_t count = 1) const {
    return offset >= begin_ && offset <= end_ && count <= end_ - offset;
  }
  void Require(size_t offset, size_t count) const {
    if (!Has(offset, count)) throw TAreaFault{};
  }

  uint8_t Byte(size_t offset) const {
    Require(offset, 1);
    const int hi = hex::DigitValue(image_[2 * offset]);
    const int lo = hex::DigitValue(image_[2 * offset + 1]);
    if (hi < 0 || lo < 0) throw TAreaFault{};
    return static_cast<uint8_t>(hi * 16 + lo);
  }
  unsigned Word(size_t offset) const { return Byte(offset) | (unsigned{Byte(offset + 1)} << 8); }
  // `count` bytes least significant first (count <= 8).
  uint64_t Number(size_t offset, unsigned count) const {
    Require(offset, count);
    uint64_t v = 0;
    for (unsigned i = count; i-- > 0;) v = (v << 8) | Byte(offset + i);
    return v;
  }
  // `count` bytes as upper-case hex text.
  std::string Hex(size_t offset, size_t count) const {
    Require(offset, count);
    std::string out(image_.substr(2 * offset, 2 * count));
    for (char& c : out) {
      const int d = hex::DigitValue(c);
      if (d < 0) throw TAreaFault{};
      c = hex::kDigits[d];
    }
    return out;
  }
  // `count` raw bytes.
  std::string Bytes(size_t offset, size_t count) const {
    Require(offset, count);
    std::string out(count, '\0');
    for (size_t i = 0; i < count; ++i) out[i] = static_cast<char>(Byte(offset + i));
    return out;
  }
  // The raw hex characters of `count` bytes (for the value codec's readers).
  std::string_view Text(size_t offset, size_t count) const {
    Require(offset, count);
    return image_.substr(2 * offset, 2 * count);
  }

 private:
  static size_t Clip(size_t begin, size_t length) {
    return length > SIZE_MAX - begin ? SIZE_MAX : begin + length;
  }
  std::string_view image_;
  size_t begin_;
  size_t end_;
};

class TAreaWriter {
 public:
  explicit TAreaWriter(std::string& image) : image_(image) {}
  size_t Size() const { return image_.size() / 2; }
  bool Fits(size_t offset, size_t count) const { return offset <= Size() && count <= Size() - offset; }

  void Byte(size_t offset, unsigned value) {
    if (!Fits(offset, 1)) return;
    image_[2 * offset] = hex::kDigits[(value >> 4) & 15];
    image_[2 * offset + 1] = hex::kDigits[value & 15];
  }
  void Word(size_t offset, unsigned value) {
    Byte(offset, value & 0xFF);
    Byte(offset + 1, (value >> 8) & 0xFF);
  }
  void Number(size_t offset, unsigned count, uint64_t value) {
    for (unsigned i = 0; i < count; ++i, value >>= 8) Byte(offset + i, static_cast<unsigned>(value & 0xFF));
  }
  // Hex text of `count` bytes; a character that is not a hex digit counts as 0.
  void Hex(size_t offset, std::string_view text, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      const int hi = 2 * i < text.size() ? hex::DigitValue(text[2 * i]) : 0;
      const int lo = 2 * i + 1 < text.size() ? hex::DigitValue(text[2 * i + 1]) : 0;
      Byte(offset + i, static_cast<unsigned>(std::max(hi, 0) * 16 + std::max(lo, 0)));
    }
  }
  void Bytes(size_t offset, std::string_view bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) Byte(offset + i, static_cast<uint8_t>(bytes[i]));
  }
  // Hex characters of `count` bytes copied in place (the value codec's output).
  void Text(size_t offset, std::string_view text) {
    if (!Fits(offset, text.size() / 2)) return;
    image_.replace(2 * offset, text.size() / 2 * 2, text.substr(0, text.size() / 2 * 2));
  }

 private:
  std::string& image_;
};

// Bytes of a hex text as stored behind a one-byte length: length / 2, at most `limit`.
inline size_t StoredHexLength(std::string_view hexText, size_t limit) {
  return std::min(hexText.size() / 2, limit);
}
