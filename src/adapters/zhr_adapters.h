#pragma once
// Classes of the ОКВ 3304.5 ZHP heat calculator (zhr_adapters.cpp): current
// values, the hourly, daily and monthly archives and the event journal, on
// one abstract base that keeps the device settings.
//
// Settings bytes (byte k = characters 2k, 2k+1):
//   0     inlet number, unsigned: 0, 1, 2 = inlet "1", "2", "3"
//   1..4  meter password, a 4-byte number shown as 8 hex digits, least
//         significant byte first; a new adapter takes DefaultMeterPassword
//   5     record limit of the archive and journal records: "00" off,
//         any other pair on
#include <cstdint>
#include <string_view>

#include "adapters/adapter_classes.h"
#include "adapters/meter_passwords.h"
#include "adapters/series_adapter.h"

// The abstract bases: never registered.
extern const TAdapterClassInfo TOkvZHRBaseClass;
extern const TAdapterClassInfo TOkvZHRArhClass;

class TOkvZHRBase : public TOkv33042SeriesAdapter {
 public:
  explicit TOkvZHRBase(TAdaptersEprom* eprom, TAdapterClass cls = &TOkvZHRBaseClass)
      : TOkv33042SeriesAdapter(eprom, cls) {}

  void ApplyDefaultPassword(std::string_view password) override;

  int GetInletNumber() const;
  void SetInletNumber(int value);
  uint32_t GetPassword() const;
  void SetPassword(uint32_t value);
  bool GetRecordLimit() const;
  void SetRecordLimit(bool value);
};
