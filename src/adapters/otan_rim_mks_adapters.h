#pragma once
// Отан and РиМ meters read through the РиМ 099.02 module (otan_rim_mks_adapters.cpp).
//
// Settings bytes (byte k = characters 2k, 2k+1; numbers least significant byte first):
//   Отан      0     access level 1..3
//             1..6  password, codes of 6 characters (Windows-1251)
//             7     length of one request in bytes, always even (248)
//   РиМ МКС   0..2  network address of the meter (the class info's address field)
//             3     type code; 4 tariff - 1; 5 bits 0..2 kind of reading, bits 3..7 phase
//             6..11 password, 12 hexadecimal digits as typed (characters 12..23)
#include <cstdint>
#include <string>
#include <string_view>

#include "adapters/adapter_classes.h"
#include "adapters/meter_passwords.h"
#include "adapters/series_adapter.h"

// The Отан default password, 6 characters.
extern const TMeterPasswordSetting OtanPassword;

class TOtan : public TOkv33042SeriesAdapter {
 public:
  explicit TOtan(TAdaptersEprom* eprom, TAdapterClass cls = &TOtanClass) : TOkv33042SeriesAdapter(eprom, cls) {}

  int GetAccessLevel() const { return GetSettingsByte(0); }
  void SetAccessLevel(uint8_t value) { SetSettingsByte(0, value); }
  // The characters up to the first zero byte.
  std::string GetPassword() const { return GetSettingsChars(1, 6); }
  // The first 6 characters, zero bytes after a shorter text; a character
  // without a Windows-1251 code is refused (false, nothing stored).
  bool SetPassword(std::string_view text) { return SetSettingsChars(1, 6, text); }
  void ApplyDefaultPassword(std::string_view password) override;
  int GetRequestLength() const { return GetSettingsByte(7); }
  // Stores the value with bit 0 cleared; a value outside 0..255 is refused (false).
  bool SetRequestLength(int value);
};

// The kinds of reading of TRIM_MKS (bits 0..2 of byte 5), by value.
extern const std::string_view RimMksValueTypeTexts[7];

class TRIM_MKS : public TOkv33042SeriesAdapter {
 public:
  explicit TRIM_MKS(TAdaptersEprom* eprom, TAdapterClass cls = &TRIM_MKSClass) : TOkv33042SeriesAdapter(eprom, cls) {}

  int GetTypeCode() const { return GetSettingsByte(3); }
  void SetTypeCode(uint8_t value) { SetSettingsByte(3, value); }
  // Tariff 1..256 (stored as tariff - 1); another number is refused (false).
  int GetTariff() const { return GetSettingsByte(4) + 1; }
  bool SetTariff(int value);
  int GetValueType() const { return GetSettingsByte(5) & 7; }
  // Replaces bits 0..2 with the low three bits of the value.
  void SetValueType(int value);
  // 0 A, 1 B, 2 C.
  int GetPhase() const { return GetSettingsByte(5) >> 3; }
  // Keeps bits 0..2 and stores the phase shifted left by three.
  void SetPhase(int value);
  std::string GetPassword() const { return GetSettingsDigits(kPasswordAt, kPasswordDigits); }
  // Up to 12 hexadecimal digits, padded on the right with "0"; a longer text
  // keeps its first 12. Anything but hexadecimal digits is refused (false).
  bool SetPassword(std::string_view text) {
    return WriteHexPassword(*this, kPasswordAt, kPasswordDigits, text, THexPad::Right);
  }

 private:
  static constexpr size_t kPasswordAt = 12;
  static constexpr size_t kPasswordDigits = 12;
};
