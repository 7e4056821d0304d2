/*
 * Builds an adapter from its class info, keeps its configuration as a fixed-length block of hex
 * digits in Settings_, and turns device answers into values. Defaults are laid on from the topmost
 * class down by ApplyClassChain; answers pass row by row through DecodeValue into a data block.
 * Address, archive depth, flags and request-group mask are all views of the same block, some
 * sharing a byte, so writers change their own digits and keep the rest. The selection lives in the
 * rows and reaches the block's mask only when WriteMask runs.
 */
#include "adapters/series_adapter.h"

#include <algorithm>
#include <bit>
#include <bitset>
#include <cmath>
#include <limits>

#include "adapters/adapter_registry.h"
#include "adapters/meter_passwords.h"
#include "common/code_page.h"
#include "common/hex_text.h"

namespace {

// Byte 20 is shared: bit 7 is the clock flag, bit 4 the radio-modem flag, and bits 0..3 the high
// half of the radio-modem controller number. Its writers must preserve one another's bits.
constexpr unsigned kClockSyncByte = 20;
constexpr unsigned kClockSyncBit = 7;
constexpr unsigned kRadioModemFlagBit = 4;
constexpr unsigned kArchiveDepthByte = 14;

// Compares by subtraction because offset + size could wrap: with offset 4294967295 and size 2 the
// sum would be 1 and look valid. The offset test must come first to keep the subtraction from
// going below zero.
bool FieldInBlock(unsigned offset, unsigned size) {
  return size > 0 && offset < kSettingsBytes && size <= kSettingsBytes - offset;
}

}  // namespace

TOkv33042SeriesAdapter::TOkv33042SeriesAdapter(TAdaptersEprom* eprom, TAdapterClass cls)
    : TParametersAdapter(eprom, cls != nullptr ? cls : &TOkv33042SeriesAdapterClass) {}

void TOkv33042SeriesAdapter::Assign(const TCustomAdapter& source) {
  TParametersAdapter::Assign(source);
  if (&source == this) return;
  // A source outside this series has none of the members below, so only the inherited part is
  // taken from it.
  const auto* other = dynamic_cast<const TOkv33042SeriesAdapter*>(&source);
  if (other == nullptr) return;
  Timeout = other->Timeout;
  Retries = other->Retries;
  NetAddr = other->NetAddr;
  Settings_ = other->Settings_;
  Speed = other->Speed;
  GateType = other->GateType;
  GatewayAddress = other->GatewayAddress;
  FrameFormat = other->FrameFormat;
  InterfaceKind = other->InterfaceKind;
  Route = other->Route;
  Coprocessor = other->Coprocessor;
  // An editing copy of a type that is not described yet must not lose its mask.
  RawParameterMask_ = other->RawParameterMask_;
}

void TOkv33042SeriesAdapter::ApplyClassDefaults() {
  const TAdapterClass cls = ClassType();
  if (cls == nullptr) return;
  ApplyClassChain(cls);
  // Types above 252 travel as 253 with the rest of the code in settings byte 0.
  const int code = RegistryCodeOfClass(cls);
  // Runs after the chain so that no settings patch can overwrite the code. For type 259 the byte
  // becomes 7, stored as 07.
  if (code > kLastPlainTypeCode) SetSettingsByte(0, static_cast<uint8_t>(code - kLastPlainTypeCode));
}

