// Elf heat calculator: its current values and three archives (emergency,
// cycle 1/2, cycle 3/4). The settings layout is in elf_adapters.h.
//
// Rows one per line, columns in the order of TParametersAdapter::AddParameter
// (name, code, format, encoding, offset, size, in settings, selected,
// quantity, unit shown, unit device, variant type, scale, counter range), then
// the request-group maps, then the class infos and the accessors.
#include "adapters/elf_adapters.h"

#include <array>
#include <iterator>

namespace {

// The offsets run without gaps: each row starts where the one before ends, from 0 to byte 75 (the
// last row is 69 + 6). Changing a size means moving the offset of each row after it.
constexpr TParameterRow kElfRows[] = {
    {"Номер прибора", "SN", 3, 0, 0, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Версия прибора", "", 3, 0, 4, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Статус (код ошибки)", "", 3, 1, 5, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата", "Dt", 3, 0, 6, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Энергия", "", 1, 2, 9, 8, 0, 0, 2, 7, 7, var_type::Double, 1, 0},
    {"Объем", "", 1, 2, 17, 6, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Доп. объем 1", "", 1, 2, 23, 6, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Доп. объем 2", "", 1, 2, 29, 6, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Доп. объем 3", "", 1, 2, 35, 6, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Доп. объем 4", "", 1, 2, 41, 6, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Расход", "", 0, 2, 47, 4, 0, 0, 6, 1, 1, var_type::Double, 1, 0},
    {"Мощность", "", 0, 2, 51, 4, 0, 0, 8, 1, 1, var_type::Double, 1, 0},
    {"Температура подающей", "", 0, 2, 55, 4, 0, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Температура обратной", "", 0, 2, 59, 4, 0, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Наработка", "", 3, 2, 63, 6, 0, 0, 14, 2, 2, var_type::Double, 1, 0},
    {"Время работы с ошибкой", "", 3, 2, 69, 6, 0, 0, 14, 2, 2, var_type::Double, 1, 0},
};
// Value-initialised, so each row belongs to group 0 and selecting any of them asks for the same
// single group. Sizing it from kElfRows keeps a newly added row in that group too.
constexpr uint8_t kElfGroups[std::size(kElfRows)] = {};

// Every archive record begins with these rows; the record number is selected
// from the start.
constexpr TParameterRow kElfArchiveHeadRows[] = {
    {"Номер записи", "", 3, 1, 0, 4, 1, 1, 0, 0, 0, var_type::Integer, 1, 0},
    {"Энергия", "", 1, 1, 4, 4, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Объем", "", 1, 1, 8, 4, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Наработка", "", 3, 1, 12, 4, 0, 0, 14, 2, 2, var_type::Integer, 1, 0},
    {"Время работы с ошибкой", "", 3, 1, 16, 4, 0, 0, 14, 2, 2, var_type::Integer, 1, 0},
    {"Доп. объем 1", "", 1, 1, 20, 6, 0, 0, 3, 0, 0, var_type::Integer, 1, 0},
    {"Доп. объем 2", "", 1, 1, 26, 6, 0, 0, 3, 0, 0, var_type::Integer, 1, 0},
    {"Доп. объем 3", "", 1, 1, 32, 6, 0, 0, 3, 0, 0, var_type::Integer, 1, 0},
    {"Доп. объем 4", "", 1, 1, 38, 6, 0, 0, 3, 0, 0, var_type::Integer, 1, 0},
};

// ... and ends with its time stamp, one BCD byte per field, right after the
// class's own rows.
constexpr std::string_view kElfStampNames[] = {"Год", "Месяц", "День", "Час", "Минуты", "Секунды"};

// Starts at 44 because the last head row ends there (38 + 6); the time stamp follows at 46.
constexpr TParameterRow kElfJourRows[] = {
    {"Код ошибки 1", "", 3, 1, 44, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код ошибки 2", "", 3, 1, 45, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
};

// Four two-byte rows over bytes 44..51, which puts the time stamp at 52.
constexpr TParameterRow kElfCircle12Rows[] = {
    {"Средняя мощность", "", 0, 1, 44, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Расход за период цикла", "", 0, 1, 46, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Температура подающей", "", 0, 1, 48, 2, 0, 0, 5, 0, 0, var_type::Double, 0.01, 0},
    {"Температура обратной", "", 0, 1, 50, 2, 0, 0, 5, 0, 0, var_type::Double, 0.01, 0},
};

// Starts at 44 like the other archives. Eight extreme values come first, then the moment of each
// in the same order, so row i and row i + 8 of this table belong together. The one-byte error code
// must stay last, because the stamp offset is worked out from it.
constexpr TParameterRow kElfCircle34Rows[] = {
    {"Максимальная мощность", "", 0, 1, 44, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Минимальная мощность", "", 0, 1, 46, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Максимальный расход", "", 0, 1, 48, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Минимальный расход", "", 0, 1, 50, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Максимальная температура подающей", "", 0, 1, 52, 2, 0, 0, 5, 0, 0, var_type::Double, 0.01, 0},
    {"Минимальная температура подающей", "", 0, 1, 54, 2, 0, 0, 5, 0, 0, var_type::Double, 0.01, 0},
    {"Максимальная температура обратной", "", 0, 1, 56, 2, 0, 0, 5, 0, 0, var_type::Double, 0.01, 0},
    {"Минимальная температура обратной", "", 0, 1, 58, 2, 0, 0, 5, 0, 0, var_type::Double, 0.01, 0},
    {"Дата и час максимальной мощности", "", 3, 0, 60, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата и час минимальной мощности", "", 3, 0, 64, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата и час максимального расхода", "", 3, 0, 68, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата и час минимального расхода", "", 3, 0, 72, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата и час максимальной температуры подающей", "", 3, 0, 76, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата и час минимальной температуры подающей", "", 3, 0, 80, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата и час максимальной температуры обратной", "", 3, 0, 84, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата и час минимальной температуры обратной", "", 3, 0, 88, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код ошибки", "", 3, 1, 92, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
};

// Nine rows, so a class's own rows start at index 9 in the joined table. The group maps count from
// the same constant.
constexpr size_t kHead = std::size(kElfArchiveHeadRows);
// Six rows, one for each time stamp field.
constexpr size_t kStamp = std::size(kElfStampNames);

// The head rows, the class's own rows, then the time stamp.
template <size_t N>
constexpr std::array<TParameterRow, kHead + N + kStamp> ElfArchiveRows(const TParameterRow (&own)[N]) {
  // Value-initialised because a constexpr function needs a defined start; the three loops below
  // then overwrite each element.
  std::array<TParameterRow, kHead + N + kStamp> rows{};
  for (size_t i = 0; i < kHead; ++i) rows[i] = kElfArchiveHeadRows[i];
  for (size_t i = 0; i < N; ++i) rows[kHead + i] = own[i];
  // The end of the last own row, not the largest end found, so the own table must finish with its
  // highest offset. For the journal 45 + 1 = 46, for cycle 1/2 50 + 2 = 52, for cycle 3/4 92 + 1 =
  // 93.
  const int stampAt = own[N - 1].Offset + own[N - 1].Size;
  for (size_t i = 0; i < kStamp; ++i)
    rows[kHead + N + i] = {kElfStampNames[i], "", 3, 0, stampAt + static_cast<int>(i), 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0};
  return rows;
}

// `Data` rows of group 0, then the six of the time stamp in group 37.
template <size_t Data>
constexpr std::array<uint8_t, Data + kStamp> ElfArchiveGroups() {
  // The zeros set here already are the group of the data rows; the loop touches just the six stamp
  // entries.
  std::array<uint8_t, Data + kStamp> map{};
  for (size_t i = Data; i < Data + kStamp; ++i) map[i] = 37;
  return map;
}

// 9 + 2 + 6 = 17 rows.
constexpr auto kElfJourArchiveRows = ElfArchiveRows(kElfJourRows);
// Data is 9 + 2 = 11, so rows 0..10 are in group 0 and rows 11..16 in group 37. The argument has
// to count the head and own rows together, or the stamp rows would land in the wrong group.
constexpr auto kElfJourGroups = ElfArchiveGroups<kHead + std::size(kElfJourRows)>();
// 9 + 4 + 6 = 19 rows, the stamp being rows 13..18.
constexpr auto kElfCircle12ArchiveRows = ElfArchiveRows(kElfCircle12Rows);
constexpr auto kElfCircle12Groups = ElfArchiveGroups<kHead + std::size(kElfCircle12Rows)>();
// 9 + 17 + 6 = 32 rows, the stamp being rows 26..31.
constexpr auto kElfCircle34ArchiveRows = ElfArchiveRows(kElfCircle34Rows);
// The controller reads the mask this shorter map makes: rows 9..14 fall in
// group 37 and rows 15..31 have no group at all.
constexpr auto kElfCircle34Groups = ElfArchiveGroups<kHead>();

constexpr unsigned kCycleByte = 0;
constexpr unsigned kInterfaceByte = 1;
// Bit 7 of the same byte belongs to M-Bus addressing, so the interface must be changed as a bit
// and not by writing the whole byte.
constexpr unsigned kInterfaceBit = 0;
constexpr unsigned kBreakLengthByte = 2;
constexpr unsigned kBreakPauseByte = 4;
constexpr int kRS485 = 1;

}  // namespace

// The default settings text is laid down from byte 2 and covers twelve bytes, up to byte 13. Its
// first two pairs are read least significant byte first: 2C 01 is 0x012C = 300 and 64 00 is 100.
// Bytes 0 and 1 are outside it.
constinit const TAdapterClassInfo TElfClass = {
    .Name = "TElf",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TElf>,
    .Caption = "Тепловычислитель Elf",
    .Rows = kElfRows,
    .Groups = kElfGroups,
    .Link = {.Timeout = 24, .FrameFormat = 2, .Speed = 7},
    // Break 300, pause 100; manufacturer, version and medium: any.
    .Settings = {kBreakLengthByte, "2C01640000000000FFFFFFFF"},
};
// Has no Construct of its own; its parent's makes a TElf, and ClassType() is what tells the
// archive from the plain meter in TElf::GetAddress.
constinit const TAdapterClassInfo TElfJourClass = {
    .Name = "TElfJour",
    .Parent = &TElfClass,
    .Caption = "Тепловычислитель Elf аварийный архив",
    .Rows = kElfJourArchiveRows,
    .Groups = kElfJourGroups,
    .Archive = true,
};
// Needs its own Construct because TElfCircle12 adds the cycle accessors.
constinit const TAdapterClassInfo TElfCircle12Class = {
    .Name = "TElfCircle12",
    .Parent = &TElfClass,
    .Construct = ConstructAdapter<TElfCircle12>,
    .Caption = "Тепловычислитель Elf цикл 1/2",
    .Rows = kElfCircle12ArchiveRows,
    .Groups = kElfCircle12Groups,
    .Archive = true,
};
// Descends from the cycle 1/2 class, since the same byte 0 picks the first or second cycle of the
// pair. Construct and Archive are set on that parent and not here.
constinit const TAdapterClassInfo TElfCircle34Class = {
    .Name = "TElfCircle34",
    .Parent = &TElfCircle12Class,
    .Caption = "Тепловычислитель Elf цикл 3/4",
    .Rows = kElfCircle34ArchiveRows,
    .Groups = kElfCircle34Groups,
};

int TElf::GetMeterInterface() const { return GetSettingsBit(kInterfaceByte, kInterfaceBit) ? 1 : 0; }

void TElf::SetMeterInterface(int value) { SetSettingsBit(kInterfaceByte, kInterfaceBit, value != 0); }

// Encoding 1 is plain binary, least significant byte first, over two bytes: 2C 01 gives 300. The
// result is 0..65535, so the cast to int loses nothing.
int TElf::GetBreakLength() const { return static_cast<int>(ReadSetting(kBreakLengthByte, 1, 2)); }

// The field is two bytes wide, so it holds 0..65535.
void TElf::SetBreakLength(int value) { WriteSetting(kBreakLengthByte, 1, 2, value); }

int TElf::GetBreakPause() const { return static_cast<int>(ReadSetting(kBreakPauseByte, 1, 2)); }

void TElf::SetBreakPause(int value) { WriteSetting(kBreakPauseByte, 1, 2, value); }

// An override that picks between two inherited answers and never builds an address itself.
uint32_t TElf::GetAddress() const {
  // The class check keeps the archives, which share this method, on the network address even on
  // M-Bus. The qualified call goes past TMBusSecondaryAddressAdapter on purpose.
  if (ClassType() != &TElfClass || GetMeterInterface() == kRS485)
    return TOkv33042SeriesAdapter::GetAddress();
  // Reached by a plain Elf on M-Bus; whether secondary addressing is switched on is decided in the
  // base method.
  return TMBusSecondaryAddressAdapter::GetAddress();
}

// Returns the whole byte as stored, without limiting it to the two cycles of the pair.
int TElfCircle12::GetCycle() const { return GetSettingsByte(kCycleByte); }

void TElfCircle12::SetCycle(int value) { WriteSetting(kCycleByte, 1, 1, value); }
