#pragma once
// Drivers that serve the controller itself (service_driver_adapters.cpp): the
// GSM modem, the SIM900 time module and temperature sensor, the debug unit
// and the LED controller.
//
// Settings bytes (byte k = characters 2k, 2k+1), value type 1, least
// significant byte first, unless stated:
//   TGSMModem       0  bit 0: break the connection (command mode from v16S)
//                   1..2   USSD time-out in units of 50 ms
//                   3..15  USSD command: up to 12 characters (one Windows-1251
//                          byte each) and a zero byte; it reaches the archive-depth
//                          bytes, so this driver has no archive depth
//   TSIMCOMTime     0  break the connection (bit 0; the setter writes 00 or 01)
//                   1..2   network time-out in units of 50 ms
//                   3      time zone in hours, signed;  4..5 largest difference, s
//                   6      save to the journal (bit 0; written as 00 or 01)
//   TTermoSIM900    0  break the connection: anything but 00 is on
//   TLEDController  0..1   network address (the adapter's address); 2..3 buffer address
// A setter refuses a value its field cannot hold: false, settings unchanged.
#include <cstdint>
#include <string>
#include <string_view>

#include "adapters/adapter_classes.h"
#include "adapters/series_adapter.h"
#include "common/stored_steps.h"

inline constexpr size_t kUssdCommandLength = 12;

class TGSMModem : public TOkv33042SeriesAdapter {
 public:
  explicit TGSMModem(TAdaptersEprom* eprom, TAdapterClass cls = &TGSMModemClass) : TOkv33042SeriesAdapter(eprom, cls) {}

  bool GetDisconnect() const;
  void SetDisconnect(bool value);
  // Milliseconds; stored in units of 50 ms (the rest of a division dropped).
  int GetUssdTimeout() const;
  // False for a negative time or one above 65535 units.
  bool SetUssdTimeout(int milliseconds);
  // The time-outs (ms) its word keeps.
  static TStoredSteps UssdTimeoutSteps() { return TStoredSteps::Units(65535); }
  std::string GetUssdCommand() const;
  // The text's first 12 characters and a zero byte; the bytes after them keep
  // what they held. False, nothing stored, when a character has no
  // Windows-1251 code (or is a zero character).
  bool SetUssdCommand(std::string_view text);
};

class TSIMCOMTime : public TOkv33042SeriesAdapter {
 public:
  explicit TSIMCOMTime(TAdaptersEprom* eprom, TAdapterClass cls = &TSIMCOMTimeClass)
      : TOkv33042SeriesAdapter(eprom, cls) {}

  bool GetDisconnect() const;
  void SetDisconnect(bool value);
  // In units of 50 ms.
  uint16_t GetNetworkTimeout() const;
  void SetNetworkTimeout(uint16_t value);
  int8_t GetTimeZone() const;
  void SetTimeZone(int8_t value);
  uint16_t GetMaxDifference() const;
  void SetMaxDifference(uint16_t value);
  bool GetSaveToLog() const;
  void SetSaveToLog(bool value);
};

class TTermoSIM900 : public TOkv33042SeriesAdapter {
 public:
  explicit TTermoSIM900(TAdaptersEprom* eprom, TAdapterClass cls = &TTermoSIM900Class)
      : TOkv33042SeriesAdapter(eprom, cls) {}

  bool GetDisconnect() const;
  void SetDisconnect(bool value);
};

class TLEDController : public TOkv33042SeriesAdapter {
 public:
  explicit TLEDController(TAdaptersEprom* eprom, TAdapterClass cls = &TLEDControllerClass)
      : TOkv33042SeriesAdapter(eprom, cls) {}

  uint16_t GetBufferAddress() const;
  void SetBufferAddress(uint16_t value);
};

// The first `count` characters of UTF-8 `text` (a character is a lead byte
// and its continuation bytes).
std::string_view FirstCharacters(std::string_view text, size_t count);
