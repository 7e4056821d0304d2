// Magika heat calculators: the D2, known by its eight-character identifier,
// and a calculator read through its gateway for one heating system and up to
// five pipes. The settings layout is in magika_adapters.h.
//
// Rows one per line, columns in the order of TParametersAdapter::AddParameter
// (name, code, format, encoding, offset, size, in settings, selected,
// quantity, unit shown, unit device, variant type, scale, counter range), then
// the request-group maps, then the class infos and the accessors.
#include "adapters/magika_adapters.h"

#include "common/code_page.h"

namespace {

// The 24 rows cover answer bytes 0 to 148 without a gap: a row's offset is the previous offset
// plus the previous size, as 9 + 8 = 17 for the second energy. Changing one size therefore moves
// the offset of each row after it. The order matters as well, because the group map below is
// matched to the rows by position.
constexpr TParameterRow kMagikaD2Rows[] = {
    {"Наработка 1", "", 3, 1, 0, 3, 0, 0, 14, 1, 1, var_type::Integer, 1, 0},
    {"Наработка 2", "", 3, 1, 3, 3, 0, 0, 14, 1, 1, var_type::Integer, 1, 0},
    {"Наработка 3", "", 3, 1, 6, 3, 0, 0, 14, 1, 1, var_type::Integer, 1, 0},
    {"Энергия 1", "", 1, 2, 9, 8, 0, 0, 2, 7, 7, var_type::Double, 1, 0},
    {"Энергия 2", "", 1, 2, 17, 8, 0, 0, 2, 7, 7, var_type::Double, 1, 0},
    {"Энергия 3", "", 1, 2, 25, 8, 0, 0, 2, 7, 7, var_type::Double, 1, 0},
    {"Масса 1", "", 1, 2, 33, 8, 0, 0, 4, 1, 1, var_type::Double, 1, 0},
    {"Масса 2", "", 1, 2, 41, 8, 0, 0, 4, 1, 1, var_type::Double, 1, 0},
    {"Масса 3", "", 1, 2, 49, 8, 0, 0, 4, 1, 1, var_type::Double, 1, 0},
    {"Масса 4", "", 1, 2, 57, 8, 0, 0, 4, 1, 1, var_type::Double, 1, 0},
    {"Температура 1", "", 3, 2, 65, 6, 0, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Температура 2", "", 3, 2, 71, 6, 0, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Температура 3", "", 3, 2, 77, 6, 0, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Температура 4", "", 3, 2, 83, 6, 0, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Давление 1", "", 3, 2, 89, 6, 0, 0, 7, 3, 3, var_type::Double, 1, 0},
    {"Давление 2", "", 3, 2, 95, 6, 0, 0, 7, 3, 3, var_type::Double, 1, 0},
    {"Объемный расход 1", "", 3, 2, 101, 6, 0, 0, 6, 1, 1, var_type::Double, 1, 0},
    {"Объемный расход 2", "", 3, 2, 107, 6, 0, 0, 6, 1, 1, var_type::Double, 1, 0},
    {"Объемный расход 3", "", 3, 2, 113, 6, 0, 0, 6, 1, 1, var_type::Double, 1, 0},
    {"Объемный расход 4", "", 3, 2, 119, 6, 0, 0, 6, 1, 1, var_type::Double, 1, 0},
    {"Массовый расход 1", "", 3, 2, 125, 6, 0, 0, 6, 3, 3, var_type::Double, 1, 0},
    {"Массовый расход 2", "", 3, 2, 131, 6, 0, 0, 6, 3, 3, var_type::Double, 1, 0},
    {"Массовый расход 3", "", 3, 2, 137, 6, 0, 0, 6, 3, 3, var_type::Double, 1, 0},
    {"Массовый расход 4", "", 3, 2, 143, 6, 0, 0, 6, 3, 3, var_type::Double, 1, 0},
};
// Group 1: running times, energies, masses 1..3; group 2: the rest but the
// last row, which the map leaves without a group.
constexpr uint8_t kMagikaD2Groups[] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};

