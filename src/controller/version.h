#pragma once
// A controller's version as it reports it, e.g. "23.05a": major 23, minor 5,
// suffix "a". The LK edition writes an "L" before the minor number ("24.L01").
#include <string>

struct TVersion {
  std::string Text;
  int Major = 0;
  int Minor = 0;
  std::string Suffix;
  bool operator==(const TVersion&) const = default;
};

// Parses a version text. The third character must be a blank or a punctuation
// mark (codes 32..47); on any failure the version is all zero and empty and the
// result is false.
bool ParseVersion(const std::string& S, TVersion& Version);
