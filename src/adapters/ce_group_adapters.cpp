// CE301, CE303 and CE303-2 readers by group requests: three of current
// values with tables of their own, four of the day and month archives with the
// archive readers' rows and the energy runs numbered from group 0.
#include "adapters/ce_archive_adapters.h"

namespace {

// name, code, format, encoding, offset, size, in settings, selected,
// quantity, unit shown, unit device, var type, scale, counter range
constexpr TParameterRow kCE301GroupCmdRows[] = {
    {"День недели", "", 3, 0, 0, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата", "Dt", 3, 0, 1, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время", "Tm", 3, 0, 4, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код состояния", "КС", 3, 1, 7, 2, 0, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Активная потребленная", "AE", 1, 2, 9, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная потребленная 1", "AE1", 1, 2, 17, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная потребленная 2", "AE2", 1, 2, 25, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная потребленная 3", "AE3", 1, 2, 33, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная потребленная 4", "AE4", 1, 2, 41, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная потребленная 5", "AE5", 1, 2, 49, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная отпущенная", "AI", 1, 2, 57, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная отпущенная 1", "AI1", 1, 2, 65, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная отпущенная 2", "AI2", 1, 2, 73, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная отпущенная 3", "AI3", 1, 2, 81, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная отпущенная 4", "AI4", 1, 2, 89, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная отпущенная 5", "AI5", 1, 2, 97, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Напряжение фазы А", "Ua", 0, 2, 105, 5, 1, 0, 11, 0, 0, var_type::Double, 1, 0},
    {"Напряжение фазы B", "Ub", 0, 2, 110, 5, 1, 0, 11, 0, 0, var_type::Double, 1, 0},
    {"Напряжение фазы C", "Uc", 0, 2, 115, 5, 1, 0, 11, 0, 0, var_type::Double, 1, 0},
    {"Ток фазы А", "Ia", 0, 2, 120, 5, 1, 0, 10, 0, 0, var_type::Double, 1, 0},
    {"Ток фазы B", "Ib", 0, 2, 125, 5, 1, 0, 10, 0, 0, var_type::Double, 1, 0},
    {"Ток фазы C", "Ic", 0, 2, 130, 5, 1, 0, 10, 0, 0, var_type::Double, 1, 0},
    {"Активная мощность по фазе A", "Pa", 0, 2, 135, 5, 1, 0, 8, 1, 1, var_type::Double, 1, 0},
    {"Активная мощность по фазе B", "Pb", 0, 2, 140, 5, 1, 0, 8, 1, 1, var_type::Double, 1, 0},
    {"Активная мощность по фазе C", "Pc", 0, 2, 145, 5, 1, 0, 8, 1, 1, var_type::Double, 1, 0},
    {"Активная мощность потребляемая", "PE", 0, 2, 150, 5, 1, 0, 8, 1, 1, var_type::Double, 1, 0},
    {"Активная мощность отпускаемая", "PI", 0, 2, 155, 5, 1, 0, 8, 1, 1, var_type::Double, 1, 0},
    {"Угол между фазами A и B", "", 0, 2, 160, 4, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Угол между фазами B и C", "", 0, 2, 164, 4, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Угол между фазами C и A", "", 0, 2, 168, 4, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Cos A", "", 0, 2, 172, 4, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Cos B", "", 0, 2, 176, 4, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Cos C", "", 0, 2, 180, 4, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Cos", "", 0, 2, 184, 4, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Частота", "f", 0, 2, 188, 4, 1, 0, 13, 0, 0, var_type::Double, 1, 0},
};

// One entry for each of the 35 rows above, matched by position. Day of week, date and time form
// group 0, so they are requested as one; the status code is group 1. Each energy run, a total with
// its five tariffs, is a single group: rows 4..9 are group 2 and rows 10..15 group 3. Consumed
// power PE shares group 6 with the three phase powers, while delivered power PI has group 7 to
// itself.
constexpr uint8_t kCE301GroupCmdGroups[] = {0, 0, 0, 1, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 6, 6, 7, 8, 8, 8, 9, 9, 9, 9, 10};

// Four energy runs of six 8-byte rows follow the status code, in the order AE, AI, RE, RI. Row r
// of run k, both counted from 0, starts at 9 + 48 * k + 8 * r: RE2 is k = 2, r = 2, so 9 + 96 + 16
// = 121. The runs end at 9 + 24 * 8 = 201, where the voltages begin, and the whole record is 235
// bytes. The reactive runs carry unit 13 in both unit columns where the active ones carry 9.
constexpr TParameterRow kCE303GroupCmdRows[] = {
    {"День недели", "", 3, 0, 0, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата", "Dt", 3, 0, 1, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время", "Tm", 3, 0, 4, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код состояния", "КС", 3, 1, 7, 2, 0, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Активная потребленная", "AE", 1, 2, 9, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная потребленная 1", "AE1", 1, 2, 17, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная потребленная 2", "AE2", 1, 2, 25, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная потребленная 3", "AE3", 1, 2, 33, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная потребленная 4", "AE4", 1, 2, 41, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная потребленная 5", "AE5", 1, 2, 49, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная отпущенная", "AI", 1, 2, 57, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная отпущенная 1", "AI1", 1, 2, 65, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная отпущенная 2", "AI2", 1, 2, 73, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная отпущенная 3", "AI3", 1, 2, 81, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная отпущенная 4", "AI4", 1, 2, 89, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная отпущенная 5", "AI5", 1, 2, 97, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Реактивная потребленная", "RE", 1, 2, 105, 8, 0, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Реактивная потребленная 1", "RE1", 1, 2, 113, 8, 0, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Реактивная потребленная 2", "RE2", 1, 2, 121, 8, 0, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Реактивная потребленная 3", "RE3", 1, 2, 129, 8, 0, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Реактивная потребленная 4", "RE4", 1, 2, 137, 8, 0, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Реактивная потребленная 5", "RE5", 1, 2, 145, 8, 0, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Реактивная отпущенная", "RI", 1, 2, 153, 8, 0, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Реактивная отпущенная 1", "RI1", 1, 2, 161, 8, 0, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Реактивная отпущенная 2", "RI2", 1, 2, 169, 8, 0, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Реактивная отпущенная 3", "RI3", 1, 2, 177, 8, 0, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Реактивная отпущенная 4", "RI4", 1, 2, 185, 8, 0, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Реактивная отпущенная 5", "RI5", 1, 2, 193, 8, 0, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Напряжение фазы А", "Ua", 0, 2, 201, 5, 1, 0, 11, 0, 0, var_type::Double, 1, 0},
    {"Напряжение фазы B", "Ub", 0, 2, 206, 5, 1, 0, 11, 0, 0, var_type::Double, 1, 0},
    {"Напряжение фазы C", "Uc", 0, 2, 211, 5, 1, 0, 11, 0, 0, var_type::Double, 1, 0},
    {"Ток фазы А", "Ia", 0, 2, 216, 5, 1, 0, 10, 0, 0, var_type::Double, 1, 0},
    {"Ток фазы B", "Ib", 0, 2, 221, 5, 1, 0, 10, 0, 0, var_type::Double, 1, 0},
    {"Ток фазы C", "Ic", 0, 2, 226, 5, 1, 0, 10, 0, 0, var_type::Double, 1, 0},
    {"Частота", "f", 0, 2, 231, 4, 1, 0, 13, 0, 0, var_type::Double, 1, 0},
};

// The four energy runs take groups 2..5, six entries each, so voltages, currents and frequency
// move to 6, 7 and 8. The CE301 map above uses 4, 5 and 10 for the same quantities: group numbers
// are local to one meter's table and must not be reused across maps, although both have 35
// entries.
constexpr uint8_t kCE303GroupCmdGroups[] = {0, 0, 0, 1, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5, 6, 6, 6, 7, 7, 7, 8};

// Only the four energy totals are present, without tariffs, and they stand as AE, AI, RE, RI. The
// CE303-2 table of single-value reads in ce_current_adapters.cpp has AE, RE, AI, RI instead, so
// rows and offsets cannot be carried over by position. The power factors differ as well: here the
// phases come first and the total last. The date is 3 bytes at offset 1 after a separate day of
// week, and the time still starts at 4. The record ends at 161 + 4 = 165 bytes.
constexpr TParameterRow kCE303_2GroupCmdRows[] = {
    {"День недели", "", 3, 0, 0, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата", "Dt", 3, 0, 1, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время", "Tm", 3, 0, 4, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код состояния", "КС", 3, 1, 7, 2, 0, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Активная потребленная", "AE", 1, 2, 9, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная отпущенная", "AI", 1, 2, 17, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Реактивная потребленная", "RE", 1, 2, 25, 8, 0, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Реактивная отпущенная", "RI", 1, 2, 33, 8, 0, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Напряжение фазы А", "Ua", 0, 2, 41, 5, 1, 0, 11, 0, 0, var_type::Double, 1, 0},
    {"Напряжение фазы B", "Ub", 0, 2, 46, 5, 1, 0, 11, 0, 0, var_type::Double, 1, 0},
    {"Напряжение фазы C", "Uc", 0, 2, 51, 5, 1, 0, 11, 0, 0, var_type::Double, 1, 0},
    {"Ток фазы А", "Ia", 0, 2, 56, 5, 1, 0, 10, 0, 0, var_type::Double, 1, 0},
    {"Ток фазы B", "Ib", 0, 2, 61, 5, 1, 0, 10, 0, 0, var_type::Double, 1, 0},
    {"Ток фазы C", "Ic", 0, 2, 66, 5, 1, 0, 10, 0, 0, var_type::Double, 1, 0},
    {"Активная мощность по фазе A", "Pa", 0, 2, 71, 5, 1, 0, 8, 1, 1, var_type::Double, 1, 0},
    {"Активная мощность по фазе B", "Pb", 0, 2, 76, 5, 1, 0, 8, 1, 1, var_type::Double, 1, 0},
    {"Активная мощность по фазе C", "Pc", 0, 2, 81, 5, 1, 0, 8, 1, 1, var_type::Double, 1, 0},
    {"Активная мощность потребляемая", "PE", 0, 2, 86, 5, 1, 0, 8, 1, 1, var_type::Double, 1, 0},
    {"Активная мощность отпускаемая", "PI", 0, 2, 91, 5, 1, 0, 8, 1, 1, var_type::Double, 1, 0},
    {"Реактивная мощность по фазе A", "Qa", 0, 2, 96, 5, 1, 0, 8, 5, 5, var_type::Double, 1, 0},
    {"Реактивная мощность по фазе B", "Qb", 0, 2, 101, 5, 1, 0, 8, 5, 5, var_type::Double, 1, 0},
    {"Реактивная мощность по фазе C", "Qc", 0, 2, 106, 5, 1, 0, 8, 5, 5, var_type::Double, 1, 0},
    {"Реактивная мощность потребляемая", "QE", 0, 2, 111, 5, 1, 0, 8, 5, 5, var_type::Double, 1, 0},
    {"Реактивная мощность отпускаемая", "QI", 0, 2, 116, 5, 1, 0, 8, 5, 5, var_type::Double, 1, 0},
    {"Угол между векторами напряжений фаз A и B", "", 0, 2, 121, 4, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Угол между векторами напряжений фаз B и C", "", 0, 2, 125, 4, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Угол между векторами напряжений фаз C и A", "", 0, 2, 129, 4, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Угол между векторами напряжения и тока фазы A", "", 0, 2, 133, 4, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Угол между векторами напряжений и тока фазы B", "", 0, 2, 137, 4, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Угол между векторами напряжений и тока фазы C", "", 0, 2, 141, 4, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Коэффициент мощности фаза А", "", 0, 2, 145, 4, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Коэффициент мощности фаза В", "", 0, 2, 149, 4, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Коэффициент мощности фаза С", "", 0, 2, 153, 4, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Коэффициент мощности", "", 0, 2, 157, 4, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Частота", "f", 0, 2, 161, 4, 1, 0, 13, 0, 0, var_type::Double, 1, 0},
};

// With no tariffs each energy total is a group of its own, 2..5, so one can be selected without
// the others. The active powers use groups 8 and 9, and the five reactive ones share 10. The two
// sets of angles are kept apart: 11 between the voltages, 12 between voltage and current. All four
// power factors lie in 13, so selecting one phase selects that whole group.
constexpr uint8_t kCE303_2GroupCmdGroups[] = {0, 0, 0, 1, 2, 3, 4, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 8, 9, 10, 10, 10, 10, 10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 13, 14};

// Three runs of six entries, used by both the month and the day reader below, so the two parent
// row tables have to match it with 18 rows in the same order. The highest number decides the mask
// width: bit 37 falls in the fifth byte, since 37 / 8 = 4 counting from 0, which is why the
// settings need bytes 16..20. Renumbering the last run lower would no longer call for that width.
constexpr uint8_t kCE301GroupReadGroups[] = {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 37, 37, 37, 37, 37, 37};

// Five runs of six: the first four are numbered 0..3 and the last keeps 37, as in the CE301 map,
// so both maps need a mask of the same width. Row i below 24 is in group i / 6, for example row 13
// in group 2. The month and day readers share this table too, so a change for one changes the
// other.
constexpr uint8_t kCE303GroupReadGroups[] = {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 37, 37, 37, 37, 37, 37};

}  // namespace

// Reads current values, so it takes the CE30X base as parent and brings its own rows; it has no
// link to the archive classes used further down. The record it describes is 188 + 4 = 192 bytes
// long. Without a Construct or Link of its own, the entry leaves both at their member defaults.
constinit const TAdapterClassInfo TCE301GroupCmdClass = {
    .Name = "TCE301GroupCmd",
    .Parent = &TCE30X_BaseClass,
    .Caption = "Эл. сч. CE301 групповое чтение",
    .Rows = kCE301GroupCmdRows,
    .Groups = kCE301GroupCmdGroups,
};
// Parent is the CE30X base and not TCE303Class, which the single-value CE303-2 reader uses; a
// change made in TCE303Class therefore does not reach this entry through its parent chain. Rows
// and map must stay the pair given here, because the CE301 and CE303-2 maps also have 35 entries
// and a swap would not show up as a difference in length.
constinit const TAdapterClassInfo TCE303GroupCmdClass = {
    .Name = "TCE303GroupCmd",
    .Parent = &TCE30X_BaseClass,
    .Caption = "Эл. сч. CE303 групповое чтение",
    .Rows = kCE303GroupCmdRows,
    .Groups = kCE303GroupCmdGroups,
};
// A sibling of the two entries above, with the same parent and a table of the same length but
// different groups: frequency, the last row in all three, is group 14 here, 10 for CE301 and 8 for
// CE303. A stored group mask therefore has a meaning only together with the class it was made for.
constinit const TAdapterClassInfo TCE303_2GroupCmdClass = {
    .Name = "TCE303_2GroupCmd",
    .Parent = &TCE30X_BaseClass,
    .Caption = "Эл. сч. CE303-2 групповое чтение",
    .Rows = kCE303_2GroupCmdRows,
    .Groups = kCE303_2GroupCmdGroups,
};
// Only the caption and the group map are replaced. Rows are left out on purpose of the layout:
// they come from the month archive reader, so a group request yields the same parameters at the
// same offsets as that reader. A row added to the parent table needs an entry in
// kCE301GroupReadGroups as well.
constinit const TAdapterClassInfo TCE301MonthGroupCmdClass = {
    .Name = "TCE301MonthGroupCmd",
    .Parent = &TCE301MonthClass,
    .Caption = "Эл. сч. CE301 месяц групповое чтение",
    .Groups = kCE301GroupReadGroups,
};
// Differs from the month entry in name, caption and parent; the day archive supplies the rows.
// Both point at the same static map, which lives as long as the program, so the entry can refer to
// it without owning it.
constinit const TAdapterClassInfo TCE301DayGroupCmdClass = {
    .Name = "TCE301DayGroupCmd",
    .Parent = &TCE301DayClass,
    .Caption = "Эл. сч. CE301 сут. групповое чтение",
    .Groups = kCE301GroupReadGroups,
};
// The CE303 counterpart, with the 30-entry map, because this meter has two more energy runs than
// the 18-entry CE301 map covers. Attaching the shorter map would leave rows 18..29 of the parent
// table without a group.
constinit const TAdapterClassInfo TCE303MonthGroupCmdClass = {
    .Name = "TCE303MonthGroupCmd",
    .Parent = &TCE303MonthClass,
    .Caption = "Эл. сч. CE303 месяц групповое чтение",
    .Groups = kCE303GroupReadGroups,
};
// Needs the day archive's rows to follow the same five runs of six as the month archive's, since
// the map is shared with the entry above. If the two archives ever get different row orders, each
// needs a map of its own.
constinit const TAdapterClassInfo TCE303DayGroupCmdClass = {
    .Name = "TCE303DayGroupCmd",
    .Parent = &TCE303DayClass,
    .Caption = "Эл. сч. CE303 сут. групповое чтение",
    .Groups = kCE303GroupReadGroups,
};
