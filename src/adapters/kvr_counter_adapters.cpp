// KVR pulse-counter modules: their counters, time stamps and status words,
// how the controller reaches them and what they keep in the settings block
// (layout in kvr_counter_adapters.h).
//
// Rows one per line, columns in the order of TParametersAdapter::AddParameter
// (name, code, format, encoding, offset, size, in settings, selected,
// quantity, unit shown, unit device, variant type, scale, counter range), then
// the request-group maps, then the class infos, then the accessors. The KVR15
// counters follow one rule and are built from it.
#include "adapters/kvr_counter_adapters.h"

#include <span>

#include "adapters/numbered_rows.h"
#include "adapters/older_instrument_adapters.h"

namespace {

// Serial number group 0, time and date group 1, status group 2, counters group 3.
constexpr TParameterRow kKVR_URows[] = {
    {"Серийный номер", "", 3, 0, 0, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время", "", 3, 0, 4, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата", "", 3, 0, 7, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Статус", "", 3, 1, 10, 4, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Счетчик №1", "", 1, 1, 14, 4, 0, 0, 1, 0, 0, var_type::Double, 1, 0},
    {"Счетчик №2", "", 1, 1, 18, 4, 0, 0, 1, 0, 0, var_type::Double, 1, 0},
    {"Счетчик №3", "", 1, 1, 22, 4, 0, 0, 1, 0, 0, var_type::Double, 1, 0},
    {"Счетчик №4", "", 1, 1, 26, 4, 0, 0, 1, 0, 0, var_type::Double, 1, 0},
};
constexpr uint8_t kKVR_UGroups[] = {0, 1, 1, 2, 3, 3, 3, 3};

// KVR15: the serial number, counters 1..15 of four bytes from offset 2, the status word.
constexpr int kKVR15Counters = 15;
constexpr auto kKVR15CounterNames = NumberedTexts<kKVR15Counters>("Счетчик №");
constexpr auto kKVR15CounterTags = NumberedTexts<kKVR15Counters>("C");
constexpr auto kKVR15Rows = [] {
  std::array<TParameterRow, kKVR15Counters + 2> rows{};
  rows[0] = {"Серийный номер", "SN", 3, 0, 0, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0};
  for (int n = 1; n <= kKVR15Counters; ++n) {
    const auto i = static_cast<size_t>(n - 1);
    rows[static_cast<size_t>(n)] = {kKVR15CounterNames[i], kKVR15CounterTags[i], 1, 1, 2 + 4 * (n - 1), 4, 0, 0, 1,
                                    0, 0, var_type::Integer, 1, 0};
  }
  rows[kKVR15Counters + 1] = {"Код состояния", "КС", 3, 1, 62, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0};
  return rows;
}();

// The KVR2 archive record: flag and counters (the KVR2's own rows), the
// record number, selected from the start, and the six parts of the time stamp.
constexpr TParameterRow kMZQ_CTArchRows[] = {
    {"Флаг", "", 0, 1, 0, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Счетчик №1", "C1", 1, 0, 1, 3, 0, 0, 1, 0, 0, var_type::Integer, 1, 0},
    {"Счетчик №2", "C2", 1, 0, 4, 3, 0, 0, 1, 0, 0, var_type::Integer, 1, 0},
    {"Номер записи", "", 0, 1, 7, 2, 0, 1, 0, 0, 0, var_type::Integer, 1, 0},
    {"Год", "", 3, 0, 9, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Месяц", "", 3, 0, 10, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"День", "", 3, 0, 11, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Час", "", 3, 0, 12, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Минуты", "", 3, 0, 13, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Секунды", "", 3, 0, 14, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
constexpr uint8_t kMZQ_CTArchGroups[] = {1, 1, 1, 0, 37, 37, 37, 37, 37, 37};
constexpr size_t kMZQ_CTRowCount = 3;

constexpr unsigned kKVR_UPasswordByte = 3;
constexpr unsigned kRecordLimitByte = 0;

}  // namespace

constinit const TAdapterClassInfo TKVR_UClass = {
    .Name = "TKVR_U",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TKVR_U>,
    .Caption = "ОКВ 3304.5 KVR U",
    .Rows = kKVR_URows,
    .Groups = kKVR_UGroups,
    .Link = {.Timeout = 10, .Speed = 5},
    .Settings = {1, "01"},  // address 1
    .Address = {.At = 1, .Size = 2},
    .Password = &DefaultMeterPassword,
};
constinit const TAdapterClassInfo TKVR15AdapterClass = {
    .Name = "TKVR15Adapter",
    .Parent = &TKVR8_2AdapterClass,
    .Caption = "ОКВ 3304.5 KVR15",
    .Rows = kKVR15Rows,
    .Groups = kAllGroupZero<kKVR15Counters + 2>,
    .Link = {.Speed = 6},
};
constinit const TAdapterClassInfo TMZQ_CTClass = {
    .Name = "TMZQ_CT",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Caption = "ОКВ 3304.5 KVR2",
    .Rows = std::span(kMZQ_CTArchRows).first<kMZQ_CTRowCount>(),
    .Groups = kAllGroupZero<kMZQ_CTRowCount>,
    .Link = {.Timeout = 18, .Speed = 5},
};
constinit const TAdapterClassInfo TMZQ_CTArchClass = {
    .Name = "TMZQ_CTArch",
    .Parent = &TMZQ_CTClass,
    .Construct = ConstructAdapter<TMZQ_CTArch>,
    .Caption = "ОКВ 3304.5 KVR2 срезы",
    .Rows = kMZQ_CTArchRows,
    .Groups = kMZQ_CTArchGroups,
    .Archive = true,
};

// ---- TKVR_U -----------------------------------------------------------------

void TKVR_U::ApplyDefaultPassword(std::string_view password) {
  WriteMeterPasswordNumber(*this, kKVR_UPasswordByte, password);
}

uint32_t TKVR_U::GetPassword() const { return GetSettingsLongWord(kKVR_UPasswordByte); }

void TKVR_U::SetPassword(uint32_t value) { WriteSetting(kKVR_UPasswordByte, 1, 4, value); }

// ---- TMZQ_CTArch ------------------------------------------------------------

bool TMZQ_CTArch::GetRecordLimit() const { return GetSettingsFlag(kRecordLimitByte); }

void TMZQ_CTArch::SetRecordLimit(bool value) { SetSettingsFlag(kRecordLimitByte, value); }
