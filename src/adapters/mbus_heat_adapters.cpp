// SonoSelect 10 and Пульс СТК heat meters read over M-Bus, reached by their
// primary address or by their secondary address. The settings layout is in
// mbus_heat_adapters.h.
//
// Rows one per line, columns in the order of TParametersAdapter::AddParameter
// (name, code, format, encoding, offset, size, in settings, selected,
// quantity, unit shown, unit device, variant type, scale, counter range), then
// the request-group maps, then the class infos and the accessors.
#include "adapters/mbus_heat_adapters.h"

#include <iterator>

namespace {

// Bytes 0 to 11 are laid out as in the other meter's table below; from byte 12 the two part. Here
// byte 20 holds the volume, there the cooling energy, with the volume moved to 28. Flow and power
// also stand in opposite order, so rows cannot be copied across without new offsets.
constexpr TParameterRow kSoloSelectRows[] = {
    {"Идентификационный номер", "", 3, 0, 0, 4, 1, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Код версии прибора", "", 3, 1, 4, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код типа прибора", "", 3, 1, 5, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Статус (код ошибки)", "", 3, 1, 6, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата", "Dt", 3, 0, 7, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время", "Tm", 3, 0, 10, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Энергия", "", 1, 2, 12, 8, 1, 0, 2, 7, 7, var_type::Double, 1, 0},
    {"Объем", "", 1, 2, 20, 8, 1, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Расход", "", 0, 2, 28, 4, 1, 0, 6, 1, 1, var_type::Double, 1, 0},
    {"Мощность", "", 0, 2, 32, 4, 0, 0, 8, 1, 1, var_type::Double, 1, 0},
    {"Температура подающей", "", 0, 2, 36, 4, 1, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Температура обратной", "", 0, 2, 40, 4, 1, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Разность температур", "", 0, 2, 44, 4, 1, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Внешняя температура", "", 0, 2, 48, 4, 1, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Наработка", "", 1, 2, 52, 4, 1, 0, 14, 2, 2, var_type::Double, 1, 0},
    {"Время работы без ошибок", "", 1, 2, 56, 4, 1, 0, 14, 2, 2, var_type::Double, 1, 0},
    {"Доп. вход 1", "", 1, 2, 60, 8, 1, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Доп. вход 2", "", 1, 2, 68, 8, 1, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Маска принятых данных", "", 3, 1, 76, 3, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
// The meter answers one request: every row is in group 0.
constexpr uint8_t kSoloSelectGroups[std::size(kSoloSelectRows)] = {};

constexpr TParameterRow kPulsSTKRows[] = {
    {"Серийный номер", "", 3, 0, 0, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код версии", "", 3, 1, 4, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код типа прибора", "", 3, 1, 5, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Статус (код ошибки)", "", 3, 1, 6, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата", "Dt", 3, 0, 7, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время", "Tm", 3, 0, 10, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Энергия нагрева", "", 1, 2, 12, 8, 1, 0, 2, 7, 7, var_type::Double, 1, 0},
    {"Энергия охлаждения", "", 1, 2, 20, 8, 1, 0, 2, 7, 7, var_type::Double, 1, 0},
    {"Объем", "", 1, 2, 28, 8, 1, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Мощность", "", 0, 2, 36, 4, 0, 0, 8, 1, 1, var_type::Double, 1, 0},
    {"Расход", "", 0, 2, 40, 4, 1, 0, 6, 1, 1, var_type::Double, 1, 0},
    {"Температура подающей", "", 0, 2, 44, 4, 1, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Температура обратной", "", 0, 2, 48, 4, 1, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Битовая маска принятых данных", "", 3, 1, 52, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
// Sizing the map by the row table gives a new row its entry without further work, and the empty
// braces set it to group 0.
constexpr uint8_t kPulsSTKGroups[std::size(kPulsSTKRows)] = {};

constexpr unsigned kAddressingByte = 1;
constexpr unsigned kSecondaryAddressingBit = 7;
// Bytes 6 to 13 hold the parts of an M-Bus secondary address side by side: four for the serial
// number, two for the manufacturer, one each for version and medium. Two digits per byte limit the
// serial number to 99999999.
constexpr TSettingsField kSerialNumber{.At = 6, .Size = 4, .Encoding = 0};  // eight BCD digits
constexpr unsigned kManufacturerByte = 10;
constexpr unsigned kDeviceVersionByte = 12;
constexpr unsigned kMediumByte = 13;

}  // namespace

// The preset begins at byte 10 and its eight hex characters fill bytes 10 to 13. In M-Bus, FF in
// these places is a wildcard, so the serial number alone selects the meter. GetDeviceVersion and
// GetMediumCode then return 255, which means any and is not a real code.
constinit const TAdapterClassInfo TSoloSelectClass = {
    .Name = "TSoloSelect",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TSoloSelect>,
    .Caption = "Тепловычислитель SonoSelect 10",
    .Rows = kSoloSelectRows,
    .Groups = kSoloSelectGroups,
    .Link = {.Timeout = 10, .FrameFormat = 2, .Speed = 7},
    // Manufacturer, version and medium: any.
    .Settings = {kManufacturerByte, "FFFFFFFF"},
};
// No preset is listed here, so the wildcards of the entry above are not set by this one.
constinit const TAdapterClassInfo TPulsSTKClass = {
    .Name = "TPulsSTK",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TPulsSTK>,
    .Caption = "Тепловычислитель Пульс СТК",
    .Rows = kPulsSTKRows,
    .Groups = kPulsSTKGroups,
    .Link = {.Timeout = 16, .FrameFormat = 2, .Speed = 7},
};

// GetAddress takes its choice of address from this bit.
bool TMBusSecondaryAddressAdapter::GetSecondaryAddressing() const {
  return GetSettingsBit(kAddressingByte, kSecondaryAddressingBit);
}

void TMBusSecondaryAddressAdapter::SetSecondaryAddressing(bool value) {
  SetSettingsBit(kAddressingByte, kSecondaryAddressingBit, value);
}

// The largest eight-digit number fits in 32 bits, so the cast loses nothing.
uint32_t TMBusSecondaryAddressAdapter::GetSerialNumber() const {
  return static_cast<uint32_t>(ReadSettingsNumber(kSerialNumber));
}

// The caption is refreshed after the write, and only if the write reports success, so a failed one
// leaves it as it was.
void TMBusSecondaryAddressAdapter::SetSerialNumber(uint32_t value) {
  if (WriteSettingsNumber(kSerialNumber, value)) UpdateCaption();
}

// Two bytes wide, 10 and 11; a third would take in the device version.
int TMBusSecondaryAddressAdapter::GetManufacturerCode() const {
  return static_cast<int>(ReadSetting(kManufacturerByte, 1, 2));
}

void TMBusSecondaryAddressAdapter::SetManufacturerCode(int value) { WriteSetting(kManufacturerByte, 1, 2, value); }

int TMBusSecondaryAddressAdapter::GetDeviceVersion() const { return GetSettingsByte(kDeviceVersionByte); }

void TMBusSecondaryAddressAdapter::SetDeviceVersion(int value) { WriteSetting(kDeviceVersionByte, 1, 1, value); }

int TMBusSecondaryAddressAdapter::GetMediumCode() const { return GetSettingsByte(kMediumByte); }

void TMBusSecondaryAddressAdapter::SetMediumCode(int value) { WriteSetting(kMediumByte, 1, 1, value); }

// With secondary addressing on and serial number 12345678 stored, the result is 12345678;
// manufacturer, version and medium are not part of it. Otherwise the parent's address is used. The
// call must name the parent class, since a plain GetAddress() would call this method again without
// end.
uint32_t TMBusSecondaryAddressAdapter::GetAddress() const {
  return GetSecondaryAddressing() ? GetSerialNumber() : TOkv33042SeriesAdapter::GetAddress();
}