void TOkv33042SeriesAdapter::ApplyClassChain(TAdapterClass cls) {
  // The series class and its roots state nothing: the members start as they say.
  if (cls == nullptr || cls == &TOkv33042SeriesAdapterClass) return;
  // Parents go first, so each class overrides only what it states and inherits the rest.
  ApplyClassChain(cls->Parent);
  const TAdapterClassInfo& info = *cls;
  if (!info.Caption.empty()) Attributes.Caption = std::string(info.Caption);
  if (!info.Rows.empty()) {
    // Rows past the new table are left as a new object has them, not as the parent's.
    for (int i = 0; i < std::clamp(ParamCount, 0, kMaxAdapterParameters); ++i)
      Parameters[static_cast<size_t>(i)] = TAdapterParameter{};
    // Reset only after the loop above, which needs the old count to know which rows to clear.
    ParamCount = 0;
    for (const TParameterRow& row : info.Rows) AppendParameter(row);
  }
  // The values are positional, so their order must follow the members of TLinkDefaults. They hold
  // what the parents left, and the class's own link settings are laid over them.
  TLinkDefaults link{Timeout, Retries, NetAddr, GatewayAddress, FrameFormat,
                     InterfaceKind, Speed, GateType, Route, Coprocessor};
  link = PatchLink(link, info.Link);
  Timeout = link.Timeout;
  Retries = link.Retries;
  NetAddr = link.NetAddr;
  GatewayAddress = link.GatewayAddress;
  FrameFormat = link.FrameFormat;
  InterfaceKind = link.InterfaceKind;
  Speed = link.Speed;
  GateType = link.GateType;
  Route = link.Route;
  Coprocessor = link.Coprocessor;
  const TSettingsPatch& patch = info.Settings;
  if (!patch.Hex.empty() && patch.At < kSettingsBytes) {
    std::string block = Settings_;
    const size_t at = 2 * static_cast<size_t>(patch.At);
    // Clipped to the room left, so the replacement cannot lengthen the block. A patch at byte 1
    // with 02000100 replaces characters 2 to 9 and leaves the others as the parents set them.
    const std::string_view digits = patch.Hex.substr(0, block.size() - at);
    block.replace(at, digits.size(), digits);
    SetSettings(block);
  }
  // The order matters: depth and password are written over the patch, and Finish comes last so
  // that it sees this class's other defaults in place.
  if (info.ArchiveDepth > 0) SetArchiveDepth(info.ArchiveDepth);
  if (info.Password != nullptr) ApplyDefaultPassword(MeterDefaultPassword(*info.Password));
  if (info.Finish != nullptr) info.Finish(*this);
}

// Returns null with a code in result when there is nothing to decode; an error already in result
// is kept untouched.
std::unique_ptr<TOkvDataBlock> TOkv33042SeriesAdapter::ParseAnswer(std::string_view answer, TResultCode& result) {
  if (result.Code != 0) return nullptr;
  long double status = kUndecodableValue;
  // The status is the last whole byte. Rows filling bytes 0..7 leave it at byte 8 of an 18-digit
  // answer; an odd trailing digit is ignored by the division.
  if (answer.size() >= 2) status = ReadHexValue(answer, static_cast<unsigned>(answer.size() / 2 - 1), 1, 1);
  // A status that is not finite must not be cast to int, which is undefined, so it becomes -1 and
  // takes the failure branch.
  const int code = std::isfinite(status) ? static_cast<int>(std::trunc(status)) : -1;
  // Both 0 and 2 count as an answer; the block keeps which one it was in Status. Any other code is
  // reported as 105, whatever its own value.
  if (code != 0 && code != 2) {
    const TResultCode* noAnswer = FindControllerStatus(105);
    MakeResultCode(105, noAnswer != nullptr ? noAnswer->Text : std::string("нет ответа от адаптера"), result);
    return nullptr;
  }
  auto block = std::make_unique<TOkvDataBlock>();
  block->Status = code;
  const int rows = std::clamp(ParamCount, 0, kMaxAdapterParameters);
  block->SetCount(static_cast<uint16_t>(rows));
  for (int i = 0; i < rows; ++i) {
    const auto index = static_cast<uint8_t>(i);
    const int offset = Parameters[index].Offset;
    // A full answer holds the rows at their fixed offsets, so each is decoded whether it is
    // selected or not.
    TVariant value = DecodeValue(answer, index, static_cast<uint16_t>(offset));
    StoreParameterValue(index, value, block->Values[index]);
  }
  return block;
}

