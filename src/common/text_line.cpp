#include "common/text_line.h"

std::string OneLine(std::string_view Text) {
  std::string line;
  line.reserve(Text.size());
  for (size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] != '\r' && Text[i] != '\n') {
      line += Text[i];
      continue;
    }
    if (Text[i] == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') ++i;
    line += ' ';
  }
  return line;
}
