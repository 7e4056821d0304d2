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
      // C2 97, C2 96, C2 93: «В» before a dash or a quote, valid UTF-8 of C1 controls.
      {"Windows-1251 «В—1» that is UTF-8 of a control", w1251("В—1"), CodePage::Windows1251, false, {}, "В—1",
       CodePage::Windows1251},
      {"Windows-1251 «Г—4 В–5 В“2В”»", w1251("Г—4 В–5 В“2В”"), CodePage::Windows1251, false, {}, "Г—4 В–5 В“2В”",
       CodePage::Windows1251},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    std::vector<TTwoReadings> asked;
    TFileCodePage readIn{CodePage::Utf8 == row.ReadIn ? row.Page : CodePage::Utf8, false};
    const auto text = WindowsFileText(
        row.Bytes, row.Page,
        [&](const TTwoReadings& r) {
          asked.push_back(r);
          return std::optional<CodePage>(row.Answer);
        },
        &readIn);
    EXPECT_EQ(text, row.Text);
    EXPECT_EQ(readIn.Page, row.ReadIn);
    EXPECT_EQ(readIn.Marked, row.Bytes.starts_with(kUtf8Mark));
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

// The question offers first the reading that loses no byte the other keeps:
// a character no text holds is blanked wherever it is shown or kept.
TEST(CodePage, TheDefaultReadingLosesNoByteTheOtherKeeps) {
  const auto w1251 = [](const char* text) { return FromUtf8(text, CodePage::Windows1251); };
  struct TRow {
    const char* Name;
    std::string Bytes;
    CodePage Default;
  } rows[] = {
      {"UTF-8 «Этаж»: D0 AD reads «Р» and a soft hyphen in Windows-1251", "Этаж", CodePage::Utf8},
      {"UTF-8 Cyrillic, both readings lose nothing", "Счётчик", CodePage::Utf8},
      {"Windows-1251 «Д№5», both readings lose nothing", w1251("Д№5"), CodePage::Utf8},
      {"Windows-1251 «1В» and a soft hyphen: C2 AD is U+00AD in UTF-8", w1251("1В\u00AD"),
       CodePage::Windows1251},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    std::optional<TTwoReadings> asked;
    (void)WindowsFileText(row.Bytes, CodePage::Windows1251, [&](const TTwoReadings& r) -> std::optional<CodePage> {
      asked = r;
      return r.Default;
    });
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->Default, row.Default);
    const CodePage other = row.Default == CodePage::Utf8 ? CodePage::Windows1251 : CodePage::Utf8;
    const std::string& taken = row.Default == CodePage::Utf8 ? asked->InUtf8 : asked->InPage;
    const std::string& left = row.Default == CodePage::Utf8 ? asked->InPage : asked->InUtf8;
    EXPECT_LE(ReadingLoss(taken, row.Default), ReadingLoss(left, other));
  }
}

// Every file goes back as it was read: the reading taken, written again
// with FileBytes, gives the file's bytes, over the files the program meets
// and every answer to the question.
TEST(CodePage, EveryReadingGoesBackToTheSameBytes) {
  const auto w1251 = [](const char* text) { return *FromUtf8Exact(text, CodePage::Windows1251); };
  const std::string texts[] = {"[Учёт]\r\nОбъект=Котельная «Восточная» №5", "Комментарий=В—1 Г—4 В–5 В“2В”",
                               "Счётчик Ёжикова", "Д№5"};
  for (const std::string& text : texts) {
    const std::pair<const char*, std::string> files[] = {
        {"Windows-1251", w1251(text.c_str())},
        {"UTF-8 without the mark", text},
        {"UTF-8 with the mark", std::string(kUtf8Mark) + text},
    };
    for (const auto& [name, bytes] : files)
      for (const std::optional<CodePage> answer :
           {std::optional<CodePage>(), std::optional<CodePage>(CodePage::Windows1251),
            std::optional<CodePage>(CodePage::Utf8)}) {
        SCOPED_TRACE(std::string(name) + ": " + text + ", answer " +
                     (answer ? CodePageName(*answer) : std::string("default")));
        TFileCodePage readIn;
        const auto read = WindowsFileText(
            bytes, CodePage::Windows1251,
            [&](const TTwoReadings& r) -> std::optional<CodePage> { return answer.value_or(r.Default); }, &readIn);
        ASSERT_TRUE(read);
        EXPECT_EQ(FileBytes(*read, readIn), bytes);
        // A Return on the question never reads a text with a character no text holds.
        if (!answer) EXPECT_EQ(ReadingLoss(*read, readIn.Page), 0u);
      }
  }
  // The page has no mark of its own, and a text it lacks has no bytes in it.
  EXPECT_EQ(FileBytes("a", {CodePage::Windows1251, true}), std::nullopt);
  EXPECT_EQ(FileBytes("м²", {CodePage::Windows1251, false}), std::nullopt);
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
