// Adapters over older meter bases: СЭТ-4ТМ.02 in its Q2 edition, СОЭ-04-К
// (the СЭТ3 protocol), and the day archives of СЭБ-2А and Гамма-3. Each keeps
// its base's link, address and settings block.
#include "adapters/adapter_classes.h"
#include "adapters/series_adapter.h"

namespace {

// name, code, format, encoding, offset, size, in settings, selected,
// quantity, unit shown, unit device, var type, scale, counter range
// Rows 4 (the "U"), 29..33 (the "K") start with a Latin letter, rows 8..17 and 26..28 with a Cyrillic "К".
constexpr TParameterRow kSET4TMQ2Rows[] = {
    {"Серийный номер", "SN", 3, 1, 0, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время", "Tm", 3, 0, 4, 3, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата", "Dt", 3, 0, 7, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код состояния", "K", 3, 1, 11, 5, 1, 0, 0, 0, 0, var_type::Int64, 1, 0},
    {"Uмф12", "", 0, 1, 16, 3, 1, 0, 11, 0, 0, var_type::Double, 0.01, 0},
    {"Uмф23", "", 0, 1, 19, 3, 1, 0, 11, 0, 0, var_type::Double, 0.01, 0},
    {"Uмф31", "", 0, 1, 22, 3, 1, 0, 11, 0, 0, var_type::Double, 0.01, 0},
    {"Напряжение прямой последовательности", "", 0, 1, 25, 3, 1, 0, 11, 0, 0, var_type::Double, 0.01, 0},
    {"К искажения синусоидальности 1", "", 0, 1, 28, 3, 1, 0, 0, 0, 0, var_type::Double, 0.01, 0},
    {"К искажения синусоидальности 2", "", 0, 1, 31, 3, 1, 0, 0, 0, 0, var_type::Double, 0.01, 0},
    {"К искажения синусоидальности 3", "", 0, 1, 34, 3, 1, 0, 0, 0, 0, var_type::Double, 0.01, 0},
    {"К несимметрии тока по обратной послед.", "", 0, 1, 37, 3, 1, 0, 0, 0, 0, var_type::Double, 0.01, 0},
    {"К несимметрии тока по нулевой послед.", "", 0, 1, 40, 3, 1, 0, 0, 0, 0, var_type::Double, 0.01, 0},
    {"К искажения синусоидальности межфазного напряжения 12", "", 0, 1, 43, 3, 1, 0, 0, 0, 0, var_type::Double, 0.01, 0},
    {"К искажения синусоидальности межфазного напряжения 23", "", 0, 1, 46, 3, 1, 0, 0, 0, 0, var_type::Double, 0.01, 0},
    {"К искажения синусоидальности межфазного напряжения 31", "", 0, 1, 49, 3, 1, 0, 0, 0, 0, var_type::Double, 0.01, 0},
    {"К несимметрии напряжения по обратной послед.", "", 0, 1, 52, 3, 1, 0, 0, 0, 0, var_type::Double, 0.01, 0},
    {"К несимметрии напряжения по нулевой последовательности", "", 0, 1, 55, 3, 1, 0, 0, 0, 0, var_type::Double, 0.01, 0},
    {"Усредненное значение частоты", "", 0, 1, 58, 3, 1, 0, 13, 0, 0, var_type::Double, 0.01, 0},
    {"Усредненное значение фазного напряжения 1", "", 0, 1, 61, 3, 1, 0, 11, 0, 0, var_type::Double, 0.01, 0},
    {"Усредненное значение фазного напряжения 2", "", 0, 1, 64, 3, 1, 0, 11, 0, 0, var_type::Double, 0.01, 0},
    {"Усредненное значение фазного напряжения 3", "", 0, 1, 67, 3, 1, 0, 11, 0, 0, var_type::Double, 0.01, 0},
    {"Усредненное значение межфазного напряжения 12", "", 0, 1, 70, 3, 1, 0, 11, 0, 0, var_type::Double, 0.01, 0},
    {"Усредненное значение межфазного напряжения 23", "", 0, 1, 73, 3, 1, 0, 11, 0, 0, var_type::Double, 0.01, 0},
    {"Усредненное значение межфазного напряжения 31", "", 0, 1, 76, 3, 1, 0, 11, 0, 0, var_type::Double, 0.01, 0},
    {"Усредненное значение напряжения прямой последовательности", "", 0, 1, 79, 3, 1, 0, 11, 0, 0, var_type::Double, 0.01, 0},
    {"Усредненное значение К искажения синусоидальности фазного напряжения 1", "", 0, 1, 82, 3, 1, 0, 0, 0, 0, var_type::Double, 0.01, 0},
    {"Усредненное значение К искажения синусоидальности фазного напряжения 2", "", 0, 1, 85, 3, 1, 0, 0, 0, 0, var_type::Double, 0.01, 0},
    {"Усредненное значение К искажения синусоидальности фазного напряжения 3", "", 0, 1, 88, 3, 1, 0, 0, 0, 0, var_type::Double, 0.01, 0},
    {"Усредненное значение K искажения синусоидальности межфазного напряжения 1", "", 0, 1, 91, 3, 1, 0, 0, 0, 0, var_type::Double, 0.01, 0},
    {"Усредненное значение K искажения синусоидальности межфазного напряжения 2", "", 0, 1, 94, 3, 1, 0, 0, 0, 0, var_type::Double, 0.01, 0},
    {"Усредненное значение K искажения синусоидальности межфазного напряжения 3", "", 0, 1, 97, 3, 1, 0, 0, 0, 0, var_type::Double, 0.01, 0},
    {"Усредненное значение K несимметрии по обратной последовательности", "", 0, 1, 100, 3, 1, 0, 0, 0, 0, var_type::Double, 0.01, 0},
    {"Усредненное значение K несимметрии по нулевой последовательности", "", 0, 1, 103, 3, 1, 0, 0, 0, 0, var_type::Double, 0.01, 0},
    {"Время фиксации", "", 3, 0, 106, 3, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"A+", "", 1, 1, 109, 4, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"A-", "", 1, 1, 113, 4, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"R+", "", 1, 1, 117, 4, 1, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"R-", "", 1, 1, 121, 4, 1, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Флаги корректности принятых данных", "", 0, 1, 125, 5, 1, 0, 0, 0, 0, var_type::Int64, 1, 0},
};
// Forty entries for forty rows. Serial number is group 1, time and date share 2, the state code is
// 3. Rows 4 to 34 then have a group each, numbered row + 1: row 4 is 5 and row 34, the fixing
// time, is 35. The four energies share 36 and the validity flags take 37. Numbers 0 and 4 do not
// occur, so the map cannot be derived from the row index alone; a row inserted among 4 to 34
// breaks the row + 1 pattern for all that follow.
constexpr uint8_t kSET4TMQ2Groups[] = {1, 2, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 36, 36, 36, 37};

// The class info below gives no group map, so these eleven rows are matched by position with the
// map inherited from TPSC3_4ArchMonthPAdapterClass. Keep their order: four tariffs, their sum,
// then year down to second. The five 4-byte values fill bytes 0 to 19 and the six single-byte
// clock fields bytes 20 to 25. Unlike kGammaDayRows, the energies here have scale 1 and no
// quantity or unit, and every row has the settings column set.
constexpr TParameterRow kSEB2ADayRows[] = {
    {"Тариф 1", "", 1, 0, 0, 4, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Тариф 2", "", 1, 0, 4, 4, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Тариф 3", "", 1, 0, 8, 4, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Тариф 4", "", 1, 0, 12, 4, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Сумма по тарифам", "", 1, 0, 16, 4, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Год", "", 3, 0, 20, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Месяц", "", 3, 0, 21, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"День", "", 3, 0, 22, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Час", "", 3, 0, 23, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Минута", "", 3, 0, 24, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Секунда", "", 3, 0, 25, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
};

// Six 4-byte energies fill bytes 0 to 23 and six single clock bytes follow at 24 to 29, so the
// record is 30 bytes long. The energies use encoding 1 and scale 0.01, while the clock fields use
// encoding 0 and scale 1. Only the clock rows have the settings column set. The two active rows
// use unit code 9 and the four reactive ones 13, so an energy row moved or copied between the two
// kinds must change its unit columns too.
constexpr TParameterRow kGammaDayRows[] = {
    {"Потребленная активная энергия", "", 1, 1, 0, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Выданная активная энергия", "", 1, 1, 4, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Реактивная энергия Q1", "", 1, 1, 8, 4, 0, 0, 2, 13, 13, var_type::Double, 0.01, 0},
    {"Реактивная энергия Q2", "", 1, 1, 12, 4, 0, 0, 2, 13, 13, var_type::Double, 0.01, 0},
    {"Реактивная энергия Q3", "", 1, 1, 16, 4, 0, 0, 2, 13, 13, var_type::Double, 0.01, 0},
    {"Реактивная энергия Q4", "", 1, 1, 20, 4, 0, 0, 2, 13, 13, var_type::Double, 0.01, 0},
    {"Год", "", 3, 0, 24, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Месяц", "", 3, 0, 25, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"День", "", 3, 0, 26, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Час", "", 3, 0, 27, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Минута", "", 3, 0, 28, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Секунда", "", 3, 0, 29, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
// Two groups split the twelve rows exactly where the table changes kind: rows 0 to 5, the
// energies, are group 1, and rows 6 to 11, the date and time of the record, are group 37. The
// values and the moment they belong to are therefore separate requests. Group numbers need not be
// consecutive, and a row added to either half needs its entry in the same half here.
constexpr uint8_t kGammaDayGroups[] = {1, 1, 1, 1, 1, 1, 37, 37, 37, 37, 37, 37};

}  // namespace

// Rows 12..15 are decoded as 3-byte numbers by TSet2AdapterQ; here they are 3 bytes long anyway.
constinit const TAdapterClassInfo TSET4TMQ2Class = {
    .Name = "TSET4TMQ2",
    .Parent = &TSet2AdapterQClass,
    .Caption = "Эл. сч. СЭТ-4ТМ2-Q2",
    .Rows = kSET4TMQ2Rows,
    .Groups = kSET4TMQ2Groups,
};
// States nothing but name, parent and caption, so rows, groups and link all come from TSET3Class.
// A change to the tables or link of that class changes this meter as well; a difference between
// the two has to be stated here as a field of its own.
constinit const TAdapterClassInfo TSOE04Class = {
    .Name = "TSOE04",
    .Parent = &TSET3Class,
    .Caption = "Эл. сч. СОЭ-04-К",
};
// Its base's map and tariff-sum request rule.
constinit const TAdapterClassInfo TSEB2ADayClass = {
    .Name = "TSEB2ADay",
    .Parent = &TPSC3_4ArchMonthPAdapterClass,
    .Caption = "Эл. сч. СЭБ-2А сут. архив",
    .Rows = kSEB2ADayRows,
};
// Replaces the parent's rows together with its group map, since a map is matched to rows by
// position and the parent's would not belong to these twelve. The link patch names the timeout
// alone, leaving the other link fields to TGamma3Class. The archive mark is stated here
// explicitly, next to tables that hold a dated record instead of current readings.
constinit const TAdapterClassInfo TGammaDayClass = {
    .Name = "TGammaDay",
    .Parent = &TGamma3Class,
    .Caption = "Эл. сч. Гамма, сутки",
    .Rows = kGammaDayRows,
    .Groups = kGammaDayGroups,
    .Link = {.Timeout = 4},
    .Archive = true,
};
