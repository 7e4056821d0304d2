#pragma once
// Pulsar water meters, modules and heat calculators (pulsar_adapters.cpp).
//
// Settings bytes (byte k = characters 2k, 2k+1):
//   0..3    the device address, 8 decimal digits as BCD, least significant byte
//           first (the class info's address field); NetAddr plays no part
//   heat calculators only:
//   4       device version class: 0 "<3", 1 "=3", 2 ">3" (new adapter: 1)
//   5       archive: "01" limit the number of records (any pair but "00" is on)
//   6       archive: archive type 0 hourly, 1 daily, 2 monthly
//   14..15  archive: archive depth (new adapter: 1488)
#include <cstdint>

#include "adapters/adapter_classes.h"
#include "adapters/series_adapter.h"

// The abstract bases, never registered.
extern const TAdapterClassInfo TPulsarBaseClass;
extern const TAdapterClassInfo TPulsarTeploBaseClass;

class TPulsarBase : public TOkv33042SeriesAdapter {
 public:
  explicit TPulsarBase(TAdaptersEprom* eprom, TAdapterClass cls = &TPulsarBaseClass)
      : TOkv33042SeriesAdapter(eprom, cls) {}

  // Writes the value's decimal digits, then UpdateCaption. A number of more
  // than 8 digits keeps its leading 8 (the device's own convention).
  void SetAddress(uint32_t value) override;
};

class TPulsarTeploBase : public TPulsarBase {
 public:
  explicit TPulsarTeploBase(TAdaptersEprom* eprom, TAdapterClass cls = &TPulsarTeploBaseClass)
      : TPulsarBase(eprom, cls) {}

  int GetVersion() const;
  // False, nothing stored, for a value outside 0..255.
  bool SetVersion(int value);
};

class TPulsarTeploArch : public TPulsarTeploBase {
 public:
  explicit TPulsarTeploArch(TAdaptersEprom* eprom, TAdapterClass cls = &TPulsarTeploArchClass)
      : TPulsarTeploBase(eprom, cls) {}

  int GetArchiveType() const;
  // False, nothing stored, for a value outside 0..255.
  bool SetArchiveType(int value);
  bool GetRecordLimit() const { return GetSettingsFlag(5); }
  void SetRecordLimit(bool value) { SetSettingsFlag(5, value); }
};
