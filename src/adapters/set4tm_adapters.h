#pragma once
// СЭТ-4ТМ family meters polled for current values (set4tm_adapters.cpp).
//
// Settings bytes (byte k = characters 2k, 2k+1 of the settings text):
//   0 bit 0     protocol: 0 checksum ("CS"), 1 CRC (TSET2BaseAdapter and below)
//   0 bit 1     do not open the meter channel before the exchange
//   0 bit 2     do not close the meter channel after the exchange
//   0 bit 3     do not send the data-fix command
//   0 bit 7     clock handling: 1 set the meter clock, 0 correct it
//   0 bits 4-6  no meaning; every setter leaves them as they are
//   1, 10..12   archive members only (set4tm_archive_adapters.cpp)
//   4..9        meter password, 6 characters as their Windows-1251 codes
#include <string>
#include <string_view>

#include "adapters/adapter_classes.h"
#include "adapters/meter_passwords.h"
#include "adapters/series_adapter.h"

// The family's default meter password (section "DefaultPasswords"), six characters.
extern const TMeterPasswordSetting SET4TMPassword;

extern const TAdapterClassInfo TSETBaseAdapterClass;
extern const TAdapterClassInfo TSET2BaseAdapterClass;

class TSETBaseAdapter : public TOkv33042SeriesAdapter {
 public:
  explicit TSETBaseAdapter(TAdaptersEprom* eprom, TAdapterClass cls = &TSETBaseAdapterClass)
      : TOkv33042SeriesAdapter(eprom, cls) {}

  void ApplyDefaultPassword(std::string_view password) override;
  // The characters of bytes 4-9 up to the first zero byte.
  std::string GetPassword() const;
  // The first six characters as their codes; a shorter text leaves zero bytes
  // after its last character. False, nothing stored, for a character without a
  // Windows-1251 code.
  bool SetPassword(std::string_view text);
};

class TSET2BaseAdapter : public TSETBaseAdapter {
 public:
  explicit TSET2BaseAdapter(TAdaptersEprom* eprom, TAdapterClass cls = &TSET2BaseAdapterClass)
      : TSETBaseAdapter(eprom, cls) {}

  // True: CRC.
  bool GetProtocol() const { return GetSettingsBit(0, 0); }
  void SetProtocol(bool crc) { SetSettingsBit(0, 0, crc); }
  bool GetNoChannelOpen() const { return GetSettingsBit(0, 1); }
  void SetNoChannelOpen(bool value) { SetSettingsBit(0, 1, value); }
  bool GetNoChannelClose() const { return GetSettingsBit(0, 2); }
  void SetNoChannelClose(bool value) { SetSettingsBit(0, 2, value); }
  bool GetNoFixCommand() const { return GetSettingsBit(0, 3); }
  void SetNoFixCommand(bool value) { SetSettingsBit(0, 3, value); }
  // True: the controller sets the meter clock; false: it corrects it.
  bool GetTimeSetting() const { return GetSettingsBit(0, 7); }
  void SetTimeSetting(bool value) { SetSettingsBit(0, 7, value); }
};

// Rows 12-15 (the full powers) take 4 bytes of the answer but hold 3-byte
// numbers: every decoding of them, whole answer or packed selection, reads 3.
class TSet2AdapterQ : public TSET2BaseAdapter {
 public:
  explicit TSet2AdapterQ(TAdaptersEprom* eprom, TAdapterClass cls = &TSet2AdapterQClass)
      : TSET2BaseAdapter(eprom, cls) {}

  TVariant DecodeValue(std::string_view data, uint8_t index, uint16_t offset) override;
};
