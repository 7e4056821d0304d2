#pragma once
// Records of the LK controller's service commands, and the codec of the
// yearly daylight-saving record that the controller keeps in its RAM.
#include <cstdint>
#include <string>

#include "controller/data_blocks.h"

// Memory sizes in KiB as command "8E" reports them. The reply carries RAM,
// EPROM, Flash in that order; the fields follow the record's own order.
struct TLKMemorySizes {
  int Ram = 0;
  int Flash = 0;
  int Eprom = 0;
  bool operator==(const TLKMemorySizes&) const = default;
};

// The reply of command "12".
struct TOkvServiceInfo {
  int ClockMHz = 0;
  std::string CpuType;
  bool SecondChannelEmulation = false;
  bool AnalysisProgramSupport = false;
  bool AnalysisDebugSupport = false;
  bool IoCoprocessor = false;
  bool AlarmDecoding = false;
  bool GuardDeviceSupport = false;
  bool CoprocessorATmega16 = false;
  int BoardVersion = 0;
  int ExtendedCodeHigh = 0;
  uint32_t ExtendedCodeLow = 0;
  TDateTime ProgrammedAt = 0;  // 0 when the controller's bytes form no date
  bool operator==(const TOkvServiceInfo&) const = default;
};

// Route extension kinds, bit k of the mask that command "0E" answers.
inline constexpr int kRouteExtensionKinds = 5;

// The RAM address where the controller keeps the record of this year's
// daylight-saving transitions.
inline constexpr int kYearTransitionsAddress = 2959;
inline constexpr int kYearTransitionsSize = 10;
// The flag byte of a transition that is switched on.
inline constexpr uint8_t kTransitionOn = 0x53;

// The record's 10 bytes: year mod 100, summer flag, month, day, hour, winter
// flag, month, day, hour (all BCD but the flags), then 255 minus the sum of
// the nine. The year is the summer date's, or CurrentYear when summer is off;
// a transition that is off is written as month 13, day 1, hour 0 with flag 0.
std::string BuildYearTransitions(bool SummerOn, bool WinterOn, TDateTime Summer, TDateTime Winter, int CurrentYear);
// Decodes a record of 10 bytes; each date is 0 when its bytes form none.
// False when the checksum is wrong; the values are decoded all the same.
bool DecodeYearTransitions(const std::string& Bytes, TDateTime& Summer, TDateTime& Winter, bool& SummerOn,
                           bool& WinterOn);
// What a record of 10 bytes holds for one transition, as its bytes give it:
// "ДД.ММ.20ГГ, ЧЧ ч", each byte in its two hex digits (a BCD number reads as
// itself; any other byte shows as what it is). Empty for a shorter record.
std::string YearTransitionHeld(const std::string& Bytes, bool Summer);
