#pragma once
// ЦЭ6823 line (ce6823_adapters.cpp): ЦЭ6823, ЦЭ6823M, ЦЭ6850, ЦЭ6850Q, ЦЭ6827И
// of the older series, ЦЭ6827М1 and ЦЭ6822. TC6823Adapter is also the base of
// every CE30X adapter (ce30x_adapters.h) and of the CE archive readers.
//
// Settings bytes of the TC6823Adapter branch (byte k = characters 2k, 2k+1):
//   0..7    meter serial number, up to 8 characters as their Windows-1251
//           codes, zero bytes after the last (the address)
//   8..15   meter password, up to 8 characters the same way (the archive
//           readers keep 6 characters in 8..13 and the archive depth in 14..15)
// NetAddr of this branch holds options, not an address:
//   bit 0  the CE30X readers send the password with every data read
//   bit 2  clear: two energy directions; set: one
//   bit 7  set: the controller corrects the meter clock; clear: sets it
// Settings bytes of the TC6827M1Adapter branch:
//   0      meter password 0..255
//   1      "6 версия": written 0 or 1, set whenever it is not 0
#include <cstdint>
#include <string>
#include <string_view>

#include "adapters/adapter_classes.h"
#include "adapters/meter_passwords.h"
#include "adapters/series_adapter.h"

// The default password of every new CE meter adapter (section "DefaultPasswords").
extern const TMeterPasswordSetting CEMeterPassword;

class TC6823Adapter : public TOkv33042SeriesAdapter {
 public:
  explicit TC6823Adapter(TAdaptersEprom* eprom, TAdapterClass cls = &TC6823AdapterClass)
      : TOkv33042SeriesAdapter(eprom, cls) {}

  // The serial number read as a decimal number; 0 when it is empty or no number.
  uint32_t GetAddress() const override;
  // The decimal text of `value` as the serial number (its first 8 digits).
  void SetAddress(uint32_t value) override;
  // Energy rows 5..15 also request "Ki" and "Ku" (rows 3 and 4).
  std::string MaskToHex(uint64_t mask) const override;
  // Each request group costs the time-out and 550 ms per attempt.
  int PollTime(uint64_t mask) const override;
  void ApplyDefaultPassword(std::string_view password) override;

  // The characters of bytes 0..7 up to the first zero byte.
  std::string GetSerialNumber() const;
  // The first 8 characters, zero bytes after them; then UpdateCaption. False,
  // and nothing stored, for a character without a Windows-1251 code.
  bool SetSerialNumber(std::string_view text);
  // The password's characters up to the first zero byte.
  std::string GetPassword() const;
  // The first PasswordChars() characters, zero bytes after them; false, and
  // nothing stored, for a character without a Windows-1251 code.
  bool SetPassword(std::string_view text);

  bool GetTwoDirections() const { return !GetOption(2); }
  void SetTwoDirections(bool value) { SetOption(2, !value); }
  bool GetTimeCorrection() const { return GetOption(7); }
  void SetTimeCorrection(bool value) { SetOption(7, value); }

 protected:
  // The password field: 8 characters from byte 8; the archive readers keep 6.
  virtual unsigned PasswordChars() const { return 8; }
};

// ЦЭ6850: its energy rows up to 28 also request "Ki" and "Ku".
class TC6850Adapter : public TC6823Adapter {
 public:
  explicit TC6850Adapter(TAdaptersEprom* eprom, TAdapterClass cls = &TC6850AdapterClass) : TC6823Adapter(eprom, cls) {}
  std::string MaskToHex(uint64_t mask) const override;
};

// ЦЭ6823M: the plain group rule.
class TC6823MAdapter : public TC6823Adapter {
 public:
  explicit TC6823MAdapter(TAdaptersEprom* eprom, TAdapterClass cls = &TC6823MAdapterClass)
      : TC6823Adapter(eprom, cls) {}
  std::string MaskToHex(uint64_t mask) const override { return ParamMaskToGroupHex(mask); }
};

class TC6827M1Adapter : public TOkv33042SeriesAdapter {
 public:
  explicit TC6827M1Adapter(TAdaptersEprom* eprom, TAdapterClass cls = &TC6827M1AdapterClass)
      : TOkv33042SeriesAdapter(eprom, cls) {}

  int GetPassword() const { return GetSettingsByte(0); }
  void SetPassword(uint8_t value) { SetSettingsByte(0, value); }
  bool GetVersion6() const { return GetSettingsFlag(1); }
  void SetVersion6(bool value) { SetSettingsFlag(1, value); }
};

// ЦЭ6822: a serial number with other characters than decimal digits reads
// those characters as "0".
class TC6822Adapter : public TC6827M1Adapter {
 public:
  explicit TC6822Adapter(TAdaptersEprom* eprom, TAdapterClass cls = &TC6822AdapterClass)
      : TC6827M1Adapter(eprom, cls) {}
  TVariant DecodeValue(std::string_view data, uint8_t index, uint16_t offset) override;
};
