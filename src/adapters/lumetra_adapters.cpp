// The maker's own Lumetra EE-1 meter, read over Modbus. Its code lies above
// 252: the framework writes its sub-driver number (9) into settings byte 0.
// The address is NetAddr; no password, no settings of its own.
#include "adapters/adapter_classes.h"
#include "adapters/series_adapter.h"

namespace {

// name, code, format, encoding, offset, size, in settings, selected,
// quantity, unit shown, unit device, var type, scale, counter range
// The tariff "Т" of the names is Cyrillic, the tags' "T" Latin; two tags
// repeat, as a tag keeps two characters.
constexpr TParameterRow kLumetraRows[] = {
    {"Серийный номер", "", 3, 1, 0, 4, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Статус", "", 0, 1, 4, 4, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Регистр флагов", "", 0, 1, 8, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Лимит энергии", "", 3, 1, 10, 2, 0, 0, 2, 9, 9, var_type::Integer, 1, 0},
    {"Лимит мощности", "", 3, 1, 12, 2, 1, 0, 8, 9, 9, var_type::Integer, 1, 0},
    {"Время", "Tm", 3, 0, 14, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата", "Dt", 3, 0, 17, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Регистр управления АСУНО", "", 0, 1, 20, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Напряжение", "", 0, 1, 22, 2, 1, 0, 11, 0, 0, var_type::Double, 0.01, 0},
    {"Ток фазы", "I", 0, 1, 24, 2, 1, 0, 10, 0, 0, var_type::Double, 0.001, 0},
    {"Ток нуля", "In", 0, 1, 26, 2, 1, 0, 10, 0, 0, var_type::Double, 0.001, 0},
    {"Частота", "f", 0, 1, 28, 2, 1, 0, 13, 0, 0, var_type::Double, 0.01, 0},
    {"Коэффициент мощности", "", 0, 1, 30, 2, 0, 0, 0, 0, 0, var_type::Double, 0.001, 0},
    {"Активная мощность", "P", 0, 3, 32, 2, 1, 0, 8, 1, 1, var_type::Double, 0.001, 0},
    {"Реактивная мощность", "Q", 0, 3, 34, 2, 1, 0, 8, 5, 5, var_type::Double, 0.001, 0},
    {"Полная мощность", "S", 0, 1, 36, 2, 1, 0, 8, 9, 9, var_type::Double, 0.001, 0},
    {"Энергия активная +", "Es", 1, 1, 38, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Активная+ энергия Т1", "T1", 1, 1, 42, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Активная+ энергия Т2", "T2", 1, 1, 46, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Активная+ энергия Т3", "T3", 1, 1, 50, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Активная+ энергия Т4", "T4", 1, 1, 54, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Энергия активная -", "Es", 1, 1, 58, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Активная- энергия Т1", "T1", 1, 1, 62, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Активная- энергия Т2", "T2", 1, 1, 66, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Активная- энергия Т3", "T3", 1, 1, 70, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Активная- энергия Т4", "T4", 1, 1, 74, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Энергия реактивная +", "", 1, 1, 78, 4, 0, 0, 2, 13, 13, var_type::Double, 0.01, 0},
    {"Реактивная+ энергия Т1", "", 1, 1, 82, 4, 0, 0, 2, 13, 13, var_type::Double, 0.01, 0},
    {"Реактивная+ энергия Т2", "", 1, 1, 86, 4, 0, 0, 2, 13, 13, var_type::Double, 0.01, 0},
    {"Реактивная+ энергия Т3", "", 1, 1, 90, 4, 0, 0, 2, 13, 13, var_type::Double, 0.01, 0},
    {"Реактивная+ энергия Т4", "", 1, 1, 94, 4, 0, 0, 2, 13, 13, var_type::Double, 0.01, 0},
    {"Энергия реактивная -", "", 1, 1, 98, 4, 0, 0, 2, 13, 13, var_type::Double, 0.01, 0},
    {"Реактивная- энергия Т1", "", 1, 1, 102, 4, 0, 0, 2, 13, 13, var_type::Double, 0.01, 0},
    {"Реактивная- энергия Т2", "", 1, 1, 106, 4, 0, 0, 2, 13, 13, var_type::Double, 0.01, 0},
    {"Реактивная- энергия Т3", "", 1, 1, 110, 4, 0, 0, 2, 13, 13, var_type::Double, 0.01, 0},
    {"Реактивная- энергия Т4", "", 1, 1, 114, 4, 0, 0, 2, 13, 13, var_type::Double, 0.01, 0},
};
constexpr uint8_t kLumetraGroups[] = {0, 0, 0, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 6, 6, 6, 6, 6};

}  // namespace

constinit const TAdapterClassInfo TLumetra_ModbusClass = {
    .Name = "TLumetra_Modbus",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Caption = "Эл. сч. OKV-3304.5 Lumetra EE-1",
    .Rows = kLumetraRows,
    .Groups = kLumetraGroups,
    .Link = {.Timeout = 4, .Speed = 5},
};
