// Electrical measuring transducers: the three-phase network transducer
// E900/E849 and the single-quantity transducer E854. Tables only, nothing of
// their own in the settings block; the address is NetAddr. In the names "Uл"
// and "Wа" end in Cyrillic letters, as the transducers' tables have them.
//
// Rows one per line, columns in the order of TParametersAdapter::AddParameter
// (name, code, format, encoding, offset, size, in settings, selected,
// quantity, unit shown, unit device, variant type, scale, counter range), then
// the request-group maps, then the class infos and the E900's mask.
#include <array>
#include <cstdint>
#include <string>

#include "adapters/adapter_classes.h"
#include "adapters/series_adapter.h"
#include "common/hex_text.h"

namespace {

constexpr TParameterRow kE900Rows[] = {
    {"Дата/Время", "Dt", 3, 0, 0, 6, 0, 0, 0, 0, 0, var_type::Int64, 1, 0},
    {"Регистр", "", 3, 1, 6, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Ia", "Ia", 0, 2, 8, 5, 1, 0, 10, 0, 0, var_type::Double, 1, 0},
    {"Ib", "Ib", 0, 2, 13, 5, 1, 0, 10, 0, 0, var_type::Double, 1, 0},
    {"Ic", "Ic", 0, 2, 18, 5, 1, 0, 10, 0, 0, var_type::Double, 1, 0},
    {"I", "I", 0, 2, 23, 5, 1, 0, 10, 0, 0, var_type::Double, 1, 0},
    {"Ua", "", 0, 2, 28, 5, 1, 0, 11, 0, 0, var_type::Double, 1, 0},
    {"Ub", "", 0, 2, 33, 5, 1, 0, 11, 0, 0, var_type::Double, 1, 0},
    {"Uc", "", 0, 2, 38, 5, 1, 0, 11, 0, 0, var_type::Double, 1, 0},
    {"U", "", 0, 2, 43, 5, 1, 0, 11, 0, 0, var_type::Double, 1, 0},
    {"Uab", "", 0, 2, 48, 5, 1, 0, 11, 0, 0, var_type::Double, 1, 0},
    {"Ubc", "", 0, 2, 53, 5, 1, 0, 11, 0, 0, var_type::Double, 1, 0},
    {"Uca", "", 0, 2, 58, 5, 1, 0, 11, 0, 0, var_type::Double, 1, 0},
    {"Uл", "", 0, 2, 63, 5, 1, 0, 11, 0, 0, var_type::Double, 1, 0},
    {"Pa", "", 0, 2, 68, 5, 1, 0, 8, 0, 0, var_type::Double, 1, 0},
    {"Pb", "", 0, 2, 73, 5, 1, 0, 8, 0, 0, var_type::Double, 1, 0},
    {"Pc", "", 0, 2, 78, 5, 1, 0, 8, 0, 0, var_type::Double, 1, 0},
    {"P", "", 0, 2, 83, 5, 1, 0, 8, 0, 0, var_type::Double, 1, 0},
    {"Qa", "", 0, 2, 88, 5, 1, 0, 8, 4, 4, var_type::Double, 1, 0},
    {"Qb", "", 0, 2, 93, 5, 1, 0, 8, 4, 4, var_type::Double, 1, 0},
    {"Qc", "", 0, 2, 98, 5, 1, 0, 8, 4, 4, var_type::Double, 1, 0},
    {"Q", "", 0, 2, 103, 5, 1, 0, 8, 4, 4, var_type::Double, 1, 0},
    {"Sa", "", 0, 2, 108, 5, 1, 0, 8, 8, 8, var_type::Double, 1, 0},
    {"Sb", "", 0, 2, 113, 5, 1, 0, 8, 8, 8, var_type::Double, 1, 0},
    {"Sc", "", 0, 2, 118, 5, 1, 0, 8, 8, 8, var_type::Double, 1, 0},
    {"S", "", 0, 2, 123, 5, 1, 0, 8, 8, 8, var_type::Double, 1, 0},
    {"cosA", "", 0, 2, 128, 5, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"cosB", "", 0, 2, 133, 5, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"cosC", "", 0, 2, 138, 5, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"cos", "", 0, 2, 143, 5, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"F", "f", 0, 2, 148, 5, 1, 0, 13, 0, 0, var_type::Double, 1, 0},
    {"Wа", "", 1, 2, 153, 5, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Wp", "", 1, 2, 158, 5, 0, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Ток нулевой последовательности I0", "", 0, 2, 163, 5, 1, 0, 10, 0, 0, var_type::Double, 1, 0},
    {"Напряжение нулевой последовательности U0", "", 0, 2, 168, 5, 1, 0, 11, 0, 0, var_type::Double, 1, 0},
    {"Длительность провала напряжения", "", 3, 2, 173, 5, 1, 0, 14, 0, 0, var_type::Double, 1, 0},
    {"Глубина провала напряжения", "", 3, 2, 178, 5, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Длительность прерывания напряжения", "", 3, 2, 183, 5, 1, 0, 14, 0, 0, var_type::Double, 1, 0},
    {"Длительность длительность временного перенапряжения", "", 3, 2, 188, 5, 1, 0, 14, 0, 0, var_type::Double, 1, 0},
    {"Отклонение частоты", "", 0, 2, 193, 5, 1, 0, 13, 0, 0, var_type::Double, 1, 0},
};
// Date and register group 0; the instantaneous values and energies (rows
// 2..32) group 2; zero-sequence and supply-quality values (rows 33..39) group 1.
constexpr auto kE900Groups = [] {
  std::array<uint8_t, std::size(kE900Rows)> map{};
  for (size_t i = 2; i <= 32; ++i) map[i] = 2;
  for (size_t i = 33; i < map.size(); ++i) map[i] = 1;
  return map;
}();

constexpr TParameterRow kE854Rows[] = {
    {"Вторичный ток/напряжение", "", 0, 2, 0, 5, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Частота", "f", 0, 2, 5, 5, 1, 0, 13, 0, 0, var_type::Double, 1, 0},
    {"Первичный ток/напряжение", "", 0, 2, 10, 5, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
};
constexpr uint8_t kE854Groups[] = {0, 1, 2};

constexpr int kRegisterRow = 1;
constexpr uint8_t kRegisterGroups = 1 << 1;

class TE900 : public TOkv33042SeriesAdapter {
 public:
  explicit TE900(TAdaptersEprom* eprom, TAdapterClass cls = &TE900Class) : TOkv33042SeriesAdapter(eprom, cls) {}

  // The register (row 0's group) is read together with group 1.
  std::string MaskToHex(uint64_t mask) const override {
    std::string text = TOkv33042SeriesAdapter::MaskToHex(mask);
    if ((mask >> kRegisterRow & 1) == 0) return text;
    text.replace(0, 2, hex::Byte(hex::ByteAt(text, 0).value_or(0) | kRegisterGroups));
    return text;
  }
};

}  // namespace

constinit const TAdapterClassInfo TE900Class = {
    .Name = "TE900",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TE900>,
    .Caption = "ПИ Е900ЭЛ/E849ЭЛ",
    .Rows = kE900Rows,
    .Groups = kE900Groups,
    .Link = {.Timeout = 6, .Speed = 5},
};
constinit const TAdapterClassInfo TE854Class = {
    .Name = "TE854",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Caption = "ПИ Е854ЭЛ",
    .Rows = kE854Rows,
    .Groups = kE854Groups,
    .Link = {.Timeout = 4, .Speed = 5},
};
