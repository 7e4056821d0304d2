#pragma once
// Texts "<prefix><n>" for the rows a family builds by a rule (registers,
// channels, counters numbered 1, 2, ...), made at compile time and kept in the
// constant object itself, so that constant row tables can name them.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

template <size_t N, size_t Width = 32>
struct TNumberedTexts {
  std::array<std::array<char, Width>, N> Chars{};
  std::array<size_t, N> Lengths{};
  constexpr std::string_view operator[](size_t i) const { return {Chars[i].data(), Lengths[i]}; }
};

// prefix + decimal n for n = first .. first + N - 1.
template <size_t N, size_t Width = 32>
consteval TNumberedTexts<N, Width> NumberedTexts(std::string_view prefix, int first = 1) {
  TNumberedTexts<N, Width> out;
  for (size_t i = 0; i < N; ++i) {
    char digits[12]{};
    size_t count = 0;
    for (int n = first + static_cast<int>(i); n > 0 || count == 0; n /= 10) digits[count++] = static_cast<char>('0' + n % 10);
    if (prefix.size() + count > Width) throw "the text does not fit its width";
    size_t at = 0;
    for (char c : prefix) out.Chars[i][at++] = c;
    while (count > 0) out.Chars[i][at++] = digits[--count];
    out.Lengths[i] = at;
  }
  return out;
}

// The request-group map of a module whose every row is requested together:
// N rows, all of group 0.
template <size_t N>
inline constexpr std::array<uint8_t, N> kAllGroupZero{};
