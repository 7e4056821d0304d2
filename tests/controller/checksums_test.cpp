/*
 * Checks the XOR, additive, CRC-32 and CRC-8 sums against fixed values and against the rule a
 * receiver applies. The CRCs must come out the same whether data is given whole or in pieces, each
 * result being passed in as the next start.
 */
#include "controller/checksums.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// The running value starts at 0xFF, so empty input gives 0xFF, and 0F F0 gives FF ^ 0F ^ F0 = 0.
TEST(Checksums, XorCheckByte) {
  EXPECT_EQ(XorChecksum(""), 0xFF);
  EXPECT_EQ(XorChecksum(std::string("\x0F\xF0", 2)), 0x00);
  std::mt19937 rng(1);
  for (int i = 0; i < 100; ++i) {
    std::string body;
    for (unsigned k = rng() % 40; k > 0; --k) body.push_back(static_cast<char>(rng()));
    // The receiver's check: body plus check byte XORs to 0 from 0xFF.
    EXPECT_EQ(XorChecksum(body + static_cast<char>(XorChecksum(body))), 0);
  }
}

TEST(Checksums, HexByteSums) {
  EXPECT_EQ(SumHexBytes("0102FF", 3), 0x02);
  EXPECT_EQ(SumHexBytes("0102FF", 2), 0x03);
  EXPECT_EQ(SumHexBytes("01ZZ02", 3), 0x03);  // a non-hex pair counts 0
  EXPECT_EQ(SumHexBytes("0102", 10), 0x03);   // pairs past the text count 0
  EXPECT_EQ(SumHexBytes("", 0), 0);
  EXPECT_EQ(BlockChecksum(std::string("\x01\x02", 2)), 0xFC);
  EXPECT_EQ(BlockChecksum(""), 0xFF);
  EXPECT_EQ(BlockChecksumHex("0102", 2), 0xFC);
  EXPECT_EQ(BlockChecksumHex("FFFF01", 3), 0x00);
  // A stored block with its checksum sums to 255.
  const std::string block = "\x10\x20\x30\xFE";
  // 10+20+30+FE is 0x15E, kept as 5E; the checksum is FF-5E = A1, and 5E+A1 gives FF.
  EXPECT_EQ(SumHexBytes("102030FE" + std::string(1, "0123456789ABCDEF"[BlockChecksum(block) >> 4]) +
                            "0123456789ABCDEF"[BlockChecksum(block) & 15],
                        5),
            0xFF);
}

TEST(Checksums, Crc32) {
  const std::string check = "123456789";
  EXPECT_EQ(Crc32Update(0, check.data(), check.size()), 0xCBF43926u);
  uint32_t crc = 0;
  for (char c : check) crc = Crc32Update(crc, &c, 1);
  EXPECT_EQ(crc, 0xCBF43926u);
  EXPECT_EQ(Crc32Update(Crc32Update(0, check.data(), 4), check.data() + 4, 5), 0xCBF43926u);
  // A null buffer drops the running value and gives 0, even with a length of 10.
  EXPECT_EQ(Crc32Update(0x12345678, nullptr, 10), 0u);
  EXPECT_EQ(Crc32Update(0, check.data(), 0), 0u);
}

TEST(Checksums, Crc8) {
  EXPECT_EQ(Crc8Update("123456789", 0), 0xA1);
  EXPECT_EQ(Crc8Update(std::string("\x01\x02", 2), 0), 0x78);
  EXPECT_EQ(Crc8Update("", 0x5A), 0x5A);
  EXPECT_EQ(Crc8Update("56789", Crc8Update("1234", 0)), 0xA1);
}

}  // namespace
