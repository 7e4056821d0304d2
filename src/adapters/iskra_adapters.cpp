// CE102R5.1, CE301M and ISKRAEMECO ME163 meters, and the textual meter address
// of the ISKRA base.
#include "adapters/iskra_adapters.h"

#include <charconv>

#include "common/hex_text.h"

namespace {

// name, code, format, encoding, offset, size, in settings, selected,
// quantity, unit shown, unit device, var type, scale, counter range
constexpr TParameterRow kCE102R5_1Rows[] = {
    {"Серийный номер мл.", "", 3, 0, 0, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Серийный номер ст.", "", 3, 0, 4, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Конфигурация 1", "", 3, 1, 8, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Конфигурация 2", "", 3, 1, 9, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Конфигурация 3", "", 3, 1, 10, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Конфигурация 4", "", 3, 1, 11, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Конфигурация 5", "", 3, 1, 12, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Конфигурация 6", "", 3, 1, 13, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Статус 1", "", 3, 1, 14, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Статус 2", "", 3, 1, 15, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Статус 3", "", 3, 1, 16, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Статус 4", "", 3, 1, 17, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Статус 5", "", 3, 1, 18, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Статус 6", "", 3, 1, 19, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Статус 7", "", 3, 1, 20, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Статус 8", "", 3, 1, 21, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Статус 9", "", 3, 1, 22, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Статус 10", "", 3, 1, 23, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата", "", 3, 0, 24, 3, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"День недели", "", 3, 0, 27, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время", "", 3, 0, 28, 3, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Версия ст.", "", 3, 1, 31, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Версия мл.", "", 3, 1, 32, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Энергия суммарная", "", 3, 1, 33, 4, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Энергия тариф 1", "", 3, 1, 37, 4, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Энергия тариф 2", "", 3, 1, 41, 4, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Энергия тариф 3", "", 3, 1, 45, 4, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Энергия тариф 4", "", 3, 1, 49, 4, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Энергия тариф 5", "", 3, 1, 53, 4, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
};

// Matched to kCE102R5_1Rows by position, 29 entries for 29 rows. The configuration bytes share
// group 2, the status bytes 3, date, weekday and time 4, the version pair 5; each energy row has
// its own, 6 to 11. A new row needs its entry at the same place.
constexpr uint8_t kCE102R5_1Groups[] = {0, 1, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 5, 5, 6, 7, 8, 9, 10, 11};

// Each offset is the previous offset plus its size, 64 bytes in all; changing one size moves every
// row after it.
constexpr TParameterRow kME163Rows[] = {
    {"Время", "Tm", 3, 0, 0, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата", "Dt", 3, 0, 3, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Активная +", "", 1, 2, 6, 8, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Активная 1 +", "", 1, 2, 14, 8, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Активная 2 +", "", 1, 2, 22, 8, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Активная 3 +", "", 1, 2, 30, 8, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Активная 4 +", "", 1, 2, 38, 8, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Ток", "", 0, 2, 46, 6, 1, 0, 10, 0, 0, var_type::Double, 1, 0},
    {"Напряжение", "", 0, 2, 52, 6, 1, 0, 11, 0, 0, var_type::Double, 1, 0},
    {"Код ошибки", "", 3, 0, 58, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Флаги непринятых параметров", "", 3, 1, 62, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
};

// The last row, the flags, is the only one outside group 0.
constexpr uint8_t kME163Groups[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 37};
}  // namespace

// ---- Class infos ------------------------------------------------------------

constinit const TAdapterClassInfo TCE102R5_1Class = {
    .Name = "TCE102R5_1",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TCE102R5_1>,
    .Caption = "Эл. сч. CE102R5.1",
    .Rows = kCE102R5_1Rows,
    .Groups = kCE102R5_1Groups,
    .Link = {.Speed = 5},
    .Address = {.At = 1, .Size = 2},
};
// Sets only a name and a caption; rows, groups and link have to come through TCE102Class, so a
// change there concerns this meter too.
constinit const TAdapterClassInfo TCE301MClass = {
    .Name = "TCE301M",
    .Parent = &TCE102Class,
    .Caption = "Эл. сч. CE301M",
};
// Construct is set although the class is abstract: the ME163 entry below names none and has no C++
// class of its own, so its adapters are TISKRABase objects.
constinit const TAdapterClassInfo TISKRABaseClass = {
    .Name = "TISKRABase",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TISKRABase>,
    .Abstract = true,
};
constinit const TAdapterClassInfo TISKRAEMECO_ME163Class = {
    .Name = "TISKRAEMECO_ME163",
    .Parent = &TISKRABaseClass,
    .Caption = "Эл. сч. ISKRAEMECO ME163",
    .Rows = kME163Rows,
    .Groups = kME163Groups,
    .Link = {.Timeout = 100, .Speed = 5},
};

// ---- ISKRA base -------------------------------------------------------------

uint32_t TISKRABase::GetAddress() const {
  const std::string text = GetAddressText();
  uint32_t n = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  // All three tests are needed: from_chars stops at the first non-digit, so "12A" parses as 12
  // with end short of the text, and "4294967296" sets error. Both give 0, as does the valid text
  // "0".
  return !text.empty() && error == std::errc{} && end == text.data() + text.size() ? n : 0;
}

std::string TISKRABase::GetAddressText() const {
  // The length byte takes characters 0 and 1. A length of at most 14 (0E) fits in the second
  // digit, so that one is enough: "0512345" gives n = 5 and the text "12345".
  const int n = hex::DigitValue(GetSettingsDigits(1, 1).front());
  if (n <= 0) return {};
  return GetSettingsDigits(2, static_cast<size_t>(n));
}

bool TISKRABase::SetAddressText(std::string_view text) {
  // Checks the whole text before the cut, so a bad character beyond the fourteenth refuses it too.
  if (!hex::IsHex(text)) return false;
  // Keeps the length within the single hex digit that GetAddressText reads.
  text = text.substr(0, kMaxAddressChars);
  // Length and characters go in one write. The tail of a longer earlier text lies beyond the new
  // length and is not read back.
  if (!SetSettingsDigits(0, hex::Byte(static_cast<uint8_t>(text.size())) + std::string(text))) return false;
  // Reached only after a successful write, so a refused text leaves the caption alone.
  UpdateCaption();
  return true;
}
