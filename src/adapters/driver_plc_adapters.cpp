// Computing drivers and PLC concentrator drivers: what they answer, how the
// controller reaches them and what they keep in the settings block (layout in
// driver_plc_adapters.h).
//
// Rows one per line, columns in the order of TParametersAdapter::AddParameter
// (name, code, format, encoding, offset, size, in settings, selected,
// quantity, unit shown, unit device, variant type, scale, counter range), then
// the request-group maps, then the class infos, then the accessors.
#include "adapters/driver_plc_adapters.h"

#include "adapters/numbered_rows.h"

namespace {

// The sum and the count of its terms, kept by both computing drivers.
constexpr TParameterRow kSumTermsRows[] = {
    {"Сумма", "", 1, 2, 0, 8, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Количество слагаемых", "", 1, 2, 8, 8, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
};
// The offsets continue after the two 8-byte terms, which end at byte 15. With the flag at byte 24
// the sum driver's data are 25 bytes long.
constexpr TParameterRow kSumOwnRows[] = {
    {"Значение параметра", "", 0, 2, 16, 8, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Флаг чтения данных", "", 3, 1, 24, 1, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
};
// The only row here selected from the start: while that selection stands, DataSize gives 8 for the
// selected rows and 24 for all of them.
constexpr TParameterRow kAverageOwnRows[] = {
    {"Среднее значение", "", 0, 2, 16, 8, 1, 1, 0, 0, 0, var_type::Double, 1, 0},
};
// The shared terms come first, so they have row indexes 0 and 1 in both drivers and the driver's
// own rows start at 2. Reordering would break any code that addresses rows by index.
constexpr auto kDriverSumRows = JoinRows(kSumTermsRows, kSumOwnRows);
constexpr auto kDriverAverageRows = JoinRows(kSumTermsRows, kAverageOwnRows);

// Used by both the commutator and the timer; a change to this row affects the two classes.
constexpr TParameterRow kPLCRows[] = {
    {"Регистр", "", 0, 1, 0, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
};

constexpr TSettingsField kSourceAdapterField{.At = 0, .Size = 2};
constexpr unsigned kSourceParameterByte = 2;
// Starts at byte 3 because the source parameter takes the single byte 2.
constexpr TSettingsField kSourceAddressField{.At = 3, .Size = 2};

// The concentrator addresses lie below this field at two bytes each: index 3 takes bytes 6 and 7,
// and an index of 4 would already land on the buffer address.
constexpr TSettingsField kCommutatorBufferField{.At = 8, .Size = 2};
constexpr unsigned kAutoShiftByte = 10;
constexpr TSettingsField kTimerAddressField{.At = 0, .Size = 2};
// Six bytes, one bit per interval, which gives 48 intervals.
constexpr TSettingsField kIntervalMaskField{.At = 2, .Size = 6};

// Does no range check; a negative index would turn into a huge unsigned position, so callers test
// the index first.
constexpr TSettingsField ConcentratorField(int index) {
  return {.At = 2 * static_cast<unsigned>(index), .Size = 2};
}

}  // namespace

// The preset goes to bytes 3 and 4, low byte first: 00 0F is 0x0F00 = 3840. The group map takes
// its size from the joined rows and so follows them.
constinit const TAdapterClassInfo TDriverSumClass = {
    .Name = "TDriverSum",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TDriverSum>,
    .Caption = "Драйвер вычисления суммы",
    .Rows = kDriverSumRows,
    .Groups = kAllGroupZero<kDriverSumRows.size()>,
    .Settings = {kSourceAddressField.At, "000F"},  // address $0F00
};
constinit const TAdapterClassInfo TDriverAverageClass = {
    .Name = "TDriverAverage",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TDriverAverage>,
    .Caption = "Драйвер вычисления среднего значения",
    .Rows = kDriverAverageRows,
    .Groups = kAllGroupZero<kDriverAverageRows.size()>,
};
// The adapter's address is the first concentrator's field, bytes 0 and 1, so setting concentrator
// 0 also changes the adapter's address.
constinit const TAdapterClassInfo TPLCComutatorAdapterClass = {
    .Name = "TPLCComutatorAdapter",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TPLCComutatorAdapter>,
    .Caption = "Коммутатор PLC",
    .Rows = kPLCRows,
    .Groups = kAllGroupZero<1>,
    .Link = {.Timeout = 20, .InterfaceKind = 1, .Speed = 2},
    .Address = ConcentratorField(0),
};
// Twelve F digits fill the six mask bytes, so a new timer has all 48 bits set.
constinit const TAdapterClassInfo TPLCTimerAdapterClass = {
    .Name = "TPLCTimerAdapter",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TPLCTimerAdapter>,
    .Caption = "Таймер PLC",
    .Rows = kPLCRows,
    .Groups = kAllGroupZero<1>,
    .Link = {.Timeout = 20, .InterfaceKind = 1, .Speed = 2},
    .Settings = {kIntervalMaskField.At, "FFFFFFFFFFFF"},  // every interval
    .Address = kTimerAddressField,
};

// ---- TDriverSum, TDriverAverage ----------------------------------------------

uint16_t TDriverSum::GetSourceAdapter() const { return static_cast<uint16_t>(ReadSettingsNumber(kSourceAdapterField)); }
void TDriverSum::SetSourceAdapter(uint16_t value) { WriteSettingsNumber(kSourceAdapterField, value); }
uint8_t TDriverSum::GetSourceParameter() const { return GetSettingsByte(kSourceParameterByte); }
void TDriverSum::SetSourceParameter(uint8_t value) { SetSettingsByte(kSourceParameterByte, value); }
uint16_t TDriverSum::GetSourceAddress() const { return static_cast<uint16_t>(ReadSettingsNumber(kSourceAddressField)); }
void TDriverSum::SetSourceAddress(uint16_t value) { WriteSettingsNumber(kSourceAddressField, value); }

// Reads the same two bytes as TDriverSum, since both drivers share kSourceAdapterField.
uint16_t TDriverAverage::GetSourceAdapter() const {
  return static_cast<uint16_t>(ReadSettingsNumber(kSourceAdapterField));
}
void TDriverAverage::SetSourceAdapter(uint16_t value) { WriteSettingsNumber(kSourceAdapterField, value); }

// ---- TPLCComutatorAdapter ---------------------------------------------------

uint16_t TPLCComutatorAdapter::GetConcentratorAddress(int index) const {
  // A wrong index gives 0, which a caller cannot tell from a stored address of 0.
  if (index < 0 || index >= kPLCConcentrators) return 0;
  return static_cast<uint16_t>(ReadSettingsNumber(ConcentratorField(index)));
}

bool TPLCComutatorAdapter::SetConcentratorAddress(int index, uint16_t value) {
  // Refused before anything is written, so on false both the settings and the caption are
  // unchanged.
  if (index < 0 || index >= kPLCConcentrators) return false;
  WriteSettingsNumber(ConcentratorField(index), value);
  // Comes after the write so that the caption is refreshed with the new address already in the
  // settings.
  UpdateCaption();
  return true;
}

uint16_t TPLCComutatorAdapter::GetBufferAddress() const {
  return static_cast<uint16_t>(ReadSettingsNumber(kCommutatorBufferField));
}
void TPLCComutatorAdapter::SetBufferAddress(uint16_t value) { WriteSettingsNumber(kCommutatorBufferField, value); }
// The stored sense is reversed: byte 0 means the flag is on, and any other value, not just the FF
// written by the setter, means off.
bool TPLCComutatorAdapter::GetAutoShiftFlag() const { return GetSettingsByte(kAutoShiftByte) == 0; }
void TPLCComutatorAdapter::SetAutoShiftFlag(bool value) { SetSettingsByte(kAutoShiftByte, value ? 0x00 : 0xFF); }

// ---- TPLCTimerAdapter -------------------------------------------------------

uint16_t TPLCTimerAdapter::GetConcentratorAddress() const {
  return static_cast<uint16_t>(ReadSettingsNumber(kTimerAddressField));
}

void TPLCTimerAdapter::SetConcentratorAddress(uint16_t value) {
  WriteSettingsNumber(kTimerAddressField, value);
  // As in the commutator, the caption is refreshed only once the new address is stored.
  UpdateCaption();
}

uint64_t TPLCTimerAdapter::GetIntervalMask() const { return ReadSettingsNumber(kIntervalMaskField); }
// Bits 0 to 47 have room in the field. The result of the write is handed on to the caller, unlike
// in the address setters.
bool TPLCTimerAdapter::SetIntervalMask(uint64_t mask) { return WriteSettingsNumber(kIntervalMaskField, mask); }
