/*
 * Turns column widths into delimited text and back. The splitter starts each round of its loop on
 * a non-blank byte, so the round consumes an item, a delimiter or both, and the loop ends.
 * Restoring runs on the splitter's items and checks each one by itself, so one bad item does not
 * shift the others.
 */
#include "common/column_widths.h"

#include <algorithm>
#include <charconv>

namespace {

// The cast keeps bytes from 0x80 up, as in UTF-8 letters, from counting as blanks where char is
// signed.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

}  // namespace

std::vector<std::string> SplitDelimitedText(std::string_view Text, char Delimiter, char Quote) {
  std::vector<std::string> items;
  size_t p = 0;
  const size_t n = Text.size();
  auto skipBlanks = [&] {
    while (p < n && IsBlank(Text[p])) ++p;
  };
  skipBlanks();
  while (p < n) {
    std::string item;
    if (Text[p] == Quote) {
      ++p;
      while (p < n) {
        if (Text[p] == Quote) {
          if (p + 1 < n && Text[p + 1] == Quote) {
            item.push_back(Quote);
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        item.push_back(Text[p++]);
      }
    } else {
      const size_t start = p;
      while (p < n && !IsBlank(Text[p]) && Text[p] != Delimiter) ++p;
      item.assign(Text.substr(start, p - start));
    }
    items.push_back(std::move(item));
    skipBlanks();
    if (p < n && Text[p] == Delimiter) {
      // "70;" gives "70" and an empty item; in "70; " the delimiter is not the last byte, so no
      // empty item follows.
      if (p + 1 == n) items.emplace_back();
      ++p;
      skipBlanks();
    }
  }
  return items;
}

std::string SaveColumnWidths(const std::vector<int>& Widths) {
  std::string text;
  for (int w : Widths) {
    text += std::to_string(w);
    text.push_back(';');
  }
  return text;
}

void RestoreColumnWidths(std::string_view Text, std::vector<int>& Widths) {
  const std::vector<std::string> items = SplitDelimitedText(Text);
  const size_t count = std::min(items.size(), Widths.size());
  for (size_t i = 0; i < count; ++i) {
    const std::string& item = items[i];
    int w = 0;
    const char* end = item.data() + item.size();
    const auto [ptr, ec] = std::from_chars(item.data(), end, w);
    // "70px" stops short of end, "-5" is below zero and a number too big for int sets ec: each
    // keeps the old width.
    if (ec == std::errc() && ptr == end && !item.empty() && w >= 0) Widths[i] = w;
  }
}
