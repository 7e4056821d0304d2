// Vzljot heat calculators ТСРВ-010М and ТСРВ-024 and the flow meters ЭМ Профи
// and ЭРСВ-410. The settings layout is in vzljot_adapters.h.
//
// Rows one per line, columns in the order of TParametersAdapter::AddParameter
// (name, code, format, encoding, offset, size, in settings, selected,
// quantity, unit shown, unit device, variant type, scale, counter range), then
// the request-group map (one group per row), then the class infos, then the
// accessors. A class info states only what differs from its parent.
#include "adapters/vzljot_adapters.h"

namespace {

// ТСРВ-010М: one request group per row, groups 0..37.
constexpr TParameterRow kVzljotTSRVRows[] = {
    {"Дата", "", 3, 0, 0, 3, 0, 0, 14, 0, 0, var_type::Integer, 1, 0},
    {"Время", "", 3, 0, 3, 3, 0, 0, 14, 0, 0, var_type::Integer, 1, 0},
    {"Сер.номер", "", 3, 0, 6, 4, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Режим", "", 3, 1, 10, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"НС", "", 3, 1, 11, 4, 0, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Ошибки", "", 3, 1, 15, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Объем 1", "", 1, 2, 17, 6, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Расход 1", "", 0, 2, 23, 6, 0, 0, 6, 0, 0, var_type::Double, 1, 0},
    {"Температура 1", "", 0, 2, 29, 4, 0, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Давление 1", "", 0, 2, 33, 4, 0, 0, 7, 2, 0, var_type::Double, 1, 0},
    {"Объем 2", "", 1, 2, 37, 6, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Расход 2", "", 0, 2, 43, 6, 0, 0, 6, 0, 0, var_type::Double, 1, 0},
    {"Температура 2", "", 0, 2, 49, 4, 0, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Давление 2", "", 0, 2, 53, 4, 0, 0, 7, 2, 0, var_type::Double, 1, 0},
    {"Объем 3", "", 1, 2, 57, 6, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Расход 3", "", 0, 2, 63, 6, 0, 0, 6, 0, 0, var_type::Double, 1, 0},
    {"Температура 3", "", 0, 2, 69, 4, 0, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Давление 3", "", 0, 2, 73, 4, 0, 0, 7, 2, 0, var_type::Double, 1, 0},
    {"Объем 4", "", 1, 2, 77, 6, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Расход 4", "", 0, 2, 83, 6, 0, 0, 6, 0, 0, var_type::Double, 1, 0},
    {"Температура 4", "", 0, 2, 89, 4, 0, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Давление 4", "", 0, 2, 93, 4, 0, 0, 7, 2, 0, var_type::Double, 1, 0},
    {"Объем 5", "", 1, 2, 97, 6, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Расход 5", "", 0, 2, 103, 6, 0, 0, 6, 0, 0, var_type::Double, 1, 0},
    {"Температура 5", "", 0, 2, 109, 4, 0, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Давление 5", "", 0, 2, 113, 4, 0, 0, 7, 2, 0, var_type::Double, 1, 0},
    {"Энергия 1", "", 1, 2, 117, 6, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Энергия 2", "", 1, 2, 123, 6, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Энергия 3", "", 1, 2, 129, 6, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Энергия 4", "", 1, 2, 135, 6, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Мощность 1", "", 0, 2, 141, 6, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Мощность 2", "", 0, 2, 147, 6, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Мощность 3", "", 0, 2, 153, 6, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Мощность 4", "", 0, 2, 159, 6, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Работа 1", "", 1, 2, 165, 6, 0, 0, 14, 1, 0, var_type::Double, 1, 0},
    {"Работа 2", "", 1, 2, 171, 6, 0, 0, 14, 1, 0, var_type::Double, 1, 0},
    {"Простой 1", "", 1, 2, 177, 6, 0, 0, 14, 1, 0, var_type::Double, 1, 0},
    {"Простой 2", "", 1, 2, 183, 6, 0, 0, 14, 1, 0, var_type::Double, 1, 0},
};
// Group number and row index are equal here, so each value can be requested without its
// neighbours. Channel n (1 to 5) starts at row 6 + 4(n - 1) and offset 17 + 20(n - 1): channel 3
// has its volume in row and group 14 at offset 57. Groups 32 to 37 lie beyond 32 bits, so a
// request mask for them needs the 64-bit type.
constexpr uint8_t kVzljotTSRVGroups[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37};

// ТСРВ-024: channel n (1..4) has its totals in group 4 + 2n and its minute averages in 5 + 2n.
constexpr TParameterRow kTSRV024Rows[] = {
    {"Серийный номер", "", 3, 1, 0, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Температура наружнего воздуха", "", 0, 2, 4, 5, 0, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Код алгоритма вычисления тепла", "", 3, 1, 9, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код алгоритма вычисления тепла подпитки/ГВС", "", 3, 1, 10, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код конфигурационной схемы", "", 3, 1, 11, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время работы в штатном режиме", "", 1, 2, 12, 5, 1, 0, 14, 2, 2, var_type::Double, 1, 0},
    {"Общее время простоя", "", 1, 2, 17, 5, 1, 0, 14, 2, 2, var_type::Double, 1, 0},
    {"Тепло, потребленное в рабочем режиме", "", 1, 2, 22, 8, 0, 0, 2, 7, 7, var_type::Double, 1, 0},
    {"Тепло, отобранное с водоразбором в рабочем режиме", "", 1, 2, 30, 8, 0, 0, 2, 7, 7, var_type::Double, 1, 0},
    {"Отобранная масса в рабочем режиме", "", 1, 2, 38, 8, 0, 0, 4, 1, 1, var_type::Double, 1, 0},
    {"Тепло в рабочем режиме 1", "", 1, 2, 46, 8, 0, 0, 2, 7, 7, var_type::Double, 1, 0},
    {"Масса в рабочем режиме 1", "", 1, 2, 54, 8, 0, 0, 4, 1, 1, var_type::Double, 1, 0},
    {"Объем в рабочем режиме 1", "", 1, 2, 62, 8, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Температура, усредненная за минуту 1", "", 4, 2, 70, 5, 0, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Давление, усредненное за минуту 1", "", 4, 2, 75, 5, 0, 0, 7, 2, 2, var_type::Double, 1, 0},
    {"Объемный расход, усредненный за минуту 1", "", 4, 2, 80, 5, 0, 0, 6, 1, 1, var_type::Double, 1, 0},
    {"Массовый расход, усредненный за минуту 1", "", 4, 2, 85, 5, 0, 0, 6, 3, 3, var_type::Double, 1, 0},
    {"Тепло в рабочем режиме 2", "", 1, 2, 90, 8, 0, 0, 2, 7, 7, var_type::Double, 1, 0},
    {"Масса в рабочем режиме 2", "", 1, 2, 98, 8, 0, 0, 4, 1, 1, var_type::Double, 1, 0},
    {"Объем в рабочем режиме 2", "", 1, 2, 106, 8, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Температура, усредненная за минуту 2", "", 4, 2, 114, 5, 0, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Давление, усредненное за минуту 2", "", 4, 2, 119, 5, 0, 0, 7, 2, 2, var_type::Double, 1, 0},
    {"Объемный расход, усредненный за минуту 2", "", 4, 2, 124, 5, 0, 0, 6, 1, 1, var_type::Double, 1, 0},
    {"Массовый расход, усредненный за минуту 2", "", 4, 2, 129, 5, 0, 0, 6, 3, 3, var_type::Double, 1, 0},
    {"Тепло в рабочем режиме 3", "", 1, 2, 134, 8, 0, 0, 2, 7, 7, var_type::Double, 1, 0},
    {"Масса в рабочем режиме 3", "", 1, 2, 142, 8, 0, 0, 4, 1, 1, var_type::Double, 1, 0},
    {"Объем в рабочем режиме 3", "", 1, 2, 150, 8, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Температура, усредненная за минуту 3", "", 4, 2, 158, 5, 0, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Давление, усредненное за минуту 3", "", 4, 2, 163, 5, 0, 0, 7, 2, 2, var_type::Double, 1, 0},
    {"Объемный расход, усредненный за минуту 3", "", 4, 2, 168, 5, 0, 0, 6, 1, 1, var_type::Double, 1, 0},
    {"Массовый расход, усредненный за минуту 3", "", 4, 2, 173, 5, 0, 0, 6, 3, 3, var_type::Double, 1, 0},
    {"Тепло в рабочем режиме 4", "", 1, 2, 178, 8, 0, 0, 2, 7, 7, var_type::Double, 1, 0},
    {"Масса в рабочем режиме 4", "", 1, 2, 186, 8, 0, 0, 4, 1, 1, var_type::Double, 1, 0},
    {"Объем в рабочем режиме 4", "", 1, 2, 194, 8, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Температура, усредненная за минуту 4", "", 4, 2, 202, 5, 0, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Давление, усредненное за минуту 4", "", 4, 2, 207, 5, 0, 0, 7, 2, 2, var_type::Double, 1, 0},
    {"Объемный расход, усредненный за минуту 4", "", 4, 2, 212, 5, 0, 0, 6, 1, 1, var_type::Double, 1, 0},
    {"Массовый расход, усредненный за минуту 4", "", 4, 2, 217, 5, 0, 0, 6, 3, 3, var_type::Double, 1, 0},
    {"Флаги нештатных ситуаций", "", 3, 1, 222, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
// Channel n begins at row 10 + 7(n - 1) and offset 46 + 44(n - 1), with three 8-byte totals
// followed by four 5-byte averages. For n = 3 that gives row 24 and offset 134; groups 10 and 11
// follow from the rule above the rows. Before the channels, group 2 joins the two algorithm codes,
// group 4 the two times and group 5 the three overall totals. The flags of the last row form group
// 14 alone.
constexpr uint8_t kTSRV024Groups[] = {0, 1, 2, 2, 3, 4, 4, 5, 5, 5, 6, 6, 6, 7, 7, 7, 7, 8, 8, 8, 9, 9, 9, 9, 10, 10, 10, 11, 11, 11, 11, 12, 12, 12, 13, 13, 13, 13, 14};

// The first six rows are wide values of 6 or 8 bytes at offsets 0 to 39, the last six are single
// bytes at 40 to 45, which makes 46 bytes. Format 2 occurs only in the dose row; the volumes and
// the running time have format 1, the two flow rates format 0.
constexpr TParameterRow kVzljotEMProfiRows[] = {
    {"Время работы", "", 1, 2, 0, 6, 0, 0, 14, 2, 2, var_type::Double, 1, 0},
    {"Объем прямого направления", "", 1, 2, 6, 8, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Объем обратного направления", "", 1, 2, 14, 8, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Максимальный расход", "", 0, 2, 22, 6, 0, 0, 6, 1, 1, var_type::Double, 1, 0},
    {"Текущий расход", "", 0, 2, 28, 6, 0, 0, 6, 1, 1, var_type::Double, 1, 0},
    {"Измеренное значение дозы", "", 2, 2, 34, 6, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Регистр ошибок", "", 3, 1, 40, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Номер текущего диапазона по расходу", "", 3, 1, 41, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Направление потока", "", 3, 1, 42, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Слово состояния", "", 3, 1, 43, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Режим работы", "", 3, 1, 44, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Состояние режима дозирования", "", 3, 1, 45, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
// Rows 0 to 5 have a group each, while the six single bytes are fetched in threes: group 6 holds
// rows 6 to 8, group 7 rows 9 to 11. Selecting the flow direction (row 8) therefore also brings in
// the error register and the range number. The entries go by row position, so reordering the state
// bytes above would put them in the wrong group.
constexpr uint8_t kVzljotEMProfiGroups[] = {0, 1, 2, 3, 4, 5, 6, 6, 6, 7, 7, 7};

// Much the same quantities as in the ЭМ Профи table, but in another order: here the flow rates
// come before the two volumes, and the serial number and a one-byte error code lead. Offsets can
// thus not be carried over from one meter to the other. The answer ends at byte 38, the last of
// the 8-byte reverse volume.
constexpr TParameterRow kVzljotERSV410Rows[] = {
    {"Серийный номер", "", 3, 1, 0, 4, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Ошибки", "", 3, 1, 4, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время работы", "", 1, 2, 5, 6, 0, 0, 14, 2, 2, var_type::Double, 1, 0},
    {"Максимальный расход", "", 0, 2, 11, 6, 0, 0, 6, 1, 1, var_type::Double, 1, 0},
    {"Текущий расход", "", 0, 2, 17, 6, 0, 0, 6, 1, 1, var_type::Double, 1, 0},
    {"Объем прямого направления", "", 1, 2, 23, 8, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Объем обратного направления", "", 1, 2, 31, 8, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
};
// One group per row, equal to the row index, so even the one-byte error code is requested on its
// own. A new row at the end would take group 7; one in the middle would renumber the groups of all
// rows after it.
constexpr uint8_t kVzljotERSV410Groups[] = {0, 1, 2, 3, 4, 5, 6};

// Settings byte 0, the first two characters of the settings text. Only the accessors of TTSRV024
// use it; in the VTE classes the byte of the same index has another meaning.
constexpr unsigned kSystemNumberByte = 0;

}  // namespace

// The only class of this file that states an interface kind; the others take the parent's. Its
// pressure rows have shown unit 2 but device unit 0, and the work and idle times 1 against 0, so
// the two unit columns must not be merged or swapped. No Construct is given, as the class has no
// accessors of its own.
constinit const TAdapterClassInfo TVzljotTSRVClass = {
    .Name = "TVzljotTSRV",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Caption = "Взлет ТСРВ-010М",
    .Rows = kVzljotTSRVRows,
    .Groups = kVzljotTSRVGroups,
    .Link = {.Timeout = 12, .InterfaceKind = 1, .Speed = 4},
};
// States its own Construct because the system number accessors live in TTSRV024: without it the
// parent's construction would apply and the object would not be a TTSRV024. The parent is the
// series adapter itself, so neither the interface kind nor the settings of ТСРВ-010М are shared,
// although both have speed 4.
constinit const TAdapterClassInfo TTSRV024Class = {
    .Name = "TTSRV024",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TTSRV024>,
    .Caption = "Взлет ТСРВ-024",
    .Rows = kTSRV024Rows,
    .Groups = kTSRV024Groups,
    .Link = {.Timeout = 10, .Speed = 4},
};
// The meter needs nothing beyond its tables and link values, so it is built the way the series
// adapter is. With at most eight groups and a 46-byte answer, its timeout of 4 is well below the
// 10 and 12 of the two heat calculators.
constinit const TAdapterClassInfo TVzljotEMProfiClass = {
    .Name = "TVzljotEMProfi",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Caption = "Расходомер Взлет ЭМ Профи",
    .Rows = kVzljotEMProfiRows,
    .Groups = kVzljotEMProfiGroups,
    .Link = {.Timeout = 4, .Speed = 4},
};
// Same link values as the ЭМ Профи meter, but stated again, because both descend directly from the
// series adapter and neither inherits from the other. A change of timeout or speed for one does
// not reach the other.
constinit const TAdapterClassInfo TVzljotERSV410Class = {
    .Name = "TVzljotERSV410",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Caption = "Расходомер Взлет ЭРСВ-410",
    .Rows = kVzljotERSV410Rows,
    .Groups = kVzljotERSV410Groups,
    .Link = {.Timeout = 4, .Speed = 4},
};

// Takes the number from the settings of this adapter, not from an answer of the device, so it can
// be called before anything has been read. It uses the same byte constant as SetSystemNumber,
// which keeps the pair on one place.
int TTSRV024::GetSystemNumber() const { return GetSettingsByte(kSystemNumberByte); }

// Replaces the one byte and leaves the rest of the settings alone. The type limits the number to 0
// to 255: a wider value is reduced at the call, 256 becoming 0, so a caller that takes the number
// from user input has to check the range first.
void TTSRV024::SetSystemNumber(uint8_t value) { SetSettingsByte(kSystemNumberByte, value); }
