/*
 * Picks the noun form from the last two digits: 312 leaves 12, which is within 11 to 14, so Many;
 * 302 leaves 2, so Few.
 */
#include "common/count_text.h"

std::string CountWord(long long N, std::string_view One, std::string_view Few, std::string_view Many) {
  const long long last = (N < 0 ? -N : N) % 100;
  std::string_view word = Many;
  if (last < 11 || last > 14) {
    if (last % 10 == 1)
      word = One;
    else if (last % 10 >= 2 && last % 10 <= 4)
      word = Few;
  }
  return std::to_string(N) + " " + std::string(word);
}

std::string CountOfBytes(long long N) { return CountWord(N, "байт", "байта", "байт"); }
