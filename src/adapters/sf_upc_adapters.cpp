// TMK-N (over Modbus) and SF-UPC heat calculators and the heating-system
// controller. Tables only, but for the SF-UPC's group number and device type
// at settings bytes 0 and 1 (a new adapter has both 0). Addresses are NetAddr.
//
// Rows one per line, columns in the order of TParametersAdapter::AddParameter
// (name, code, format, encoding, offset, size, in settings, selected,
// quantity, unit shown, unit device, variant type, scale, counter range), then
// the request-group maps, then the class infos and the accessors.
#include "adapters/sf_upc_adapters.h"

namespace {

// The 8-byte rows are 64-bit counters, least significant byte first, shown
// multiplied by their scale.
constexpr TParameterRow kTMK_HRows[] = {
    {"Дата/время", "", 3, 0, 0, 5, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата/время начала счета", "", 3, 0, 5, 5, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Версия", "", 3, 1, 10, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Номер прибора", "", 3, 1, 12, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код схемы теплопотребления", "", 3, 1, 14, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Тепловая энергия 1", "", 1, 1, 16, 8, 0, 0, 2, 7, 7, var_type::Double, 1e-07, 0},
    {"Тепловая энергия 2", "", 1, 1, 24, 8, 0, 0, 2, 7, 7, var_type::Double, 1e-07, 0},
    {"Тепловая мощность 1", "", 0, 1, 32, 8, 0, 0, 8, 13, 13, var_type::Double, 1e-05, 0},
    {"Тепловая мощность 2", "", 0, 1, 40, 8, 0, 0, 8, 13, 13, var_type::Double, 1e-05, 0},
    {"Масса 1", "", 1, 1, 48, 8, 0, 0, 4, 1, 1, var_type::Double, 1e-06, 0},
    {"Масса 2", "", 1, 1, 56, 8, 0, 0, 4, 1, 1, var_type::Double, 1e-06, 0},
    {"Масса 3", "", 1, 1, 64, 8, 0, 0, 4, 1, 1, var_type::Double, 1e-06, 0},
    {"Масса 4", "", 1, 1, 72, 8, 0, 0, 4, 1, 1, var_type::Double, 1e-06, 0},
    {"Объем 5", "", 1, 1, 80, 8, 0, 0, 3, 0, 0, var_type::Double, 1e-06, 0},
    {"Массовый расход 1", "", 1, 1, 88, 8, 0, 0, 6, 3, 3, var_type::Double, 0.0001, 0},
    {"Массовый расход 2", "", 1, 1, 96, 8, 0, 0, 6, 3, 3, var_type::Double, 0.0001, 0},
    {"Массовый расход 3", "", 1, 1, 104, 8, 0, 0, 6, 3, 3, var_type::Double, 0.0001, 0},
    {"Массовый расход 4", "", 1, 1, 112, 8, 0, 0, 6, 3, 3, var_type::Double, 0.0001, 0},
    {"Объемный расход 5", "", 1, 1, 120, 8, 0, 0, 6, 1, 1, var_type::Double, 0.0001, 0},
    {"Время безаварийной работы 1", "", 1, 1, 128, 4, 0, 0, 14, 1, 1, var_type::Double, 1, 0},
    {"Время безаварийной работы 2", "", 1, 1, 132, 4, 0, 0, 14, 1, 1, var_type::Double, 1, 0},
    {"Время безаварийной работы Кхв", "", 1, 1, 136, 4, 0, 0, 14, 1, 1, var_type::Double, 1, 0},
    {"Давление 1", "", 0, 1, 140, 2, 0, 0, 7, 3, 3, var_type::Double, 0.1, 0},
    {"Давление 2", "", 0, 1, 142, 2, 0, 0, 7, 3, 3, var_type::Double, 0.1, 0},
    {"Давление 3", "", 0, 1, 144, 2, 0, 0, 7, 3, 3, var_type::Double, 0.1, 0},
    {"Давление 4", "", 0, 1, 146, 2, 0, 0, 7, 3, 3, var_type::Double, 0.1, 0},
    {"Давление 5", "", 0, 1, 148, 2, 0, 0, 7, 3, 3, var_type::Double, 0.1, 0},
    {"Температура 1", "", 0, 1, 150, 2, 0, 0, 5, 0, 0, var_type::Double, 0.1, 0},
    {"Температура 2", "", 0, 1, 152, 2, 0, 0, 5, 0, 0, var_type::Double, 0.1, 0},
    {"Температура 3", "", 0, 1, 154, 2, 0, 0, 5, 0, 0, var_type::Double, 0.1, 0},
    {"Температура 4", "", 0, 1, 156, 2, 0, 0, 5, 0, 0, var_type::Double, 0.1, 0},
    {"Температура 5", "", 0, 1, 158, 2, 0, 0, 5, 0, 0, var_type::Double, 0.1, 0},
    {"Нештатные ситуации 1", "", 3, 1, 160, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Нештатные ситуации 2", "", 3, 1, 162, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Нештатные ситуации 3", "", 3, 1, 164, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Нештатные ситуации 4", "", 3, 1, 166, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Нештатные ситуации 5", "", 3, 1, 168, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
// The empty initialiser zeroes the array, so all rows are in request group 0. It also gives the
// compiler nothing to count, hence the written length, which must be raised by hand with each row
// added above.
constexpr uint8_t kTMK_HGroups[37] = {};

// An 85-byte record without gaps: identification and status in bytes 0-8, date and time in 9-13,
// measurements from 14. The two temperatures take 4 bytes and the other measurements 7, so extra
// volume n starts at 57 + 7(n - 1), which is 78 for n = 4. Scale is 1 and the shown unit equals
// the device unit in each row, so the table itself asks for no conversion. The device type code in
// row 3 is read from the answer; it is not the settings byte that GetDeviceType returns.
constexpr TParameterRow kSafitSF_UPCRows[] = {
    {"Серийный номер", "SN", 3, 0, 0, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Идентификатор производителя", "ID", 3, 0, 4, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Версия прибора", "", 3, 0, 6, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код типа прибора", "", 3, 1, 7, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Статус (код ошибки)", "", 3, 1, 8, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата", "Dt", 3, 0, 9, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время", "Tm", 3, 0, 12, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Энергия", "", 1, 2, 14, 7, 0, 0, 2, 7, 7, var_type::Double, 1, 0},
    {"Объем", "", 1, 2, 21, 7, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Температура подающей", "", 0, 2, 28, 4, 0, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Температура обратной", "", 0, 2, 32, 4, 0, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Расход", "", 0, 2, 36, 7, 0, 0, 6, 1, 1, var_type::Double, 1, 0},
    {"Мощность", "", 0, 2, 43, 7, 0, 0, 8, 1, 1, var_type::Double, 1, 0},
    {"Наработка", "", 1, 2, 50, 7, 0, 0, 14, 2, 2, var_type::Double, 1, 0},
    {"Доп. объем 1", "", 1, 2, 57, 7, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Доп. объем 2", "", 1, 2, 64, 7, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Доп. объем 3", "", 1, 2, 71, 7, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Доп. объем 4", "", 1, 2, 78, 7, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
};
// One zero per row, as for the table before: the 18 rows are all in group 0, and the length has to
// follow the row count.
constexpr uint8_t kSafitSF_UPCGroups[18] = {};

// Temperatures are signed words in half degrees.
constexpr TParameterRow kCSHRows[] = {
    {"Температура 1", "", 0, 3, 0, 2, 0, 0, 5, 0, 0, var_type::Double, 0.5, 0},
    {"Температура 2", "", 0, 3, 2, 2, 0, 0, 5, 0, 0, var_type::Double, 0.5, 0},
    {"Температура 3", "", 0, 3, 4, 2, 0, 0, 5, 0, 0, var_type::Double, 0.5, 0},
    {"Температура 4", "", 0, 3, 6, 2, 0, 0, 5, 0, 0, var_type::Double, 0.5, 0},
    {"Температура 5", "", 0, 3, 8, 2, 0, 0, 5, 0, 0, var_type::Double, 0.5, 0},
    {"Температура 6", "", 0, 3, 10, 2, 0, 0, 5, 0, 0, var_type::Double, 0.5, 0},
    {"Температура 7", "", 0, 3, 12, 2, 0, 0, 5, 0, 0, var_type::Double, 0.5, 0},
    {"Температура 8", "", 0, 3, 14, 2, 0, 0, 5, 0, 0, var_type::Double, 0.5, 0},
    {"Температура на улице", "", 0, 3, 16, 2, 0, 0, 5, 0, 0, var_type::Double, 0.5, 0},
    {"Температура смеси", "", 0, 3, 18, 2, 0, 0, 5, 0, 0, var_type::Double, 0.5, 0},
    {"Температура обратки", "", 0, 3, 20, 2, 0, 0, 5, 0, 0, var_type::Double, 0.5, 0},
    {"Температура вычисленная", "", 0, 3, 22, 2, 0, 0, 5, 0, 0, var_type::Double, 0.5, 0},
    {"Время включения регулятора", "", 3, 1, 24, 2, 0, 0, 14, 1, 1, var_type::Integer, 1, 0},
    {"Режим работы клапана", "", 3, 1, 26, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Текущее время регулятора", "", 3, 1, 27, 1, 0, 0, 14, 1, 1, var_type::Integer, 1, 0},
    {"Счетчик времени интегрирования", "", 3, 1, 28, 1, 0, 0, 14, 1, 1, var_type::Integer, 1, 0},
    {"Статус системы отопления", "", 3, 1, 29, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
// Two requests share one run of offsets. Rows 0-7, the numbered temperatures, are group 0 and
// cover bytes 0-15; rows 8-16 are group 1 and cover bytes 16-29. Offsets don't restart at the
// second group: its first row, the outdoor temperature, has offset 16. As an example of the scale,
// a stored word of -10 is shown as -5 degrees and 43 as 21.5.
constexpr uint8_t kCSHGroups[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1};

// Each index is shared by a getter and its setter, so the two can't drift apart. Changing it would
// make settings that are already stored read from the wrong place.
constexpr unsigned kGroupNumberByte = 0;
// Must differ from the group number's index, or setting one value would overwrite the other.
constexpr unsigned kDeviceTypeByte = 1;

}  // namespace

// There is no Construct, as this class adds no accessors to its parent's. In the table a raw
// 25000000 in "Тепловая энергия 1" is shown as 2.5 by the scale 1e-07. Link names only the members
// that differ from their defaults, and designated initialisers must keep the order in which the
// structure declares its members, so a new one can't simply be appended.
constinit const TAdapterClassInfo TTMK_HClass = {
    .Name = "TTMK_H",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Caption = "Тепловычислитель ТМК-Н ModBus",
    .Rows = kTMK_HRows,
    .Groups = kTMK_HGroups,
    .Link = {.Timeout = 60, .Retries = 10, .InterfaceKind = 1, .Speed = 2},
};
// The only one of the three classes with a Construct: its objects must really be of type
// TSafitSF_UPC, because the group number and device type accessors are declared there. No Settings
// are given, so both bytes start at 0.
constinit const TAdapterClassInfo TSafitSF_UPCClass = {
    .Name = "TSafitSF_UPC",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TSafitSF_UPC>,
    .Caption = "Тепловычислитель SF-UPC",
    .Rows = kSafitSF_UPCRows,
    .Groups = kSafitSF_UPCGroups,
    .Link = {.Timeout = 40, .FrameFormat = 2, .Speed = 4},
};
// Tables alone describe this controller, as with the TMK-N; what differs is that its map splits
// the rows into two requests. Retries, interface kind and frame format are left at the defaults of
// Link.
constinit const TAdapterClassInfo TCSHClass = {
    .Name = "TCSH",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Caption = "Контроллер системы отопления",
    .Rows = kCSHRows,
    .Groups = kCSHGroups,
    .Link = {.Timeout = 10, .Speed = 4},
};

// The stored byte widened to int, so the result is 0-255 and never negative.
int TSafitSF_UPC::GetGroupNumber() const { return GetSettingsByte(kGroupNumberByte); }

// The parameter is a single byte, so a wider argument is cut to its low 8 bits before the body
// runs: 260 arrives as 4. A caller holding a larger integer type has to check the range first, as
// no failure is reported here.
void TSafitSF_UPC::SetGroupNumber(uint8_t value) { SetSettingsByte(kGroupNumberByte, value); }

// Reads the configured type from the settings, again 0-255; it does not consult the type code in
// the device's answer.
int TSafitSF_UPC::GetDeviceType() const { return GetSettingsByte(kDeviceTypeByte); }

// Stores byte 1 only and leaves the group number in byte 0 as it is. The argument narrows to 8
// bits just as in SetGroupNumber, and no value is refused.
void TSafitSF_UPC::SetDeviceType(uint8_t value) { SetSettingsByte(kDeviceTypeByte, value); }
