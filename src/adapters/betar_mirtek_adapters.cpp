// ЭСО Бетар, Миртек AR and Миртек A meters.
#include "adapters/betar_mirtek_adapters.h"

namespace {

// name, code, format, encoding, offset, size, in settings, selected,
// quantity, unit shown, unit device, var type, scale, counter range
// The phase "А" of the first voltage and current rows is Cyrillic, "B" and "C" are Latin.
constexpr TParameterRow kMirtekARRows[] = {
    {"Дата", "Dt", 3, 0, 0, 3, 0, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"День недели", "", 3, 0, 3, 1, 0, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Время", "Tm", 3, 0, 4, 3, 0, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Статус", "", 3, 1, 7, 4, 0, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Ki", "", 3, 1, 11, 2, 0, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Ku", "", 3, 1, 13, 2, 0, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Код конфигурации", "", 3, 1, 15, 1, 0, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"A+", "", 1, 2, 16, 7, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"A1+", "", 1, 2, 23, 7, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"A2+", "", 1, 2, 30, 7, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"A3+", "", 1, 2, 37, 7, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"A4+", "", 1, 2, 44, 7, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"A-", "", 1, 2, 51, 7, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"A1-", "", 1, 2, 58, 7, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"A2-", "", 1, 2, 65, 7, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"A3-", "", 1, 2, 72, 7, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"A4-", "", 1, 2, 79, 7, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"R+", "", 1, 2, 86, 7, 0, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"R1+", "", 1, 2, 93, 7, 0, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"R2+", "", 1, 2, 100, 7, 0, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"R3+", "", 1, 2, 107, 7, 0, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"R4+", "", 1, 2, 114, 7, 0, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"R-", "", 1, 2, 121, 7, 0, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"R1-", "", 1, 2, 128, 7, 0, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"R2-", "", 1, 2, 135, 7, 0, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"R3-", "", 1, 2, 142, 7, 0, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"R4-", "", 1, 2, 149, 7, 0, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Активная мощность", "", 0, 2, 156, 4, 1, 0, 8, 0, 0, var_type::Double, 1, 0},
    {"Реактивная мощность", "", 0, 2, 160, 4, 1, 0, 8, 5, 5, var_type::Double, 1, 0},
    {"Частота", "f", 0, 2, 164, 4, 1, 0, 13, 0, 0, var_type::Double, 1, 0},
    {"COS", "", 3, 2, 168, 4, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Напряжение фазы А", "Ua", 0, 2, 172, 4, 1, 0, 11, 0, 0, var_type::Double, 1, 0},
    {"Напряжение фазы B", "Ub", 0, 2, 176, 4, 1, 0, 11, 0, 0, var_type::Double, 1, 0},
    {"Напряжение фазы C", "Uc", 0, 2, 180, 4, 1, 0, 11, 0, 0, var_type::Double, 1, 0},
    {"Ток фазы А", "Ia", 0, 2, 184, 4, 1, 0, 10, 0, 0, var_type::Double, 1, 0},
    {"Ток фазы B", "Ib", 0, 2, 188, 4, 1, 0, 10, 0, 0, var_type::Double, 1, 0},
    {"Ток фазы C", "Ic", 0, 2, 192, 4, 1, 0, 10, 0, 0, var_type::Double, 1, 0},
    {"Ресурс батареи", "", 3, 1, 196, 1, 0, 0, 0, 0, 0, var_type::LongWord, 1, 0},
};
constexpr uint8_t kMirtekARGroups[] = {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 6};

// A shorter record than the AR one: 15 rows in 64 bytes. Only the first four rows sit at the same
// offsets. Without Ki and Ku, 2 bytes each, the configuration code moves from byte 15 to 11 and A+
// from 16 to 12, and the A-, R+ and R- energies, frequency, COS and currents are absent. The rows
// are therefore spelled out here, and an offset changed in one table must not be copied to the
// other.
constexpr TParameterRow kMirtekARows[] = {
    {"Дата", "Dt", 3, 0, 0, 3, 0, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"День недели", "", 3, 0, 3, 1, 0, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Время", "Tm", 3, 0, 4, 3, 0, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Статус", "", 3, 1, 7, 4, 0, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Код конфигурации", "", 3, 1, 11, 1, 0, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"A+", "", 1, 2, 12, 7, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"A1+", "", 1, 2, 19, 7, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"A2+", "", 1, 2, 26, 7, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"A3+", "", 1, 2, 33, 7, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"A4+", "", 1, 2, 40, 7, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Мощность", "", 0, 2, 47, 4, 1, 0, 8, 0, 0, var_type::Double, 1, 0},
    {"Напряжение фазы А", "Ua", 0, 2, 51, 4, 1, 0, 11, 0, 0, var_type::Double, 1, 0},
    {"Напряжение фазы B", "Ub", 0, 2, 55, 4, 1, 0, 11, 0, 0, var_type::Double, 1, 0},
    {"Напряжение фазы C", "Uc", 0, 2, 59, 4, 1, 0, 11, 0, 0, var_type::Double, 1, 0},
    {"Ресурс батареи", "", 3, 1, 63, 1, 0, 0, 0, 0, 0, var_type::LongWord, 1, 0},
};
// Parallel to kMirtekARows, 15 entries. Status, configuration code and the five energies share
// group 1 (bytes 7..46). Power and each phase voltage then have a group of their own, 2 to 5,
// where the AR map puts all its momentary values into group 5. The battery byte is group 6 in both
// maps.
constexpr uint8_t kMirtekAGroups[] = {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 2, 3, 4, 5, 6};

// The offsets run without gaps from 0 to a 55-byte record, so a changed size moves every row below
// it. The energies, the power and the current are whole numbers with scale 0.001: an energy count
// of 12345678 stands for 12345.678 in the row's unit. The voltage has scale 1. The serial number
// here is 3 bytes wide while the settings address has 2, so the one cannot always serve as the
// other.
constexpr TParameterRow kBetarESORows[] = {
    {"Серийный номер", "SN", 3, 1, 0, 3, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Номер версии ПО", "", 3, 0, 3, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Вариант исполнения", "", 3, 0, 5, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Наработка", "", 3, 1, 7, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Лимит месячного потребления энергии", "", 3, 1, 11, 2, 0, 0, 2, 9, 9, var_type::Integer, 1, 0},
    {"Верхнее граничное значение напряжения", "", 3, 1, 13, 2, 1, 0, 11, 0, 0, var_type::Integer, 1, 0},
    {"Нижнее граничное значение напряжения", "", 3, 1, 15, 2, 1, 0, 11, 0, 0, var_type::Integer, 1, 0},
    {"Количество действующих тарифов", "", 3, 1, 17, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Энергия по сумме тарифов", "", 1, 1, 18, 4, 0, 0, 2, 9, 9, var_type::Double, 0.001, 0},
    {"Энергия 1", "", 1, 1, 22, 4, 0, 0, 2, 9, 9, var_type::Double, 0.001, 0},
    {"Энергия 2", "", 1, 1, 26, 4, 0, 0, 2, 9, 9, var_type::Double, 0.001, 0},
    {"Энергия 3", "", 1, 1, 30, 4, 0, 0, 2, 9, 9, var_type::Double, 0.001, 0},
    {"Энергия 4", "", 1, 1, 34, 4, 0, 0, 2, 9, 9, var_type::Double, 0.001, 0},
    {"Мощность", "", 0, 1, 38, 2, 1, 0, 8, 1, 1, var_type::Double, 0.001, 0},
    {"Напряжение", "", 0, 1, 40, 2, 1, 0, 11, 0, 0, var_type::Double, 1, 0},
    {"Ток", "I", 0, 1, 42, 3, 1, 0, 10, 0, 0, var_type::Double, 0.001, 0},
    {"Регистр флагов", "", 3, 1, 45, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Номер текущего тарифного расписания", "", 3, 1, 46, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Номер текущего тарифа", "", 3, 1, 47, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время", "Tm", 3, 0, 48, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Флаги времени", "", 3, 1, 51, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата", "Dt", 3, 0, 52, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
// 22 entries for the 22 rows above, in four runs of neighbouring bytes: group 0 is bytes 0..10,
// group 1 bytes 11..17 (limits and tariff count), group 2 bytes 18..47 (energies through current
// tariff number) and group 3 bytes 48..54 (time, its flags, date).
constexpr uint8_t kBetarESOGroups[] = {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3};

}  // namespace

// ---- Class infos ------------------------------------------------------------

constinit const TAdapterClassInfo TBetarESOClass = {
    .Name = "TBetarESO",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TBetarESO>,
    .Caption = "Эл. сч. ЭСО Бетар",
    .Rows = kBetarESORows,
    .Groups = kBetarESOGroups,
    .Link = {.Timeout = 10, .Speed = 8},
    .Address = {.At = 0, .Size = 2},
};
// Also the parent of TMirtekAClass, so a change to the link or address here reaches both meters.
// The address takes settings bytes 0..1 and TMirtekAR keeps its password at the fixed bytes 2..5;
// a wider address would run into the password unless that offset moves too.
constinit const TAdapterClassInfo TMirtekARClass = {
    .Name = "TMirtekAR",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TMirtekAR>,
    .Caption = "Эл. сч. Миртек AR",
    .Rows = kMirtekARRows,
    .Groups = kMirtekARGroups,
    .Link = {.Timeout = 20, .Speed = 5},
    .Address = {.At = 0, .Size = 2},
};
// Construct, Link and Address are left to TMirtekARClass: TMirtekAR takes the class info as a
// constructor argument, so one C++ type can serve both meters. Rows and Groups have to be replaced
// together, since the parent's 38-entry map does not fit these 15 rows.
constinit const TAdapterClassInfo TMirtekAClass = {
    .Name = "TMirtekA",
    .Parent = &TMirtekARClass,
    .Caption = "Эл. сч. Миртек A",
    .Rows = kMirtekARows,
    .Groups = kMirtekAGroups,
};
