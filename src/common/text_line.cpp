/*
 * Turns arbitrary bytes into text that fits on one line, and names what stands in the way. OneLine
 * replaces line breaks, NUL and malformed UTF-8; PlainLine runs on its result and blanks the
 * remaining control characters as well. PlainLineProblem and PlainLineReplaced change nothing and
 * report only the first obstacle they find, both relying on FirstControlCharacter for a
 * character's name. The functions share no state.
 */
#include "common/text_line.h"

#include "common/code_page.h"

#include <cstdio>

std::string OneLine(std::string_view Text) {
  std::string line;
  line.reserve(Text.size());
  // Whole runs of kept characters are copied at once: a stored image is one
  // value of a hundred thousand characters, written out with every save.
  size_t kept = 0;
  // Flushes the untouched run before At, then the substitute, and moves kept past the replaced
  // bytes. For "a\r\nb" the call with 1 and 2 appends "a" and a blank and sets kept to 3; the
  // append after the loop adds "b".
  const auto replace = [&](size_t At, size_t Length, std::string_view With) {
    line.append(Text.substr(kept, At - kept));
    line.append(With);
    kept = At + Length;
  };
  for (size_t i = 0; i < Text.size();) {
    const auto c = static_cast<unsigned char>(Text[i]);
    // The pair has to be taken before the single-character test below, or it would give two
    // blanks.
    if (c == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') {
      replace(i, 2, " ");
      i += 2;
      continue;
    }
    const size_t n = Utf8CharLength(Text, i);
    // Only one byte is skipped, so each bad byte gets its own U+FFFD and decoding resumes at the
    // very next byte.
    if (n == 0) {
      replace(i, 1, "\xEF\xBF\xBD");
      ++i;
      continue;
    }
    if (c == '\r' || c == '\n' || c == '\0') replace(i, 1, " ");
    i += n;
  }
  line.append(Text.substr(kept));
  return line;
}

std::string FirstControlCharacter(std::string_view Text) {
  for (size_t i = 0; i < Text.size(); ++i) {
    const size_t n = ControlCharLength(Text, i);
    if (n == 0) continue;
    const auto b = [&](size_t k) { return static_cast<unsigned>(static_cast<unsigned char>(Text[i + k])); };
    // Joins the payload bits of a two- or three-byte UTF-8 sequence: E2 80 AE gives 0x2000 | 0 |
    // 0x2E = 0x202E.
    const unsigned code = n == 1 ? b(0) : n == 2 ? ((b(0) & 0x1F) << 6) | (b(1) & 0x3F)
                                                 : ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", code);
    struct TKnown {
      unsigned Code;
      const char* Name;
    };
    static constexpr TKnown kKnown[] = {
        {0x09, "TAB"},  {0x0A, "LF"},   {0x0B, "VT"},   {0x0D, "CR"},    {0x1B, "ESC"},  {0x85, "NEL"},
        {0x200B, "ZWSP"}, {0x200E, "LRM"}, {0x200F, "RLM"}, {0x202A, "LRE"}, {0x202B, "RLE"}, {0x202C, "PDF"},
        {0x202D, "LRO"}, {0x202E, "RLO"}, {0x2066, "LRI"}, {0x2067, "RLI"}, {0x2068, "FSI"}, {0x2069, "PDI"},
        {0xFEFF, "BOM"}, {0xAD, "SHY"},    {0x61C, "ALM"},  {0x180E, "MVS"}, {0x2060, "WJ"},   {0x00, "NUL"}};
    for (const TKnown& k : kKnown)
      if (k.Code == code) return std::string(name) + " (" + k.Name + ")";
    return name;
  }
  return {};
}

std::string PlainLineProblem(std::string_view Text) {
  if (Text.find_first_of("\r\n") != std::string_view::npos) return "перевод строки внутри значения";
  // Line breaks are already ruled out, so a difference here comes from NUL or a malformed byte.
  if (OneLine(Text) != Text) return "знак NUL или байт, который не является знаком текста";
  // A tab, an escape or a line separator would cut or hide the text where it
  // is shown, and another program reading the file could take it as the end.
  if (const std::string c = FirstControlCharacter(Text); !c.empty()) return "управляющий знак " + c + " в значении";
  return {};
}

std::string PlainLineReplaced(std::string_view Text) {
  for (size_t i = 0; i < Text.size();) {
    const auto c = static_cast<unsigned char>(Text[i]);
    if (c == '\r' || c == '\n') return "перевод строки";
    if (Utf8CharLength(Text, i) == 0) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", c);
      return "байт " + std::string(hex) + ", который не является знаком текста";
    }
    if (ControlCharLength(Text, i) != 0) return FirstControlCharacter(Text.substr(i));
    i += Utf8CharLength(Text, i);
  }
  return {};
}

std::string PlainLine(std::string_view Text) {
  const std::string line = OneLine(Text);
  std::string plain;
  plain.reserve(line.size());
  for (size_t i = 0; i < line.size();) {
    // A control character of several bytes becomes one blank, not one per byte.
    if (const size_t n = ControlCharLength(line, i); n != 0) {
      plain += ' ';
      i += n;
    } else {
      plain += line[i++];
    }
  }
  return plain;
}
