// Counts in a message read as Russian says them.
#include <gtest/gtest.h>

#include <string>

#include "common/count_text.h"

namespace {

// The last digit picks the form, but endings 11 to 14 override it: 21 takes the singular, while
// 111 and 312 take the plural of 5.
TEST(CountText, TheNounTakesTheFormItsNumberAsks) {
  const struct {
    long long N;
    const char* Text;
  } cases[] = {
      {0, "0 байт"},     {1, "1 байт"},     {2, "2 байта"},     {4, "4 байта"},     {5, "5 байт"},
      {11, "11 байт"},   {12, "12 байт"},   {14, "14 байт"},    {21, "21 байт"},    {22, "22 байта"},
      {111, "111 байт"}, {112, "112 байт"}, {302, "302 байта"}, {312, "312 байт"},  {1024, "1024 байта"},
  };
  for (const auto& c : cases) EXPECT_EQ(CountOfBytes(c.N), c.Text) << c.N;
  EXPECT_EQ(CountWord(21, "ячейка", "ячейки", "ячеек"), "21 ячейка");
  EXPECT_EQ(CountWord(3, "ячейка", "ячейки", "ячеек"), "3 ячейки");
  // Cut to 16 bits this count would be 1 and take the singular.
  EXPECT_EQ(CountWord(65537, "ячейка", "ячейки", "ячеек"), "65537 ячеек");
}

}  // namespace