// Reads data that holds the selected rows packed together, so the rows' own offsets are not used.
// If only a 3-byte date at offset 3 and a 1-byte status at offset 6 are selected, they are read at
// 0 and 3. No status byte is looked for.
std::unique_ptr<TOkvDataBlock> TOkv33042SeriesAdapter::ParseSelected(std::string_view data) {
  auto block = std::make_unique<TOkvDataBlock>();
  const int rows = std::clamp(ParamCount, 0, kMaxAdapterParameters);
  block->SetCount(static_cast<uint16_t>(rows));
  unsigned position = 0;
  for (int i = 0; i < rows; ++i) {
    const auto index = static_cast<uint8_t>(i);
    if (Parameters[index].Selected != 0) {
      TVariant value = DecodeValue(data, index, static_cast<uint16_t>(position));
      StoreParameterValue(index, value, block->Values[index]);
      position += Parameters[index].Size;
    } else {
      // An unselected row gets an empty value and does not advance the position, which keeps block
      // indexes equal to row indexes.
      StoreParameterValue(index, TVariant(), block->Values[index]);
    }
  }
  return block;
}

std::string TOkv33042SeriesAdapter::GetGroupMap() const {
  const std::span<const uint8_t> groups = ClassGroups(ClassType());
  return std::string(groups.begin(), groups.end());
}

long double TOkv33042SeriesAdapter::GetSettingValue(uint8_t index) const {
  if (index >= kMaxAdapterParameters) return -1;
  const auto& row = Parameters[index];
  // The sign is tested before the offset is cast to unsigned. The result -1 stands for a row that
  // is not a setting.
  if (row.Size == 0 || row.InSettings == 0 || row.Offset < 0) return -1;
  if (!FieldInBlock(static_cast<unsigned>(row.Offset), row.Size)) return -1;
  return ReadHexValue(Settings_, static_cast<unsigned>(row.Offset), row.Encoding, row.Size);
}

void TOkv33042SeriesAdapter::SetSettingValue(uint8_t index, long double value) {
  if (index >= kMaxAdapterParameters) return;
  const auto& row = Parameters[index];
  if (row.Size == 0 || row.InSettings == 0 || row.Offset < 0) return;
  // The result is dropped: a value the field cannot take leaves the block as it was, without
  // notice to the caller.
  WriteSetting(static_cast<unsigned>(row.Offset), row.Encoding, row.Size, value);
}

uint32_t TOkv33042SeriesAdapter::GetAddress() const {
  const TSettingsField field = ClassAddressField(ClassType());
  // A class without an address field of its own is addressed by NetAddr.
  if (field.Size == 0) return NetAddr;
  const long double v = ReadSetting(field.At, field.Encoding, field.Size);
  // Anything negative, not a number or above 32 bits reads as address 0.
  return v >= 0 && v <= std::numeric_limits<uint32_t>::max() ? static_cast<uint32_t>(v) : 0;
}

void TOkv33042SeriesAdapter::SetAddress(uint32_t value) {
  const TSettingsField field = ClassAddressField(ClassType());
  if (field.Size == 0) {
    // Only the low byte is kept: 300 becomes 44, and the caption then shows 44, since it reads the
    // address back.
    NetAddr = static_cast<uint8_t>(value & 0xFF);
  } else {
    // The codec would keep only the leading digits of a number too long for
    // the field, which names another device: such a value is refused whole.
    if (!WriteSettingsNumber(field, value)) return;
  }
  UpdateCaption();
}

void TOkv33042SeriesAdapter::UpdateCaption() {
  static constexpr std::string_view kNumberSign = "№";
  const std::string number = CaptionNumber();
  std::string& caption = Attributes.Caption;
  // Whatever follows the first number sign is replaced, so repeated calls change the number
  // instead of adding another. A caption without the sign gets a space, the sign and the number
  // appended.
  const size_t at = caption.find(kNumberSign);
  if (at == std::string::npos)
    caption += " " + std::string(kNumberSign) + number;
  else
    caption = caption.substr(0, at + kNumberSign.size()) + number;
}

uint64_t TOkv33042SeriesAdapter::GetSelectedParamsMask() const {
  uint64_t mask = 0;
  const int rows = std::clamp(ParamCount, 0, kMaxAdapterParameters);
  for (int i = 0; i < rows; ++i)
    if (Parameters[static_cast<size_t>(i)].Selected != 0) mask |= uint64_t{1} << i;
  return mask;
}

