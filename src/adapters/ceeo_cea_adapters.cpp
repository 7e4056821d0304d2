// СЭЭО1/СЭЭТ meters (textual address, start or working speed) and the СЭА-102
// and СЭА-32 meters (numeric password).
#include "adapters/ceeo_cea_adapters.h"

namespace {

// name, code, format, encoding, offset, size, in settings, selected,
// quantity, unit shown, unit device, var type, scale, counter range
constexpr TParameterRow kCEEORows[] = {
    {"Фабричный номер счетчика", "", 3, 0, 0, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время", "Tm", 3, 0, 4, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата", "Dt", 3, 0, 7, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код ошибки", "", 3, 0, 10, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Версия прошивки счетчика", "", 3, 0, 11, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Статус календаря", "", 3, 0, 13, 3, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Энергия - Сумма тарифов", "", 1, 2, 16, 6, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Энергия - Тариф A", "", 1, 2, 22, 6, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Энергия – Тариф B", "", 1, 2, 28, 6, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Энергия – Тариф C", "", 1, 2, 34, 6, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Энергия – Тариф D", "", 1, 2, 40, 6, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Pmax (в текущем периоде)", "", 3, 2, 46, 5, 1, 0, 8, 1, 1, var_type::Double, 1, 0},
    {"Порог договорной мощности", "", 3, 2, 51, 5, 1, 0, 8, 1, 1, var_type::Double, 1, 0},
    {"Сумма превышенной мощности", "", 3, 2, 56, 6, 1, 0, 8, 1, 1, var_type::Double, 1, 0},
    {"Кол-во превышений мощности", "", 3, 0, 62, 3, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Суммарная мощность", "", 3, 2, 65, 6, 1, 0, 8, 1, 1, var_type::Double, 1, 0},
    {"Флаги непринятых параметров", "", 3, 1, 71, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
};

// Numbering starts at 1, so for the first 15 rows the group is the row index plus one: row 6, the
// energy total, is group 7. Each of those rows can be selected separately. The last two rows,
// total power and the flags, leave that rule and share group 37, so selecting either one selects
// the same group.
constexpr uint8_t kCEEOGroups[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 37, 37};

// The eight tariffs are 5 bytes each, tariff n at 14 + 5 * (n - 1): tariff 4 starts at 29, and the
// power follows at 54. The time comes before the day of week and the date, unlike in the CE
// group-request tables, so offsets must not be copied from there.
constexpr TParameterRow kCEA102Rows[] = {
    {"Серийный номер", "", 3, 1, 0, 3, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Версия ПО счетчика", "", 3, 1, 3, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время", "Tm", 3, 0, 4, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"День недели", "", 3, 0, 7, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата", "Dt", 3, 0, 8, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Регистр флагов", "", 3, 1, 11, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код ошибки", "", 3, 1, 13, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Энергия тариф 1", "", 1, 2, 14, 5, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Энергия тариф 2", "", 1, 2, 19, 5, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Энергия тариф 3", "", 1, 2, 24, 5, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Энергия тариф 4", "", 1, 2, 29, 5, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Энергия тариф 5", "", 1, 2, 34, 5, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Энергия тариф 6", "", 1, 2, 39, 5, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Энергия тариф 7", "", 1, 2, 44, 5, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Энергия тариф 8", "", 1, 2, 49, 5, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Текущая мощность", "", 3, 2, 54, 4, 1, 0, 8, 0, 0, var_type::Double, 1, 0},
};

// Sixteen entries for sixteen rows, in five groups. Time, day of week and date are one group, and
// all eight tariffs are group 4, so a single tariff cannot be requested alone.
constexpr uint8_t kCEA102Groups[] = {1, 1, 2, 2, 2, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 5};
}  // namespace

// Key is the name under which a deployment stores its value; renaming it would leave values
// already stored under the old name unread. The header's extern declaration gives this const
// object external linkage.
constinit const TMeterPasswordSetting CEA102Password = {
    .Key = "CEA102Password",
    .ShippedValue = "",
};

// ---- Class infos ------------------------------------------------------------

constinit const TAdapterClassInfo TCEEOClass = {
    .Name = "TCEEO",
    .Parent = &TISKRABaseClass,
    .Construct = ConstructAdapter<TCEEO>,
    .Caption = "Эл. сч. СЭЭО1/СЭЭТx",
    .Rows = kCEEORows,
    .Groups = kCEEOGroups,
    .Link = {.Timeout = 200, .Speed = 10},
};
// The Password pointer ties the setting to this class; its value reaches the adapter as decimal
// text through ApplyDefaultPassword. The timeout is 40 against 200 for the СЭЭО entry, at the same
// Speed value.
constinit const TAdapterClassInfo TCEA_102Class = {
    .Name = "TCEA_102",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TCEA_102>,
    .Caption = "Эл. сч. СЭА-102",
    .Rows = kCEA102Rows,
    .Groups = kCEA102Groups,
    .Link = {.Timeout = 40, .Speed = 10},
    .Password = &CEA102Password,
};
// Changes only name and caption. Rows, groups, link values and the password setting are those of
// the СЭА-102, so any edit to that entry affects this meter too.
constinit const TAdapterClassInfo TCEA_32Class = {
    .Name = "TCEA_32",
    .Parent = &TCEA_102Class,
    .Caption = "Эл. сч. СЭА-32",
};

// Turns the decimal text into the same three-byte field that GetPassword and SetPassword use. For
// example "300" is 0x12C and is stored as 2C 01 00, after which GetPassword returns 300. Three
// bytes hold at most 16777215, so not every eight-digit number fits.
void TCEA_102::ApplyDefaultPassword(std::string_view password) { WriteMeterPasswordDecimal(*this, kPassword, password); }
