// Drivers that switch channels and outputs: what they answer, how the
// controller reaches them and what they keep in the settings block (layout in
// io_driver_adapters.h).
//
// Rows one per line, columns in the order of TParametersAdapter::AddParameter
// (name, code, format, encoding, offset, size, in settings, selected,
// quantity, unit shown, unit device, variant type, scale, counter range), then
// the request-group maps, then the class infos, then the accessors.
#include "adapters/io_driver_adapters.h"

#include "adapters/numbered_rows.h"

namespace {

// Offsets run on without a gap: six four-byte values fill bytes 0..23 and the status follows at
// 24. A row put in between shifts all later offsets; the group map takes its length from this
// table.
constexpr TParameterRow kIUVVRows[] = {
    {"Вывод 1", "", 0, 1, 0, 4, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Вывод 2", "", 0, 1, 4, 4, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Ввод 1", "", 0, 1, 8, 4, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Ввод 2", "", 0, 1, 12, 4, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Ввод 3", "", 0, 1, 16, 4, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Ввод 4", "", 0, 1, 20, 4, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Статус", "", 0, 1, 24, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
};

constexpr TParameterRow kVB33Rows[] = {
    {"Статус", "", 0, 1, 0, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
};

constexpr TParameterRow kJVRows[] = {
    {"Регистр", "", 0, 0, 0, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
// Longer than the table; the controller reads only the first entry.
constexpr uint8_t kJVGroups[] = {0, 0, 0, 0};

constexpr TParameterRow kJVTRows[] = {
    {"Состояние нагревателя", "", 0, 1, 0, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Температура", "t", 0, 1, 1, 4, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
};

// TIUVV
constexpr unsigned kModeByte = 0;
// Serves both as the mask and as the largest value SetMemoryType accepts.
constexpr uint8_t kMemoryTypeBits = 0x03;
// The count sits above the two memory type bits: $22 is type 2 with 8 switchings, since $22 >> 2 =
// 8.
constexpr unsigned kSwitchCountShift = 2;
// The largest number the six remaining bits can hold; 63 << 2 = $FC still fits the byte.
constexpr int kMaxSwitchCount = 63;
constexpr TSettingsField kYearMemoryField{.At = 1, .Size = 3};
// The low byte comes first: the default digits "000F" stand for $0F00.
constexpr TSettingsField kDayMemoryField{.At = 4, .Size = 2};
constexpr unsigned kFirstOutputByte = 6;
constexpr unsigned kFirstInputByte = 8;
// A character position, not a byte number: byte 12 begins at character 2 * 12.
constexpr size_t kAutoModeChar = 24;

// TVB33
constexpr int kVB33Channels = 4;
constexpr TSettingsField kVB33BufferField{.At = 4, .Size = 2};
constexpr unsigned kVB33PauseByte = 6;

// TJV, TJVT
constexpr unsigned kJVOutputByte = 0;
// Months are stored as plain numbers, so October is the digits "0A". The on month may be greater
// than the off month, as in the default, because the heating season runs over the new year.
constexpr unsigned kJVOnMonthByte = 1;
constexpr unsigned kJVOffMonthByte = 2;
// Byte 0 is the input here, while in TJV the same byte is the output.
constexpr unsigned kJVTInputByte = 0;
constexpr unsigned kJVTOutputByte = 1;
constexpr unsigned kJVTModeByte = 2;
constexpr unsigned kInverseBit = 0;
constexpr unsigned kCoolingBit = 1;
constexpr TSettingsField kOnThresholdField{.At = 3, .Size = 4};
constexpr TSettingsField kOffThresholdField{.At = 7, .Size = 4};

// Has to run before a cast to uint8_t, which would keep only the low eight bits and turn 256 into
// 0.
bool IsByte(int value) { return value >= 0 && value <= 0xFF; }

}  // namespace

// The 26 digits fill bytes 0..12 in layout order: 22, 001800, 000F, two output bytes, four input
// bytes, 00. Moving a field means rearranging this text as well.
constinit const TAdapterClassInfo TIUVVClass = {
    .Name = "TIUVV",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TIUVV>,
    .Caption = "Интегрированное устройство ввода-вывода",
    .Rows = kIUVVRows,
    .Groups = kAllGroupZero<std::size(kIUVVRows)>,
    .Link = {.Timeout = 40, .Speed = 5},
    // EPROM, 8 switchings a day; yearly record at $1800, daily at $0F00; no
    // outputs, no inputs; automatic mode on.
    .Settings = "22001800000FFFFFFFFFFFFF00",
};
// The settings text starts at byte 4, so this entry gives no channel codes (bytes 0..3) and no
// pause (byte 6).
constinit const TAdapterClassInfo TVB33Class = {
    .Name = "TVB33",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TVB33>,
    .Caption = "Коммутатор VB33",
    .Rows = kVB33Rows,
    .Groups = kAllGroupZero<1>,
    .Link = {.Timeout = 40, .Speed = 5},
    .Settings = {kVB33BufferField.At, "000F"},  // buffer address $0F00
};
constinit const TAdapterClassInfo TJVClass = {
    .Name = "TJV",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TJV>,
    .Caption = "ОКВ 3304.2LK JV",
    .Rows = kJVRows,
    .Groups = kJVGroups,
    .Link = {.Timeout = 10, .Speed = 5},
    .Settings = "FF0A05",  // the controller's output, on in October, off in May
};
constinit const TAdapterClassInfo TJVTClass = {
    .Name = "TJVT",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TJVT>,
    .Caption = "ОКВ 3304.2LK JVT",
    .Rows = kJVTRows,
    .Groups = kAllGroupZero<std::size(kJVTRows)>,
    .Link = {.Timeout = 18, .Speed = 5},
};

std::optional<uint8_t> AdapterReferenceByte(int value) {
  // Tested first because IsByte refuses negative numbers. 255 passes the range check and is stored
  // as the same byte, so -1 and 255 both mean none, while 256 gives nullopt.
  if (value == kNoAdapter) return uint8_t{0xFF};
  if (!IsByte(value)) return std::nullopt;
  return static_cast<uint8_t>(value);
}

int AdapterReferenceOf(uint8_t stored) { return stored == 0xFF ? kNoAdapter : stored; }

namespace {

// Writes adapter references to consecutive bytes from `first`: all or none.
template <size_t N>
bool SetReferences(TOkv33042SeriesAdapter& a, unsigned first, const int (&values)[N]) {
  // Converted values wait here until the last one has passed, so a refusal leaves the settings as
  // they were: outputs 3 and 300 return false with byte 6 unchanged.
  uint8_t bytes[N];
  for (size_t i = 0; i < N; ++i) {
    const auto b = AdapterReferenceByte(values[i]);
    if (!b) return false;
    bytes[i] = *b;
  }
  for (size_t i = 0; i < N; ++i) a.SetSettingsByte(first + static_cast<unsigned>(i), bytes[i]);
  return true;
}

}  // namespace

// ---- TIUVV ------------------------------------------------------------------

int TIUVV::GetMemoryType() const { return GetSettingsByte(kModeByte) & kMemoryTypeBits; }

bool TIUVV::SetMemoryType(int value) {
  if (value < 0 || value > kMemoryTypeBits) return false;
  // Clears only bits 0..1, so the switching count survives: $22 with type 1 becomes $21, still 8
  // switchings.
  const auto kept = static_cast<uint8_t>(GetSettingsByte(kModeByte) & ~kMemoryTypeBits);
  SetSettingsByte(kModeByte, static_cast<uint8_t>(kept | value));
  return true;
}

int TIUVV::GetMaxSwitchCount() const { return GetSettingsByte(kModeByte) >> kSwitchCountShift; }

bool TIUVV::SetMaxSwitchCount(int value) {
  if (value < 0 || value > kMaxSwitchCount) return false;
  // The opposite mask to SetMemoryType: the type stays and the old count goes. The shift binds
  // tighter than the "or", so 10 switchings on $22 give $02 | $28 = $2A.
  const auto kept = static_cast<uint8_t>(GetSettingsByte(kModeByte) & kMemoryTypeBits);
  SetSettingsByte(kModeByte, static_cast<uint8_t>(kept | value << kSwitchCountShift));
  return true;
}

int TIUVV::GetMemoryAddress() const { return static_cast<int>(ReadSettingsNumber(kYearMemoryField)); }
bool TIUVV::SetMemoryAddress(int value) {
  // The sign is tested first, since a negative int cast to uint64_t becomes a huge number. The
  // upper limit, $FFFFFF for three bytes, is left to WriteSettingsNumber, whose result is passed
  // on.
  return value >= 0 && WriteSettingsNumber(kYearMemoryField, static_cast<uint64_t>(value));
}
int TIUVV::GetDayMemoryAddress() const { return static_cast<int>(ReadSettingsNumber(kDayMemoryField)); }
bool TIUVV::SetDayMemoryAddress(int value) {
  return value >= 0 && WriteSettingsNumber(kDayMemoryField, static_cast<uint64_t>(value));
}

int TIUVV::GetOutputAdapter(int index) const {
  // Guards the subtraction below: index 0 would otherwise address the byte before the outputs.
  // Outputs 1 and 2 are bytes 6 and 7.
  if (index < 1 || index > 2) return kNoAdapter;
  return AdapterReferenceOf(GetSettingsByte(kFirstOutputByte + static_cast<unsigned>(index - 1)));
}

bool TIUVV::SetOutputAdapters(int output1, int output2) {
  // The braces make an array whose length sets how many bytes are written. Both outputs are always
  // replaced; to change one, pass the getter's value for the other, as -1 is stored back as FF.
  return SetReferences(*this, kFirstOutputByte, {output1, output2});
}

int TIUVV::GetInputAdapter(int index) const {
  if (index < 1 || index > 4) return kNoAdapter;
  return AdapterReferenceOf(GetSettingsByte(kFirstInputByte + static_cast<unsigned>(index - 1)));
}

bool TIUVV::SetInputAdapters(int input1, int input2, int input3, int input4) {
  return SetReferences(*this, kFirstInputByte, {input1, input2, input3, input4});
}

// Compares the digits themselves, so any text other than "00" reads as off; the setter writes "01"
// for off.
bool TIUVV::GetAutoMode() const { return GetSettingsDigits(kAutoModeChar, 2) == "00"; }
void TIUVV::SetAutoMode(bool value) { SetSettingsDigits(kAutoModeChar, value ? "00" : "01"); }

// ---- TVB33 ------------------------------------------------------------------
// The settings text holds only hex digits, so every byte reads as a number.

int TVB33::GetChannelCode(int channel) const {
  // A channel that is off returns 255, its stored code, and not -1; these bytes are not adapter
  // references, and -1 is kept for a wrong channel number.
  if (channel < 1 || channel > kVB33Channels) return -1;
  return GetSettingsByte(static_cast<unsigned>(channel - 1));
}

bool TVB33::SetChannelFlags(int code1, int code2, int code3, int code4) {
  const int codes[kVB33Channels] = {code1, code2, code3, code4};
  // All four codes are checked before the first is written, so a refused call changes no channel.
  for (int c : codes)
    if (!IsByte(c)) return false;
  for (unsigned k = 0; k < kVB33Channels; ++k) SetSettingsByte(k, static_cast<uint8_t>(codes[k]));
  return true;
}

int TVB33::GetBufferAddress() const { return static_cast<int>(ReadSettingsNumber(kVB33BufferField)); }
bool TVB33::SetBufferAddress(int value) {
  return value >= 0 && WriteSettingsNumber(kVB33BufferField, static_cast<uint64_t>(value));
}

int TVB33::GetPause() const { return GetSettingsByte(kVB33PauseByte); }

// Takes units of 50 ms, not milliseconds: 20 means one second and 255, the largest, 12750 ms.
bool TVB33::SetPause(int value) {
  if (!IsByte(value)) return false;
  SetSettingsByte(kVB33PauseByte, static_cast<uint8_t>(value));
  return true;
}

// ---- TJV --------------------------------------------------------------------

int TJV::GetOutputAdapter() const { return AdapterReferenceOf(GetSettingsByte(kJVOutputByte)); }
// Passing -1 or 255 selects the controller's own output.
bool TJV::SetOutputAdapter(int value) { return SetReferences(*this, kJVOutputByte, {value}); }
int TJV::GetOnMonth() const { return GetSettingsByte(kJVOnMonthByte); }

bool TJV::SetOnMonth(int value) {
  if (!IsByte(value)) return false;
  SetSettingsByte(kJVOnMonthByte, static_cast<uint8_t>(value));
  return true;
}

int TJV::GetOffMonth() const { return GetSettingsByte(kJVOffMonthByte); }

bool TJV::SetOffMonth(int value) {
  if (!IsByte(value)) return false;
  SetSettingsByte(kJVOffMonthByte, static_cast<uint8_t>(value));
  return true;
}

// ---- TJVT -------------------------------------------------------------------

int TJVT::GetInputAdapter() const { return AdapterReferenceOf(GetSettingsByte(kJVTInputByte)); }
bool TJVT::SetInputAdapter(int value) { return SetReferences(*this, kJVTInputByte, {value}); }
int TJVT::GetOutputAdapter() const { return AdapterReferenceOf(GetSettingsByte(kJVTOutputByte)); }
bool TJVT::SetOutputAdapter(int value) { return SetReferences(*this, kJVTOutputByte, {value}); }
bool TJVT::GetInverseControl() const { return GetSettingsBit(kJVTModeByte, kInverseBit); }
void TJVT::SetInverseControl(bool value) { SetSettingsBit(kJVTModeByte, kInverseBit, value); }
// The bit stands for cooling, so getter and setter both negate it: SetHeating(true) clears bit 1
// and leaves the inverse control bit alone.
bool TJVT::GetHeating() const { return !GetSettingsBit(kJVTModeByte, kCoolingBit); }
void TJVT::SetHeating(bool value) { SetSettingsBit(kJVTModeByte, kCoolingBit, !value); }
uint32_t TJVT::GetOnThreshold() const { return static_cast<uint32_t>(ReadSettingsNumber(kOnThresholdField)); }
// The result can be ignored: a uint32_t cannot exceed the four-byte field.
void TJVT::SetOnThreshold(uint32_t value) { WriteSettingsNumber(kOnThresholdField, value); }
uint32_t TJVT::GetOffThreshold() const { return static_cast<uint32_t>(ReadSettingsNumber(kOffThresholdField)); }
void TJVT::SetOffThreshold(uint32_t value) { WriteSettingsNumber(kOffThresholdField, value); }
