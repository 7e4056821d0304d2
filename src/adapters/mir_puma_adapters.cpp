// МИР С-03 and Пума-103 meters.
#include "adapters/mir_puma_adapters.h"

namespace {

// name, code, format, encoding, offset, size, in settings, selected,
// quantity, unit shown, unit device, var type, scale, counter range
// The power-factor rows of МИР С-03 start with a Latin "K".
constexpr TParameterRow kMirC03_1Rows[] = {
    {"Заводской номер", "", 3, 1, 0, 3, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время/Дата", "Tm", 3, 0, 3, 6, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"A1+", "", 1, 1, 9, 4, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"A1-", "", 1, 1, 13, 4, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"R1+", "", 1, 1, 17, 4, 1, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"R1-", "", 1, 1, 21, 4, 1, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"A2+", "", 1, 1, 25, 4, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"A2-", "", 1, 1, 29, 4, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"R2+", "", 1, 1, 33, 4, 1, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"R2-", "", 1, 1, 37, 4, 1, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"A3+", "", 1, 1, 41, 4, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"A3-", "", 1, 1, 45, 4, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"R3+", "", 1, 1, 49, 4, 1, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"R3-", "", 1, 1, 53, 4, 1, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"A4+", "", 1, 1, 57, 4, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"A4-", "", 1, 1, 61, 4, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"R4+", "", 1, 1, 65, 4, 1, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"R4-", "", 1, 1, 69, 4, 1, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"A5+", "", 1, 1, 73, 4, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"A5-", "", 1, 1, 77, 4, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"R5+", "", 1, 1, 81, 4, 1, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"R5-", "", 1, 1, 85, 4, 1, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"A6+", "", 1, 1, 89, 4, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"A6-", "", 1, 1, 93, 4, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"R6+", "", 1, 1, 97, 4, 1, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"R6-", "", 1, 1, 101, 4, 1, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"A7+", "", 1, 1, 105, 4, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"A7-", "", 1, 1, 109, 4, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"R7+", "", 1, 1, 113, 4, 1, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"R7-", "", 1, 1, 117, 4, 1, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"A8+", "", 1, 1, 121, 4, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"A8-", "", 1, 1, 125, 4, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"R8+", "", 1, 1, 129, 4, 1, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"R8-", "", 1, 1, 133, 4, 1, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"A+", "", 1, 1, 137, 4, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"A-", "", 1, 1, 141, 4, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"R+", "", 1, 1, 145, 4, 1, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"R-", "", 1, 1, 149, 4, 1, 0, 2, 13, 13, var_type::Double, 1, 0},
};
// One entry per row, in row order. The serial number and the clock are groups 1 and 2; after them
// each group holds four energies (A+, A-, R+, R-). Set n is group n + 2 and starts at byte 9 + 16
// * (n - 1): set 3 is group 5 and starts at byte 41. The four rows without a number close the
// table as group 11 at bytes 137..152.
constexpr uint8_t kMirC03_1Groups[] = {1, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7, 8, 8, 8, 8, 9, 9, 9, 9, 10, 10, 10, 10, 11, 11, 11, 11};

// The first two rows repeat those of the energy table. Then come 24 values of 5 bytes each, value
// k (from 0) at byte 9 + 5 * k: the mains frequency is k = 12, byte 69. The tariff and the state
// end the table at bytes 129..133. A unit code has a meaning only together with its quantity: 0
// occurs here for power, voltage, current and frequency alike, while reactive and apparent power
// differ from active power by codes 4 and 8.
constexpr TParameterRow kMirC03_2Rows[] = {
    {"Заводской номер", "", 3, 1, 0, 3, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время/Дата", "Tm", 3, 0, 3, 6, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Активная мощность ф.A", "Pa", 0, 2, 9, 5, 1, 0, 8, 0, 0, var_type::Double, 1, 0},
    {"Активная мощность ф.B", "Pb", 0, 2, 14, 5, 1, 0, 8, 0, 0, var_type::Double, 1, 0},
    {"Активная мощность ф.C", "Pc", 0, 2, 19, 5, 1, 0, 8, 0, 0, var_type::Double, 1, 0},
    {"Активная мощность", "P", 0, 2, 24, 5, 1, 0, 8, 0, 0, var_type::Double, 1, 0},
    {"Реактивная мощность ф.A", "Ra", 0, 2, 29, 5, 1, 0, 8, 4, 4, var_type::Double, 1, 0},
    {"Реактивная мощность ф.B", "Rb", 0, 2, 34, 5, 1, 0, 8, 4, 4, var_type::Double, 1, 0},
    {"Реактивная мощность ф.C", "Rc", 0, 2, 39, 5, 1, 0, 8, 4, 4, var_type::Double, 1, 0},
    {"Реактивная мощность", "R", 0, 2, 44, 5, 1, 0, 8, 4, 4, var_type::Double, 1, 0},
    {"Полная мощность ф.A", "Sa", 0, 2, 49, 5, 1, 0, 8, 8, 8, var_type::Double, 1, 0},
    {"Полная мощность ф.B", "Sb", 0, 2, 54, 5, 1, 0, 8, 8, 8, var_type::Double, 1, 0},
    {"Полная мощность ф.C", "Sc", 0, 2, 59, 5, 1, 0, 8, 8, 8, var_type::Double, 1, 0},
    {"Полная мощность", "S", 0, 2, 64, 5, 1, 0, 8, 8, 8, var_type::Double, 1, 0},
    {"Частота сети", "f", 0, 2, 69, 5, 1, 0, 13, 0, 0, var_type::Double, 1, 0},
    {"Напряжение ф.A", "Ua", 0, 2, 74, 5, 1, 0, 11, 0, 0, var_type::Double, 1, 0},
    {"Напряжение ф.B", "Ub", 0, 2, 79, 5, 1, 0, 11, 0, 0, var_type::Double, 1, 0},
    {"Напряжение ф.C", "Uc", 0, 2, 84, 5, 1, 0, 11, 0, 0, var_type::Double, 1, 0},
    {"Ток ф.A", "I1", 0, 2, 89, 5, 1, 0, 10, 0, 0, var_type::Double, 1, 0},
    {"Ток ф.B", "I2", 0, 2, 94, 5, 1, 0, 10, 0, 0, var_type::Double, 1, 0},
    {"Ток ф.C", "I3", 0, 2, 99, 5, 1, 0, 10, 0, 0, var_type::Double, 1, 0},
    {"Температура внутри счетчика", "", 0, 2, 104, 5, 0, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Kоэффициент мощности ф.A", "Ka", 0, 2, 109, 5, 1, 0, 1, 0, 0, var_type::Double, 1, 0},
    {"Kоэффициент мощности ф.B", "Kb", 0, 2, 114, 5, 1, 0, 1, 0, 0, var_type::Double, 1, 0},
    {"Kоэффициент мощности ф.C", "Kc", 0, 2, 119, 5, 1, 0, 1, 0, 0, var_type::Double, 1, 0},
    {"Kоэффициент мощности", "K", 0, 2, 124, 5, 1, 0, 1, 0, 0, var_type::Double, 1, 0},
    {"Текущий тариф", "", 3, 1, 129, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Состояние счетчика", "", 3, 1, 130, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
// All rows after the serial number and the clock share group 3, so selecting one instantaneous
// value asks for the same group as selecting all of them.
constexpr uint8_t kMirC03_2Groups[] = {1, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3};

// The rows cover bytes 0..31 without gaps. The total has 5 bytes where each tariff has 4, since
// the sum of four full registers can outgrow the width of one. All five use the scale 0.01: a raw
// 123456 is 1234.56.
constexpr TParameterRow kPuma103Rows[] = {
    {"Время", "Tm", 3, 0, 0, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата", "Dt", 3, 0, 3, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"День недели", "", 3, 0, 6, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Флаги", "", 3, 1, 7, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Версия ПО", "", 3, 1, 10, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Сумма тарифных регистров", "", 1, 1, 11, 5, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Тариф 1", "", 1, 1, 16, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Тариф 2", "", 1, 1, 20, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Тариф 3", "", 1, 1, 24, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Тариф 4", "", 1, 1, 28, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
};
// Group 0 is the clock, group 1 the flags and the software version, group 2 the total with its
// four tariffs. Numbering starts at 0 here and at 1 for МИР С-03: group numbers belong to a meter
// family and can't be carried over from another map.
constexpr uint8_t kPuma103Groups[] = {0, 0, 0, 1, 1, 2, 2, 2, 2, 2};

}  // namespace

// Exactly 16 digits, the full width of characters 2..17, so the fallback in
// WriteDefaultHexPassword needs no padding. Only the base class info names this setting; both
// concrete classes get it from there and so share one default. The key is what the program's
// settings are looked up by, so renaming it would lose a value already saved.
constinit const TMeterPasswordSetting MirC03Password = {
    .Key = "MirC03Password",
    .ShippedValue = "5A17C39E0B6D42F8",
};

// ---- Class infos ------------------------------------------------------------

constinit const TAdapterClassInfo TMirC03BaseClass = {
    .Name = "TMirC03Base",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TMirC03Base>,
    .Abstract = true,
    .Link = {.Timeout = 6, .Speed = 5},
    .Password = &MirC03Password,
};
// No constructor is named, so the objects are built as TMirC03Base, whose constructor takes the
// class info as an argument; that is how one C++ class serves both tables. The password accessors,
// link values and password setting are those of the base, which is marked abstract and has no
// caption or rows itself.
constinit const TAdapterClassInfo TMirC03_1Class = {
    .Name = "TMirC03_1",
    .Parent = &TMirC03BaseClass,
    .Caption = "Эл. сч. МИР С-03 энергия",
    .Rows = kMirC03_1Rows,
    .Groups = kMirC03_1Groups,
};
// Differs from the energy class only in caption, rows and groups. The settings bytes have the same
// layout in both, so a change to the level or password position in TMirC03Base affects the two
// together.
constinit const TAdapterClassInfo TMirC03_2Class = {
    .Name = "TMirC03_2",
    .Parent = &TMirC03BaseClass,
    .Caption = "Эл. сч. МИР С-03 мощность",
    .Rows = kMirC03_2Rows,
    .Groups = kMirC03_2Groups,
};
// Stands apart from the МИР base: the password starts at character 0, as there is no level byte
// before it, and has 12 digits instead of 16. No default password setting is named, and TPuma103
// doesn't override ApplyDefaultPassword. The link values are its own too, with a longer timeout
// (10 against 6) and another speed code (8 against 5).
constinit const TAdapterClassInfo TPuma103Class = {
    .Name = "TPuma103",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TPuma103>,
    .Caption = "Эл. сч. Пума-103",
    .Rows = kPuma103Rows,
    .Groups = kPuma103Groups,
    .Link = {.Timeout = 10, .Speed = 8},
};
