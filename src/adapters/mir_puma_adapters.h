#pragma once
// МИР С-03 (energies and instantaneous values over one base) and Пума-103
// (mir_puma_adapters.cpp).
//
// Settings bytes (byte k = characters 2k, 2k+1):
//   МИР С-03  0     password level (0 level 1, 1 level 2)
//             1..8  password, 16 hexadecimal digits as typed (characters 2..17)
//   Пума-103  0..5  password, 12 hexadecimal digits as typed (characters 0..11)
// The address is NetAddr.
#include <cstdint>
#include <string>
#include <string_view>

#include "adapters/adapter_classes.h"
#include "adapters/meter_passwords.h"
#include "adapters/series_adapter.h"

// The МИР С-03 default password, 16 hexadecimal digits.
extern const TMeterPasswordSetting MirC03Password;
extern const TAdapterClassInfo TMirC03BaseClass;

class TMirC03Base : public TOkv33042SeriesAdapter {
 public:
  explicit TMirC03Base(TAdaptersEprom* eprom, TAdapterClass cls = &TMirC03BaseClass) : TOkv33042SeriesAdapter(eprom, cls) {}

  int GetPasswordLevel() const { return GetSettingsByte(0); }
  void SetPasswordLevel(uint8_t value) { SetSettingsByte(0, value); }
  std::string GetPassword() const { return GetSettingsDigits(kPasswordAt, kPasswordDigits); }
  // Up to 16 hexadecimal digits, padded on the left with "0"; a longer text
  // keeps its first 16. Anything but hexadecimal digits is refused (false).
  bool SetPassword(std::string_view text) { return WriteHexPassword(*this, kPasswordAt, kPasswordDigits, text); }
  void ApplyDefaultPassword(std::string_view password) override {
    WriteDefaultHexPassword(*this, kPasswordAt, kPasswordDigits, password, MirC03Password);
  }

 private:
  static constexpr size_t kPasswordAt = 2;
  static constexpr size_t kPasswordDigits = 16;
};

class TPuma103 : public TOkv33042SeriesAdapter {
 public:
  explicit TPuma103(TAdaptersEprom* eprom, TAdapterClass cls = &TPuma103Class) : TOkv33042SeriesAdapter(eprom, cls) {}

  std::string GetPassword() const { return GetSettingsDigits(0, kPasswordDigits); }
  // Up to 12 hexadecimal digits, padded on the left with "0"; a longer text
  // keeps its first 12. Anything but hexadecimal digits is refused (false).
  bool SetPassword(std::string_view text) { return WriteHexPassword(*this, 0, kPasswordDigits, text); }

 private:
  static constexpr size_t kPasswordDigits = 12;
};
