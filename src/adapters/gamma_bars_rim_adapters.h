#pragma once
// Гамма-3 and Гамма-1, МС1000, Барс and Барс 3, and the РиМ meters on a PLC
// network (gamma_bars_rim_adapters.cpp).
//
// Settings bytes (byte k = characters 2k, 2k+1; numbers least significant byte first):
//   Гамма     0..2  network address, 24-bit (the class info's address field)
//             3..6  password, 32-bit
//   МС1000    0..5  identifier, 12 BCD digits (the address)
//             6..13 password, 64-bit
//             NetAddr bit 0 password on writing, bit 1 closed password
//   Барс      0..2  serial number, 6 BCD digits (Барс 3: a 24-bit number)
//             3..5  password, 24-bit
//   РиМ       0..5  password, 48-bit; 6 repeater counter; 7 group address;
//             8 repeater address; 9 bit 3 data type, bits 4..5 phase;
//             10 converter address. The address is NetAddr.
#include <cstdint>
#include <string>

#include "adapters/adapter_classes.h"
#include "adapters/series_adapter.h"

class TGamma3 : public TOkv33042SeriesAdapter {
 public:
  explicit TGamma3(TAdaptersEprom* eprom, TAdapterClass cls = &TGamma3Class) : TOkv33042SeriesAdapter(eprom, cls) {}

  uint32_t GetPassword() const { return GetSettingsLongWord(3); }
  void SetPassword(uint32_t value) { WriteSettingsNumber({.At = 3, .Size = 4}, value); }
};

class TMS1000 : public TOkv33042SeriesAdapter {
 public:
  explicit TMS1000(TAdaptersEprom* eprom, TAdapterClass cls = &TMS1000Class) : TOkv33042SeriesAdapter(eprom, cls) {}

  // The identifier when it fits 32 bits, else 0 (the caption shows it whole).
  uint32_t GetAddress() const override;
  void SetAddress(uint32_t value) override { SetIdentifier(value); }
  std::string CaptionNumber() const override { return std::to_string(GetIdentifier()); }

  uint64_t GetIdentifier() const { return ReadSettingsNumber(kIdentifier); }
  // Up to 12 decimal digits, then the caption; a longer number is refused
  // (false, nothing stored).
  bool SetIdentifier(uint64_t value);
  uint64_t GetPassword() const { return ReadSettingsNumber(kPassword); }
  void SetPassword(uint64_t value) { WriteSettingsNumber(kPassword, value); }
  bool GetUseWritePassword() const { return GetOption(0); }
  void SetUseWritePassword(bool value) { SetOption(0, value); }
  bool GetClosedPassword() const { return GetOption(1); }
  void SetClosedPassword(bool value) { SetOption(1, value); }

 private:
  static constexpr TSettingsField kIdentifier{.At = 0, .Size = 6, .Encoding = 0};
  static constexpr TSettingsField kPassword{.At = 6, .Size = 8};
};

class TBars : public TOkv33042SeriesAdapter {
 public:
  explicit TBars(TAdaptersEprom* eprom, TAdapterClass cls = &TBarsClass) : TOkv33042SeriesAdapter(eprom, cls) {}

  uint32_t GetPassword() const { return static_cast<uint32_t>(ReadSettingsNumber(kPassword)); }
  // A number above 24 bits is refused (nothing stored).
  void SetPassword(uint32_t value) { WriteSettingsNumber(kPassword, value); }

 private:
  static constexpr TSettingsField kPassword{.At = 3, .Size = 3};
};

class TRimLK : public TOkv33042SeriesAdapter {
 public:
  explicit TRimLK(TAdaptersEprom* eprom, TAdapterClass cls = &TRimLKClass) : TOkv33042SeriesAdapter(eprom, cls) {}

  uint64_t GetPassword() const { return ReadSettingsNumber(kPassword); }
  // A number above 48 bits is refused (nothing stored).
  void SetPassword(uint64_t value) { WriteSettingsNumber(kPassword, value); }
  int GetRetranslatorCount() const { return GetSettingsByte(6); }
  void SetRetranslatorCount(uint8_t value) { SetSettingsByte(6, value); }
  int GetGroupAddress() const { return GetSettingsByte(7); }
  void SetGroupAddress(uint8_t value) { SetSettingsByte(7, value); }
  int GetRetranslatorAddress() const { return GetSettingsByte(8); }
  void SetRetranslatorAddress(uint8_t value) { SetSettingsByte(8, value); }
  // 0 "мгновенные", 1 "расчетные".
  int GetDataType() const { return GetSettingsByte(9) >> 3 & 1; }
  void SetDataType(int value);
  // 0 "Сумма", 1..3 phases A..C.
  int GetPhase() const { return GetSettingsByte(9) >> 4 & 3; }
  void SetPhase(int value);
  int GetConverterAddress() const { return GetSettingsByte(10); }
  void SetConverterAddress(uint8_t value) { SetSettingsByte(10, value); }

 private:
  static constexpr TSettingsField kPassword{.At = 0, .Size = 6};
};
