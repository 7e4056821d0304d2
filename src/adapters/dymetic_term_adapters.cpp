// Dymetic 4412 and TERM-02 heat calculators, read over RS232. Their network
// address is a 16-bit number, too wide for NetAddr (which stays 1): it is the
// word at settings bytes 0-1, least significant byte first. A value above
// 65535 is refused whole by SetAddress.
//
// Rows one per line, columns in the order of TParametersAdapter::AddParameter
// (name, code, format, encoding, offset, size, in settings, selected,
// quantity, unit shown, unit device, variant type, scale, counter range), then
// the request-group maps, then the class infos. Rows marked as settings rows
// at answer offsets read and write only inside the settings block.
#include "adapters/adapter_classes.h"
#include "adapters/series_adapter.h"

namespace {

constexpr TParameterRow kDymetic4412Rows[] = {
    {"Серийный номер", "SN", 3, 0, 0, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время", "Tm", 3, 0, 4, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата", "Dt", 3, 0, 7, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Энергия", "E ", 1, 2, 10, 5, 0, 0, 2, 0, 3, var_type::Double, 1, 0},
    {"Объем по подающей", "V1", 1, 2, 15, 5, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Объем по обратной", "V2", 1, 2, 20, 5, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Температура под.", "t1", 0, 2, 25, 5, 0, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Температура обр.", "t2", 0, 2, 30, 5, 0, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Давление под.", "p1", 0, 2, 35, 5, 0, 0, 7, 0, 2, var_type::Double, 1, 0},
    {"Давление обр.", "p2", 0, 2, 40, 5, 0, 0, 7, 0, 2, var_type::Double, 1, 0},
    {"Масса под.", "M1", 1, 2, 45, 5, 0, 0, 4, 0, 1, var_type::Double, 1, 0},
    {"Масса обр.", "M2", 1, 2, 50, 5, 0, 0, 4, 0, 1, var_type::Double, 1, 0},
    {"Время наработки", "H ", 3, 1, 55, 4, 0, 0, 14, 0, 0, var_type::Double, 10, 0},
    {"Время наработки в норм. режиме", "Hn", 3, 1, 59, 4, 0, 0, 14, 0, 0, var_type::Double, 10, 0},
    {"Расход под.", "F1", 1, 2, 63, 5, 0, 0, 6, 0, 1, var_type::Double, 1, 0},
    {"Расход обр.", "F2", 1, 2, 68, 5, 0, 0, 6, 0, 1, var_type::Double, 1, 0},
    {"Статус", "St", 3, 1, 73, 4, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
constexpr uint8_t kDymetic4412Groups[] = {0, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};

// The names mix Latin and Cyrillic letters exactly as the calculator's
// documentation writes them; viewers match rows by these names.
constexpr TParameterRow kTERM02Rows[] = {
    {"Код ошибки", "", 3, 1, 0, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"FM1", "", 1, 2, 2, 5, 1, 0, 6, 5, 0, var_type::Double, 1, 0},
    {"FM2", "", 1, 2, 7, 5, 1, 0, 6, 5, 0, var_type::Double, 1, 0},
    {"FV1", "", 1, 2, 12, 5, 1, 0, 6, 0, 0, var_type::Double, 1, 0},
    {"FV2", "", 1, 2, 17, 5, 1, 0, 6, 0, 0, var_type::Double, 1, 0},
    {"P1", "", 1, 2, 22, 5, 1, 0, 8, 3, 0, var_type::Double, 1, 0},
    {"P2", "", 1, 2, 27, 5, 1, 0, 8, 3, 0, var_type::Double, 1, 0},
    {"t1", "", 1, 2, 32, 5, 1, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"t2", "", 1, 2, 37, 5, 1, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"tхв", "", 1, 2, 42, 5, 1, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"tд", "", 1, 2, 47, 5, 1, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"p1", "", 1, 2, 52, 5, 1, 0, 7, 2, 0, var_type::Double, 1, 0},
    {"p2", "", 1, 2, 57, 5, 1, 0, 7, 2, 0, var_type::Double, 1, 0},
    {"FVд", "", 1, 2, 62, 5, 1, 0, 6, 0, 0, var_type::Double, 1, 0},
    {"V1", "", 1, 2, 67, 5, 1, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"V2", "", 1, 2, 72, 5, 1, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"М1", "", 1, 2, 77, 5, 1, 0, 4, 1, 0, var_type::Double, 1, 0},
    {"М2", "", 1, 2, 82, 5, 1, 0, 4, 1, 0, var_type::Double, 1, 0},
    {"E1", "", 1, 2, 87, 5, 1, 0, 2, 3, 0, var_type::Double, 1, 0},
    {"E2", "", 1, 2, 92, 5, 1, 0, 2, 3, 0, var_type::Double, 1, 0},
    {"Vд", "", 1, 2, 97, 5, 1, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Tобщ", "", 1, 1, 102, 3, 1, 0, 14, 1, 0, var_type::Double, 1, 0},
    {"Тош", "", 1, 1, 105, 3, 1, 0, 14, 1, 0, var_type::Double, 1, 0},
};
constexpr uint8_t kTERM02Groups[23] = {};

}  // namespace

constinit const TAdapterClassInfo TDymetic4412DAdapterClass = {
    .Name = "TDymetic4412DAdapter",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Caption = "Dymetic 4412",
    .Rows = kDymetic4412Rows,
    .Groups = kDymetic4412Groups,
    .Link = {.Timeout = 44, .InterfaceKind = 1, .Speed = 8},
    .Address = {.At = 0, .Size = 2},
};
constinit const TAdapterClassInfo TTERM02AdapterClass = {
    .Name = "TTERM02Adapter",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Caption = "ТЭРМ-02.3/4/5",
    .Rows = kTERM02Rows,
    .Groups = kTERM02Groups,
    .Link = {.Timeout = 24, .InterfaceKind = 1, .Speed = 5},
    .Address = {.At = 0, .Size = 2},
};
