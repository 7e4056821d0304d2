// Malahit TC8 and VTD heat calculators, read over RS232. Both are tables
// only: nothing of their own in the settings block. The TC8 keeps three
// heating systems laid out alike, 54 answer bytes apart; in a name suffix
// the first digit is the system, the second the pipe.
//
// Rows one per line, columns in the order of TParametersAdapter::AddParameter
// (name, code, format, encoding, offset, size, in settings, selected,
// quantity, unit shown, unit device, variant type, scale, counter range), then
// the request-group maps, then the class infos. Rows marked as settings rows
// at answer offsets read and write only inside the settings block.
#include "adapters/adapter_classes.h"
#include "adapters/series_adapter.h"

namespace {

// Three common rows fill bytes 0 to 6; then each system takes twelve rows and 54 bytes, starting
// at 7, 61 and 115. A value of system s lies 54 * (s - 1) after its twin in system 1: the first
// mass is at 13, 67 and 121. A change to one system's rows has to be repeated in the other two to
// keep this step. Energy, mass and pressure rows have different codes for the unit shown and the
// unit of the device, 0 and 3 for energy, while flow rows have 3 in both, so the two columns are
// not interchangeable.
constexpr TParameterRow kMalahitTC8Rows[] = {
    {"Серийный номер", "SN", 3, 1, 0, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата", "Dt", 3, 0, 2, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время", "Tm", 3, 0, 5, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Тип 1", "", 3, 1, 7, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Энергия 1", "", 1, 2, 8, 5, 0, 0, 2, 0, 3, var_type::Double, 1, 0},
    {"Масса 11", "", 1, 2, 13, 5, 0, 0, 4, 0, 1, var_type::Double, 1, 0},
    {"Масса 12", "", 1, 2, 18, 5, 0, 0, 4, 0, 1, var_type::Double, 1, 0},
    {"Температура 11", "", 0, 2, 23, 5, 0, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Температура 12", "", 0, 2, 28, 5, 0, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Давление 11", "", 0, 2, 33, 5, 0, 0, 7, 0, 2, var_type::Double, 1, 0},
    {"Давление 12", "", 0, 2, 38, 5, 0, 0, 7, 0, 2, var_type::Double, 1, 0},
    {"Расход 11", "", 0, 2, 43, 5, 0, 0, 6, 3, 3, var_type::Double, 1, 0},
    {"Расход 12", "", 0, 2, 48, 5, 0, 0, 6, 3, 3, var_type::Double, 1, 0},
    {"Время наработки 1", "", 1, 1, 53, 4, 0, 0, 14, 0, 0, var_type::Integer, 1, 0},
    {"Статус 1", "", 3, 1, 57, 4, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Тип 2", "", 3, 1, 61, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Энергия 2", "", 1, 2, 62, 5, 0, 0, 2, 0, 3, var_type::Double, 1, 0},
    {"Масса 21", "", 1, 2, 67, 5, 0, 0, 4, 0, 1, var_type::Double, 1, 0},
    {"Масса 22", "", 1, 2, 72, 5, 0, 0, 4, 0, 1, var_type::Double, 1, 0},
    {"Температура 21", "", 0, 2, 77, 5, 0, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Температура 22", "", 0, 2, 82, 5, 0, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Давление 21", "", 0, 2, 87, 5, 0, 0, 7, 0, 2, var_type::Double, 1, 0},
    {"Давление 22", "", 0, 2, 92, 5, 0, 0, 7, 0, 2, var_type::Double, 1, 0},
    {"Расход 21", "", 0, 2, 97, 5, 0, 0, 6, 3, 3, var_type::Double, 1, 0},
    {"Расход 22", "", 0, 2, 102, 5, 0, 0, 6, 3, 3, var_type::Double, 1, 0},
    {"Время наработки 2", "", 1, 1, 107, 4, 0, 0, 14, 0, 0, var_type::Integer, 1, 0},
    {"Статус 2", "", 3, 1, 111, 4, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Тип 3", "", 3, 1, 115, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Энергия 3", "", 1, 2, 116, 5, 0, 0, 2, 0, 3, var_type::Double, 1, 0},
    {"Масса 31", "", 1, 2, 121, 5, 0, 0, 4, 0, 1, var_type::Double, 1, 0},
    {"Масса 32", "", 1, 2, 126, 5, 0, 0, 4, 0, 1, var_type::Double, 1, 0},
    {"Температура 31", "", 0, 2, 131, 5, 0, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Температура 32", "", 0, 2, 136, 5, 0, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Давление 31", "", 0, 2, 141, 5, 0, 0, 7, 0, 2, var_type::Double, 1, 0},
    {"Давление 32", "", 0, 2, 146, 5, 0, 0, 7, 0, 2, var_type::Double, 1, 0},
    {"Расход 31", "", 0, 2, 151, 5, 0, 0, 6, 3, 3, var_type::Double, 1, 0},
    {"Расход 32", "", 0, 2, 156, 5, 0, 0, 6, 3, 3, var_type::Double, 1, 0},
    {"Время наработки 3", "", 1, 1, 161, 4, 0, 0, 14, 0, 0, var_type::Integer, 1, 0},
    {"Статус 3", "", 3, 1, 165, 4, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
// Entry k belongs to row k. The serial number is alone in group 2, and date and time share group
// 3. The twelve entries of a system then repeat three times: eight zeros for type, energy, masses,
// temperatures and pressures, two ones for the flows, a zero for the running time and a one for
// the status. Groups 0 and 1 thus each gather rows from the three systems, and the running time
// stands between group 1 rows although it belongs to group 0. The map need not rise with the
// offsets, so keep it in row order.
constexpr uint8_t kMalahitTC8Groups[] = {2, 3, 3, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0,
                                         1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 1};

// Two metering units (п.1, п.2) over five measuring points (т.1 to т.5); the
// first two rows both carry the code "SN", as the calculator's tables do.
constexpr TParameterRow kVtdRows[] = {
    {"Серийный номер", "SN", 3, 1, 0, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Режим работы", "SN", 3, 0, 4, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата", "Dt", 3, 0, 6, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время", "Tm", 3, 0, 9, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Температура холодной воды", "", 3, 0, 12, 1, 0, 0, 5, 0, 0, var_type::Integer, 1, 0},
    {"Атмосферное давление", "", 3, 2, 13, 5, 0, 0, 7, 2, 2, var_type::Double, 1, 0},
    {"Тип/состав УУ 1", "", 3, 0, 18, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Энергия п.1", "", 1, 2, 21, 5, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Мощность п.1", "", 0, 2, 26, 5, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Массовый расход утечек п.1", "", 0, 2, 31, 5, 0, 0, 6, 3, 3, var_type::Double, 1, 0},
    {"Масса утечек п.1", "", 1, 2, 36, 5, 0, 0, 4, 1, 1, var_type::Double, 1, 0},
    {"Тип/состав УУ 2", "", 3, 0, 41, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Энергия п.2", "", 1, 2, 44, 5, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Мощность п.2", "", 0, 2, 49, 5, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Массовый расход утечек п.2", "", 0, 2, 54, 5, 0, 0, 6, 3, 3, var_type::Double, 1, 0},
    {"Масса утечек п.2", "", 1, 2, 59, 5, 0, 0, 4, 1, 1, var_type::Double, 1, 0},
    {"Массовый расход т.1", "", 0, 2, 64, 5, 0, 0, 6, 3, 3, var_type::Double, 1, 0},
    {"Масса т.1", "", 1, 2, 69, 5, 0, 0, 4, 1, 1, var_type::Double, 1, 0},
    {"Давление т.1", "", 0, 2, 74, 5, 0, 0, 7, 2, 2, var_type::Double, 1, 0},
    {"Температура т.1", "", 0, 2, 79, 5, 0, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"НС1", "", 0, 1, 84, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Массовый расход т.2", "", 0, 2, 86, 5, 0, 0, 6, 3, 3, var_type::Double, 1, 0},
    {"Масса т.2", "", 1, 2, 91, 5, 0, 0, 4, 1, 1, var_type::Double, 1, 0},
    {"Давление т.2", "", 0, 2, 96, 5, 0, 0, 7, 2, 2, var_type::Double, 1, 0},
    {"Температура т.2", "", 0, 2, 101, 5, 0, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"НС2", "", 0, 1, 106, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Массовый расход т.3", "", 0, 2, 108, 5, 0, 0, 6, 3, 3, var_type::Double, 1, 0},
    {"Масса т.3", "", 1, 2, 113, 5, 0, 0, 4, 1, 1, var_type::Double, 1, 0},
    {"Давление т.3", "", 0, 2, 118, 5, 0, 0, 7, 2, 2, var_type::Double, 1, 0},
    {"Температура т.3", "", 0, 2, 123, 5, 0, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"НС3", "", 0, 1, 128, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Массовый расход т.4", "", 0, 2, 130, 5, 0, 0, 6, 3, 3, var_type::Double, 1, 0},
    {"Масса т.4", "", 1, 2, 135, 5, 0, 0, 4, 1, 1, var_type::Double, 1, 0},
    {"Давление т.4", "", 0, 2, 140, 5, 0, 0, 7, 2, 2, var_type::Double, 1, 0},
    {"Температура т.4", "", 0, 2, 145, 5, 0, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"НС4", "", 0, 1, 150, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Массовый расход т.5", "", 0, 2, 152, 5, 0, 0, 6, 3, 3, var_type::Double, 1, 0},
    {"Масса т.5", "", 1, 2, 157, 5, 0, 0, 4, 1, 1, var_type::Double, 1, 0},
    {"НС5", "", 0, 1, 162, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
// Serial number, operating mode and cold water temperature form group 0. The type rows of the two
// metering units have a group each, 1 for the first and 2 for the second, and the remaining 34
// rows are in group 3. In the table the units start 23 bytes apart, at 18 and 41, and the
// measuring points 22 bytes apart, from 64 to 152. The fifth point has no pressure or temperature
// row, so its last row lies 10 bytes after its start, at 162, where the other points have theirs
// 20 bytes after. A loop over points must not assume five rows for each.
constexpr uint8_t kVtdGroups[] = {0, 0, 3, 3, 0, 3, 1, 3, 3, 3, 3, 2, 3, 3, 3, 3, 3, 3, 3, 3,
                                  3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3};

}  // namespace

// No Construct is given, because this adapter adds no accessors and the tables say what sets it
// apart from its parent. The row table and the group map must be changed together: both have 39
// entries, and the map is matched by position, not by name or offset. The designated initialisers
// have to stay in the order in which the fields are declared, or the entry no longer compiles.
constinit const TAdapterClassInfo TMalahitTC8AdapterClass = {
    .Name = "TMalahitTC8Adapter",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Caption = "Малахит ТС8",
    .Rows = kMalahitTC8Rows,
    .Groups = kMalahitTC8Groups,
    .Link = {.Timeout = 12, .InterfaceKind = 1, .Speed = 5},
};
// This entry also relies on its tables alone. It happens to have 39 rows like the TC8, so swapping
// the two group maps by mistake would compile and pass a length check, yet put rows in the wrong
// requests: the first row would move from group 0 to group 2. The timeout is 100 here against 12
// for the TC8, with the same interface kind and speed, so link values should not be copied between
// the two entries.
constinit const TAdapterClassInfo TVtdClass = {
    .Name = "TVtd",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Caption = "Тепловычислитель ВТД-В(Г)",
    .Rows = kVtdRows,
    .Groups = kVtdGroups,
    .Link = {.Timeout = 100, .InterfaceKind = 1, .Speed = 5},
};
