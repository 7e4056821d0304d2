#pragma once
// The settings texts the suite keeps per device: how to reach it (port,
// modem, transport server, transit channel), a controller's protocol
// parameters, and the settings of the suite's configuration-reading action.
// Each class writes its keys into an ini document in a fixed order and reads
// them back with fixed defaults; reading never fails.
#include <cstdint>
#include <string>
#include <string_view>

#include "editions/transit_port.h"
#include "link/modem.h"
#include "link/serial_port.h"
#include "suite/mem_ini_file_ex.h"

// Key's number when it lies within Min..Max, else Def: a field narrower than
// the file's figure never takes it wrapped (257 would be network number 1,
// another controller's).
long long ReadIntegerWithin(const IniDocument& Ini, const char* Section, const char* Key, long long Def,
                            long long Min, long long Max);

class TCustomSettings {
 public:
  virtual ~TCustomSettings() = default;
  virtual void LoadFromIni(const IniDocument& Ini) { (void)Ini; }
  // Not const: a connection with a transit channel exchanges values in itself.
  virtual void SaveToIni(IniDocument& Ini) { (void)Ini; }
  // SaveToIni into a fresh document, as text.
  std::string GetText();
  // A fresh document from the text, then LoadFromIni.
  void SetText(std::string_view Text);
};

inline constexpr const char* kPropertiesSection = "PROPERTIES";

// The settings of the suite's configuration-reading action (action 2).
class TAction002Settings : public TCustomSettings {
 public:
  void LoadFromIni(const IniDocument& Ini) override;
  void SaveToIni(IniDocument& Ini) override;

  bool DropDeviceGroups = false;  // DROP_DEVICE_GROUPS
  int ReadSource = 0;             // READ_SOURCE: 2 reads FileName
  std::string FileName;           // FILE_NAME: a .map image file
};

// A device at the suite's transport server.
struct TDeviceId {
  std::uint32_t D1 = 0;
  std::uint16_t D2 = 0;
  std::uint16_t D3 = 0;
  std::uint8_t D4 = 0;
  bool operator==(const TDeviceId&) const = default;
};

// "{12345678-9ABC-DEF0-11}": 23 characters, upper-case hexadecimal digits.
std::string FormatDeviceId(const TDeviceId& Id);
// Reads the parts at their places in the first 23 characters; a part that is
// not hexadecimal (or missing) reads as 0.
TDeviceId ParseDeviceId(std::string_view Text);

class TTransportServerSettings {
 public:
  std::string ComputerName;  // COMPUTER_NAME
  TDeviceId DeviceId;        // DEVICE_ID
  std::string DeviceName;    // DEVICE_NAME
  std::string Login = "admin";
  std::string Password;
};

// How the suite reaches a device.
class TConnectionSettings : public TCustomSettings {
 public:
  TConnectionSettings();
  void LoadFromIni(const IniDocument& Ini) override;
  // With UseTransit the port's and the transit channel's rate and frame are
  // exchanged first, and stay exchanged in this object.
  void SaveToIni(IniDocument& Ini) override;

  TPortSettings Port;
  TModemSettings Modem;
  TTransportServerSettings Server;
  TTransitPortSettings Transit;
  bool UseServer = false;
  bool UseModem = false;
  bool DirectConnect = false;
  std::uint8_t DialType = 0;
  std::uint8_t ConnectionInitInterval = 0;
  std::uint16_t BeforeOpenTimeOut = 0;
  bool UseTransit = false;

 private:
  void ExchangeTransitLine();
};

// A controller: the connection and section PROPERTIES.
class TOkvDeviceSettings : public TConnectionSettings {
 public:
  TOkvDeviceSettings();
  void LoadFromIni(const IniDocument& Ini) override;
  void SaveToIni(IniDocument& Ini) override;

  int SerialNumber = 0;
  std::uint8_t NetNumber = 0;
  std::uint8_t Protocol = 0;  // 0 ASCII, 1 binary
  std::uint8_t TransactionCount = 0;
  std::uint16_t TimeOut = 0;  // s
  bool AutoOpenConnection = false;
  std::uint16_t BlockSize = 0;
  std::string Password;
  int BaseNum = 0;
  bool UseGsmConcentrator = false;
};

// Sections and keys that the suite link reads and writes in a device's text
// outside these classes.
inline constexpr const char* kOkvSettingsSection = "OKV_SETTINGS";
inline constexpr const char* kEepromKey = "EEPROM";
inline constexpr const char* kTunedeskSection = "TUNEDESK";
inline constexpr const char* kDeviceIdKey = "DeviceID";
