// Records that the controller copies from Mercury meters into its archive
// bases. Settings layout: mercury_archive_adapters.h and mercury_adapters.h.
//
// Columns of every row table, in the order of TParametersAdapter::AddParameter:
//   name, code, format, encoding, offset, size, in settings, selected,
//   quantity, unit shown, unit device, variant type, scale, counter range
// The last six rows of each table are the record's time stamp (group 37).
#include "adapters/mercury_archive_adapters.h"

namespace {

// ---- Mercury 230 and 23x ----------------------------------------------------

// TMercury230ARTArch30m and TMercury233ARTArch30m: a 30-minute slice. The
// memory address (row 11) is selected from the start and must stay selected;
// it lies beyond the map and adds no request group.
constexpr TParameterRow kMercury230ARTArch30mRows[] = {
    {"Активная +", "", 2, 1, 0, 2, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная -", "", 2, 1, 2, 2, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Реактивная +", "", 2, 1, 4, 2, 1, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Реактивная -", "", 2, 1, 6, 2, 1, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Статус", "", 3, 1, 8, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Год", "", 3, 0, 9, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Месяц", "", 3, 0, 10, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"День", "", 3, 0, 11, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Час", "", 3, 0, 12, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Минута", "", 3, 0, 13, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Секунда", "", 3, 0, 14, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Адрес памяти", "", 3, 1, 15, 2, 1, 1, 0, 0, 0, var_type::Integer, 1, 0},
};
// Entries pair with the rows by position. The status row (row 4) shares group 37 with the time
// stamp, which in this table is rows 5 to 10, so selecting the status asks for the same group as
// the clock fields. There are 11 entries for 12 rows: the memory address is left without one, so
// it must stay the last row, and a new row with a group has to go in before it.
constexpr uint8_t kMercury230ARTArch30mGroups[] = {1, 1, 1, 1, 37, 37, 37, 37, 37, 37, 37};

// TMercury230ARTJournalArch: one journal record, six raw bytes.
constexpr TParameterRow kMercury230ARTJournalArchRows[] = {
    {"Байт 1", "", 0, 0, 0, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Байт 2", "", 0, 0, 1, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Байт 3", "", 0, 0, 2, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Байт 4", "", 0, 0, 3, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Байт 5", "", 0, 0, 4, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Байт 6", "", 0, 0, 5, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Год", "", 3, 0, 6, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Месяц", "", 3, 0, 7, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"День", "", 3, 0, 8, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Час", "", 3, 0, 9, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Минута", "", 3, 0, 10, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Секунда", "", 3, 0, 11, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
// The six raw bytes come in group 1 and the time stamp in group 37, twelve entries for twelve
// rows. The bytes are shown undecoded, because the journal code in settings byte 11 decides which
// journal the record comes from.
constexpr uint8_t kMercury230ARTJournalArchGroups[] = {1, 1, 1, 1, 1, 1, 37, 37, 37, 37, 37, 37};

// TMercury230ARTDayArch and TMercury230ARTArchMonth: energy in both directions,
// summed and per tariff; the month archive numbers the groups one higher.
constexpr TParameterRow kMercury230ARTDayArchRows[] = {
    {"Активная +", "", 1, 1, 0, 4, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная -", "", 1, 1, 4, 4, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Реактивная +", "", 1, 1, 8, 4, 1, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Реактивная -", "", 1, 1, 12, 4, 1, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Активная 1 +", "", 1, 1, 16, 4, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная 1 -", "", 1, 1, 20, 4, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Реактивная 1 +", "", 1, 1, 24, 4, 1, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Реактивная 1 -", "", 1, 1, 28, 4, 1, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Активная 2 +", "", 1, 1, 32, 4, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная 2 -", "", 1, 1, 36, 4, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Реактивная 2 +", "", 1, 1, 40, 4, 1, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Реактивная 2 -", "", 1, 1, 44, 4, 1, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Активная 3 +", "", 1, 1, 48, 4, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная 3 -", "", 1, 1, 52, 4, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Реактивная 3 +", "", 1, 1, 56, 4, 1, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Реактивная 3 -", "", 1, 1, 60, 4, 1, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Активная 4 +", "", 1, 1, 64, 4, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Активная 4 -", "", 1, 1, 68, 4, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Реактивная 4 +", "", 1, 1, 72, 4, 1, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Реактивная 4 -", "", 1, 1, 76, 4, 1, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Год", "", 3, 0, 80, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Месяц", "", 3, 0, 81, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"День", "", 3, 0, 82, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Час", "", 3, 0, 83, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Минута", "", 3, 0, 84, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Секунда", "", 3, 0, 85, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
// For the 20 energy rows the group is the row index divided by 4: group 0 holds the sums and
// groups 1 to 4 the tariffs. Row 13, "Активная 3 -", gives 13 / 4 = 3. The four rows of a group
// are the two directions of active and reactive energy.
constexpr uint8_t kMercury230ARTDayArchGroups[] = {0, 0, 0, 0, 1, 1, 1, 1, 2,  2,  2,  2,  3,
                                                   3, 3, 3, 4, 4, 4, 4, 37, 37, 37, 37, 37, 37};
// Goes with the same rows as the day table, so row 13 falls in group 4 here instead of 3, while
// the time stamp keeps group 37. A row added to or moved in the shared table needs the matching
// change in both group arrays.
constexpr uint8_t kMercury230ARTArchMonthGroups[] = {1, 1, 1, 1, 2, 2, 2, 2, 3,  3,  3,  3,  4,
                                                     4, 4, 4, 5, 5, 5, 5, 37, 37, 37, 37, 37, 37};

// TMercury230M220DayArch: the day's active energy of a Mercury 230 behind modems.
constexpr TParameterRow kMercury230M220DayArchRows[] = {
    {"Активная +", "", 1, 1, 0, 4, 1, 0, 2, 9, 9, var_type::Double, 0.001, 0},
    {"День считывания", "", 3, 0, 4, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Флаг приёма", "", 3, 1, 5, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Год", "", 3, 0, 6, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Месяц", "", 3, 0, 7, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"День", "", 3, 0, 8, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Час", "", 3, 0, 9, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Минута", "", 3, 0, 10, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Секунда", "", 3, 0, 11, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
// The reading day and the reception flag travel in group 1 with the energy value. They are
// separate from the record's own time stamp in group 37.
constexpr uint8_t kMercury230M220DayArchGroups[] = {1, 1, 1, 37, 37, 37, 37, 37, 37};

// ---- Mercury 20x ------------------------------------------------------------

// TMercury20x_Month and TMerc203DayArch: the four tariffs and their sum.
constexpr TParameterRow kMercury20x_MonthRows[] = {
    {"Тариф №1", "T1", 1, 0, 0, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Тариф №2", "T2", 1, 0, 4, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Тариф №3", "T3", 1, 0, 8, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Тариф №4", "T4", 1, 0, 12, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Тариф суммарный", "TS", 1, 0, 16, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Год", "", 3, 0, 20, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Месяц", "", 3, 0, 21, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"День", "", 3, 0, 22, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Час", "", 3, 0, 23, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Минуты", "", 3, 0, 24, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Секунды", "", 3, 0, 25, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
// All four tariffs and their sum sit in group 0, so selecting one of them or all five names the
// same single group. The day archive uses this array too, through its parent class.
constexpr uint8_t kMercury20x_MonthGroups[] = {0, 0, 0, 0, 0, 37, 37, 37, 37, 37, 37};

// TMercury203_Srez: one half-hour slice.
constexpr TParameterRow kMercury203_SrezRows[] = {
    {"30мин срез", "", 1, 2, 0, 5, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Достоверность данных", "", 3, 0, 5, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Год", "", 3, 0, 6, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Месяц", "", 3, 0, 7, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"День", "", 3, 0, 8, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Час", "", 3, 0, 9, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Минута", "", 3, 0, 10, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Секунда", "", 3, 0, 11, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
// The validity mark shares group 0 with the slice it qualifies.
constexpr uint8_t kMercury203_SrezGroups[] = {0, 0, 37, 37, 37, 37, 37, 37};

// ---- Settings defaults ------------------------------------------------------

// Byte 11 = 1 after what the Mercury 230 base gives (access level 1, password).
constexpr TSettingsPatch kArch30mSettings{11, "01"};
// Same patch as for the slices, but byte 11 means something else here: the journal code, not the
// slice memory. Keeping two constants lets either default change without touching the other.
constexpr TSettingsPatch kJournalSettings{11, "01"};
// Bytes 11..13 = 11 06 A6.
constexpr TSettingsPatch kDayArchSettings{11, "1106A6"};

// One record a month, so this covers a year.
constexpr int kMercury20x_MonthDepth = 12;
// One record a day. It replaces the 12 that the class would otherwise take from the month archive.
constexpr int kMerc203DayArchDepth = 30;
constexpr int kMercury203_SrezDepth = 1488;  // 31 days of 48 half-hours

// Settings places.
constexpr unsigned kArchiveTypeByte = 11;
// The whole byte serves as the flag, "00" or "01", unlike the single bits of byte 0 below.
constexpr unsigned kRecordLimitByte = 12;
// Same byte as kArchiveTypeByte. The two do not clash, since the slice and journal classes are
// siblings and no adapter is both.
constexpr unsigned kJournalCodeByte = 11;
// Byte 0 also carries the clock flag of TMercury230BaseLK in bit 7, so the day archive changes it
// bit by bit and never writes the whole byte.
constexpr unsigned kDataTypeByte = 0;
constexpr unsigned kIncrementsBit = 0;
constexpr unsigned kReadByCommandBit = 1;
// Address of modem 1; modem 2 follows in the next byte, reached by adding the index.
constexpr unsigned kModemAddressByte = 1;
// Also byte 5 of the network number, which is stored LSB first, so it covers bits 40 to 47 of that
// number.
constexpr unsigned kSoftwareVersionByte = 5;

}  // namespace

// ---- Class infos ------------------------------------------------------------

constinit const TAdapterClassInfo TMercury230ARTArch30mClass = {
    .Name = "TMercury230ARTArch30m",
    .Parent = &TMercury230BaseLKClass,
    .Construct = ConstructAdapter<TMercury230ARTArch30m>,
    .Caption = "Эл. сч. Меркурий 230ART срезы",
    .Rows = kMercury230ARTArch30mRows,
    .Groups = kMercury230ARTArch30mGroups,
    .Settings = kArch30mSettings,
    .Archive = true,
};
// Differs from its parent in name and caption only; rows, groups and default settings are those of
// the 230ART slices, and a change there reaches this class as well.
constinit const TAdapterClassInfo TMercury233ARTArch30mClass = {
    .Name = "TMercury233ARTArch30m",
    .Parent = &TMercury230ARTArch30mClass,
    .Caption = "Эл. сч. Меркурий 233ART срезы v.7.1",
};
constinit const TAdapterClassInfo TMercury230ARTJournalArchClass = {
    .Name = "TMercury230ARTJournalArch",
    .Parent = &TMercury230BaseLKClass,
    .Construct = ConstructAdapter<TMercury230ARTJournalArch>,
    .Caption = "Эл. сч. Меркурий 230ART журналы",
    .Rows = kMercury230ARTJournalArchRows,
    .Groups = kMercury230ARTJournalArchGroups,
    .Settings = kJournalSettings,
    .Archive = true,
};
// The settings patch fills bytes 11 to 13 only, leaving the access level and password bytes of the
// Mercury 230 base as they were.
constinit const TAdapterClassInfo TMercury230ARTDayArchClass = {
    .Name = "TMercury230ARTDayArch",
    .Parent = &TMercury230BaseLKClass,
    .Construct = ConstructAdapter<TMercury230ARTDayArch>,
    .Caption = "Эл. сч. Меркурий 23X ART сут.",
    .Rows = kMercury230ARTDayArchRows,
    .Groups = kMercury230ARTDayArchGroups,
    .Settings = kDayArchSettings,
    .Archive = true,
};
// Shares rows, settings and the C++ class TMercury230ARTDayArch with its parent. Only the group
// numbers set its requests apart from those for the day records.
constinit const TAdapterClassInfo TMercury230ARTArchMonthClass = {
    .Name = "TMercury230ARTArchMonth",
    .Parent = &TMercury230ARTDayArchClass,
    .Caption = "Эл. сч. Меркурий 23X ART месяцы",
    .Groups = kMercury230ARTArchMonthGroups,
};
// Derives from the series adapter and not from TMercury230BaseLK, so it has no password, access
// level or session accessors, and its settings bytes 1 and 2 are free for the modem addresses.
constinit const TAdapterClassInfo TMercury230M220DayArchClass = {
    .Name = "TMercury230M220DayArch",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TMercury230M220DayArch>,
    .Caption = "Эл. сч. Меркурий 230 M220 сут.",
    .Rows = kMercury230M220DayArchRows,
    .Groups = kMercury230M220DayArchGroups,
    .Link = {.Timeout = 160, .Speed = 5},
    .Archive = true,
};

// Names no Construct and no Archive of its own; both are left to the 20x archive base.
constinit const TAdapterClassInfo TMercury20x_MonthClass = {
    .Name = "TMercury20x_Month",
    .Parent = &TMercury20x_ArchBaseClass,
    .Caption = "Эл. сч. Меркурий 20x мес. архив",
    .Rows = kMercury20x_MonthRows,
    .Groups = kMercury20x_MonthGroups,
    .ArchiveDepth = kMercury20x_MonthDepth,
};
// Only the depth and the caption change; rows and groups stay those of the month archive.
constinit const TAdapterClassInfo TMerc203DayArchClass = {
    .Name = "TMerc203DayArch",
    .Parent = &TMercury20x_MonthClass,
    .Caption = "Эл. сч. Меркурий 203 сут.",
    .ArchiveDepth = kMerc203DayArchDepth,
};
// Needs its own Construct, unlike the other 20x archives: the object must be a TMercury203_Srez
// for its network number overrides to protect the software byte.
constinit const TAdapterClassInfo TMercury203_SrezClass = {
    .Name = "TMercury203_Srez",
    .Parent = &TMercury20x_ArchBaseClass,
    .Construct = ConstructAdapter<TMercury203_Srez>,
    .Caption = "Эл. сч. Меркурий 203 срезы",
    .Rows = kMercury203_SrezRows,
    .Groups = kMercury203_SrezGroups,
    .ArchiveDepth = kMercury203_SrezDepth,
};

// ---- Accessors --------------------------------------------------------------

uint8_t TMercury230ARTArch30m::GetArchiveType() const { return GetSettingsByte(kArchiveTypeByte); }

// The value is passed on unchecked, so the caller keeps to 0, 1 or 2, the choices listed in the
// header.
void TMercury230ARTArch30m::SetArchiveType(uint8_t value) { SetSettingsByte(kArchiveTypeByte, value); }

bool TMercury230ARTArch30m::GetRecordLimit() const { return GetSettingsFlag(kRecordLimitByte); }

void TMercury230ARTArch30m::SetRecordLimit(bool value) { SetSettingsFlag(kRecordLimitByte, value); }

uint8_t TMercury230ARTJournalArch::GetJournalCode() const { return GetSettingsByte(kJournalCodeByte); }

void TMercury230ARTJournalArch::SetJournalCode(uint8_t value) { SetSettingsByte(kJournalCodeByte, value); }

bool TMercury230ARTDayArch::GetIncrements() const { return GetSettingsBit(kDataTypeByte, kIncrementsBit); }

// Touches bit 0 alone. With the clock flag set, byte 0 goes from 80 to 81 hex, and choosing
// reading by command as well makes it 83.
void TMercury230ARTDayArch::SetIncrements(bool value) { SetSettingsBit(kDataTypeByte, kIncrementsBit, value); }

// The stored bit has the opposite sense, "read by command", so a byte 0 of 00 means reading from
// memory.
bool TMercury230ARTDayArch::GetReadFromMemory() const { return !GetSettingsBit(kDataTypeByte, kReadByCommandBit); }

void TMercury230ARTDayArch::SetReadFromMemory(bool value) {
  // Inverted to match the getter: true clears bit 1, false sets it.
  SetSettingsBit(kDataTypeByte, kReadByCommandBit, !value);
}

uint8_t TMercury230M220DayArch::GetModemAddress(int index) const {
  // The index is tested before the cast because -1 would wrap as unsigned and, with 1 added, land
  // on byte 0; index 2 would reach byte 3, which holds no modem address.
  return index == 0 || index == 1 ? GetSettingsByte(kModemAddressByte + static_cast<unsigned>(index)) : 0;
}

void TMercury230M220DayArch::SetModemAddress(int index, uint8_t value) {
  // Same bounds as the getter, here to keep a wrong index from overwriting a neighbouring settings
  // byte.
  if (index == 0 || index == 1) SetSettingsByte(kModemAddressByte + static_cast<unsigned>(index), value);
}

namespace {
// Mask over bits 40 to 47, 0x0000FF0000000000. The operand must be 64 bits wide before the shift,
// since shifting a 32-bit int by 40 is undefined.
constexpr int64_t kSoftwareVersionBits = int64_t{0xFF} << (8 * kSoftwareVersionByte);
}  // namespace

// Bytes 78 56 34 12 00 02 00 00 read as 0x0000020012345678; clearing byte 5, the software choice
// 2, leaves 0x12345678. The qualified call is needed because a plain GetNetNumber() would call
// this override again without end.
int64_t TMercury203_Srez::GetNetNumber() const { return TMercury200M::GetNetNumber() & ~kSoftwareVersionBits; }

// A new address must not undo the software choice the user made.
void TMercury203_Srez::SetNetNumber(int64_t value) {
  // Must be read before the base call, which writes all eight bytes and so replaces byte 5.
  const uint8_t version = GetSoftwareVersion();
  TMercury200M::SetNetNumber(value);
  // Puts the choice back over whatever the new number had in bits 40 to 47. With version 2 stored,
  // setting 0x0000050000001234 keeps version 2, and GetNetNumber then returns 0x1234: the 05 is
  // dropped.
  SetSettingsByte(kSoftwareVersionByte, version);
}

uint8_t TMercury203_Srez::GetSoftwareVersion() const { return GetSettingsByte(kSoftwareVersionByte); }

// Does not alter what GetNetNumber returns, since that masks this byte out.
void TMercury203_Srez::SetSoftwareVersion(uint8_t value) { SetSettingsByte(kSoftwareVersionByte, value); }
