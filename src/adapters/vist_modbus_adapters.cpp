// The VIST heat calculator over Modbus: 25 rows of a 158-byte answer, its
// password and heat system in the settings block (layout in
// vist_modbus_adapters.h), and the request mask its driver expects.
//
// Rows one per line, columns in the order of TParametersAdapter::AddParameter
// (name, code, format, encoding, offset, size, in settings, selected,
// quantity, unit shown, unit device, variant type, scale, counter range), then
// the request-group map, then the class info and the accessors.
#include "adapters/vist_modbus_adapters.h"

#include "common/hex_text.h"

namespace {

constexpr TParameterRow kVISTModbusRows[] = {
    {"Время", "Tm", 3, 0, 0, 3, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата", "Dt", 3, 0, 3, 3, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Тепловая энергия", "", 1, 2, 6, 8, 1, 0, 2, 7, 7, var_type::Double, 1, 0},
    {"Объем 1", "", 1, 2, 14, 8, 1, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Объем 2", "", 1, 2, 22, 8, 1, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Объем 3", "", 1, 2, 30, 8, 1, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Масса 1", "", 1, 2, 38, 8, 1, 0, 4, 1, 1, var_type::Double, 1, 0},
    {"Масса 2", "", 1, 2, 46, 8, 1, 0, 4, 1, 1, var_type::Double, 1, 0},
    {"Масса 3", "", 1, 2, 54, 8, 1, 0, 4, 1, 1, var_type::Double, 1, 0},
    {"Наработка", "", 1, 2, 62, 8, 1, 0, 14, 2, 2, var_type::Double, 1, 0},
    {"Тепловая мощность", "", 0, 2, 70, 8, 1, 0, 8, 13, 13, var_type::Double, 1, 0},
    {"Объемный расход 1", "", 0, 2, 78, 8, 1, 0, 6, 1, 1, var_type::Double, 1, 0},
    {"Объемный расход 2", "", 0, 2, 86, 8, 1, 0, 6, 1, 1, var_type::Double, 1, 0},
    {"Объемный расход 3", "", 0, 2, 94, 8, 1, 0, 6, 1, 1, var_type::Double, 1, 0},
    {"Массовый расход 1", "", 0, 2, 102, 8, 1, 0, 6, 3, 3, var_type::Double, 1, 0},
    {"Массовый расход 2", "", 0, 2, 110, 8, 1, 0, 6, 3, 3, var_type::Double, 1, 0},
    {"Массовый расход 3", "", 0, 2, 118, 8, 1, 0, 6, 3, 3, var_type::Double, 1, 0},
    {"Код ошибки", "", 3, 1, 126, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Температура 1", "", 0, 2, 130, 4, 1, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Температура 2", "", 0, 2, 134, 4, 1, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Температура 3", "", 0, 2, 138, 4, 1, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Температура 4", "", 0, 2, 142, 4, 1, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Давление 1", "", 0, 2, 146, 4, 1, 0, 7, 3, 3, var_type::Double, 1, 0},
    {"Давление 2", "", 0, 2, 150, 4, 1, 0, 7, 3, 3, var_type::Double, 1, 0},
    {"Давление 3", "", 0, 2, 154, 4, 1, 0, 7, 3, 3, var_type::Double, 1, 0},
};
// Time and date group 0; energy, volumes, masses and operating time group 1;
// the error code group 2; power, flows and temperatures group 3; pressures group 6.
constexpr uint8_t kVISTModbusGroups[] = {0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 3, 3, 3,
                                         3, 3, 3, 3, 2, 3, 3, 3, 3, 6, 6, 6};

constexpr unsigned kPasswordByte = 1;
constexpr unsigned kPasswordSize = 3;
constexpr unsigned kSystemNumberByte = 4;

// Rows the driver's register bytes depend on.
constexpr int kHeatEnergyRow = 2;
constexpr int kOperatingTimeRow = 9;
constexpr int kHeatPowerRow = 10;

// Any row of first..last in the low 32 bits of the mask.
bool AnyRow(uint64_t mask, int first, int last) {
  const auto low = static_cast<uint32_t>(mask);
  for (int i = first; i <= last; ++i)
    if ((low >> i & 1) != 0) return true;
  return false;
}

}  // namespace

constinit const TAdapterClassInfo TVISTModbusClass = {
    .Name = "TVISTModbus",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TVISTModbus>,
    .Caption = "Тепловычислитель ВИС.Т (Modbus)",
    .Rows = kVISTModbusRows,
    .Groups = kVISTModbusGroups,
    .Link = {.Timeout = 6, .Speed = 5},
};

std::string TVISTModbus::MaskToHex(uint64_t mask) const {
  const std::string text = TOkv33042SeriesAdapter::MaskToHex(mask);
  uint8_t a = hex::ByteAt(text, 0).value_or(0);
  uint8_t b = 0;
  if (AnyRow(mask, kHeatEnergyRow, kHeatEnergyRow)) b = 0x05;
  if (AnyRow(mask, kOperatingTimeRow, kOperatingTimeRow)) b |= 0x04;
  if (AnyRow(mask, 2, 8)) b |= 0x03;  // energy, volumes, masses
  if (AnyRow(mask, kHeatPowerRow, kHeatPowerRow)) a |= 0x80;
  if (AnyRow(mask, 11, 13)) a |= 0x10;  // volume flows
  if (AnyRow(mask, 14, 16)) a |= 0x20;  // mass flows
  return hex::Byte(a) + hex::Byte(b) + text.substr(4);
}

int TVISTModbus::GetPassword() const { return static_cast<int>(ReadSetting(kPasswordByte, 1, kPasswordSize)); }

void TVISTModbus::SetPassword(int value) { WriteSetting(kPasswordByte, 1, kPasswordSize, value); }

int TVISTModbus::GetSystemNumber() const { return GetSettingsByte(kSystemNumberByte); }

void TVISTModbus::SetSystemNumber(int value) { WriteSetting(kSystemNumberByte, 1, 1, value); }