// Turns a mask of rows into a mask of request groups, as ten hex digits with the lowest byte
// first. With the map {1, 1}, mask 3 gives groups value 2 and the text 0200000000. An empty mask
// or map gives all zeros.
std::string TOkv33042SeriesAdapter::ParamMaskToGroupHex(uint64_t mask) const {
  std::string text(10, '0');
  if (mask == 0) return text;
  const std::string map = GetGroupMap();
  if (map.empty()) return text;
  const int highest = 63 - std::countl_zero(mask);
  // Bits for rows beyond the map are ignored, which also keeps the index below inside it.
  const int top = std::min(highest, static_cast<int>(map.size()) - 1);
  uint64_t groups = 0;
  for (int i = 0; i <= top; ++i) {
    if ((mask >> i & 1) == 0) continue;
    const auto group = static_cast<unsigned char>(map[static_cast<size_t>(i)]);
    // A shift by 64 or more is undefined, hence the limit. Only groups 0..39 reach the five bytes
    // written below.
    if (group < 64) groups |= uint64_t{1} << group;
  }
  for (int b = 0; b < 5; ++b) {
    const auto byte = static_cast<uint8_t>(groups >> (8 * b));
    text[static_cast<size_t>(2 * b)] = hex::kDigits[byte >> 4];
    text[static_cast<size_t>(2 * b + 1)] = hex::kDigits[byte & 15];
  }
  return text;
}

std::string TOkv33042SeriesAdapter::MaskToHex(uint64_t mask) const { return ParamMaskToGroupHex(mask); }

void TOkv33042SeriesAdapter::WriteMask() {
  // A type without its rows keeps the request-group bytes it was loaded with.
  if (!IsDescribed()) return;
  const std::string text = MaskToHex(GetSelectedParamsMask());
  // Read before the mask goes in, because a mask's digits may cover the byte holding this flag; it
  // is set again at the end.
  const bool clockSync = GetClockSync();
  const std::string map = GetGroupMap();
  // Groups 0..23 fit three bytes, or 6 digits; a higher one needs all five, or 10. The width
  // follows the type's whole map and not the selection, so deselecting rows also clears their old
  // bits.
  const bool wide = std::any_of(map.begin(), map.end(), [](char c) { return static_cast<unsigned char>(c) > 23; });
  const size_t length = wide ? 10 : 6;
  std::string block = Settings_;
  for (size_t i = 0; i < length && i < text.size(); ++i) block[2 * kGroupMaskByte + i] = text[i];
  SetSettings(block);
  if (clockSync) SetClockSync(true);
}

int TOkv33042SeriesAdapter::PollTime(uint64_t mask) const {
  // One group with Timeout 10 and Retries 3 gives 200 + 1 * 10 * 3 * 50 = 1700; an empty mask
  // gives the bare 200.
  return 200 + RequestGroupCount(mask) * Timeout * Retries * 50;
}

int TOkv33042SeriesAdapter::RequestGroupCount(uint64_t mask) const {
  const std::string map = GetGroupMap();
  // Rows sharing a group are counted once: map {1, 1} with mask 3 gives 1. The 256 bits cover
  // every value a map byte can have.
  std::bitset<256> marked;
  for (size_t i = 0; i < map.size() && i < 64; ++i)
    if ((mask >> i & 1) != 0) marked.set(static_cast<unsigned char>(map[i]));
  return static_cast<int>(marked.count());
}

bool TOkv33042SeriesAdapter::IsArchive() const { return ClassIsArchive(ClassType()); }

// Does nothing here, so a type that keeps a password must override it to have its default stored.
void TOkv33042SeriesAdapter::ApplyDefaultPassword(std::string_view) {}

// Tells whether the type's rows are known. The mask methods depend on it: without rows a selection
// means nothing, and the mask as loaded has to be carried along.
bool TOkv33042SeriesAdapter::IsDescribed() const {
  const TAdapterClass cls = ClassType();
  return cls != nullptr && cls != &TOkv33042SeriesAdapterClass && cls->Described;
}

bool TOkv33042SeriesAdapter::GetClockSync() const { return GetSettingsBit(kClockSyncByte, kClockSyncBit); }

