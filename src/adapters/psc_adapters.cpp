// ПСЧ-3/4 family (with СЭБ-2А, the ПСЧ-3ТА.07 variants and their 30-minute and
// month archives), СЭБ-2Б and СЭО-1 meters. The settings layout is in psc_adapters.h.
//
// Rows one per line, columns in the order of TParametersAdapter::AddParameter
// (name, code, format, encoding, offset, size, in settings, selected,
// quantity, unit shown, unit device, variant type, scale, counter range), then
// the request-group maps, then the class infos, then the accessors.
#include "adapters/psc_adapters.h"

#include <algorithm>

#include "common/hex_text.h"

namespace {

// Width of the network number in characters, one settings byte each, so bytes 0..2. The modulus
// 1000 in SetNetNumber has to match it: a longer number would make the padding count there wrap
// below zero.
constexpr unsigned kNetNumberDigits = 3;
constexpr unsigned kPasswordByte = 3;
// Five characters from byte 3 end at byte 7. Byte 8 already belongs to the record limit of the
// 30-minute archives, so a larger count would write the password over that flag.
constexpr unsigned kPasswordChars = 5;
constexpr unsigned kWritePasswordByte = 11;
// Six hex digits fill three bytes, 11..13. The digit accessors count characters instead of bytes,
// hence the position 2 * 11 = 22 in both write password methods.
constexpr size_t kWritePasswordDigits = 6;

// The row index is also the bit number in the selection mask. TPSC3_4Adapter::MaskToHex relies on
// the tariffs being rows 2..5 and the sum being row 6, so a row inserted before them breaks the
// requests of every class that uses that method.
constexpr TParameterRow kPSCRows[] = {
    {"Дата", "", 3, 0, 0, 3, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время", "", 3, 0, 3, 3, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Тариф 1", "", 1, 2, 6, 6, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Тариф 2", "", 1, 2, 12, 6, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Тариф 3", "", 1, 2, 18, 6, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Тариф 4", "", 1, 2, 24, 6, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Сумма по тарифам", "", 1, 2, 30, 6, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
};
// One group per row, by position. Date and time share group 4, the tariffs have 0..3, and the sum
// sits in group 0 with tariff 1; MaskToHex adds the other tariffs' groups when the sum is
// selected.
constexpr uint8_t kPSCGroups[] = {4, 4, 0, 1, 2, 3, 0};
// Rows 0..6 repeat kPSCRows and the half-hour value is appended at byte 36, after the sum (30 +
// 6). Because it comes last, the row numbers used in MaskToHex still hold.
constexpr TParameterRow kPSC1Rows[] = {
    {"Дата", "", 3, 0, 0, 3, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время", "", 3, 0, 3, 3, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Тариф 1", "", 1, 2, 6, 6, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Тариф 2", "", 1, 2, 12, 6, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Тариф 3", "", 1, 2, 18, 6, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Тариф 4", "", 1, 2, 24, 6, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Сумма по тарифам", "", 1, 2, 30, 6, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"30-м. срез", "", 1, 2, 36, 5, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
};
// The map of kPSCGroups plus group 5 for the half-hour value, which is thus requested only when
// its own row is selected.
constexpr uint8_t kPSC1Groups[] = {4, 4, 0, 1, 2, 3, 0, 5};
// The same seven rows in the same order as kPSCRows, but with five-byte readings in encoding 0, so
// the offsets step by 5 (6, 11, 16, 21, 26). The class gives no group map of its own, so the order
// must keep matching kPSCGroups.
constexpr TParameterRow kSEB2A07Rows[] = {
    {"Дата", "", 3, 0, 0, 3, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время", "", 3, 0, 3, 3, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Тариф 1", "", 1, 0, 6, 5, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Тариф 2", "", 1, 0, 11, 5, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Тариф 3", "", 1, 0, 16, 5, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Тариф 4", "", 1, 0, 21, 5, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Сумма по тарифам", "", 1, 0, 26, 5, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
};
// The value takes bytes 0..3 and the six one-byte parts of the time stamp follow in bytes 4..9.
constexpr TParameterRow kArch30mRows[] = {
    {"30мин срез", "", 1, 2, 0, 4, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Год", "", 3, 0, 4, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Месяц", "", 3, 0, 5, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"День", "", 3, 0, 6, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Час", "", 3, 0, 7, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Минута", "", 3, 0, 8, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Секунда", "", 3, 0, 9, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
constexpr uint8_t kArch30mGroups[] = {0, 37, 37, 37, 37, 37, 37};
// Three bytes of reading and two of power come first, so the time stamp starts at byte 5 instead
// of 4 as in kArch30mRows.
constexpr TParameterRow kArch07Rows[] = {
    {"Срез", "", 2, 1, 0, 3, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Мощность", "", 0, 1, 3, 2, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Год", "", 3, 0, 5, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Месяц", "", 3, 0, 6, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"День", "", 3, 0, 7, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Час", "", 3, 0, 8, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Минута", "", 3, 0, 9, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Секунда", "", 3, 0, 10, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
// Four six-byte tariffs fill bytes 0..23 and the time stamp takes 24..29. There is no sum here;
// row 4 is already the year, unlike in kMonthPRows.
constexpr TParameterRow kMonthRows[] = {
    {"Тариф 1", "", 1, 2, 0, 6, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Тариф 2", "", 1, 2, 6, 6, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Тариф 3", "", 1, 2, 12, 6, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Тариф 4", "", 1, 2, 18, 6, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Год", "", 3, 0, 24, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Месяц", "", 3, 0, 25, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"День", "", 3, 0, 26, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Час", "", 3, 0, 27, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Минута", "", 3, 0, 28, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Секунда", "", 3, 0, 29, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
// The tariffs are separate requests 0..3, while the six parts of the time stamp share group 37.
constexpr uint8_t kMonthGroups[] = {0, 1, 2, 3, 37, 37, 37, 37, 37, 37};
// kMonthRows with the sum inserted as row 4, which moves the time stamp to bytes 30..35.
// TPSC3_4ArchMonthPAdapter::MaskToHex tests exactly this row number.
constexpr TParameterRow kMonthPRows[] = {
    {"Тариф 1", "", 1, 2, 0, 6, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Тариф 2", "", 1, 2, 6, 6, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Тариф 3", "", 1, 2, 12, 6, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Тариф 4", "", 1, 2, 18, 6, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Сумма по тарифам", "", 1, 2, 24, 6, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Год", "", 3, 0, 30, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Месяц", "", 3, 0, 31, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"День", "", 3, 0, 32, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Час", "", 3, 0, 33, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Минута", "", 3, 0, 34, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Секунда", "", 3, 0, 35, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
// The sum shares group 0 with tariff 1, so the map alone would not bring tariffs 2..4 along with
// it.
constexpr uint8_t kMonthPGroups[] = {0, 1, 2, 3, 0, 37, 37, 37, 37, 37, 37};
// Row for row the order of kMonthPRows, since both its group map and the test for row 4 are
// inherited. Only the widths differ: five-byte readings put the time stamp at 5 * 5 = 25.
constexpr TParameterRow kSEB2A100ARows[] = {
    {"Тариф 1", "", 1, 0, 0, 5, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Тариф 2", "", 1, 0, 5, 5, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Тариф 3", "", 1, 0, 10, 5, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Тариф 4", "", 1, 0, 15, 5, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Сумма по тарифам", "", 1, 0, 20, 5, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Год", "", 3, 0, 25, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Месяц", "", 3, 0, 26, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"День", "", 3, 0, 27, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Час", "", 3, 0, 28, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Минута", "", 3, 0, 29, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Секунда", "", 3, 0, 30, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
constexpr TParameterRow kSEB2BRows[] = {
    {"Дата", "", 3, 0, 0, 3, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время", "", 3, 0, 3, 3, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Тариф №1", "", 1, 2, 6, 6, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Тариф №2", "", 1, 2, 12, 6, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Тариф №3", "", 1, 2, 18, 6, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Тариф №4", "", 1, 2, 24, 6, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Суммарный", "", 1, 2, 30, 6, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
};
// Unlike in the ПСЧ-3/4 family, the four tariffs and the sum are one request, so selecting the sum
// needs no extra groups.
constexpr uint8_t kSEB2BGroups[] = {1, 1, 0, 0, 0, 0, 0};
// Rows 4 and 5 lie inside the four bytes of row 3.
constexpr TParameterRow kSEORows[] = {
    {"Тариф №1", "", 1, 0, 0, 4, 1, 0, 2, 8, 9, var_type::Double, 1, 0},
    {"Тариф №2", "", 1, 0, 4, 4, 1, 0, 2, 8, 9, var_type::Double, 1, 0},
    {"Тариф №3", "", 1, 0, 8, 4, 1, 0, 2, 8, 9, var_type::Double, 1, 0},
    {"Тариф №4", "", 1, 0, 12, 4, 1, 0, 2, 8, 9, var_type::Double, 1, 0},
    {"Текущий тариф", "", 3, 1, 13, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код состояния", "", 3, 1, 14, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
constexpr uint8_t kSEOGroups[] = {0, 0, 0, 0, 0, 0, 0, 0};

}  // namespace

// Five characters fill the whole field, so applying this default leaves nothing of a previously
// stored password. A shorter one would leave the old tail in place.
constinit const TMeterPasswordSetting PSCPassword = {
    .Key = "PSCPassword",
    .ShippedValue = "48157",
};

// Root of the family: the classes below name only what differs from it. The settings text holds
// character codes, so bytes 30 30 31 are the digits "001" and GetNetNumber returns 1.
constinit const TAdapterClassInfo TPSC3_4AdapterClass = {
    .Name = "TPSC3_4Adapter",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TPSC3_4Adapter>,
    .Caption = "Эл. сч. ПСЧ-3/4",
    .Rows = kPSCRows,
    .Groups = kPSCGroups,
    .Link = {.Timeout = 40, .NetAddr = 0, .Speed = 5},
    .Settings = "303031",  // network number "001"
    .Password = &PSCPassword,
};
// The eighth row needs an eighth group, so rows and map are replaced together.
constinit const TAdapterClassInfo TPSC3_4Adapter1Class = {
    .Name = "TPSC3_4Adapter1",
    .Parent = &TPSC3_4AdapterClass,
    .Caption = "Эл. сч. ПСЧ-3/4 пр. мощн.",
    .Rows = kPSC1Rows,
    .Groups = kPSC1Groups,
};
constinit const TAdapterClassInfo TPSC3AdapterClass = {
    .Name = "TPSC3Adapter",
    .Parent = &TPSC3_4Adapter1Class,
    .Caption = "Эл. сч. ПСЧ-3",
};
constinit const TAdapterClassInfo TPSC4AdapterClass = {
    .Name = "TPSC4Adapter",
    .Parent = &TPSC3_4Adapter1Class,
    .Caption = "Эл. сч. ПСЧ-4",
    .Link = {.Speed = 7},
};
constinit const TAdapterClassInfo TSEB2AAdapterClass = {
    .Name = "TSEB2AAdapter",
    .Parent = &TPSC3_4AdapterClass,
    .Caption = "Эл. сч. СЭБ-2А",
};
// Descends from TPSC3_4AdapterClass and not from TPSC3_4Adapter1Class, which is what leaves out
// the half-hour row that TPSC3AdapterClass has.
constinit const TAdapterClassInfo TPSC3AdapterNoSrezClass = {
    .Name = "TPSC3AdapterNoSrez",
    .Parent = &TPSC3_4AdapterClass,
    .Caption = "Эл. сч. ПСЧ-3 без срезов",
};
constinit const TAdapterClassInfo TSEB2A07AdapterClass = {
    .Name = "TSEB2A07Adapter",
    .Parent = &TPSC3_4AdapterClass,
    .Caption = "Эл. сч. ПСЧ-3ТА.07.XXX.1/2",
    .Rows = kSEB2A07Rows,
    .Link = {.Speed = 7},
};
constinit const TAdapterClassInfo TPSC3_4Arch30mAdapterClass = {
    .Name = "TPSC3_4Arch30mAdapter",
    .Parent = &TPSC3_4AdapterClass,
    .Construct = ConstructAdapter<TPSC3_4Arch30mAdapter>,
    .Caption = "Эл. сч. ПСЧ-3/4ТА архив 30 мин",
    .Rows = kArch30mRows,
    .Groups = kArch30mGroups,
    .Link = {.Speed = 7},
    .Archive = true,
};
// Has a constructor entry of its own because only TPSC3_4_07Arch30mAdapter offers access to byte
// 9. The initial 2 agrees with SetWinterTimeHour, which stores 2 for any value outside 1..4.
constinit const TAdapterClassInfo TPSC3_4_07Arch30mAdapterClass = {
    .Name = "TPSC3_4_07Arch30mAdapter",
    .Parent = &TPSC3_4Arch30mAdapterClass,
    .Construct = ConstructAdapter<TPSC3_4_07Arch30mAdapter>,
    .Caption = "Эл. сч. ПСЧ-3/4ТА.07 архив",
    .Rows = kArch07Rows,  // the inherited seven-byte map leaves row 7 ("Секунда") without a group
    .Settings = {9, "02"},  // winter time at 2 o'clock
};
// Needs the C++ class whose MaskToHex uses the plain group map. With the family's version,
// selecting row 6, here the day, would add the groups of rows 2..5 and so request tariffs 3 and 4.
constinit const TAdapterClassInfo TPSC3_4ArchMonthAdapterClass = {
    .Name = "TPSC3_4ArchMonthAdapter",
    .Parent = &TPSC3_4AdapterClass,
    .Construct = ConstructAdapter<TPSC3_4ArchMonthAdapter>,
    .Caption = "Эл. сч. ПСЧ-3/4ТА мес. архив",
    .Rows = kMonthRows,
    .Groups = kMonthGroups,
    .Link = {.Speed = 7},
    .Archive = true,
};
constinit const TAdapterClassInfo TPSC3_4ArchMonthPAdapterClass = {
    .Name = "TPSC3_4ArchMonthPAdapter",
    .Parent = &TPSC3_4ArchMonthAdapterClass,
    .Construct = ConstructAdapter<TPSC3_4ArchMonthPAdapter>,
    .Caption = "Эл. сч. ПСЧ-3/4ТА/СЭБ мес. архив +",
    .Rows = kMonthPRows,
    .Groups = kMonthPGroups,
};
// Keeps the parent's group map and sum handling; only the row widths and the caption change.
constinit const TAdapterClassInfo TSEB2A100AMonthAdapterClass = {
    .Name = "TSEB2A100AMonthAdapter",
    .Parent = &TPSC3_4ArchMonthPAdapterClass,
    .Caption = "Эл. сч. ПСЧ-3ТА.07 5/100A мес. архив",
    .Rows = kSEB2A100ARows,
};
// The address is plain BCD and is described here by position, size and encoding. The ПСЧ-3/4
// family stores its number as text and therefore overrides GetAddress and SetAddress instead.
constinit const TAdapterClassInfo TSEB2BAdapterClass = {
    .Name = "TSEB2BAdapter",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Caption = "Эл. сч. СЭБ-2Б",
    .Rows = kSEB2BRows,
    .Groups = kSEB2BGroups,
    .Link = {.Timeout = 10, .NetAddr = 0, .Speed = 5},
    .Settings = "01",  // network number 1
    .Address = {.At = 0, .Size = 8, .Encoding = 0},
};
constinit const TAdapterClassInfo TSEOAdapterClass = {
    .Name = "TSEOAdapter",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Caption = "Эл. сч. СЭО-1",
    .Rows = kSEORows,
    .Groups = kSEOGroups,
    .Link = {.Timeout = 20, .Speed = 3},
};

// ---- ПСЧ-3/4 ----------------------------------------------------------------

uint32_t TPSC3_4Adapter::GetAddress() const { return static_cast<uint32_t>(GetNetNumber()); }

// Numbers above 999 wrap, so 1234 becomes 234. The number is stored first, so that whatever
// UpdateCaption reads is already the new one.
void TPSC3_4Adapter::SetAddress(uint32_t value) {
  SetNetNumber(value);
  UpdateCaption();
}

std::string TPSC3_4Adapter::MaskToHex(uint64_t mask) const {
  std::string text = ParamMaskToGroupHex(mask);
  // With only the sum selected (mask 0x40) the map yields just group 0; rows 2..5 then add groups
  // 0..3, so all four tariffs are requested.
  if ((mask >> 6 & 1) != 0) AddRowGroups(text, 2, 5);
  return text;
}

// The result is dropped: a default that SetPassword refuses leaves the stored password as it was.
void TPSC3_4Adapter::ApplyDefaultPassword(std::string_view password) { SetPassword(password); }

int TPSC3_4Adapter::GetNetNumber() const {
  const std::string digits = GetSettingsChars(0, kNetNumberDigits);
  // Checked before the conversion because std::stoi throws on text without a number and would
  // accept a sign, leading blanks or a partly numeric text such as "12x". A field cut short by a
  // zero byte fails the length test.
  if (digits.size() != kNetNumberDigits || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return 0;
  // Base 10 is the default, so leading zeros do not mean octal: "010" gives 10. The largest result
  // is 999.
  return std::stoi(digits);
}

void TPSC3_4Adapter::SetNetNumber(uint32_t value) {
  // At most three digits remain, which keeps the padding count below from going negative: 7
  // becomes "007", 1000 becomes "000".
  std::string digits = std::to_string(value % 1000);
  digits.insert(0, kNetNumberDigits - digits.size(), '0');
  SetSettingsChars(0, kNetNumberDigits, digits);
}

std::string TPSC3_4Adapter::GetPassword() const { return GetSettingsChars(kPasswordByte, kPasswordChars); }

bool TPSC3_4Adapter::SetPassword(std::string_view text) {
  // Characters, not bytes: a continuation byte of UTF-8 starts none.
  const auto chars = static_cast<unsigned>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
  // Each character takes one byte in Windows-1251, so the character count is also the number of
  // bytes written. Six Cyrillic letters are 12 bytes of UTF-8 but count as 6 and are limited to 5.
  const unsigned count = std::min(chars, kPasswordChars);
  // An empty text counts as success and changes nothing; it does not clear the stored password.
  if (count == 0) return true;
  return SetSettingsChars(kPasswordByte, count, text);
}

std::string TPSC3_4Adapter::GetWritePassword() const {
  // Stored digits "563412" are returned as "123456". The substr(4, 2) below relies on getting all
  // six digits, as it throws when the text has fewer than four.
  const std::string stored = GetSettingsDigits(2 * kWritePasswordByte, kWritePasswordDigits);
  return stored.substr(4, 2) + stored.substr(2, 2) + stored.substr(0, 2);
}

bool TPSC3_4Adapter::SetWritePassword(std::string_view text) {
  std::string digits(text.substr(0, kWritePasswordDigits));
  // Tested after the cut, so characters beyond the sixth are not looked at, and before the
  // padding, which would turn an empty text into "000000".
  if (digits.empty() || !hex::IsHex(digits)) return false;
  // Padding on the left keeps the numeric value and guarantees three full pairs to reverse: "ABC"
  // becomes "000ABC" and is stored as "BC0A00".
  digits.insert(0, kWritePasswordDigits - digits.size(), '0');
  return SetSettingsDigits(2 * kWritePasswordByte, digits.substr(4, 2) + digits.substr(2, 2) + digits.substr(0, 2));
}

std::string TPSC3_4ArchMonthPAdapter::MaskToHex(uint64_t mask) const {
  // Starts from the plain map instead of TPSC3_4Adapter::MaskToHex, whose test for row 6 would hit
  // the month here.
  std::string text = ParamMaskToGroupHex(mask);
  // The sum alone gives group 0; rows 0..3 complete it to groups 0..3.
  if ((mask >> 4 & 1) != 0) AddRowGroups(text, 0, 3);
  return text;
}
