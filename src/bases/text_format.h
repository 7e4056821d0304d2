#pragma once
// printf-style texts of the archive base windows (at most 511 characters).
#include <algorithm>
#include <cstdio>
#include <string>

template <class... Args>
std::string Printf(const char* pattern, Args... args) {
  char buffer[512];
  const int n = std::snprintf(buffer, sizeof buffer, pattern, args...);
  return std::string(buffer, n < 0 ? 0 : std::min<size_t>(static_cast<size_t>(n), sizeof buffer - 1));
}
