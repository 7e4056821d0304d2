// VTE heat calculators: the base of the VTE classes, ВТЭ-1К3 and ВТЭ-1П. The
// settings layout is in vte_adapters.h. Group 0 of each map gathers the
// calculator's configuration values, group 1 its measured values.
//
// Rows one per line, columns in the order of TParametersAdapter::AddParameter
// (name, code, format, encoding, offset, size, in settings, selected,
// quantity, unit shown, unit device, variant type, scale, counter range), then
// the request-group map (one group per row), then the class infos, then the
// accessors. A class info states only what differs from its parent.
#include "adapters/vte_adapters.h"

#include "common/hex_text.h"

namespace {

// The answer is 42 bytes long, each row starting where the one before it ends: the error code, one
// byte at offset 41, is the last. Temperatures 1 to 3 are two-byte numbers with a scale of 0.01,
// so a raw 6543 stands for 65.43, while the cold water temperature is a single byte with scale 1.
constexpr TParameterRow kVTERows[] = {
    {"Вес импульса первого расходомера", "", 3, 1, 0, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Вес импульса второго расходомера", "", 3, 1, 2, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Вес импульса третьего расходомера", "", 3, 1, 4, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Вес импульса электросчетчика", "", 3, 1, 6, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Тип системы отопления", "", 3, 1, 8, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Температура холодной воды", "", 0, 1, 9, 1, 0, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Тепловая энергия", "", 1, 2, 10, 5, 0, 0, 2, 7, 7, var_type::Double, 1, 0},
    {"Температура 1", "t1", 0, 1, 15, 2, 0, 0, 5, 0, 0, var_type::Double, 0.01, 0},
    {"Температура 2", "t2", 0, 1, 17, 2, 0, 0, 5, 0, 0, var_type::Double, 0.01, 0},
    {"Температура 3", "t3", 0, 1, 19, 2, 0, 0, 5, 0, 0, var_type::Double, 0.01, 0},
    {"Объем 1", "V1", 1, 2, 21, 5, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Объем 2", "V2", 1, 2, 26, 5, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Объем 3", "V3", 1, 2, 31, 5, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Электроэнергия", "", 1, 2, 36, 5, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Код ошибки", "", 3, 1, 41, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
// Rows 0 to 5 form group 0 with offsets 0 to 9, rows 6 to 14 group 1 with offsets 10 to 41. The
// entries match the rows by position only, so the first 1 has to stay at the thermal energy row.
constexpr uint8_t kVTEGroups[] = {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1};

// Two heating systems: in the name suffixes the first digit numbers the
// system, the second the flow meter or pipe; "хв" marks cold water.
constexpr TParameterRow kVTE_1PRows[] = {
    {"Вес импульса расходомера 11", "", 3, 2, 0, 4, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Вес импульса расходомера 12", "", 3, 2, 4, 4, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Вес импульса расходомера 13", "", 3, 2, 8, 4, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Вес импульса расходомера 21", "", 3, 2, 12, 4, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Вес импульса расходомера 22", "", 3, 2, 16, 4, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Вес импульса расходомера 23", "", 3, 2, 20, 4, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Тип системы отопления 1", "", 3, 1, 24, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Тип системы отопления 2", "", 3, 1, 25, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Температура хол. воды сезон 1", "", 3, 1, 26, 1, 1, 0, 5, 0, 0, var_type::Integer, 1, 0},
    {"Температура хол. воды сезон 2", "", 3, 1, 27, 1, 1, 0, 5, 0, 0, var_type::Integer, 1, 0},
    {"Дата начала сезона 2", "", 3, 0, 28, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата окончания сезона 2", "", 3, 0, 30, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Флаг использования tхв сезона 2", "", 3, 0, 32, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Тепловая энергия 1", "", 1, 2, 33, 5, 0, 0, 2, 7, 7, var_type::Double, 1, 0},
    {"Тепловая энергия 2", "", 1, 2, 38, 5, 0, 0, 2, 7, 7, var_type::Double, 1, 0},
    {"Температура 11", "", 3, 2, 43, 5, 0, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Температура 12", "", 3, 2, 48, 5, 0, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Температура 1хв", "", 3, 2, 53, 5, 0, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Температура 21", "", 3, 2, 58, 5, 0, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Температура 22", "", 3, 2, 63, 5, 0, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Температура 2хв", "", 3, 2, 68, 5, 0, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Давление 11", "", 3, 2, 73, 5, 0, 0, 7, 2, 2, var_type::Double, 1, 0},
    {"Давление 12", "", 3, 2, 78, 5, 0, 0, 7, 2, 2, var_type::Double, 1, 0},
    {"Давление 21", "", 3, 2, 83, 5, 0, 0, 7, 2, 2, var_type::Double, 1, 0},
    {"Давление 22", "", 3, 2, 88, 5, 0, 0, 7, 2, 2, var_type::Double, 1, 0},
    {"Объем 11", "", 1, 2, 93, 5, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Объем 12", "", 1, 2, 98, 5, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Объем 13", "", 1, 2, 103, 5, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Объем 21", "", 1, 2, 108, 5, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Объем 22", "", 1, 2, 113, 5, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Объем 23", "", 1, 2, 118, 5, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Мгновенный объемный расход 11", "", 3, 2, 123, 5, 0, 0, 6, 1, 1, var_type::Double, 1, 0},
    {"Мгновенный объемный расход 12", "", 3, 2, 128, 5, 0, 0, 6, 1, 1, var_type::Double, 1, 0},
    {"Мгновенный объемный расход 13", "", 3, 2, 133, 5, 0, 0, 6, 1, 1, var_type::Double, 1, 0},
    {"Мгновенный объемный расход 21", "", 3, 2, 138, 5, 0, 0, 6, 1, 1, var_type::Double, 1, 0},
    {"Мгновенный объемный расход 22", "", 3, 2, 143, 5, 0, 0, 6, 1, 1, var_type::Double, 1, 0},
    {"Мгновенный объемный расход 23", "", 3, 2, 148, 5, 0, 0, 6, 1, 1, var_type::Double, 1, 0},
    {"Код ошибки системы 1", "", 3, 0, 153, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код ошибки системы 2", "", 3, 0, 154, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код ошибки аппаратуры", "", 3, 0, 155, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
// Thirteen configuration rows (offsets 0 to 32) are followed by 27 measured ones (offsets 33 to
// 155). The three error codes at the end are marked as settings rows like many of group 0, yet
// they belong to group 1 and are fetched with the measurements.
constexpr uint8_t kVTE_1PGroups[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

// Settings byte 0, the first two characters of the settings text. The address begins right behind
// it at byte 1, so the code cannot grow beyond one byte without moving the address.
constexpr unsigned kDeviceTypeByte = 0;

}  // namespace

// Descendants that state no Construct of their own are built as TVTEBase, which is how they all
// get the device type accessors. The address covers settings bytes 1 and 2, directly after the
// device type; a change of layout has to touch this entry, kDeviceTypeByte and the Settings texts
// of the descendants together.
constinit const TAdapterClassInfo TVTEBaseClass = {
    .Name = "TVTEBase",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TVTEBase>,
    .Abstract = true,
    .Link = {.Timeout = 20, .Speed = 5},
    .Address = {.At = 1, .Size = 2},
};
// Adds only what sets ВТЭ-1К3 apart; E3 fills settings byte 0 and is what GetDeviceType finds
// there until SetDeviceType replaces it.
constinit const TAdapterClassInfo TVTEClass = {
    .Name = "TVTE",
    .Parent = &TVTEBaseClass,
    .Caption = "Тепловычислитель ВТЭ-1К3",
    .Rows = kVTERows,
    .Groups = kVTEGroups,
    .Settings = "E3",
};
// Same link and address as ВТЭ-1К3, but a device type of its own, E5, that goes with the longer
// two-system answer of 156 bytes. Rows, map and code describe one device and have to be changed
// together.
constinit const TAdapterClassInfo TVTE_1PClass = {
    .Name = "TVTE_1P",
    .Parent = &TVTEBaseClass,
    .Caption = "Тепловычислитель ВТЭ-1П",
    .Rows = kVTE_1PRows,
    .Groups = kVTE_1PGroups,
    .Settings = "E5",
};

// Reads the adapter's own settings and not the class info, so a code stored by SetDeviceType is
// returned in place of the one the class started with.
int TVTEBase::GetDeviceType() const { return GetSettingsByte(kDeviceTypeByte); }

// Overwrites byte 0 alone and leaves the serial number in bytes 1 and 2 as it was. The parameter
// holds 0 to 255; a larger int is cut to its low byte at the call, so 0x1E5 would be stored as E5.
// Rows and map do not follow the new code: they stay those of the adapter's class.
void TVTEBase::SetDeviceType(uint8_t value) { SetSettingsByte(kDeviceTypeByte, value); }
