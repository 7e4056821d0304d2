#pragma once
// Elf heat calculator classes (elf_adapters.cpp): current values over M-Bus or
// RS485, the emergency archive and the cycle archives 1/2 and 3/4.
//
// Settings bytes (byte k = characters 2k, 2k+1); bytes 1 bit 7 and 6..13 are
// the M-Bus secondary address of mbus_heat_adapters.h:
//   0         archive cycle of the cycle archives: 0 the first, 1 the second
//             of the pair (1/2 or 3/4); the other classes do not read it
//   1 bit 0   meter interface: 0 M-Bus, 1 RS485; bits 1..6 unused
//   2..3      Break length on RS485, unsigned, least significant byte first
//   4..5      pause after Break, the same
#include "adapters/mbus_heat_adapters.h"

class TElf : public TMBusSecondaryAddressAdapter {
 public:
  explicit TElf(TAdaptersEprom* eprom, TAdapterClass cls = &TElfClass) : TMBusSecondaryAddressAdapter(eprom, cls) {}

  int GetMeterInterface() const;
  // Bit 0 of byte 1: 0 M-Bus, anything else RS485; the other bits stay.
  void SetMeterInterface(int value);
  int GetBreakLength() const;
  void SetBreakLength(int value);
  int GetBreakPause() const;
  void SetBreakPause(int value);

  // Only a plain Elf (code 162) on M-Bus with secondary addressing is known by
  // its identification number; every other case, the archives included, by NetAddr.
  uint32_t GetAddress() const override;
};

class TElfCircle12 : public TElf {
 public:
  explicit TElfCircle12(TAdaptersEprom* eprom, TAdapterClass cls = &TElfCircle12Class) : TElf(eprom, cls) {}

  int GetCycle() const;
  void SetCycle(int value);
};
