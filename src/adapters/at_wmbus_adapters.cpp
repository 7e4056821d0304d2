// AT-WMBUS water meters: 37 rows of the 138-byte record the concentrator
// keeps for one meter, all in one request group; the meter's index and serial
// number in the settings block (layout in at_wmbus_adapters.h).
//
// Rows one per line, columns in the order of TParametersAdapter::AddParameter
// (name, code, format, encoding, offset, size, in settings, selected,
// quantity, unit shown, unit device, variant type, scale, counter range), then
// the request-group map, then the class info and the operations.
#include "adapters/at_wmbus_adapters.h"

#include <array>

namespace {

constexpr TParameterRow kAT_WMBUSRows[] = {
    {"Заводской номер накладки", "", 3, 1, 0, 4, 1, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Код производителя", "", 3, 1, 4, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код версии ПО", "", 3, 1, 6, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код модели", "", 3, 1, 7, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Объем", "", 1, 1, 8, 4, 1, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Код ошибки", "", 3, 1, 12, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Номер водосчетчика", "", 3, 1, 14, 4, 1, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Дата/Время накладки", "", 3, 0, 18, 6, 0, 0, 0, 0, 0, var_type::Int64, 1, 0},
    {"День последней записи архива", "", 3, 1, 24, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Месяц последней записи архива", "", 3, 1, 25, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Объем 1", "", 1, 1, 26, 4, 1, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Объем 2", "", 1, 1, 30, 4, 1, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Объем 3", "", 1, 1, 34, 4, 1, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Объем 4", "", 1, 1, 38, 4, 1, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Объем 5", "", 1, 1, 42, 4, 1, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Объем 6", "", 1, 1, 46, 4, 1, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Объем 7", "", 1, 1, 50, 4, 1, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Объем 8", "", 1, 1, 54, 4, 1, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Объем 9", "", 1, 1, 58, 4, 1, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Объем 10", "", 1, 1, 62, 4, 1, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Объем 11", "", 1, 1, 66, 4, 1, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Объем 12", "", 1, 1, 70, 4, 1, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Срок службы батареи", "", 3, 1, 74, 2, 1, 0, 14, 3, 3, var_type::Integer, 1, 0},
    {"Напряжение", "", 0, 1, 76, 3, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Объем обратного потока", "", 1, 1, 79, 3, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время действия обратного потока", "", 1, 1, 82, 4, 1, 0, 14, 0, 0, var_type::LongWord, 1, 0},
    {"Дата/Время обнаружения обратного потока", "", 3, 0, 86, 6, 0, 0, 0, 0, 0, var_type::Int64, 1, 0},
    {"Время действия магнитных полей", "", 1, 1, 92, 4, 1, 0, 14, 0, 0, var_type::LongWord, 1, 0},
    {"Дата/Время обнаружения магнитных полей", "", 3, 0, 96, 6, 0, 0, 0, 0, 0, var_type::Int64, 1, 0},
    {"Время нарушения накладки", "", 1, 1, 102, 4, 1, 0, 14, 0, 0, var_type::LongWord, 1, 0},
    {"Дата/Время нарушения накладки", "", 3, 0, 106, 6, 0, 0, 0, 0, 0, var_type::Int64, 1, 0},
    {"Дата/Время обнаружения утечки воды", "", 3, 0, 112, 6, 0, 0, 0, 0, 0, var_type::Int64, 1, 0},
    {"Дата/Время обнаружения превышения расхода", "", 3, 0, 118, 6, 0, 0, 0, 0, 0, var_type::Int64, 1, 0},
    {"RSSI", "", 3, 1, 124, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"OAFC", "", 3, 1, 126, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Номер пакета", "", 3, 1, 128, 4, 1, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Дата/Время приема пакета", "", 3, 0, 132, 6, 0, 0, 0, 0, 0, var_type::Int64, 1, 0},
};
constexpr std::array<uint8_t, std::size(kAT_WMBUSRows)> kAT_WMBUSGroups{};

constexpr unsigned kConcentratorIndexByte = 0;
constexpr unsigned kConcentratorIndexSize = 2;
constexpr unsigned kSerialNumberByte = 2;

// True when every byte of the field that `data` holds is written "FF" (upper
// case); false at the first other byte and at the first byte past the data.
bool AllBytesFF(std::string_view data, size_t offset, size_t size) {
  for (size_t k = 0; k < size; ++k) {
    const size_t at = 2 * (offset + k);
    if (at + 2 > data.size()) return false;
    if (data[at] != 'F' || data[at + 1] != 'F') return false;
  }
  return true;
}

}  // namespace

constinit const TAdapterClassInfo TAT_WMBUSClass = {
    .Name = "TAT_WMBUS",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TAT_WMBUS>,
    .Caption = "Расходомер AT-WMBUS",
    .Rows = kAT_WMBUSRows,
    .Groups = kAT_WMBUSGroups,
    .Link = {.Timeout = 6, .InterfaceKind = 1},
};

TVariant TAT_WMBUS::DecodeValue(std::string_view data, uint8_t index, uint16_t offset) {
  if (index < kMaxAdapterParameters && AllBytesFF(data, offset, Parameters[index].Size)) return TVariant();
  return TOkv33042SeriesAdapter::DecodeValue(data, index, offset);
}

uint32_t TAT_WMBUS::GetAddress() const { return static_cast<uint32_t>(GetSerialNumber()); }

int TAT_WMBUS::GetConcentratorIndex() const {
  return static_cast<int>(ReadSetting(kConcentratorIndexByte, 1, kConcentratorIndexSize));
}

void TAT_WMBUS::SetConcentratorIndex(int value) {
  WriteSetting(kConcentratorIndexByte, 1, kConcentratorIndexSize, value);
}

int64_t TAT_WMBUS::GetSerialNumber() const { return GetSettingsLongWord(kSerialNumberByte); }

void TAT_WMBUS::SetSerialNumber(uint32_t value) {
  WriteSetting(kSerialNumberByte, 1, 4, value);
  UpdateCaption();
}
