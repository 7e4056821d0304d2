// VTE heat calculators VTE-1P1xxM and VTE-1K1/K2, the latter also as its
// hourly and daily archives. Link defaults, device type and address come from
// the VTE base (vte_adapters.h); each class states its caption, rows, map and
// device type byte.
//
// Rows one per line, columns in the order of TParametersAdapter::AddParameter
// (name, code, format, encoding, offset, size, in settings, selected,
// quantity, unit shown, unit device, variant type, scale, counter range), then
// the request-group map (one group per row), then the class infos, then the
// accessors. A class info states only what differs from its parent.
#include "adapters/vte_adapters.h"

namespace {

// Rows 0..29: 5-byte values at offset 5 × index.
constexpr TParameterRow kVTE_1PMRows[] = {
    {"Тепловая энергия 1", "", 1, 2, 0, 5, 0, 0, 2, 7, 7, var_type::Double, 1, 0},
    {"Тепловая энергия 2", "", 1, 2, 5, 5, 0, 0, 2, 7, 7, var_type::Double, 1, 0},
    {"Температура 11", "", 3, 2, 10, 5, 0, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Температура 12", "", 3, 2, 15, 5, 0, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Температура 1хв", "", 3, 2, 20, 5, 0, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Температура 21", "", 3, 2, 25, 5, 0, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Температура 22", "", 3, 2, 30, 5, 0, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Температура 2хв", "", 3, 2, 35, 5, 0, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Давление 11", "", 3, 2, 40, 5, 0, 0, 7, 2, 2, var_type::Double, 1, 0},
    {"Давление 12", "", 3, 2, 45, 5, 0, 0, 7, 2, 2, var_type::Double, 1, 0},
    {"Давление 21", "", 3, 2, 50, 5, 0, 0, 7, 2, 2, var_type::Double, 1, 0},
    {"Давление 22", "", 3, 2, 55, 5, 0, 0, 7, 2, 2, var_type::Double, 1, 0},
    {"Объем 11", "", 1, 2, 60, 5, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Объем 12", "", 1, 2, 65, 5, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Объем 13", "", 1, 2, 70, 5, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Объем 21", "", 1, 2, 75, 5, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Объем 22", "", 1, 2, 80, 5, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Объем 23", "", 1, 2, 85, 5, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Мгновенный объемный расход 11", "", 3, 2, 90, 5, 0, 0, 6, 1, 1, var_type::Double, 1, 0},
    {"Мгновенный объемный расход 12", "", 3, 2, 95, 5, 0, 0, 6, 1, 1, var_type::Double, 1, 0},
    {"Мгновенный объемный расход 13", "", 3, 2, 100, 5, 0, 0, 6, 1, 1, var_type::Double, 1, 0},
    {"Мгновенный объемный расход 21", "", 3, 2, 105, 5, 0, 0, 6, 1, 1, var_type::Double, 1, 0},
    {"Мгновенный объемный расход 22", "", 3, 2, 110, 5, 0, 0, 6, 1, 1, var_type::Double, 1, 0},
    {"Мгновенный объемный расход 23", "", 3, 2, 115, 5, 0, 0, 6, 1, 1, var_type::Double, 1, 0},
    {"Масса 11", "", 1, 2, 120, 5, 0, 0, 4, 1, 1, var_type::Double, 1, 0},
    {"Масса 12", "", 1, 2, 125, 5, 0, 0, 4, 1, 1, var_type::Double, 1, 0},
    {"Масса 13", "", 1, 2, 130, 5, 0, 0, 4, 1, 1, var_type::Double, 1, 0},
    {"Масса 21", "", 1, 2, 135, 5, 0, 0, 4, 1, 1, var_type::Double, 1, 0},
    {"Масса 22", "", 1, 2, 140, 5, 0, 0, 4, 1, 1, var_type::Double, 1, 0},
    {"Масса 23", "", 1, 2, 145, 5, 0, 0, 4, 1, 1, var_type::Double, 1, 0},
    {"Код ошибки системы 1", "", 3, 0, 150, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код ошибки системы 2", "", 3, 0, 151, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код ошибки аппаратуры", "", 3, 0, 152, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
// All 33 rows share group 0, so selecting any one of them asks for the same single block. Its
// length follows from the rows: thirty 5-byte values fill offsets 0 to 149 and three one-byte
// error codes take 150 to 152, 153 bytes in all. The array runs parallel to the rows, so a row
// added or removed above needs its entry added or removed here at the same index.
constexpr uint8_t kVTE_1PMGroups[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// Group 0: configuration values (rows 0..10), group 1: measured values.
constexpr TParameterRow kVTE1KRows[] = {
    {"Вес импульса первого расходомера", "", 3, 1, 0, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Вес импульса второго расходомера", "", 3, 1, 2, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Вес импульса третьего расходомера", "", 3, 1, 4, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Вес импульса электросчетчика", "", 3, 1, 6, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Количество тарифов на электроэнергию", "", 3, 1, 8, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время начала действия тарифа 1 эл.энергия", "", 3, 0, 9, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время начала действия тарифа 2 эл.энергия", "", 3, 0, 11, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Тип системы отопления", "", 3, 1, 13, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Температура холодной воды", "", 0, 1, 14, 1, 0, 0, 5, 0, 0, var_type::Integer, 1, 0},
    {"Ограничение счета горячей воды", "", 3, 1, 15, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Температура прекращения счета горячей воды", "", 3, 1, 16, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Тепловая энергия", "", 1, 2, 17, 5, 0, 0, 2, 7, 7, var_type::Double, 1, 0},
    {"Температура 1", "t1", 0, 1, 22, 2, 0, 0, 5, 0, 0, var_type::Double, 0.01, 0},
    {"Температура 2", "t2", 0, 1, 24, 2, 0, 0, 5, 0, 0, var_type::Double, 0.01, 0},
    {"Температура ГВ", "t3", 0, 1, 26, 2, 0, 0, 5, 0, 0, var_type::Double, 0.01, 0},
    {"Объем 1", "V1", 1, 2, 28, 5, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Объем 2", "V2", 1, 2, 33, 5, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Объем ГВ", "V3", 1, 2, 38, 5, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Vгв с учетом ограничения счета", "V4", 1, 2, 43, 5, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Электроэнергия тариф 1", "", 1, 2, 48, 5, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Электроэнергия тариф 2", "", 1, 2, 53, 5, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Код ошибки", "", 3, 1, 58, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
// The switch from 0 to 1 falls at index 11, the row of the thermal energy, and has to move with
// that row. Group 0 then covers offsets 0 to 16 (17 bytes) and group 1 offsets 17 to 58 (42
// bytes). The offsets run on across the boundary instead of starting again at 0: the first value
// of group 1 stands at 17, so a changed size in group 0 shifts the offsets of every row after it.
constexpr uint8_t kVTE1KGroups[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

// The archives read the whole record, time stamp included, as group 0.
constexpr TParameterRow kVTE1KHourRows[] = {
    {"Индекс записи", "", 3, 1, 0, 2, 0, 1, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время работы", "", 3, 1, 2, 2, 1, 0, 14, 2, 2, var_type::Integer, 1, 0},
    {"Время работы с ошибкой", "", 3, 1, 4, 2, 1, 0, 14, 2, 2, var_type::Integer, 1, 0},
    {"Тепловая энергия", "", 1, 2, 6, 5, 0, 0, 2, 7, 7, var_type::Double, 1, 0},
    {"V1", "V1", 1, 2, 11, 5, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"V2", "V2", 1, 2, 16, 5, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Vгв", "V3", 1, 2, 21, 5, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Vгв с учетом ограничения счета", "V4", 1, 2, 26, 5, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Электроэнергия тариф 1", "", 1, 2, 31, 5, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Электроэнергия тариф 2", "", 1, 2, 36, 5, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Температура 1", "t1", 0, 1, 41, 2, 0, 0, 5, 0, 0, var_type::Double, 0.01, 0},
    {"Температура 2", "t2", 0, 1, 43, 2, 0, 0, 5, 0, 0, var_type::Double, 0.01, 0},
    {"Температура ГВ", "t3", 0, 1, 45, 2, 0, 0, 5, 0, 0, var_type::Double, 0.01, 0},
    {"Код ошибки", "", 3, 1, 47, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время работы с ошибкой (за час)", "", 3, 1, 48, 2, 1, 0, 14, 1, 1, var_type::Integer, 1, 0},
    {"Год", "", 3, 0, 50, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Месяц", "", 3, 0, 51, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"День", "", 3, 0, 52, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Час", "", 3, 0, 53, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Минута", "", 3, 0, 54, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Секунда", "", 3, 0, 55, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
// With a single group, the time stamp in rows 15 to 20 arrives together with the values it dates,
// whichever rows are selected. The record is 56 bytes long: the last row, the seconds, is one byte
// at offset 55. Row 0, the record index, is the only row of these tables that starts out selected.
// The daily archive uses this map too, so a change here reaches both archives.
constexpr uint8_t kVTE1KHourGroups[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// Index into kVTE1KHourRows, counted from 0: the row at offset 48 that holds the time with an
// error within one hour. It is not row 2, which has nearly the same name but no period in brackets
// and is already in unit 2. Inserting or removing a row before it means changing this number, as
// nothing ties the two together and DailyErrorTime would rename another row.
constexpr int kErrorTimeRow = 14;

// The daily archive counts the time with an error per day, in hours.
void DailyErrorTime(TOkv33042SeriesAdapter& adapter) {
  // Taken by reference so that the changes land in the adapter's own row; a copy would be lost on
  // return. The constexpr table stays as it is, and hourly adapters keep their caption and unit.
  // The rows must already be loaded when this runs, because index 14 has to exist. Both units go
  // from 1 to 2 together: changing one alone would make the shown unit differ from the device's.
  // Offset 48, the size of 2 bytes and the encoding hold for both archives and are left alone.
  TAdapterParameter& row = adapter.Parameters[kErrorTimeRow];
  row.Name = "Время работы с ошибкой (за день)";
  row.UnitShown = 2;
  row.UnitDevice = 2;
}

}  // namespace

// "ВТЭ-1П1xxM" ends in Latin x, x, M; "1К1" of TVTE1K is a Cyrillic К, "1K1" of the archives a Latin K.
constinit const TAdapterClassInfo TVTE_1PMClass = {
    .Name = "TVTE_1PM",
    .Parent = &TVTEBaseClass,
    .Caption = "Тепловычислитель ВТЭ-1П1xxM",
    .Rows = kVTE_1PMRows,
    .Groups = kVTE_1PMGroups,
    .Settings = "EA",
};
// Timeout, speed, address place and construction come from TVTEBaseClass, so an adapter of this
// class is a TVTEBase object and has the device type accessors. The settings text gives just byte
// 0, the device type; the serial number in bytes 1 and 2 belongs to the single calculator and not
// to the class.
constinit const TAdapterClassInfo TVTE1KClass = {
    .Name = "TVTE1K",
    .Parent = &TVTEBaseClass,
    .Caption = "Тепловычислитель ВТЭ-1К1/К2",
    .Rows = kVTE1KRows,
    .Groups = kVTE1KGroups,
    .Settings = "E1",
};
// Derived from the VTE base and not from TVTE1KClass, since the archive record has its own rows
// and map and shares only the device type E1 with the current values. That code is therefore
// stated twice and has to be kept the same in both places. The archive mark is set here and serves
// the daily class below as well.
constinit const TAdapterClassInfo TVTE1KHourClass = {
    .Name = "TVTE1KHour",
    .Parent = &TVTEBaseClass,
    .Caption = "Тепловычислитель ВТЭ-1K1/К2 часовой архив",
    .Rows = kVTE1KHourRows,
    .Groups = kVTE1KHourGroups,
    .Settings = "E1",
    .Archive = true,
};
// Everything not stated here comes from the hourly class: rows, map, device type E1 and the
// archive mark, and through it the link and address of the VTE base. The one difference in the
// record is the meaning of row 14, which Finish adjusts on the built adapter, so no second row
// table has to be kept in step. A change to the hourly rows thus changes this class too.
constinit const TAdapterClassInfo TVTE1KDayClass = {
    .Name = "TVTE1KDay",
    .Parent = &TVTE1KHourClass,
    .Caption = "Тепловычислитель ВТЭ-1K1/К2 суточный архив",
    .Finish = DailyErrorTime,
};
