/*
 * Cuts a version text at fixed character positions: two digits, a separator, an optional "L", two
 * more digits and what is left of the first six characters.
 */
#include "controller/version.h"

#include <optional>

namespace {

// Takes plain digits only: a sign, a blank or an empty text gives nullopt. The callers pass at
// most two characters, so the sum can't overflow.
std::optional<int> DecimalNumber(const std::string& text) {
  if (text.empty()) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Up to `count` characters from the 1-based position; a position outside the text gives nothing.
std::string Copy(const std::string& s, size_t position, size_t count) {
  if (position < 1 || position > s.size()) return {};
  return s.substr(position - 1, count);
}

}  // namespace

bool ParseVersion(const std::string& S, TVersion& Version) {
  Version = TVersion{};
  Version.Text = S;
  const auto fail = [&Version] {
    Version = TVersion{};
    return false;
  };
  if (S.size() < 3) return fail();
  const unsigned char separator = static_cast<unsigned char>(S[2]);
  if (separator < 32 || separator > 47) return fail();
  const auto major = DecimalNumber(S.substr(0, 2));
  if (!major) return fail();
  // Positions are 1-based: "23.05a" has its minor at 4 and its suffix at 6, while "24.L01" has its
  // minor at 5, which fills all six characters and leaves no suffix.
  size_t minorAt = 4;
  if (S.size() >= 4 && S[3] == 'L') minorAt = 5;
  const auto minor = DecimalNumber(Copy(S, minorAt, 2));
  if (!minor) return fail();
  Version.Major = *major;
  Version.Minor = *minor;
  // The rest of the first six characters.
  if (minorAt + 2 <= 6) Version.Suffix = Copy(S, minorAt + 2, 6 - (minorAt + 1));
  return true;
}
