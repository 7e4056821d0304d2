// Отан and РиМ + РиМ 099.02 meters.
#include "adapters/otan_rim_mks_adapters.h"

namespace {

// name, code, format, encoding, offset, size, in settings, selected,
// quantity, unit shown, unit device, var type, scale, counter range
// Отан's map has 32 entries: rows 32..35 belong to no request group. Its
// power-factor rows start with a Latin "K".
constexpr TParameterRow kOtanRows[] = {
    {"Серийный номер", "SN", 3, 0, 0, 5, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Исполнение", "", 3, 0, 5, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Версия ПО МК", "", 3, 0, 7, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время", "Tm", 3, 0, 9, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата", "Dt", 3, 0, 12, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Ki", "", 3, 1, 15, 4, 0, 0, 0, 2, 0, var_type::Integer, 1, 0},
    {"Ku", "", 3, 1, 19, 4, 0, 0, 0, 2, 0, var_type::Integer, 1, 0},
    {"A+", "", 1, 0, 23, 4, 1, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"A1+", "", 1, 0, 27, 4, 1, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"A2+", "", 1, 0, 31, 4, 1, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"A3+", "", 1, 0, 35, 4, 1, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"A4+", "", 1, 0, 39, 4, 1, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"A-", "", 1, 0, 43, 4, 1, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"A1-", "", 1, 0, 47, 4, 1, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"A2-", "", 1, 0, 51, 4, 1, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"A3-", "", 1, 0, 55, 4, 1, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"A4-", "", 1, 0, 59, 4, 1, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"R+", "", 1, 0, 63, 4, 1, 0, 2, 13, 13, var_type::Double, 0.01, 0},
    {"R1+", "", 1, 0, 67, 4, 1, 0, 2, 13, 13, var_type::Double, 0.01, 0},
    {"R2+", "", 1, 0, 71, 4, 1, 0, 2, 13, 13, var_type::Double, 0.01, 0},
    {"R3+", "", 1, 0, 75, 4, 1, 0, 2, 13, 13, var_type::Double, 0.01, 0},
    {"R4+", "", 1, 0, 79, 4, 1, 0, 2, 13, 13, var_type::Double, 0.01, 0},
    {"R-", "", 1, 0, 83, 4, 1, 0, 2, 13, 13, var_type::Double, 0.01, 0},
    {"R1-", "", 1, 0, 87, 4, 1, 0, 2, 13, 13, var_type::Double, 0.01, 0},
    {"R2-", "", 1, 0, 91, 4, 1, 0, 2, 13, 13, var_type::Double, 0.01, 0},
    {"R3-", "", 1, 0, 95, 4, 1, 0, 2, 13, 13, var_type::Double, 0.01, 0},
    {"R4-", "", 1, 0, 99, 4, 1, 0, 2, 13, 13, var_type::Double, 0.01, 0},
    {"Ua", "", 0, 0, 103, 2, 0, 0, 11, 0, 0, var_type::Double, 0.1, 0},
    {"Ub", "", 0, 0, 105, 2, 0, 0, 11, 0, 0, var_type::Double, 0.1, 0},
    {"Uc", "", 0, 0, 107, 2, 0, 0, 11, 0, 0, var_type::Double, 0.1, 0},
    {"Ia", "", 0, 0, 109, 3, 0, 0, 10, 0, 0, var_type::Double, 0.001, 0},
    {"Ib", "", 0, 0, 112, 3, 0, 0, 10, 0, 0, var_type::Double, 0.001, 0},
    {"Ic", "", 0, 0, 115, 3, 0, 0, 10, 0, 0, var_type::Double, 0.001, 0},
    {"Kоэф. мощности ф.A", "CO", 0, 0, 118, 2, 1, 0, 1, 0, 0, var_type::Double, 0.0001, 0},
    {"Kоэф. мощности ф.B", "CO", 0, 0, 120, 2, 1, 0, 1, 0, 0, var_type::Double, 0.0001, 0},
    {"Kоэф. мощности ф.C", "CO", 0, 0, 122, 2, 1, 0, 1, 0, 0, var_type::Double, 0.0001, 0},
};
// Indexed in step with kOtanRows: the entry at position i is the request group of row i. A row
// inserted among the first 32 therefore needs an entry at the same position, or the rows after it
// take their neighbour's group. Numbering starts at 1 here, while the map of the other meter below
// starts at 0.
constexpr uint8_t kOtanGroups[] = {1, 2, 2, 3, 3, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6, 6};

// Offsets run without gaps, each being the previous offset plus the previous size, so resizing a
// row moves all that follow. After the six bytes of clock come five blocks of 11 bytes: a reading
// of 5, its time of 3 and its date of 3. The blocks start at 6, 17, 28, 39 and 50, and the last
// ends at byte 61.
constexpr TParameterRow kRIM_MKSRows[] = {
    {"Время МКС", "Tm", 3, 0, 0, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата МКС", "Dt", 3, 0, 3, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Текущие показания", "", 1, 2, 6, 5, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Время текущих показаний", "Tm", 3, 0, 11, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата текущих показаний", "Dt", 3, 0, 14, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Показания на расчетный день/час", "", 1, 2, 17, 5, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Время показаний на расчетный день/час", "Tm", 3, 0, 22, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата показаний на расчетный день/час", "Dt", 3, 0, 25, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Показания стоп-кадр", "", 1, 2, 28, 5, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Время показаний стоп-кадр", "Tm", 3, 0, 33, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата показаний стоп-кадр", "Dt", 3, 0, 36, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Текущие реактивные показания", "", 1, 0, 39, 5, 1, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Время текущих реактивных показаний", "Tm", 3, 0, 44, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата текущих реактивных показаний", "Dt", 3, 0, 47, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Реактивные показания на расчетный день/час", "", 1, 0, 50, 5, 1, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Время реактивных показаний на расчетный день/час", "Tm", 3, 0, 55, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата реактивных показаний на расчетный день/час", "Dt", 3, 0, 58, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
// One entry per row: the clock pair is group 0, and each reading shares a group with its own time
// and date, giving groups 1 to 5.
constexpr uint8_t kRIM_MKSGroups[] = {0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5};

}  // namespace

// Used in two places: TOtanClass points to it as the password setting of the class, and
// ApplyDefaultPassword falls back to its ShippedValue. That value must stay encodable in
// Windows-1251, since the result of the fallback call is not checked.
constinit const TMeterPasswordSetting OtanPassword = {
    .Key = "OtanPassword",
    .ShippedValue = "408263",
};

// The position is the number stored in bits 0..2 of settings byte 5, so the order must not change.
// Three bits can also hold 7, which has no text here: check the result of GetValueType before
// using it as an index.
const std::string_view RimMksValueTypeTexts[7] = {
    "активная энергия прямого направления (потребление)",
    "активная энергия обратного направления (генерация/переток)",
    "реактивная энергия 1-го квадранта",
    "реактивная энергия 2-го квадранта",
    "реактивная энергия 3-го квадранта",
    "реактивная энергия 4-го квадранта",
    "энергия потерь",
};

// ---- Class infos ------------------------------------------------------------

constinit const TAdapterClassInfo TOtanClass = {
    .Name = "TOtan",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TOtan>,
    .Caption = "Эл. сч. Отан",
    .Rows = kOtanRows,
    .Groups = kOtanGroups,
    .Link = {.Timeout = 4, .Speed = 5},
    .Settings = "01000000000000F8",  // level 1, requests of 248 bytes
    .Password = &OtanPassword,
};
// The address field takes settings bytes 0..2, which is why the accessors of TRIM_MKS begin at
// byte 3. Unlike TOtanClass, this info names no initial settings text and no password setting.
constinit const TAdapterClassInfo TRIM_MKSClass = {
    .Name = "TRIM_MKS",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TRIM_MKS>,
    .Caption = "Эл. сч. РиМ + РиМ 099.02",
    .Rows = kRIM_MKSRows,
    .Groups = kRIM_MKSGroups,
    .Link = {.Timeout = 20, .InterfaceKind = 1, .Speed = 5},
    .Address = {.At = 0, .Size = 3},
};

// ---- Отан -------------------------------------------------------------------

void TOtan::ApplyDefaultPassword(std::string_view password) {
  // A refused password leaves the settings untouched, so the second call is then the only write.
  // Length does not trigger the fallback: a short text is filled with zero bytes and a long one is
  // cut to 6 characters.
  if (!SetPassword(password)) SetPassword(OtanPassword.ShippedValue);
}

bool TOtan::SetRequestLength(int value) {
  // Checked before the cast, which would otherwise wrap: 256 would be stored as 0.
  if (value < 0 || value > 255) return false;
  // Odd lengths round down, so 249 is stored as 248 and 255 as 254. GetRequestLength may thus
  // return one less than the value passed in.
  SetSettingsByte(7, static_cast<uint8_t>(value & ~1));
  return true;
}

// ---- РиМ МКС ----------------------------------------------------------------

bool TRIM_MKS::SetTariff(int value) {
  // 256 is allowed because the byte holds the tariff less one: 1 becomes 0 and 256 becomes 255. A
  // 0 let through would wrap to 255 and read back as tariff 256.
  if (value < 1 || value > 256) return false;
  SetSettingsByte(4, static_cast<uint8_t>(value - 1));
  return true;
}

void TRIM_MKS::SetValueType(int value) {
  // Byte 5 is shared with the phase, so it is read first and its upper five bits are kept. With
  // 0x0A stored (phase 1, kind 2), setting kind 5 gives 0x08 | 0x05 = 0x0D.
  SetSettingsByte(5, static_cast<uint8_t>((GetSettingsByte(5) & 0xF8) | (value & 7)));
}

void TRIM_MKS::SetPhase(int value) {
  // The shift binds tighter than the mask, so the value is moved first and then cut to bits 3..7.
  // With kind 5 stored, phase 2 gives 0x10 | 0x05 = 0x15, and GetPhase returns 0x15 >> 3 = 2. Only
  // the low five bits of the value survive: 33 is stored as 1.
  SetSettingsByte(5, static_cast<uint8_t>((GetSettingsByte(5) & 7) | (value << 3 & 0xF8)));
}
