#pragma once
// Limits of the LK and LKX images that the adapter records and the analysis
// program descriptor set (those of the variable areas are in
// controller/area_limits.h).
#include <cstdint>
#include <string>

#include "common/count_text.h"
#include "controller/area_limits.h"

// The LK route area counts its routes in one byte.
inline constexpr int kLKMaxRoutes = 255;
// An LKX adapter record keeps a route number in 10 bits.
inline constexpr int kLKXMaxRoutes = 1024;

// The channel byte of channel 6 ("Доп.") gives bits 6..7 to the gateway
// address, so an adapter there has no coprocessor.
inline bool ChannelKeepsCoprocessor(int Channel) { return Channel != 6; }

// A base descriptor keeps its start address in three bytes.
inline constexpr int kMaxBaseStartAddress = 0xFFFFFF;

// The descriptor keeps the analysis program's size in units of 5 bytes.
inline constexpr int kProgramUnit = 5;
// "" for a program size the descriptor keeps whole, else the refusal.
inline std::string ProgramSizeRefusal(int64_t Bytes) {
  if (Bytes % kProgramUnit == 0) return {};
  return "Программа анализа ситуаций: размер " + CountOfBytes(Bytes) + " не кратен " + std::to_string(kProgramUnit);
}
