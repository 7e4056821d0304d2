// ОКВ 3304.5 ZHP heat calculator: one class per reading mode of the
// controller's driver (current values, hourly, daily and monthly archive,
// event journal). The settings layout is in zhr_adapters.h.
//
// Rows one per line, columns in the order of TParametersAdapter::AddParameter
// (name, code, format, encoding, offset, size, in settings, selected,
// quantity, unit shown, unit device, variant type, scale, counter range), then
// the request-group maps, then the class infos and the accessors.
#include "adapters/zhr_adapters.h"

namespace {

// A 56-byte answer.
constexpr TParameterRow kOkvZHRRows[] = {
    {"Версия ПО", "", 3, 0, 0, 3, 1, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Серийный номер", "", 3, 1, 3, 2, 1, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Код исполнения", "", 3, 1, 5, 1, 1, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Контрольный код ПО", "", 3, 1, 6, 2, 1, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Общее время работы прибора", "", 1, 1, 8, 4, 1, 0, 14, 2, 2, var_type::LongWord, 1, 0},
    {"Время работы после включения внешнего питания", "", 1, 1, 12, 2, 1, 0, 14, 2, 2, var_type::LongWord, 1, 0},
    {"Напряжение батареи", "", 0, 1, 14, 2, 1, 0, 11, 0, 0, var_type::Double, 0.01, 0},
    {"Дата", "Dt", 3, 0, 16, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время", "Tm", 3, 0, 19, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Суммарная тепловая энергия", "", 1, 1, 22, 4, 0, 0, 2, 7, 7, var_type::Double, 1e-6, 0},
    {"Суммарный объем теплоносителя", "", 1, 1, 26, 4, 0, 0, 3, 0, 0, var_type::Double, 0.001, 0},
    {"Температура теплоносителя в подающей трубе", "", 0, 3, 30, 2, 0, 0, 5, 0, 0, var_type::Double, 0.01, 0},
    {"Температура теплоносителя в обратной трубе", "", 0, 3, 32, 2, 0, 0, 5, 0, 0, var_type::Double, 0.01, 0},
    {"Разность температур теплоносителя", "", 0, 3, 34, 2, 0, 0, 5, 0, 0, var_type::Double, 0.01, 0},
    {"Статус теплового ввода", "", 3, 1, 36, 2, 1, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Время работы с остановкой измерений", "", 1, 1, 38, 4, 1, 0, 14, 2, 2, var_type::LongWord, 1, 0},
    {"Суммарный объем холодной воды", "", 1, 1, 42, 4, 0, 0, 3, 0, 0, var_type::Double, 0.001, 0},
    {"Суммарный объем кондиционной горячей воды", "", 1, 1, 46, 4, 0, 0, 3, 0, 0, var_type::Double, 0.001, 0},
    {"Суммарный объем горячей воды", "", 1, 1, 50, 4, 0, 0, 3, 0, 0, var_type::Double, 0.001, 0},
    {"Температура горячей воды", "", 0, 3, 54, 2, 0, 0, 5, 0, 0, var_type::Double, 0.01, 0},
};
// Service values, date and time, measured values.
constexpr uint8_t kOkvZHRGroups[] = {0, 0, 0, 0, 0, 0, 0, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};

// The archive records: the record index (selected from the start), the
// record's data in group 0, its time stamp in group 37. The hourly record's
// two counters are one byte each; the monthly one has no temperatures.
constexpr TParameterRow kOkvZHRHourRows[] = {
    {"Индекс записи", "", 3, 1, 0, 2, 1, 1, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Количество вычислений с ошибкой", "", 3, 1, 2, 1, 1, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Количество вычислений", "", 3, 1, 3, 1, 1, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Статус теплового ввода", "", 3, 1, 4, 2, 1, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Суммарная тепловая энергия", "", 1, 1, 6, 4, 0, 0, 2, 7, 7, var_type::Double, 1e-6, 0},
    {"Суммарный объем теплоносителя", "", 1, 1, 10, 4, 0, 0, 3, 0, 0, var_type::Double, 0.001, 0},
    {"Температура теплоносителя в подающей трубе", "", 4, 3, 14, 2, 0, 0, 5, 0, 0, var_type::Double, 0.01, 0},
    {"Температура теплоносителя в обратной трубе", "", 4, 3, 16, 2, 0, 0, 5, 0, 0, var_type::Double, 0.01, 0},
    {"Суммарный объем холодной воды", "", 1, 1, 18, 4, 0, 0, 3, 0, 0, var_type::Double, 0.001, 0},
    {"Суммарный объем кондиционной горячей воды", "", 1, 1, 22, 4, 0, 0, 3, 0, 0, var_type::Double, 0.001, 0},
    {"Суммарный объем горячей воды", "", 1, 1, 26, 4, 0, 0, 3, 0, 0, var_type::Double, 0.001, 0},
    {"Температура горячей воды", "", 0, 3, 30, 2, 0, 0, 5, 0, 0, var_type::Double, 0.01, 0},
    {"Год", "", 3, 0, 32, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Месяц", "", 3, 0, 33, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"День", "", 3, 0, 34, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Час", "", 3, 0, 35, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Минута", "", 3, 0, 36, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Секунда", "", 3, 0, 37, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
// Daily record of 40 bytes. Its two counters take two bytes each where the hourly record has one,
// so each field behind them sits two bytes further on: the status starts at 2 + 2 + 2 = 6 instead
// of 4, and the seconds at 39 instead of 37. The rows keep the hourly order because both tables
// share one group map.
constexpr TParameterRow kOkvZHRDayRows[] = {
    {"Индекс записи", "", 3, 1, 0, 2, 1, 1, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Количество вычислений с ошибкой", "", 3, 1, 2, 2, 1, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Количество вычислений", "", 3, 1, 4, 2, 1, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Статус теплового ввода", "", 3, 1, 6, 2, 1, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Суммарная тепловая энергия", "", 1, 1, 8, 4, 0, 0, 2, 7, 7, var_type::Double, 1e-6, 0},
    {"Суммарный объем теплоносителя", "", 1, 1, 12, 4, 0, 0, 3, 0, 0, var_type::Double, 0.001, 0},
    {"Температура теплоносителя в подающей трубе", "", 4, 3, 16, 2, 0, 0, 5, 0, 0, var_type::Double, 0.01, 0},
    {"Температура теплоносителя в обратной трубе", "", 4, 3, 18, 2, 0, 0, 5, 0, 0, var_type::Double, 0.01, 0},
    {"Суммарный объем холодной воды", "", 1, 1, 20, 4, 0, 0, 3, 0, 0, var_type::Double, 0.001, 0},
    {"Суммарный объем кондиционной горячей воды", "", 1, 1, 24, 4, 0, 0, 3, 0, 0, var_type::Double, 0.001, 0},
    {"Суммарный объем горячей воды", "", 1, 1, 28, 4, 0, 0, 3, 0, 0, var_type::Double, 0.001, 0},
    {"Температура горячей воды", "", 0, 3, 32, 2, 0, 0, 5, 0, 0, var_type::Double, 0.01, 0},
    {"Год", "", 3, 0, 34, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Месяц", "", 3, 0, 35, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"День", "", 3, 0, 36, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Час", "", 3, 0, 37, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Минута", "", 3, 0, 38, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Секунда", "", 3, 0, 39, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
// One entry for each row, matched by position: twelve data rows, then the six time stamp rows. One
// map can serve both tables because both have 18 rows in the same order. A row added to or moved
// in one table needs the same change in the other, or a map of its own; otherwise fields land in
// the wrong group.
constexpr uint8_t kOkvZHRHourDayGroups[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 37, 37, 37, 37, 37, 37};

// Monthly record of 34 bytes: the daily layout less its three 2-byte temperatures, 40 - 6. Offsets
// agree with the daily record up to the heat carrier volume at 12. After it the cold water volume
// follows at 12 + 4 = 16 instead of 20, and the year comes at 28 instead of 34.
constexpr TParameterRow kOkvZHRMonthRows[] = {
    {"Индекс записи", "", 3, 1, 0, 2, 1, 1, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Количество вычислений с ошибкой", "", 3, 1, 2, 2, 1, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Количество вычислений", "", 3, 1, 4, 2, 1, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Статус теплового ввода", "", 3, 1, 6, 2, 1, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Суммарная тепловая энергия", "", 1, 1, 8, 4, 0, 0, 2, 7, 7, var_type::Double, 1e-6, 0},
    {"Суммарный объем теплоносителя", "", 1, 1, 12, 4, 0, 0, 3, 0, 0, var_type::Double, 0.001, 0},
    {"Суммарный объем холодной воды", "", 1, 1, 16, 4, 0, 0, 3, 0, 0, var_type::Double, 0.001, 0},
    {"Суммарный объем кондиционной горячей воды", "", 1, 1, 20, 4, 0, 0, 3, 0, 0, var_type::Double, 0.001, 0},
    {"Суммарный объем горячей воды", "", 1, 1, 24, 4, 0, 0, 3, 0, 0, var_type::Double, 0.001, 0},
    {"Год", "", 3, 0, 28, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Месяц", "", 3, 0, 29, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"День", "", 3, 0, 30, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Час", "", 3, 0, 31, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Минута", "", 3, 0, 32, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Секунда", "", 3, 0, 33, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
// Nine data rows and six time stamp rows, 15 in all. The hourly and daily map cannot stand in
// here: its twelve leading zeros would put the year, month and day, rows 10 to 12 of this table,
// into group 0.
constexpr uint8_t kOkvZHRMonthGroups[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 37, 37, 37, 37, 37, 37};

// One journal event of 13 bytes.
constexpr TParameterRow kOkvZHRJourRows[] = {
    {"Индекс записи", "", 3, 1, 0, 2, 1, 1, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Код события", "", 3, 1, 2, 1, 1, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Данные события", "", 3, 1, 3, 4, 1, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Год", "", 3, 0, 7, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Месяц", "", 3, 0, 8, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"День", "", 3, 0, 9, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Час", "", 3, 0, 10, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Минута", "", 3, 0, 11, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Секунда", "", 3, 0, 12, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
// Three data rows of 2 + 1 + 4 = 7 bytes, then the six stamp rows from offset 7 on.
constexpr uint8_t kOkvZHRJourGroups[] = {0, 0, 0, 37, 37, 37, 37, 37, 37};

// These positions count settings bytes, two characters each, so byte 5 is characters 10 and 11.
// Moving one changes how settings already stored are read.
constexpr unsigned kInletByte = 0;
// The number fills bytes 1 to 4, so the next setting starts at 1 + 4 = 5.
constexpr unsigned kPasswordByte = 1;
constexpr unsigned kRecordLimitByte = 5;

}  // namespace

// Root of the six class infos below, which lead back to it through Parent; the constructor, the
// link defaults and the default password are named only here. The extern declaration in the header
// matters, as a const object at namespace scope is otherwise local to its file. With constinit the
// tables and parent pointers are in place before any dynamic initializer runs, whatever the order
// of the files.
constinit const TAdapterClassInfo TOkvZHRBaseClass = {
    .Name = "TOkvZHRBase",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TOkvZHRBase>,
    .Abstract = true,
    .Link = {.Timeout = 6, .Speed = 5},
    .Password = &DefaultMeterPassword,
};
// Hangs directly on the base and not on the archive class, since an answer with current values has
// no record index and no depth.
constinit const TAdapterClassInfo TOkvZHRClass = {
    .Name = "TOkvZHR",
    .Parent = &TOkvZHRBaseClass,
    .Caption = "Тепловычислитель ОКВ 3304.5 ZHP",
    .Rows = kOkvZHRRows,
    .Groups = kOkvZHRGroups,
};
// Sets the archive mark once for the three archives and the journal, which name this class as
// Parent instead of setting it themselves. It has no rows, because each of the four brings its own
// record layout.
constinit const TAdapterClassInfo TOkvZHRArhClass = {
    .Name = "TOkvZHRArh",
    .Parent = &TOkvZHRBaseClass,
    .Abstract = true,
    .Archive = true,
};
// At one record an hour, a depth of 960 covers 960 / 24 = 40 days.
constinit const TAdapterClassInfo TOkvZHRHourClass = {
    .Name = "TOkvZHRHour",
    .Parent = &TOkvZHRArhClass,
    .Caption = "Тепловычислитель ОКВ 3304.5 ZHP часовой архив",
    .Rows = kOkvZHRHourRows,
    .Groups = kOkvZHRHourDayGroups,
    .ArchiveDepth = 960,
};
// Pairs its own rows with the map of the hourly class: the two records differ in offsets and
// counter widths, not in which row belongs to which group.
constinit const TAdapterClassInfo TOkvZHRDayClass = {
    .Name = "TOkvZHRDay",
    .Parent = &TOkvZHRArhClass,
    .Caption = "Тепловычислитель ОКВ 3304.5 ZHP суточный архив",
    .Rows = kOkvZHRDayRows,
    .Groups = kOkvZHRHourDayGroups,
    .ArchiveDepth = 90,
};
constinit const TAdapterClassInfo TOkvZHRMonthClass = {
    .Name = "TOkvZHRMonth",
    .Parent = &TOkvZHRArhClass,
    .Caption = "Тепловычислитель ОКВ 3304.5 ZHP месячный архив",
    .Rows = kOkvZHRMonthRows,
    .Groups = kOkvZHRMonthGroups,
    .ArchiveDepth = 24,
};
// Counts as an archive through its parent although its rows hold no measured quantity; like the
// archive records, each event has an index and a time stamp.
constinit const TAdapterClassInfo TOkvZHRJourClass = {
    .Name = "TOkvZHRJour",
    .Parent = &TOkvZHRArhClass,
    .Caption = "Тепловычислитель ОКВ 3304.5 ZHP журнал",
    .Rows = kOkvZHRJourRows,
    .Groups = kOkvZHRJourGroups,
    .ArchiveDepth = 256,
};

// Writes to the same four bytes that GetPassword and SetPassword use, so a default applied here
// replaces the password set before. The text becomes a number on the way in.
void TOkvZHRBase::ApplyDefaultPassword(std::string_view password) {
  WriteMeterPasswordNumber(*this, kPasswordByte, password);
}

// Gives the stored number, counted from 0: a result of 2 means inlet "3", so a caller that shows
// it adds one.
int TOkvZHRBase::GetInletNumber() const { return GetSettingsByte(kInletByte); }

// Takes the number counted from 0, that is 0 to 2, and passes it on as given. The third argument
// is the width in bytes, 1 here and 4 for the password.
void TOkvZHRBase::SetInletNumber(int value) { WriteSetting(kInletByte, 1, 1, value); }

// Settings characters "78563412" from byte 1 on give 0x12345678, as the least significant byte
// comes first.
uint32_t TOkvZHRBase::GetPassword() const { return GetSettingsLongWord(kPasswordByte); }

// Fills all four bytes, so a small number leaves no digits of a longer one behind: 1 is kept as
// "01000000" in characters 2 to 9.
void TOkvZHRBase::SetPassword(uint32_t value) { WriteSetting(kPasswordByte, 1, 4, value); }

// Tests for anything but "00", so a pair such as "02" also reads as on.
bool TOkvZHRBase::GetRecordLimit() const { return GetSettingsFlag(kRecordLimitByte); }

void TOkvZHRBase::SetRecordLimit(bool value) { SetSettingsFlag(kRecordLimitByte, value); }
