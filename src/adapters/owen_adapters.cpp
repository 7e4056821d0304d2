// Owen instruments: the two-input measuring instrument ТРМ200 and the
// running-time counter СВ-01. Both keep their address in NetAddr and nothing
// of their own in the settings block.
//
// Rows one per line, columns in the order of TParametersAdapter::AddParameter
// (name, code, format, encoding, offset, size, in settings, selected,
// quantity, unit shown, unit device, variant type, scale, counter range), then
// the request-group maps, then the class infos.
#include "adapters/adapter_classes.h"
#include "adapters/series_adapter.h"

namespace {

// The status word and the four codes are read together (group 0), the four
// readings together (group 1).
constexpr TParameterRow kTRM200Rows[] = {
    {"Статус", "", 3, 1, 0, 2, 1, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Код вх. 1", "", 3, 3, 2, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код вх. 2", "", 3, 3, 4, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код верхний ЦИ", "", 3, 3, 6, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код нижний ЦИ", "", 3, 3, 8, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Показания вх. 1", "", 0, 2, 10, 5, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Показания вх. 2", "", 0, 2, 15, 5, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Показания верхний ЦИ", "", 0, 2, 20, 5, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Показания нижний ЦИ", "", 0, 2, 25, 5, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
};
constexpr uint8_t kTRM200Groups[] = {0, 0, 0, 0, 0, 1, 1, 1, 1};

// Each value is a request of its own.
constexpr TParameterRow kSB01Rows[] = {
    {"Значение счетчика времени", "", 3, 1, 0, 4, 1, 0, 14, 0, 0, var_type::LongWord, 1, 0},
    {"Число включений", "", 3, 1, 4, 4, 1, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Статус", "", 3, 1, 8, 2, 1, 0, 0, 0, 0, var_type::LongWord, 1, 0},
};
constexpr uint8_t kSB01Groups[] = {0, 1, 2};

}  // namespace

constinit const TAdapterClassInfo TOwenTRM200Class = {
    .Name = "TOwenTRM200",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Caption = "Измеритель ОВЕН ТРМ200",
    .Rows = kTRM200Rows,
    .Groups = kTRM200Groups,
    .Link = {.Timeout = 6, .NetAddr = 0, .Speed = 5},
};
constinit const TAdapterClassInfo TOwenSB01Class = {
    .Name = "TOwenSB01",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Caption = "Счетчик времени ОВЕН СВ-01",
    .Rows = kSB01Rows,
    .Groups = kSB01Groups,
    .Link = {.Timeout = 2, .Speed = 5},
};