void TOkv33042SeriesAdapter::SetClockSync(bool value) { SetSettingsBit(kClockSyncByte, kClockSyncBit, value); }

int TOkv33042SeriesAdapter::GetArchiveDepth() const {
  return static_cast<int>(ReadSetting(kArchiveDepthByte, 1, 2));
}

// Stored low byte first: 1488 is 05D0 in hex and goes into bytes 14 and 15 as D0 05.
void TOkv33042SeriesAdapter::SetArchiveDepth(int value) { WriteSetting(kArchiveDepthByte, 1, 2, value); }

bool TOkv33042SeriesAdapter::GetUseRadioModemController() const {
  return GetSettingsBit(kClockSyncByte, kRadioModemFlagBit);
}

void TOkv33042SeriesAdapter::SetUseRadioModemController(bool value) {
  SetSettingsBit(kClockSyncByte, kRadioModemFlagBit, value);
}

int TOkv33042SeriesAdapter::GetRadioModemControllerNumber() const {
  // The number is split over two bytes: 165, or A5 in hex, has A in the low half of byte 20 and 5
  // in the high half of byte 19.
  return (GetSettingsByte(20) & 15) * 16 + GetSettingsByte(19) / 16;
}

void TOkv33042SeriesAdapter::SetRadioModemControllerNumber(int16_t n) {
  const uint8_t b20 = GetSettingsByte(20);
  const uint8_t b19 = GetSettingsByte(19);
  // Keeps the upper half of byte 20, where the clock and radio-modem flags are; the next line
  // likewise keeps the lower half of byte 19. Only the low 8 bits of the number are stored, so 256
  // becomes 0.
  SetSettingsByte(20, static_cast<uint8_t>((b20 & 0xF0) | ((n >> 4) & 0x0F)));
  SetSettingsByte(19, static_cast<uint8_t>((b19 & 0x0F) | ((n & 0x0F) * 16)));
}

int64_t TOkv33042SeriesAdapter::GetSettingsBcdNumber() const {
  const long double v = ReadSetting(0, 0, 8);
  // Digits that do not decode give 0, which the caller cannot tell from a stored zero.
  return std::isfinite(v) ? static_cast<int64_t>(v) : 0;
}

uint64_t TOkv33042SeriesAdapter::GetParameterMask() const {
  if (!IsDescribed()) return RawParameterMask_ & kImageParameterMaskBits;
  return GetSelectedParamsMask() & kImageParameterMaskBits;
}

void TOkv33042SeriesAdapter::SetParameterMask(uint64_t mask) {
  // Kept even for a described type; GetParameterMask returns it when there are no rows to hold the
  // selection.
  RawParameterMask_ = mask & kImageParameterMaskBits;
  // The new mask replaces the old selection instead of adding to it.
  ClearSelection();
  const int rows = std::clamp(ParamCount, 0, kMaxAdapterParameters);
  for (int i = 0; i < rows && i < 40; ++i)
    if ((mask >> i & 1) != 0) Parameters[static_cast<size_t>(i)].Selected = 1;
}

int TOkv33042SeriesAdapter::StoredTypeCode() const {
  const int code = RegistryCodeOfClass(ClassType());
  // The code registered for the class wins; TypeCode is asked only when the registry gives none.
  return code > 0 ? code : TypeCode();
}

// Also changes the settings block, so the block must be taken for storing after this call. Type
// 259 puts 07 into settings byte 0 and returns the extended marker 253, while a plain code is
// returned as it is.
uint8_t TOkv33042SeriesAdapter::PrepareTypeByte() {
  const int code = StoredTypeCode();
  if (code > kLastPlainTypeCode) {
    SetSettingsByte(0, static_cast<uint8_t>(code - kLastPlainTypeCode));
    return kExtendedTypeByte;
  }
  return static_cast<uint8_t>(code);
}

