#pragma once
// ПСЧ-3/4 family, СЭБ-2Б and СЭО-1 meters (psc_adapters.cpp).
//
// Settings bytes of the ПСЧ-3/4 family (byte k = characters 2k, 2k+1):
//   0..2    network number: three decimal digits as character codes ("001")
//   3..7    meter password, up to 5 characters as their Windows-1251 codes
//   8       "01" limit the number of archive records (30-minute archives)
//   9       hour of the change to winter time, 1..4 (ПСЧ-3/4ТА.07 archive)
//   11..13  write password, a 24-bit number, least significant byte first
// СЭБ-2Б: bytes 0..7 the network number, 16 BCD digits (the address).
// СЭО-1 keeps no settings of its own.
#include <string>
#include <string_view>

#include "adapters/adapter_classes.h"
#include "adapters/meter_passwords.h"
#include "adapters/series_adapter.h"

// The family's default meter password (section "DefaultPasswords"), five characters.
extern const TMeterPasswordSetting PSCPassword;

class TPSC3_4Adapter : public TOkv33042SeriesAdapter {
 public:
  explicit TPSC3_4Adapter(TAdaptersEprom* eprom, TAdapterClass cls = &TPSC3_4AdapterClass)
      : TOkv33042SeriesAdapter(eprom, cls) {}

  // The network number.
  uint32_t GetAddress() const override;
  void SetAddress(uint32_t value) override;
  // The tariff sum (row 6) also requests the four tariffs.
  std::string MaskToHex(uint64_t mask) const override;
  void ApplyDefaultPassword(std::string_view password) override;

  // The three digits as a number; 0 when they are no decimal number.
  int GetNetNumber() const;
  // The value modulo 1000 as three digits with leading zeros.
  void SetNetNumber(uint32_t value);
  // The characters of bytes 3..7 up to the first zero byte.
  std::string GetPassword() const;
  // At most the first five characters from byte 3, never past byte 7; a shorter
  // text keeps the field's later bytes. False, nothing stored, for a character
  // without a Windows-1251 code.
  bool SetPassword(std::string_view text);
  // Six hex digits, most significant first.
  std::string GetWritePassword() const;
  // Up to six hex digits (a longer text: its first six), left-padded with "0".
  // False, nothing stored, for an empty text or one with anything but hex digits.
  bool SetWritePassword(std::string_view text);
};

// The archives request exactly the groups of their selected rows.
class TPSC3_4Arch30mAdapter : public TPSC3_4Adapter {
 public:
  explicit TPSC3_4Arch30mAdapter(TAdaptersEprom* eprom, TAdapterClass cls = &TPSC3_4Arch30mAdapterClass)
      : TPSC3_4Adapter(eprom, cls) {}

  std::string MaskToHex(uint64_t mask) const override { return ParamMaskToGroupHex(mask); }
  bool GetRecordLimit() const { return GetSettingsFlag(8); }
  void SetRecordLimit(bool value) { SetSettingsFlag(8, value); }
};

class TPSC3_4_07Arch30mAdapter : public TPSC3_4Arch30mAdapter {
 public:
  explicit TPSC3_4_07Arch30mAdapter(TAdaptersEprom* eprom, TAdapterClass cls = &TPSC3_4_07Arch30mAdapterClass)
      : TPSC3_4Arch30mAdapter(eprom, cls) {}

  int GetWinterTimeHour() const { return GetSettingsByte(9); }
  // Stores 1..4; any other value stores 2.
  void SetWinterTimeHour(int value) { SetSettingsByte(9, static_cast<uint8_t>(value >= 1 && value <= 4 ? value : 2)); }
};

class TPSC3_4ArchMonthAdapter : public TPSC3_4Adapter {
 public:
  explicit TPSC3_4ArchMonthAdapter(TAdaptersEprom* eprom, TAdapterClass cls = &TPSC3_4ArchMonthAdapterClass)
      : TPSC3_4Adapter(eprom, cls) {}

  std::string MaskToHex(uint64_t mask) const override { return ParamMaskToGroupHex(mask); }
};

class TPSC3_4ArchMonthPAdapter : public TPSC3_4ArchMonthAdapter {
 public:
  explicit TPSC3_4ArchMonthPAdapter(TAdaptersEprom* eprom, TAdapterClass cls = &TPSC3_4ArchMonthPAdapterClass)
      : TPSC3_4ArchMonthAdapter(eprom, cls) {}

  // The tariff sum (row 4) also requests the four tariffs.
  std::string MaskToHex(uint64_t mask) const override;
};
