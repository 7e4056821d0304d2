// Гамма-3 and Гамма-1, МС1000, Барс and Барс 3, and the РиМ meters read over
// a PLC network.
#include "adapters/gamma_bars_rim_adapters.h"

namespace {

// name, code, format, encoding, offset, size, in settings, selected,
// quantity, unit shown, unit device, var type, scale, counter range
constexpr TParameterRow kGamma3Rows[] = {
    {"Время", "Tm", 3, 0, 0, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"День недели", "", 3, 0, 3, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата", "Dt", 3, 0, 4, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Модель", "", 3, 1, 7, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Версия ПО", "", 3, 1, 9, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Версия платы", "", 3, 1, 11, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Активная энергия 1+", "", 1, 1, 13, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Активная энергия 2+", "", 1, 1, 17, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Активная энергия 3+", "", 1, 1, 21, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Активная энергия 4+", "", 1, 1, 25, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Активная энергия 1-", "", 1, 1, 29, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Активная энергия 2-", "", 1, 1, 33, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Активная энергия 3-", "", 1, 1, 37, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Активная энергия 4-", "", 1, 1, 41, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Реактивная энергия 1 квд 1", "", 1, 1, 45, 4, 0, 0, 2, 13, 13, var_type::Double, 0.01, 0},
    {"Реактивная энергия 2 квд 1", "", 1, 1, 49, 4, 0, 0, 2, 13, 13, var_type::Double, 0.01, 0},
    {"Реактивная энергия 3 квд 1", "", 1, 1, 53, 4, 0, 0, 2, 13, 13, var_type::Double, 0.01, 0},
    {"Реактивная энергия 4 квд 1", "", 1, 1, 57, 4, 0, 0, 2, 13, 13, var_type::Double, 0.01, 0},
    {"Реактивная энергия 1 квд 2", "", 1, 1, 61, 4, 0, 0, 2, 13, 13, var_type::Double, 0.01, 0},
    {"Реактивная энергия 2 квд 2", "", 1, 1, 65, 4, 0, 0, 2, 13, 13, var_type::Double, 0.01, 0},
    {"Реактивная энергия 3 квд 2", "", 1, 1, 69, 4, 0, 0, 2, 13, 13, var_type::Double, 0.01, 0},
    {"Реактивная энергия 4 квд 2", "", 1, 1, 73, 4, 0, 0, 2, 13, 13, var_type::Double, 0.01, 0},
    {"Реактивная энергия 1 квд 3", "", 1, 1, 77, 4, 0, 0, 2, 13, 13, var_type::Double, 0.01, 0},
    {"Реактивная энергия 2 квд 3", "", 1, 1, 81, 4, 0, 0, 2, 13, 13, var_type::Double, 0.01, 0},
    {"Реактивная энергия 3 квд 3", "", 1, 1, 85, 4, 0, 0, 2, 13, 13, var_type::Double, 0.01, 0},
    {"Реактивная энергия 4 квд 3", "", 1, 1, 89, 4, 0, 0, 2, 13, 13, var_type::Double, 0.01, 0},
    {"Реактивная энергия 1 квд 4", "", 1, 1, 93, 4, 0, 0, 2, 13, 13, var_type::Double, 0.01, 0},
    {"Реактивная энергия 2 квд 4", "", 1, 1, 97, 4, 0, 0, 2, 13, 13, var_type::Double, 0.01, 0},
    {"Реактивная энергия 3 квд 4", "", 1, 1, 101, 4, 0, 0, 2, 13, 13, var_type::Double, 0.01, 0},
    {"Реактивная энергия 4 квд 4", "", 1, 1, 105, 4, 0, 0, 2, 13, 13, var_type::Double, 0.01, 0},
    {"Напряжение фазы A", "Ua", 0, 1, 109, 2, 1, 0, 11, 0, 0, var_type::Double, 0.01, 0},
    {"Напряжение фазы B", "Ub", 0, 1, 111, 2, 1, 0, 11, 0, 0, var_type::Double, 0.01, 0},
    {"Напряжение фазы C", "Uc", 0, 1, 113, 2, 1, 0, 11, 0, 0, var_type::Double, 0.01, 0},
    {"Частота", "f", 0, 1, 115, 2, 1, 0, 13, 0, 0, var_type::Double, 0.01, 0},
    {"Ток фазы A", "Ia", 0, 1, 117, 3, 1, 0, 10, 0, 0, var_type::Double, 0.001, 0},
    {"Ток фазы B", "Ib", 0, 1, 120, 3, 1, 0, 10, 0, 0, var_type::Double, 0.001, 0},
    {"Ток фазы C", "Ic", 0, 1, 123, 3, 1, 0, 10, 0, 0, var_type::Double, 0.001, 0},
    {"Полная мощность по фазе A", "Sa", 0, 1, 126, 3, 1, 0, 8, 8, 8, var_type::Double, 0.01, 0},
    {"Полная мощность по фазе B", "Sb", 0, 1, 129, 3, 1, 0, 8, 8, 8, var_type::Double, 0.01, 0},
    {"Полная мощность по фазе C", "Sc", 0, 1, 132, 3, 1, 0, 8, 8, 8, var_type::Double, 0.01, 0},
};

// One entry for each row of kGamma3Rows, matched by position, so a row added or moved there needs
// the same change here. The 40 entries put clock and identity rows in 0 and 1, the energy counters
// in blocks of four in 2 to 7, and the ten instantaneous values in 8. For example, "Реактивная
// энергия 1 квд 3" is at index 22 and offset 45 + 2 * 16 = 77, and index 22 here gives group 6.
constexpr uint8_t kGamma3Groups[] = {0, 0, 0, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8};

// Offsets run without gaps: a row starts where the previous one ends, and the last one ends at
// byte 119. Changing one size therefore shifts every later offset. The energy counters form three
// blocks of 30 bytes at 15, 45 and 75, with the total first and then four tariffs of 6 bytes.
// Tariff 3 at the start of the day is thus at 75 + 3 * 6 = 93.
constexpr TParameterRow kMS1000Rows[] = {
    {"Серийный номер", "SN", 3, 0, 0, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время", "Tm", 3, 0, 4, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата", "Dt", 3, 0, 7, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Статус счетчика", "", 3, 1, 10, 4, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Текущий тариф", "", 3, 1, 14, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Активная энергия суммарная", "", 1, 2, 15, 6, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная энергия тариф 1", "", 1, 2, 21, 6, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная энергия тариф 2", "", 1, 2, 27, 6, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная энергия тариф 3", "", 1, 2, 33, 6, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная энергия тариф 4", "", 1, 2, 39, 6, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Энергия на начало месяца", "", 1, 2, 45, 6, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Энергия на начало месяца тариф 1", "", 1, 2, 51, 6, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Энергия на начало месяца тариф 2", "", 1, 2, 57, 6, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Энергия на начало месяца тариф 3", "", 1, 2, 63, 6, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Энергия на начало месяца тариф 4", "", 1, 2, 69, 6, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Энергия на начало суток", "", 1, 2, 75, 6, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Энергия на начало суток тариф 1", "", 1, 2, 81, 6, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Энергия на начало суток тариф 2", "", 1, 2, 87, 6, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Энергия на начало суток тариф 3", "", 1, 2, 93, 6, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Энергия на начало суток тариф 4", "", 1, 2, 99, 6, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Обратная энергия", "", 1, 2, 105, 6, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Порог мощности", "", 0, 2, 111, 4, 1, 0, 8, 1, 1, var_type::Double, 1, 0},
    {"Текущая мощность", "", 0, 2, 115, 4, 1, 0, 8, 1, 1, var_type::Double, 1, 0},
};

// Each of the 23 rows has a group of its own, and numbering starts at 1 here, while the other
// group tables in this file start at 0. Time and date are separate groups too, 2 and 3.
constexpr uint8_t kMS1000Groups[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23};

// The 17 rows cover bytes 0 to 62 without gaps. Status fields of one, two or three bytes are mixed
// with the two 4-byte power values at 8 and 15, so the order follows the offsets and not the
// meaning. The five energies close the table as 8-byte fields: tariff 2 is at 23 + 2 * 8 = 39.
constexpr TParameterRow kBarsRows[] = {
    {"Время", "Tm", 3, 0, 0, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"День недели", "", 3, 0, 3, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата", "Dt", 3, 0, 4, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Активный тариф", "", 3, 0, 7, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Текущая мощность", "", 0, 2, 8, 4, 1, 0, 8, 1, 1, var_type::Double, 1, 0},
    {"Номер сезона", "", 3, 0, 12, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Тип дня", "", 3, 0, 13, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Флаг сезонного времени", "", 3, 0, 14, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Лимит мощности", "", 0, 2, 15, 4, 1, 0, 8, 1, 1, var_type::Double, 1, 0},
    {"Флаг лимита мощности", "", 3, 0, 19, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Флаг блокировки", "", 3, 0, 20, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Адрес счетчика", "", 3, 0, 21, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Энергия", "", 0, 2, 23, 8, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Энергия тариф 1", "", 0, 2, 31, 8, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Энергия тариф 2", "", 0, 2, 39, 8, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Энергия тариф 3", "", 0, 2, 47, 8, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Энергия тариф 4", "", 0, 2, 55, 8, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
};

// The first twelve rows, up to the meter address, share group 0, and the five energy rows share
// group 1. The boundary falls at byte 23, so a new status row has to go before the energies and
// add a 0 here.
constexpr uint8_t kBarsGroups[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1};

// The rows cover bytes 0 to 112. Four energy blocks of 20 bytes start at 12, 32, 52 and 72, each
// with the total first and four tariffs after it, so "R2+" is at 32 + 2 * 4 = 40. The voltages are
// 2-byte numbers with scale 0.1: a raw 2305 stands for 230.5. The other rows keep scale 1.
constexpr TParameterRow kBars3Rows[] = {
    {"Серийный номер", "", 3, 1, 0, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Версия ПО", "", 3, 1, 3, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время", "Tm", 3, 0, 4, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"День недели", "", 3, 0, 7, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата", "Dt", 3, 0, 8, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Сезон", "", 3, 0, 11, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"A+", "", 1, 1, 12, 4, 1, 0, 2, 8, 8, var_type::Double, 1, 0},
    {"A1+", "", 1, 1, 16, 4, 1, 0, 2, 8, 8, var_type::Double, 1, 0},
    {"A2+", "", 1, 1, 20, 4, 1, 0, 2, 8, 8, var_type::Double, 1, 0},
    {"A3+", "", 1, 1, 24, 4, 1, 0, 2, 8, 8, var_type::Double, 1, 0},
    {"A4+", "", 1, 1, 28, 4, 1, 0, 2, 8, 8, var_type::Double, 1, 0},
    {"R+", "", 1, 1, 32, 4, 1, 0, 2, 12, 12, var_type::Double, 1, 0},
    {"R1+", "", 1, 1, 36, 4, 1, 0, 2, 12, 12, var_type::Double, 1, 0},
    {"R2+", "", 1, 1, 40, 4, 1, 0, 2, 12, 12, var_type::Double, 1, 0},
    {"R3+", "", 1, 1, 44, 4, 1, 0, 2, 12, 12, var_type::Double, 1, 0},
    {"R4+", "", 1, 1, 48, 4, 1, 0, 2, 12, 12, var_type::Double, 1, 0},
    {"A-", "", 1, 1, 52, 4, 1, 0, 2, 8, 8, var_type::Double, 1, 0},
    {"A1-", "", 1, 1, 56, 4, 1, 0, 2, 8, 8, var_type::Double, 1, 0},
    {"A2-", "", 1, 1, 60, 4, 1, 0, 2, 8, 8, var_type::Double, 1, 0},
    {"A3-", "", 1, 1, 64, 4, 1, 0, 2, 8, 8, var_type::Double, 1, 0},
    {"A4-", "", 1, 1, 68, 4, 1, 0, 2, 8, 8, var_type::Double, 1, 0},
    {"R-", "", 1, 1, 72, 4, 1, 0, 2, 12, 12, var_type::Double, 1, 0},
    {"R1-", "", 1, 1, 76, 4, 1, 0, 2, 12, 12, var_type::Double, 1, 0},
    {"R2-", "", 1, 1, 80, 4, 1, 0, 2, 12, 12, var_type::Double, 1, 0},
    {"R3-", "", 1, 1, 84, 4, 1, 0, 2, 12, 12, var_type::Double, 1, 0},
    {"R4-", "", 1, 1, 88, 4, 1, 0, 2, 12, 12, var_type::Double, 1, 0},
    {"P", "", 4, 1, 92, 4, 1, 0, 8, 0, 0, var_type::Double, 1, 0},
    {"Q", "", 4, 1, 96, 4, 1, 0, 8, 4, 4, var_type::Double, 1, 0},
    {"Ua", "", 4, 1, 100, 2, 1, 0, 11, 0, 0, var_type::Double, 0.1, 0},
    {"Ub", "", 4, 1, 102, 2, 1, 0, 11, 0, 0, var_type::Double, 0.1, 0},
    {"Uc", "", 4, 1, 104, 2, 1, 0, 11, 0, 0, var_type::Double, 0.1, 0},
    {"Текущий тариф", "", 3, 1, 106, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Категория дня", "", 3, 1, 107, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Номер сезона", "", 3, 1, 108, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Интервал записи графика", "", 3, 1, 109, 1, 0, 0, 14, 1, 1, var_type::Integer, 1, 0},
    {"Статус", "", 3, 1, 110, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
};

// Group numbers do not rise steadily here, because the rows are ordered by offset while totals and
// tariffs belong to different groups. "A+" and "R+" are both in group 2 although the four "A"
// tariffs of group 3 lie between them, and "A-" and "R-" share group 5 in the same way. Code that
// takes a group as one unbroken run of rows would miss the second total.
constexpr uint8_t kBars3Groups[] = {0, 0, 1, 1, 1, 1, 2, 3, 3, 3, 3, 2, 4, 4, 4, 4, 5, 6, 6, 6, 6, 5, 7, 7, 7, 7, 8, 8, 8, 8, 8, 9, 9, 9, 9, 9};

// Bytes 0 to 14 hold identity, clock and settlement rows; three energy blocks of eight 5-byte
// tariffs follow at 15, 55 and 95. Tariff t is at the block start plus 5 * (t - 1), so total
// energy for tariff 8 is at 95 + 35 = 130, and the data ends at byte 135. The total energy rows
// carry 0 for quantity and units, unlike the active and reactive ones.
constexpr TParameterRow kRimLKRows[] = {
    {"Серийный номер", "SN", 3, 1, 0, 3, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата", "Dt", 3, 0, 3, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время", "Tm", 3, 0, 6, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Счетчик работы", "", 3, 1, 9, 4, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Расчетный час", "", 3, 1, 13, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Расчетный день", "", 3, 1, 14, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Активная энергия тариф 1", "", 1, 2, 15, 5, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная энергия тариф 2", "", 1, 2, 20, 5, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная энергия тариф 3", "", 1, 2, 25, 5, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная энергия тариф 4", "", 1, 2, 30, 5, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная энергия тариф 5", "", 1, 2, 35, 5, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная энергия тариф 6", "", 1, 2, 40, 5, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная энергия тариф 7", "", 1, 2, 45, 5, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная энергия тариф 8", "", 1, 2, 50, 5, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Реактивная энергия тариф 1", "", 1, 2, 55, 5, 0, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Реактивная энергия тариф 2", "", 1, 2, 60, 5, 0, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Реактивная энергия тариф 3", "", 1, 2, 65, 5, 0, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Реактивная энергия тариф 4", "", 1, 2, 70, 5, 0, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Реактивная энергия тариф 5", "", 1, 2, 75, 5, 0, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Реактивная энергия тариф 6", "", 1, 2, 80, 5, 0, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Реактивная энергия тариф 7", "", 1, 2, 85, 5, 0, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Реактивная энергия тариф 8", "", 1, 2, 90, 5, 0, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Полная энергия тариф 1", "", 1, 2, 95, 5, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Полная энергия тариф 2", "", 1, 2, 100, 5, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Полная энергия тариф 3", "", 1, 2, 105, 5, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Полная энергия тариф 4", "", 1, 2, 110, 5, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Полная энергия тариф 5", "", 1, 2, 115, 5, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Полная энергия тариф 6", "", 1, 2, 120, 5, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Полная энергия тариф 7", "", 1, 2, 125, 5, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Полная энергия тариф 8", "", 1, 2, 130, 5, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
};

// Date and time share group 1, and the settlement hour and day share group 3. From the seventh row
// on, each tariff value has its own group, equal to the row index minus 2: reactive tariff 1 is at
// index 14 and so in group 12.
constexpr uint8_t kRimLKGroups[] = {0, 1, 1, 2, 3, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27};
}  // namespace

// ---- Class infos ------------------------------------------------------------

constinit const TAdapterClassInfo TGamma3Class = {
    .Name = "TGamma3",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TGamma3>,
    .Caption = "Эл. сч. Гамма-3",
    .Rows = kGamma3Rows,
    .Groups = kGamma3Groups,
    .Link = {.Timeout = 2, .FrameFormat = 2, .Speed = 5},
    .Address = {.At = 0, .Size = 3},
};
// There is no TGamma1 C++ type. The TGamma3 constructor takes the class info as a parameter, so
// the same type can serve both meters. This entry gives just a name and a caption and leaves rows,
// groups, link and address to its parent, which means that a change to TGamma3Class has to suit
// both.
constinit const TAdapterClassInfo TGamma1Class = {
    .Name = "TGamma1",
    .Parent = &TGamma3Class,
    .Caption = "Эл. сч. Гамма-1",
};
// No .Address field is given because the address of this meter is the 12-digit identifier, which
// can exceed 32 bits. TMS1000 overrides GetAddress, SetAddress and CaptionNumber to read and write
// it instead.
constinit const TAdapterClassInfo TMS1000Class = {
    .Name = "TMS1000",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TMS1000>,
    .Caption = "Эл. сч. МС1000",
    .Rows = kMS1000Rows,
    .Groups = kMS1000Groups,
    .Link = {.Timeout = 2, .Speed = 5},
};
// The encoding is written out because leaving it off selects a binary number, as in TGamma3Class.
// With 0 the three bytes hold six decimal digits, so the largest serial number is 999999, against
// 16777215 for the binary field of Барс 3. Both leave bytes 3 to 5 to the password.
constinit const TAdapterClassInfo TBarsClass = {
    .Name = "TBars",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TBars>,
    .Caption = "Эл. сч. Барс",
    .Rows = kBarsRows,
    .Groups = kBarsGroups,
    .Link = {.Timeout = 5, .FrameFormat = 1, .Speed = 5},
    .Address = {.At = 0, .Size = 3, .Encoding = 0},
};
// The same field as a binary number.
constinit const TAdapterClassInfo TBars3Class = {
    .Name = "TBars3",
    .Parent = &TBarsClass,
    .Caption = "Эл. сч. Барс 3",
    .Rows = kBars3Rows,
    .Groups = kBars3Groups,
    .Link = {.Timeout = 10, .FrameFormat = 0, .Speed = 8},
    .Address = {.At = 0, .Size = 3},
};
// Settings bytes 0 to 5 are the password here, so an address field at 0 like that of the Гамма and
// Барс classes would overlap it; the address is NetAddr instead. The timeout of 60 is far above
// the 2 to 10 of the other classes in this file.
constinit const TAdapterClassInfo TRimLKClass = {
    .Name = "TRimLK",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TRimLK>,
    .Caption = "Эл. сч. РиМ (PLC)",
    .Rows = kRimLKRows,
    .Groups = kRimLKGroups,
    .Link = {.Timeout = 60, .Speed = 6},
};

// ---- МС1000 -----------------------------------------------------------------

uint32_t TMS1000::GetAddress() const {
  // Read at full width first: twelve digits reach 999999999999, well above the 32-bit maximum of
  // 4294967295, and a direct cast would silently give the address of some other meter.
  const uint64_t id = GetIdentifier();
  // 4294967295 is still returned as it is, while 4294967296 gives 0. A caller therefore can't tell
  // an identifier that is too large from one that is really 0, and has to use GetIdentifier for
  // that.
  return id <= UINT32_MAX ? static_cast<uint32_t>(id) : 0;
}

// SetAddress also comes through here and drops the result. That loses nothing, since a 32-bit
// number has at most ten digits and fits the twelve of the field.
bool TMS1000::SetIdentifier(uint64_t value) {
  // The range check is in WriteSettingsNumber, which works from the field: 6 bytes at two digits
  // each accept 999999999999 and refuse 1000000000000. Returning at once on refusal keeps the old
  // caption next to the old identifier.
  if (!WriteSettingsNumber(kIdentifier, value)) return false;
  // Must come after the write, because CaptionNumber reads the identifier back from the settings;
  // called earlier, it would build the caption from the old number.
  UpdateCaption();
  return true;
}

// ---- РиМ --------------------------------------------------------------------

void TRimLK::SetDataType(int value) {
  // Just the lowest bit of the value counts, so 2 is stored as 0 and 3 as 1; nothing is refused or
  // reported.
  const auto bits = static_cast<uint8_t>((value & 1) << 3);
  // Byte 9 also holds the phase, so the byte is read, bit 3 cleared and the new bit put in. With
  // 0x28 stored (phase 2, type 1), SetDataType(0) writes 0x20 and the phase stays 2.
  SetSettingsByte(9, static_cast<uint8_t>((GetSettingsByte(9) & ~0x08) | bits));
}

// Works on the same byte as SetDataType, so the two can be called in either order without
// disturbing each other.
void TRimLK::SetPhase(int value) {
  // The mask keeps the value within the two bits of the field: 3 becomes 0x30, while 4 wraps round
  // to 0, the sum of the phases.
  const auto bits = static_cast<uint8_t>((value & 3) << 4);
  // The old phase has to be cleared before the OR, or phase 1 followed by phase 2 would read back
  // as 3. With 0x18 stored (phase 1, type 1), SetPhase(3) gives 0x08 | 0x30 = 0x38, and
  // GetDataType still returns 1.
  SetSettingsByte(9, static_cast<uint8_t>((GetSettingsByte(9) & ~0x30) | bits));
}
