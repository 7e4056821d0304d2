#include "common/code_page.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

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

// A file of a Windows format is read once as a whole: UTF-8 after the mark;
// its code page where the bytes are no UTF-8 (or plain ASCII); UTF-8 where
// they hold a byte Windows-1251 leaves undefined (0x98: «И», «‘»); otherwise
// both readings stand and differ, and the choice decides, shown both.
TEST(CodePage, AWindowsFileReadsAsItsBytesProveOrAsChosen) {
  const auto w1251 = [](const char* text) { return FromUtf8(text, CodePage::Windows1251); };
  const auto oem = [](const char* text) { return FromUtf8(text, CodePage::Oem866); };
  struct TRow {
    const char* Name;
    std::string Bytes;
    CodePage Page;
    bool Asked;
    CodePage Answer;
    std::string Text;
    CodePage ReadIn;  // the reading taken
  };
  const TRow rows[] = {
      {"marked", std::string(kUtf8Mark) + "Д№5 м²", CodePage::Windows1251, false, {}, "Д№5 м²", CodePage::Utf8},
      {"Windows-1251, no UTF-8", w1251("Регистратор «Ёж»"), CodePage::Windows1251, false, {}, "Регистратор «Ёж»", CodePage::Windows1251},
      {"plain ASCII", "plain", CodePage::Windows1251, false, {}, "plain", CodePage::Windows1251},
      {"UTF-8 with «И»", "Иванов", CodePage::Windows1251, false, {}, "Иванов", CodePage::Utf8},
      {"UTF-8 with «‘»", "‘a’", CodePage::Windows1251, false, {}, "‘a’", CodePage::Utf8},
      {"Windows-1251 that is UTF-8, taken so", w1251("Д№5"), CodePage::Windows1251, true, CodePage::Windows1251, "Д№5", CodePage::Windows1251},
      {"Windows-1251 that is UTF-8, taken as UTF-8", w1251("Д№5"), CodePage::Windows1251, true, CodePage::Utf8, "Ĺ5", CodePage::Utf8},
      {"UTF-8 without 0x98, taken so", "Счётчик", CodePage::Windows1251, true, CodePage::Utf8, "Счётчик", CodePage::Utf8},
      {"UTF-8 without 0x98, taken as Windows-1251", "Счётчик", CodePage::Windows1251, true, CodePage::Windows1251,
       "РЎС‡С‘С‚С‡РёРє", CodePage::Windows1251},
      {"0x98 that is no UTF-8", "a\x98z", CodePage::Windows1251, false, {}, "a\xC2\x98z", CodePage::Windows1251},
      {"OEM 866 that is UTF-8", oem("тип 3; ток 10"), CodePage::Oem866, true, CodePage::Oem866, "тип 3; ток 10", CodePage::Oem866},
      {"OEM 866 Cyrillic", oem("Подстанция №5"), CodePage::Oem866, false, {}, "Подстанция №5", CodePage::Oem866},
      {"UTF-8 in an OEM file", "Подстанция", CodePage::Oem866, true, CodePage::Utf8, "Подстанция", CodePage::Utf8},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    std::vector<TTwoReadings> asked;
    CodePage readIn = CodePage::Utf8 == row.ReadIn ? row.Page : CodePage::Utf8;
    const auto text = WindowsFileText(
        row.Bytes, row.Page,
        [&](const TTwoReadings& r) {
          asked.push_back(r);
          return std::optional<CodePage>(row.Answer);
        },
        &readIn);
    EXPECT_EQ(text, row.Text);
    EXPECT_EQ(readIn, row.ReadIn);
    ASSERT_EQ(asked.size(), row.Asked ? 1u : 0u);
    if (!row.Asked) continue;
    EXPECT_EQ(asked[0].Page, row.Page);
    EXPECT_EQ(asked[0].InUtf8, row.Bytes);
    EXPECT_EQ(asked[0].InPage,
              row.Page == CodePage::Oem866 ? ToUtf8(row.Bytes, row.Page) : Windows1251ToText(row.Bytes));
    // Not to be read at all; without anyone to ask, the code page.
    EXPECT_EQ(WindowsFileText(row.Bytes, row.Page, [](const TTwoReadings&) { return std::nullopt; }), std::nullopt);
    EXPECT_EQ(WindowsFileText(row.Bytes, row.Page, {}), asked[0].InPage);
  }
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
