// Archives of the СЭТ-4ТМ family meters: 30-minute slices, journals, and the day
// and month energies of ПСЧ-4ТМ and СЭТ-4ТМ. Every member is an archive adapter;
// the rows of a record's time stamp are in request group 37. The settings
// layout is in set4tm_archive_adapters.h.
//
// Rows one per line, columns in the order of TParametersAdapter::AddParameter
// (name, code, format, encoding, offset, size, in settings, selected,
// quantity, unit shown, unit device, variant type, scale, counter range), then
// the request-group maps, then the class infos.
#include "adapters/set4tm_archive_adapters.h"

namespace {

// One record is 16 bytes with no gaps, as each offset is the previous offset plus the previous
// size: four 2-byte energies at 0-7, a one-byte stamp field at each of 8-13, and the 2-byte memory
// address at 14. A change to one size therefore moves all later offsets. The position of a row is
// its index, and the group map below is matched to it by that index, so a row can't be inserted or
// moved alone.
constexpr TParameterRow kArch30mRows[] = {
    {"Активная +", "", 2, 1, 0, 2, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная -", "", 2, 1, 2, 2, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Реактивная +", "", 2, 1, 4, 2, 1, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Реактивная -", "", 2, 1, 6, 2, 1, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Год", "", 3, 0, 8, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Месяц", "", 3, 0, 9, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"День", "", 3, 0, 10, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Час", "", 3, 0, 11, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Минута", "", 3, 0, 12, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Секунда", "", 3, 0, 13, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Адрес памяти", "", 3, 1, 14, 2, 1, 1, 0, 0, 0, var_type::Integer, 1, 0},
};
// Rows 0-3, the energies, form group 1. Rows 4-9 are the time stamp, and row 10, the memory
// address, shares group 37 with them although it is not part of the stamp. The length comes from
// the initialiser, so the compiler won't notice an entry that is missing for a new row.
constexpr uint8_t kArch30mGroups[] = {1, 1, 1, 1, 37, 37, 37, 37, 37, 37, 37};
// A 13-byte record: seven event bytes at 0-6, shown raw without quantity or unit, then the stamp
// at 7-12. The stamp has the same six fields as in the slices but starts one byte earlier and at
// row 7 instead of row 4, so neither offsets nor row indexes carry over between the two tables.
constexpr TParameterRow kJournalRows[] = {
    {"Байт 1", "", 0, 0, 0, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Байт 2", "", 0, 0, 1, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Байт 3", "", 0, 0, 2, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Байт 4", "", 0, 0, 3, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Байт 5", "", 0, 0, 4, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Байт 6", "", 0, 0, 5, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Байт 7", "", 0, 0, 6, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Год", "", 3, 0, 7, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Месяц", "", 3, 0, 8, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"День", "", 3, 0, 9, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Час", "", 3, 0, 10, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Минута", "", 3, 0, 11, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Секунда", "", 3, 0, 12, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
// Seven entries for the event bytes, then six for the stamp, 13 in all to match the rows.
constexpr uint8_t kJournalGroups[] = {1, 1, 1, 1, 1, 1, 1, 37, 37, 37, 37, 37, 37};
// Five blocks of four 4-byte energies: the totals first, then the blocks numbered 1 to 4. For
// block b and column c (active +, active -, reactive +, reactive -) the row is 4b + c and the
// offset 16b + 4c: "Реактивная 3 +" has b = 3 and c = 2, hence row 14 and offset 56. The stamp
// follows at 80-85, one byte a field. The day and the month class both use this table, so an edit
// changes both archives.
constexpr TParameterRow kPSCDayMonthRows[] = {
    {"Активная +", "", 1, 1, 0, 4, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная -", "", 1, 1, 4, 4, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Реактивная +", "", 1, 1, 8, 4, 1, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Реактивная -", "", 1, 1, 12, 4, 1, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Активная 1 +", "", 1, 1, 16, 4, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная 1 -", "", 1, 1, 20, 4, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Реактивная 1 +", "", 1, 1, 24, 4, 1, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Реактивная 1 -", "", 1, 1, 28, 4, 1, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Активная 2 +", "", 1, 1, 32, 4, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная 2 -", "", 1, 1, 36, 4, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Реактивная 2 +", "", 1, 1, 40, 4, 1, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Реактивная 2 -", "", 1, 1, 44, 4, 1, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Активная 3 +", "", 1, 1, 48, 4, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная 3 -", "", 1, 1, 52, 4, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Реактивная 3 +", "", 1, 1, 56, 4, 1, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Реактивная 3 -", "", 1, 1, 60, 4, 1, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Активная 4 +", "", 1, 1, 64, 4, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная 4 -", "", 1, 1, 68, 4, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Реактивная 4 +", "", 1, 1, 72, 4, 1, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Реактивная 4 -", "", 1, 1, 76, 4, 1, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Год", "", 3, 0, 80, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Месяц", "", 3, 0, 81, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"День", "", 3, 0, 82, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Час", "", 3, 0, 83, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Минута", "", 3, 0, 84, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Секунда", "", 3, 0, 85, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
// An energy row's group is its block plus one, row / 4 + 1 in whole numbers: row 14 gives 3 + 1 =
// 4. Rows 20-25, the stamp, are in group 37.
constexpr uint8_t kPSCDayMonthGroups[] = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 37, 37, 37, 37, 37, 37};
// The first twenty rows equal those of kPSCDayMonthRows; from row 20 on the tables part, since the
// blocks go on to number 8 here while the other table has its year there. The offset rule is the
// same: "Реактивная 8 -" is block 8, column 3, so 128 + 12 = 140. The stamp is two 3-byte fields,
// time before date, with the codes "Tm" and "Dt" and the in-settings column 0, unlike the six
// separate fields of the other archives. A record ends at byte 150.
constexpr TParameterRow kSETDayMonthRows[] = {
    {"Активная +", "", 1, 1, 0, 4, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная -", "", 1, 1, 4, 4, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Реактивная +", "", 1, 1, 8, 4, 1, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Реактивная -", "", 1, 1, 12, 4, 1, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Активная 1 +", "", 1, 1, 16, 4, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная 1 -", "", 1, 1, 20, 4, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Реактивная 1 +", "", 1, 1, 24, 4, 1, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Реактивная 1 -", "", 1, 1, 28, 4, 1, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Активная 2 +", "", 1, 1, 32, 4, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная 2 -", "", 1, 1, 36, 4, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Реактивная 2 +", "", 1, 1, 40, 4, 1, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Реактивная 2 -", "", 1, 1, 44, 4, 1, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Активная 3 +", "", 1, 1, 48, 4, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная 3 -", "", 1, 1, 52, 4, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Реактивная 3 +", "", 1, 1, 56, 4, 1, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Реактивная 3 -", "", 1, 1, 60, 4, 1, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Активная 4 +", "", 1, 1, 64, 4, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная 4 -", "", 1, 1, 68, 4, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Реактивная 4 +", "", 1, 1, 72, 4, 1, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Реактивная 4 -", "", 1, 1, 76, 4, 1, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Активная 5 +", "", 1, 1, 80, 4, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная 5 -", "", 1, 1, 84, 4, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Реактивная 5 +", "", 1, 1, 88, 4, 1, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Реактивная 5 -", "", 1, 1, 92, 4, 1, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Активная 6 +", "", 1, 1, 96, 4, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная 6 -", "", 1, 1, 100, 4, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Реактивная 6 +", "", 1, 1, 104, 4, 1, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Реактивная 6 -", "", 1, 1, 108, 4, 1, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Активная 7 +", "", 1, 1, 112, 4, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная 7 -", "", 1, 1, 116, 4, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Реактивная 7 +", "", 1, 1, 120, 4, 1, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Реактивная 7 -", "", 1, 1, 124, 4, 1, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Активная 8 +", "", 1, 1, 128, 4, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная 8 -", "", 1, 1, 132, 4, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Реактивная 8 +", "", 1, 1, 136, 4, 1, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Реактивная 8 -", "", 1, 1, 140, 4, 1, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Время", "Tm", 3, 0, 144, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата", "Dt", 3, 0, 147, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
// Nine energy blocks give groups 1-9 by the same row / 4 + 1 (row 35 gives 8 + 1 = 9). Rows 36 and
// 37, time and date, make up the stamp group 37.
constexpr uint8_t kSETDayMonthGroups[] = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7, 8, 8, 8, 8, 9, 9, 9, 9, 37, 37};

}  // namespace

// The common root of the archive classes, with no rows or caption, so it is marked abstract.
// Archive is set here alone: the classes below don't repeat it and are tied to it through their
// Parent chain, so a new archive class must descend from this one or set the mark itself.
// constinit makes the compiler refuse an initialiser that would need to run at start-up, so the
// record is complete before any dynamic initialisation in other source files.
constinit const TAdapterClassInfo TSET4TMArchBaseAdapterClass = {
    .Name = "TSET4TMArchBaseAdapter",
    .Parent = &TSET2BaseAdapterClass,
    .Construct = ConstructAdapter<TSET4TMArchBaseAdapter>,
    .Abstract = true,
    .Archive = true,
};
// Row 10, the record's memory address, is selected from the start and may not
// be cleared (the configuration check reports it).
constinit const TAdapterClassInfo TSET4TMArch30mAdapterClass = {
    .Name = "TSET4TMArch30mAdapter",
    .Parent = &TSET4TMArchBaseAdapterClass,
    .Construct = ConstructAdapter<TSET4TMArch30mAdapter>,
    .Caption = "Эл. сч. СЭТ-4ТМ срезы",
    .Rows = kArch30mRows,
    .Groups = kArch30mGroups,
    .Settings = {11, "01"},  // 64 kB
};
// The preset fills settings byte 10, characters 20 and 21 of the settings text, with "01", so
// GetJournalCode returns 1 on a new adapter. Journal codes begin at 1, so a zero byte would name
// no journal. The slices keep their array number, which may be 0, in the same byte.
constinit const TAdapterClassInfo TSET4TMJournalArchAdapterClass = {
    .Name = "TSET4TMJournalArchAdapter",
    .Parent = &TSET4TMArchBaseAdapterClass,
    .Construct = ConstructAdapter<TSET4TMJournalArchAdapter>,
    .Caption = "Эл. сч. СЭТ-4ТМ журналы",
    .Rows = kJournalRows,
    .Groups = kJournalGroups,
    .Settings = {10, "01"},  // journal 1
};
// Nothing is preset here, as bytes 10 and 11 have no use in the day and month archives; byte 1
// chooses between increments and readings.
constinit const TAdapterClassInfo TPSC4TMArchDayAdapterClass = {
    .Name = "TPSC4TMArchDayAdapter",
    .Parent = &TSET4TMArchBaseAdapterClass,
    .Construct = ConstructAdapter<TPSC4TMArchDayAdapter>,
    .Caption = "Эл. сч. ПСЧ-4ТМ сутки",
    .Rows = kPSCDayMonthRows,
    .Groups = kPSCDayMonthGroups,
};
// A sibling of the day class, not a descendant, although rows and groups are the same. The object
// built is a TPSC4TMArchMonthAdapter with its own GetIncrements, so code that handles both
// archives can't reach the month one through the day type.
constinit const TAdapterClassInfo TPSC4TMArchMonthAdapterClass = {
    .Name = "TPSC4TMArchMonthAdapter",
    .Parent = &TSET4TMArchBaseAdapterClass,
    .Construct = ConstructAdapter<TPSC4TMArchMonthAdapter>,
    .Caption = "Эл. сч. ПСЧ-4ТМ месяцы",
    .Rows = kPSCDayMonthRows,
    .Groups = kPSCDayMonthGroups,
};
// It names no Construct and has no C++ type of its own: the Parent's TPSC4TMArchDayAdapter serves,
// with its byte 1 accessors. Rows and Groups have to be replaced together, or 38 rows would be
// paired with a map of 26 entries.
constinit const TAdapterClassInfo TSET4TMArchDayAdapterClass = {
    .Name = "TSET4TMArchDayAdapter",
    .Parent = &TPSC4TMArchDayAdapterClass,
    .Caption = "Эл. сч. СЭТ-4ТМ сутки",
    .Rows = kSETDayMonthRows,
    .Groups = kSETDayMonthGroups,
};
// The Parent is the month class, not the СЭТ-4ТМ day class above, which keeps the object type a
// TPSC4TMArchMonthAdapter. The table is shared with the day class.
constinit const TAdapterClassInfo TSET4TMArchMonthAdapterClass = {
    .Name = "TSET4TMArchMonthAdapter",
    .Parent = &TPSC4TMArchMonthAdapterClass,
    .Caption = "Эл. сч. СЭТ-4ТМ месяцы",
    .Rows = kSETDayMonthRows,
    .Groups = kSETDayMonthGroups,
};
