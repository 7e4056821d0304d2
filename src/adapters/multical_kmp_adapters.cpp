// Multical heat calculators read over the meter maker's KMP protocol and over
// Modbus. Both keep nothing in the settings block beyond the framework's
// fields; their address is NetAddr.
//
// Rows one per line, columns in the order of TParametersAdapter::AddParameter
// (name, code, format, encoding, offset, size, in settings, selected,
// quantity, unit shown, unit device, variant type, scale, counter range), then
// the request-group map (one group per row), then the class infos, then the
// accessors. A class info states only what differs from its parent.
#include "adapters/adapter_classes.h"
#include "adapters/series_adapter.h"

namespace {

// Groups follow the table in blocks: 0 type and version, 1 serial number and
// clock, 2 codes, 3 and 4 energies, 5 volumes and inputs, 6 masses,
// 7 temperatures, 8 pressures and flows, 9 tariffs, 10 counters and info code.
constexpr TParameterRow kKamstrupKMPRows[] = {
    {"Тип прибора", "", 3, 1, 0, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Версия ПО", "", 3, 0, 2, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Серийный номер", "", 3, 1, 4, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время", "Tm", 3, 0, 8, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата", "Dt", 3, 0, 11, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код программы", "", 3, 1, 14, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код конфигурации 1", "", 3, 1, 18, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код конфигурации 2", "", 3, 1, 22, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Энергия 1: Тепловая энергия", "", 1, 2, 26, 6, 0, 0, 2, 7, 7, var_type::Double, 1, 0},
    {"Энергия 2: Контрольная энергия", "", 1, 2, 32, 6, 0, 0, 2, 7, 7, var_type::Double, 1, 0},
    {"Энергия 3: Энергия охлаждения", "", 1, 2, 38, 6, 0, 0, 2, 7, 7, var_type::Double, 1, 0},
    {"Энергия 4: Энергия подачи", "", 1, 2, 44, 6, 0, 0, 2, 7, 7, var_type::Double, 1, 0},
    {"Энергия 5: Энергия обратки", "", 1, 2, 50, 6, 0, 0, 2, 7, 7, var_type::Double, 1, 0},
    {"Энергия 6: Энергия гвс", "", 1, 2, 56, 6, 0, 0, 2, 7, 7, var_type::Double, 1, 0},
    {"Энергия 7: Энергия гвс из подачи", "", 1, 2, 62, 6, 0, 0, 2, 7, 7, var_type::Double, 1, 0},
    {"Энергия 8: [м3x T1]", "", 1, 2, 68, 6, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Энергия 9: [м3x T2]", "", 1, 2, 74, 6, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Объем 1", "", 1, 2, 80, 6, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Объем 2", "", 1, 2, 86, 6, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Вход A", "", 1, 2, 92, 6, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Вход B", "", 1, 2, 98, 6, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Масса 1", "", 1, 2, 104, 6, 0, 0, 4, 1, 1, var_type::Double, 1, 0},
    {"Масса 2", "", 1, 2, 110, 6, 0, 0, 4, 1, 1, var_type::Double, 1, 0},
    {"Температура 1", "", 0, 2, 116, 6, 0, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Температура 2", "", 0, 2, 122, 6, 0, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Температура 3", "", 0, 2, 128, 6, 0, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Температура 4", "", 0, 2, 134, 6, 0, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Давление 1", "", 0, 2, 140, 6, 0, 0, 7, 2, 2, var_type::Double, 1, 0},
    {"Давление 2", "", 0, 2, 146, 6, 0, 0, 7, 2, 2, var_type::Double, 1, 0},
    {"Расход 1", "", 1, 2, 152, 6, 0, 0, 6, 1, 1, var_type::Double, 1, 0},
    {"Расход 2", "", 1, 2, 158, 6, 0, 0, 6, 1, 1, var_type::Double, 1, 0},
    {"Тарифный регистр 2", "", 1, 2, 164, 6, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Тарифный регистр 3", "", 1, 2, 170, 6, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Тарифный предел 2", "", 1, 2, 176, 6, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Тарифный предел 3", "", 1, 2, 182, 6, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Счетчик часов работы", "", 3, 2, 188, 6, 0, 0, 14, 2, 2, var_type::Double, 1, 0},
    {"Счетчик часов наличия сбоя", "", 3, 2, 194, 6, 0, 0, 14, 2, 2, var_type::Double, 1, 0},
    {"Счетчик количества сбоев", "", 3, 1, 200, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Регистр инфокода", "", 3, 1, 204, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
constexpr uint8_t kKamstrupKMPGroups[] = {0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 7, 7, 7, 7, 8, 8, 8, 8, 9, 9, 9, 9, 10, 10, 10, 10};

// Groups do not follow the table: 4 identification, codes and running time,
// 1 version and info codes, 2 and 3 the meter's slower registers, 0 the rest.
constexpr TParameterRow kMultical6XXModbusRows[] = {
    {"Серийный номер", "", 3, 1, 0, 4, 1, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Абонентский номер", "", 3, 1, 4, 4, 1, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Код типа счетчика", "", 3, 1, 8, 4, 1, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Код программы", "", 3, 1, 12, 4, 1, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Код конфигурации 1", "", 3, 1, 16, 4, 1, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Код конфигурации 2", "", 3, 1, 20, 4, 1, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Наработка", "", 1, 1, 24, 4, 0, 0, 14, 2, 2, var_type::LongWord, 1, 0},
    {"Версия программы", "", 3, 0, 28, 2, 1, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Инфокоды", "", 3, 1, 30, 2, 1, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Энергия отопления", "", 1, 2, 32, 6, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Энергия охлаждения", "", 1, 2, 38, 6, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Объем 1", "", 1, 2, 44, 6, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Объем 2", "", 1, 2, 50, 6, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Расход", "", 0, 2, 56, 6, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Мощность", "", 0, 2, 62, 6, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Максимальная мощность", "", 0, 2, 68, 6, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Температура 1", "", 0, 2, 74, 6, 0, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Температура 2", "", 0, 2, 80, 6, 0, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Температура 3", "", 0, 2, 86, 6, 0, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Вход A", "", 1, 2, 92, 6, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Вход B", "", 1, 2, 98, 6, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Тариф 2", "", 3, 2, 104, 6, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Тариф 3", "", 3, 2, 110, 6, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Тарифный лимит 2", "", 3, 2, 116, 6, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Тарифный лимит 3", "", 3, 2, 122, 6, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
};
constexpr uint8_t kMultical6XXModbusGroups[] = {4, 4, 4, 4, 4, 4, 4, 1, 1, 0, 2, 0, 2, 0, 0, 3, 0, 0, 2, 0, 0, 3, 3, 3, 3};

}  // namespace

constinit const TAdapterClassInfo TKamstrupKMPClass = {
    .Name = "TKamstrupKMP",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Caption = "Тепловычислитель Multical-KMP",
    .Rows = kKamstrupKMPRows,
    .Groups = kKamstrupKMPGroups,
    .Link = {.Timeout = 36, .NetAddr = 63, .Speed = 8},
};
constinit const TAdapterClassInfo TMultical6XX_ModbusClass = {
    .Name = "TMultical6XX_Modbus",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Caption = "Тепловычислитель MULTICAL-Modbus",
    .Rows = kMultical6XXModbusRows,
    .Groups = kMultical6XXModbusGroups,
    .Link = {.Timeout = 10, .FrameFormat = 2, .Speed = 4},
};
