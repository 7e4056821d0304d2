// Drivers that serve the controller itself: what they answer, how the
// controller reaches them and what they keep in the settings block (layout in
// service_driver_adapters.h).
//
// Rows one per line, columns in the order of TParametersAdapter::AddParameter
// (name, code, format, encoding, offset, size, in settings, selected,
// quantity, unit shown, unit device, variant type, scale, counter range), then
// the request-group maps, then the class infos, then the accessors.
#include "adapters/service_driver_adapters.h"

#include <span>

#include "adapters/numbered_rows.h"

namespace {

// Describes five service drivers as constant tables and gives four of them typed access to their
// settings. Each class info ties a row table to a group map of the same length and adds link
// values and, for some, a hex preset, which the base applies along the class chain. The accessors
// hold no state: they go through the base's helpers to fixed bytes of the shared settings block,
// so byte constants, presets and accessors must change together. The GSM modem converts its
// time-out to milliseconds, while the time module passes raw 50 ms units.
constexpr TParameterRow kGSMModemRows[] = {
    {"RSSI (уровень принимаемого сигнала)", "", 3, 1, 0, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"BER (частота появления ошибочных битов)", "", 3, 1, 1, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Баланс (в валюте счета)", "", 3, 2, 2, 5, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
};
// Signal level and error rate in group 1, the balance (a USSD request) in group 2.
constexpr uint8_t kGSMModemGroups[] = {1, 1, 2};

// The clock bytes use encoding 0 (BCD), so a byte 25 hex reads as 25; the error register uses
// encoding 1, where the same byte would read as 37.
constexpr TParameterRow kSIMCOMTimeRows[] = {
    {"Год", "", 3, 0, 0, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Месяц", "", 3, 0, 1, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"День", "", 3, 0, 2, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Час", "", 3, 0, 3, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Минута", "", 3, 0, 4, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Секунда", "", 3, 0, 5, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Регистр ошибок", "", 3, 1, 6, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
};

constexpr TParameterRow kTermoSIM900Rows[] = {
    {"Температура", "", 3, 3, 0, 1, 1, 0, 5, 0, 0, var_type::Integer, 1, 0},
};
constexpr uint8_t kTermoSIM900Groups[] = {1};

// The LED controller's clock; the debug unit reports its first six rows.
constexpr TParameterRow kLEDControllerRows[] = {
    {"Год", "", 3, 0, 0, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Месяц", "", 3, 0, 1, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"День", "", 3, 0, 2, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Час", "", 3, 0, 3, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Минуты", "", 3, 0, 4, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Секунды", "", 3, 0, 5, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Сотые доли секунды", "", 3, 0, 6, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код скорости", "", 3, 1, 7, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
// Sizes both the row span and the group map of the debug unit, so the two cannot drift apart.
// Inserting a row among the first six of the LED table changes the debug unit too.
constexpr size_t kDebugUnitRowCount = 6;

constexpr unsigned kDisconnectByte = 0;
constexpr unsigned kDisconnectBit = 0;
constexpr unsigned kUnitMilliseconds = 50;
constexpr TSettingsField kUssdTimeoutField{.At = 1, .Size = 2};
// 12 characters and the zero byte fill bytes 3..15, ending right before the request-group mask at
// byte 16; a longer command would overwrite that mask.
constexpr unsigned kUssdCommandByte = 3;

constexpr TSettingsField kNetworkTimeoutField{.At = 1, .Size = 2};
constexpr unsigned kTimeZoneByte = 3;
constexpr TSettingsField kMaxDifferenceField{.At = 4, .Size = 2};
constexpr unsigned kSaveToLogByte = 6;

constexpr TSettingsField kLEDAddressField{.At = 0, .Size = 2};
constexpr TSettingsField kLEDBufferField{.At = 2, .Size = 2};

}  // namespace

// The preset starts at byte 1: C8 00 is 200 units of 50 ms, then five character codes. It brings
// no closing zero, so the command ends at byte 8 because the block is filled with zeros at first.
constinit const TAdapterClassInfo TGSMModemClass = {
    .Name = "TGSMModem",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TGSMModem>,
    .Caption = "GSM-модем",
    .Rows = kGSMModemRows,
    .Groups = kGSMModemGroups,
    .Link = {.Timeout = 30, .InterfaceKind = 1, .Speed = 1},
    .Settings = {kUssdTimeoutField.At, "C8002A31303023"},  // 10000 ms, "*100#"
};
// From byte 1 the preset splits into 90 01 (400 units), 03 (zone) and 3C 00 (60), matching the
// three field constants; bytes 0 and 6 are not preset here.
constinit const TAdapterClassInfo TSIMCOMTimeClass = {
    .Name = "TSIMCOMTime",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TSIMCOMTime>,
    .Caption = "Модуль точного времени SIM900",
    .Rows = kSIMCOMTimeRows,
    .Groups = kAllGroupZero<std::size(kSIMCOMTimeRows)>,
    .Link = {.Timeout = 10, .Speed = 1},
    .Settings = {kNetworkTimeoutField.At, "9001033C00"},  // 20 s, zone +3, 60 s
};
constinit const TAdapterClassInfo TTermoSIM900Class = {
    .Name = "TTermoSIM900",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TTermoSIM900>,
    .Caption = "Датчик температуры SIM900",
    .Rows = kTermoSIM900Rows,
    .Groups = kTermoSIM900Groups,
    .Link = {.Timeout = 10, .InterfaceKind = 1, .Speed = 1},
};
// The span is a view of the first six LED rows, not a copy.
constinit const TAdapterClassInfo TDebugUnitClass = {
    .Name = "TDebugUnit",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Caption = "Отладочное устройство",
    .Rows = std::span(kLEDControllerRows).first<kDebugUnitRowCount>(),
    .Groups = kAllGroupZero<kDebugUnitRowCount>,
    .Link = {.Retries = 1, .Speed = 5},
};
constinit const TAdapterClassInfo TLEDControllerClass = {
    .Name = "TLEDController",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TLEDController>,
    .Caption = "Контроллер LED",
    .Rows = kLEDControllerRows,
    .Groups = kAllGroupZero<std::size(kLEDControllerRows)>,
    .Link = {.Timeout = 6, .Retries = 1, .Speed = 4},
    .Settings = "FFFF0020",  // address 65535, buffer $2000
    .Address = kLEDAddressField,
};

// Returns a view into `text`, so the caller's buffer must outlive it.
std::string_view FirstCharacters(std::string_view text, size_t count) {
  size_t end = 0;
  for (size_t chars = 0; end < text.size(); ++end) {
    const bool lead = (static_cast<unsigned char>(text[end]) & 0xC0) != 0x80;
    // The counter moves on lead bytes only, so the loop stops at the start of character count + 1
    // and never splits one. For a two-byte letter, another and a digit with count 2, the leads are
    // at 0, 2 and 4 and the result is 4 bytes.
    if (lead && chars++ == count) break;
  }
  return text.substr(0, end);
}

// ---- TGSMModem --------------------------------------------------------------

bool TGSMModem::GetDisconnect() const { return GetSettingsBit(kDisconnectByte, kDisconnectBit); }
// Changes bit 0 alone and keeps the other seven bits of the byte, unlike the setters below that
// write the whole byte.
void TGSMModem::SetDisconnect(bool value) { SetSettingsBit(kDisconnectByte, kDisconnectBit, value); }

int TGSMModem::GetUssdTimeout() const {
  return static_cast<int>(ReadSettingsNumber(kUssdTimeoutField) * kUnitMilliseconds);
}

// Negative times are turned away before the cast to unsigned. 10049 ms is stored as 200 and reads
// back as 10000; 3276800 ms gives 65536 units, which the field refuses.
bool TGSMModem::SetUssdTimeout(int milliseconds) {
  return milliseconds >= 0 && WriteSettingsNumber(kUssdTimeoutField, static_cast<unsigned>(milliseconds) / kUnitMilliseconds);
}

std::string TGSMModem::GetUssdCommand() const { return GetSettingsChars(kUssdCommandByte, kUssdCommandLength); }

// Text past 12 characters is dropped, not refused. For "*102#" the field is 6 bytes: five codes at
// 3..7 and a zero at 8, where GetUssdCommand stops. An empty text writes just a zero at byte 3.
bool TGSMModem::SetUssdCommand(std::string_view text) {
  const std::string_view kept = FirstCharacters(text, kUssdCommandLength);
  size_t chars = 0;
  // Counts characters, not bytes, because a Cyrillic letter takes two bytes in UTF-8 but one in
  // the settings block.
  for (char c : kept)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++chars;
  // The characters and one zero byte; SetSettingsChars zeros the field's bytes after the text.
  return SetSettingsChars(kUssdCommandByte, static_cast<unsigned>(chars + 1), kept);
}

// ---- TSIMCOMTime ------------------------------------------------------------

bool TSIMCOMTime::GetDisconnect() const { return GetSettingsBit(kDisconnectByte, kDisconnectBit); }
// Writes the whole byte, so bits 1..7 are cleared, while the getter looks at bit 0 only.
void TSIMCOMTime::SetDisconnect(bool value) { SetSettingsFlag(kDisconnectByte, value); }
uint16_t TSIMCOMTime::GetNetworkTimeout() const {
  return static_cast<uint16_t>(ReadSettingsNumber(kNetworkTimeoutField));
}
// The result can be ignored: a 16-bit value always fits the two-byte field.
void TSIMCOMTime::SetNetworkTimeout(uint16_t value) { WriteSettingsNumber(kNetworkTimeoutField, value); }
// The cast restores the sign: zone -3 is stored as FD, which is 253 unsigned and -3 as int8_t.
int8_t TSIMCOMTime::GetTimeZone() const { return static_cast<int8_t>(GetSettingsByte(kTimeZoneByte)); }
void TSIMCOMTime::SetTimeZone(int8_t value) { SetSettingsByte(kTimeZoneByte, static_cast<uint8_t>(value)); }
uint16_t TSIMCOMTime::GetMaxDifference() const {
  return static_cast<uint16_t>(ReadSettingsNumber(kMaxDifferenceField));
}
void TSIMCOMTime::SetMaxDifference(uint16_t value) { WriteSettingsNumber(kMaxDifferenceField, value); }
bool TSIMCOMTime::GetSaveToLog() const { return GetSettingsBit(kSaveToLogByte, 0); }
void TSIMCOMTime::SetSaveToLog(bool value) { SetSettingsFlag(kSaveToLogByte, value); }

// ---- TTermoSIM900, TLEDController ---------------------------------------------

bool TTermoSIM900::GetDisconnect() const { return GetSettingsByte(kDisconnectByte) != 0; }
// Writes 01 or 00, yet the getter accepts any non-zero byte: 02 reads as on here and as off in
// TSIMCOMTime.
void TTermoSIM900::SetDisconnect(bool value) { SetSettingsFlag(kDisconnectByte, value); }
uint16_t TLEDController::GetBufferAddress() const { return static_cast<uint16_t>(ReadSettingsNumber(kLEDBufferField)); }
void TLEDController::SetBufferAddress(uint16_t value) { WriteSettingsNumber(kLEDBufferField, value); }
