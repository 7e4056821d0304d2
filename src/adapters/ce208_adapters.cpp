// CE208 meter readers: current values, journals, month and day energies and
// the power profile. Every archive table ends with the record's time stamp.
#include "adapters/ce208_adapters.h"

#include <cstdio>
#include <string>

namespace {

// name, code, format, encoding, offset, size, in settings, selected,
// quantity, unit shown, unit device, var type, scale, counter range
constexpr TParameterRow kCE208Rows[] = {
    {"Серийный номер", "SN", 3, 0, 0, 8, 1, 0, 0, 0, 0, var_type::Int64, 1, 0},
    {"Время", "Tm", 3, 0, 8, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата", "Dt", 3, 0, 11, 4, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Состояние счетчика", "КС", 3, 1, 15, 4, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Активная энергия", "", 1, 0, 19, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Активная энергия 1", "", 1, 0, 23, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Активная энергия 2", "", 1, 0, 27, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Активная энергия 3", "", 1, 0, 31, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Активная энергия 4", "", 1, 0, 35, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Реактивная энергия", "", 1, 0, 39, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Реактивная энергия 1", "", 1, 0, 43, 4, 0, 0, 2, 13, 13, var_type::Double, 0.01, 0},
    {"Реактивная энергия 2", "", 1, 0, 47, 4, 0, 0, 2, 13, 13, var_type::Double, 0.01, 0},
    {"Реактивная энергия 3", "", 1, 0, 51, 4, 0, 0, 2, 13, 13, var_type::Double, 0.01, 0},
    {"Реактивная энергия 4", "", 1, 0, 55, 4, 0, 0, 2, 13, 13, var_type::Double, 0.01, 0},
    {"Напряжение", "U", 0, 0, 59, 3, 1, 0, 11, 0, 0, var_type::Double, 0.01, 0},
    {"Ток в фазном проводе", "I", 0, 0, 62, 3, 1, 0, 10, 0, 0, var_type::Double, 0.001, 0},
    {"Ток в нулевом проводе", "I", 0, 0, 65, 3, 1, 0, 10, 0, 0, var_type::Double, 0.001, 0},
    {"Активная мощность", "P", 0, 0, 68, 3, 1, 0, 8, 0, 0, var_type::Double, 0.1, 0},
    {"Реактивная мощность", "Q", 0, 0, 71, 3, 1, 0, 8, 4, 4, var_type::Double, 0.1, 0},
    {"Kоэффициент мощности", "K", 0, 0, 74, 2, 1, 0, 1, 1, 1, var_type::Double, 0.001, 0},
    {"Частота", "f", 0, 0, 76, 2, 1, 0, 13, 0, 0, var_type::Double, 0.01, 0},
};

// 21 entries for 21 rows. Only the two energy blocks are shared, five rows each in groups 4 and 5;
// every other value has a group to itself, 13 groups in all.
constexpr uint8_t kCE208Groups[] = {0, 1, 2, 3, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 6, 7, 8, 9, 10, 11, 12};

// An 11-byte record: five data bytes shown one by one, then the time stamp, one byte per part,
// from year down to second.
constexpr TParameterRow kCE208LogRows[] = {
    {"Байт 1", "", 3, 0, 0, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Байт 2", "", 3, 0, 1, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Байт 3", "", 3, 0, 2, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Байт 4", "", 3, 0, 3, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Байт 5", "", 3, 0, 4, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Год", "", 3, 0, 5, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Месяц", "", 3, 0, 6, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"День", "", 3, 0, 7, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Час", "", 3, 0, 8, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Минута", "", 3, 0, 9, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Секунда", "", 3, 0, 10, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
};

// The six time stamp rows carry 37 in all three archive maps, wherever they start: row 5 here, row
// 10 in the month map, row 2 in the profile map. The data rows count their groups from 0.
constexpr uint8_t kCE208LogGroups[] = {0, 0, 0, 0, 0, 37, 37, 37, 37, 37, 37};

// The ten energies of kCE208Rows with the same sizes and scales, each 19 bytes lower (19 becomes
// 0, 39 becomes 20), then the time stamp at bytes 40..45. The day reader takes this table from its
// parent, so an edit changes both readers.
constexpr TParameterRow kCE208MonthRows[] = {
    {"Активная энергия", "", 1, 0, 0, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Активная энергия 1", "", 1, 0, 4, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Активная энергия 2", "", 1, 0, 8, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Активная энергия 3", "", 1, 0, 12, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Активная энергия 4", "", 1, 0, 16, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Реактивная энергия", "", 1, 0, 20, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Реактивная энергия 1", "", 1, 0, 24, 4, 0, 0, 2, 13, 13, var_type::Double, 0.01, 0},
    {"Реактивная энергия 2", "", 1, 0, 28, 4, 0, 0, 2, 13, 13, var_type::Double, 0.01, 0},
    {"Реактивная энергия 3", "", 1, 0, 32, 4, 0, 0, 2, 13, 13, var_type::Double, 0.01, 0},
    {"Реактивная энергия 4", "", 1, 0, 36, 4, 0, 0, 2, 13, 13, var_type::Double, 0.01, 0},
    {"Год", "", 3, 0, 40, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Месяц", "", 3, 0, 41, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"День", "", 3, 0, 42, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Час", "", 3, 0, 43, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Минута", "", 3, 0, 44, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Секунда", "", 3, 0, 45, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
};

// Active energies are group 0 and reactive ones group 1, the blocks numbered 4 and 5 in
// kCE208Groups.
constexpr uint8_t kCE208MonthGroups[] = {0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 37, 37, 37, 37, 37, 37};

// Scale and unit columns belong together: the active power has scale 0.0001 with unit 1 here, but
// 0.1 with unit 0 in kCE208Rows. A power row copied between the tables must bring both along.
constexpr TParameterRow kCE208ArchRows[] = {
    {"Активная мощность", "", 2, 0, 0, 3, 0, 0, 8, 1, 1, var_type::Double, 0.0001, 0},
    {"Реактивная мощность", "", 2, 0, 3, 3, 0, 0, 8, 5, 5, var_type::Double, 0.0001, 0},
    {"Год", "", 3, 0, 6, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Месяц", "", 3, 0, 7, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"День", "", 3, 0, 8, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Час", "", 3, 0, 9, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Минута", "", 3, 0, 10, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Секунда", "", 3, 0, 11, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
};

// Both powers come with one request group; the other six entries are the time stamp.
constexpr uint8_t kCE208ArchGroups[] = {0, 0, 37, 37, 37, 37, 37, 37};
}  // namespace

// ---- Class infos ------------------------------------------------------------

constinit const TAdapterClassInfo TCE208BaseClass = {
    .Name = "TCE208Base",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TCE208Base>,
    .Abstract = true,
    .Link = {.Timeout = 40, .FrameFormat = 2, .Speed = 7},
};
// Needs no Construct of its own: the current values use only the settings TCE208Base already
// handles, so the base's constructor entry serves.
constinit const TAdapterClassInfo TCE208Class = {
    .Name = "TCE208",
    .Parent = &TCE208BaseClass,
    .Caption = "Эл. сч. CE208",
    .Rows = kCE208Rows,
    .Groups = kCE208Groups,
};
// Has its own Construct because TCE208Log adds the journal type in settings byte 9.
constinit const TAdapterClassInfo TCE208LogClass = {
    .Name = "TCE208Log",
    .Parent = &TCE208BaseClass,
    .Construct = ConstructAdapter<TCE208Log>,
    .Caption = "Эл. сч. CE208 журналы",
    .Rows = kCE208LogRows,
    .Groups = kCE208LogGroups,
    .Archive = true,
};
// Has its own Construct for the short-read option of TCE208Month, which the day reader shares.
constinit const TAdapterClassInfo TCE208MonthClass = {
    .Name = "TCE208Month",
    .Parent = &TCE208BaseClass,
    .Construct = ConstructAdapter<TCE208Month>,
    .Caption = "Эл. сч. CE208 месяцы",
    .Rows = kCE208MonthRows,
    .Groups = kCE208MonthGroups,
    .Archive = true,
};
// Only name and caption differ from the month reader; rows, groups, C++ type and the archive mark
// are left to the parent.
constinit const TAdapterClassInfo TCE208DayClass = {
    .Name = "TCE208Day",
    .Parent = &TCE208MonthClass,
    .Caption = "Эл. сч. CE208 сутки",
};
// Hangs on the base and not on the month reader, so it has the record limit but no short-read
// option, and must set Archive itself.
constinit const TAdapterClassInfo TCE208ArchClass = {
    .Name = "TCE208Arch",
    .Parent = &TCE208BaseClass,
    .Caption = "Эл. сч. CE208 срезы",
    .Rows = kCE208ArchRows,
    .Groups = kCE208ArchGroups,
    .Archive = true,
};

// ---- CE208 ------------------------------------------------------------------

uint32_t TCE208Base::GetAddress() const {
  // Sixteen digits and the terminating zero.
  char text[17];
  // Upper-case X matters: the tests below look for 'A'..'F' only. The cast matches the type that
  // %llX expects.
  std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(GetNetAddress()));
  // Skips 7 characters: the four leading zeros above the 48-bit address and its three highest
  // digits.
  const std::string digits = std::string(text).substr(16 - 9);
  const char last = digits.back();
  // For example 0x12C gives 12, whatever stands before the C.
  if (last >= 'A' && last <= 'F') return static_cast<uint32_t>(last - 'A' + 10);
  uint32_t result = 0;
  uint64_t power = 1;
  // From the right, 0x12A45 adds 5, then 40, and stops at the A: the result is 45. Nine decimal
  // digits give at most 999999999, which fits 32 bits.
  for (auto it = digits.rbegin(); it != digits.rend(); ++it, power *= 10) {
    if (*it >= 'A' && *it <= 'F') break;
    result += static_cast<uint32_t>(static_cast<uint64_t>(*it - '0') * power);
  }
  return result;
}

void TCE208Base::SetAddress(uint32_t value) {
  uint64_t nibbles = 0;
  // Lowest digit first: 123 puts 3 at bit 0, 2 at bit 4 and 1 at bit 8. The largest 32-bit value
  // has ten digits, so the shift reaches 36 and the digit must be widened to 64 bits before it.
  // Zero skips the loop and stores 0.
  for (int shift = 0; value != 0; value /= 10, shift += 4) nibbles |= uint64_t{value % 10} << shift;
  // Ten digits take 40 bits, so the 48-bit limit never refuses this value. Numbers up to 999999999
  // read back unchanged through GetAddress.
  SetNetAddress(nibbles);
}

bool TCE208Base::SetNetAddress(uint64_t value) {
  // Leaves before the caption is touched, as the stored address has not changed.
  if (!WriteSettingsNumber(kNetAddress, value)) return false;
  UpdateCaption();
  return true;
}

int TCE208Base::GetPasswordLevel() const {
  const int stored = GetSettingsByte(10);
  // Codes 1 and 2 give levels 0 and 1; a byte left at zero means level 2.
  return stored == 0 ? 2 : stored - 1;
}

// Level 2 needs its own case: adding 1 would store 3, which GetPasswordLevel would still read as
// 2, so reading the level back would not show the wrong code.
void TCE208Base::SetPasswordLevel(int level) { SetSettingsByte(10, static_cast<uint8_t>(level == 2 ? 0 : level + 1)); }
