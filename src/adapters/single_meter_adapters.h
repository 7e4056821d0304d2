#pragma once
// Single meters of no larger family (single_meter_adapters.cpp): СОЭТ.М-3/1,
// СЭТАМ-М3, СЭТ1-4А, СЭТ3 and Лейне Электро-01М.
//
// Settings bytes (byte k = characters 2k, 2k+1):
//   СОЭТ.М, СЭТАМ-М  none: the meter address is NetAddr
//   СЭТ1-4А   0..3   meter address, unsigned 32-bit, least significant byte first
//             4..7   meter password, unsigned 32-bit (edited as 8 hex digits)
//   СЭТ3      0..2   meter address, unsigned 24-bit
//             3..6   meter password, unsigned 32-bit (edited as 8 hex digits)
//   Лейне     0..2   meter address, unsigned 24-bit
//             3..10  meter password, 8 characters as their Windows-1251 codes
// The address fields are the class infos' own (GetAddress/SetAddress of the
// series adapter); no constructor writes the block, so a new adapter has
// address 0 and password 0.
#include <cstdint>
#include <string>
#include <string_view>

#include "adapters/adapter_classes.h"
#include "adapters/series_adapter.h"

class TSET1_4A : public TOkv33042SeriesAdapter {
 public:
  explicit TSET1_4A(TAdaptersEprom* eprom, TAdapterClass cls = &TSET1_4AClass) : TOkv33042SeriesAdapter(eprom, cls) {}

  uint32_t GetPassword() const { return GetSettingsLongWord(4); }
  void SetPassword(uint32_t value) { WriteSetting(4, 1, 4, value); }
};

// Also the base of the meters that speak the СЭТ3 protocol.
class TSET3 : public TOkv33042SeriesAdapter {
 public:
  explicit TSET3(TAdaptersEprom* eprom, TAdapterClass cls = &TSET3Class) : TOkv33042SeriesAdapter(eprom, cls) {}

  uint32_t GetPassword() const { return GetSettingsLongWord(3); }
  void SetPassword(uint32_t value) { WriteSetting(3, 1, 4, value); }
};

class TLeineEl : public TOkv33042SeriesAdapter {
 public:
  explicit TLeineEl(TAdaptersEprom* eprom, TAdapterClass cls = &TLeineElClass) : TOkv33042SeriesAdapter(eprom, cls) {}

  // The characters of bytes 3..10 up to the first zero byte.
  std::string GetPassword() const;
  // The first eight characters as their codes, zero bytes after a shorter
  // text. False, nothing stored, for a character without a Windows-1251 code.
  bool SetPassword(std::string_view text);
};
