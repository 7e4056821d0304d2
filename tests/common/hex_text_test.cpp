/*
 * Checks that bytes written as hex text read back unchanged, and that malformed text yields no
 * value instead of a partial one.
 */
#include "common/hex_text.h"

#include <gtest/gtest.h>

TEST(HexText, RoundTripKeepsEveryByteValue) {
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  const std::string text = hex::FromBytes(all);
  ASSERT_EQ(text.size(), 512u);
  EXPECT_EQ(text.substr(0, 6), "000102");
  EXPECT_EQ(text.substr(text.size() - 4), "FEFF");
  EXPECT_EQ(hex::ToBytes(text), all);
}

TEST(HexText, RejectsOddLengthAndNonHex) {
  EXPECT_FALSE(hex::ToBytes("ABC"));
  EXPECT_FALSE(hex::ToBytes("0G"));
  EXPECT_EQ(hex::ToBytes("ab"), std::string("\xAB"));
  // The index counts bytes, not digits: "0102" has bytes 0 and 1, so 2 is past the end.
  EXPECT_FALSE(hex::ByteAt("0102", 2));
  EXPECT_EQ(hex::ByteAt("01FF", 1), 0xFF);
  EXPECT_EQ(hex::Number(0x1A, 4), "001A");
}

TEST(HexText, TypedHexTakesPairsWithBlanksOrNothing) {
  EXPECT_EQ(hex::TypedToBytes(" 41 42\t4a "), "ABJ");
  EXPECT_EQ(hex::TypedToBytes(""), "");
  // Blanks may separate pairs but not split one.
  for (const char* refused : {"414", "ZZ41", "0x41", "41-42", "4 1 4"})
    EXPECT_EQ(hex::TypedToBytes(refused), std::nullopt) << refused;
}
