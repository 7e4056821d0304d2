// Input modules of other makers and the GPS time receiver: what each answers,
// how the controller reaches it and what it keeps in its settings block
// (layout in outside_module_adapters.h).
//
// Rows one per line, columns in the order of TParametersAdapter::AddParameter
// (name, code, format, encoding, offset, size, in settings, selected,
// quantity, unit shown, unit device, variant type, scale, counter range), then
// the request-group maps, then the class infos, then the accessors. The
// analog modules' channels follow one rule and are built from it.
#include "adapters/outside_module_adapters.h"

#include "adapters/numbered_rows.h"

namespace {

// The receiver's clock as BCD bytes; milliseconds are kept in tens.
constexpr TParameterRow kGPS_NMEARows[] = {
    {"Год", "", 0, 0, 0, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Месяц", "", 0, 0, 1, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"День", "", 0, 0, 2, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Часы", "", 0, 0, 3, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Минуты", "", 0, 0, 4, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Секунды", "", 0, 0, 5, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Миллисекунды", "", 0, 0, 6, 1, 0, 0, 0, 0, 0, var_type::Integer, 10, 0},
    {"Флаг", "", 0, 1, 7, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
};

constexpr int kAnalogChannels = 8;
constexpr auto kChannelNames = NumberedTexts<kAnalogChannels>("Канал ");

// Channel n as a value of `size` bytes at size x (n - 1).
consteval std::array<TParameterRow, kAnalogChannels> ChannelRows(int size, uint8_t encoding, int varType) {
  std::array<TParameterRow, kAnalogChannels> rows{};
  for (size_t i = 0; i < rows.size(); ++i)
    rows[i] = {kChannelNames[i], "", 0, encoding, size * static_cast<int>(i), static_cast<uint8_t>(size), 0, 0, 0, 0, 0,
               varType, 1, 0};
  return rows;
}
// Adam-401X: the controller's float of four bytes per channel.
constexpr auto kAdam4000Rows = ChannelRows(4, 2, var_type::Double);
// I-7017: a signed word per channel.
constexpr auto kI7017Rows = ChannelRows(2, 3, var_type::Integer);

constexpr TParameterRow kDI_NL16Rows[] = {
    {"Регистр ввода", "", 0, 1, 0, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
};

constexpr unsigned kTimeZoneByte = 0;
constexpr unsigned kReadOnRequestByte = 1;
constexpr unsigned kReceiverTypeByte = 2;
constexpr unsigned kSaveToLogByte = 6;

constexpr unsigned kAdamByte = 0;
constexpr uint8_t kChannelCountBits = 0x07;
constexpr unsigned kDataFormatShift = 3;
constexpr uint8_t kDataFormatBits = 0x03;
constexpr unsigned kAdamChecksumBit = 5;

constexpr unsigned kNL16ChecksumByte = 1;
constexpr unsigned kNL16MaskByte = 2;

}  // namespace

constinit const TAdapterClassInfo TGPS_NMEAClass = {
    .Name = "TGPS_NMEA",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TGPS_NMEA>,
    .Caption = "Приёмник GPS NMEA",
    .Rows = kGPS_NMEARows,
    .Groups = kAllGroupZero<std::size(kGPS_NMEARows)>,
    .Link = {.Timeout = 20, .InterfaceKind = 0, .Speed = 6},
    .Settings = "030001",  // time zone 3, read on request off, receiver type 1
    // The controller sets its clock from the receiver.
    .Finish = [](TOkv33042SeriesAdapter& adapter) { adapter.SetClockSync(true); },
};
constinit const TAdapterClassInfo TAdam4000Class = {
    .Name = "TAdam4000",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TAdam4000>,
    .Caption = "ADC Adam-401X",
    .Rows = kAdam4000Rows,
    .Groups = kAllGroupZero<kAnalogChannels>,
    .Link = {.Timeout = 2, .Speed = 5},
};
constinit const TAdapterClassInfo TI7017Class = {
    .Name = "TI7017",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Caption = "ADC I-7017",
    .Rows = kI7017Rows,
    .Groups = kAllGroupZero<kAnalogChannels>,
    .Link = {.Timeout = 10, .Speed = 5},
};
constinit const TAdapterClassInfo TDI_NL16Class = {
    .Name = "TDI_NL16",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TDI_NL16>,
    .Caption = "Модуль DI NL-16HV",
    .Rows = kDI_NL16Rows,
    .Groups = kAllGroupZero<1>,
    .Link = {.Timeout = 2, .Speed = 5},
    .Settings = {kNL16MaskByte, "FFFF"},
};

// ---- TGPS_NMEA --------------------------------------------------------------

uint8_t TGPS_NMEA::GetTimeZone() const { return GetSettingsByte(kTimeZoneByte); }
void TGPS_NMEA::SetTimeZone(uint8_t value) { SetSettingsByte(kTimeZoneByte, value); }
bool TGPS_NMEA::GetReadOnRequest() const { return GetSettingsFlag(kReadOnRequestByte); }
void TGPS_NMEA::SetReadOnRequest(bool value) { SetSettingsFlag(kReadOnRequestByte, value); }
uint8_t TGPS_NMEA::GetReceiverType() const { return GetSettingsByte(kReceiverTypeByte); }
void TGPS_NMEA::SetReceiverType(uint8_t value) { SetSettingsByte(kReceiverTypeByte, value); }
bool TGPS_NMEA::GetSaveToLog() const { return GetSettingsBit(kSaveToLogByte, 0); }
void TGPS_NMEA::SetSaveToLog(bool value) { SetSettingsFlag(kSaveToLogByte, value); }

// ---- TAdam4000 --------------------------------------------------------------

uint8_t TAdam4000::GetChannelCount() const { return GetSettingsByte(kAdamByte) & kChannelCountBits; }

void TAdam4000::SetChannelCount(uint8_t value) {
  const auto kept = static_cast<uint8_t>(GetSettingsByte(kAdamByte) & ~kChannelCountBits);
  SetSettingsByte(kAdamByte, static_cast<uint8_t>(kept | (value & kChannelCountBits)));
}

uint8_t TAdam4000::GetDataFormat() const {
  return static_cast<uint8_t>((GetSettingsByte(kAdamByte) >> kDataFormatShift) & kDataFormatBits);
}

void TAdam4000::SetDataFormat(uint8_t value) {
  const auto field = static_cast<uint8_t>(kDataFormatBits << kDataFormatShift);
  const auto kept = static_cast<uint8_t>(GetSettingsByte(kAdamByte) & ~field);
  SetSettingsByte(kAdamByte, static_cast<uint8_t>(kept | ((value & kDataFormatBits) << kDataFormatShift)));
}

bool TAdam4000::GetUseChecksum() const { return GetSettingsBit(kAdamByte, kAdamChecksumBit); }
void TAdam4000::SetUseChecksum(bool value) { SetSettingsBit(kAdamByte, kAdamChecksumBit, value); }

// ---- TDI_NL16 ---------------------------------------------------------------

bool TDI_NL16::GetUseChecksum() const { return GetSettingsByte(kNL16ChecksumByte) != 0; }
void TDI_NL16::SetUseChecksum(bool value) { SetSettingsFlag(kNL16ChecksumByte, value); }
uint16_t TDI_NL16::GetMask() const { return static_cast<uint16_t>(ReadSetting(kNL16MaskByte, 1, 2)); }
void TDI_NL16::SetMask(uint16_t value) { WriteSetting(kNL16MaskByte, 1, 2, value); }
