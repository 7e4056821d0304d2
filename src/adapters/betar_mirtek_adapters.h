#pragma once
// ЭСО Бетар and Миртек meters (betar_mirtek_adapters.cpp): a 16-bit meter
// address at settings bytes 0..1 (the class info's address field), then a
// numeric password, least significant byte first: 2 bytes (Бетар) or 4 (Миртек).
#include <cstdint>

#include "adapters/adapter_classes.h"
#include "adapters/series_adapter.h"

class TBetarESO : public TOkv33042SeriesAdapter {
 public:
  explicit TBetarESO(TAdaptersEprom* eprom, TAdapterClass cls = &TBetarESOClass) : TOkv33042SeriesAdapter(eprom, cls) {}

  uint32_t GetPassword() const { return static_cast<uint32_t>(ReadSettingsNumber(kPassword)); }
  // A number above 65535 is refused (false, nothing stored).
  bool SetPassword(uint32_t value) { return WriteSettingsNumber(kPassword, value); }

 private:
  static constexpr TSettingsField kPassword{.At = 2, .Size = 2};
};

class TMirtekAR : public TOkv33042SeriesAdapter {
 public:
  explicit TMirtekAR(TAdaptersEprom* eprom, TAdapterClass cls = &TMirtekARClass) : TOkv33042SeriesAdapter(eprom, cls) {}

  uint32_t GetPassword() const { return GetSettingsLongWord(2); }
  void SetPassword(uint32_t value) { WriteSettingsNumber({.At = 2, .Size = 4}, value); }
};
