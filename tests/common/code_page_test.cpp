#include "common/code_page.h"

#include <gtest/gtest.h>

TEST(CodePage, CyrillicRoundTrips) {
  const std::string text = "Эл. сч. Меркурий 230 №5, ёЁ";
  const std::string cp1251 = FromUtf8(text, CodePage::Windows1251);
  EXPECT_EQ(static_cast<unsigned char>(cp1251[0]), 0xDD);  // Э
  EXPECT_EQ(ToUtf8(cp1251, CodePage::Windows1251), text);

  const std::string oem = FromUtf8(text, CodePage::Oem866);
  EXPECT_EQ(static_cast<unsigned char>(oem[0]), 0x9D);  // Э in 866
  EXPECT_EQ(ToUtf8(oem, CodePage::Oem866), text);
  EXPECT_EQ(ToUtf8(OemToAnsi(oem), CodePage::Windows1251), text);
}

TEST(CodePage, FileTextIsUtf8WhenValidElseTheFilePage) {
  const std::string utf8 = "Регистратор";
  EXPECT_EQ(DecodeFileText(utf8, CodePage::Windows1251), utf8);
  EXPECT_EQ(DecodeFileText(FromUtf8(utf8, CodePage::Windows1251), CodePage::Windows1251), utf8);
  EXPECT_EQ(DecodeFileText(FromUtf8(utf8, CodePage::Oem866), CodePage::Oem866), utf8);
}

// A file of a Windows format is its code page unless it carries the UTF-8
// mark: Windows-1251 that is valid UTF-8 by chance keeps its letters.
TEST(CodePage, AWindowsFileIsItsCodePageUnlessMarked) {
  for (const char* text : {"Д№5", "В«1»", "ЖЁ", "Регистратор", "plain"}) {
    SCOPED_TRACE(text);
    const std::string bytes = FromUtf8(text, CodePage::Windows1251);
    EXPECT_EQ(WindowsFileText(bytes, CodePage::Windows1251), text);
    EXPECT_EQ(WindowsFileText(std::string(kUtf8Mark) + text, CodePage::Windows1251), text);
    if (const auto oem = FromUtf8Exact(text, CodePage::Oem866)) EXPECT_EQ(WindowsFileText(*oem, CodePage::Oem866), text);
  }
  EXPECT_EQ(WindowsFileText("a\x98z", CodePage::Windows1251), "a\xC2\x98z");
  EXPECT_EQ(FirstCharacterOutside("Площадь 5 м²", CodePage::Windows1251), "²");
  EXPECT_EQ(FirstCharacterOutside("Д№5 «Ё» —", CodePage::Windows1251), "");
  EXPECT_EQ(FirstCharacterOutside("a\xFFz", CodePage::Windows1251), "\xFF");
  EXPECT_EQ(FirstCharacterOutside("м²", CodePage::Utf8), "");
}

TEST(CodePage, Utf8Validation) {
  struct Case { std::string bytes; bool valid; } cases[] = {
      {"plain", true},          {"\xD0\x90", true},      {"\xD0", false},
      {"\xC0\x80", false},      {"\xE0\x80\x80", false}, {"\xED\xA0\x80", false},
      {"\xF0\x9F\x98\x80", true}, {"\xFF", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.bytes;
}

TEST(CodePage, UnmappableCharactersAreReplacedNotDropped) {
  EXPECT_EQ(FromUtf8("a😀b", CodePage::Windows1251), "a?b");
  EXPECT_EQ(ToUtf8("a\x98" "b", CodePage::Windows1251), "a\xEF\xBF\xBD" "b");
}

// Bytes the user types or sees: every one of the 256 has its character and
// comes back, and a character with no byte is refused instead of replaced.
TEST(CodePage, Windows1251TextIsExactBothWays) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const std::string text = Windows1251ToText(all);
  EXPECT_TRUE(IsValidUtf8(text));
  EXPECT_EQ(TextToWindows1251(text), all);
  EXPECT_EQ(Windows1251ToText("\x98"), "\xC2\x98");
  EXPECT_EQ(TextToWindows1251("Привет №1"), "\xCF\xF0\xE8\xE2\xE5\xF2 \xB9\x31");
  for (const char* refused : {"日本", "A\xE2\x82", "\xC3\xA9"})  // CJK, a cut sequence, é
    EXPECT_EQ(TextToWindows1251(refused), std::nullopt) << refused;
}
