// Older-series instruments and modules: the maker's counter and analog
// modules, heat calculators, flow meters and the supply-unit controller that
// the older controllers polled; most keep their place in the LK registry.
//
// The file reads top down: the parameter rows of each class, one row per line
// (columns in the order of TParametersAdapter::AddParameter: name, code,
// format, encoding, offset, size, in settings, selected, quantity, unit shown,
// unit device, variant type, scale, counter range), then its request-group map
// (one group per row; a shorter map leaves the last rows without a group), then
// the class infos, and last the accessors that are code. Every class derives
// directly from the series adapter and states its link fields itself.
#include "adapters/older_instrument_adapters.h"

namespace {

// ---- Counter and analog modules ---------------------------------------------

// TLM24Adapter: 24 counters of three bytes; the tags keep two characters, so
// counters 10 to 19 carry "C1" and 20 to 24 "C2".
constexpr TParameterRow kLM24Rows[] = {
    {"Счетчик №1", "C1", 1, 1, 0, 3, 1, 0, 1, 0, 0, var_type::Double, 1, 0},
    {"Счетчик №2", "C2", 1, 1, 3, 3, 1, 0, 1, 0, 0, var_type::Double, 1, 0},
    {"Счетчик №3", "C3", 1, 1, 6, 3, 1, 0, 1, 0, 0, var_type::Double, 1, 0},
    {"Счетчик №4", "C4", 1, 1, 9, 3, 1, 0, 1, 0, 0, var_type::Double, 1, 0},
    {"Счетчик №5", "C5", 1, 1, 12, 3, 1, 0, 1, 0, 0, var_type::Double, 1, 0},
    {"Счетчик №6", "C6", 1, 1, 15, 3, 1, 0, 1, 0, 0, var_type::Double, 1, 0},
    {"Счетчик №7", "C7", 1, 1, 18, 3, 1, 0, 1, 0, 0, var_type::Double, 1, 0},
    {"Счетчик №8", "C8", 1, 1, 21, 3, 1, 0, 1, 0, 0, var_type::Double, 1, 0},
    {"Счетчик №9", "C9", 1, 1, 24, 3, 1, 0, 1, 0, 0, var_type::Double, 1, 0},
    {"Счетчик №10", "C1", 1, 1, 27, 3, 1, 0, 1, 0, 0, var_type::Double, 1, 0},
    {"Счетчик №11", "C1", 1, 1, 30, 3, 1, 0, 1, 0, 0, var_type::Double, 1, 0},
    {"Счетчик №12", "C1", 1, 1, 33, 3, 1, 0, 1, 0, 0, var_type::Double, 1, 0},
    {"Счетчик №13", "C1", 1, 1, 36, 3, 1, 0, 1, 0, 0, var_type::Double, 1, 0},
    {"Счетчик №14", "C1", 1, 1, 39, 3, 1, 0, 1, 0, 0, var_type::Double, 1, 0},
    {"Счетчик №15", "C1", 1, 1, 42, 3, 1, 0, 1, 0, 0, var_type::Double, 1, 0},
    {"Счетчик №16", "C1", 1, 1, 45, 3, 1, 0, 1, 0, 0, var_type::Double, 1, 0},
    {"Счетчик №17", "C1", 1, 1, 48, 3, 1, 0, 1, 0, 0, var_type::Double, 1, 0},
    {"Счетчик №18", "C1", 1, 1, 51, 3, 1, 0, 1, 0, 0, var_type::Double, 1, 0},
    {"Счетчик №19", "C1", 1, 1, 54, 3, 1, 0, 1, 0, 0, var_type::Double, 1, 0},
    {"Счетчик №20", "C2", 1, 1, 57, 3, 1, 0, 1, 0, 0, var_type::Double, 1, 0},
    {"Счетчик №21", "C2", 1, 1, 60, 3, 1, 0, 1, 0, 0, var_type::Double, 1, 0},
    {"Счетчик №22", "C2", 1, 1, 63, 3, 1, 0, 1, 0, 0, var_type::Double, 1, 0},
    {"Счетчик №23", "C2", 1, 1, 66, 3, 1, 0, 1, 0, 0, var_type::Double, 1, 0},
    {"Счетчик №24", "C2", 1, 1, 69, 3, 1, 0, 1, 0, 0, var_type::Double, 1, 0},
    {"Код состояния", "KC", 3, 1, 72, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
// All 25 rows are one request: 24 counters of 3 bytes fill bytes 0 to 71 and the state byte
// follows at 72. Counter n starts at 3 * (n - 1), so counter 24 is at 69.
constexpr uint8_t kLM24Groups[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// TKVR8Adapter: serial number in the settings block, eight four-byte counters.
constexpr TParameterRow kKVR8Rows[] = {
    {"Серийный номер", "SN", 1, 0, 0, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Счетчик №1", "C1", 1, 1, 2, 4, 0, 0, 1, 0, 0, var_type::Double, 1, 0},
    {"Счетчик №2", "C2", 1, 1, 6, 4, 0, 0, 1, 0, 0, var_type::Double, 1, 0},
    {"Счетчик №3", "C3", 1, 1, 10, 4, 0, 0, 1, 0, 0, var_type::Double, 1, 0},
    {"Счетчик №4", "C4", 1, 1, 14, 4, 0, 0, 1, 0, 0, var_type::Double, 1, 0},
    {"Счетчик №5", "C5", 1, 1, 18, 4, 0, 0, 1, 0, 0, var_type::Double, 1, 0},
    {"Счетчик №6", "C6", 1, 1, 22, 4, 0, 0, 1, 0, 0, var_type::Double, 1, 0},
    {"Счетчик №7", "C7", 1, 1, 26, 4, 0, 0, 1, 0, 0, var_type::Double, 1, 0},
    {"Счетчик №8", "C8", 1, 1, 30, 4, 0, 0, 1, 0, 0, var_type::Double, 1, 0},
};
// One group for nine rows. Counter n starts at 2 + 4 * (n - 1), which puts counter 8 at byte 30
// and the end of the record after byte 33.
constexpr uint8_t kKVR8Groups[] = {0, 0, 0, 0, 0, 0, 0, 0, 0};

// TKVR8_2Adapter: as TKVR8Adapter with a service serial number and a status word.
constexpr TParameterRow kKVR8_2Rows[] = {
    {"Серийный номер", "SN", 3, 0, 0, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Счетчик №1", "C1", 1, 1, 2, 4, 0, 0, 1, 0, 0, var_type::Double, 1, 0},
    {"Счетчик №2", "C2", 1, 1, 6, 4, 0, 0, 1, 0, 0, var_type::Double, 1, 0},
    {"Счетчик №3", "C3", 1, 1, 10, 4, 0, 0, 1, 0, 0, var_type::Double, 1, 0},
    {"Счетчик №4", "C4", 1, 1, 14, 4, 0, 0, 1, 0, 0, var_type::Double, 1, 0},
    {"Счетчик №5", "C5", 1, 1, 18, 4, 0, 0, 1, 0, 0, var_type::Double, 1, 0},
    {"Счетчик №6", "C6", 1, 1, 22, 4, 0, 0, 1, 0, 0, var_type::Double, 1, 0},
    {"Счетчик №7", "C7", 1, 1, 26, 4, 0, 0, 1, 0, 0, var_type::Double, 1, 0},
    {"Счетчик №8", "C8", 1, 1, 30, 4, 0, 0, 1, 0, 0, var_type::Double, 1, 0},
    {"Код состояния", "КС", 3, 1, 34, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
// Ten entries, one more than kKVR8Groups, for the status word at bytes 34 and 35. With the shorter
// map that row would belong to no group.
constexpr uint8_t kKVR8_2Groups[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// TIO10DAdapter: serial number and status, eight BCD counters of five bytes.
constexpr TParameterRow kIO10DRows[] = {
    {"Серийный номер", "SN", 3, 1, 0, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код состояния", "КС", 3, 1, 2, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Счетчик №1", "C1", 1, 2, 4, 5, 0, 0, 1, 0, 0, var_type::Double, 1, 0},
    {"Счетчик №2", "C2", 1, 2, 9, 5, 0, 0, 1, 0, 0, var_type::Double, 1, 0},
    {"Счетчик №3", "C3", 1, 2, 14, 5, 0, 0, 1, 0, 0, var_type::Double, 1, 0},
    {"Счетчик №4", "C4", 1, 2, 19, 5, 0, 0, 1, 0, 0, var_type::Double, 1, 0},
    {"Счетчик №5", "C5", 1, 2, 24, 5, 0, 0, 1, 0, 0, var_type::Double, 1, 0},
    {"Счетчик №6", "C6", 1, 2, 29, 5, 0, 0, 1, 0, 0, var_type::Double, 1, 0},
    {"Счетчик №7", "C7", 1, 2, 34, 5, 0, 0, 1, 0, 0, var_type::Double, 1, 0},
    {"Счетчик №8", "C8", 1, 2, 39, 5, 0, 0, 1, 0, 0, var_type::Double, 1, 0},
};
// Serial number and status come before the counters here, so counter n starts at 4 + 5 * (n - 1)
// and counter 8 ends at byte 43. Everything is requested at once.
constexpr uint8_t kIO10DGroups[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// TADC35Adapter: five analog channels.
constexpr TParameterRow kADC35Rows[] = {
    {"Серийный номер", "", 1, 0, 0, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Канал №1", "", 1, 1, 2, 2, 0, 0, 1, 0, 0, var_type::Double, 1, 0},
    {"Канал №2", "", 1, 1, 4, 2, 0, 0, 1, 0, 0, var_type::Double, 1, 0},
    {"Канал №3", "", 1, 1, 6, 2, 0, 0, 1, 0, 0, var_type::Double, 1, 0},
    {"Канал №4", "", 1, 1, 8, 2, 0, 0, 1, 0, 0, var_type::Double, 1, 0},
    {"Канал №5", "", 1, 1, 10, 2, 0, 0, 1, 0, 0, var_type::Double, 1, 0},
    {"Код состояния", "", 1, 1, 12, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
// One request brings all seven rows, 14 bytes: the serial number, five 2-byte channels from byte
// 2, and the state code at 12.
constexpr uint8_t kADC35Groups[] = {0, 0, 0, 0, 0, 0, 0};

// TQF7Adapter: serial number and a signed temperature, both in the settings block.
constexpr TParameterRow kQF7Rows[] = {
    {"Серийный номер", "", 3, 0, 0, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Температура", "", 1, 3, 2, 2, 1, 0, 5, 0, 0, var_type::Integer, 1, 0},
};
// Both rows share one request of four bytes.
constexpr uint8_t kQF7Groups[] = {0, 0};

// TLM1 and TLM2: pulse registers; the network number is in the settings block.
constexpr TParameterRow kLM1Rows[] = {
    {"Регистр", "", 1, 1, 0, 4, 0, 0, 0, 0, 0, var_type::LongWord, 1, 0},
};
// Row 0 has the layout of the only TLM1 row, which lets both classes use one group map. The
// network number has no row in either table; it is reached through GetAddress and SetAddress.
constexpr TParameterRow kLM2Rows[] = {
    {"Регистр 1", "", 1, 1, 0, 4, 0, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Регистр 2", "", 1, 1, 4, 4, 0, 0, 0, 0, 0, var_type::LongWord, 1, 0},
};
// One entry for both: register 2 of TLM2 belongs to no group.
constexpr uint8_t kLMGroups[] = {0};

// ---- Heat calculators ------------------------------------------------------

// TMultical3CDEAdapter (types C, D and E): the only map with four groups.
constexpr TParameterRow kMultical3CDERows[] = {
    {"Серийный номер", "SN", 3, 0, 0, 3, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код программы", "Pr", 3, 0, 3, 3, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код конфигурации FF-GG", "C ", 3, 0, 6, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата", "Dt", 3, 0, 8, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время", "Tm", 3, 0, 11, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Наработка", "H ", 3, 0, 14, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Неисправности", "Dm", 3, 0, 17, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Энергия", "E ", 1, 2, 20, 5, 0, 0, 2, 0, 3, var_type::Double, 1, 0},
    {"Энергия охл.", "Ec", 1, 2, 25, 5, 0, 0, 2, 0, 3, var_type::Double, 1, 0},
    {"Объем под.", "V1", 1, 2, 30, 5, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Объем обр.", "V2", 1, 2, 35, 5, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Масса под.", "M1", 1, 2, 40, 5, 0, 0, 4, 0, 1, var_type::Double, 1, 0},
    {"Масса обр.", "M2", 1, 2, 45, 5, 0, 0, 4, 0, 1, var_type::Double, 1, 0},
    {"Расход под.", "F1", 1, 2, 50, 5, 0, 0, 6, 0, 1, var_type::Double, 1, 0},
    {"Расход обр.", "F2", 1, 2, 55, 5, 0, 0, 6, 0, 1, var_type::Double, 1, 0},
    {"Давление под.", "p1", 1, 2, 60, 4, 0, 0, 7, 0, 2, var_type::Double, 1, 0},
    {"Давление обр.", "p2", 1, 2, 64, 4, 0, 0, 7, 0, 2, var_type::Double, 1, 0},
    {"Эл. сч. А", "Va", 1, 2, 68, 5, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Эл. сч. Б", "Vb", 1, 2, 73, 5, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Т1", "t1", 0, 2, 78, 4, 0, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Т3", "t3", 0, 2, 82, 4, 0, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Т2", "t2", 0, 2, 86, 4, 0, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Код ошибки MC-3", "Er", 3, 1, 90, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
// Groups follow the kind of value, not the row order. Rows 0 to 6, identification, clock, running
// time and faults, are 2. Energies, volumes, masses and flows (7 to 14) and the inputs А and Б
// (17, 18) are 0. Pressures (15, 16) and temperatures (19 to 21) are 1, and the error code is 3.
// Mind that T3 stands before T2 in the table: row 20 is T3.
constexpr uint8_t kMultical3CDEGroups[] = {2, 2, 2, 2, 2, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 1, 1, 3};

// TMultical3B and TMultical3R, the older variants: a date of variant type 7,
// no time or fault rows.
constexpr TParameterRow kMultical3BRows[] = {
    {"Серийный номер", "SN", 1, 0, 0, 3, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код программы", "Pr", 1, 0, 3, 3, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код конфигурации FF-GG", "C ", 1, 0, 6, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата", "Dt", 1, 0, 8, 3, 0, 0, 0, 0, 0, var_type::Date, 1, 0},
    {"Наработка", "H ", 1, 0, 11, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Энергия", "E ", 1, 2, 14, 5, 0, 0, 2, 0, 3, var_type::Double, 1, 0},
    {"Объем", "V ", 1, 2, 19, 5, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Мощность", "P ", 0, 2, 24, 5, 0, 0, 8, 0, 2, var_type::Double, 1, 0},
    {"Расход", "F ", 0, 2, 29, 5, 0, 0, 6, 0, 1, var_type::Double, 1, 0},
    {"Эл. сч. А", "Va", 1, 2, 34, 5, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Эл. сч. Б", "Vb", 1, 2, 39, 5, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Температура подающей", "t1", 0, 2, 44, 4, 0, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Температура обратной", "t2", 0, 2, 48, 4, 0, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Код ошибки MC-3", "Er", 3, 1, 52, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
// Identification and date (rows 0 to 3) are group 0 together with the inputs А and Б (9, 10).
// Running time, energy, volume, power and flow (4 to 8), the temperatures and the error code (11
// to 13) are group 1.
constexpr uint8_t kMultical3BGroups[] = {0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0, 1, 1, 1};

// Same first six rows as kMultical3BRows, up to byte 18. Then two volumes and two masses replace
// the single volume, three more rows of 5 bytes, so everything from power on lies 15 bytes
// further: power is at 39 instead of 24, the error code at 67 instead of 52.
constexpr TParameterRow kMultical3RRows[] = {
    {"Серийный номер", "SN", 1, 0, 0, 3, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код программы", "Pr", 1, 0, 3, 3, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код конфигурации FF-GG", "C ", 1, 0, 6, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата", "Dt", 1, 0, 8, 3, 0, 0, 0, 0, 0, var_type::Date, 1, 0},
    {"Наработка", "H ", 1, 0, 11, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Энергия", "E ", 1, 2, 14, 5, 0, 0, 2, 0, 3, var_type::Double, 1, 0},
    {"Объем под.", "V1", 1, 2, 19, 5, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Объем обр.", "V2", 1, 2, 24, 5, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Масса под.", "M1", 1, 2, 29, 5, 0, 0, 4, 0, 1, var_type::Double, 1, 0},
    {"Масса обр.", "M2", 1, 2, 34, 5, 0, 0, 4, 0, 1, var_type::Double, 1, 0},
    {"Мощность", "P ", 0, 2, 39, 5, 0, 0, 8, 0, 2, var_type::Double, 1, 0},
    {"Расход", "F ", 0, 2, 44, 5, 0, 0, 6, 0, 1, var_type::Double, 1, 0},
    {"Эл. сч. А", "Va", 1, 2, 49, 5, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Эл. сч. Б", "Vb", 1, 2, 54, 5, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Температура подающей", "t1", 0, 2, 59, 4, 0, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Температура обратной", "t2", 0, 2, 63, 4, 0, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Код ошибки MC-3", "Er", 3, 1, 67, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
// Not the 3B map with entries added: the volumes are in group 0 here, with the masses (rows 6 to
// 9), while the single volume of 3B is in group 1. Rows 0 to 3 and the inputs (12, 13) are also 0;
// the rest are 1.
constexpr uint8_t kMultical3RGroups[] = {0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 1, 1, 1};

// ---- Flow meters and the supply-unit controller ----------------------------

constexpr TParameterRow kRSCRows[] = {
    {"Объем (куб. м.)", "V1", 1, 2, 0, 6, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Объем (л.)", "V2", 1, 2, 6, 6, 0, 0, 3, 0, 1, var_type::Double, 1, 0},
    {"Наработка (ч.)", "Wt", 1, 2, 12, 6, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Расход (куб. м./ч.)", "F1", 0, 2, 18, 6, 0, 0, 6, 0, 1, var_type::Double, 1, 0},
    {"Расход (%)", "F2", 0, 2, 24, 6, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Расход (л./мин.)", "F3", 0, 2, 30, 6, 0, 0, 6, 0, 5, var_type::Double, 1, 0},
    {"Диаметр (мм)", "D", 0, 2, 36, 6, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
};
// Each value is requested alone. With 6 bytes per row the offset is six times the group: group 3,
// the flow in cubic metres per hour, is at 18. Volume and flow appear several times because the
// instrument's units differ, as the device unit column shows.
constexpr uint8_t kRSCGroups[] = {0, 1, 2, 3, 4, 5, 6};

// Field widths vary, so offsets have to be summed by hand: 4 bytes of serial number, four 6-byte
// values up to byte 27, 4 bytes of running time, 2 of status and 1 of flow direction, 35 in all.
// Only the serial number has the settings column set.
constexpr TParameterRow kERSVRows[] = {
    {"Серийный номер", "SN", 3, 0, 0, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Объем", "V", 1, 2, 4, 6, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Объем прямой", "", 1, 2, 10, 6, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Объем обратный", "", 1, 2, 16, 6, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Расход", "", 0, 2, 22, 6, 0, 0, 6, 1, 1, var_type::Double, 1, 0},
    {"Наработка", "", 1, 1, 28, 4, 0, 0, 14, 1, 1, var_type::LongWord, 1, 0},
    {"Статус", "", 3, 1, 32, 2, 0, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Напр.потока", "", 0, 1, 34, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
// Row index and group are equal, so each of the eight values is its own request.
constexpr uint8_t kERSVGroups[] = {0, 1, 2, 3, 4, 5, 6, 7};

// Two blocks of the same shape, current, voltage and status, 9 bytes each. A load value lies 9
// bytes after its counterpart: current at 0 and 9, status at 8 and 17. Keep both halves alike when
// changing one.
constexpr TParameterRow kUPSCRows[] = {
    {"Ток", "", 3, 2, 0, 4, 0, 0, 10, 0, 0, var_type::Double, 1, 0},
    {"Напряжение", "", 3, 2, 4, 4, 0, 0, 11, 0, 0, var_type::Double, 1, 0},
    {"Статус", "", 3, 1, 8, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Ток нагр.", "", 3, 2, 9, 4, 0, 0, 10, 0, 0, var_type::Double, 1, 0},
    {"Напр.нагр.", "", 3, 2, 13, 4, 0, 0, 11, 0, 0, var_type::Double, 1, 0},
    {"Стат.нагр.", "", 3, 1, 17, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
// One request per block: rows 0 to 2, then the three load rows.
constexpr uint8_t kUPSCGroups[] = {0, 0, 0, 1, 1, 1};

// ---- Link fields ------------------------------------------------------------

// Multical III: five attempts, no network address.
constexpr TLinkPatch kMulticalLink{.Timeout = 120, .Retries = 5, .NetAddr = 0};
// ЛМ1, ЛМ2: 28800 baud, the address is in the settings block.
constexpr TLinkPatch kLMLink{.Timeout = 120, .NetAddr = 0, .Speed = 3};

}  // namespace

// ---- Class infos ------------------------------------------------------------

constinit const TAdapterClassInfo TLM24AdapterClass = {
    .Name = "TLM24Adapter",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Caption = "ОКВ 3304.3 LM24x3",
    .Rows = kLM24Rows,
    .Groups = kLM24Groups,
    .Link = {.Timeout = 140, .Speed = 7},
};
// Shares the 18 timeout with TKVR8_2AdapterClass but not the speed code, 6 here against 5 there.
// No constructor is named, so the inherited one serves.
constinit const TAdapterClassInfo TKVR8AdapterClass = {
    .Name = "TKVR8Adapter",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Caption = "ОКВ 3304.5 KVR8",
    .Rows = kKVR8Rows,
    .Groups = kKVR8Groups,
    .Link = {.Timeout = 18, .Speed = 6},
};
// Unlike TKVR8AdapterClass this entry names its own constructor, so objects of it are
// TKVR8_2Adapter. Its serial number in row 0 is the one that GetSerialNumber and SetSerialNumber
// at the end reach.
constinit const TAdapterClassInfo TKVR8_2AdapterClass = {
    .Name = "TKVR8_2Adapter",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TKVR8_2Adapter>,
    .Caption = "ОКВ 3304.5 KVR8.2",
    .Rows = kKVR8_2Rows,
    .Groups = kKVR8_2Groups,
    .Link = {.Timeout = 18, .Speed = 5},
};
// Speed is a code, not a baud rate: 3 is the value that kLMLink uses for 28800 baud. The timeout
// of 2 is the shortest in these tables.
constinit const TAdapterClassInfo TIO10DAdapterClass = {
    .Name = "TIO10DAdapter",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Caption = "ОКВ 3304.5F8",
    .Rows = kIO10DRows,
    .Groups = kIO10DGroups,
    .Link = {.Timeout = 2, .Speed = 3},
};
// Timeout 140 as for TLM24AdapterClass, though the record is only 14 bytes against 73; the two
// values are stated separately and can change independently.
constinit const TAdapterClassInfo TADC35AdapterClass = {
    .Name = "TADC35Adapter",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Caption = "ADC-3/5",
    .Rows = kADC35Rows,
    .Groups = kADC35Groups,
    .Link = {.Timeout = 140, .Speed = 5},
};
// Described by data alone: two rows, one group and two link fields, with the constructor left to
// the parent.
constinit const TAdapterClassInfo TQF7AdapterClass = {
    .Name = "TQF7Adapter",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Caption = "Адаптер QF-7",
    .Rows = kQF7Rows,
    .Groups = kQF7Groups,
    .Link = {.Timeout = 20, .Speed = 5},
};
// Names its constructor because TLM1 brings its own GetAddress and SetAddress; an object of the
// parent's type would not take the address from the settings block this way.
constinit const TAdapterClassInfo TLM1Class = {
    .Name = "TLM1",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TLM1>,
    .Caption = "Имп. сч. ЛМ1",
    .Rows = kLM1Rows,
    .Groups = kLMGroups,
    .Link = kLMLink,
};
// Shares kLMGroups and kLMLink with TLM1Class, so an edit to either constant changes both. To give
// register 2 a group, use a separate two-entry map here: the shared one has to stay at one entry
// for the single row of TLM1.
constinit const TAdapterClassInfo TLM2Class = {
    .Name = "TLM2",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TLM2>,
    .Caption = "Имп. сч. ЛМ2",
    .Rows = kLM2Rows,
    .Groups = kLMGroups,
    .Link = kLMLink,
};
// kMulticalLink is common to the three Multical-III entries; a timeout or retry count meant for
// one variant needs its own patch.
constinit const TAdapterClassInfo TMultical3BClass = {
    .Name = "TMultical3B",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Caption = "Multical-III 66B",
    .Rows = kMultical3BRows,
    .Groups = kMultical3BGroups,
    .Link = kMulticalLink,
};
// Rows and groups must be exchanged as a pair: the 3B map has 14 entries, and with it the last
// three of these 17 rows would have no group.
constinit const TAdapterClassInfo TMultical3RClass = {
    .Name = "TMultical3R",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Caption = "Multical-III 66R",
    .Rows = kMultical3RRows,
    .Groups = kMultical3RGroups,
    .Link = kMulticalLink,
};
// The largest of the three Multical-III tables, 23 rows and 92 bytes, over the same link patch.
constinit const TAdapterClassInfo TMultical3CDEAdapterClass = {
    .Name = "TMultical3CDEAdapter",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Caption = "Multical-III(C/D/E)",
    .Rows = kMultical3CDERows,
    .Groups = kMultical3CDEGroups,
    .Link = kMulticalLink,
};
// Seven groups mean seven separate requests for a full reading, each of them under this timeout of
// 20.
constinit const TAdapterClassInfo TRSCClass = {
    .Name = "TRSC",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Caption = "Расходомер РСЦ",
    .Rows = kRSCRows,
    .Groups = kRSCGroups,
    .Link = {.Timeout = 20, .Speed = 3},
};
// The only entry here that sets InterfaceKind; the others leave it to the series adapter.
constinit const TAdapterClassInfo TERSVClass = {
    .Name = "TERSV",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Caption = "Расходомер ЭРСВ",
    .Rows = kERSVRows,
    .Groups = kERSVGroups,
    .Link = {.Timeout = 12, .InterfaceKind = 1, .Speed = 2},
};
// Speed code 9 is the highest used in these class infos; the load block is requested under the
// same link as the supply block.
constinit const TAdapterClassInfo TUPSCClass = {
    .Name = "TUPSC",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Caption = "UPSC",
    .Rows = kUPSCRows,
    .Groups = kUPSCGroups,
    .Link = {.Timeout = 19, .Speed = 9},
};

// ---- TLM1, TLM2 -------------------------------------------------------------

namespace {
// Bytes the network number takes in the settings block; has to match the long word that GetAddress
// reads.
constexpr unsigned kNetNumberSize = 4;
// The tables that have a serial number place it first. Moving that row would make both functions
// below read or write another field.
constexpr int kSerialNumberRow = 0;
}  // namespace

// Reads the long word at settings byte 0, the same four bytes SetAddress writes, so the address
// comes from the block and not from the link's NetAddr, which kLMLink sets to 0.
uint32_t TLM1::GetAddress() const { return GetSettingsLongWord(0); }

// Stores the number first and then renews the caption, with no range check of its own: the
// parameter and the field are both four bytes wide.
void TLM1::SetAddress(uint32_t value) {
  // The arguments are offset 0, encoding 1, size 4 and the value. Offset and size must stay those
  // of the long word in GetAddress, or a stored number would read back differently.
  WriteSetting(0, 1, kNetNumberSize, value);
  // Has to come after the write, so that whatever the caption takes from the settings is the new
  // number.
  UpdateCaption();
}

// ---- Serial number of row 0 (TKVR8_2Adapter and its kin) --------------------

uint16_t GetSerialNumber(const TOkv33042SeriesAdapter& adapter) {
  // An adapter without rows has no row 0 to look at; it reports 0 instead of indexing Parameters.
  if (adapter.ParamCount <= kSerialNumberRow) return 0;
  const TAdapterParameter& row = adapter.Parameters[kSerialNumberRow];
  // Offset is signed. Without this test a negative one would turn into a huge unsigned position in
  // the cast below: -1 becomes 4294967295.
  if (row.Offset < 0) return 0;
  // Offset, encoding and size come from the row, so one function serves serial numbers of
  // different layouts. For TKVR8_2Adapter this reads 2 bytes at 0 in encoding 0.
  const long double number = adapter.ReadSetting(static_cast<unsigned>(row.Offset), row.Encoding, row.Size);
  // The range test comes before the cast because converting a floating value outside uint16_t is
  // undefined. 12345 is returned as it is, 70000 and negative numbers give 0, and NaN fails both
  // comparisons and gives 0 too. A caller cannot tell a stored 0 from an unreadable number.
  return number >= 0 && number <= 65535 ? static_cast<uint16_t>(number) : 0;
}

// Counterpart of GetSerialNumber with the same two guards, but it reports a missing row or
// negative offset as false and writes nothing.
bool SetSerialNumber(TOkv33042SeriesAdapter& adapter, uint16_t value) {
  if (adapter.ParamCount <= kSerialNumberRow) return false;
  const TAdapterParameter& row = adapter.Parameters[kSerialNumberRow];
  if (row.Offset < 0) return false;
  // Mind the order: the field takes offset, size, encoding, while ReadSetting and WriteSetting
  // take encoding before size. For TKVR8_2Adapter the field is offset 0, size 2, encoding 0.
  const TSettingsField field{static_cast<unsigned>(row.Offset), row.Size, row.Encoding};
  // Asked before writing, so a number that does not fit the row's size and encoding is refused
  // with the settings unchanged, not stored in part.
  if (!SettingsFieldHolds(field, value)) return false;
  // Position, encoding and size are the ones just tested, and the result of the write itself is
  // passed on, so true means both checks and the write succeeded.
  return adapter.WriteSetting(field.At, field.Encoding, field.Size, value);
}
