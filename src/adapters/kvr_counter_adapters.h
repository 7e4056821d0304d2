#pragma once
// KVR pulse-counter modules of the module catalogue (kvr_counter_adapters.cpp):
// KVR U, KVR15 (a KVR8.2 with fifteen counters) and KVR2 with its archive.
//
// Settings bytes (byte k = characters 2k, 2k+1):
//   TKVR_U        0     type code 255 - 252: "03" (written by the framework)
//                 1..2  device address, unsigned word (the adapter's address; NetAddr unused)
//                 3..6  device password, unsigned 32-bit, shown as 8 hex digits;
//                       a new adapter takes DefaultMeterPassword
//   TKVR15Adapter 0..1  serial number, four BCD digits (row 0, TKVR8_2Adapter's accessors)
//   TMZQ_CTArch   0     limit on the number of records: "00" off, anything else on
//                 14..15 archive depth
// TKVR_U maps groups 0..3; TMZQ_CTArch puts its time stamp in group 37, so
// its mask takes bytes 16..20.
#include <cstdint>
#include <string_view>

#include "adapters/adapter_classes.h"
#include "adapters/meter_passwords.h"
#include "adapters/series_adapter.h"

class TKVR_U : public TOkv33042SeriesAdapter {
 public:
  explicit TKVR_U(TAdaptersEprom* eprom, TAdapterClass cls = &TKVR_UClass) : TOkv33042SeriesAdapter(eprom, cls) {}

  void ApplyDefaultPassword(std::string_view password) override;
  uint32_t GetPassword() const;
  void SetPassword(uint32_t value);
};

class TMZQ_CTArch : public TOkv33042SeriesAdapter {
 public:
  explicit TMZQ_CTArch(TAdaptersEprom* eprom, TAdapterClass cls = &TMZQ_CTArchClass)
      : TOkv33042SeriesAdapter(eprom, cls) {}

  bool GetRecordLimit() const;
  void SetRecordLimit(bool value);
};
