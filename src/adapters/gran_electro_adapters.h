#pragma once
// Гран-Электро СС301 meters: two current-value variants, the month archive and
// the 30-minute slices (gran_electro_adapters.cpp).
//
// Settings bytes (byte k = characters 2k, 2k+1):
//   0     "01" correct the meter clock (by up to 30 minutes), "00" set its date and time
//   1..8  password, 16 hexadecimal digits as typed (characters 2..17)
//   9     "01" limit the number of records (the slices only)
// The address is NetAddr.
#include <string>
#include <string_view>

#include "adapters/adapter_classes.h"
#include "adapters/meter_passwords.h"
#include "adapters/series_adapter.h"

// The family's default password, 16 hexadecimal digits.
extern const TMeterPasswordSetting GranElectroPassword;
extern const TAdapterClassInfo TGranElectroBaseClass;

class TGranElectroBase : public TOkv33042SeriesAdapter {
 public:
  explicit TGranElectroBase(TAdaptersEprom* eprom, TAdapterClass cls = &TGranElectroBaseClass)
      : TOkv33042SeriesAdapter(eprom, cls) {}

  bool GetTimeCorrection() const { return GetSettingsFlag(0); }
  void SetTimeCorrection(bool value) { SetSettingsFlag(0, value); }
  std::string GetPassword() const { return GetSettingsDigits(kPasswordAt, kPasswordDigits); }
  // Up to 16 hexadecimal digits, padded on the left with "0"; a longer text
  // keeps its first 16. Anything but hexadecimal digits is refused (false).
  bool SetPassword(std::string_view text) { return WriteHexPassword(*this, kPasswordAt, kPasswordDigits, text); }
  void ApplyDefaultPassword(std::string_view password) override {
    WriteDefaultHexPassword(*this, kPasswordAt, kPasswordDigits, password, GranElectroPassword);
  }

 private:
  static constexpr size_t kPasswordAt = 2;
  static constexpr size_t kPasswordDigits = 16;
};

class TGranElectroHH : public TGranElectroBase {
 public:
  explicit TGranElectroHH(TAdaptersEprom* eprom, TAdapterClass cls = &TGranElectroHHClass) : TGranElectroBase(eprom, cls) {}

  bool GetRecordLimit() const { return GetSettingsFlag(9); }
  void SetRecordLimit(bool value) { SetSettingsFlag(9, value); }
};
