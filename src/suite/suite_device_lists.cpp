/*
 * Turns the suite's device records into rows for choosing and matching, and reads single facts out
 * of their settings texts. Each settings text is parsed into a TMemIniFileEx, and names pass
 * through PlainLine before they are shown. Both listings walk the suite by index and keep its
 * order, but one recognises a controller by type identifier and the other by the start of its type
 * text. Nothing here stores to the suite: the device id is added only to the returned copy of the
 * settings.
 */
#include "suite/suite_device_lists.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "common/hex_text.h"
#include "common/text_line.h"
#include "editions/okv33042_lk_eprom.h"
#include "suite/device_settings.h"

namespace {

bool SameId(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // tolower is undefined for negative values, which a plain char may hold for non-ASCII
           // text, hence the casts.
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The id travels inside the text so that ApplySelection can find the device again from the
// settings alone.
std::string WithDeviceId(const std::string& Settings, TSuiteId Id) {
  TMemIniFileEx ini;
  ini.SetText(Settings);
  ini.WriteInteger(kTunedeskSection, kDeviceIdKey, Id);
  return ini.GetText();
}

}  // namespace

bool IsGroupBaseType(int Type) { return Type == kBasePeriodic || Type == kBaseArchive || Type == kBaseOnChange; }

bool StoredByteFits(const TMemIniFileEx& Settings, const char* Key) {
  // Serves as the default, so a key without a number is told apart from a stored one: 256 is
  // refused, a missing key is taken.
  constexpr long long kMalformed = std::numeric_limits<long long>::min();
  const long long value = Settings.ReadInteger(kPropertiesSection, Key, kMalformed);
  return value == kMalformed || (value >= 0 && value <= 255);
}

int DeviceBaseNumber(const TMemIniFileEx& Settings) {
  const long long base = Settings.ReadInteger(kPropertiesSection, "BASE_NUM", 0);
  // Clamped before narrowing: 4294967296 would otherwise be cut to 0, a valid base. Every negative
  // number becomes -1, and the upper limit leaves room to add one.
  return static_cast<int>(std::clamp<long long>(base, -1, std::numeric_limits<int>::max() - 1));
}

std::vector<TSuiteDeviceEntry> ListSuiteControllerDevices(ISuiteSession& Session,
                                                          const std::function<void(int, int)>& Step) {
  std::vector<TSuiteDeviceEntry> out;
  // A fast list that exists is final even when it is empty; the collection is read only when there
  // is none.
  if (auto fast = Session.FastDeviceList()) {
    const int n = fast->Count();
    for (int i = 0; i < n; ++i) {
      if (Step) Step(i, n);
      if (!SameId(fast->TypeId(i), kOkvDeviceTypeId)) continue;
      out.push_back({fast->Id(i), PlainLine(fast->Name(i)), WithDeviceId(fast->SettingsText(i), fast->Id(i))});
    }
    return out;
  }
  auto devices = Session.Devices();
  devices->Reload();
  const int n = devices->Count();
  for (int i = 0; i < n; ++i) {
    if (Step) Step(i, n);
    auto d = devices->DeviceByIndex(i);
    if (!d || !SameId(d->TypeId(), kOkvDeviceTypeId)) continue;
    out.push_back({d->Id(), PlainLine(d->Name()), WithDeviceId(d->SettingsText(), d->Id())});
  }
  return out;
}

std::string ReadServerAddress(const std::string& DriverClsid, const std::string& ConnectionData,
                              const std::string& ServerDriverClsid) {
  // Without the empty check, two empty identifiers would compare as the same driver.
  if (ServerDriverClsid.empty() || !SameId(DriverClsid, ServerDriverClsid)) return {};
  TMemIniFileEx ini;
  ini.SetText(ConnectionData);
  if (ini.ReadBool("Interbase properties", "Is local server", false)) return {};
  std::string name = ini.ReadString("Interbase properties", "Remote server name", "");
  const bool plain = std::all_of(name.begin(), name.end(), [](char c) { return c == '.' || (c >= '0' && c <= '9'); });
  return plain ? name : std::string();
}

std::string SelectionDetails(const TMemIniFileEx& Node, const std::string& ServerName) {
  if (Node.ReadBool("SERVER_PROPERTIES", "USE_SERVER", false)) return "через " + ServerName;
  // Texts another program wrote, shown as one line that reads as stored.
  std::string text = "Порт " + PlainLine(Node.ReadString("CONNECTION_PROPERTIES", "PORT_NAME", "?"));
  if (Node.ReadBool("MODEM_PROPERTIES", "USE_MODEM", false)) {
    text += ", модем ";
    text += Node.ReadBool("MODEM_PROPERTIES", "DIRECT_CONNECT", false)
                ? std::string(" по выделенной линии")
                : "по номеру " + PlainLine(Node.ReadString("MODEM_PROPERTIES", "PHONE_NUMBER", "?"));
  }
  text += ".\nСкорость: " + std::to_string(Node.ReadInteger("CONNECTION_PROPERTIES", "BAUD_RATE", 19200));
  // A number «Выбрать» refuses is shown as stored, and said to be refused.
  text += ", номер абонента: " +
          (StoredByteFits(Node, "NET_NUMBER")
               ? std::to_string(Node.ReadInteger(kPropertiesSection, "NET_NUMBER", 255))
               : "«" + PlainLine(Node.ReadString(kPropertiesSection, "NET_NUMBER", "")) +
                     "» (допускается от 0 до 255: прибор не будет выбран)");
  text += ", протокол: ";
  text += Node.ReadInteger(kPropertiesSection, "PROTOCOL", 0) == 0 ? "ASCII." : "BIN.";
  return text;
}

std::vector<TMatchingDevice> ListMatchingDevices(ISuiteSession& Session, const TMatchFilter& Filter) {
  std::vector<TMatchingDevice> out;
  auto devices = Session.Devices();
  const int n = devices->Count();
  for (int i = 0; i < n; ++i) {
    auto d = devices->DeviceByIndex(i);
    // rfind from position 0 tests the prefix only, so longer type texts with this beginning match
    // too.
    if (!d || d->TypeText().rfind("OKV-3304.2LKX", 0) != 0) continue;
    TMemIniFileEx ini;
    ini.SetText(d->SettingsText());
    TMatchingDevice m;
    m.Id = d->Id();
    m.Name = PlainLine(d->Name());
    // The network address is byte 2 of the stored image.
    const std::string image = ini.ReadString(kOkvSettingsSection, kEepromKey, "");
    // Bytes 0 to 2 take six hex digits, so a shorter image has no address; "A1B20C" gives 0C,
    // which is 12.
    const auto address = image.size() >= 6 ? hex::ByteAt(image, 2) : std::nullopt;
    m.Address = address ? *address : 255;
    m.Serial = static_cast<int>(ini.ReadInteger(kPropertiesSection, "SERIAL_NUMBER", 0));
    m.Base = DeviceBaseNumber(ini);
    // Bases count from 0 in the record and from 1 on screen: 0 shows as "1", while 8 shows as
    // "BASE_NUM=8".
    m.BaseText = m.Base >= 0 && m.Base < kLKBaseCount
                     ? std::to_string(m.Base + 1)
                     : "BASE_NUM=" + ini.ReadString(kPropertiesSection, "BASE_NUM", "");
    // The enabled checks must all agree; with none enabled, every device of the model is listed.
    if (Filter.BySerial && m.Serial != Filter.Serial) continue;
    if (Filter.ByAddress && m.Address != Filter.Address) continue;
    if (Filter.ByBase && m.Base != Filter.Base) continue;
    out.push_back(std::move(m));
  }
  return out;
}
