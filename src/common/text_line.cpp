#include "common/text_line.h"

#include "common/code_page.h"

std::string OneLine(std::string_view Text) {
  std::string line;
  line.reserve(Text.size());
  for (size_t i = 0; i < Text.size();) {
    const auto c = static_cast<unsigned char>(Text[i]);
    if (c == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') {
      line += ' ';
      i += 2;
      continue;
    }
    const size_t n = Utf8CharLength(Text, i);
    if (n == 0) {
      line += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    if (c == '\r' || c == '\n' || c == '\0')
      line += ' ';
    else
      line.append(Text.substr(i, n));
    i += n;
  }
  return line;
}
