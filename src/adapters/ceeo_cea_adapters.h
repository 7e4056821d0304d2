#pragma once
// СЭЭО1/СЭЭТ and СЭА-102/СЭА-32 meters, polled at 300 baud (ceeo_cea_adapters.cpp).
//
// СЭЭО: the textual address of the ISKRA base (iskra_adapters.h) in
// characters 1..15; byte 8 "01": poll at the meter's start speed.
// СЭА: bytes 0..2 the password, 24-bit, least significant byte first: the
// CEA102Password setting read as a decimal number.
#include <cstdint>

#include "adapters/iskra_adapters.h"
#include "adapters/meter_passwords.h"

// The СЭА default password (section "DefaultPasswords"): decimal digits,
// empty as shipped (a new adapter keeps zeros until a deployment sets one).
extern const TMeterPasswordSetting CEA102Password;

class TCEEO : public TISKRABase {
 public:
  explicit TCEEO(TAdaptersEprom* eprom, TAdapterClass cls = &TCEEOClass) : TISKRABase(eprom, cls) {}

  // True: "стартовая" speed, false: "рабочая".
  bool GetStartSpeed() const { return GetSettingsFlag(8); }
  void SetStartSpeed(bool value) { SetSettingsFlag(8, value); }
};

class TCEA_102 : public TOkv33042SeriesAdapter {
 public:
  explicit TCEA_102(TAdaptersEprom* eprom, TAdapterClass cls = &TCEA_102Class) : TOkv33042SeriesAdapter(eprom, cls) {}

  void ApplyDefaultPassword(std::string_view password) override;

  uint32_t GetPassword() const { return static_cast<uint32_t>(ReadSettingsNumber(kPassword)); }
  // A number above 24 bits is refused (nothing stored).
  void SetPassword(uint32_t value) { WriteSettingsNumber(kPassword, value); }

 private:
  static constexpr TSettingsField kPassword{.At = 0, .Size = 3};
};
