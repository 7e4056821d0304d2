#include "common/text_line.h"

#include <gtest/gtest.h>

#include "common/code_page.h"
#include "plain_line_characters.h"

// Whatever bytes a text holds, its one line is valid UTF-8 on one line:
// line breaks and NUL become blanks, bytes that are no character become
// U+FFFD, other characters stay, and such a text comes back as it was.
TEST(OneLine, AnyBytesGiveOnePlainLine) {
  struct TCase {
    const char* Name;
    std::string Text;
    std::string Line;
  };
  const TCase cases[] = {
      {"plain", "Узел 7, ёЁ №5", "Узел 7, ёЁ №5"},
      {"CR LF", "Узел\r\n7", "Узел 7"},
      {"LF", "Узел\n7", "Узел 7"},
      {"CR", "Узел\r7", "Узел 7"},
      {"LF CR", "a\n\rb", "a  b"},
      {"NUL", std::string("55\0" "55", 5), "55 55"},
      {"TAB, DC2, DEL, C1 stay", "a\tb\x12" "c\x7F" "d\xC2\x85", "a\tb\x12" "c\x7F" "d\xC2\x85"},
      {"lone 80..FF", "55\xC0", "55\xEF\xBF\xBD"},
      {"cut sequence", "\xD0", "\xEF\xBF\xBD"},
      {"overlong", "\xC0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"key and section lines", "x\r\n[PROPERTIES]\r\nNET_NUMBER=99", "x [PROPERTIES] NET_NUMBER=99"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(OneLine(c.Text), c.Line);
  }
  // Every byte on its own and after a Cyrillic letter.
  for (int b = 0; b < 256; ++b) {
    for (const std::string& text : {std::string(1, static_cast<char>(b)), "Ж" + std::string(1, static_cast<char>(b))}) {
      const std::string line = OneLine(text);
      EXPECT_TRUE(IsValidUtf8(line)) << b;
      EXPECT_EQ(line.find_first_of(std::string("\r\n\0", 3)), std::string::npos) << b;
      EXPECT_EQ(OneLine(line), line) << b;
    }
  }
}

// One rule says what a line of plain text may hold: each control character,
// separator and invisible format or direction character is named as the
// user reads it and becomes a blank; its neighbours in Unicode stay.
TEST(PlainLine, NamesAndBlanksEveryCharacterALineMayNotHold) {
  for (const auto& c : plainline::kForbiddenCharacters) {
    SCOPED_TRACE(std::string(c.Name));
    const std::string text = "127.0.0.1:44070" + std::string(c.Utf8) + "x";
    EXPECT_FALSE(IsPlainText(text));
    EXPECT_EQ(FirstControlCharacter(text), c.Name);
    EXPECT_EQ(PlainLineReplaced(text), c.Name);
    EXPECT_EQ(PlainLine(text), "127.0.0.1:44070 x");
  }
  // What PlainLine replaces first is named: a break, NUL, a byte that is no character.
  EXPECT_EQ(PlainLineReplaced("a\r\nb\x1B"), "перевод строки");
  EXPECT_EQ(PlainLineReplaced(std::string("a\0b", 3)), "U+0000 (NUL)");
  EXPECT_EQ(PlainLineReplaced("Д\xAD"), "байт 0xAD, который не является знаком текста");
  // Hair space U+200A, U+2030 (per mille), U+2065, U+FEFE, NBSP and the
  // Cyrillic letters stay as they are.
  for (const std::string text : {"a\xE2\x80\x8A" "b", "5\xE2\x80\xB0", "\xE2\x81\xA5", "\xEF\xBB\xBE", "1\xC2\xA0" "000",
                                 "Узел №5 м² Ø"}) {
    EXPECT_TRUE(IsPlainText(text)) << text;
    EXPECT_EQ(FirstControlCharacter(text), "") << text;
    EXPECT_EQ(PlainLine(text), text);
    EXPECT_EQ(PlainLineReplaced(text), "");
  }
}
