// TV7 heat calculator: current values of one heat system, one record of its
// hourly, daily or monthly archive, or one record of its totals archive; the
// abstract base gives the link defaults and keeps the system number. The
// settings layout is in tv7_adapters.h.
//
// Rows one per line, columns in the order of TParametersAdapter::AddParameter
// (name, code, format, encoding, offset, size, in settings, selected,
// quantity, unit shown, unit device, variant type, scale, counter range), then
// the request-group maps, then the class infos and the accessors.
#include "adapters/tv7_adapters.h"

namespace {

// The 39 rows fill 174 bytes without gaps. Accumulated values (energies, volumes, masses) take 8
// bytes, momentary ones (temperatures, pressures, flows) 5. The serial number is LongWord rather
// than Integer, so a number that uses the top bit of its four bytes does not turn negative.
constexpr TParameterRow kTermotronicRows[] = {
    {"Серийный номер", "", 3, 1, 0, 4, 1, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Дата/Время", "", 3, 0, 4, 6, 1, 0, 0, 0, 0, var_type::Int64, 1, 0},
    {"Энергия", "", 1, 2, 10, 8, 1, 0, 2, 3, 3, var_type::Double, 1, 0},
    {"Энергия контура 1-2", "", 1, 2, 18, 8, 1, 0, 2, 3, 3, var_type::Double, 1, 0},
    {"Энергия ГВС", "", 1, 2, 26, 8, 1, 0, 2, 3, 3, var_type::Double, 1, 0},
    {"Время нормальной работы", "", 1, 1, 34, 2, 1, 0, 14, 2, 2, var_type::Integer, 1, 0},
    {"Время отсутствия счета", "", 1, 1, 36, 2, 1, 0, 14, 2, 2, var_type::Integer, 1, 0},
    {"Время при НС V<min", "", 1, 1, 38, 2, 1, 0, 14, 2, 2, var_type::Integer, 1, 0},
    {"Время при НС V>max", "", 1, 1, 40, 2, 1, 0, 14, 2, 2, var_type::Integer, 1, 0},
    {"Время при НС по dt", "", 1, 1, 42, 2, 1, 0, 14, 2, 2, var_type::Integer, 1, 0},
    {"Время отключения внешнего питания", "", 1, 1, 44, 2, 1, 0, 14, 2, 2, var_type::Integer, 1, 0},
    {"Время неисправности t1 или t2", "", 1, 1, 46, 2, 1, 0, 14, 2, 2, var_type::Integer, 1, 0},
    {"Дополнительный параметр", "", 1, 2, 48, 8, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Признаки событий", "", 0, 1, 56, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"НС ТВ", "", 0, 1, 58, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"НС ДП", "", 0, 1, 60, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Активная БД", "", 0, 1, 61, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Схема измерения", "", 0, 1, 62, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Температура хол. воды", "", 0, 2, 63, 5, 1, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Давление хол. воды", "", 0, 2, 68, 5, 1, 0, 7, 2, 2, var_type::Double, 1, 0},
    {"Температура наружного воздуха", "", 0, 2, 73, 5, 1, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Объем 1", "", 1, 2, 78, 8, 1, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Объем 2", "", 1, 2, 86, 8, 1, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Объем 3", "", 1, 2, 94, 8, 1, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Масса 1", "", 1, 2, 102, 8, 1, 0, 4, 1, 1, var_type::Double, 1, 0},
    {"Масса 2", "", 1, 2, 110, 8, 1, 0, 4, 1, 1, var_type::Double, 1, 0},
    {"Масса 3", "", 1, 2, 118, 8, 1, 0, 4, 1, 1, var_type::Double, 1, 0},
    {"Температура 1", "", 0, 2, 126, 5, 1, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Температура 2", "", 0, 2, 131, 5, 1, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Температура 3", "", 0, 2, 136, 5, 1, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Давление 1", "", 0, 2, 141, 5, 1, 0, 7, 2, 2, var_type::Double, 1, 0},
    {"Давление 2", "", 0, 2, 146, 5, 1, 0, 7, 2, 2, var_type::Double, 1, 0},
    {"Давление 3", "", 0, 2, 151, 5, 1, 0, 7, 2, 2, var_type::Double, 1, 0},
    {"Объемный расход 1", "", 0, 2, 156, 5, 1, 0, 6, 1, 1, var_type::Double, 1, 0},
    {"Объемный расход 2", "", 0, 2, 161, 5, 1, 0, 6, 1, 1, var_type::Double, 1, 0},
    {"Объемный расход 3", "", 0, 2, 166, 5, 1, 0, 6, 1, 1, var_type::Double, 1, 0},
    {"НС 1", "", 0, 1, 171, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"НС 2", "", 0, 1, 172, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"НС 3", "", 0, 1, 173, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
// The serial number is group 0. Group 2 holds the date, energies, operating times, the additional
// parameter, the active database, the scheme, volumes and masses; group 1 holds the event and
// fault flags, cold water and outdoor values, temperatures, pressures and flows. The two alternate
// along the table: rows 13..15 are group 1, rows 16 and 17 group 2, rows 18..20 group 1 again. An
// entry out of step would put the neighbouring parameter into the wrong request.
constexpr uint8_t kTermotronicGroups[] = {0, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 2, 2, 1, 1,
                                          1, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

// The record's date and time form group 37 (the archive classes' mask takes
// five bytes).
constexpr uint8_t kArchiveDateGroup = 37;

// The 38 rows fill 133 bytes. Energies, volumes and masses take 5 bytes here, not 8 as in the
// current values, and have format 2 in place of 1. The date and time must stay the last two rows,
// since the group map below finds them by index.
constexpr TParameterRow kTermotronicArchRows[] = {
    {"Энергия", "", 2, 2, 0, 5, 1, 0, 2, 3, 3, var_type::Double, 1, 0},
    {"Энергия контура 1-2", "", 2, 2, 5, 5, 1, 0, 2, 3, 3, var_type::Double, 1, 0},
    {"Энергия ГВС", "", 2, 2, 10, 5, 1, 0, 2, 3, 3, var_type::Double, 1, 0},
    {"Разность температур", "", 4, 2, 15, 5, 1, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Разность масс", "", 4, 2, 20, 5, 1, 0, 4, 1, 1, var_type::Double, 1, 0},
    {"Время нормальной работы", "", 2, 1, 25, 2, 1, 0, 14, 2, 2, var_type::Integer, 1, 0},
    {"Время отсутствия счета", "", 2, 1, 27, 2, 1, 0, 14, 2, 2, var_type::Integer, 1, 0},
    {"Температура наружного воздуха", "", 4, 2, 29, 5, 1, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Температура хол. воды", "", 4, 2, 34, 5, 1, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Давление хол. воды", "", 4, 2, 39, 5, 1, 0, 7, 2, 2, var_type::Double, 1, 0},
    {"Температура 1", "", 4, 2, 44, 5, 1, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Температура 2", "", 4, 2, 49, 5, 1, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Температура 3", "", 4, 2, 54, 5, 1, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Давление 1", "", 4, 2, 59, 5, 1, 0, 7, 2, 2, var_type::Double, 1, 0},
    {"Давление 2", "", 4, 2, 64, 5, 1, 0, 7, 2, 2, var_type::Double, 1, 0},
    {"Давление 3", "", 4, 2, 69, 5, 1, 0, 7, 2, 2, var_type::Double, 1, 0},
    {"Объем 1", "", 2, 2, 74, 5, 1, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Объем 2", "", 2, 2, 79, 5, 1, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Объем 3", "", 2, 2, 84, 5, 1, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Масса 1", "", 2, 2, 89, 5, 1, 0, 4, 1, 1, var_type::Double, 1, 0},
    {"Масса 2", "", 2, 2, 94, 5, 1, 0, 4, 1, 1, var_type::Double, 1, 0},
    {"Масса 3", "", 2, 2, 99, 5, 1, 0, 4, 1, 1, var_type::Double, 1, 0},
    {"Дополнительный параметр", "", 2, 2, 104, 5, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"НС 1", "", 3, 1, 109, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"НС 2", "", 3, 1, 110, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"НС 3", "", 3, 1, 111, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"НС ТВ", "", 0, 1, 112, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"НС ДП", "", 0, 1, 114, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Признаки событий", "", 0, 1, 115, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Длит.работы по сети", "", 2, 1, 117, 2, 1, 0, 14, 1, 1, var_type::Integer, 1, 0},
    {"Длит.работы дисплея", "", 2, 1, 119, 2, 1, 0, 14, 1, 1, var_type::Integer, 1, 0},
    {"Длит.отсут.сет.питания", "", 2, 1, 121, 2, 1, 0, 14, 1, 1, var_type::Integer, 1, 0},
    {"Активная БД", "", 3, 1, 123, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Схема измерения", "", 3, 1, 124, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"КТ3", "", 3, 1, 125, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код формулы расчета тепла", "", 3, 1, 126, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата", "Dt", 3, 0, 127, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время", "Tm", 3, 0, 130, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
// Built by a lambda run at compile time, because only two of the 38 entries differ from 0. The
// array is constexpr with static storage, so the class info can refer to it from a constant
// initializer.
constexpr auto kTermotronicArchGroups = [] {
  // The braces zero the array, which puts the first 36 rows into group 0. The length is written by
  // hand and must equal the number of rows in kTermotronicArchRows.
  std::array<uint8_t, 38> map{};
  // Rows counted from 0: 36 is the date at byte 127 and 37 the time at byte 130. A row inserted
  // before them shifts both indices. Group number 37 needs a mask of at least 38 bits, hence its
  // five bytes; that it equals the index of the last row has no effect on the map.
  map[36] = map[37] = kArchiveDateGroup;
  return map;
}();

// The 27 rows fill 124 bytes. Totals are 8 bytes wide, as in the current values, and there are no
// temperature or pressure rows. The three durations at 102..113 take four bytes and are LongWord,
// while the same durations in a periodic record take two and are Integer.
constexpr TParameterRow kTermotronicArchItogRows[] = {
    {"Энергия", "", 1, 2, 0, 8, 1, 0, 2, 3, 3, var_type::Double, 1, 0},
    {"Энергия контура 1-2", "", 1, 2, 8, 8, 1, 0, 2, 3, 3, var_type::Double, 1, 0},
    {"Энергия ГВС", "", 1, 2, 16, 8, 1, 0, 2, 3, 3, var_type::Double, 1, 0},
    {"Разность масс", "", 1, 2, 24, 8, 1, 0, 4, 1, 1, var_type::Double, 1, 0},
    {"Время нормальной работы", "", 1, 1, 32, 2, 1, 0, 14, 2, 2, var_type::Integer, 1, 0},
    {"Время отсутствия счета", "", 1, 1, 34, 2, 1, 0, 14, 2, 2, var_type::Integer, 1, 0},
    {"Время при НС V<min", "", 1, 1, 36, 2, 1, 0, 14, 2, 2, var_type::Integer, 1, 0},
    {"Время при НС V>max", "", 1, 1, 38, 2, 1, 0, 14, 2, 2, var_type::Integer, 1, 0},
    {"Время при НС по dt", "", 1, 1, 40, 2, 1, 0, 14, 2, 2, var_type::Integer, 1, 0},
    {"Время отключения внешнего питания", "", 1, 1, 42, 2, 1, 0, 14, 2, 2, var_type::Integer, 1, 0},
    {"Время неисправности t1 или t2", "", 1, 1, 44, 2, 1, 0, 14, 2, 2, var_type::Integer, 1, 0},
    {"Объем 1", "", 1, 2, 46, 8, 1, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Объем 2", "", 1, 2, 54, 8, 1, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Объем 3", "", 1, 2, 62, 8, 1, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Масса 1", "", 1, 2, 70, 8, 1, 0, 4, 1, 1, var_type::Double, 1, 0},
    {"Масса 2", "", 1, 2, 78, 8, 1, 0, 4, 1, 1, var_type::Double, 1, 0},
    {"Масса 3", "", 1, 2, 86, 8, 1, 0, 4, 1, 1, var_type::Double, 1, 0},
    {"Дополнительный параметр", "", 1, 2, 94, 8, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Длит.работы по сети", "", 1, 1, 102, 4, 1, 0, 14, 1, 1, var_type::LongWord, 1, 0},
    {"Длит.работы дисплея", "", 1, 1, 106, 4, 1, 0, 14, 1, 1, var_type::LongWord, 1, 0},
    {"Длит.отсут.сет.питания", "", 1, 1, 110, 4, 1, 0, 14, 1, 1, var_type::LongWord, 1, 0},
    {"Активная БД", "", 3, 1, 114, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Схема измерения", "", 3, 1, 115, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"КТ3", "", 3, 1, 116, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код формулы расчета тепла", "", 3, 1, 117, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата", "Dt", 3, 0, 118, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время", "Tm", 3, 0, 121, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
// Same scheme as kTermotronicArchGroups, but with its own length and indices because this table is
// shorter.
constexpr auto kTermotronicArchItogGroups = [] {
  // Must equal the number of rows in kTermotronicArchItogRows; the zeros put the first 25 rows
  // into group 0.
  std::array<uint8_t, 27> map{};
  // The date and time are rows 25 and 26 here, at bytes 118 and 121. They have the same group
  // number as in the periodic archive, so both archive classes treat the record's time stamp
  // alike.
  map[25] = map[26] = kArchiveDateGroup;
  return map;
}();

// Byte 0 belongs to the base class and so has the same meaning in the current, periodic and totals
// adapters.
constexpr unsigned kSystemNumberByte = 0;
// Follows the system number and is used by TTermotronicArch alone; the other two classes have no
// accessor for it.
constexpr unsigned kArchivePeriodByte = 1;

}  // namespace

// Abstract, with no caption, rows or groups: it exists for what the three classes below share. Its
// link values 10 and 5 serve them all, as none of them gives a Link, so a change here reaches each
// of them. Construct names TTermotronicBase, the type that has the system number accessors.
constinit const TAdapterClassInfo TTermotronicBaseClass = {
    .Name = "TTermotronicBase",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TTermotronicBase>,
    .Abstract = true,
    .Link = {.Timeout = 10, .Speed = 5},
};
// No Construct here: this class adds no settings to the system number, so the base type is enough
// for it.
constinit const TAdapterClassInfo TTermotronicClass = {
    .Name = "TTermotronic",
    .Parent = &TTermotronicBaseClass,
    .Caption = "Тепловычислитель ТВ7",
    .Rows = kTermotronicRows,
    .Groups = kTermotronicGroups,
};
// Needs a Construct of its own, because the archive period accessors are in TTermotronicArch and
// not in the base. The system number stays at byte 0 through the parent.
constinit const TAdapterClassInfo TTermotronicArchClass = {
    .Name = "TTermotronicArch",
    .Parent = &TTermotronicBaseClass,
    .Construct = ConstructAdapter<TTermotronicArch>,
    .Caption = "Тепловычислитель ТВ7 архив",
    .Rows = kTermotronicArchRows,
    .Groups = kTermotronicArchGroups,
    .Archive = true,
};
// The parent is the base and not TTermotronicArchClass, so a totals adapter has a system number
// but no archive period. Archive is set here again, since the base does not set it.
constinit const TAdapterClassInfo TTermotronicArchItogClass = {
    .Name = "TTermotronicArchItog",
    .Parent = &TTermotronicBaseClass,
    .Caption = "Тепловычислитель ТВ7 итоговый архив",
    .Rows = kTermotronicArchItogRows,
    .Groups = kTermotronicArchItogGroups,
    .Archive = true,
};

// Returns the stored byte unchanged, without checking that the calculator has such a system.
int TTermotronicBase::GetSystemNumber() const { return GetSettingsByte(kSystemNumberByte); }

// The value is not checked here. The width of one byte keeps the write off byte 1, where the
// periodic archive has its period.
void TTermotronicBase::SetSystemNumber(int value) { WriteSetting(kSystemNumberByte, 1, 1, value); }

// Returns the raw code of the period; what is stored is not compared with the known periods.
int TTermotronicArch::GetArchivePeriod() const { return GetSettingsByte(kArchivePeriodByte); }

// Changes byte 1 only, so the system number and the period can be set in either order.
void TTermotronicArch::SetArchivePeriod(int value) { WriteSetting(kArchivePeriodByte, 1, 1, value); }
