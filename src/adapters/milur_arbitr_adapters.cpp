// Милур-104 and Арбитр-Т meters.
#include "adapters/milur_arbitr_adapters.h"

namespace {

// name, code, format, encoding, offset, size, in settings, selected,
// quantity, unit shown, unit device, var type, scale, counter range
// The tag "КС" of Милур-104 is written in Cyrillic letters.
constexpr TParameterRow kMilur104Rows[] = {
    {"Время", "Tm", 3, 0, 0, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"День недели", "", 3, 0, 3, 1, 0, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Дата", "Dt", 3, 0, 4, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Цифровой идентификатор ПО", "КС", 3, 1, 7, 2, 0, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Энергия", "", 1, 0, 9, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Энергия 1", "", 1, 0, 13, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Энергия 2", "", 1, 0, 17, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Энергия 3", "", 1, 0, 21, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Энергия 4", "", 1, 0, 25, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Текущий тариф", "КС", 3, 1, 29, 1, 0, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Мощность", "P", 0, 3, 30, 4, 1, 0, 8, 0, 0, var_type::Double, 0.001, 0},
    {"Напряжение", "U", 0, 1, 34, 3, 1, 0, 11, 0, 0, var_type::Double, 0.001, 0},
    {"Ток", "I", 0, 3, 37, 3, 1, 0, 10, 0, 0, var_type::Double, 0.001, 0},
};
// One request group per row, in row order, so a row added above needs its entry at the same
// position here. The three clock rows share group 1 and come from one answer; each later row has a
// group of its own, for example "Энергия 2" is group 5 and "Ток" is group 11.
constexpr uint8_t kMilur104Groups[] = {1, 1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

// One archive record of 26 bytes: five 4-byte energies at 0..19, then six single bytes of date and
// time at 20..25. Each offset is the previous offset plus the previous size, so resizing a row
// moves all those after it. The month class uses this table too.
constexpr TParameterRow kMilur104DayRows[] = {
    {"Энергия", "", 1, 0, 0, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Энергия 1", "", 1, 0, 4, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Энергия 2", "", 1, 0, 8, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Энергия 3", "", 1, 0, 12, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Энергия 4", "", 1, 0, 16, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Год", "", 3, 0, 20, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Месяц", "", 3, 0, 21, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"День", "", 3, 0, 22, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Час", "", 3, 0, 23, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Минута", "", 3, 0, 24, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Секунда", "", 3, 0, 25, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
// The energies are in group 0 and the six date and time rows in group 37, the same number the
// slices use for their time stamp.
constexpr uint8_t kMilur104DayGroups[] = {0, 0, 0, 0, 0, 37, 37, 37, 37, 37, 37};

// A slice record is 8 bytes: one 2-byte energy, then the date and time at 2..7. The energy differs
// from the archive rows in format, encoding and scale: at 0.002 a raw 500 stands for 1.00, where
// the day table's 0.01 would give 5.00.
constexpr TParameterRow kMilur104SrezyRows[] = {
    {"Энергия", "", 2, 1, 0, 2, 0, 0, 2, 9, 9, var_type::Double, 0.002, 0},
    {"Год", "", 3, 0, 2, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Месяц", "", 3, 0, 3, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"День", "", 3, 0, 4, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Час", "", 3, 0, 5, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Минута", "", 3, 0, 6, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Секунда", "", 3, 0, 7, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
// Energy first, then the six time stamp rows, as in the day map but with a single energy entry.
constexpr uint8_t kMilur104SrezyGroups[] = {0, 37, 37, 37, 37, 37, 37};

// The rows cover bytes 0..79 without gaps. Scales differ between neighbours: a raw power of 1500
// is 1.5 at 0.001, while a raw voltage of 2305 is 230.5 at 0.1.
constexpr TParameterRow kArbitrTRows[] = {
    {"Версия аппаратной части счетчика", "", 3, 0, 0, 2, 0, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Название ПО", "", 3, 0, 2, 4, 0, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Дата изготовления", "", 3, 0, 6, 3, 0, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Серийный номер", "", 3, 1, 9, 4, 0, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Системный номер", "", 3, 1, 13, 3, 0, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Тариф 1", "", 1, 0, 16, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Тариф 2", "", 1, 0, 20, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Тариф 3", "", 1, 0, 24, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Тариф 4", "", 1, 0, 28, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Тариф 5", "", 1, 0, 32, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Тариф 6", "", 1, 0, 36, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Тариф 7", "", 1, 0, 40, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Тариф 8", "", 1, 0, 44, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Суммарный тариф", "", 1, 0, 48, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Время", "Tm", 3, 0, 52, 3, 0, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Дата", "Dt", 3, 0, 55, 3, 0, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"День недели", "", 3, 0, 58, 1, 0, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Мощность", "P", 0, 1, 59, 2, 1, 0, 8, 0, 0, var_type::Double, 0.001, 0},
    {"Напряжение", "U", 0, 1, 61, 2, 1, 0, 11, 0, 0, var_type::Double, 0.1, 0},
    {"Остаток лимита энергии", "", 3, 1, 63, 2, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Остаток паузы реле", "", 3, 1, 65, 2, 0, 0, 14, 0, 0, var_type::Double, 0.02, 0},
    {"Остаток времени отключения", "", 3, 1, 67, 2, 0, 0, 14, 0, 0, var_type::LongWord, 1, 0},
    {"Биты состояния", "", 3, 1, 69, 4, 0, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Лимит мощности", "", 3, 1, 73, 2, 1, 0, 8, 9, 9, var_type::Double, 0.001, 0},
    {"Лимит энергии", "", 3, 1, 75, 2, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Длительность отключения", "", 3, 1, 77, 2, 0, 0, 14, 0, 0, var_type::LongWord, 1, 0},
    {"Номер штрафного тарифа", "", 3, 1, 79, 1, 0, 0, 0, 0, 0, var_type::LongWord, 1, 0},
};
// Groups follow blocks of the table: 1 for the five identification rows, 2 for the eight tariffs
// and their total, 3 for the clock, 4 for the six rows from "Мощность" to "Биты состояния", 5 for
// the four limit and penalty rows.
constexpr uint8_t kArbitrTGroups[] = {1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5};

}  // namespace

// The shipped value has exactly 12 digits and so fills characters 2..13 with no padding or cut.
// WriteDefaultHexPassword falls back to it when the program holds a text that is no hexadecimal
// password, so it must itself stay hexadecimal.
constinit const TMeterPasswordSetting Milur104Password = {
    .Key = "Milur104Password",
    .ShippedValue = "A3C81E5B92D4",
};

// ---- Class infos ------------------------------------------------------------

constinit const TAdapterClassInfo TMilur104Class = {
    .Name = "TMilur104",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TMilur104>,
    .Caption = "Эл. сч. Милур-104",
    .Rows = kMilur104Rows,
    .Groups = kMilur104Groups,
    .Link = {.Timeout = 3, .NetAddr = 255, .Speed = 5},
    .Password = &Milur104Password,
};
// No archive depth: it stays 0 until the user sets one.
constinit const TAdapterClassInfo TMilur104DayClass = {
    .Name = "TMilur104Day",
    .Parent = &TMilur104Class,
    .Caption = "Эл. сч. Милур-104 сутки",
    .Rows = kMilur104DayRows,
    .Groups = kMilur104DayGroups,
    .Archive = true,
};
// Rows, groups and the archive mark come from the day class, link and password from TMilur104
// above it. A change to the day table therefore changes the months as well.
constinit const TAdapterClassInfo TMilur104MonthClass = {
    .Name = "TMilur104Month",
    .Parent = &TMilur104DayClass,
    .Caption = "Эл. сч. Милур-104 месяцы",
};
// The parent is TMilur104 and not the day class, so the archive mark is stated again. It needs its
// own constructor because TMilur104Srezy adds the record limit flag at settings byte 7, just
// behind the inherited password in bytes 1..6.
constinit const TAdapterClassInfo TMilur104SrezyClass = {
    .Name = "TMilur104Srezy",
    .Parent = &TMilur104Class,
    .Construct = ConstructAdapter<TMilur104Srezy>,
    .Caption = "Эл. сч. Милур-104 срезы",
    .Rows = kMilur104SrezyRows,
    .Groups = kMilur104SrezyGroups,
    .Archive = true,
};
// No password setting is named and TArbitrT has no ApplyDefaultPassword of its own; the password
// is written through SetPassword. The address field is settings bytes 1..4, between the identifier
// kind in byte 0 and the access level in byte 5, so it must move together with those accessors.
constinit const TAdapterClassInfo TArbitrTClass = {
    .Name = "TArbitrT",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TArbitrT>,
    .Caption = "Эл. сч. Арбитр-Т",
    .Rows = kArbitrTRows,
    .Groups = kArbitrTGroups,
    .Link = {.Timeout = 3, .Speed = 5},
    .Address = {.At = 1, .Size = 4},
};
