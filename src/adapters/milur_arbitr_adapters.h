#pragma once
// Милур-104 (current values, day and month archives, slices) and Арбитр-Т
// meters (milur_arbitr_adapters.cpp).
//
// Settings bytes (byte k = characters 2k, 2k+1; numbers least significant byte first):
//   Милур-104  0      password level (0 user, 1 administrator, 2 developer)
//              1..6   password, 12 hexadecimal digits as typed (characters 2..13)
//              7      "01" limit the number of records (slices only)
//   Арбитр-Т   0      kind of identifier (0 serial number, 1 system number)
//              1..4   the identifier: the address (the class info's address field)
//              5      access level (0 level 1, 1 level 2)
//              6..13  password, 16 hexadecimal digits as typed (characters 12..27)
#include <cstdint>
#include <string>
#include <string_view>

#include "adapters/adapter_classes.h"
#include "adapters/meter_passwords.h"
#include "adapters/series_adapter.h"

// The Милур-104 default password, 12 hexadecimal digits.
extern const TMeterPasswordSetting Milur104Password;

class TMilur104 : public TOkv33042SeriesAdapter {
 public:
  explicit TMilur104(TAdaptersEprom* eprom, TAdapterClass cls = &TMilur104Class) : TOkv33042SeriesAdapter(eprom, cls) {}

  int GetPasswordLevel() const { return GetSettingsByte(0); }
  void SetPasswordLevel(uint8_t value) { SetSettingsByte(0, value); }
  std::string GetPassword() const { return GetSettingsDigits(kPasswordAt, kPasswordDigits); }
  // Up to 12 hexadecimal digits, padded on the left with "0"; a longer text
  // keeps its first 12. Anything but hexadecimal digits is refused (false).
  bool SetPassword(std::string_view text) { return WriteHexPassword(*this, kPasswordAt, kPasswordDigits, text); }
  void ApplyDefaultPassword(std::string_view password) override {
    WriteDefaultHexPassword(*this, kPasswordAt, kPasswordDigits, password, Milur104Password);
  }

 private:
  static constexpr size_t kPasswordAt = 2;
  static constexpr size_t kPasswordDigits = 12;
};

class TMilur104Srezy : public TMilur104 {
 public:
  explicit TMilur104Srezy(TAdaptersEprom* eprom, TAdapterClass cls = &TMilur104SrezyClass) : TMilur104(eprom, cls) {}

  bool GetRecordLimit() const { return GetSettingsFlag(7); }
  void SetRecordLimit(bool value) { SetSettingsFlag(7, value); }
};

class TArbitrT : public TOkv33042SeriesAdapter {
 public:
  explicit TArbitrT(TAdaptersEprom* eprom, TAdapterClass cls = &TArbitrTClass) : TOkv33042SeriesAdapter(eprom, cls) {}

  int GetIdType() const { return GetSettingsByte(0); }
  void SetIdType(uint8_t value) { SetSettingsByte(0, value); }
  int GetAccessLevel() const { return GetSettingsByte(5); }
  void SetAccessLevel(uint8_t value) { SetSettingsByte(5, value); }
  std::string GetPassword() const { return GetSettingsDigits(kPasswordAt, kPasswordDigits); }
  // Up to 16 hexadecimal digits, padded on the left with "0"; a longer text
  // keeps its first 16. Anything but hexadecimal digits is refused (false).
  bool SetPassword(std::string_view text) { return WriteHexPassword(*this, kPasswordAt, kPasswordDigits, text); }

 private:
  static constexpr size_t kPasswordAt = 12;
  static constexpr size_t kPasswordDigits = 16;
};
