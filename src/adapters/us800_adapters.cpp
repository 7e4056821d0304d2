// The US800 two-channel flow meter. Its one setting, the weight of the
// meter's least significant unit, is a 6-byte device float at settings bytes
// 0-5 (a new adapter holds 0.001).
//
// Rows one per line, columns in the order of TParametersAdapter::AddParameter
// (name, code, format, encoding, offset, size, in settings, selected,
// quantity, unit shown, unit device, variant type, scale, counter range), then
// the request-group map, then the class info and the accessors.
#include "adapters/us800_adapters.h"

namespace {

constexpr TParameterRow kUS800Rows[] = {
    {"Расход по каналу 1", "", 1, 2, 0, 6, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Расход по каналу 2", "", 1, 2, 6, 6, 0, 0, 1, 0, 0, var_type::Double, 1, 0},
    {"Накопленный объем по каналу 1", "", 1, 2, 12, 6, 0, 0, 1, 0, 0, var_type::Double, 1, 0},
    {"Накопленный объем по каналу 2", "", 1, 2, 18, 6, 0, 0, 1, 0, 0, var_type::Double, 1, 0},
    {"Наработка по каналу 1", "", 1, 2, 24, 6, 0, 0, 1, 0, 0, var_type::Double, 1, 0},
    {"Наработка по каналу 2", "", 1, 2, 30, 6, 0, 0, 1, 0, 0, var_type::Double, 1, 0},
    {"Статус канала 1", "", 3, 1, 36, 1, 0, 0, 1, 0, 0, var_type::Integer, 1, 0},
    {"Статус канала 2", "", 3, 1, 37, 1, 0, 0, 1, 0, 0, var_type::Integer, 1, 0},
};
constexpr uint8_t kUS800Groups[] = {0, 1, 2, 3, 4, 5, 6, 7};

constexpr unsigned kUnitWeightByte = 0;
constexpr unsigned kUnitWeightSize = 6;
constexpr int kDeviceFloat = 2;
constexpr double kShippedUnitWeight = 0.001;

}  // namespace

constinit const TAdapterClassInfo TUS800Class = {
    .Name = "TUS800",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TUS800>,
    .Caption = "Расходомер US800",
    .Rows = kUS800Rows,
    .Groups = kUS800Groups,
    .Link = {.Timeout = 6, .Speed = 5},
    .Finish = [](TOkv33042SeriesAdapter& adapter) { static_cast<TUS800&>(adapter).SetUnitWeight(kShippedUnitWeight); },
};

double TUS800::GetUnitWeight() const {
  return static_cast<double>(ReadSetting(kUnitWeightByte, kDeviceFloat, kUnitWeightSize));
}

void TUS800::SetUnitWeight(double value) { WriteSetting(kUnitWeightByte, kDeviceFloat, kUnitWeightSize, value); }
