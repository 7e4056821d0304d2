#pragma once
// ЦЭ2726А and ЦЭ2727А meters (ce2726_adapters.cpp). Their codes lie above 252:
// an image keeps them as type 253 with the sub-driver digit in settings byte 0.
//
// Settings bytes (byte k = characters 2k, 2k+1; numbers least significant byte first):
//   0       sub-driver digit: 4 ЦЭ2726А, 5 ЦЭ2727А (written by the type, never by hand)
//   1..4    network address, 32-bit, 1 for a new adapter (the address field)
//   5..8    password, 32-bit: the CE2726Password setting read as a decimal number
// NetAddr bit 7: the meter clock is corrected (set) or set (clear).
#include <cstdint>

#include "adapters/adapter_classes.h"
#include "adapters/meter_passwords.h"
#include "adapters/series_adapter.h"

// The family's default password (section "DefaultPasswords"): decimal digits,
// empty as shipped (a new adapter keeps zeros until a deployment sets one).
extern const TMeterPasswordSetting CE2726Password;

class TCE2726 : public TOkv33042SeriesAdapter {
 public:
  explicit TCE2726(TAdaptersEprom* eprom, TAdapterClass cls = &TCE2726Class) : TOkv33042SeriesAdapter(eprom, cls) {}

  void ApplyDefaultPassword(std::string_view password) override;

  uint32_t GetPassword() const { return GetSettingsLongWord(kPassword.At); }
  void SetPassword(uint32_t value) { WriteSettingsNumber(kPassword, value); }
  bool GetTimeCorrection() const { return GetOption(7); }
  void SetTimeCorrection(bool value) { SetOption(7, value); }

 private:
  static constexpr TSettingsField kPassword{.At = 5, .Size = 4};
};
