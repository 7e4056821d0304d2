#pragma once
// Mercury meters polled directly on a serial line: the Mercury 200 of the older
// series, the Mercury 200.02 line (older series and LK edition) and the Mercury
// 230 (older series and LK edition). Only the classes whose settings need code
// are C++ classes; the others are class infos over these (mercury_adapters.cpp).
//
// Settings bytes of the family (byte k = characters 2k, 2k+1 of the settings text):
//   TMercury           0..5   network number (the adapter's address), LSB first
//                      14 b6  check the meter's time
//   TMercury200M line  0..7   network number (the adapter's address), LSB first;
//                             NetAddr is the flag "read the serial number" (1/0)
//   TMercury230Base    4..9   meter password, 12 hex digits at characters 8..19
//   TMercury230BaseLK  0 b7   clock handling: 1 set the clock, 0 correct it
//                      4 b0-1 access level; b5 all tariffs in one query;
//                      b6 do not open a session; b7 do not close it
//                      5..10  meter password, 12 hex digits at characters 10..21
//                      11..13 archive adapters (mercury_archive_adapters.h)
//   TMercury230M220    0 b0-6 modem type (bit 7 always clear); 1, 2 modem addresses
#include <cstdint>
#include <string>
#include <string_view>

#include "adapters/adapter_classes.h"
#include "adapters/meter_passwords.h"
#include "adapters/series_adapter.h"

// The default password of a new Mercury 230 adapter (older series and LK
// edition alike): a program setting whose shipped value the meters leave the
// factory with.
extern const TMeterPasswordSetting Mercury230Password;

// Bases that no registry code names.
extern const TAdapterClassInfo TMercury230BaseClass;
extern const TAdapterClassInfo TMercury230BaseLKClass;
// The archive base of the Mercury 200.02 line; its registered descendants are
// in mercury_archive_adapters.cpp.
extern const TAdapterClassInfo TMercury20x_ArchBaseClass;


// Mercury 200 of the older series.
class TMercury : public TOkv33042SeriesAdapter {
 public:
  explicit TMercury(TAdaptersEprom* eprom, TAdapterClass cls = &TMercuryClass) : TOkv33042SeriesAdapter(eprom, cls) {}

  // The six-byte network number (its low 32 bits).
  uint32_t GetAddress() const override;
  void SetAddress(uint32_t value) override;
  // Selecting the tariff sum also requests the four tariff groups.
  std::string MaskToHex(uint64_t mask) const override;

  void SetCheckTime(bool value);
};

// Mercury 200.02: its network number fills settings bytes 0..7.
class TMercury200M : public TOkv33042SeriesAdapter {
 public:
  explicit TMercury200M(TAdaptersEprom* eprom, TAdapterClass cls = &TMercury200MClass)
      : TOkv33042SeriesAdapter(eprom, cls) {}

  uint32_t GetAddress() const override;
  void SetAddress(uint32_t value) override;

  virtual int64_t GetNetNumber() const;
  virtual void SetNetNumber(int64_t value);
  void SetReadSerialNumber(bool value);
};

// The Mercury 230 adapters of the older series.
class TMercury230Base : public TOkv33042SeriesAdapter {
 public:
  explicit TMercury230Base(TAdaptersEprom* eprom, TAdapterClass cls = &TMercury230BaseClass)
      : TOkv33042SeriesAdapter(eprom, cls) {}

  // The meter opens a session before the groups and closes it after: two more requests.
  int PollTime(uint64_t mask) const override;
  void ApplyDefaultPassword(std::string_view password) override;

  // See TMercury230BaseLK::SetPassword; stored two characters earlier.
  bool SetPassword(std::string_view text);
};

// The Mercury 230 adapters of the LK edition, and the base of their archives.
class TMercury230BaseLK : public TOkv33042SeriesAdapter {
 public:
  explicit TMercury230BaseLK(TAdaptersEprom* eprom, TAdapterClass cls = &TMercury230BaseLKClass)
      : TOkv33042SeriesAdapter(eprom, cls) {}

  int PollTime(uint64_t mask) const override;
  void ApplyDefaultPassword(std::string_view password) override;

  bool GetTimeSetting() const;
  void SetTimeSetting(bool value);
  uint8_t GetAccessLevel() const;
  void SetAccessLevel(uint8_t level);
  bool GetTariffsInOneQuery() const;
  void SetTariffsInOneQuery(bool value);
  bool GetNoSessionOpen() const;
  void SetNoSessionOpen(bool value);
  bool GetNoSessionClose() const;
  void SetNoSessionClose(bool value);

  // The 12 characters of the password as stored.
  std::string GetPassword() const;
  // Stores 1..12 hex digits: a text shorter than 6 digits is first filled on the
  // left with "0" to 6, then on the right with "0" to 12, so the settings text
  // stays hexadecimal; a longer text keeps its first 12. False, and nothing
  // stored, for a text that is not hexadecimal.
  bool SetPassword(std::string_view text);
};

// Mercury 230 reached through modems.
class TMercury230M220 : public TMercury230BaseLK {
 public:
  explicit TMercury230M220(TAdaptersEprom* eprom, TAdapterClass cls = &TMercury230M220Class)
      : TMercury230BaseLK(eprom, cls) {}

  uint8_t GetModemType() const;
  void SetModemType(uint8_t value);
  // Modem 1 (index 0) or 2 (index 1); other indexes read 0 and store nothing.
  uint8_t GetModemAddress(int index) const;
  void SetModemAddress(int index, uint8_t value);
};
