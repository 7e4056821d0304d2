// Heating controllers: ECL Comfort 300 and the KSUB-40 control unit. Tables
// only; the KSUB-40 is wired to the controller's additional port (channel 6),
// which a new adapter takes; a parsed one keeps its record's channel.
//
// Rows one per line, columns in the order of TParametersAdapter::AddParameter
// (name, code, format, encoding, offset, size, in settings, selected,
// quantity, unit shown, unit device, variant type, scale, counter range), then
// the request-group maps, then the class infos.
#include "adapters/adapter_classes.h"
#include "adapters/series_adapter.h"

namespace {

// Sensor values and temperatures are signed words in 1/128 degree.
constexpr TParameterRow kECLComfort300Rows[] = {
    {"Версия", "", 3, 0, 0, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Режим 1", "", 0, 1, 2, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Режим 2", "", 0, 1, 3, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Датчик 1", "", 0, 3, 4, 2, 0, 0, 0, 0, 0, var_type::Double, 1.0 / 128, 0},
    {"Датчик 2", "", 0, 3, 6, 2, 0, 0, 0, 0, 0, var_type::Double, 1.0 / 128, 0},
    {"Датчик 3", "", 0, 3, 8, 2, 0, 0, 0, 0, 0, var_type::Double, 1.0 / 128, 0},
    {"Датчик 4", "", 0, 3, 10, 2, 0, 0, 0, 0, 0, var_type::Double, 1.0 / 128, 0},
    {"Датчик 5", "", 0, 3, 12, 2, 0, 0, 0, 0, 0, var_type::Double, 1.0 / 128, 0},
    {"Датчик 6", "", 0, 3, 14, 2, 0, 0, 0, 0, 0, var_type::Double, 1.0 / 128, 0},
    {"Тп1", "", 0, 3, 16, 2, 0, 0, 5, 0, 0, var_type::Double, 1.0 / 128, 0},
    {"Тп2", "", 0, 3, 18, 2, 0, 0, 5, 0, 0, var_type::Double, 1.0 / 128, 0},
    {"То1", "", 0, 3, 20, 2, 0, 0, 5, 0, 0, var_type::Double, 1.0 / 128, 0},
    {"То2", "", 0, 3, 22, 2, 0, 0, 5, 0, 0, var_type::Double, 1.0 / 128, 0},
    {"Тк1", "", 0, 3, 24, 2, 0, 0, 5, 0, 0, var_type::Double, 1.0 / 128, 0},
    {"Тк2", "", 0, 3, 26, 2, 0, 0, 5, 0, 0, var_type::Double, 1.0 / 128, 0},
    {"Тн", "", 0, 3, 28, 2, 0, 0, 5, 0, 0, var_type::Double, 1.0 / 128, 0},
};
constexpr uint8_t kECLComfort300Groups[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// One-byte temperatures ("Тнв" signed) and registers named by the unit's numbers.
constexpr TParameterRow kKSUBRows[] = {
    {"Твых.з", "", 0, 1, 0, 1, 0, 0, 5, 0, 0, var_type::Integer, 1, 0},
    {"Тнв", "", 0, 3, 1, 1, 0, 0, 5, 0, 0, var_type::Integer, 1, 0},
    {"Твых", "", 0, 1, 2, 1, 0, 0, 5, 0, 0, var_type::Integer, 1, 0},
    {"Твх", "", 0, 1, 3, 1, 0, 0, 5, 0, 0, var_type::Integer, 1, 0},
    {"Тгвс", "", 0, 1, 4, 1, 0, 0, 5, 0, 0, var_type::Integer, 1, 0},
    {"Тпк", "", 0, 1, 5, 1, 0, 0, 5, 0, 0, var_type::Integer, 1, 0},
    {"Регистр 1", "", 3, 1, 6, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Регистр 3", "", 3, 1, 7, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Регистр 8", "", 3, 1, 8, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Регистр 9", "", 3, 1, 9, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Регистр 10", "", 3, 1, 10, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Регистр 11", "", 3, 1, 11, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Регистр 12", "", 3, 1, 12, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Регистр 13", "", 3, 1, 13, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Регистр 14", "", 3, 1, 14, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Регистр 15", "", 3, 1, 15, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Регистр 16", "", 3, 1, 16, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Регистр 17", "", 3, 1, 17, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Регистр 19", "", 3, 1, 18, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
constexpr uint8_t kKSUBGroups[19] = {};

// The controller's additional port.
constexpr uint8_t kKSUBChannel = 6;

}  // namespace

constinit const TAdapterClassInfo TECLComfort300Class = {
    .Name = "TECLComfort300",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Caption = "ECL Comfort 300",
    .Rows = kECLComfort300Rows,
    .Groups = kECLComfort300Groups,
    .Link = {.Timeout = 4, .InterfaceKind = 1, .Speed = 8},
};
constinit const TAdapterClassInfo TKSUBClass = {
    .Name = "TKSUB",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Caption = "Блок управления КСУБ-40",
    .Rows = kKSUBRows,
    .Groups = kKSUBGroups,
    .Link = {.Timeout = 40, .Speed = 5},
    .Finish = [](TOkv33042SeriesAdapter& adapter) { adapter.Channel = kKSUBChannel; },
};
