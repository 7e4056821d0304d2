#pragma once
// Heat meters read over M-Bus that may be reached by their secondary address
// (mbus_heat_adapters.cpp), and the secondary address itself, which the Elf
// classes (elf_adapters.h) keep in the same places.
//
// Settings bytes of the secondary address (byte k = characters 2k, 2k+1):
//   1 bit 7   secondary addressing on: the meter is selected by bytes 6..13
//             instead of its primary address NetAddr; bits 0..6 stay as they are
//   6..9      identification number, 8 decimal digits (BCD, least significant byte first)
//   10..11    manufacturer code, unsigned, least significant byte first; FFFFh = any
//   12        device version; FFh = any
//   13        medium code; FFh = any
// TPulsSTK travels as type 253 with its own code's digit 2 in settings byte 0.
#include <cstdint>

#include "adapters/adapter_classes.h"
#include "adapters/series_adapter.h"

class TMBusSecondaryAddressAdapter : public TOkv33042SeriesAdapter {
 public:
  using TOkv33042SeriesAdapter::TOkv33042SeriesAdapter;

  bool GetSecondaryAddressing() const;
  void SetSecondaryAddressing(bool value);
  uint32_t GetSerialNumber() const;
  // Stores the identification number, then refreshes the caption. A number of
  // more than eight digits would be cut to another meter's number and is
  // refused (nothing stored).
  void SetSerialNumber(uint32_t value);
  int GetManufacturerCode() const;
  void SetManufacturerCode(int value);
  int GetDeviceVersion() const;
  void SetDeviceVersion(int value);
  int GetMediumCode() const;
  void SetMediumCode(int value);

  // The identification number while secondary addressing is on, else NetAddr.
  uint32_t GetAddress() const override;
};

class TSoloSelect : public TMBusSecondaryAddressAdapter {
 public:
  explicit TSoloSelect(TAdaptersEprom* eprom, TAdapterClass cls = &TSoloSelectClass)
      : TMBusSecondaryAddressAdapter(eprom, cls) {}
};

class TPulsSTK : public TMBusSecondaryAddressAdapter {
 public:
  explicit TPulsSTK(TAdaptersEprom* eprom, TAdapterClass cls = &TPulsSTKClass)
      : TMBusSecondaryAddressAdapter(eprom, cls) {}
};
