// Нева-MT1 and Нева-MT3 meters.
#include "adapters/neva_mt_adapters.h"

#include <charconv>

namespace {

// name, code, format, encoding, offset, size, in settings, selected,
// quantity, unit shown, unit device, var type, scale, counter range
// Rows 0..7 of both meters.
constexpr TParameterRow kNevaMTHeadRows[] = {
    {"Дата", "Dt", 3, 0, 0, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"День недели", "", 3, 0, 3, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время", "Tm", 3, 0, 4, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Активная энергия", "", 1, 2, 7, 6, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная энергия 1", "", 1, 2, 13, 6, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная энергия 2", "", 1, 2, 19, 6, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная энергия 3", "", 1, 2, 25, 6, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная энергия 4", "", 1, 2, 31, 6, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
};

// Continues the head table at byte 37, where its last energy row (31 + 6) ends, and runs to byte
// 190 (187 + 4). A row inserted here shifts every later offset and needs an entry at the same
// place in kNevaMT3Groups.
constexpr TParameterRow kNevaMT3Tail[] = {
    {"Реактивная энергия +", "", 1, 2, 37, 6, 0, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Реактивная энергия + 1", "", 1, 2, 43, 6, 0, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Реактивная энергия + 2", "", 1, 2, 49, 6, 0, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Реактивная энергия + 3", "", 1, 2, 55, 6, 0, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Реактивная энергия + 4", "", 1, 2, 61, 6, 0, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Реактивная энергия -", "", 1, 2, 67, 6, 0, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Реактивная энергия - 1", "", 1, 2, 73, 6, 0, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Реактивная энергия - 2", "", 1, 2, 79, 6, 0, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Реактивная энергия - 3", "", 1, 2, 85, 6, 0, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Реактивная энергия - 4", "", 1, 2, 91, 6, 0, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Активная мощность", "", 0, 2, 97, 5, 1, 0, 8, 0, 0, var_type::Double, 1, 0},
    {"Активная мощность фаза A", "", 0, 2, 102, 5, 1, 0, 8, 0, 0, var_type::Double, 1, 0},
    {"Активная мощность фаза B", "", 0, 2, 107, 5, 1, 0, 8, 0, 0, var_type::Double, 1, 0},
    {"Активная мощность фаза C", "", 0, 2, 112, 5, 1, 0, 8, 0, 0, var_type::Double, 1, 0},
    {"Реактивная мощность +", "", 0, 2, 117, 5, 1, 0, 8, 4, 4, var_type::Double, 1, 0},
    {"Реактивная мощность A +", "", 0, 2, 122, 5, 1, 0, 8, 4, 4, var_type::Double, 1, 0},
    {"Реактивная мощность B +", "", 0, 2, 127, 5, 1, 0, 8, 4, 4, var_type::Double, 1, 0},
    {"Реактивная мощность C +", "", 0, 2, 132, 5, 1, 0, 8, 4, 4, var_type::Double, 1, 0},
    {"Реактивная мощность -", "", 0, 2, 137, 5, 1, 0, 8, 4, 4, var_type::Double, 1, 0},
    {"Реактивная мощность A -", "", 0, 2, 142, 5, 1, 0, 8, 4, 4, var_type::Double, 1, 0},
    {"Реактивная мощность B -", "", 0, 2, 147, 5, 1, 0, 8, 4, 4, var_type::Double, 1, 0},
    {"Реактивная мощность C -", "", 0, 2, 152, 5, 1, 0, 8, 4, 4, var_type::Double, 1, 0},
    {"Ток фаза A", "I", 0, 2, 157, 5, 1, 0, 10, 0, 0, var_type::Double, 1, 0},
    {"Ток фаза B", "I", 0, 2, 162, 5, 1, 0, 10, 0, 0, var_type::Double, 1, 0},
    {"Ток фаза C", "I", 0, 2, 167, 5, 1, 0, 10, 0, 0, var_type::Double, 1, 0},
    {"Напряжение фаза A", "", 0, 2, 172, 5, 1, 0, 11, 0, 0, var_type::Double, 1, 0},
    {"Напряжение фаза B", "", 0, 2, 177, 5, 1, 0, 11, 0, 0, var_type::Double, 1, 0},
    {"Напряжение фаза C", "", 0, 2, 182, 5, 1, 0, 11, 0, 0, var_type::Double, 1, 0},
    {"Частота", "f", 0, 2, 187, 4, 1, 0, 13, 0, 0, var_type::Double, 1, 0},
};
// One entry per joined row, 8 head and 29 tail. The clock rows go alone, each block of five energy
// rows (total and four tariffs) shares a group, and from 6 on every instantaneous value has its
// own, so row 18 is group 6 and row 36 is group 24.
constexpr uint8_t kNevaMT3Groups[] = {0, 1, 2, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};

// Also starts at byte 37, right after the shared head, and ends at byte 56. Its powers, current
// and voltage are 4 bytes wide against 5 in the MT3 tail, so rows cannot be copied between the two
// tables.
constexpr TParameterRow kNevaMT1Tail[] = {
    {"Код характера нагрузки", "", 0, 1, 37, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Коэффициент мощности", "", 0, 2, 38, 3, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Активная мощность", "", 0, 0, 41, 4, 1, 0, 8, 0, 0, var_type::Double, 1, 0},
    {"Ток", "I", 0, 2, 45, 4, 1, 0, 10, 0, 0, var_type::Double, 1, 0},
    {"Напряжение", "", 0, 2, 49, 4, 1, 0, 11, 0, 0, var_type::Double, 1, 0},
    {"Частота", "f", 0, 2, 53, 4, 1, 0, 13, 0, 0, var_type::Double, 1, 0},
};
// Entries 0 to 7 equal those of kNevaMT3Groups because the head rows are the same. Load character
// and power factor share group 4; the four rows after them take 5 to 8.
constexpr uint8_t kNevaMT1Groups[] = {0, 1, 2, 3, 3, 3, 3, 3, 4, 4, 5, 6, 7, 8};
// Head before tail: the offsets and the group map both count on this order, giving 37 rows.
constexpr auto kNevaMT3Rows = JoinRows(kNevaMTHeadRows, kNevaMT3Tail);
// Eight head rows plus six tail rows, matching the 14 entries of kNevaMT1Groups.
constexpr auto kNevaMT1Rows = JoinRows(kNevaMTHeadRows, kNevaMT1Tail);

}  // namespace

// Also the fallback of ApplyDefaultPassword, so the shipped value must stay within 8 characters
// that Windows-1251 can encode.
constinit const TMeterPasswordSetting NevaMTPassword = {
    .Key = "NevaMTPassword",
    .ShippedValue = "27591846",
};

// ---- Class infos ------------------------------------------------------------

constinit const TAdapterClassInfo TNevaMTBaseClass = {
    .Name = "TNevaMTBase",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TNevaMTBase>,
    .Abstract = true,
    .Link = {.Timeout = 10, .Speed = 5},
    .Password = &NevaMTPassword,
};
// Only caption and tables are stated; link, password setting and constructor are those of
// TNevaMTBaseClass.
constinit const TAdapterClassInfo TNevaMT1Class = {
    .Name = "TNevaMT1",
    .Parent = &TNevaMTBaseClass,
    .Caption = "Эл. сч. Нева-MT1",
    .Rows = kNevaMT1Rows,
    .Groups = kNevaMT1Groups,
};
// Differs from TNevaMT1Class in nothing but name, caption and tables, so address and password
// handling are shared through the base.
constinit const TAdapterClassInfo TNevaMT3Class = {
    .Name = "TNevaMT3",
    .Parent = &TNevaMTBaseClass,
    .Caption = "Эл. сч. Нева-MT3",
    .Rows = kNevaMT3Rows,
    .Groups = kNevaMT3Groups,
};

// ---- Нева-MT base -----------------------------------------------------------

uint32_t TNevaMTBase::GetAddress() const {
  // Works on the stored characters, so leading zeros from the padding vanish: "00001234" gives
  // 1234. Eight digits stay below the uint32_t limit.
  const std::string text = GetSerialNumber();
  uint32_t n = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  // The whole text must be digits: "1234A" stops the parse before the end and gives 0, as do a
  // letter in front and an empty block.
  return !text.empty() && error == std::errc{} && end == text.data() + text.size() ? n : 0;
}

// Goes through SetSerialNumber for padding and caption: 1234 is stored as "00001234", which
// GetAddress reads back as 1234.
void TNevaMTBase::SetAddress(uint32_t value) {
  // Nine digits and more would be cut to another meter's number.
  if (value <= 99999999) SetSerialNumber(std::to_string(value));
}

bool TNevaMTBase::SetSerialNumber(std::string_view text) {
  size_t chars = 0;
  // Counts characters, not bytes, since a Cyrillic letter takes two bytes in UTF-8 but one in the
  // settings block. "А123" with a Cyrillic А is 5 bytes and counts as 4.
  for (char c : text) chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;  // UTF-8 lead bytes
  // The comparison keeps the unsigned subtraction from wrapping for texts over 8 characters. Four
  // characters get four zeros; an empty text becomes eight.
  std::string padded(chars < kChars ? kChars - chars : 0, '0');
  padded += text;
  // A refused text leaves before the caption is touched, so caption and stored number stay in
  // step.
  if (!SetSettingsChars(0, kChars, padded)) return false;
  UpdateCaption();
  return true;
}

// The shipped value is stored only when SetPassword refuses the given text, so the adapter does
// not keep its previous password after a failed attempt.
void TNevaMTBase::ApplyDefaultPassword(std::string_view password) {
  if (!SetPassword(password)) SetPassword(NevaMTPassword.ShippedValue);
}
