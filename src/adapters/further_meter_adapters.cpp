// Further electricity meters: ПЦ-6806, ЕвроАльфа, EMPS D210S4 and X 4XXX,
// ЭЭ-8005, САЭ1 and СЭО-6005, with the monthly-archive and journal variants of
// two of them. The settings layout of each is in further_meter_adapters.h.
//
// Rows one per line, columns in the order of TParametersAdapter::AddParameter
// (name, code, format, encoding, offset, size, in settings, selected,
// quantity, unit shown, unit device, variant type, scale, counter range), then
// the request-group map (a shorter map leaves the last rows without a group),
// then the class infos, then the accessors.
#include "adapters/further_meter_adapters.h"

#include <algorithm>
#include <optional>

#include "common/hex_text.h"

namespace {

// ---- ПЦ-6806 ----------------------------------------------------------------

constexpr TParameterRow kPC6806Rows[] = {
    {"Модель", "", 3, 1, 0, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Номер модификации", "", 3, 1, 2, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Версия", "", 3, 1, 3, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Серийный номер", "", 3, 1, 4, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время", "", 3, 0, 6, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата", "", 3, 0, 9, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Ток фазы А", "Ia", 0, 1, 12, 2, 1, 0, 10, 0, 0, var_type::Double, 0.001, 0},
    {"Напряжение фазы А", "Ua", 0, 1, 14, 2, 1, 0, 11, 0, 0, var_type::Double, 0.1, 0},
    {"Активная мощность по фазе А", "Pa", 0, 3, 16, 2, 1, 0, 8, 0, 0, var_type::Double, 0.1, 0},
    {"Реактивная мощность по фазе А", "Qa", 0, 3, 18, 2, 1, 0, 8, 4, 4, var_type::Double, 0.01, 0},
    {"Ток фазы B", "Ib", 0, 1, 20, 2, 1, 0, 10, 0, 0, var_type::Double, 0.001, 0},
    {"Напряжение фазы B", "Ub", 0, 1, 22, 2, 1, 0, 11, 0, 0, var_type::Double, 0.1, 0},
    {"Активная мощность по фазе B", "Pb", 0, 3, 24, 2, 1, 0, 8, 0, 0, var_type::Double, 0.1, 0},
    {"Реактивная мощность по фазе B", "Qb", 0, 3, 26, 2, 1, 0, 8, 4, 4, var_type::Double, 0.01, 0},
    {"Ток фазы C", "Ic", 0, 1, 28, 2, 1, 0, 10, 0, 0, var_type::Double, 0.001, 0},
    {"Напряжение фазы C", "Uc", 0, 1, 30, 2, 1, 0, 11, 0, 0, var_type::Double, 0.1, 0},
    {"Активная мощность по фазе C", "Pc", 0, 3, 32, 2, 1, 0, 8, 0, 0, var_type::Double, 0.1, 0},
    {"Реактивная мощность по фазе C", "Qc", 0, 3, 34, 2, 1, 0, 8, 4, 4, var_type::Double, 0.01, 0},
    {"Активная энергия", "A", 1, 1, 36, 4, 1, 0, 2, 9, 9, var_type::Double, 0.001, 0},
    {"Активная энергия - ", "A-", 1, 1, 40, 4, 1, 0, 2, 9, 9, var_type::Double, 0.001, 0},
    {"Реактивная энергия", "R", 1, 1, 44, 4, 1, 0, 2, 13, 13, var_type::Double, 0.001, 0},
    {"Реактивная энергия-", "R-", 1, 1, 48, 4, 1, 0, 2, 13, 13, var_type::Double, 0.001, 0},
    {"Эл. сч. 5", "CT", 1, 1, 52, 4, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Эл. сч. 6", "CT", 1, 1, 56, 4, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Частота сети", "f", 0, 1, 60, 2, 1, 0, 13, 0, 0, var_type::Double, 0.01, 0},
    {"Код ТУ", "TY", 3, 1, 62, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код ТC", "TC", 3, 1, 63, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Активные уставки", "", 3, 1, 64, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Регистр ТУ", "", 3, 1, 66, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Ii", "Ii", 3, 1, 67, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Статус PIC", "", 3, 1, 69, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
// Identification rows 0..3 are group 0, time and date group 1, and the rest, from row 6 on, group
// 2. One selected current therefore brings in the request for all the measured values.
constexpr uint8_t kPC6806Groups[] = {0, 0, 0, 0, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};

// ---- ЕвроАльфа ---------------------------------------------------------------

constexpr TParameterRow kEuroAlphaRows[] = {
    {"Серийный номер", "Sn", 3, 0, 0, 5, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Флаги PCODE", "", 3, 1, 5, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Флаги XUOM", "", 3, 1, 6, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Положение дес. точки (DPLOCE)", "", 3, 1, 8, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Флаги EBLKCF", "", 3, 1, 9, 4, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Флаги EMETFLG", "", 3, 1, 13, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Флаги SYSERR", "", 3, 1, 15, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Флаги SYSWARN", "", 3, 1, 18, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Флаги SYSSTAT", "", 3, 1, 19, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Флаги SEARAT", "", 3, 1, 20, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Флаги DOY", "", 3, 1, 21, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата/Время", "DT", 3, 0, 23, 6, 0, 0, 0, 0, 0, var_type::Int64, 1, 0},
    {"AKWH1", "", 1, 0, 29, 7, 0, 0, 2, 9, 9, var_type::Int64, 1, 0},
    {"BKWH1", "", 1, 0, 36, 7, 0, 0, 2, 9, 9, var_type::Int64, 1, 0},
    {"CKWH1", "", 1, 0, 43, 7, 0, 0, 2, 9, 9, var_type::Int64, 1, 0},
    {"DKWH1", "", 1, 0, 50, 7, 0, 0, 2, 9, 9, var_type::Int64, 1, 0},
    {"AKWH2", "", 1, 0, 57, 7, 0, 0, 2, 9, 9, var_type::Int64, 1, 0},
    {"BKWH2", "", 1, 0, 64, 7, 0, 0, 2, 9, 9, var_type::Int64, 1, 0},
    {"CKWH2", "", 1, 0, 71, 7, 0, 0, 2, 9, 9, var_type::Int64, 1, 0},
    {"DKWH2", "", 1, 0, 78, 7, 0, 0, 2, 9, 9, var_type::Int64, 1, 0},
    {"AKWH3", "", 1, 0, 85, 7, 0, 0, 2, 9, 9, var_type::Int64, 1, 0},
    {"BKWH3", "", 1, 0, 92, 7, 0, 0, 2, 9, 9, var_type::Int64, 1, 0},
    {"CKWH3", "", 1, 0, 99, 7, 0, 0, 2, 9, 9, var_type::Int64, 1, 0},
    {"DKWH3", "", 1, 0, 106, 7, 0, 0, 2, 9, 9, var_type::Int64, 1, 0},
    {"AKWH4", "", 1, 0, 113, 7, 0, 0, 2, 9, 9, var_type::Int64, 1, 0},
    {"BKWH4", "", 1, 0, 120, 7, 0, 0, 2, 9, 9, var_type::Int64, 1, 0},
    {"CKWH4", "", 1, 0, 127, 7, 0, 0, 2, 9, 9, var_type::Int64, 1, 0},
    {"DKWH4", "", 1, 0, 134, 7, 0, 0, 2, 9, 9, var_type::Int64, 1, 0},
    {"EKVARH1", "", 1, 0, 141, 7, 0, 0, 2, 13, 13, var_type::Int64, 1, 0},
    {"EKVARH2", "", 1, 0, 148, 7, 0, 0, 2, 13, 13, var_type::Int64, 1, 0},
    {"EKVARH3", "", 1, 0, 155, 7, 0, 0, 2, 13, 13, var_type::Int64, 1, 0},
    {"EKVARH4", "", 1, 0, 162, 7, 0, 0, 2, 13, 13, var_type::Int64, 1, 0},
};
// Group numbers do not follow row order here: the serial number is group 1, while the PCODE and
// XUOM flags after it are group 0. Row 3 is group 2, rows 4 and 5 group 3, rows 6..11 (status
// flags and date) group 4, and the twenty energy rows 12..31 group 5.
constexpr uint8_t kEuroAlphaGroups[] = {1, 0, 0, 2, 3, 3, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5};

// ---- EMPS -------------------------------------------------------------------

// TEMPSD210S4Adapter and TEMPS_D210S4Adapter; rows 9 and 10 belong to no group.
constexpr TParameterRow kEMPSD210S4Rows[] = {
    {"Серийный номер", "", 3, 0, 0, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Сетевой номер", "", 3, 0, 4, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время", "Tm", 3, 0, 8, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата", "Dt", 3, 0, 11, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код состояния", "", 3, 0, 14, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Активная +", "", 1, 0, 15, 4, 1, 0, 0, 0, 0, var_type::Double, 0.1, 0},
    {"Активная 1 +", "", 1, 0, 19, 4, 1, 0, 0, 0, 0, var_type::Double, 0.1, 0},
    {"Активная 2 +", "", 1, 0, 23, 4, 1, 0, 0, 0, 0, var_type::Double, 0.1, 0},
    {"Активная 3 +", "", 1, 0, 27, 4, 1, 0, 0, 0, 0, var_type::Double, 0.1, 0},
    {"Активная 4 +", "", 1, 0, 31, 4, 1, 0, 0, 0, 0, var_type::Double, 0.1, 0},
    {"Активная -", "", 1, 0, 35, 4, 1, 0, 0, 0, 0, var_type::Double, 0.1, 0},
};
// Nine entries for eleven rows. The length alone leaves the last two rows out, so entries appended
// here would bring them into a request.
constexpr uint8_t kEMPSD210S4Groups[] = {0, 0, 0, 0, 0, 0, 0, 0, 0};

// TEMPS_X_4XXX1Adapter: the energy rows E1..E24 carry the scale 1E8.
constexpr TParameterRow kEMPSX4XXX1Rows[] = {
    {"Серийный номер", "", 3, 0, 0, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время", "Tm", 3, 0, 4, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата", "Dt", 3, 0, 7, 4, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код состояния", "", 3, 0, 11, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"T1", "", 1, 1, 13, 4, 1, 0, 0, 0, 0, var_type::Double, 0.0001, 0},
    {"T2", "", 1, 1, 17, 4, 1, 0, 0, 0, 0, var_type::Double, 0.0001, 0},
    {"T3", "", 1, 1, 21, 4, 1, 0, 0, 0, 0, var_type::Double, 0.0001, 0},
    {"T4", "", 1, 1, 25, 4, 1, 0, 0, 0, 0, var_type::Double, 0.0001, 0},
    {"T5", "", 1, 1, 29, 4, 1, 0, 0, 0, 0, var_type::Double, 0.0001, 0},
    {"T6", "", 1, 1, 33, 4, 1, 0, 0, 0, 0, var_type::Double, 0.0001, 0},
    {"T7", "", 1, 1, 37, 4, 1, 0, 0, 0, 0, var_type::Double, 0.0001, 0},
    {"T8", "", 1, 1, 41, 4, 1, 0, 0, 0, 0, var_type::Double, 0.0001, 0},
    {"E1", "", 1, 1, 45, 4, 1, 0, 0, 0, 0, var_type::Double, 1e8, 0},
    {"E2", "", 1, 1, 49, 4, 1, 0, 0, 0, 0, var_type::Double, 1e8, 0},
    {"E3", "", 1, 1, 53, 4, 1, 0, 0, 0, 0, var_type::Double, 1e8, 0},
    {"E4", "", 1, 1, 57, 4, 1, 0, 0, 0, 0, var_type::Double, 1e8, 0},
    {"E5", "", 1, 1, 61, 4, 1, 0, 0, 0, 0, var_type::Double, 1e8, 0},
    {"E6", "", 1, 1, 65, 4, 1, 0, 0, 0, 0, var_type::Double, 1e8, 0},
    {"E7", "", 1, 1, 69, 4, 1, 0, 0, 0, 0, var_type::Double, 1e8, 0},
    {"E8", "", 1, 1, 73, 4, 1, 0, 0, 0, 0, var_type::Double, 1e8, 0},
    {"E9", "", 1, 1, 77, 4, 1, 0, 0, 0, 0, var_type::Double, 1e8, 0},
    {"E10", "", 1, 1, 81, 4, 1, 0, 0, 0, 0, var_type::Double, 1e8, 0},
    {"E11", "", 1, 1, 85, 4, 1, 0, 0, 0, 0, var_type::Double, 1e8, 0},
    {"E12", "", 1, 1, 89, 4, 1, 0, 0, 0, 0, var_type::Double, 1e8, 0},
    {"E13", "", 1, 1, 93, 4, 1, 0, 0, 0, 0, var_type::Double, 1e8, 0},
    {"E14", "", 1, 1, 97, 4, 1, 0, 0, 0, 0, var_type::Double, 1e8, 0},
    {"E15", "", 1, 1, 101, 4, 1, 0, 0, 0, 0, var_type::Double, 1e8, 0},
    {"E16", "", 1, 1, 105, 4, 1, 0, 0, 0, 0, var_type::Double, 1e8, 0},
    {"E17", "", 1, 1, 109, 4, 1, 0, 0, 0, 0, var_type::Double, 1e8, 0},
    {"E18", "", 1, 1, 113, 4, 1, 0, 0, 0, 0, var_type::Double, 1e8, 0},
    {"E19", "", 1, 1, 117, 4, 1, 0, 0, 0, 0, var_type::Double, 1e8, 0},
    {"E20", "", 1, 1, 121, 4, 1, 0, 0, 0, 0, var_type::Double, 1e8, 0},
    {"E21", "", 1, 1, 125, 4, 1, 0, 0, 0, 0, var_type::Double, 1e8, 0},
    {"E22", "", 1, 1, 129, 4, 1, 0, 0, 0, 0, var_type::Double, 1e8, 0},
    {"E23", "", 1, 1, 133, 4, 1, 0, 0, 0, 0, var_type::Double, 1e8, 0},
    {"E24", "", 1, 1, 137, 4, 1, 0, 0, 0, 0, var_type::Double, 1e8, 0},
};
// Rows 4..11 (T1..T8) are group 3. The 24 energy rows are then split by eights: E1..E8 group 4,
// E9..E16 group 5, E17..E24 group 6.
constexpr uint8_t kEMPSX4XXX1Groups[] = {0, 1, 1, 2, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6};

// Shares the first four rows with the first X 4XXX table and then departs from it: four T rows
// instead of eight, so E1 sits at 29 and not 45, and the E rows use scale 0.0001. From I1 at
// offset 77 on, the rows are two bytes wide.
constexpr TParameterRow kEMPSX4XXX2Rows[] = {
    {"Серийный номер", "", 3, 0, 0, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время", "Tm", 3, 0, 4, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата", "Dt", 3, 0, 7, 4, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код состояния", "", 3, 0, 11, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"T1", "", 1, 1, 13, 4, 1, 0, 0, 0, 0, var_type::Double, 0.0001, 0},
    {"T2", "", 1, 1, 17, 4, 1, 0, 0, 0, 0, var_type::Double, 0.0001, 0},
    {"T3", "", 1, 1, 21, 4, 1, 0, 0, 0, 0, var_type::Double, 0.0001, 0},
    {"T4", "", 1, 1, 25, 4, 1, 0, 0, 0, 0, var_type::Double, 0.0001, 0},
    {"E1", "", 1, 1, 29, 4, 1, 0, 0, 0, 0, var_type::Double, 0.0001, 0},
    {"E2", "", 1, 1, 33, 4, 1, 0, 0, 0, 0, var_type::Double, 0.0001, 0},
    {"E3", "", 1, 1, 37, 4, 1, 0, 0, 0, 0, var_type::Double, 0.0001, 0},
    {"E4", "", 1, 1, 41, 4, 1, 0, 0, 0, 0, var_type::Double, 0.0001, 0},
    {"E5", "", 1, 1, 45, 4, 1, 0, 0, 0, 0, var_type::Double, 0.0001, 0},
    {"E6", "", 1, 1, 49, 4, 1, 0, 0, 0, 0, var_type::Double, 0.0001, 0},
    {"E7", "", 1, 1, 53, 4, 1, 0, 0, 0, 0, var_type::Double, 0.0001, 0},
    {"E8", "", 1, 1, 57, 4, 1, 0, 0, 0, 0, var_type::Double, 0.0001, 0},
    {"E9", "", 1, 1, 61, 4, 1, 0, 0, 0, 0, var_type::Double, 0.0001, 0},
    {"E10", "", 1, 1, 65, 4, 1, 0, 0, 0, 0, var_type::Double, 0.0001, 0},
    {"E11", "", 1, 1, 69, 4, 1, 0, 0, 0, 0, var_type::Double, 0.0001, 0},
    {"E12", "", 1, 1, 73, 4, 1, 0, 0, 0, 0, var_type::Double, 0.0001, 0},
    {"I1", "", 1, 1, 77, 2, 1, 0, 0, 0, 0, var_type::Double, 0.01, 0},
    {"I2", "", 1, 1, 79, 2, 1, 0, 0, 0, 0, var_type::Double, 0.01, 0},
    {"I3", "", 1, 1, 81, 2, 1, 0, 0, 0, 0, var_type::Double, 0.01, 0},
    {"U1", "", 1, 1, 83, 2, 1, 0, 0, 0, 0, var_type::Double, 0.01, 0},
    {"U2", "", 1, 1, 85, 2, 1, 0, 0, 0, 0, var_type::Double, 0.01, 0},
    {"U3", "", 1, 1, 87, 2, 1, 0, 0, 0, 0, var_type::Double, 0.01, 0},
    {"P1", "", 1, 1, 89, 2, 1, 0, 0, 0, 0, var_type::Double, 0.0001, 0},
    {"P2", "", 1, 1, 91, 2, 1, 0, 0, 0, 0, var_type::Double, 0.0001, 0},
    {"P3", "", 1, 1, 93, 2, 1, 0, 0, 0, 0, var_type::Double, 0.0001, 0},
    {"S1", "", 1, 1, 95, 2, 1, 0, 0, 0, 0, var_type::Double, 0.0001, 0},
    {"S2", "", 1, 1, 97, 2, 1, 0, 0, 0, 0, var_type::Double, 0.0001, 0},
    {"S3", "", 1, 1, 99, 2, 1, 0, 0, 0, 0, var_type::Double, 0.0001, 0},
    {"PF1", "", 1, 1, 101, 2, 1, 0, 0, 0, 0, var_type::Double, 0.01, 0},
    {"PF2", "", 1, 1, 103, 2, 1, 0, 0, 0, 0, var_type::Double, 0.01, 0},
    {"PF3", "", 1, 1, 105, 2, 1, 0, 0, 0, 0, var_type::Double, 0.01, 0},
    {"PF", "", 1, 1, 107, 2, 1, 0, 0, 0, 0, var_type::Double, 0.01, 0},
    {"Частота", "", 1, 1, 109, 2, 1, 0, 0, 0, 0, var_type::Double, 0.1, 0},
};
// T1..T4 are group 3, E1..E12 group 4, the currents, voltages, P and S rows group 5, and the four
// PF rows group 6. The last entry goes back to 5: the frequency, row 36, is read with the currents
// and voltages although it stands after the PF rows.
constexpr uint8_t kEMPSX4XXX2Groups[] = {0, 1, 1, 2, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 6, 6, 6, 6, 5};

// ---- ЭЭ-8005 ----------------------------------------------------------------

// TEE8005: rows 26..29 are the totals of the tariff rows of their period.
constexpr TParameterRow kEE8005Rows[] = {
    {"Время", "Tm", 3, 0, 0, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата", "Dt", 3, 0, 3, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"День недели", "", 0, 0, 6, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Кол-во тарифов", "", 0, 0, 7, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Лимит", "", 0, 0, 8, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Коэффициент трансформации", "", 0, 1, 10, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"P", "", 0, 0, 12, 2, 1, 0, 8, 1, 0, var_type::Double, 0.01, 0},
    {"Pmax сут", "", 0, 0, 14, 2, 1, 0, 8, 1, 0, var_type::Double, 0.01, 0},
    {"Pmax мес", "", 0, 0, 16, 2, 1, 0, 8, 1, 0, var_type::Double, 0.01, 0},
    {"Pmax пр.м", "", 0, 0, 18, 2, 1, 0, 8, 1, 0, var_type::Double, 0.01, 0},
    {"T1 мес", "", 1, 0, 20, 4, 1, 0, 2, 9, 0, var_type::Double, 0.01, 0},
    {"T2 мес", "", 1, 0, 24, 4, 1, 0, 2, 9, 0, var_type::Double, 0.01, 0},
    {"T3 мес", "", 1, 0, 28, 4, 1, 0, 2, 9, 0, var_type::Double, 0.01, 0},
    {"T4 мес", "", 1, 0, 32, 4, 1, 0, 2, 9, 0, var_type::Double, 0.01, 0},
    {"T1 год", "", 1, 0, 36, 4, 1, 0, 2, 9, 0, var_type::Double, 0.01, 0},
    {"T2 год", "", 1, 0, 40, 4, 1, 0, 2, 9, 0, var_type::Double, 0.01, 0},
    {"T3 год", "", 1, 0, 44, 4, 1, 0, 2, 9, 0, var_type::Double, 0.01, 0},
    {"T4 год", "", 1, 0, 48, 4, 1, 0, 2, 9, 0, var_type::Double, 0.01, 0},
    {"T1", "", 1, 0, 52, 4, 1, 0, 2, 9, 0, var_type::Double, 0.01, 0},
    {"T2", "", 1, 0, 56, 4, 1, 0, 2, 9, 0, var_type::Double, 0.01, 0},
    {"T3", "", 1, 0, 60, 4, 1, 0, 2, 9, 0, var_type::Double, 0.01, 0},
    {"T4", "", 1, 0, 64, 4, 1, 0, 2, 9, 0, var_type::Double, 0.01, 0},
    {"T1 отп", "", 1, 0, 68, 4, 1, 0, 2, 9, 0, var_type::Double, 0.01, 0},
    {"T2 отп", "", 1, 0, 72, 4, 1, 0, 2, 9, 0, var_type::Double, 0.01, 0},
    {"T3 отп", "", 1, 0, 76, 4, 1, 0, 2, 9, 0, var_type::Double, 0.01, 0},
    {"T4 отп", "", 1, 0, 80, 4, 1, 0, 2, 9, 0, var_type::Double, 0.01, 0},
    {"T мес", "", 1, 0, 84, 4, 1, 0, 2, 9, 0, var_type::Double, 0.01, 0},
    {"T год", "", 1, 0, 88, 4, 1, 0, 2, 9, 0, var_type::Double, 0.01, 0},
    {"T", "", 1, 0, 92, 4, 1, 0, 2, 9, 0, var_type::Double, 0.01, 0},
    {"T отп", "", 1, 0, 96, 4, 1, 0, 2, 9, 0, var_type::Double, 0.01, 0},
};
// Each period's four tariffs take two groups, two rows in each: month 3 and 4, year 5 and 6, and
// so on up to 9 and 10. The totals, rows 26..29, carry the first group of their period (3, 5, 7,
// 9), and TEE8005::MaskToHex adds the second one.
constexpr uint8_t kEE8005Groups[] = {0, 0, 0, 1, 1, 1, 2, 2, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 3, 5, 7, 9};

// Row 4, the sum, depends on the four tariff rows before it. TEE8005Month::MaskToHex relies on
// these positions, so rows cannot be inserted or reordered here alone.
constexpr TParameterRow kEE8005MonthRows[] = {
    {"T1", "", 1, 0, 0, 4, 1, 0, 2, 9, 0, var_type::Double, 0.01, 0},
    {"T2", "", 1, 0, 4, 4, 1, 0, 2, 9, 0, var_type::Double, 0.01, 0},
    {"T3", "", 1, 0, 8, 4, 1, 0, 2, 9, 0, var_type::Double, 0.01, 0},
    {"T4", "", 1, 0, 12, 4, 1, 0, 2, 9, 0, var_type::Double, 0.01, 0},
    {"Tсум", "", 1, 0, 16, 4, 1, 0, 2, 9, 0, var_type::Double, 0.01, 0},
    {"Год", "", 3, 0, 20, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Месяц", "", 3, 0, 21, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"День", "", 3, 0, 22, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Час", "", 3, 0, 23, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Минуты", "", 3, 0, 24, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Секунды", "", 3, 0, 25, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
// Each tariff has a group of its own, unlike the pairs of the current values. The sum has group 0,
// the same as T1, and its other three groups are added in MaskToHex. The six time stamp rows are
// group 37.
constexpr uint8_t kEE8005MonthGroups[] = {0, 1, 2, 3, 0, 37, 37, 37, 37, 37, 37};

// ---- САЭ1 -------------------------------------------------------------------

constexpr TParameterRow kSAE1Rows[] = {
    {"Серийный номер", "", 3, 1, 0, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Конфигурация", "", 3, 0, 4, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Версия", "", 3, 0, 8, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время", "Tm", 3, 0, 10, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата", "Dt", 3, 0, 13, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"День недели", "", 0, 0, 16, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Сезон", "", 0, 0, 17, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Мощность", "", 0, 0, 18, 4, 1, 0, 8, 0, 0, var_type::Double, 1, 0},
    {"T", "", 1, 1, 22, 4, 1, 0, 2, 9, 0, var_type::Double, 0.001, 0},
    {"T1", "", 1, 1, 26, 4, 1, 0, 2, 9, 0, var_type::Double, 0.001, 0},
    {"T2", "", 1, 1, 30, 4, 1, 0, 2, 9, 0, var_type::Double, 0.001, 0},
    {"T3", "", 1, 1, 34, 4, 1, 0, 2, 9, 0, var_type::Double, 0.001, 0},
    {"T4", "", 1, 1, 38, 4, 1, 0, 2, 9, 0, var_type::Double, 0.001, 0},
    {"Месяц", "", 3, 1, 42, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Год", "", 3, 1, 43, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Tмес", "", 1, 1, 44, 4, 1, 0, 2, 9, 0, var_type::Double, 0.001, 0},
    {"T1мес", "", 1, 1, 48, 4, 1, 0, 2, 9, 0, var_type::Double, 0.001, 0},
    {"T2мес", "", 1, 1, 52, 4, 1, 0, 2, 9, 0, var_type::Double, 0.001, 0},
    {"T3мес", "", 1, 1, 56, 4, 1, 0, 2, 9, 0, var_type::Double, 0.001, 0},
    {"T4мес", "", 1, 1, 60, 4, 1, 0, 2, 9, 0, var_type::Double, 0.001, 0},
};
// Serial number and configuration are group 0, version group 1, the clock rows 3..6 group 2, power
// group 3, the running totals 8..12 group 4. Rows 13..19 are group 5, so the month and year always
// come along with the monthly values they date.
constexpr uint8_t kSAE1Groups[] = {0, 0, 1, 2, 2, 2, 2, 3, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5};

// TSAE1Month: row 11, the record index, is selected from the start.
constexpr TParameterRow kSAE1MonthRows[] = {
    {"T", "", 1, 1, 0, 4, 1, 0, 2, 9, 0, var_type::Double, 0.001, 0},
    {"T1", "", 1, 1, 4, 4, 1, 0, 2, 9, 0, var_type::Double, 0.001, 0},
    {"T2", "", 1, 1, 8, 4, 1, 0, 2, 9, 0, var_type::Double, 0.001, 0},
    {"T3", "", 1, 1, 12, 4, 1, 0, 2, 9, 0, var_type::Double, 0.001, 0},
    {"T4", "", 1, 1, 16, 4, 1, 0, 2, 9, 0, var_type::Double, 0.001, 0},
    {"Год", "", 3, 0, 20, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Месяц", "", 3, 0, 21, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"День", "", 3, 0, 22, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Час", "", 3, 0, 23, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Минуты", "", 3, 0, 24, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Секунды", "", 3, 0, 25, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Индекс", "", 3, 0, 26, 1, 0, 1, 0, 0, 0, var_type::Integer, 1, 0},
};
// The five energies are group 0. The record index shares group 37 with the six time stamp rows.
constexpr uint8_t kSAE1MonthGroups[] = {0, 0, 0, 0, 0, 37, 37, 37, 37, 37, 37, 37};

// The code takes four bytes, so the time stamp starts at byte 4 and the record is ten bytes long.
constexpr TParameterRow kSAE1JourRows[] = {
    {"Код", "", 3, 1, 0, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Год", "", 3, 0, 4, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Месяц", "", 3, 0, 5, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"День", "", 3, 0, 6, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Час", "", 3, 0, 7, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Минуты", "", 3, 0, 8, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Секунды", "", 3, 0, 9, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
// The code is group 0 and the time stamp group 37, as in the monthly archive.
constexpr uint8_t kSAE1JourGroups[] = {0, 37, 37, 37, 37, 37, 37};

// ---- СЭО-6005 ---------------------------------------------------------------

constexpr TParameterRow kSEO6605Rows[] = {
    {"Дата", "", 0, 0, 0, 3, 0, 0, 14, 0, 0, var_type::Integer, 1, 0},
    {"Время", "", 0, 0, 3, 3, 0, 0, 14, 0, 0, var_type::Integer, 1, 0},
    {"Текущий тариф", "", 0, 0, 6, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Статус", "", 3, 1, 7, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Тариф 1", "", 1, 1, 8, 4, 0, 0, 2, 9, 9, var_type::Double, 0.001, 0},
    {"Тариф 2", "", 1, 1, 12, 4, 0, 0, 2, 9, 9, var_type::Double, 0.001, 0},
    {"Тариф 3", "", 1, 1, 16, 4, 0, 0, 2, 9, 9, var_type::Double, 0.001, 0},
    {"Тариф 4", "", 1, 1, 20, 4, 0, 0, 2, 9, 9, var_type::Double, 0.001, 0},
    {"Tсум", "", 1, 1, 24, 4, 1, 0, 2, 9, 9, var_type::Double, 0.001, 0},
    {"Мощность", "", 0, 1, 28, 2, 0, 0, 8, 0, 0, var_type::Double, 1, 0},
};
// All ten rows are in group 0, so any selection asks for the same single group.
constexpr uint8_t kSEO6605Groups[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// ---- Settings places --------------------------------------------------------

constexpr unsigned kNetNumberSize = 4;           // ПЦ-6806, САЭ1: bytes 0..3
// Counted in characters, unlike the byte constants below: character 2 is the first digit of byte
// 1, after the length byte.
constexpr size_t kIdentifierAt = 2;              // EMPS: characters of bytes 1..4
// Two digits to a byte, so eight characters fill the four identifier bytes.
constexpr size_t kIdentifierChars = 8;
constexpr unsigned kEMPSRadioModemByte = 5;
constexpr unsigned kEMPSModemAddressByte = 6;
constexpr unsigned kEMPSRouteByte = 7;
// The password takes bytes 8..15, right after the route number.
constexpr unsigned kEMPSPasswordByte = 8;
// For the EMPS and САЭ1 classes, whose passwords are kept as characters, one to a byte.
constexpr unsigned kPasswordChars = 8;
constexpr unsigned kEE8005AddressByte = 0;
constexpr unsigned kEE8005ReadPasswordByte = 3;
constexpr unsigned kEE8005WritePasswordByte = 6;
// The address and the two passwords have the same three-byte width, at bytes 0..2, 3..5 and 6..8,
// which lets one pair of helpers serve all three.
constexpr unsigned kEE8005FieldSize = 3;
// Three BCD bytes hold six decimal digits.
constexpr int kEE8005MaxNumber = 999999;
// Follows the four-byte network number; the password takes bytes 4..11.
constexpr unsigned kSAE1PasswordByte = 4;
// Characters, not bytes: twelve digits take bytes 0..5.
constexpr size_t kSEO6605AddressChars = 12;
// Also in characters. The password starts right after the address, at byte 6.
constexpr size_t kSEO6605PasswordAt = 12;
// Sixteen digits are eight bytes, 6..13.
constexpr size_t kSEO6605PasswordChars = 16;

}  // namespace

// Shared by the D210S4 and X 4XXX class infos, so a change of this setting reaches both families.
// Each family stores it at its own place through its own ApplyDefaultPassword.
constinit const TMeterPasswordSetting EMPSPassword = {
    .Key = "EMPSPassword",
    .ShippedValue = "52846307",
};
// The one TEE8005Class points to. The read password hangs on it through Also, since a class info
// names a single password setting.
constinit const TMeterPasswordSetting EE8005WritePassword = {
    .Key = "EE8005WritePassword",
    .ShippedValue = "281937",
    .Also = &EE8005ReadPassword,
};
// Not named by a class info; TEE8005::ApplyDefaultPassword looks it up itself through
// MeterDefaultPassword.
constinit const TMeterPasswordSetting EE8005ReadPassword = {
    .Key = "EE8005ReadPassword",
    .ShippedValue = "",  // none shipped: new adapters keep zeros
};

// ---- Class infos ------------------------------------------------------------

constinit const TAdapterClassInfo TPC6806Class = {
    .Name = "TPC6806",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TPC6806>,
    .Caption = "Эл. сч. ПЦ-6806",
    .Rows = kPC6806Rows,
    .Groups = kPC6806Groups,
    .Link = {.Timeout = 20, .Speed = 3},
};
// Adds tables, caption and link parameters to the series class and no Construct, so it has no
// settings accessors of its own here.
constinit const TAdapterClassInfo TEuroAlphaAdapterClass = {
    .Name = "TEuroAlphaAdapter",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Caption = "Эл. сч. ЕвроАльфа",
    .Rows = kEuroAlphaRows,
    .Groups = kEuroAlphaGroups,
    .Link = {.Timeout = 20, .Speed = 5},
};
// Password ties the class to the shared EMPS setting; TEMPSD210S4Adapter::ApplyDefaultPassword
// puts the value into bytes 8..15.
constinit const TAdapterClassInfo TEMPSD210S4AdapterClass = {
    .Name = "TEMPSD210S4Adapter",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TEMPSD210S4Adapter>,
    .Caption = "Эл. сч. EMPS D210S4",
    .Rows = kEMPSD210S4Rows,
    .Groups = kEMPSD210S4Groups,
    .Link = {.Timeout = 24, .Speed = 4},
    .Password = &EMPSPassword,
};
// Keeps the caption and rows of the older class; its radio-modem flag starts
// clear, as the base leaves it.
constinit const TAdapterClassInfo TEMPS_D210S4AdapterClass = {
    .Name = "TEMPS_D210S4Adapter",
    .Parent = &TEMPSD210S4AdapterClass,
    .Construct = ConstructAdapter<TEMPS_D210S4Adapter>,
    .Link = {.Speed = 5},
};
// Uses the same password setting as the D210S4 classes, but the series class is its parent: its
// settings block starts with the password, where D210S4 has the identifier length.
constinit const TAdapterClassInfo TEMPS_X_4XXX1AdapterClass = {
    .Name = "TEMPS_X_4XXX1Adapter",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TEMPS_X_4XXX1Adapter>,
    .Caption = "Эл. сч. EMPS X 4XXX",
    .Rows = kEMPSX4XXX1Rows,
    .Groups = kEMPSX4XXX1Groups,
    .Link = {.Timeout = 10, .Speed = 5},
    .Password = &EMPSPassword,
};
// Differs from its parent in rows, groups and caption. Construct, link and password are given on
// the parent, and the settings layout is the same.
constinit const TAdapterClassInfo TEMPS_X_4XXX2AdapterClass = {
    .Name = "TEMPS_X_4XXX2Adapter",
    .Parent = &TEMPS_X_4XXX1AdapterClass,
    .Caption = "Эл. сч. EMPS X 4XXX 2",
    .Rows = kEMPSX4XXX2Rows,
    .Groups = kEMPSX4XXX2Groups,
};
// Names the write password because that is the value ApplyDefaultPassword receives as its
// argument.
constinit const TAdapterClassInfo TEE8005Class = {
    .Name = "TEE8005",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TEE8005>,
    .Caption = "Эл. сч. ЭЭ-8005",
    .Rows = kEE8005Rows,
    .Groups = kEE8005Groups,
    .Link = {.Timeout = 4, .Speed = 4},
    .Password = &EE8005WritePassword,
};
// Has its own Construct because TEE8005Month overrides MaskToHex: its sum stands at row 4 and not
// at rows 26..29.
constinit const TAdapterClassInfo TEE8005MonthClass = {
    .Name = "TEE8005Month",
    .Parent = &TEE8005Class,
    .Construct = ConstructAdapter<TEE8005Month>,
    .Caption = "Эл. сч. ЭЭ-8005 мес.архив",
    .Rows = kEE8005MonthRows,
    .Groups = kEE8005MonthGroups,
    .Archive = true,
};
// Also the parent of the monthly archive and the journals, which therefore share the number and
// password layout of TSAE1.
constinit const TAdapterClassInfo TSAE1Class = {
    .Name = "TSAE1",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TSAE1>,
    .Caption = "Эл. сч. САЭ1",
    .Rows = kSAE1Rows,
    .Groups = kSAE1Groups,
    .Link = {.Timeout = 30, .Speed = 5},
};
// Adds no Construct, since the archive differs from the meter in its tables and not in behaviour.
constinit const TAdapterClassInfo TSAE1MonthClass = {
    .Name = "TSAE1Month",
    .Parent = &TSAE1Class,
    .Caption = "Эл. сч. САЭ1 мес. арх.",
    .Rows = kSAE1MonthRows,
    .Groups = kSAE1MonthGroups,
    .Archive = true,
};
// Like the monthly archive, it replaces the tables and marks itself as an archive.
constinit const TAdapterClassInfo TSAE1JourClass = {
    .Name = "TSAE1Jour",
    .Parent = &TSAE1Class,
    .Caption = "Эл. сч. САЭ1 журналы",
    .Rows = kSAE1JourRows,
    .Groups = kSAE1JourGroups,
    .Archive = true,
};
constinit const TAdapterClassInfo TSEO6605Class = {
    .Name = "TSEO6605",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TSEO6605>,
    .Caption = "Эл. сч. СЭО-6005",
    .Rows = kSEO6605Rows,
    .Groups = kSEO6605Groups,
    .Link = {.Timeout = 5, .Speed = 5},
};

// ---- Shared readers ---------------------------------------------------------

namespace {

// A decimal number of up to 18 digits; nullopt for an empty text or any other character.
std::optional<int64_t> DecimalOf(std::string_view text) {
  // Eighteen digits reach at most 10^18 - 1, which fits int64_t, so the loop needs no overflow
  // check. An empty text is refused here because the loop would otherwise turn it into 0.
  if (text.empty() || text.size() > 18) return std::nullopt;
  int64_t n = 0;
  // Signs, spaces and the hex letters A..F all end the conversion, so a partly numeric text never
  // gives a partial number. "407" runs through 4, 40 and 407.
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n;
}

// Reads one of the ЭЭ-8005's three fields; encoding 0 is BCD.
int ReadBcdField(const TOkv33042SeriesAdapter& a, unsigned byte) {
  const long double number = a.ReadSetting(byte, 0, kEE8005FieldSize);
  // Anything outside 0..999999 becomes 0, and so would a NaN, for which both comparisons are
  // false. Callers cannot tell such a field from a stored 0.
  return number >= 0 && number <= kEE8005MaxNumber ? static_cast<int>(number) : 0;
}

// Counterpart of ReadBcdField with the same limits, so an accepted value reads back unchanged.
bool WriteBcdField(TOkv33042SeriesAdapter& a, unsigned byte, int value) {
  // Checked before the write, so a refused value leaves the field as it was.
  if (value < 0 || value > kEE8005MaxNumber) return false;
  return a.WriteSetting(byte, 0, kEE8005FieldSize, value);
}

}  // namespace

// ---- TPC6806 ----------------------------------------------------------------

uint32_t TPC6806::GetAddress() const { return GetSettingsLongWord(0); }

// Overrides the network address of the series class: this number is 32 bits wide and lives in the
// settings block.
void TPC6806::SetAddress(uint32_t value) {
  // Encoding 1 is binary, least significant byte first, the order GetSettingsLongWord reads back.
  // Four bytes hold any uint32_t, so no value has to be refused.
  WriteSetting(0, 1, kNetNumberSize, value);
  // After the write, so that the caption can pick up the new number.
  UpdateCaption();
}

// ---- EMPS -------------------------------------------------------------------

uint32_t TEMPSD210S4Adapter::GetAddress() const {
  // The identifier is stored as hex digits, so it may hold letters. DecimalOf refuses those, as it
  // does an empty identifier, and the address is then 0.
  const std::optional<int64_t> n = DecimalOf(GetIdentifier());
  // At most eight digits, so 99999999 is the largest value and the cast is exact.
  return n ? static_cast<uint32_t>(*n) : 0;
}

// Goes through the ordinary setter, so a default password obeys the same rules as one typed in.
void TEMPSD210S4Adapter::ApplyDefaultPassword(std::string_view password) { SetPassword(password); }

// Takes the length from byte 0 and then that many digits from byte 1 on. With settings starting
// 0512345 the length is 5 and the result 12345.
std::string TEMPSD210S4Adapter::GetIdentifier() const {
  // Character 1 is the low digit of byte 0. It is enough, because SetIdentifier never writes a
  // length above 8.
  const std::string lengthDigit = GetSettingsDigits(1, 1);
  // A letter counts as length 0. Indexing is defined even if the string came back empty: element 0
  // is then the terminating null, which also gives 0.
  const int n = lengthDigit[0] >= '0' && lengthDigit[0] <= '9' ? lengthDigit[0] - '0' : 0;
  // The digit may still be 9 in settings written elsewhere; the minimum keeps the read inside the
  // four identifier bytes and out of the radio-modem flag behind them.
  return GetSettingsDigits(kIdentifierAt, std::min(static_cast<size_t>(n), kIdentifierChars));
}

// Accepts hex digits, not just decimal ones, but an identifier with letters has no numeric
// address: GetAddress answers 0 for it.
bool TEMPSD210S4Adapter::SetIdentifier(std::string_view text) {
  // A longer text is cut to its first eight characters and not refused, so true does not mean the
  // whole text was stored.
  const std::string_view kept = text.substr(0, kIdentifierChars);
  // Checked before the write, so a refused text changes neither the settings nor the caption.
  if (!hex::IsHex(kept)) return false;
  // Length and digits go out in one text: 12345 becomes 0512345. Digits of an earlier, longer
  // identifier may stay behind the new ones; the length byte keeps GetIdentifier from returning
  // them.
  SetSettingsDigits(0, hex::Byte(static_cast<uint8_t>(kept.size())) + std::string(kept));
  UpdateCaption();
  return true;
}

std::string TEMPSD210S4Adapter::GetPassword() const { return GetSettingsChars(kEMPSPasswordByte, kPasswordChars); }

// The result is that of SetSettingsChars, so a caller learns here whether the password was taken.
bool TEMPSD210S4Adapter::SetPassword(std::string_view text) {
  return SetSettingsChars(kEMPSPasswordByte, kPasswordChars, text);
}

// Stores the number as its decimal digits without leading zeros: 1234 becomes length 4 and digits
// 1234, which TEMPSD210S4Adapter::GetAddress turns back into 1234.
void TEMPS_D210S4Adapter::SetAddress(uint32_t value) {
  const std::string digits = std::to_string(value);
  // From 100000000 on the number has nine digits. It is dropped here because SetIdentifier would
  // cut it to eight and store a different address.
  if (digits.size() > kIdentifierChars) return;
  // SetIdentifier also refreshes the caption, so no separate call is needed. Decimal digits always
  // pass its hex check.
  SetIdentifier(digits);
}

bool TEMPS_D210S4Adapter::GetUseRadioModem() const { return GetSettingsFlag(kEMPSRadioModemByte); }

// The flag has byte 5 to itself, next to the last identifier byte, so changing it leaves the
// identifier alone.
void TEMPS_D210S4Adapter::SetUseRadioModem(bool value) { SetSettingsFlag(kEMPSRadioModemByte, value); }

int TEMPS_D210S4Adapter::GetModemAddress() const { return GetSettingsByte(kEMPSModemAddressByte); }

// The uint8_t parameter matches the one-byte field, so there is no range to check.
void TEMPS_D210S4Adapter::SetModemAddress(uint8_t value) { SetSettingsByte(kEMPSModemAddressByte, value); }

int TEMPS_D210S4Adapter::GetRouteNumber() const { return GetSettingsByte(kEMPSRouteByte); }

// One byte as well, the last before the password.
void TEMPS_D210S4Adapter::SetRouteNumber(uint8_t value) { SetSettingsByte(kEMPSRouteByte, value); }

// Separate from the D210S4 method because the password sits elsewhere: SetPassword of this class
// writes from byte 0.
void TEMPS_X_4XXX1Adapter::ApplyDefaultPassword(std::string_view password) { SetPassword(password); }

std::string TEMPS_X_4XXX1Adapter::GetPassword() const { return GetSettingsChars(0, kPasswordChars); }

// Bytes 0..7. Here byte 0 is the first password character, not an identifier length.
bool TEMPS_X_4XXX1Adapter::SetPassword(std::string_view text) { return SetSettingsChars(0, kPasswordChars, text); }

// ---- ЭЭ-8005 ----------------------------------------------------------------

uint32_t TEE8005::GetAddress() const { return static_cast<uint32_t>(ReadBcdField(*this, kEE8005AddressByte)); }

// The address is kept as six BCD digits, so the limit is 999999 and not that of uint32_t.
void TEE8005::SetAddress(uint32_t value) {
  // Compared as unsigned before the cast: a value above the int range must not reach WriteBcdField
  // as a negative number. 1000000 and above leave the stored address unchanged.
  if (value <= static_cast<uint32_t>(kEE8005MaxNumber)) WriteBcdField(*this, kEE8005AddressByte, static_cast<int>(value));
  // Runs after a refused value too; the caption then still goes with the old address.
  UpdateCaption();
}

// Widens the request mask so that a selected total also brings in the tariffs it is the sum of,
// even if none of them is selected.
std::string TEE8005::MaskToHex(uint64_t mask) const {
  // The base result already has each total's own group. For row 27 alone that is group 5; adding
  // rows 14..17 brings in group 6, without which the third and fourth tariffs would not be read.
  std::string text = TOkv33042SeriesAdapter::MaskToHex(mask);
  // Each total is the sum of its period's four tariffs: rows 26..29 need rows
  // 10..13, 14..17, 18..21 and 22..25.
  for (int total = 26; total <= 29; ++total)
    if ((mask >> total & 1) != 0) AddRowGroups(text, 10 + 4 * (total - 26), 13 + 4 * (total - 26));
  return text;
}

// Sets both passwords, though just the write password comes in as the argument. Each is checked on
// its own, so an unusable one does not stop the other.
void TEE8005::ApplyDefaultPassword(std::string_view password) {
  // DecimalOf allows eighteen digits, more than an int can hold, so the length test is what makes
  // the cast exact. It also limits the text to the six digits of the field. A text that fails
  // leaves the password as it was.
  if (const std::optional<int64_t> write = DecimalOf(password); write && password.size() <= 6)
    SetWritePassword(static_cast<int>(*write));
  // Asked for here because the caller passes a single password.
  const std::string read = MeterDefaultPassword(EE8005ReadPassword);
  // The same test as for the write password. The field holds a number, so leading zeros are not
  // kept apart: 0123 and 123 are stored alike.
  if (const std::optional<int64_t> n = DecimalOf(read); n && read.size() <= 6) SetReadPassword(static_cast<int>(*n));
}

// Returned as a number, so a password with leading zeros comes back without them, and 0 may also
// stand for a field that could not be read.
int TEE8005::GetReadPassword() const { return ReadBcdField(*this, kEE8005ReadPasswordByte); }

// False for a value outside 0..999999, with the stored password kept.
bool TEE8005::SetReadPassword(int value) { return WriteBcdField(*this, kEE8005ReadPasswordByte, value); }

int TEE8005::GetWritePassword() const { return ReadBcdField(*this, kEE8005WritePasswordByte); }

// The same limits as the read password, three bytes further on.
bool TEE8005::SetWritePassword(int value) { return WriteBcdField(*this, kEE8005WritePasswordByte, value); }

std::string TEE8005Month::MaskToHex(uint64_t mask) const {
  // The parent's additions test rows 26..29. This table has rows 0..10, so for its masks the call
  // gives the plain group mask.
  std::string text = TEE8005::MaskToHex(mask);
  // Row 4 is the sum and has group 0 like T1. Rows 0..3 add groups 1, 2 and 3, so selecting the
  // sum alone requests all four tariffs.
  if ((mask >> 4 & 1) != 0) AddRowGroups(text, 0, 3);
  return text;
}

// ---- САЭ1 -------------------------------------------------------------------

uint32_t TSAE1::GetAddress() const { return GetSettingsLongWord(0); }

// The monthly archive and journal classes descend from this one, so their address is set the same
// way.
void TSAE1::SetAddress(uint32_t value) {
  // Binary, least significant byte first, in bytes 0..3. The field is as wide as the parameter,
  // and the password from byte 4 on is not touched.
  WriteSetting(0, 1, kNetNumberSize, value);
  // Follows the write, so that the caption is made with the new number.
  UpdateCaption();
}

std::string TSAE1::GetPassword() const { return GetSettingsChars(kSAE1PasswordByte, kPasswordChars); }

// Bytes 4..11, right behind the network number.
bool TSAE1::SetPassword(std::string_view text) { return SetSettingsChars(kSAE1PasswordByte, kPasswordChars, text); }

// ---- СЭО-6005 ---------------------------------------------------------------

int64_t TSEO6605::GetNetNumber() const {
  // Twelve digits go up to 999999999999, beyond 32 bits, hence the int64_t result.
  const std::optional<int64_t> n = DecimalOf(GetSettingsDigits(0, kSEO6605AddressChars));
  // -1 marks digits that are not decimal, such as a hex letter, and cannot clash with a real
  // number, which is never negative.
  return n ? *n : -1;
}

// Keeps the low 32 bits; the full twelve-digit number comes from GetNetNumber. Its -1 turns into
// 4294967295 here, not into address 0.
uint32_t TSEO6605::GetAddress() const { return static_cast<uint32_t>(GetNetNumber()); }

// Can set numbers up to 4294967295, the range of its parameter, although the field has room for
// twelve digits.
void TSEO6605::SetAddress(uint32_t value) {
  std::string digits = std::to_string(value);
  // A uint32_t has at most ten digits, so the subtraction cannot go below 2. The zeros make the
  // text fill the field, which overwrites all digits of the earlier number: 1234567 becomes
  // 000001234567.
  digits.insert(0, kSEO6605AddressChars - digits.size(), '0');
  SetSettingsDigits(0, digits);
  UpdateCaption();
}

// Returns all sixteen digits, including the zeros SetPassword added, so a short password does not
// read back as it was typed.
std::string TSEO6605::GetPassword() const { return GetSettingsDigits(kSEO6605PasswordAt, kSEO6605PasswordChars); }

bool TSEO6605::SetPassword(std::string_view text) {
  // A longer text is cut to sixteen digits; a shorter one is filled up on the right, so 1234
  // becomes 1234000000000000 and no digits of the previous password remain.
  std::string digits(text.substr(0, kSEO6605PasswordChars));
  // Where the meter's own tool filled a short password with zero bytes.
  digits.resize(kSEO6605PasswordChars, '0');
  // The result of SetSettingsDigits is passed on, so the caller sees whether the digits were
  // accepted.
  return SetSettingsDigits(kSEO6605PasswordAt, digits);
}
