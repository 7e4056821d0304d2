#pragma once
// A number with the noun it counts, in the form Russian gives the noun after
// that number: "1 байт", "2 байта", "5 байт", "21 байт", "302 байта", "312 байт".
#include <string>
#include <string_view>

// One is the form after 1 (and 21, 101...), Few after 2 to 4 (and 22, 103...),
// Many after the others (5 to 20, 11 to 14 whatever comes before them).
std::string CountWord(long long N, std::string_view One, std::string_view Few, std::string_view Many);

// N bytes: "302 байта".
std::string CountOfBytes(long long N);
