#pragma once
// VG-1 gas meters read through their radio concentrator, and the concentrator
// itself (vg1_adapters.cpp). All fields are unsigned, least significant byte first.
//
// Settings bytes (byte k = characters 2k, 2k+1):
//   TCVG1, TCVG1Day     0..1  address of the concentrator the meter reports to
//                       2..3  address of the meter: the adapter's address
//   TCVG1Concentrator   0..1  address of the concentrator: the adapter's address
//                       2..5  password, a 4-byte number shown as 8 hex digits;
//                             a new adapter takes DefaultMeterPassword
// NetAddr is copied like every adapter's but is no address of these classes.
#include <cstdint>

#include "adapters/adapter_classes.h"
#include "adapters/meter_passwords.h"
#include "adapters/series_adapter.h"

class TCVG1 : public TOkv33042SeriesAdapter {
 public:
  explicit TCVG1(TAdaptersEprom* eprom, TAdapterClass cls = &TCVG1Class) : TOkv33042SeriesAdapter(eprom, cls) {}

  uint32_t GetConcentratorAddress() const;
  // A 16-bit number; a wider one would be cut to another device's number and
  // is refused (nothing stored).
  void SetConcentratorAddress(uint32_t value);
};

class TCVG1Concentrator : public TOkv33042SeriesAdapter {
 public:
  explicit TCVG1Concentrator(TAdaptersEprom* eprom, TAdapterClass cls = &TCVG1ConcentratorClass)
      : TOkv33042SeriesAdapter(eprom, cls) {}

  void ApplyDefaultPassword(std::string_view password) override;
  uint32_t GetPassword() const;
  void SetPassword(uint32_t value);
};
