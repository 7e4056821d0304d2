// Analog input and temperature modules. A converter's answer starts with its
// status byte, then two channels per module: a signed 16-bit value (in tenths
// for the PX1W) and, for the PX1W, a status byte after each value.
//
// Rows one per line, columns in the order of TParametersAdapter::AddParameter
// (name, code, format, encoding, offset, size, in settings, selected,
// quantity, unit shown, unit device, variant type, scale, counter range), then
// the request-group maps, then the class infos, then the accessors. The
// three-module editions take the first rows of the four-module tables.
#include "adapters/analog_module_adapters.h"

#include <span>

#include "adapters/numbered_rows.h"

namespace {

// Four modules of two channels, three bytes a channel; the answer is 25 bytes.
constexpr TParameterRow kPX1WLKRows[] = {
    {"Код состояния", "", 3, 1, 0, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Данные по каналу 1 модуля 1", "", 1, 3, 1, 2, 0, 0, 1, 0, 0, var_type::Double, 0.1, 0},
    {"Статус по каналу 1 модуля 1", "", 0, 1, 3, 1, 0, 0, 1, 0, 0, var_type::Integer, 1, 0},
    {"Данные по каналу 2 модуля 1", "", 1, 3, 4, 2, 0, 0, 1, 0, 0, var_type::Double, 0.1, 0},
    {"Статус по каналу 2 модуля 1", "", 0, 1, 6, 1, 0, 0, 1, 0, 0, var_type::Integer, 1, 0},
    {"Данные по каналу 1 модуля 2", "", 1, 3, 7, 2, 0, 0, 1, 0, 0, var_type::Double, 0.1, 0},
    {"Статус по каналу 1 модуля 2", "", 0, 1, 9, 1, 0, 0, 1, 0, 0, var_type::Integer, 1, 0},
    {"Данные по каналу 2 модуля 2", "", 1, 3, 10, 2, 0, 0, 1, 0, 0, var_type::Double, 0.1, 0},
    {"Статус по каналу 2 модуля 2", "", 0, 1, 12, 1, 0, 0, 1, 0, 0, var_type::Integer, 1, 0},
    {"Данные по каналу 1 модуля 3", "", 1, 3, 13, 2, 0, 0, 1, 0, 0, var_type::Double, 0.1, 0},
    {"Статус по каналу 1 модуля 3", "", 0, 1, 15, 1, 0, 0, 1, 0, 0, var_type::Integer, 1, 0},
    {"Данные по каналу 2 модуля 3", "", 1, 3, 16, 2, 0, 0, 1, 0, 0, var_type::Double, 0.1, 0},
    {"Статус по каналу 2 модуля 3", "", 0, 1, 18, 1, 0, 0, 1, 0, 0, var_type::Integer, 1, 0},
    {"Данные по каналу 1 модуля 4", "", 1, 3, 19, 2, 0, 0, 1, 0, 0, var_type::Double, 0.1, 0},
    {"Статус по каналу 1 модуля 4", "", 0, 1, 21, 1, 0, 0, 1, 0, 0, var_type::Integer, 1, 0},
    {"Данные по каналу 2 модуля 4", "", 1, 3, 22, 2, 0, 0, 1, 0, 0, var_type::Double, 0.1, 0},
    {"Статус по каналу 2 модуля 4", "", 0, 1, 24, 1, 0, 0, 1, 0, 0, var_type::Integer, 1, 0},
};
constexpr size_t kPX1WRowCount = 13;  // three modules

// The same channels without status bytes, two bytes a channel, unscaled.
constexpr TParameterRow kMZQ_ADC8Rows[] = {
    {"Код состояния", "", 3, 1, 0, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Данные по каналу 1 модуля 1", "", 1, 3, 1, 2, 0, 0, 1, 0, 0, var_type::Integer, 1, 0},
    {"Данные по каналу 2 модуля 1", "", 1, 3, 3, 2, 0, 0, 1, 0, 0, var_type::Integer, 1, 0},
    {"Данные по каналу 1 модуля 2", "", 1, 3, 5, 2, 0, 0, 1, 0, 0, var_type::Integer, 1, 0},
    {"Данные по каналу 2 модуля 2", "", 1, 3, 7, 2, 0, 0, 1, 0, 0, var_type::Integer, 1, 0},
    {"Данные по каналу 1 модуля 3", "", 1, 3, 9, 2, 0, 0, 1, 0, 0, var_type::Integer, 1, 0},
    {"Данные по каналу 2 модуля 3", "", 1, 3, 11, 2, 0, 0, 1, 0, 0, var_type::Integer, 1, 0},
    {"Данные по каналу 1 модуля 4", "", 1, 3, 13, 2, 0, 0, 1, 0, 0, var_type::Integer, 1, 0},
    {"Данные по каналу 2 модуля 4", "", 1, 3, 15, 2, 0, 0, 1, 0, 0, var_type::Integer, 1, 0},
};
constexpr size_t kADC6RowCount = 7;  // three modules

constexpr TParameterRow kMZQ_TRows[] = {
    {"Температура", "", 0, 3, 0, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Вых.регистр", "", 0, 1, 1, 1, 0, 0, 0, 0, 0, var_type::LongWord, 1, 0},
};

constexpr TParameterRow kMZQ_RTRows[] = {
    {"Температура", "", 0, 3, 0, 1, 0, 0, 5, 0, 0, var_type::Integer, 1, 0},
};

constexpr unsigned kLowThresholdByte = 0;
constexpr unsigned kHighThresholdByte = 1;

}  // namespace

constinit const TAdapterClassInfo TPX1WLKClass = {
    .Name = "TPX1WLK",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Caption = "ОКВ 3304.2LK PX1W",
    .Rows = kPX1WLKRows,
    .Groups = kAllGroupZero<std::size(kPX1WLKRows)>,
    .Link = {.Timeout = 6, .Speed = 4},
};
constinit const TAdapterClassInfo TPX1WClass = {
    .Name = "TPX1W",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Caption = "ОКВ 3304.5 PX1W",
    .Rows = std::span(kPX1WLKRows).first<kPX1WRowCount>(),
    .Groups = kAllGroupZero<kPX1WRowCount>,
    .Link = {.Timeout = 6, .Speed = 4},
};
constinit const TAdapterClassInfo TMZQ_ADC8Class = {
    .Name = "TMZQ_ADC8",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Caption = "ОКВ 3304.2LK MZQ-ADC8",
    .Rows = kMZQ_ADC8Rows,
    .Groups = kAllGroupZero<std::size(kMZQ_ADC8Rows)>,
    .Link = {.Timeout = 6, .Speed = 4},
};
constinit const TAdapterClassInfo TADC6Class = {
    .Name = "TADC6",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Caption = "ОКВ 3304.5 ADC-6",
    .Rows = std::span(kMZQ_ADC8Rows).first<kADC6RowCount>(),
    .Groups = kAllGroupZero<kADC6RowCount>,
    .Link = {.Timeout = 6, .Speed = 4},
};
constinit const TAdapterClassInfo TMZQ_TAdapterClass = {
    .Name = "TMZQ_TAdapter",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TMZQ_TAdapter>,
    .Caption = "ОКВ 3304.2LK MZQ-T",
    .Rows = kMZQ_TRows,
    .Groups = kAllGroupZero<2>,
    .Link = {.Timeout = 16, .Speed = 5},
};
constinit const TAdapterClassInfo TMZQ_RTClass = {
    .Name = "TMZQ_RT",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Caption = "ОКВ 3304.2LK MZQ-RT",
    .Rows = kMZQ_RTRows,
    .Groups = kAllGroupZero<1>,
    .Link = {.Timeout = 10, .Speed = 5},
};

int8_t TMZQ_TAdapter::GetLowThreshold() const { return static_cast<int8_t>(ReadSetting(kLowThresholdByte, 3, 1)); }
void TMZQ_TAdapter::SetLowThreshold(int8_t value) { WriteSetting(kLowThresholdByte, 3, 1, value); }
int8_t TMZQ_TAdapter::GetHighThreshold() const { return static_cast<int8_t>(ReadSetting(kHighThresholdByte, 3, 1)); }
void TMZQ_TAdapter::SetHighThreshold(int8_t value) { WriteSetting(kHighThresholdByte, 3, 1, value); }
