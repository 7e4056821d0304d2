// CE301, CE303 and CE102M archive readers: day and month energy records,
// half-hour load profiles and the CE301/303 journals.
#include "adapters/ce_archive_adapters.h"

namespace {

// name, code, format, encoding, offset, size, in settings, selected,
// quantity, unit shown, unit device, var type, scale, counter range
constexpr TParameterRow kCE303DayRows[] = {
    {"Активная потребленная", "AE", 1, 2, 0, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная потребленная 1", "AE1", 1, 2, 8, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная потребленная 2", "AE2", 1, 2, 16, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная потребленная 3", "AE3", 1, 2, 24, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная потребленная 4", "AE4", 1, 2, 32, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная потребленная 5", "AE5", 1, 2, 40, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Реактивная потребленная", "RE", 1, 2, 48, 8, 0, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Реактивная потребленная 1", "RE1", 1, 2, 56, 8, 0, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Реактивная потребленная 2", "RE2", 1, 2, 64, 8, 0, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Реактивная потребленная 3", "RE3", 1, 2, 72, 8, 0, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Реактивная потребленная 4", "RE4", 1, 2, 80, 8, 0, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Реактивная потребленная 5", "RE5", 1, 2, 88, 8, 0, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Активная отпущенная", "AI", 1, 2, 96, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная отпущенная 1", "AI1", 1, 2, 104, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная отпущенная 2", "AI2", 1, 2, 112, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная отпущенная 3", "AI3", 1, 2, 120, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная отпущенная 4", "AI4", 1, 2, 128, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная отпущенная 5", "AI5", 1, 2, 136, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Реактивная отпущенная", "RI", 1, 2, 144, 8, 0, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Реактивная отпущенная 1", "RI1", 1, 2, 152, 8, 0, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Реактивная отпущенная 2", "RI2", 1, 2, 160, 8, 0, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Реактивная отпущенная 3", "RI3", 1, 2, 168, 8, 0, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Реактивная отпущенная 4", "RI4", 1, 2, 176, 8, 0, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Реактивная отпущенная 5", "RI5", 1, 2, 184, 8, 0, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Год", "", 3, 0, 192, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Месяц", "", 3, 0, 193, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"День", "", 3, 0, 194, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Час", "", 3, 0, 195, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Минуты", "", 3, 0, 196, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Секунды", "", 3, 0, 197, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
};

constexpr uint8_t kCE303DayGroups[] = {1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 37, 37, 37, 37, 37, 37};

// The CE303 record without the two reactive blocks: the released energy moves up to offset 48 and
// the time stamp to 12 * 8 = 96. Row numbers shift as well, the year being row 12 here and row 24
// there, so a selection mask of one meter does not suit the other.
constexpr TParameterRow kCE301DayRows[] = {
    {"Активная потребленная", "AE", 1, 2, 0, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная потребленная 1", "AE1", 1, 2, 8, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная потребленная 2", "AE2", 1, 2, 16, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная потребленная 3", "AE3", 1, 2, 24, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная потребленная 4", "AE4", 1, 2, 32, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная потребленная 5", "AE5", 1, 2, 40, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная отпущенная", "AI", 1, 2, 48, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная отпущенная 1", "AI1", 1, 2, 56, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная отпущенная 2", "AI2", 1, 2, 64, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная отпущенная 3", "AI3", 1, 2, 72, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная отпущенная 4", "AI4", 1, 2, 80, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная отпущенная 5", "AI5", 1, 2, 88, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Год", "", 3, 0, 96, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Месяц", "", 3, 0, 97, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"День", "", 3, 0, 98, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Час", "", 3, 0, 99, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Минуты", "", 3, 0, 100, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Секунды", "", 3, 0, 101, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
};

// Released energy is group 2 here but group 3 in the CE303 map, because group numbers follow the
// blocks of the meter's own record.
constexpr uint8_t kCE301DayGroups[] = {1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 37, 37, 37, 37, 37, 37};

// The energy names and codes are those of the day record, but the values are described
// differently: format 2, quantity 8 and units 1 and 5, where the day rows have format 1, quantity
// 2 and units 9 and 13. The status takes position 0, so the 8-wide values start at 1, 9, 17 and 25
// and the time stamp at 33.
constexpr TParameterRow kCE303HHRows[] = {
    {"Статус", "", 3, 1, 0, 1, 1, 1, 0, 0, 0, var_type::Integer, 1, 0},
    {"Активная потребленная", "AE", 2, 2, 1, 8, 1, 0, 8, 1, 1, var_type::Double, 1, 0},
    {"Реактивная потребленная", "RE", 2, 2, 9, 8, 1, 0, 8, 5, 5, var_type::Double, 1, 0},
    {"Активная отпущенная", "AI", 2, 2, 17, 8, 1, 0, 8, 1, 1, var_type::Double, 1, 0},
    {"Реактивная отпущенная", "RI", 2, 2, 25, 8, 1, 0, 8, 5, 5, var_type::Double, 1, 0},
    {"Год", "", 3, 0, 33, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Месяц", "", 3, 0, 34, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"День", "", 3, 0, 35, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Час", "", 3, 0, 36, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Минуты", "", 3, 0, 37, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Секунды", "", 3, 0, 38, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
};

// Each of the four values can be requested alone, as groups 1..4. The status is row 0 but belongs
// to group 37, so the map is not in ascending order and a group can't be found from a row's
// position.
constexpr uint8_t kCE303HHGroups[] = {37, 1, 2, 3, 4, 37, 37, 37, 37, 37, 37};

// With two values instead of four the time stamp starts at 1 + 2 * 8 = 17. The "in settings" flags
// also differ from the CE303 profile: the status and the released energy have 0 here and 1 there,
// so rows can't simply be copied between the two tables.
constexpr TParameterRow kCE301HHRows[] = {
    {"Статус", "", 3, 1, 0, 1, 0, 1, 0, 0, 0, var_type::Integer, 1, 0},
    {"Активная потребленная", "AE", 2, 2, 1, 8, 1, 0, 8, 1, 1, var_type::Double, 1, 0},
    {"Активная отпущенная", "AI", 2, 2, 9, 8, 0, 0, 8, 1, 1, var_type::Double, 1, 0},
    {"Год", "", 3, 0, 17, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Месяц", "", 3, 0, 18, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"День", "", 3, 0, 19, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Час", "", 3, 0, 20, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Минуты", "", 3, 0, 21, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Секунды", "", 3, 0, 22, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
};

// The two values are groups 1 and 2; status and time stamp, rows 0 and 3..8, are group 37.
// Selecting any part of the date thus requests the status too.
constexpr uint8_t kCE301HHGroups[] = {37, 1, 2, 37, 37, 37, 37, 37, 37};

// One journal entry is ten positions: the record pointer, three bytes shown one by one in encoding
// 3, which the other tables here don't use, and the time stamp at 4..9. The pointer row starts
// selected.
constexpr TParameterRow kCE30XLogRows[] = {
    {"Указатель номера записи", "", 3, 1, 0, 1, 1, 1, 0, 0, 0, var_type::Integer, 1, 0},
    {"Байт 1", "", 3, 3, 1, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Байт 2", "", 3, 3, 2, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Байт 3", "", 3, 3, 3, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Год", "", 3, 0, 4, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Месяц", "", 3, 0, 5, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"День", "", 3, 0, 6, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Час", "", 3, 0, 7, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Минута", "", 3, 0, 8, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Секунда", "", 3, 0, 9, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
};

// The pointer is alone in group 0 and the three bytes share group 1, so they are requested
// together; the time stamp keeps group 37, as in the other archives of this meter line.
constexpr uint8_t kCE30XLogGroups[] = {0, 1, 1, 1, 37, 37, 37, 37, 37, 37};

// One total and five tariffs of 8 positions each fill 0..47, and the time stamp follows at 48..53.
// The month archive describes its records with this table too, so a change here affects both.
constexpr TParameterRow kCE102M_DaysRows[] = {
    {"Энергия суммарная", "Es", 1, 2, 0, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Энергия тариф 1", "T1", 1, 2, 8, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Энергия тариф 2", "T2", 1, 2, 16, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Энергия тариф 3", "T3", 1, 2, 24, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Энергия тариф 4", "T4", 1, 2, 32, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Энергия тариф 5", "T5", 1, 2, 40, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Год", "", 3, 0, 48, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Месяц", "", 3, 0, 49, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"День", "", 3, 0, 50, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Час", "", 3, 0, 51, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Минута", "", 3, 0, 52, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Секунда", "", 3, 0, 53, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
};

// All six energies are one group, so a single tariff costs the same request as the total with
// every tariff; the time stamp is group 37.
constexpr uint8_t kCE102M_DaysGroups[] = {1, 1, 1, 1, 1, 1, 37, 37, 37, 37, 37, 37};

}  // namespace

// Holds what the archive readers below have in common: the archive flag and the constructor. It
// names no rows, so each reader has to bring its own tables or descend from one that does.
constinit const TAdapterClassInfo TCE30XBaseArchClass = {
    .Name = "TCE30XBaseArch",
    .Parent = &TCE30X_BaseClass,
    .Construct = ConstructAdapter<TCE30XBaseArch>,
    .Abstract = true,
    .Archive = true,
};
// The month archive is derived from this info and names no tables, so a change to these rows or
// groups changes the monthly reader as well.
constinit const TAdapterClassInfo TCE303DayClass = {
    .Name = "TCE303Day",
    .Parent = &TCE30XBaseArchClass,
    .Caption = "Эл. сч. CE303 сут.",
    .Rows = kCE303DayRows,
    .Groups = kCE303DayGroups,
};
// The registry code alone selects the controller's monthly driver.
constinit const TAdapterClassInfo TCE303MonthClass = {
    .Name = "TCE303Month",
    .Parent = &TCE303DayClass,
    .Caption = "Эл. сч. CE303 месяц",
};
// Takes its own tables instead of descending from the CE303 day archive, since that record's
// reactive blocks would put the released energy and the time stamp at the wrong offsets.
constinit const TAdapterClassInfo TCE301DayClass = {
    .Name = "TCE301Day",
    .Parent = &TCE30XBaseArchClass,
    .Caption = "Эл. сч. CE301 сут.",
    .Rows = kCE301DayRows,
    .Groups = kCE301DayGroups,
};
// Only name and caption differ from the day archive; the monthly record has the same 18 rows.
constinit const TAdapterClassInfo TCE301MonthClass = {
    .Name = "TCE301Month",
    .Parent = &TCE301DayClass,
    .Caption = "Эл. сч. CE301 месяц",
};
// The profiles' status row starts selected and shares group 37 with the time stamp.
constinit const TAdapterClassInfo TCE303HHClass = {
    .Name = "TCE303HH",
    .Parent = &TCE30XBaseArchClass,
    .Caption = "Эл. сч. CE303 срезы",
    .Rows = kCE303HHRows,
    .Groups = kCE303HHGroups,
};
// Descends from the common archive base and not from the CE303 profile, whose five-row start
// (status and four values) does not match this record's three.
constinit const TAdapterClassInfo TCE301HHClass = {
    .Name = "TCE301HH",
    .Parent = &TCE30XBaseArchClass,
    .Caption = "Эл. сч. CE301 срезы",
    .Rows = kCE301HHRows,
    .Groups = kCE301HHGroups,
};
// The one archive in this group with a constructor of its own: a journal needs the TCE30XLog
// class, while the energy and profile readers differ only in their tables.
constinit const TAdapterClassInfo TCE30XLogClass = {
    .Name = "TCE30XLog",
    .Parent = &TCE30XBaseArchClass,
    .Construct = ConstructAdapter<TCE30XLog>,
    .Caption = "Эл. сч. CE301/303 журналы",
    .Rows = kCE30XLogRows,
    .Groups = kCE30XLogGroups,
};
// States its archive depth, 45, which the CE301 and CE303 infos above leave unset.
constinit const TAdapterClassInfo TCE102M_DaysClass = {
    .Name = "TCE102M_Days",
    .Parent = &TCE30XBaseArchClass,
    .Caption = "Эл. сч. CE102M сутки",
    .Rows = kCE102M_DaysRows,
    .Groups = kCE102M_DaysGroups,
    .ArchiveDepth = 45,
};
// Must give its own depth: its parent is the day archive, and that one's 45 does not hold for
// months, where it is 13. Rows and groups stay those of the parent.
constinit const TAdapterClassInfo TCE102M_MonthesClass = {
    .Name = "TCE102M_Monthes",
    .Parent = &TCE102M_DaysClass,
    .Caption = "Эл. сч. CE102M месяцы",
    .ArchiveDepth = 13,
};