bool TOkv33042SeriesAdapter::SetSettings(std::string_view text) {
  // Cut before the check, so characters past the block's end cannot cause a refusal.
  if (text.size() > 2 * kSettingsBytes) text = text.substr(0, 2 * kSettingsBytes);
  if (!hex::IsHex(text)) return false;
  std::string block(text);
  for (char& c : block)
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  // Padding keeps the length constant; SetSettingsByte and GetSettingsFlag index the string
  // relying on it.
  block.resize(2 * kSettingsBytes, '0');
  Settings_ = std::move(block);
  return true;
}

long double TOkv33042SeriesAdapter::ReadSetting(unsigned offset, int encoding, unsigned size) const {
  if (!FieldInBlock(offset, size)) return kUndecodableValue;
  return ReadHexValue(Settings_, offset, encoding, size);
}

bool TOkv33042SeriesAdapter::WriteSetting(unsigned offset, int encoding, unsigned size, long double value) {
  if (!FieldInBlock(offset, size) || !std::isfinite(value)) return false;
  const std::string digits = FormatImageValue(encoding, static_cast<int>(size), value);
  // Digits of any other length would shift every later field, so such a value is refused and the
  // block stays unchanged.
  if (digits.size() != 2 * size || !hex::IsHex(digits)) return false;
  std::string block = Settings_;
  block.replace(2 * offset, digits.size(), digits);
  return SetSettings(block);
}

std::string TOkv33042SeriesAdapter::CaptionNumber() const { return std::to_string(GetAddress()); }

// Unsigned fields go byte by byte: all 64 bits of an eight-byte field, which
// the codec's signed values would not give back.
uint64_t TOkv33042SeriesAdapter::ReadSettingsNumber(const TSettingsField& field) const {
  if (field.Size == 0 || !FieldInBlock(field.At, field.Size)) return 0;
  if (field.Encoding == 1 && field.Size <= 8) {
    uint64_t v = 0;
    // Goes from the highest byte down: bytes E8 03 give 3, then 3 * 256 + 232 = 1000.
    for (unsigned k = field.Size; k-- > 0;) v = v << 8 | GetSettingsByte(field.At + k);
    return v;
  }
  const long double v = ReadSetting(field.At, field.Encoding, field.Size);
  // The upper bound is 2 to the 64th, excluded because casting it would overflow; a value that is
  // not a number fails the comparison and gives 0.
  return v >= 0 && v < 18446744073709551616.0L ? static_cast<uint64_t>(v) : 0;
}

bool TOkv33042SeriesAdapter::WriteSettingsNumber(const TSettingsField& field, uint64_t value) {
  // The size check comes before the first byte is written, so a number too large for the field
  // never leaves it half changed.
  if (field.Size == 0 || !FieldInBlock(field.At, field.Size) || !SettingsFieldHolds(field, value)) return false;
  if (field.Encoding == 1 && field.Size <= 8) {
    for (unsigned k = 0; k < field.Size; ++k, value >>= 8) SetSettingsByte(field.At + k, static_cast<uint8_t>(value & 0xFF));
    return true;
  }
  return WriteSetting(field.At, field.Encoding, field.Size, static_cast<long double>(value));
}

uint32_t TOkv33042SeriesAdapter::GetSettingsLongWord(unsigned first) const {
  const long double v = ReadSetting(first, 1, 4);
  return v >= 0 && v <= 4294967295.0L ? static_cast<uint32_t>(v) : 0;
}

uint8_t TOkv33042SeriesAdapter::GetSettingsByte(unsigned k) const {
  if (k >= kSettingsBytes) return 0;
  const long double v = ReadHexValue(Settings_, k, 1, 1);
  return (v >= 0 && v <= 255) ? static_cast<uint8_t>(v) : 0;
}

void TOkv33042SeriesAdapter::SetSettingsByte(unsigned k, uint8_t value) {
  // An index past the block is ignored silently; GetSettingsByte reads 0 there.
  if (k >= kSettingsBytes) return;
  Settings_[2 * k] = hex::kDigits[value >> 4];
  Settings_[2 * k + 1] = hex::kDigits[value & 15];
}

bool TOkv33042SeriesAdapter::GetSettingsBit(unsigned k, unsigned bit) const {
  return bit < 8 && (GetSettingsByte(k) >> bit & 1) != 0;
}

