#include "common/column_widths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Items = std::vector<std::string>;

TEST(SplitDelimitedText, FollowsTheDelimitedTextRules) {
  struct Case {
    const char* text;
    Items items;
  } cases[] = {
      {"", {}},
      {"   ", {}},
      {"80;48;32;", {"80", "48", "32", ""}},  // a trailing ';' gives an empty last item
      {"80;48;32", {"80", "48", "32"}},
      {"80 48\t32", {"80", "48", "32"}},      // blanks split too
      {"  80 ; 48 ;", {"80", "48", ""}},
      {"80;;60", {"80", "", "60"}},
      {"\"8 0\";\"x\"\"y\";7", {"8 0", "x\"y", "7"}},
      {"\"80\"x;60", {"80", "x", "60"}},
      {"\"open", {"open"}},                  // an unclosed quote runs to the end
      {";", {"", ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitDelimitedText(c.text), c.items) << c.text;
}

TEST(ColumnWidths, SaveWritesEachWidthFollowedBySeparator) {
  EXPECT_EQ(SaveColumnWidths({70, 64, 48}), "70;64;48;");
  EXPECT_EQ(SaveColumnWidths({}), "");
}

TEST(ColumnWidths, RestoreSetsNumbersAndKeepsTheRest) {
  struct Case {
    const char* text;
    std::vector<int> widths;
  } cases[] = {
      {"80;x;60", {80, 20, 60}},
      {"80;x;60;", {80, 20, 60}},
      {"1;2;3;4;5;", {1, 2, 3}},         // items beyond the columns are ignored
      {"5", {5, 20, 30}},                 // fewer items than columns
      {"5 6", {5, 6, 30}},                // blank-separated items
      {"\"7\";\"8\"", {7, 8, 30}},        // quoted items
      {"-4;1e2;99999999999", {10, 20, 30}},  // negative, not whole, too big
      {"", {10, 20, 30}},
  };
  for (const Case& c : cases) {
    std::vector<int> widths = {10, 20, 30};
    RestoreColumnWidths(c.text, widths);
    EXPECT_EQ(widths, c.widths) << c.text;
  }
  std::vector<int> widths = {170, 36, 43};
  RestoreColumnWidths(SaveColumnWidths({1, 2, 3}), widths);
  EXPECT_EQ(widths, (std::vector<int>{1, 2, 3}));
}
