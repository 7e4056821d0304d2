/*
 * Computes check values over raw bytes or hex text, keeping no state between calls: the CRC
 * functions take the running value from the caller and return it for the next piece.
 */
#include "controller/checksums.h"

#include <zlib.h>

#include <array>
#include <climits>

#include "common/hex_text.h"

uint8_t XorChecksum(std::string_view data) {
  uint8_t x = 0xFF;
  for (char c : data) x ^= static_cast<uint8_t>(c);
  return x;
}

uint8_t SumHexBytes(std::string_view text, unsigned count) {
  unsigned sum = 0;
  for (unsigned k = 0; k < count; ++k) {
    // A pair that is not hexadecimal, or lies past the text, adds nothing.
    if (auto b = hex::ByteAt(text, k)) sum += *b;
  }
  return static_cast<uint8_t>(sum);
}

uint8_t BlockChecksum(std::string_view bytes) {
  unsigned sum = 0;
  for (char c : bytes) sum += static_cast<uint8_t>(c);
  // Adding this byte to the sum gives 255 modulo 256: bytes 01 02 sum to 3, so the result is 0xFC.
  return static_cast<uint8_t>(255 - (sum & 0xFF));
}

uint8_t BlockChecksumHex(std::string_view text, unsigned count) {
  return static_cast<uint8_t>(255 - SumHexBytes(text, count));
}

uint32_t Crc32Update(uint32_t crc, const void* data, size_t length) {
  // Null data returns 0, whatever running value came in.
  if (data == nullptr) return 0;
  // zlib's crc32 already complements on entry and exit, which is the
  // incremental form callers feed piece by piece.
  const auto* p = static_cast<const Bytef*>(data);
  uLong c = crc;
  while (length > 0) {
    // zlib's uInt length can be narrower than size_t, so longer buffers go in chunks.
    const uInt chunk = length > UINT_MAX ? UINT_MAX : static_cast<uInt>(length);
    c = crc32(c, p, chunk);
    p += chunk;
    length -= chunk;
  }
  return static_cast<uint32_t>(c);
}

namespace {

constexpr std::array<uint8_t, 256> MakeCrc8Table() {
  std::array<uint8_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    uint8_t c = static_cast<uint8_t>(i);
    // Low bit first: entry 1 becomes 0x8C, 0x46, 0x23 and ends as 0x5E.
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? static_cast<uint8_t>((c >> 1) ^ 0x8C) : static_cast<uint8_t>(c >> 1);
    table[i] = c;
  }
  return table;
}

constexpr std::array<uint8_t, 256> kCrc8Table = MakeCrc8Table();

}  // namespace

uint8_t Crc8Update(std::string_view data, uint8_t crc) {
  // Without the cast, a negative char could index outside the table.
  for (char c : data) crc = kCrc8Table[crc ^ static_cast<uint8_t>(c)];
  return crc;
}