void TOkv33042SeriesAdapter::SetSettingsBit(unsigned k, unsigned bit, bool value) {
  if (bit >= 8) return;
  uint8_t b = GetSettingsByte(k);
  b = value ? static_cast<uint8_t>(b | (1u << bit)) : static_cast<uint8_t>(b & ~(1u << bit));
  SetSettingsByte(k, b);
}

bool TOkv33042SeriesAdapter::GetSettingsFlag(unsigned k) const {
  if (k >= kSettingsBytes) return false;
  // Looks at the digits themselves: any pair but 00 is on. SetSettingsFlag writes 01, so switching
  // on a flag stored as FF changes its byte.
  return Settings_[2 * k] != '0' || Settings_[2 * k + 1] != '0';
}

void TOkv33042SeriesAdapter::SetSettingsFlag(unsigned k, bool value) { SetSettingsByte(k, value ? 1 : 0); }

std::string TOkv33042SeriesAdapter::GetSettingsChars(unsigned first, unsigned count) const {
  std::string codes;
  for (unsigned k = first; k < first + count && k < kSettingsBytes; ++k) {
    const uint8_t b = GetSettingsByte(k);
    // A zero byte ends the text early; a field filled to its last byte has no terminator and ends
    // by count.
    if (b == 0) break;
    codes.push_back(static_cast<char>(b));
  }
  return ToUtf8(codes, CodePage::Windows1251);
}

bool TOkv33042SeriesAdapter::SetSettingsChars(unsigned first, unsigned count, std::string_view text) {
  if (!FieldInBlock(first, count) || !IsValidUtf8(text)) return false;
  std::string codes;
  // Text longer than the field is cut, not refused, and the characters past the cut are not
  // checked against the code page.
  for (size_t i = 0; i < text.size() && codes.size() < count;) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length of the UTF-8 character, so each one is converted whole.
    const size_t len = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    const std::string_view ch = text.substr(i, len);
    const std::string code = FromUtf8(ch, CodePage::Windows1251);
    // Converting back exposes a character the code page lacks, which would otherwise be stored as
    // something else. A zero is refused because GetSettingsChars would stop at it.
    if (code.size() != 1 || code[0] == '\0' || ToUtf8(code, CodePage::Windows1251) != ch) return false;
    codes += code;
    i += len;
  }
  // Zero padding wipes the tail of a longer earlier text.
  codes.resize(count, '\0');
  std::string block = Settings_;
  block.replace(2 * first, 2 * count, hex::FromBytes(codes));
  return SetSettings(block);
}

std::string TOkv33042SeriesAdapter::GetSettingsDigits(size_t at, size_t count) const {
  // Position and count are in digits here, not bytes; a count running past the end yields what is
  // left.
  return at < Settings_.size() ? Settings_.substr(at, count) : std::string();
}

bool TOkv33042SeriesAdapter::SetSettingsDigits(size_t at, std::string_view digits) {
  // The position is checked first so that the subtraction cannot wrap. Digits that would not fit
  // are refused, never cut.
  if (at > Settings_.size() || digits.size() > Settings_.size() - at || !hex::IsHex(digits)) return false;
  std::string block = Settings_;
  block.replace(at, digits.size(), digits);
  return SetSettings(block);
}

// Adds the groups of rows first..last to an existing mask text, whether or not the rows are
// selected, and keeps the bits already there.
void TOkv33042SeriesAdapter::AddRowGroups(std::string& text, int first, int last) const {
  const std::string map = GetGroupMap();
  for (int row = std::max(first, 0); row <= last && row < static_cast<int>(map.size()); ++row) {
    const auto group = static_cast<unsigned char>(map[static_cast<size_t>(row)]);
    const size_t byte = group / 8;
    // A group beyond the text is skipped, so the caller's text never grows.
    if (2 * byte + 2 > text.size()) continue;
    // Group 9 falls in byte 1 as bit 1, so 000000 becomes 000200. A byte that does not read as hex
    // counts as 0.
    const auto bits = static_cast<uint8_t>(hex::ByteAt(text, byte).value_or(0) | 1u << (group % 8));
    text.replace(2 * byte, 2, hex::Byte(bits));
  }
}
