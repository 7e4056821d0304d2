#pragma once
// CE208 meter: current values, journals, month and day energies, power
// profile (ce208_adapters.cpp).
//
// Settings bytes (byte k = characters 2k, 2k+1; numbers least significant byte first):
//   0..5    network address, 48-bit: the meter's printed digits, one per nibble
//   6..8    password, 24-bit
//   9       journal type of the journal reader, 0..2
//   10      password level code: level 0 stored 1, level 1 stored 2, level 2 stored 0
//   14..15  archive depth of the archive readers
// NetAddr bit 0: limit the number of records; bit 1 (month and day readers):
// look for new data by the controller clock.
#include <cstdint>

#include "adapters/adapter_classes.h"
#include "adapters/series_adapter.h"

// Abstract: the base of every CE208 reader.
extern const TAdapterClassInfo TCE208BaseClass;

class TCE208Base : public TOkv33042SeriesAdapter {
 public:
  explicit TCE208Base(TAdaptersEprom* eprom, TAdapterClass cls = &TCE208BaseClass) : TOkv33042SeriesAdapter(eprom, cls) {}

  // The network address's last nine hex digits read as the decimal number
  // they spell; the first digit A..F from the right ends the reading (a last
  // digit A..F is the address 10..15 itself).
  uint32_t GetAddress() const override;
  // The number's decimal digits into the address nibbles (123 -> 0x123),
  // as the settings page types them, then the caption.
  void SetAddress(uint32_t value) override;

  uint64_t GetNetAddress() const { return ReadSettingsNumber(kNetAddress); }
  // Then the caption; a number above 48 bits is refused (false, nothing stored).
  bool SetNetAddress(uint64_t value);
  uint32_t GetPassword() const { return static_cast<uint32_t>(ReadSettingsNumber(kPassword)); }
  // A number above 24 bits is refused (nothing stored).
  void SetPassword(uint32_t value) { WriteSettingsNumber(kPassword, value); }
  // 0..2 as the settings page lists them.
  int GetPasswordLevel() const;
  void SetPasswordLevel(int level);
  bool GetRecordLimit() const { return GetOption(0); }
  void SetRecordLimit(bool value) { SetOption(0, value); }

 private:
  static constexpr TSettingsField kNetAddress{.At = 0, .Size = 6};
  static constexpr TSettingsField kPassword{.At = 6, .Size = 3};
};

class TCE208Log : public TCE208Base {
 public:
  explicit TCE208Log(TAdaptersEprom* eprom, TAdapterClass cls = &TCE208LogClass) : TCE208Base(eprom, cls) {}

  // 0 "превышение лимита мощности", 1 "интервал небаланса токов", 2 "срабатьвание реле".
  int GetLogType() const { return GetSettingsByte(9); }
  void SetLogType(int value) { SetSettingsByte(9, static_cast<uint8_t>(value & 0xFF)); }
};

class TCE208Month : public TCE208Base {
 public:
  explicit TCE208Month(TAdaptersEprom* eprom, TAdapterClass cls = &TCE208MonthClass) : TCE208Base(eprom, cls) {}

  bool GetShortRead() const { return GetOption(1); }
  void SetShortRead(bool value) { SetOption(1, value); }
};
