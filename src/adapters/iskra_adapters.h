#pragma once
// CE102R5.1, CE301M and ISKRAEMECO ME163 meters, and the textual address
// their base shares with the СЭЭО meters (iskra_adapters.cpp).
//
// CE102R5.1 settings bytes (numbers least significant byte first):
//   0       sub-driver digit A (written by the type, never by hand)
//   1..2    network address, 16-bit (the address field)
//   3..6    password, 32-bit
// ISKRA base: character 1 of the settings text holds the length n (0..14) of
// the address text, characters 2..n+1 the address characters as typed (hex
// digits; decimal digits reach the controller two per byte).
#include <cstdint>
#include <string>
#include <string_view>

#include "adapters/adapter_classes.h"
#include "adapters/ce30x_adapters.h"
#include "adapters/series_adapter.h"

// Abstract: the base of the meters addressed by a text.
extern const TAdapterClassInfo TISKRABaseClass;

class TCE102R5_1 : public TOkv33042SeriesAdapter {
 public:
  explicit TCE102R5_1(TAdaptersEprom* eprom, TAdapterClass cls = &TCE102R5_1Class) : TOkv33042SeriesAdapter(eprom, cls) {}

  uint32_t GetPassword() const { return GetSettingsLongWord(kPassword.At); }
  void SetPassword(uint32_t value) { WriteSettingsNumber(kPassword, value); }

 private:
  static constexpr TSettingsField kPassword{.At = 3, .Size = 4};
};

class TISKRABase : public TOkv33042SeriesAdapter {
 public:
  explicit TISKRABase(TAdaptersEprom* eprom, TAdapterClass cls = &TISKRABaseClass) : TOkv33042SeriesAdapter(eprom, cls) {}

  // The address text read as a decimal number; 0 when it is empty, not a
  // number or wider than 32 bits. (SetAddress stays the series one, NetAddr.)
  uint32_t GetAddress() const override;

  static constexpr size_t kMaxAddressChars = 14;
  // The n characters after the length digit; empty for length 0.
  std::string GetAddressText() const;
  // Writes the length (at most 14) as two hex digits and the first 14
  // characters after it, then the caption; characters of a longer earlier
  // text beyond them stay. A text holding anything but hex digits is refused:
  // false, nothing written.
  bool SetAddressText(std::string_view text);
};
