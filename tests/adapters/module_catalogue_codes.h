#pragma once
// The type codes of the catalogue of heat and flow meters, instruments,
// modules and drivers: every one is described by its family file.
#include <array>

inline constexpr std::array kModuleCatalogueCodes = {
    7,   8,   9,   19,  20,  26,  28,  31,  33,  34,  35,  36,  39,  46,  47,
    53,  61,  68,  71,  72,  76,  77,  78,  81,  85,  86,  88,  98,  99,  100,
    101, 102, 109, 110, 111, 112, 113, 115, 116, 117, 120, 124, 125, 130, 131,
    133, 136, 152, 153, 154, 155, 156, 157, 158, 162, 163, 164, 165, 166, 168,
    169, 170, 171, 172, 173, 174, 175, 176, 188, 191, 204, 205, 206, 207, 210,
    211, 212, 213, 214, 215, 216, 217, 218, 219, 220, 221, 222, 223, 224, 225,
    226, 227, 228, 229, 230, 231, 232, 233, 234, 235, 238, 242, 243, 244, 245,
    247, 248, 249, 250, 252, 253, 254, 255, 258, 259, 260,
};
static_assert(kModuleCatalogueCodes.size() == 116);
