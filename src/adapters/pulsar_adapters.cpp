// Pulsar water meters and modules (one to 24 volume channels) and the Pulsar
// heat calculator, current values and archive. The settings layout is in
// pulsar_adapters.h.
//
// Rows, columns in the order of TParametersAdapter::AddParameter (name, code,
// format, encoding, offset, size, in settings, selected, quantity, unit shown,
// unit device, variant type, scale, counter range), then the request-group
// maps, then the class infos, then the accessors. The channel counters' rows
// follow one rule and are generated from it.
#include "adapters/pulsar_adapters.h"

#include <array>
#include <string_view>

namespace {

constexpr unsigned kAddressByte = 0;
// Four bytes hold eight BCD digits. SetAddress and the Address entry of TPulsarBaseClass share
// this constant, so they describe the same field.
constexpr uint8_t kAddressSize = 4;
constexpr int kArchiveDepth = 1488;
// The default settings of TPulsarTeploBaseClass give this position as a literal 4, so the two have
// to change together.
constexpr unsigned kVersionByte = 4;
constexpr unsigned kArchiveTypeByte = 6;

// A one-byte setting; the codec would wrap or cut a value outside 0..255
// into another valid-looking choice, so such a value is refused.
bool WriteByteSetting(TOkv33042SeriesAdapter& adapter, unsigned byte, int value) {
  // Tested before the cast, which would turn 256 into 0 and -1 into 255. On refusal the stored
  // byte keeps its value.
  if (value < 0 || value > 255) return false;
  adapter.SetSettingsByte(byte, static_cast<uint8_t>(value));
  return true;
}

// ---- Water meters and modules ---------------------------------------------

constexpr TParameterRow kTimeRow = {"Время", "Tm", 3, 0, 0, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0};
// Time and date together take bytes 0..5, so a table that begins with these two shared rows has
// its next value at byte 6.
constexpr TParameterRow kDateRow = {"Дата", "Dt", 3, 0, 3, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0};
// One byte at offset 6, which is why the volumes of the tables that use this row start at 7. The
// heat calculator has a two-byte error code elsewhere and does not use it.
constexpr TParameterRow kErrorRow = {"Код ошибки", "", 3, 1, 6, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0};

// "Объем 1" .. "Объем 24", one after another.
constexpr std::string_view kVolumePrefix = "Объем ";
// The name helpers write at most two digits, so this limit could not go past 99 without changing
// them.
constexpr int kMaxVolumes = 24;
// Counts bytes, not letters. In UTF-8 the prefix takes 11 bytes (five two-byte letters and a
// space), so names are 12 bytes long up to number 9 and 13 from number 10.
constexpr size_t VolumeNameSize(int n) { return kVolumePrefix.size() + (n >= 10 ? 2 : 1); }
// Builds the names at compile time in one static array, because the views that VolumeName returns
// need characters that outlive the evaluation. Room is reserved for two digits per name; numbers
// 1..9 use one, so the last nine characters stay zero.
constexpr auto kVolumeNameText = [] {
  std::array<char, kMaxVolumes * (kVolumePrefix.size() + 2)> text{};
  size_t at = 0;
  for (int n = 1; n <= kMaxVolumes; ++n) {
    for (char c : kVolumePrefix) text[at++] = c;
    if (n >= 10) text[at++] = static_cast<char>('0' + n / 10);
    text[at++] = static_cast<char>('0' + n % 10);
  }
  return text;
}();
// Finds a name by adding up the sizes of those before it; there are no separators. With UTF-8,
// name 11 starts at 9 * 12 + 13 = 121. The argument must be within 1..kMaxVolumes, or the view
// would reach beyond the text.
constexpr std::string_view VolumeName(int n) {
  size_t at = 0;
  for (int k = 1; k < n; ++k) at += VolumeNameSize(k);
  return {kVolumeNameText.data() + at, VolumeNameSize(n)};
}

// Time, date and error code; then volume N (1..n) at 7 + (N - 1) * width;
// then the sensor state right after the last volume.
template <int N>
consteval std::array<TParameterRow, N + 4> ChannelCounterRows(uint8_t width, uint8_t volumeFormat, uint8_t stateSize) {
  // Keeps every index passed to VolumeName within the generated names; a wrong channel count fails
  // to compile.
  static_assert(N >= 1 && N <= kMaxVolumes);
  std::array<TParameterRow, N + 4> rows{};
  rows[0] = kTimeRow;
  rows[1] = kDateRow;
  rows[2] = kErrorRow;
  // Volume 1 goes to row 3, after the three common rows. With two channels of width 7 the volumes
  // start at bytes 7 and 14, and the sensor state follows at 7 + 2 * 7 = 21.
  for (int v = 1; v <= N; ++v)
    rows[2 + v] = {VolumeName(v), "", volumeFormat, 2, 7 + (v - 1) * width, width, 1, 0, 3, 0, 0, var_type::Double, 1, 0};
  rows[N + 3] = {"Состояние датчиков", "", 3, 1, 7 + N * width, stateSize, 1, 0, 0, 0, 0, var_type::Integer, 1, 0};
  return rows;
}

// Group 0 time and date, 1 error code, 2 the volumes, 3 the sensor state.
template <int N>
consteval std::array<uint8_t, N + 4> ChannelCounterGroups() {
  // The zero initialisation already puts time and date into group 0, so only the later rows are
  // assigned.
  std::array<uint8_t, N + 4> groups{};
  groups[2] = 1;
  // All channels share one group, so selecting several volumes costs no more requests than
  // selecting one.
  for (int v = 1; v <= N; ++v) groups[2 + v] = 2;
  groups[N + 3] = 3;
  return groups;
}

// This meter has no error code row, so its volume starts at byte 6 instead of 7 and is group 1
// instead of 2.
constexpr TParameterRow kPulsarRows[] = {
    kTimeRow,
    kDateRow,
    {"Объем", "", 1, 2, 6, 7, 1, 0, 3, 0, 0, var_type::Double, 1, 0},
};
constexpr uint8_t kPulsarGroups[] = {0, 0, 1};

// The arguments are the width of a volume, its display format and the size of the sensor state.
// The state takes one byte up to six channels, two for 10 and 16, and three for 24.
constexpr auto kPulsar2MRows = ChannelCounterRows<2>(7, 1, 1);
constexpr auto kPulsar4MRows = ChannelCounterRows<4>(7, 1, 1);
constexpr auto kPulsar6MRows = ChannelCounterRows<6>(7, 1, 1);
constexpr auto kPulsar10MRows = ChannelCounterRows<10>(7, 1, 2);
constexpr auto kPulsar16MRows = ChannelCounterRows<16>(7, 1, 2);
// Sixteen channels as in kPulsar16MRows, but five bytes each, so the state moves from byte 119 to
// 7 + 16 * 5 = 87.
constexpr auto kPulsar16PMMRows = ChannelCounterRows<16>(5, 1, 2);
constexpr auto kPulsar24MRows = ChannelCounterRows<24>(5, 2, 3);
// The maps depend on the channel count alone; width, format and state size do not affect the
// grouping.
constexpr auto kPulsar2MGroups = ChannelCounterGroups<2>();
constexpr auto kPulsar4MGroups = ChannelCounterGroups<4>();
constexpr auto kPulsar6MGroups = ChannelCounterGroups<6>();
constexpr auto kPulsar10MGroups = ChannelCounterGroups<10>();
constexpr auto kPulsar16MGroups = ChannelCounterGroups<16>();
constexpr auto kPulsar24MGroups = ChannelCounterGroups<24>();

// The volume is a signed count of litres (value type 3), shown in cubic metres.
constexpr TParameterRow kPulsarMRows[] = {
    kTimeRow,
    kDateRow,
    kErrorRow,
    {"Объем", "", 1, 3, 7, 4, 1, 0, 3, 0, 0, var_type::Double, 0.001, 0},
    {"Напряжение батареи", "", 0, 2, 11, 4, 1, 0, 11, 0, 0, var_type::Double, 1, 0},
    {"Температура прибора", "", 0, 2, 15, 4, 0, 0, 5, 0, 0, var_type::Double, 1, 0},
};
// Time and date come together, while error code, volume, battery voltage and temperature are each
// a request of their own.
constexpr uint8_t kPulsarMGroups[] = {0, 0, 1, 2, 3, 4};

// ---- Heat calculator --------------------------------------------------------

constexpr TParameterRow kPulsarTeploRows[] = {
    kTimeRow,
    kDateRow,
    {"Версия прошивки", "", 3, 1, 6, 2, 1, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Наработка", "", 1, 1, 8, 4, 1, 0, 14, 2, 2, var_type::Integer, 1, 0},
    {"Код ошибки", "", 3, 1, 12, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Температура подающей", "", 0, 2, 14, 5, 1, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Температура обратной", "", 0, 2, 19, 5, 1, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Перепад температур", "", 0, 2, 24, 5, 1, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Мощность", "", 0, 2, 29, 5, 0, 0, 8, 13, 13, var_type::Double, 1, 0},
    {"Энергия", "", 1, 2, 34, 5, 1, 0, 2, 7, 7, var_type::Double, 1, 0},
    {"Объем", "", 1, 2, 39, 5, 1, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Расход", "", 0, 2, 44, 5, 1, 0, 6, 1, 1, var_type::Double, 1, 0},
    {"Имп.вход 1", "", 3, 2, 49, 5, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Имп.вход 2", "", 3, 2, 54, 5, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Имп.вход 3", "", 3, 2, 59, 5, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Имп.вход 4", "", 3, 2, 64, 5, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
};
// Version, running time and error code are separate requests. The eleven readings from byte 14 on,
// five bytes each, share group 4, so selecting any of them requests that group.
constexpr uint8_t kPulsarTeploGroups[] = {0, 0, 1, 2, 3, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4};

// One archive record: nine values, each a request of its own, and the time
// stamp's six parts as group 37.
constexpr TParameterRow kPulsarTeploArchRows[] = {
    {"Температура подающей", "", 0, 2, 0, 5, 1, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Температура обратной", "", 0, 2, 5, 5, 1, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Энергия", "", 1, 2, 10, 5, 1, 0, 2, 7, 7, var_type::Double, 1, 0},
    {"Объем", "", 1, 2, 15, 5, 1, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Имп.вход 1", "", 3, 2, 20, 5, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Имп.вход 2", "", 3, 2, 25, 5, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Имп.вход 3", "", 3, 2, 30, 5, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Имп.вход 4", "", 3, 2, 35, 5, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Время нормальной работы", "", 1, 1, 40, 4, 1, 0, 14, 2, 2, var_type::Integer, 1, 0},
    {"Год", "", 3, 0, 44, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Месяц", "", 3, 0, 45, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"День", "", 3, 0, 46, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Час", "", 3, 0, 47, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Минута", "", 3, 0, 48, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Секунда", "", 3, 0, 49, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
// Matched to the rows by position. The time stamp starts at byte 44 because eight five-byte values
// and a four-byte time counter precede it.
constexpr uint8_t kPulsarTeploArchGroups[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 37, 37, 37, 37, 37, 37};

}  // namespace

// Carries what the whole family shares: the link defaults and the position of the address. The
// concrete water meters below add only a caption, rows and groups, plus a speed where it differs.
constinit const TAdapterClassInfo TPulsarBaseClass = {
    .Name = "TPulsarBase",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TPulsarBase>,
    .Abstract = true,
    .Link = {.Timeout = 8, .Speed = 5},
    .Address = {.At = kAddressByte, .Size = kAddressSize, .Encoding = 0},
};
constinit const TAdapterClassInfo TPulsarClass = {
    .Name = "TPulsar",
    .Parent = &TPulsarBaseClass,
    .Caption = "Счетчик воды Пульсар",
    .Rows = kPulsarRows,
    .Groups = kPulsarGroups,
};
// Rows and map must be generated for the same channel count: with another count the entry for the
// sensor state would fall on a different row.
constinit const TAdapterClassInfo TPulsar2MClass = {
    .Name = "TPulsar2M",
    .Parent = &TPulsarBaseClass,
    .Caption = "Счетчик воды Пульсар-2М",
    .Rows = kPulsar2MRows,
    .Groups = kPulsar2MGroups,
};
constinit const TAdapterClassInfo TPulsar4MClass = {
    .Name = "TPulsar4M",
    .Parent = &TPulsarBaseClass,
    .Caption = "Счетчик воды Пульсар-4М",
    .Rows = kPulsar4MRows,
    .Groups = kPulsar4MGroups,
};
constinit const TAdapterClassInfo TPulsar6MClass = {
    .Name = "TPulsar6M",
    .Parent = &TPulsarBaseClass,
    .Caption = "Счетчик воды Пульсар-6М",
    .Rows = kPulsar6MRows,
    .Groups = kPulsar6MGroups,
};
constinit const TAdapterClassInfo TPulsar10MClass = {
    .Name = "TPulsar10M",
    .Parent = &TPulsarBaseClass,
    .Caption = "Счетчик воды Пульсар-10М",
    .Rows = kPulsar10MRows,
    .Groups = kPulsar10MGroups,
};
constinit const TAdapterClassInfo TPulsar16MClass = {
    .Name = "TPulsar16M",
    .Parent = &TPulsarBaseClass,
    .Caption = "Счетчик воды Пульсар-16М",
    .Rows = kPulsar16MRows,
    .Groups = kPulsar16MGroups,
};
// Reuses the 16M map, since the narrower volumes change only offsets and not the order or number
// of rows.
constinit const TAdapterClassInfo TPulsar16PMMClass = {
    .Name = "TPulsar16PMM",
    .Parent = &TPulsarBaseClass,
    .Caption = "Этажный модуль Пульсар-16РМ-М",
    .Rows = kPulsar16PMMRows,
    .Groups = kPulsar16MGroups,
    .Link = {.Speed = 4},
};
constinit const TAdapterClassInfo TPulsar24MClass = {
    .Name = "TPulsar24M",
    .Parent = &TPulsarBaseClass,
    .Caption = "Приёмный модуль Пульсар-24М",
    .Rows = kPulsar24MRows,
    .Groups = kPulsar24MGroups,
    .Link = {.Speed = 4},
};
// Its constructor sets the speed to 9600 again, which the base already gives.
constinit const TAdapterClassInfo TPulsarMClass = {
    .Name = "TPulsarM",
    .Parent = &TPulsarBaseClass,
    .Caption = "Счетчик воды Пульсар М",
    .Rows = kPulsarMRows,
    .Groups = kPulsarMGroups,
};
// Adds the version byte to what TPulsarBase offers, hence a constructor entry of its own. The
// default goes to byte 4, right after the address, so GetVersion returns 1 for it.
constinit const TAdapterClassInfo TPulsarTeploBaseClass = {
    .Name = "TPulsarTeploBase",
    .Parent = &TPulsarBaseClass,
    .Construct = ConstructAdapter<TPulsarTeploBase>,
    .Abstract = true,
    .Settings = {4, "01"},  // version class "=3"
};
constinit const TAdapterClassInfo TPulsarTeploClass = {
    .Name = "TPulsarTeplo",
    .Parent = &TPulsarTeploBaseClass,
    .Caption = "Тепловычислитель Пульсар",
    .Rows = kPulsarTeploRows,
    .Groups = kPulsarTeploGroups,
};
// Needs its own C++ class for the archive type in byte 6, while the version setting comes from
// TPulsarTeploBase.
constinit const TAdapterClassInfo TPulsarTeploArchClass = {
    .Name = "TPulsarTeploArch",
    .Parent = &TPulsarTeploBaseClass,
    .Construct = ConstructAdapter<TPulsarTeploArch>,
    .Caption = "Тепловычислитель Пульсар архив",
    .Rows = kPulsarTeploArchRows,
    .Groups = kPulsarTeploArchGroups,
    .ArchiveDepth = kArchiveDepth,
    .Archive = true,
};

// The field holds eight BCD digits, but a uint32_t can have ten. The encoding argument 0 has to
// agree with the Address entry of TPulsarBaseClass.
void TPulsarBase::SetAddress(uint32_t value) {
  // The codec keeps the leading digits of a number too long for the field.
  if (!WriteSetting(kAddressByte, 0, kAddressSize, value)) return;
  // Reached only after a successful write, so a refused address leaves the caption as it was.
  UpdateCaption();
}

// Returns the stored choice, not a version number: 1 stands for "=3".
int TPulsarTeploBase::GetVersion() const { return GetSettingsByte(kVersionByte); }

// Returns false and keeps the old choice for a value outside 0..255. Values inside that range are
// stored without checking that such a choice exists.
bool TPulsarTeploBase::SetVersion(int value) { return WriteByteSetting(*this, kVersionByte, value); }

int TPulsarTeploArch::GetArchiveType() const { return GetSettingsByte(kArchiveTypeByte); }

// The same range rule as SetVersion, applied to byte 6.
bool TPulsarTeploArch::SetArchiveType(int value) { return WriteByteSetting(*this, kArchiveTypeByte, value); }