// After the thirteen common rows come five blocks of five rows, one block per pipe: volume flow,
// mass flow, temperature, pressure, mass. Blocks start 30 bytes apart, so pipe n begins at 56 + 30
// * (n - 1); pipe 3 begins at 116. The group map follows the same pattern, with pipe n starting at
// group 8 + 5 * (n - 1), which gives 18 for pipe 3. A row inserted here needs an entry at the same
// position in the map, or the rows after it take their neighbours' groups.
constexpr TParameterRow kMagika232Rows[] = {
    {"Номер прибора", "SN", 3, 0, 0, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время", "Tm", 3, 0, 4, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата", "Dt", 3, 0, 7, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Config 1", "", 3, 1, 10, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Config 2", "", 3, 1, 12, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Config 3", "", 3, 1, 14, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Config 4", "", 3, 1, 18, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Тип системы", "", 3, 1, 22, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Температура холодной воды", "", 3, 2, 24, 6, 0, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Энергия", "", 1, 2, 30, 8, 0, 0, 2, 7, 7, var_type::Double, 1, 0},
    {"Тепловая мощность", "", 1, 2, 38, 6, 0, 0, 6, 7, 7, var_type::Double, 1, 0},
    {"Время работы прибора", "", 3, 2, 44, 6, 0, 0, 14, 2, 2, var_type::Double, 1, 0},
    {"Время нормальной работы системы", "", 3, 2, 50, 6, 0, 0, 14, 2, 2, var_type::Double, 1, 0},
    {"Объемный расход 1", "", 3, 2, 56, 6, 0, 0, 6, 1, 1, var_type::Double, 1, 0},
    {"Массовый расход 1", "", 3, 2, 62, 6, 0, 0, 6, 3, 3, var_type::Double, 1, 0},
    {"Температура 1", "", 3, 2, 68, 6, 0, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Давление 1", "", 3, 2, 74, 6, 0, 0, 7, 3, 3, var_type::Double, 1, 0},
    {"Масса 1", "", 1, 2, 80, 6, 0, 0, 4, 1, 1, var_type::Double, 1, 0},
    {"Объемный расход 2", "", 3, 2, 86, 6, 0, 0, 6, 1, 1, var_type::Double, 1, 0},
    {"Массовый расход 2", "", 3, 2, 92, 6, 0, 0, 6, 3, 3, var_type::Double, 1, 0},
    {"Температура 2", "", 3, 2, 98, 6, 0, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Давление 2", "", 3, 2, 104, 6, 0, 0, 7, 3, 3, var_type::Double, 1, 0},
    {"Масса 2", "", 1, 2, 110, 6, 0, 0, 4, 1, 1, var_type::Double, 1, 0},
    {"Объемный расход 3", "", 3, 2, 116, 6, 0, 0, 6, 1, 1, var_type::Double, 1, 0},
    {"Массовый расход 3", "", 3, 2, 122, 6, 0, 0, 6, 3, 3, var_type::Double, 1, 0},
    {"Температура 3", "", 3, 2, 128, 6, 0, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Давление 3", "", 3, 2, 134, 6, 0, 0, 7, 3, 3, var_type::Double, 1, 0},
    {"Масса 3", "", 1, 2, 140, 6, 0, 0, 4, 1, 1, var_type::Double, 1, 0},
    {"Объемный расход 4", "", 3, 2, 146, 6, 0, 0, 6, 1, 1, var_type::Double, 1, 0},
    {"Массовый расход 4", "", 3, 2, 152, 6, 0, 0, 6, 3, 3, var_type::Double, 1, 0},
    {"Температура 4", "", 3, 2, 158, 6, 0, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Давление 4", "", 3, 2, 164, 6, 0, 0, 7, 3, 3, var_type::Double, 1, 0},
    {"Масса 4", "", 1, 2, 170, 6, 0, 0, 4, 1, 1, var_type::Double, 1, 0},
    {"Объемный расход 5", "", 3, 2, 176, 6, 0, 0, 6, 1, 1, var_type::Double, 1, 0},
    {"Массовый расход 5", "", 3, 2, 182, 6, 0, 0, 6, 3, 3, var_type::Double, 1, 0},
    {"Температура 5", "", 3, 2, 188, 6, 0, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Давление 5", "", 3, 2, 194, 6, 0, 0, 7, 3, 3, var_type::Double, 1, 0},
    {"Масса 5", "", 1, 2, 200, 8, 0, 0, 4, 1, 1, var_type::Double, 1, 0},
};
// Number; time and date; the configuration words; the system type; then a
// group per row, the two running times sharing one.
constexpr uint8_t kMagika232Groups[] = {0,  1,  1,  2,  2,  2,  2,  3,  4,  5,  6,  7,  7,  8,  9,  10, 11, 12, 13,
                                        14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};

// The identifier and the system number both start at byte 0. They do not collide, since one
// belongs to TMagikaD2 and the other to TMagika232, and each adapter has its own settings block.
constexpr unsigned kIdentifierByte = 0;
constexpr unsigned kIdentifierLength = 8;
constexpr unsigned kSystemNumberByte = 0;
// The pipe bytes follow the system number directly, so pipe index 0 is byte 1 and index 4 is byte
// 5.
constexpr unsigned kFirstPipeByte = 1;
constexpr int kPipes = 5;

}  // namespace

// Construct names the factory for TMagikaD2, the type that carries the identifier accessors; an
// entry for a table-only adapter has no need of it. The entry refers to the static tables above,
// and constinit makes the compiler reject it if it cannot be initialised before run-time start-up
// code.
constinit const TAdapterClassInfo TMagikaD2Class = {
    .Name = "TMagikaD2",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TMagikaD2>,
    .Caption = "Тепловычислитель Магика D2",
    .Rows = kMagikaD2Rows,
    .Groups = kMagikaD2Groups,
    .Link = {.Timeout = 20, .InterfaceKind = 1, .Speed = 4},
};
// The preset "01" is two hex characters and so fills byte 0 alone, which GetSystemNumber reads as
// 1. The pipe numbers in bytes 1 to 5 lie beyond the string; a preset for them would have to
// continue it in byte order, two characters per pipe.
constinit const TAdapterClassInfo TMagika232Class = {
    .Name = "TMagika232",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TMagika232>,
    .Caption = "Тепловычислитель Магика (шлюз)",
    .Rows = kMagika232Rows,
    .Groups = kMagika232Groups,
    .Link = {.Timeout = 20, .InterfaceKind = 1, .Speed = 4},
    .Settings = "01",  // system 1
};

// Collects the raw bytes first and converts them in one go. Zero bytes do not end the loop, so a
// stored AB12 comes back with four zero characters after it, and a caller that wants only the
// visible text must cut them off.
std::string TMagikaD2::GetIdentifier() const {
  std::string codes;
  for (unsigned k = kIdentifierByte; k < kIdentifierByte + kIdentifierLength; ++k)
    codes.push_back(static_cast<char>(GetSettingsByte(k)));
  // The eight characters may take more than eight bytes here: byte C0 is the Cyrillic capital A
  // and becomes two bytes in UTF-8. Do not take size() of the result for the number of characters.
  return ToUtf8(codes, CodePage::Windows1251);
}

// Stripping the zeros first lets a result of GetIdentifier be written back as it is. Working
// bytewise is sound on UTF-8 text, where a zero byte is never part of a longer character. The view
// is a copy, so the caller's text keeps its length, and the empty() test must come first because
// back() is undefined on an empty view.
bool TMagikaD2::SetIdentifier(std::string_view text) {
  // Trailing zero characters are the padding the field gets anyway.
  while (!text.empty() && text.back() == '\0') text.remove_suffix(1);
  // An empty text, or one made only of zeros, arrives here empty and clears the field.
  return SetSettingsChars(kIdentifierByte, kIdentifierLength, text);
}

int TMagika232::GetSystemNumber() const { return GetSettingsByte(kSystemNumberByte); }

// The last 1 before the value is the width in bytes, so the write stays clear of pipe 1 in the
// next byte.
void TMagika232::SetSystemNumber(int value) { WriteSetting(kSystemNumberByte, 1, 1, value); }

// Index 2 reads byte 3, the third pipe. A result of 0 does not tell a bad index from a stored
// zero.
int TMagika232::GetPipeNumber(int index) const {
  return index >= 0 && index < kPipes ? GetSettingsByte(kFirstPipeByte + static_cast<unsigned>(index)) : 0;
}

// The check has to precede the cast: index -1 would wrap as unsigned, and adding kFirstPipeByte
// would give byte 0, overwriting the system number.
void TMagika232::SetPipeNumber(int index, int value) {
  // Another index would reach the system number or the request-group mask.
  if (index >= 0 && index < kPipes) WriteSetting(kFirstPipeByte + static_cast<unsigned>(index), 1, 1, value);
}
