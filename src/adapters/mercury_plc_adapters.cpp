// Mercury meters reached over the mains wiring (PLC) through a concentrator,
// the group readers of up to four such meters, and the Mercury-225
// concentrator itself. Settings layout: mercury_plc_adapters.h.
//
// Columns of every row table, in the order of TParametersAdapter::AddParameter:
//   name, code, format, encoding, offset, size, in settings, selected,
//   quantity, unit shown, unit device, variant type, scale, counter range
#include "adapters/mercury_plc_adapters.h"

namespace {

// ---- One PLC meter: current readings ----------------------------------------

// TMercury201PLC: the 11-byte block every current-reading table repeats.
constexpr TParameterRow kMercury201PLCRows[] = {
    {"Срез", "", 1, 1, 0, 2, 0, 0, 2, 9, 9, var_type::Integer, 1, 0},
    {"Приращение", "", 2, 1, 2, 1, 0, 0, 2, 9, 9, var_type::Integer, 1, 0},
    {"Показания", "", 1, 1, 3, 2, 0, 0, 2, 9, 9, var_type::Integer, 1, 0},
    {"Уровень", "", 0, 1, 5, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время", "Tm", 3, 0, 6, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата", "Dt", 3, 0, 8, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
// One entry per row, in row order, so a row added to the table needs its entry here. All six share
// group 0: the fields fill bytes 0-10 without a gap and arrive with one request.
constexpr uint8_t kMercury201PLCGroups[] = {0, 0, 0, 0, 0, 0};

// TMercury200PLC and TMercury230PLC: four such blocks, one request.
constexpr TParameterRow kMercury200PLCRows[] = {
    {"Срез 1", "", 1, 1, 0, 2, 0, 0, 2, 9, 9, var_type::Integer, 1, 0},
    {"Приращение 1", "", 2, 1, 2, 1, 0, 0, 2, 9, 9, var_type::Integer, 1, 0},
    {"Показания 1", "", 1, 1, 3, 2, 0, 0, 2, 9, 9, var_type::Integer, 1, 0},
    {"Уровень 1", "", 0, 1, 5, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время 1", "Tm", 3, 0, 6, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата 1", "Dt", 3, 0, 8, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Срез 2", "", 1, 1, 11, 2, 0, 0, 2, 9, 9, var_type::Integer, 1, 0},
    {"Приращение 2", "", 2, 1, 13, 1, 0, 0, 2, 9, 9, var_type::Integer, 1, 0},
    {"Показания 2", "", 1, 1, 14, 2, 0, 0, 2, 9, 9, var_type::Integer, 1, 0},
    {"Уровень 2", "", 0, 1, 16, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время 2", "Tm", 3, 0, 17, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата 2", "Dt", 3, 0, 19, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Срез 3", "", 1, 1, 22, 2, 0, 0, 2, 9, 9, var_type::Integer, 1, 0},
    {"Приращение 3", "", 2, 1, 24, 1, 0, 0, 2, 9, 9, var_type::Integer, 1, 0},
    {"Показания 3", "", 1, 1, 25, 2, 0, 0, 2, 9, 9, var_type::Integer, 1, 0},
    {"Уровень 3", "", 0, 1, 27, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время 3", "Tm", 3, 0, 28, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата 3", "Dt", 3, 0, 30, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Срез 4", "", 1, 1, 33, 2, 0, 0, 2, 9, 9, var_type::Integer, 1, 0},
    {"Приращение 4", "", 2, 1, 35, 1, 0, 0, 2, 9, 9, var_type::Integer, 1, 0},
    {"Показания 4", "", 1, 1, 36, 2, 0, 0, 2, 9, 9, var_type::Integer, 1, 0},
    {"Уровень 4", "", 0, 1, 38, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время 4", "Tm", 3, 0, 39, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата 4", "Dt", 3, 0, 41, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
// Twenty-four entries for twenty-four rows, all in group 0. Block n starts at byte 11 * (n - 1),
// so block 4 starts at 33 and its three-byte date ends the data at byte 43.
constexpr uint8_t kMercury200PLCGroups[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// ---- One PLC meter: day records ---------------------------------------------

// TMercury225Day: a reading, its level and its time without tariffs and per
// tariff, then the record's time stamp.
constexpr TParameterRow kMercury225DayRows[] = {
    {"Срез (без тарифов)", "", 1, 1, 0, 2, 0, 0, 2, 9, 9, var_type::Integer, 1, 0},
    {"Уровень (без тарифов)", "", 0, 1, 2, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время (без тарифов)", "Tm", 3, 0, 3, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Срез (тариф 1)", "", 1, 1, 5, 2, 0, 0, 2, 9, 9, var_type::Integer, 1, 0},
    {"Уровень (тариф 1)", "", 0, 1, 7, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время (тариф 1)", "Tm", 3, 0, 8, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Срез (тариф 2)", "", 1, 1, 10, 2, 0, 0, 2, 9, 9, var_type::Integer, 1, 0},
    {"Уровень (тариф 2)", "", 0, 1, 12, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время (тариф 2)", "Tm", 3, 0, 13, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Срез (тариф 3)", "", 1, 1, 15, 2, 0, 0, 2, 9, 9, var_type::Integer, 1, 0},
    {"Уровень (тариф 3)", "", 0, 1, 17, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время (тариф 3)", "Tm", 3, 0, 18, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Срез (тариф 4)", "", 1, 1, 20, 2, 0, 0, 2, 9, 9, var_type::Integer, 1, 0},
    {"Уровень (тариф 4)", "", 0, 1, 22, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время (тариф 4)", "Tm", 3, 0, 23, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Год", "", 3, 0, 25, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Месяц", "", 3, 0, 26, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"День", "", 3, 0, 27, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Час", "", 3, 0, 28, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Минута", "", 3, 0, 29, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Секунда", "", 3, 0, 30, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
// The reading rows come in threes whose group number equals the tariff, 0 standing for the reading
// without tariffs: row 10, the level of tariff 3 at byte 17, is in group 3. The six time stamp
// rows, the ones marked as kept in settings, share a group of their own. TMercury225Day2Class
// names no map; its 21 rows keep this same order, so a row inserted in one table would upset the
// match with the other.
constexpr uint8_t kMercury225DayGroups[] = {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 37, 37, 37, 37, 37, 37};

// TMercury225Day2: the same blocks with full energy values (7 bytes each).
constexpr TParameterRow kMercury225Day2Rows[] = {
    {"Энергия (без тарифов)", "", 1, 0, 0, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Уровень (без тарифов)", "", 0, 1, 4, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время (без тарифов)", "Tm", 3, 0, 5, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Энергия (тариф 1)", "", 1, 0, 7, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Уровень (тариф 1)", "", 0, 1, 11, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время (тариф 1)", "Tm", 3, 0, 12, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Энергия (тариф 2)", "", 1, 0, 14, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Уровень (тариф 2)", "", 0, 1, 18, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время (тариф 2)", "Tm", 3, 0, 19, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Энергия (тариф 3)", "", 1, 0, 21, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Уровень (тариф 3)", "", 0, 1, 25, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время (тариф 3)", "Tm", 3, 0, 26, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Энергия (тариф 4)", "", 1, 0, 28, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Уровень (тариф 4)", "", 0, 1, 32, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время (тариф 4)", "Tm", 3, 0, 33, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Год", "", 3, 0, 35, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Месяц", "", 3, 0, 36, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"День", "", 3, 0, 37, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Час", "", 3, 0, 38, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Минуты", "", 3, 0, 39, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Секунды", "", 3, 0, 40, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
};

// ---- Group readers: one request group per meter -----------------------------

// TMercury201PLCGroup: one block per meter.
constexpr TParameterRow kMercury201PLCGroupRows[] = {
    {"Срез", "", 1, 1, 0, 2, 0, 0, 2, 9, 9, var_type::Integer, 1, 0},
    {"Приращение", "", 2, 1, 2, 1, 0, 0, 2, 9, 9, var_type::Integer, 1, 0},
    {"Показания", "", 1, 1, 3, 2, 0, 0, 2, 9, 9, var_type::Integer, 1, 0},
    {"Уровень", "", 0, 1, 5, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата/время", "Tm", 3, 0, 6, 5, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Срез", "", 1, 1, 11, 2, 0, 0, 2, 9, 9, var_type::Integer, 1, 0},
    {"Приращение", "", 2, 1, 13, 1, 0, 0, 2, 9, 9, var_type::Integer, 1, 0},
    {"Показания", "", 1, 1, 14, 2, 0, 0, 2, 9, 9, var_type::Integer, 1, 0},
    {"Уровень", "", 0, 1, 16, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата/время", "Tm", 3, 0, 17, 5, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Срез", "", 1, 1, 22, 2, 0, 0, 2, 9, 9, var_type::Integer, 1, 0},
    {"Приращение", "", 2, 1, 24, 1, 0, 0, 2, 9, 9, var_type::Integer, 1, 0},
    {"Показания", "", 1, 1, 25, 2, 0, 0, 2, 9, 9, var_type::Integer, 1, 0},
    {"Уровень", "", 0, 1, 27, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата/время", "Tm", 3, 0, 28, 5, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Срез", "", 1, 1, 33, 2, 0, 0, 2, 9, 9, var_type::Integer, 1, 0},
    {"Приращение", "", 2, 1, 35, 1, 0, 0, 2, 9, 9, var_type::Integer, 1, 0},
    {"Показания", "", 1, 1, 36, 2, 0, 0, 2, 9, 9, var_type::Integer, 1, 0},
    {"Уровень", "", 0, 1, 38, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата/время", "Tm", 3, 0, 39, 5, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
// Five rows per meter, with the group number equal to the meter's index 0-3. Offsets run on
// through all groups instead of restarting: row 7, the third row of meter 2, is in group 1 and
// lies at byte 11 + 3 = 14. Time and date form a single five-byte row here, which is why a block
// has five rows and not six.
constexpr uint8_t kMercury201PLCGroupGroups[] = {0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3};

// TMercury200PLCGroup and TMercury230PLCGroup: two blocks per meter.
constexpr TParameterRow kMercury200PLCGroupRows[] = {
    {"1 Срез 1", "", 1, 1, 0, 2, 0, 0, 2, 9, 9, var_type::Integer, 1, 0},
    {"1 Приращение 1", "", 2, 1, 2, 1, 0, 0, 2, 9, 9, var_type::Integer, 1, 0},
    {"1 Показания 1", "", 1, 1, 3, 2, 0, 0, 2, 9, 9, var_type::Integer, 1, 0},
    {"1 Уровень 1", "", 0, 1, 5, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"1 Дата/время 1", "Tm", 3, 0, 6, 5, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"1 Срез 2", "", 1, 1, 11, 2, 0, 0, 2, 9, 9, var_type::Integer, 1, 0},
    {"1 Приращение 2", "", 2, 1, 13, 1, 0, 0, 2, 9, 9, var_type::Integer, 1, 0},
    {"1 Показания 2", "", 1, 1, 14, 2, 0, 0, 2, 9, 9, var_type::Integer, 1, 0},
    {"1 Уровень 2", "", 0, 1, 16, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"1 Дата/время 2", "Tm", 3, 0, 17, 5, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"2 Срез 1", "", 1, 1, 22, 2, 0, 0, 2, 9, 9, var_type::Integer, 1, 0},
    {"2 Приращение 1", "", 2, 1, 24, 1, 0, 0, 2, 9, 9, var_type::Integer, 1, 0},
    {"2 Показания 1", "", 1, 1, 25, 2, 0, 0, 2, 9, 9, var_type::Integer, 1, 0},
    {"2 Уровень 1", "", 0, 1, 27, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"2 Дата/время 1", "Tm", 3, 0, 28, 5, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"2 Срез 2", "", 1, 1, 33, 2, 0, 0, 2, 9, 9, var_type::Integer, 1, 0},
    {"2 Приращение 2", "", 2, 1, 35, 1, 0, 0, 2, 9, 9, var_type::Integer, 1, 0},
    {"2 Показания 2", "", 1, 1, 36, 2, 0, 0, 2, 9, 9, var_type::Integer, 1, 0},
    {"2 Уровень 2", "", 0, 1, 38, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"2 Дата/время 2", "Tm", 3, 0, 39, 5, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"3 Срез 1", "", 1, 1, 44, 2, 0, 0, 2, 9, 9, var_type::Integer, 1, 0},
    {"3 Приращение 1", "", 2, 1, 46, 1, 0, 0, 2, 9, 9, var_type::Integer, 1, 0},
    {"3 Показания 1", "", 1, 1, 47, 2, 0, 0, 2, 9, 9, var_type::Integer, 1, 0},
    {"3 Уровень 1", "", 0, 1, 49, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"3 Дата/время 1", "Tm", 3, 0, 50, 5, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"3 Срез 2", "", 1, 1, 55, 2, 0, 0, 2, 9, 9, var_type::Integer, 1, 0},
    {"3 Приращение 2", "", 2, 1, 57, 1, 0, 0, 2, 9, 9, var_type::Integer, 1, 0},
    {"3 Показания 2", "", 1, 1, 58, 2, 0, 0, 2, 9, 9, var_type::Integer, 1, 0},
    {"3 Уровень 2", "", 0, 1, 60, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"3 Дата/время 2", "Tm", 3, 0, 61, 5, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"4 Срез 1", "", 1, 1, 66, 2, 0, 0, 2, 9, 9, var_type::Integer, 1, 0},
    {"4 Приращение 1", "", 2, 1, 68, 1, 0, 0, 2, 9, 9, var_type::Integer, 1, 0},
    {"4 Показания 1", "", 1, 1, 69, 2, 0, 0, 2, 9, 9, var_type::Integer, 1, 0},
    {"4 Уровень 1", "", 0, 1, 71, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"4 Дата/время 1", "Tm", 3, 0, 72, 5, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"4 Срез 2", "", 1, 1, 77, 2, 0, 0, 2, 9, 9, var_type::Integer, 1, 0},
    {"4 Приращение 2", "", 2, 1, 79, 1, 0, 0, 2, 9, 9, var_type::Integer, 1, 0},
    {"4 Показания 2", "", 1, 1, 80, 2, 0, 0, 2, 9, 9, var_type::Integer, 1, 0},
    {"4 Уровень 2", "", 0, 1, 82, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"4 Дата/время 2", "Tm", 3, 0, 83, 5, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
// Ten rows, or 22 bytes, per meter, and again the group is the meter's index. Row 25, "3 Срез 2",
// is in group 2 and lies at 2 * 22 + 11 = byte 55.
constexpr uint8_t kMercury200PLCGroupGroups[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                                 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3};

// ---- Mercury-225 concentrator -----------------------------------------------

constexpr TParameterRow kMercury225Rows[] = {
    {"Время", "Tm", 3, 0, 0, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"День недели", "", 3, 0, 3, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата", "Dt", 3, 0, 4, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Флаг перехода на сезонное время", "", 3, 1, 7, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
// The clock in bytes 0-6 is one request; the seasonal time flag in byte 7 needs a second one,
// hence its own group.
constexpr uint8_t kMercury225Groups[] = {0, 0, 0, 1};

// The packet type (row 11) lies beyond the map and adds no request group.
constexpr TParameterRow kMerc225ShortRows[] = {
    {"Время", "Tm", 3, 0, 0, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"День недели", "", 3, 0, 3, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата", "Dt", 3, 0, 4, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Параметр", "", 3, 1, 7, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Уровень сигнала", "", 3, 1, 11, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Минута", "", 3, 0, 12, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Час", "", 3, 0, 13, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"День", "", 3, 0, 14, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Месяц", "", 3, 0, 15, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Год", "", 3, 0, 16, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Флаг", "", 3, 1, 17, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Тип принятого пакета", "", 3, 1, 18, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
// Eleven entries for twelve rows, so the map ends with row 10, the flag at byte 17. The length
// matters: a twelfth entry would bring the packet type into a request group.
constexpr uint8_t kMerc225ShortGroups[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// ---- Link and settings defaults ---------------------------------------------

constexpr TLinkPatch kPLCLink{.Timeout = 6, .Speed = 2};
// Group readers get a longer timeout than the 6 of a single meter, and this is the one patch here
// that also sets InterfaceKind.
constexpr TLinkPatch kPLCGroupLink{.Timeout = 20, .InterfaceKind = 1, .Speed = 2};
// Same speed code as the PLC meters, with a shorter timeout.
constexpr TLinkPatch kMercury225Link{.Timeout = 4, .Speed = 2};
// The short-command variant differs from kMercury225Link in its speed code, 4 instead of 2, so the
// two patches can't be merged.
constexpr TLinkPatch kMerc225ShortLink{.Timeout = 4, .Speed = 4};

// Concentrator 2001h, meter 1.
constexpr std::string_view kPLCSettings = "01200100";

// Settings places (value type 1: unsigned, least significant byte first).
constexpr unsigned kConcentratorByte = 0;
// Shared by TMercuryPLCBase and TMerc225Short, whose first four bytes have the same layout. In
// kPLCSettings these are characters 4-7, "0100", which read as meter 1.
constexpr unsigned kMeterByte = 2;
// From here on the places lie past kPLCSettings, which covers bytes 0-3 only.
constexpr unsigned kAltByte = 4;
// A one-byte field. Byte 7 after it belongs to no accessor, and the next address starts at byte 8.
constexpr unsigned kSingleTariffByte = 6;
constexpr unsigned kAlt2Byte = 8;
// The group layout starts two bytes later than that of a single meter, so kConcentratorByte must
// not be used for group readers.
constexpr unsigned kGroupConcentratorByte = 2;
// Meter i, counted from 0, sits at byte 4 + 2 * i, so the four addresses fill bytes 4-11.
constexpr unsigned kGroupMetersByte = 4;
// Bounded by the layout: a fifth meter would land at bytes 12-13, on top of the single-tariff
// byte.
constexpr int kGroupMeters = 4;
constexpr unsigned kGroupSingleTariffByte = 12;
constexpr unsigned kGroupAlt2Byte = 14;
// TMercury225 only. The same byte starts the meter address in the other layouts, so these
// constants are meaningful only together with their class.
constexpr unsigned kSeasonTimeByte = 2;
// This and the next two are the one-byte fields of TMerc225Short, packed right after its meter
// address as characters 8-13. Bytes 4 and 6 have other uses in TMercuryPLCBase.
constexpr unsigned kMeterTypeByte = 4;
constexpr unsigned kCommandByte = 5;
constexpr unsigned kArgumentByte = 6;

}  // namespace

// ---- Class infos ------------------------------------------------------------

constinit const TAdapterClassInfo TMercuryPLCBaseClass = {
    .Name = "TMercuryPLCBase",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TMercuryPLCBase>,
    .Link = kPLCLink,
    .Settings = kPLCSettings,
};
// Constructor, link and settings are not named here; they stand at the parent, so this kind of
// meter is served by TMercuryPLCBase itself and has no C++ class of its own.
constinit const TAdapterClassInfo TMercury201PLCClass = {
    .Name = "TMercury201PLC",
    .Parent = &TMercuryPLCBaseClass,
    .Caption = "Эл. сч. Меркурий 201+PLC",
    .Rows = kMercury201PLCRows,
    .Groups = kMercury201PLCGroups,
};
// Differs from TMercury201PLCClass in its caption and in reading four blocks instead of one.
constinit const TAdapterClassInfo TMercury200PLCClass = {
    .Name = "TMercury200PLC",
    .Parent = &TMercuryPLCBaseClass,
    .Caption = "Эл. сч. Меркурий 200+PLC",
    .Rows = kMercury200PLCRows,
    .Groups = kMercury200PLCGroups,
};
// Only the name and the caption are new. Rows and map stand at TMercury200PLCClass, so editing
// kMercury200PLCRows changes both kinds of meter.
constinit const TAdapterClassInfo TMercury230PLCClass = {
    .Name = "TMercury230PLC",
    .Parent = &TMercury200PLCClass,
    .Caption = "Эл. сч. Меркурий 230+PLC",
};
// The one class info here that sets Archive. Its date and time rows are marked as kept in
// settings, unlike those of the current-reading classes above.
constinit const TAdapterClassInfo TMercury225DayClass = {
    .Name = "TMercury225Day",
    .Parent = &TMercuryPLCBaseClass,
    .Caption = "Эл. сч. Меркурий PLC сут.",
    .Rows = kMercury225DayRows,
    .Groups = kMercury225DayGroups,
    .Archive = true,
};
// NetAddr 1 with the tariff command 2 in bits 0-1.
constinit const TAdapterClassInfo TMercury225Day2Class = {
    .Name = "TMercury225Day2",
    .Parent = &TMercury225DayClass,
    .Construct = ConstructAdapter<TMercury225Day2>,
    .Caption = "Эл. сч. Меркурий PLC сут. 2",
    .Rows = kMercury225Day2Rows,
    .Link = {.NetAddr = 2},
};

// Names no settings text, unlike TMercuryPLCBaseClass. kPLCSettings would not suit this layout:
// its bytes 2-3, "0100", would be read as concentrator address 1 instead of 8193.
constinit const TAdapterClassInfo TMercuryPLCGroupBaseClass = {
    .Name = "TMercuryPLCGroupBase",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TMercuryPLCGroupBase>,
    .Link = kPLCGroupLink,
};
// One block per meter, so four requests of 11 bytes each.
constinit const TAdapterClassInfo TMercury201PLCGroupClass = {
    .Name = "TMercury201PLCGroup",
    .Parent = &TMercuryPLCGroupBaseClass,
    .Caption = "Группа Меркурий 201+PLC",
    .Rows = kMercury201PLCGroupRows,
    .Groups = kMercury201PLCGroupGroups,
};
// Two blocks per meter, so four requests of 22 bytes each.
constinit const TAdapterClassInfo TMercury200PLCGroupClass = {
    .Name = "TMercury200PLCGroup",
    .Parent = &TMercuryPLCGroupBaseClass,
    .Caption = "Группа Меркурий 200+PLC",
    .Rows = kMercury200PLCGroupRows,
    .Groups = kMercury200PLCGroupGroups,
};
// Shares rows and map with its parent; a change to the 200 group's table reaches this class too.
constinit const TAdapterClassInfo TMercury230PLCGroupClass = {
    .Name = "TMercury230PLCGroup",
    .Parent = &TMercury200PLCGroupClass,
    .Caption = "Группа Меркурий 230+PLC",
};

// Names no settings text, so no concentrator address is preset at this level, unlike in
// TMerc225ShortClass.
constinit const TAdapterClassInfo TMercury225Class = {
    .Name = "TMercury225",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TMercury225>,
    .Caption = "Концентратор Меркурий-225",
    .Rows = kMercury225Rows,
    .Groups = kMercury225Groups,
    .Link = kMercury225Link,
};
// Derives from the series adapter and not from TMercury225Class, because the settings differ: byte
// 2 is the seasonal time flag there and the low byte of the meter address here. It can share
// kPLCSettings with the PLC meters, which gives concentrator 8193 and meter 1.
constinit const TAdapterClassInfo TMerc225ShortClass = {
    .Name = "TMerc225Short",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TMerc225Short>,
    .Caption = "Концентратор Меркурий-225 короткие команды",
    .Rows = kMerc225ShortRows,
    .Groups = kMerc225ShortGroups,
    .Link = kMerc225ShortLink,
    .Settings = kPLCSettings,
};

// ---- Accessors --------------------------------------------------------------

namespace {

// Reads a two-byte address, low byte first: the digits "0120" give 2001h, or 8193. A result of 0
// can mean a stored zero or a value that was not usable, and callers can't tell the two apart.
uint16_t ReadWord(const TOkv33042SeriesAdapter& a, unsigned byte) {
  // Value type 1 over two bytes, the same pair WriteWord uses.
  const long double v = a.ReadSetting(byte, 1, 2);
  // The range test must come before the cast, since converting an out-of-range floating-point
  // value to an integer is undefined. A NaN fails both comparisons and so also gives 0.
  return v >= 0 && v <= 65535 ? static_cast<uint16_t>(v) : 0;
}

// Counterpart of ReadWord. Type and length must stay equal in both, or an address would not read
// back as written.
void WriteWord(TOkv33042SeriesAdapter& a, unsigned byte, uint16_t value) { a.WriteSetting(byte, 1, 2, value); }

}  // namespace

// The adapter's general address and the meter's PLC address are the same two bytes, so they can't
// drift apart.
uint32_t TMercuryPLCBase::GetAddress() const { return GetMeterAddress(); }

// The cast keeps the low 16 bits, so 65537 is stored as 1. Going through SetMeterAddress also
// refreshes the caption.
void TMercuryPLCBase::SetAddress(uint32_t value) { SetMeterAddress(static_cast<uint16_t>(value)); }

// With the settings of a new adapter this gives 8193.
uint16_t TMercuryPLCBase::GetConcentratorAddress() const { return ReadWord(*this, kConcentratorByte); }

// Leaves the caption alone, since the caption shows the meter's address and not the
// concentrator's.
void TMercuryPLCBase::SetConcentratorAddress(uint16_t value) { WriteWord(*this, kConcentratorByte, value); }

uint16_t TMercuryPLCBase::GetMeterAddress() const { return ReadWord(*this, kMeterByte); }

void TMercuryPLCBase::SetMeterAddress(uint16_t value) {
  WriteWord(*this, kMeterByte, value);
  // Has to follow the write: the caption carries the stored address, and an earlier call would
  // show the previous one.
  UpdateCaption();
}

uint16_t TMercuryPLCBase::GetAltAddress() const { return ReadWord(*this, kAltByte); }

void TMercuryPLCBase::SetAltAddress(uint16_t value) { WriteWord(*this, kAltByte, value); }

// Tolerant on reading: a byte of 7 counts as true just like 1. The setter writes 1 or 0 only.
bool TMercuryPLCBase::GetSingleTariff() const { return GetSettingsByte(kSingleTariffByte) != 0; }

void TMercuryPLCBase::SetSingleTariff(bool value) { SetSettingsByte(kSingleTariffByte, value ? 1 : 0); }

uint16_t TMercuryPLCBase::GetAltAddress2() const { return ReadWord(*this, kAlt2Byte); }

void TMercuryPLCBase::SetAltAddress2(uint16_t value) { WriteWord(*this, kAlt2Byte, value); }

// Masks out bits 0-1, so the result is 0-3 whatever the upper bits hold. The class default NetAddr
// of 2 gives command 2.
uint8_t TMercury225Day2::GetTariffCommand() const { return NetAddr & 3; }

// Replaces bits 0-1 and keeps bits 2-7. With NetAddr 16h and value 1 the result is 14h | 1 = 15h.
// A larger value is cut to its two low bits, so 6 is stored as 2.
void TMercury225Day2::SetTariffCommand(uint8_t value) {
  NetAddr = static_cast<uint8_t>((NetAddr & 0xFC) | (value & 3));
}

// Meter 1 stands for the whole group. This class has no SetAddress of its own; SetMeterAddress
// with index 0 is what changes this value here.
uint32_t TMercuryPLCGroupBase::GetAddress() const { return GetMeterAddress(0); }

uint16_t TMercuryPLCGroupBase::GetConcentratorAddress() const { return ReadWord(*this, kGroupConcentratorByte); }

void TMercuryPLCGroupBase::SetConcentratorAddress(uint16_t value) {
  WriteWord(*this, kGroupConcentratorByte, value);
}

uint16_t TMercuryPLCGroupBase::GetAltAddress() const { return ReadWord(*this, kGroupConcentratorByte); }

// After SetConcentratorAddress(8193), a call with 5 makes both getters return 5.
void TMercuryPLCGroupBase::SetAltAddress(uint16_t value) { WriteWord(*this, kGroupConcentratorByte, value); }

uint16_t TMercuryPLCGroupBase::GetMeterAddress(int index) const {
  // Keeps the access within bytes 4-11. Index 4 would otherwise read the single-tariff byte, and a
  // negative index would turn into a huge offset in the unsigned cast below.
  if (index < 0 || index >= kGroupMeters) return 0;
  // Index 3 gives 4 + 2 * 3 = 10, so meter 4 is read from bytes 10-11.
  return ReadWord(*this, kGroupMetersByte + 2 * static_cast<unsigned>(index));
}

void TMercuryPLCGroupBase::SetMeterAddress(int index, uint16_t value) {
  // A wrong index is dropped silently; the caller gets no sign that nothing was stored.
  if (index < 0 || index >= kGroupMeters) return;
  WriteWord(*this, kGroupMetersByte + 2 * static_cast<unsigned>(index), value);
  // Runs for each valid index, though only index 0 changes the address that the caption shows.
  UpdateCaption();
}

// Same rule as for a single meter, where any nonzero byte counts as true, but at byte 12.
bool TMercuryPLCGroupBase::GetSingleTariff() const { return GetSettingsByte(kGroupSingleTariffByte) != 0; }

void TMercuryPLCGroupBase::SetSingleTariff(bool value) { SetSettingsByte(kGroupSingleTariffByte, value ? 1 : 0); }

uint16_t TMercuryPLCGroupBase::GetAltAddress2() const { return ReadWord(*this, kGroupAlt2Byte); }

void TMercuryPLCGroupBase::SetAltAddress2(uint16_t value) { WriteWord(*this, kGroupAlt2Byte, value); }

// The concentrator's own address lies in the same bytes that hold the concentrator address in the
// PLC meter layout, so the constant is reused.
uint16_t TMercury225::GetPLCAddress() const { return ReadWord(*this, kConcentratorByte); }

void TMercury225::SetPLCAddress(uint16_t value) { WriteWord(*this, kConcentratorByte, value); }

// Uses the flag accessors of the base class, not the nonzero test of the single-tariff getters, so
// reading and writing must both stay with the flag form.
bool TMercury225::GetSeasonTime() const { return GetSettingsFlag(kSeasonTimeByte); }

void TMercury225::SetSeasonTime(bool value) { SetSettingsFlag(kSeasonTimeByte, value); }

uint16_t TMerc225Short::GetConcentratorAddress() const { return ReadWord(*this, kConcentratorByte); }

void TMerc225Short::SetConcentratorAddress(uint16_t value) { WriteWord(*this, kConcentratorByte, value); }

uint16_t TMerc225Short::GetMeterAddress() const { return ReadWord(*this, kMeterByte); }

// Stores the address only. Unlike TMercuryPLCBase::SetMeterAddress it doesn't refresh the caption,
// and this class doesn't override GetAddress either.
void TMerc225Short::SetMeterAddress(uint16_t value) { WriteWord(*this, kMeterByte, value); }

uint8_t TMerc225Short::GetMeterType() const { return GetSettingsByte(kMeterTypeByte); }

// The byte is stored as given; keeping to the codes listed in the header is up to the caller.
void TMerc225Short::SetMeterType(uint8_t value) { SetSettingsByte(kMeterTypeByte, value); }

uint8_t TMerc225Short::GetCommand() const { return GetSettingsByte(kCommandByte); }

// Does not touch the argument. Since the argument codes depend on the command, a caller that
// changes the command should set the argument as well.
void TMerc225Short::SetCommand(uint8_t value) { SetSettingsByte(kCommandByte, value); }

uint8_t TMerc225Short::GetArgument() const { return GetSettingsByte(kArgumentByte); }

// Takes the code itself and not an index into a list: the third choice of command 0 is passed as
// 32, not as 2.
void TMerc225Short::SetArgument(uint8_t value) { SetSettingsByte(kArgumentByte, value); }
