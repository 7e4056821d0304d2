#pragma once
// Further electricity meters (further_meter_adapters.cpp).
//
// Settings bytes (byte k = characters 2k, 2k+1 of the settings text):
//   TPC6806               0..3   network number, unsigned 32-bit, LSB first (the address)
//   EMPS D210S4 (both)    0      number n of identifier characters, 0..8
//                         1..4   the identifier's characters as typed, one per hex digit
//                         5      "01" reached through a radio modem (TEMPS_D210S4Adapter)
//                         6, 7   radio-modem address, route number (TEMPS_D210S4Adapter)
//                         8..15  password, 8 characters as their Windows-1251 codes
//   EMPS X 4XXX           0..7   password, 8 characters as their codes
//   TEE8005, TEE8005Month 0..2   network address, 6 BCD digits (value type 0)
//                         3..5   read password; 6..8 write password (6 BCD digits each)
//   САЭ1 classes          0..3   network address, unsigned 32-bit; 4..11 password as codes
//   TSEO6605              0..5   network address, 12 decimal digits in the text
//                         6..13  password, 16 hex digits in the text as typed
// The archive classes (TEE8005Month, TSAE1Month, TSAE1Jour) map group 37 and
// write the 5-byte mask; the others the 3-byte one.
#include <cstdint>
#include <string>
#include <string_view>

#include "adapters/adapter_classes.h"
#include "adapters/meter_passwords.h"
#include "adapters/series_adapter.h"

// Default meter passwords, settings of the program (section "DefaultPasswords").
// Every new EMPS adapter takes EMPSPassword; a new ЭЭ-8005 takes both of its own,
// the read password only when one is set (else its bytes stay zero).
extern const TMeterPasswordSetting EMPSPassword;
extern const TMeterPasswordSetting EE8005WritePassword;
extern const TMeterPasswordSetting EE8005ReadPassword;

class TPC6806 : public TOkv33042SeriesAdapter {
 public:
  explicit TPC6806(TAdaptersEprom* eprom, TAdapterClass cls = &TPC6806Class) : TOkv33042SeriesAdapter(eprom, cls) {}

  uint32_t GetAddress() const override;
  void SetAddress(uint32_t value) override;
  // Reading the date and time as the models 03 and 04 do: NetAddr 0.
  bool GetCompatibilityMode() const { return NetAddr == 0; }
  void SetCompatibilityMode(bool value) { NetAddr = value ? 0 : 1; }
};

// EMPS D210S4 of the older series: the address is the identifier's number.
class TEMPSD210S4Adapter : public TOkv33042SeriesAdapter {
 public:
  explicit TEMPSD210S4Adapter(TAdaptersEprom* eprom, TAdapterClass cls = &TEMPSD210S4AdapterClass)
      : TOkv33042SeriesAdapter(eprom, cls) {}

  // The identifier's decimal value; 0 when it is empty or no number.
  uint32_t GetAddress() const override;
  void ApplyDefaultPassword(std::string_view password) override;

  std::string GetIdentifier() const;
  // At most 8 characters, kept as typed: anything but hex digits is refused
  // whole, the length byte included (false, nothing stored).
  bool SetIdentifier(std::string_view text);
  std::string GetPassword() const;
  // At most 8 characters as their codes; the bytes after the last become 0.
  bool SetPassword(std::string_view text);
};

// EMPS D210S4 of the LK edition: the address is written as the identifier, and
// the meter can be reached through a radio modem.
class TEMPS_D210S4Adapter : public TEMPSD210S4Adapter {
 public:
  explicit TEMPS_D210S4Adapter(TAdaptersEprom* eprom, TAdapterClass cls = &TEMPS_D210S4AdapterClass)
      : TEMPSD210S4Adapter(eprom, cls) {}

  // The decimal text of `value` as the identifier; a number of more than 8
  // digits does not fit it and leaves the adapter as it was.
  void SetAddress(uint32_t value) override;

  bool GetUseRadioModem() const;
  void SetUseRadioModem(bool value);
  int GetModemAddress() const;
  void SetModemAddress(uint8_t value);
  int GetRouteNumber() const;
  void SetRouteNumber(uint8_t value);
};

// EMPS X 4XXX (and its second variant): a password in bytes 0..7.
class TEMPS_X_4XXX1Adapter : public TOkv33042SeriesAdapter {
 public:
  explicit TEMPS_X_4XXX1Adapter(TAdaptersEprom* eprom, TAdapterClass cls = &TEMPS_X_4XXX1AdapterClass)
      : TOkv33042SeriesAdapter(eprom, cls) {}

  void ApplyDefaultPassword(std::string_view password) override;
  std::string GetPassword() const;
  bool SetPassword(std::string_view text);
};

class TEE8005 : public TOkv33042SeriesAdapter {
 public:
  explicit TEE8005(TAdaptersEprom* eprom, TAdapterClass cls = &TEE8005Class) : TOkv33042SeriesAdapter(eprom, cls) {}

  uint32_t GetAddress() const override;
  void SetAddress(uint32_t value) override;
  // A total row (26..29) also requests the tariff rows of its period.
  std::string MaskToHex(uint64_t mask) const override;
  // The write password from the setting given, the read password from its own
  // setting; a setting that is not a number of up to six digits stores nothing.
  void ApplyDefaultPassword(std::string_view password) override;

  int GetReadPassword() const;
  // Up to six decimal digits; false, nothing stored, otherwise.
  bool SetReadPassword(int value);
  int GetWritePassword() const;
  bool SetWritePassword(int value);
};

class TEE8005Month : public TEE8005 {
 public:
  explicit TEE8005Month(TAdaptersEprom* eprom, TAdapterClass cls = &TEE8005MonthClass) : TEE8005(eprom, cls) {}

  // The tariff sum (row 4) also requests the four tariffs.
  std::string MaskToHex(uint64_t mask) const override;
};

// САЭ1 and its monthly archive and journal.
class TSAE1 : public TOkv33042SeriesAdapter {
 public:
  explicit TSAE1(TAdaptersEprom* eprom, TAdapterClass cls = &TSAE1Class) : TOkv33042SeriesAdapter(eprom, cls) {}

  uint32_t GetAddress() const override;
  void SetAddress(uint32_t value) override;
  std::string GetPassword() const;
  bool SetPassword(std::string_view text);
};

class TSEO6605 : public TOkv33042SeriesAdapter {
 public:
  explicit TSEO6605(TAdaptersEprom* eprom, TAdapterClass cls = &TSEO6605Class) : TOkv33042SeriesAdapter(eprom, cls) {}

  // The low 32 bits of the 12-digit number; all ones when the digits are no number.
  uint32_t GetAddress() const override;
  // Twelve decimal digits, left-padded with "0"; then UpdateCaption.
  void SetAddress(uint32_t value) override;
  // The whole 12-digit number; -1 when the digits are no decimal number.
  int64_t GetNetNumber() const;

  // The 16 characters as stored.
  std::string GetPassword() const;
  // At most 16 hex digits as typed, a shorter text padded on the right with
  // "0"; a text with anything else is refused (false, nothing stored).
  bool SetPassword(std::string_view text);
};
