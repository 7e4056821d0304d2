#pragma once
// Нева-MT meters (neva_mt_adapters.cpp), addressed by their serial number.
//
// Settings bytes (byte k = characters 2k, 2k+1):
//   0..7   serial number, codes of 8 characters (Windows-1251): the address
//   8..15  password, codes of 8 characters
//   NetAddr bit 0: send the password to the meter
#include <cstdint>
#include <string>
#include <string_view>

#include "adapters/adapter_classes.h"
#include "adapters/meter_passwords.h"
#include "adapters/series_adapter.h"

// The Нева-MT default password, 8 characters.
extern const TMeterPasswordSetting NevaMTPassword;
extern const TAdapterClassInfo TNevaMTBaseClass;

class TNevaMTBase : public TOkv33042SeriesAdapter {
 public:
  explicit TNevaMTBase(TAdaptersEprom* eprom, TAdapterClass cls = &TNevaMTBaseClass) : TOkv33042SeriesAdapter(eprom, cls) {}

  // The serial number read as a decimal number; 0 when it is not one.
  uint32_t GetAddress() const override;
  // The number in decimal as the serial number (padded to 8 digits); a number
  // of more than 8 digits is refused (nothing stored, caption unchanged).
  void SetAddress(uint32_t value) override;

  // The characters up to the first zero byte.
  std::string GetSerialNumber() const { return GetSettingsChars(0, kChars); }
  // Padded on the left with "0" to 8 characters, a longer text cut to its
  // first 8; then the caption. A character without a Windows-1251 code is
  // refused (false, nothing stored).
  bool SetSerialNumber(std::string_view text);
  // The characters up to the first zero byte.
  std::string GetPassword() const { return GetSettingsChars(kChars, kChars); }
  // The first 8 characters, zero bytes after a shorter text; a character
  // without a Windows-1251 code is refused (false, nothing stored).
  bool SetPassword(std::string_view text) { return SetSettingsChars(kChars, kChars, text); }
  void ApplyDefaultPassword(std::string_view password) override;
  bool GetSendPassword() const { return GetOption(0); }
  void SetSendPassword(bool value) { SetOption(0, value); }

 private:
  static constexpr unsigned kChars = 8;
};
