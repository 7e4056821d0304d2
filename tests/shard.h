#pragma once
// A long data-driven test may run as several ctest entries, each taking every
// n-th row (TD_SHARD=k/n, k from 1); without the variable it takes every row.
#include <cstdio>
#include <cstdlib>

namespace testshard {

inline bool TakesRow(int row) {
  const char* text = std::getenv("TD_SHARD");
  int k = 0, n = 0;
  if (!text || std::sscanf(text, "%d/%d", &k, &n) != 2 || n < 1 || k < 1 || k > n) return true;
  return row % n == k - 1;
}

}  // namespace testshard
