// STU-1 heat calculator: current values (two heat systems, six flow
// channels, four temperature and pressure channels) or one record of the
// archive chosen in the settings. The settings layout is in stu1_adapters.h.
//
// Rows one per line, columns in the order of TParametersAdapter::AddParameter
// (name, code, format, encoding, offset, size, in settings, selected,
// quantity, unit shown, unit device, variant type, scale, counter range), then
// the request-group maps, then the class infos and the accessors.
#include "adapters/stu1_adapters.h"

#include <iterator>

namespace {

// A 222-byte answer.
constexpr TParameterRow kSTU1Rows[] = {
    {"Серийный номер", "", 3, 0, 0, 4, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата/Время", "", 3, 0, 4, 6, 0, 0, 0, 0, 0, var_type::Int64, 1, 0},
    {"Энергия 1", "", 1, 2, 10, 8, 1, 0, 2, 3, 3, var_type::Double, 1, 0},
    {"Энергия 2", "", 1, 2, 18, 8, 1, 0, 2, 3, 3, var_type::Double, 1, 0},
    {"Мощность 1", "", 0, 2, 26, 5, 0, 0, 8, 12, 12, var_type::Double, 1, 0},
    {"Мощность 2", "", 0, 2, 31, 5, 0, 0, 8, 12, 12, var_type::Double, 1, 0},
    {"Объем 1", "", 1, 2, 36, 8, 1, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Объем 2", "", 1, 2, 44, 8, 1, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Объем 3", "", 1, 2, 52, 8, 1, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Объем 4", "", 1, 2, 60, 8, 1, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Объем 5", "", 1, 2, 68, 8, 1, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Объем 6", "", 1, 2, 76, 8, 1, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Масса 1", "", 1, 2, 84, 8, 1, 0, 4, 1, 1, var_type::Double, 1, 0},
    {"Масса 2", "", 1, 2, 92, 8, 1, 0, 4, 1, 1, var_type::Double, 1, 0},
    {"Масса 3", "", 1, 2, 100, 8, 1, 0, 4, 1, 1, var_type::Double, 1, 0},
    {"Масса 4", "", 1, 2, 108, 8, 1, 0, 4, 1, 1, var_type::Double, 1, 0},
    {"Масса 5", "", 1, 2, 116, 8, 1, 0, 4, 1, 1, var_type::Double, 1, 0},
    {"Масса 6", "", 1, 2, 124, 8, 1, 0, 4, 1, 1, var_type::Double, 1, 0},
    {"Температура 1", "", 0, 2, 132, 5, 1, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Температура 2", "", 0, 2, 137, 5, 1, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Температура 3", "", 0, 2, 142, 5, 1, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Температура 4", "", 0, 2, 147, 5, 1, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Давление 1", "", 0, 2, 152, 5, 1, 0, 7, 2, 2, var_type::Double, 1, 0},
    {"Давление 2", "", 0, 2, 157, 5, 1, 0, 7, 2, 2, var_type::Double, 1, 0},
    {"Давление 3", "", 0, 2, 162, 5, 1, 0, 7, 2, 2, var_type::Double, 1, 0},
    {"Давление 4", "", 0, 2, 167, 5, 1, 0, 7, 2, 2, var_type::Double, 1, 0},
    {"Массовый расход 1", "", 0, 2, 172, 5, 0, 0, 6, 3, 3, var_type::Double, 1, 0},
    {"Массовый расход 2", "", 0, 2, 177, 5, 0, 0, 6, 3, 3, var_type::Double, 1, 0},
    {"Массовый расход 3", "", 0, 2, 182, 5, 0, 0, 6, 3, 3, var_type::Double, 1, 0},
    {"Массовый расход 4", "", 0, 2, 187, 5, 0, 0, 6, 3, 3, var_type::Double, 1, 0},
    {"Массовый расход 5", "", 0, 2, 192, 5, 0, 0, 6, 3, 3, var_type::Double, 1, 0},
    {"Массовый расход 6", "", 0, 2, 197, 5, 0, 0, 6, 3, 3, var_type::Double, 1, 0},
    {"Регистр нештатных состояний", "", 3, 1, 202, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время наработки 1", "", 1, 1, 206, 3, 1, 0, 14, 1, 1, var_type::Integer, 1, 0},
    {"Время наработки 2", "", 1, 1, 209, 3, 1, 0, 14, 1, 1, var_type::Integer, 1, 0},
    {"Давление хол. воды", "", 0, 2, 212, 4, 1, 0, 7, 2, 2, var_type::Double, 1, 0},
    {"Температура хол. воды", "", 0, 2, 216, 4, 1, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Начало отсчета месяца/дня", "", 3, 0, 220, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
// Serial number 0; date and time 3; energies, volumes, masses 2; heat
// outputs, temperatures, pressures, mass flows 1; fault register, operating
// times, cold water 3; start of the month/day 4.
constexpr uint8_t kSTU1Groups[] = {0, 3, 2, 2, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1, 1,
                                   1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 3, 3, 3, 3, 3, 4};

// A 126-byte archive record, read in one request with its time stamp.
constexpr TParameterRow kSTU1ArchRows[] = {
    {"Энергия 1", "", 2, 2, 0, 5, 1, 0, 2, 3, 3, var_type::Double, 1, 0},
    {"Энергия 2", "", 2, 2, 5, 5, 1, 0, 2, 3, 3, var_type::Double, 1, 0},
    {"Объем 1", "", 2, 2, 10, 5, 1, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Объем 2", "", 2, 2, 15, 5, 1, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Объем 3", "", 2, 2, 20, 5, 1, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Объем 4", "", 2, 2, 25, 5, 1, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Объем 5", "", 2, 2, 30, 5, 1, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Объем 6", "", 2, 2, 35, 5, 1, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Масса 1", "", 2, 2, 40, 5, 1, 0, 4, 1, 1, var_type::Double, 1, 0},
    {"Масса 2", "", 2, 2, 45, 5, 1, 0, 4, 1, 1, var_type::Double, 1, 0},
    {"Масса 3", "", 2, 2, 50, 5, 1, 0, 4, 1, 1, var_type::Double, 1, 0},
    {"Масса 4", "", 2, 2, 55, 5, 1, 0, 4, 1, 1, var_type::Double, 1, 0},
    {"Масса 5", "", 2, 2, 60, 5, 1, 0, 4, 1, 1, var_type::Double, 1, 0},
    {"Масса 6", "", 2, 2, 65, 5, 1, 0, 4, 1, 1, var_type::Double, 1, 0},
    {"Температура 1", "", 4, 2, 70, 5, 1, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Температура 2", "", 4, 2, 75, 5, 1, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Температура 3", "", 4, 2, 80, 5, 1, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Температура 4", "", 4, 2, 85, 5, 1, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Давление 1", "", 4, 2, 90, 5, 1, 0, 7, 2, 2, var_type::Double, 1, 0},
    {"Давление 2", "", 4, 2, 95, 5, 1, 0, 7, 2, 2, var_type::Double, 1, 0},
    {"Давление 3", "", 4, 2, 100, 5, 1, 0, 7, 2, 2, var_type::Double, 1, 0},
    {"Давление 4", "", 4, 2, 105, 5, 1, 0, 7, 2, 2, var_type::Double, 1, 0},
    {"Регистр нештатных состояний", "", 3, 1, 110, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Длительность НС", "", 3, 1, 114, 2, 1, 0, 14, 1, 1, var_type::Integer, 1, 0},
    {"Температура хол. воды", "", 4, 2, 116, 4, 1, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Год", "", 3, 0, 120, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Месяц", "", 3, 0, 121, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"День", "", 3, 0, 122, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Час", "", 3, 0, 123, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Минута", "", 3, 0, 124, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Секунда", "", 3, 0, 125, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
// The empty initializer sets each entry to 0, which puts the whole record, time stamp included,
// into one request group. Taking the length from std::size keeps the map as long as the table, now
// 31 rows: a row added above gets an entry by itself and joins group 0. A row that needs a request
// of its own would call for an explicit map like kSTU1Groups.
constexpr uint8_t kSTU1ArchGroups[std::size(kSTU1ArchRows)] = {};

// Byte 1 is settings characters 2 and 3. The initial value in TSTU1ArchClass and the four
// accessors below go through this constant, because the archive type and the record limit are two
// readings of the same byte. Moving it moves both, and adapters already stored with the old layout
// would then be read from the wrong place.
constexpr unsigned kArchiveTypeByte = 1;

}  // namespace

// The current values need no settings of their own, so the entry has neither Settings nor
// Construct. Groups do not follow the order of the bytes: group 2 covers 10..25 and 36..131, with
// the heat outputs of group 1 between them at 26..35, and group 3 covers the date at 4..9 as well
// as 202..219. Reordering rows therefore means checking offsets and group map together. The last
// row ends at byte 221, which gives the 222 bytes of the answer.
constinit const TAdapterClassInfo TSTU1Class = {
    .Name = "TSTU1",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Caption = "Тепловычислитель СТУ-1",
    .Rows = kSTU1Rows,
    .Groups = kSTU1Groups,
    .Link = {.Timeout = 10, .Speed = 5},
};
// This class is separate from TSTU1Class because a record has its own layout: energies, volumes
// and masses take 5 bytes here against 8 in the current values, and the time stamp is split into
// six one-byte rows at 120..125. Construct names TSTU1Arch so that the object has the archive
// accessors. With the initial byte 01, a new adapter returns 1 from GetArchiveType and true from
// GetRecordLimit before anything is set.
constinit const TAdapterClassInfo TSTU1ArchClass = {
    .Name = "TSTU1Arch",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TSTU1Arch>,
    .Caption = "Тепловычислитель СТУ-1 архив",
    .Rows = kSTU1ArchRows,
    .Groups = kSTU1ArchGroups,
    .Link = {.Timeout = 10, .Speed = 5},
    .Settings = {kArchiveTypeByte, "01"},  // the record limit on: byte 1 = 01 (daily)
    .ArchiveDepth = 280,
    .Archive = true,
};

// Returns the byte as it stands, with no check against the known types 0..3, so a caller that uses
// the result as an index must check the range itself.
int TSTU1Arch::GetArchiveType() const { return GetSettingsByte(kArchiveTypeByte); }

// Writes one byte and does not check the value. The limit changes along with the type: after
// SetArchiveType(0) GetRecordLimit returns false, and after SetArchiveType(2) it returns true.
void TSTU1Arch::SetArchiveType(int value) { WriteSetting(kArchiveTypeByte, 1, 1, value); }

// Has no storage of its own but reads the archive type as a flag. Type 3, two-minute, reads as
// true just as type 1 does, so the type cannot be told from this result.
bool TSTU1Arch::GetRecordLimit() const { return GetSettingsFlag(kArchiveTypeByte); }

// Overwrites the archive type: true stores 01 and false stores 00. With type 2 set,
// SetRecordLimit(true) turns monthly into daily, and SetRecordLimit(false) turns it into hourly.
// The last of the two setters called decides the byte, so code that needs a certain type calls
// SetArchiveType after this one.
void TSTU1Arch::SetRecordLimit(bool value) { SetSettingsFlag(kArchiveTypeByte, value); }
