/*
 * Turns settings objects into ini text and back. GetText and SetText go through the virtual
 * SaveToIni and LoadFromIni, and the controller class runs the connection's part before its own
 * PROPERTIES keys. Constructors get their defaults by loading an empty document, so the fallbacks
 * written in the load methods also serve as initial values. When a transit channel is used, port
 * and transit line values are exchanged after loading and again before saving, so the order of
 * steps in both methods matters.
 */
#include "suite/device_settings.h"

#include <limits>

#include <cstdio>

#include "common/hex_text.h"

namespace {

constexpr const char* kModem = "MODEM_PROPERTIES";
constexpr const char* kServer = "SERVER_PROPERTIES";
constexpr const char* kConnection = "CONNECTION_PROPERTIES";
constexpr const char* kTransit = "TRANSIT_SETTINGS";
// Bounds both the load loop and the erasing before a save, which cover MODEM_COMMAND_0 to
// MODEM_COMMAND_9.
constexpr int kCategorySections = 10;
// Stands for a line break inside a message text, which the text form keeps on one line.
constexpr char kLineBreakMark = '\x12';

std::string CategorySection(int i) { return "MODEM_COMMAND_" + std::to_string(i); }

// The search resumes behind the inserted text, so a replacement that contains the pattern is not
// replaced again. The pattern must not be empty: it would match at every position, and with a
// non-empty replacement the loop would not end.
std::string ReplaceAll(std::string s, std::string_view from, std::string_view to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}

int ReadInt(const IniDocument& Ini, const char* Section, const char* Key, long long Def) {
  return static_cast<int>(Ini.ReadInteger(Section, Key, Def));
}

// Takes the allowed range from the field's own type, so the cast back cannot change the number.
// For an 8-bit field the range is 0..255: a stored 300 gives Def, not 44.
template <class T>
T ReadField(const IniDocument& Ini, const char* Section, const char* Key, T Def) {
  return static_cast<T>(
      ReadIntegerWithin(Ini, Section, Key, Def, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

// Reads at most count digits, high digit first: "1F" gives 1, then 1 * 16 + 15 = 31. Text that
// ends early yields the digits that are there. Up to 8 digits fit the result.
std::uint32_t HexPart(std::string_view text, size_t from, size_t count) {
  // substr throws when the start lies past the end, so a short text has to be caught here.
  if (from >= text.size()) return 0;
  const std::string_view part = text.substr(from, count);
  std::uint32_t v = 0;
  for (char c : part) {
    const int d = hex::DigitValue(c);
    // One bad character makes the whole part 0; the digits read before it are dropped.
    if (d < 0) return 0;
    v = v << 4 | static_cast<std::uint32_t>(d);
  }
  return v;
}

}  // namespace

// ------------------------------------------------------------------ base

std::string TCustomSettings::GetText() {
  TMemIniFileEx ini;
  SaveToIni(ini);
  return ini.GetText();
}

void TCustomSettings::SetText(std::string_view Text) {
  TMemIniFileEx ini;
  ini.SetText(Text);
  // The document holds only what Text gave, so a missing key falls back to its default. For a few
  // keys that default is the object's present value, so loading into a used object can differ from
  // loading into a new one.
  LoadFromIni(ini);
}

// ------------------------------------------------------------------ action 2

void TAction002Settings::LoadFromIni(const IniDocument& Ini) {
  DropDeviceGroups = Ini.ReadBool(kPropertiesSection, "DROP_DEVICE_GROUPS", false);
  ReadSource = ReadInt(Ini, kPropertiesSection, "READ_SOURCE", 0);
  FileName = Ini.ReadString(kPropertiesSection, "FILE_NAME", "");
}

void TAction002Settings::SaveToIni(IniDocument& Ini) {
  Ini.WriteBool(kPropertiesSection, "DROP_DEVICE_GROUPS", DropDeviceGroups);
  Ini.WriteInteger(kPropertiesSection, "READ_SOURCE", ReadSource);
  Ini.WriteString(kPropertiesSection, "FILE_NAME", FileName);
}

// ------------------------------------------------------------------ device id

std::string FormatDeviceId(const TDeviceId& Id) {
  char text[32];
  // The zero-padded widths match the field sizes, so the text is 1+8+1+4+1+4+1+2+1 = 23 characters
  // whatever the values. ParseDeviceId relies on these fixed places.
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X}", static_cast<unsigned>(Id.D1),
                static_cast<unsigned>(Id.D2), static_cast<unsigned>(Id.D3), static_cast<unsigned>(Id.D4));
  return text;
}

TDeviceId ParseDeviceId(std::string_view Text) {
  Text = Text.substr(0, 23);
  TDeviceId id;
  // Braces and dashes stand at 0, 9, 14, 19 and 22. They are skipped by position and not checked.
  id.D1 = HexPart(Text, 1, 8);
  id.D2 = static_cast<std::uint16_t>(HexPart(Text, 10, 4));
  id.D3 = static_cast<std::uint16_t>(HexPart(Text, 15, 4));
  id.D4 = static_cast<std::uint8_t>(HexPart(Text, 20, 2));
  return id;
}

// ------------------------------------------------------------------ connection

TConnectionSettings::TConnectionSettings() {
  // Line pause and stop bits are set before the load because LoadFromIni uses their present values
  // as defaults.
  Port.LinePause = 0;
  Port.SetStopBits(TStopBits::One);
  TMemIniFileEx empty;
  TConnectionSettings::LoadFromIni(empty);
}

// Swaps the rates, and the port's parity with the transit's Protocol, which holds a parity number
// here. Each old transit value is copied first, since the next line overwrites it. LoadFromIni
// calls this after reading and SaveToIni before writing.
void TConnectionSettings::ExchangeTransitLine() {
  const int transitRate = Transit.TxBaudRate;
  Transit.SetBaudRate(Port.BaudRate());
  Port.SetBaudRate(transitRate);
  const int transitProtocol = Transit.Protocol;
  Transit.Protocol = static_cast<int>(Port.Parity());
  Port.SetParity(static_cast<TParitys>(transitProtocol));
}

void TConnectionSettings::LoadFromIni(const IniDocument& Ini) {
  DialType = static_cast<std::uint8_t>(Ini.ReadInteger(kModem, "DIAL_TYPE", 0));
  UseModem = Ini.ReadBool(kModem, "USE_MODEM", false);
  DirectConnect = Ini.ReadBool(kModem, "DIRECT_CONNECT", false);

  UseServer = Ini.ReadBool(kServer, "USE_SERVER", false);
  Server.ComputerName = Ini.ReadString(kServer, "COMPUTER_NAME", "");
  Server.Login = Ini.ReadString(kServer, "LOGIN", "");
  Server.Password = Ini.ReadString(kServer, "PASSWORD", "");
  Server.DeviceId = ParseDeviceId(Ini.ReadString(kServer, "DEVICE_ID", ""));
  Server.DeviceName = Ini.ReadString(kServer, "DEVICE_NAME", "");

  Port.SetPortName(Ini.ReadString(kConnection, "PORT_NAME", "COM1"));
  Port.SetBaudRate(ReadInt(Ini, kConnection, "BAUD_RATE", 19200));
  Port.SetDataBits(static_cast<std::uint8_t>(Ini.ReadInteger(kConnection, "DATA_BITS", 8)));
  // A missing STOP_BITS keeps the value the port already has; LINE_PAUSE below does the same.
  Port.SetStopBits(
      static_cast<TStopBits>(Ini.ReadInteger(kConnection, "STOP_BITS", static_cast<int>(Port.StopBits()))));
  Port.SetParity(static_cast<TParitys>(Ini.ReadInteger(kConnection, "PARITY", 0)));
  Port.SetDTRControl(static_cast<TDTRControl>(Ini.ReadInteger(kConnection, "DTR_CONTROL", 1)));
  Port.SetRTSControl(static_cast<TRTSControl>(Ini.ReadInteger(kConnection, "RTS_CONTROL", 1)));
  BeforeOpenTimeOut = static_cast<std::uint16_t>(Ini.ReadInteger(kConnection, "BEFORE_OPEN_TIMEOUT", 1000));
  Port.LinePause = static_cast<std::uint32_t>(Ini.ReadInteger(kConnection, "LINE_PAUSE", Port.LinePause));

  Modem.InitString = Ini.ReadString(kModem, "INIT_STRING", "ATZ^M");
  Modem.Number = Ini.ReadString(kModem, "PHONE_NUMBER", "");
  Modem.DialSuffix = Ini.ReadString(kModem, "SUFFIX", "^M");
  Modem.DTRHangUpTime = ReadInt(Ini, kModem, "DTPHANGUPTIME", 500);
  Modem.HangUp = Ini.ReadString(kModem, "HANGUP", "~~~~~~~+++~~~~~~~ATH0^M");
  Modem.PulsePrefix = Ini.ReadString(kModem, "PULSE_PREFIX", "ATDP");
  Modem.TonePrefix = Ini.ReadString(kModem, "TONE_PREFIX", "ATDT");
  Modem.DTRHangUp = Ini.ReadBool(kModem, "DTPHANGUP", true);
  Modem.UseDCD = Ini.ReadBool(kModem, "USEDCD", true);
  Modem.DialRetries = ReadInt(Ini, kModem, "DIALRETRIES", 2);

  TModemCommands& commands = Modem.Commands();
  // Without this, a second load would add its categories to those of the first.
  commands.Clear();
  bool added = false;
  for (int i = 0; i < kCategorySections; ++i) {
    const std::vector<std::string> keys = Ini.Keys(CategorySection(i));
    if (keys.empty()) continue;
    TModemCommand* category = commands.AddCommand("", i);
    // Set before the null check: a section with keys counts as found even if no category came back
    // for it, and the defaults then stay out.
    added = true;
    if (category == nullptr) continue;
    for (const std::string& key : keys) {
      // A key in a category section is the name of another section, which holds the message
      // itself. A key without such a section is skipped.
      if (!Ini.SectionExists(key)) continue;
      const std::string text = ReplaceAll(Ini.ReadString(key, "DESCRIPTION", ""), std::string(1, kLineBreakMark), "\r\n");
      category->AddMessage(Ini.ReadString(key, "MESSAGE", ""), text);
    }
  }
  // Only when none of the category sections has a key, as with the empty document of the
  // constructor.
  if (!added) commands.SetDefaults();

  // Defaults to UseServer, which must therefore be read before: a text with USE_SERVER on and no
  // USE_TRANSIT loads with transit on.
  UseTransit = Ini.ReadBool(kTransit, "USE_TRANSIT", UseServer);
  Transit.LoadFromIni(Ini);
  // Has to follow the reading of both Port and Transit, or one side would receive values that are
  // then overwritten.
  if (UseTransit) ExchangeTransitLine();
}

void TConnectionSettings::SaveToIni(IniDocument& Ini) {
  // Comes before any port or transit key is written, so that the text gets the values in the
  // places LoadFromIni reads them from before its own exchange.
  if (UseTransit) ExchangeTransitLine();

  Ini.WriteInteger(kModem, "DIAL_TYPE", DialType);
  Ini.WriteBool(kModem, "USE_MODEM", UseModem);
  Ini.WriteBool(kModem, "DIRECT_CONNECT", DirectConnect);

  Ini.WriteBool(kServer, "USE_SERVER", UseServer);
  Ini.WriteString(kServer, "COMPUTER_NAME", Server.ComputerName);
  Ini.WriteString(kServer, "LOGIN", Server.Login);
  Ini.WriteString(kServer, "PASSWORD", Server.Password);
  Ini.WriteString(kServer, "DEVICE_ID", FormatDeviceId(Server.DeviceId));
  Ini.WriteString(kServer, "DEVICE_NAME", Server.DeviceName);

  Ini.WriteString(kConnection, "PORT_NAME", Port.PortName());
  Ini.WriteInteger(kConnection, "BAUD_RATE", Port.BaudRate());
  Ini.WriteInteger(kConnection, "DATA_BITS", Port.DataBits());
  Ini.WriteInteger(kConnection, "STOP_BITS", static_cast<int>(Port.StopBits()));
  Ini.WriteInteger(kConnection, "PARITY", static_cast<int>(Port.Parity()));
  Ini.WriteInteger(kConnection, "DTR_CONTROL", static_cast<int>(Port.DTRControl()));
  Ini.WriteInteger(kConnection, "RTS_CONTROL", static_cast<int>(Port.RTSControl()));
  Ini.WriteInteger(kConnection, "BEFORE_OPEN_TIMEOUT", BeforeOpenTimeOut);
  Ini.WriteInteger(kConnection, "LINE_PAUSE", Port.LinePause);

  Ini.WriteString(kModem, "INIT_STRING", Modem.InitString);
  Ini.WriteString(kModem, "PHONE_NUMBER", Modem.Number);
  Ini.WriteString(kModem, "SUFFIX", Modem.DialSuffix);
  Ini.WriteInteger(kModem, "DTPHANGUPTIME", Modem.DTRHangUpTime);
  Ini.WriteString(kModem, "HANGUP", Modem.HangUp);
  Ini.WriteString(kModem, "PULSE_PREFIX", Modem.PulsePrefix);
  Ini.WriteString(kModem, "TONE_PREFIX", Modem.TonePrefix);
  Ini.WriteBool(kModem, "DTPHANGUP", Modem.DTRHangUp);
  Ini.WriteBool(kModem, "USEDCD", Modem.UseDCD);
  Ini.WriteInteger(kModem, "DIALRETRIES", Modem.DialRetries);

  for (int i = 0; i < kCategorySections; ++i) {
    const std::string section = CategorySection(i);
    // The message sections can be found only through the category's keys, so they go before the
    // category section. Without the erasing, a list cut from three messages to two would leave the
    // third in the document to be loaded again.
    for (const std::string& key : Ini.Keys(section)) Ini.EraseSection(key);
    Ini.EraseSection(section);
  }
  const std::vector<TModemCommand*> categories = Modem.Commands().Items();
  for (size_t i = 0; i < categories.size(); ++i) {
    const std::vector<TModemMessage*> messages = categories[i]->Messages();
    for (size_t j = 0; j < messages.size(); ++j) {
      // Built from positions in the lists: message 0 of category 1 is key COMMAND1_0 in
      // MODEM_COMMAND_1, and its pattern and text go to section COMMAND1_0. The key's value stays
      // empty because only its name is read.
      const std::string key = "COMMAND" + std::to_string(i) + "_" + std::to_string(j);
      Ini.WriteString(CategorySection(static_cast<int>(i)), key, "");
      Ini.WriteString(key, "MESSAGE", messages[j]->Pattern);
      Ini.WriteString(key, "DESCRIPTION", ReplaceAll(messages[j]->Text, "\r\n", std::string(1, kLineBreakMark)));
    }
  }

  Ini.WriteBool(kTransit, "USE_TRANSIT", UseTransit);
  Transit.SaveToIni(Ini);
}

// ------------------------------------------------------------------ controller

TOkvDeviceSettings::TOkvDeviceSettings() {
  // The connection's constructor could only load its own part; the defaults
  // of PROPERTIES come from the same empty text.
  TMemIniFileEx empty;
  TOkvDeviceSettings::LoadFromIni(empty);
  // Set after the load, which would otherwise replace them. A new object thus starts with a
  // TimeOut of 3, while a text without TIMEOUT loads 5. TransactionCount is its own fallback, so
  // the 3 also holds for later texts that lack the key.
  TransactionCount = 3;
  TimeOut = 3;
  BaseNum = 0;
}

void TOkvDeviceSettings::LoadFromIni(const IniDocument& Ini) {
  // Loads the port, modem, server and transit parts, including the transit exchange, before the
  // controller's own keys.
  TConnectionSettings::LoadFromIni(Ini);
  const char* P = kPropertiesSection;
  SerialNumber = ReadInt(Ini, P, "SERIAL_NUMBER", 0);
  NetNumber = ReadField<std::uint8_t>(Ini, P, "NET_NUMBER", 0);
  Protocol = static_cast<std::uint8_t>(Ini.ReadInteger(P, "PROTOCOL", 0));
  TransactionCount = ReadField<std::uint8_t>(Ini, P, "TRANSACTION_COUNT", TransactionCount);
  TimeOut = ReadField<std::uint16_t>(Ini, P, "TIMEOUT", 5);
  ConnectionInitInterval = static_cast<std::uint8_t>(Ini.ReadInteger(P, "CONNECTION_INIT_INTERVAL", 10));
  AutoOpenConnection = Ini.ReadBool(P, "AUTO_OPEN_CONNECTION", true);
  BlockSize = static_cast<std::uint16_t>(Ini.ReadInteger(P, "BLOCK_SIZE", 248));
  Password = Ini.ReadString(P, "PASSWORD", "");
  BaseNum = ReadInt(Ini, P, "BASE_NUM", 0);
  // A missing key leaves the flag as it was.
  UseGsmConcentrator = Ini.ReadBool(P, "USE_GSM_CONCENTRATOR", UseGsmConcentrator);
}

void TOkvDeviceSettings::SaveToIni(IniDocument& Ini) {
  // Writes the connection sections first and, with UseTransit, leaves the line values exchanged in
  // this object.
  TConnectionSettings::SaveToIni(Ini);
  const char* P = kPropertiesSection;
  Ini.WriteInteger(P, "SERIAL_NUMBER", SerialNumber);
  Ini.WriteInteger(P, "NET_NUMBER", NetNumber);
  Ini.WriteInteger(P, "PROTOCOL", Protocol);
  Ini.WriteInteger(P, "TRANSACTION_COUNT", TransactionCount);
  Ini.WriteInteger(P, "TIMEOUT", TimeOut);
  Ini.WriteInteger(P, "CONNECTION_INIT_INTERVAL", ConnectionInitInterval);
  Ini.WriteBool(P, "AUTO_OPEN_CONNECTION", AutoOpenConnection);
  Ini.WriteInteger(P, "BLOCK_SIZE", BlockSize);
  Ini.WriteString(P, "PASSWORD", Password);
  Ini.WriteInteger(P, "BASE_NUM", BaseNum);
  Ini.WriteBool(P, "USE_GSM_CONCENTRATOR", UseGsmConcentrator);
}

long long ReadIntegerWithin(const IniDocument& Ini, const char* Section, const char* Key, long long Def,
                            long long Min, long long Max) {
  const long long v = Ini.ReadInteger(Section, Key, Def);
  // Both bounds are allowed values. A number outside is replaced, not clamped: 70000 for the
  // 16-bit TIMEOUT loads as 5, not 65535. Def itself is not checked against the bounds.
  return v < Min || v > Max ? Def : v;
}
