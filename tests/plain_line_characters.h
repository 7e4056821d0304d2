#pragma once
// Every kind of character one line of plain text may not hold, as tests of
// the program's text doors bring them in: control characters a paste or
// another program can carry, the line and paragraph separators, and the
// invisible format and direction characters that hide themselves or turn the
// text around them. Name is how the program names each one.
#include <string_view>

namespace plainline {

struct TForbiddenCharacter {
  std::string_view Name;
  std::string_view Utf8;
};

inline constexpr TForbiddenCharacter kForbiddenCharacters[] = {
    {"U+0009 (TAB)", "\t"},          {"U+001B (ESC)", "\x1B"},         {"U+000B (VT)", "\x0B"},
    {"U+007F", "\x7F"},              {"U+0085 (NEL)", "\xC2\x85"},     {"U+009B", "\xC2\x9B"},
    {"U+2028", "\xE2\x80\xA8"},      {"U+2029", "\xE2\x80\xA9"},       {"U+200B (ZWSP)", "\xE2\x80\x8B"},
    {"U+200F (RLM)", "\xE2\x80\x8F"}, {"U+202A (LRE)", "\xE2\x80\xAA"}, {"U+202B (RLE)", "\xE2\x80\xAB"},
    {"U+202C (PDF)", "\xE2\x80\xAC"}, {"U+202D (LRO)", "\xE2\x80\xAD"}, {"U+202E (RLO)", "\xE2\x80\xAE"},
    {"U+2066 (LRI)", "\xE2\x81\xA6"}, {"U+2067 (RLI)", "\xE2\x81\xA7"}, {"U+2068 (FSI)", "\xE2\x81\xA8"},
    {"U+2069 (PDI)", "\xE2\x81\xA9"}, {"U+FEFF (BOM)", "\xEF\xBB\xBF"},  {"U+00AD (SHY)", "\xC2\xAD"},
    {"U+061C (ALM)", "\xD8\x9C"},     {"U+180E (MVS)", "\xE1\xA0\x8E"}, {"U+2060 (WJ)", "\xE2\x81\xA0"},
    {"U+2061", "\xE2\x81\xA1"},      {"U+2064", "\xE2\x81\xA4"},
};

}  // namespace plainline
