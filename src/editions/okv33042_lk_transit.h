#pragma once
// The transit rates of the LK edition: the rate codes of the transit command
// are positions in this table.
#include <array>
#include <cstddef>

inline constexpr std::array<int, 14> LKBaudRates = {115200, 57600, 38400, 28800, 19200, 9600, 4800,
                                                    2400,   1200,  600,   300,   150,   110,  100};

// The position of Rate in LKBaudRates; 0 (115200) for a rate the table lacks.
constexpr int LKBaudRateIndex(int Rate) {
  for (int k = 0; k < static_cast<int>(LKBaudRates.size()); ++k)
    if (LKBaudRates[static_cast<std::size_t>(k)] == Rate) return k;
  return 0;
}
