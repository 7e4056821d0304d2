/*
 * Converts the base configuration image, a text of two hex digits per byte, to the object's fields
 * and back, and works out archive sizes from those fields. Both directions go through
 * BaseFieldTable, so a layout change there reaches parsing and building alike. ParseImageText
 * makes its refusing checks first, then fills the header fields, the poll times, the adapters, the
 * modem block and the password. BuildImageText starts from an image of zeros and writes each
 * checksum after the bytes it covers. The size methods use the current adapter list, so their
 * answers change as adapters are added or removed.
 */
#include "editions/okv33042_eprom.h"

#include <algorithm>
#include <cmath>

#include "adapters/series_adapter.h"
#include "common/hex_text.h"
#include "controller/checksums.h"
#include "controller/custom_okv.h"
#include "controller/date_time.h"
#include "controller/value_codec.h"

// Each row is offset, size in bytes and value type; type 0 is BCD. The adapter rows give the
// addresses of record 0, and record i lies 32i further on. The settings end at 262 + 21 = 283,
// where the mask starts, and the mask ends at 288, which fills the 32 bytes of a record exactly.
constinit const std::array<TBaseFieldDesc, kBaseFieldCount> BaseFieldTable = {{
    {0, 2, 1},       // serial number
    {2, 1, 1},       // network address
    {3, 1, 1},       // archive memory code
    {4, 2, 1},       // archive record count
    {6, 2, 1},       // always 0
    {8, 1, 0},       // header byte 8
    {9, 1, 1},       // polls per hour and flag
    {10, 2, 1},      // archive record length
    {12, 1, 1},      // channel 1
    {13, 1, 1},      // auxiliary channel
    {14, 1, 1},      // adapter count
    {255, 1, 1},     // header checksum
    {15, 1, 0},      // poll-time table (2i hour, 2i + 1 minute)
    {256, 1, 1},     // adapter record byte 0 (32i per record)
    {257, 1, 1},     // record byte 1
    {258, 1, 1},     // record byte 2
    {259, 1, 1},     // record byte 3
    {260, 1, 1},     // record byte 4
    {261, 1, 1},     // record byte 5
    {262, 21, 9},    // settings block, copied as text
    {283, 5, 1},     // selection mask
    {4352, 1, 1},    // adapter area checksum
    {4480, 3711, 1}, // unused
    {8191, 1, 1},    // unused
    {4360, 1, 0},    // early transitions (3k + 0, 1, 2: month, day, hour)
}};

namespace {

// Row numbers of BaseFieldTable, so both must change together. Rows 22 and 23 are the unused
// ranges and have no name here, which is why kTransitions jumps to 24.
enum Field {
  kSerialNumber = 0,
  kNetAddress = 1,
  kArchiveMemoryCode = 2,
  kArchiveRecordCount = 3,
  kReserved6 = 4,
  kHeaderByte8 = 5,
  kPollsPerHour = 6,
  kRecordLength = 7,
  kChannel1 = 8,
  kAuxChannel = 9,
  kAdapterCount = 10,
  kHeaderChecksum = 11,
  kPollTime = 12,
  kRecordType = 13,
  kRecordNetAddr = 14,
  kRecordChannel = 15,
  kRecordLink = 16,
  kRecordTimeout = 17,
  kRecordRetries = 18,
  kRecordSettings = 19,
  kRecordMask = 20,
  kAdapterChecksum = 21,
  kTransitions = 24,
};

constexpr int kHeaderEnd = 255;         // the header checksum's own byte
constexpr int kAdapterAreaStart = 256;
constexpr int kAdapterAreaEnd = 4350;   // last byte the adapter checksum covers
// The password takes bytes 4353 to 4359, the transitions 4360 to 4365 and the BCD value 4366 and
// 4367. All of them lie outside the ranges of both checksums, so a change there needs no new sum.
constexpr int kPasswordOffset = 4353;
constexpr int kPasswordLength = 7;
constexpr int kHeaderBcdOffset = 4366;
constexpr int kRecordSize = 32;

const char kHeaderChecksumError[] = "Неверная контрольная сумма конфигурации";
// Differs from the header's text only by the exclamation mark, which is what tells a damaged
// adapter area from a refused header.
const char kAdapterChecksumError[] = "Неверная контрольная сумма конфигурации!";
const char kImageSizeError[] = "Неверный размер конфигурации";
const char kImageFormatError[] = "Некорректный формат конфигурации";

// A byte that is missing or not hex reads as 0, so a caller that must tell the two apart has to
// check the text beforehand.
uint8_t ByteOf(std::string_view image, int k) {
  const auto b = hex::ByteAt(image, static_cast<size_t>(k));
  return b ? *b : 0;
}

// A field value as an integer; undecodable values count as `fallback`.
long long FieldInt(long double value, long long fallback = 0) {
  // Must come before the cast, as converting an infinity or NaN to an integer is undefined.
  if (!std::isfinite(value) || value == kUndecodableValue) return fallback;
  return static_cast<long long>(std::trunc(value));
}

// Overwrites two digits in place and never extends the text, so the image must already reach past
// byte k.
void PutByte(std::string& image, int k, uint8_t value) {
  const std::string digits = hex::Byte(value);
  image[2 * static_cast<size_t>(k)] = digits[0];
  image[2 * static_cast<size_t>(k) + 1] = digits[1];
}

// A transition from its month, day and hour; 0 when they make no date.
TDateTime TransitionFromImage(std::string_view image, int k) {
  // The fallback of -1 makes an undecodable field fail the date or time check below; a fallback of
  // 0 would pass as a valid hour.
  const long long month = FieldInt(ReadBaseField(image, 3 * k + 0, kTransitions), -1);
  const long long day = FieldInt(ReadBaseField(image, 3 * k + 1, kTransitions), -1);
  const long long hour = FieldInt(ReadBaseField(image, 3 * k + 2, kTransitions), -1);
  const auto date = TryEncodeDate(kEarlyTableYear, static_cast<int>(month), static_cast<int>(day));
  const auto time = TryEncodeTime(static_cast<int>(hour), 0, 0, 0);
  // The image stores no year, so a transition always comes back in kEarlyTableYear, whatever year
  // it had when it was written.
  return date && time ? *date + *time : 0;
}

void TransitionToImage(std::string& image, int k, TDateTime value) {
  // Month 13 makes no date, so an unset transition written this way is read back as 0 by
  // TransitionFromImage.
  int month = 13, day = 13, hour = 13;
  if (value > 0) {
    const TDateParts parts = DecodeDateTime(value);
    month = parts.Month;
    day = parts.Day;
    hour = parts.Hour;
  }
  WriteBaseField(image, 3 * k + 0, kTransitions, month);
  WriteBaseField(image, 3 * k + 1, kTransitions, day);
  WriteBaseField(image, 3 * k + 2, kTransitions, hour);
}

TDateTime DefaultTransition(int month, int hour) {
  const int year = DecodeDateTime(DateTimeNow()).Year;
  return TryEncodeDate(year, month, 25).value_or(0) + TryEncodeTime(hour, 0, 0, 0).value_or(0);
}

}  // namespace

// base is a byte distance added to the row's offset. With base 32 and kRecordNetAddr the byte read
// is 257 + 32 = 289, the network address of the second adapter record.
long double ReadBaseField(std::string_view image, int base, int index) {
  const TBaseFieldDesc& field = BaseFieldTable[static_cast<size_t>(index)];
  return ReadHexValue(image, static_cast<unsigned>(field.Offset + base), field.ValueType,
                      static_cast<unsigned>(field.Size));
}

void WriteBaseField(std::string& image, int base, int index, long double value) {
  const TBaseFieldDesc& field = BaseFieldTable[static_cast<size_t>(index)];
  WriteHexValue(image, static_cast<unsigned>(field.Offset + base), field.ValueType,
                static_cast<unsigned>(field.Size), value);
}

// -------------------------------------------------------------- TOkv33042Eprom

TOkv33042Eprom::TOkv33042Eprom()
    : DevicePassword(StringToHex(DefaultControllerPassword())),
      WinterTime(GetDefaultWinterTime()),
      SummerTime(GetDefaultSummerTime()) {}

// Copies the shared part first; a source of another image class gives only that part. A field
// added to this class must be added here too, or copies will keep their old value of it.
void TOkv33042Eprom::Assign(const TCustomEprom& source) {
  TAdaptersEprom::Assign(source);
  const auto* other = dynamic_cast<const TOkv33042Eprom*>(&source);
  if (other == nullptr || other == this) return;
  ArchiveMemoryCode = other->ArchiveMemoryCode;
  ArchiveRecordCount = other->ArchiveRecordCount;
  HeaderByte8 = other->HeaderByte8;
  Channel1Speed = other->Channel1Speed;
  AdapterCount = other->AdapterCount;
  StoredRecordLength = other->StoredRecordLength;
  PollTimes = other->PollTimes;
  PollTimeFlags = other->PollTimeFlags;
  PollTimeCount = other->PollTimeCount;
  ModemUsed = other->ModemUsed;
  ModemInitDelimiter = other->ModemInitDelimiter;
  ModemInitDelay = other->ModemInitDelay;
  ModemInitText = other->ModemInitText;
  DevicePassword = other->DevicePassword;
  HeaderBcdValue = other->HeaderBcdValue;
  WinterTime = other->WinterTime;
  SummerTime = other->SummerTime;
  Channel1Protocol = other->Channel1Protocol;
  Channel1Format = other->Channel1Format;
  AuxChannelSpeed = other->AuxChannelSpeed;
  AuxChannelProtocol = other->AuxChannelProtocol;
  AuxChannelFormat = other->AuxChannelFormat;
}

int TOkv33042Eprom::GetRecordSize() const {
  const int adapters = static_cast<int>(Adapters.size());
  // Seven fixed bytes, then one byte for every eight adapters begun: nine adapters take two. The
  // fixed part also keeps the divisor in GetRecordCount above zero.
  int size = 7 + (adapters + 7) / 8;
  for (const auto& adapter : Adapters)
    if (const auto* series = dynamic_cast<const TOkv33042SeriesAdapter*>(adapter.get()))
      size += series->DataSize(true);
  return size;
}

// In bytes: memory code 0 gives 27136, code 1 gives 59904.
int TOkv33042Eprom::GetArchiveSize() const { return ArchiveMemoryCode * 32768 + 27136; }

// The division drops a partial record at the end. Without adapters and with memory code 0 it is
// 27136 / 7 = 3876.
int TOkv33042Eprom::GetRecordCount() const { return GetArchiveSize() / GetRecordSize(); }

// An hourly rate takes precedence over the table of poll times: 4 polls per hour make 96 a day,
// whatever the table holds.
int TOkv33042Eprom::GetPollsPerDay() const { return PollsPerHour > 0 ? PollsPerHour * 24 : PollTimeCount; }

TDateTime TOkv33042Eprom::GetDefaultSummerTime() { return DefaultTransition(3, 2); }

TDateTime TOkv33042Eprom::GetDefaultWinterTime() { return DefaultTransition(10, 3); }

// DecodePassword applies the same ScramblePassword to get back, so the pair works only while that
// function undoes itself. Input past seven bytes is cut off.
void TOkv33042Eprom::EncodePassword(std::string_view Raw7, std::string& Hex) {
  Hex = hex::FromBytes(ScramblePassword(Raw7.substr(0, kPasswordLength)));
}

void TOkv33042Eprom::DecodePassword(std::string_view Hex, std::string& Raw7) {
  std::string bytes;
  for (size_t k = 0; k < kPasswordLength; ++k) {
    const auto b = hex::ByteAt(Hex, k);
    if (!b) break;
    bytes += static_cast<char>(*b);
  }
  Raw7 = ScramblePassword(bytes);
}

TOkv33042SeriesAdapter* TOkv33042Eprom::GetSeriesAdapter(int Index) const {
  return dynamic_cast<TOkv33042SeriesAdapter*>(GetAdapter(Index));
}

// False means the text was refused and no field was touched. True means the fields were loaded,
// but result can still carry the adapter checksum error, so callers need to look at both.
bool TOkv33042Eprom::ParseImageText(std::string_view text, TResultCode& result) {
  result = {0, "OK"};
  if (text.size() < 2 * static_cast<size_t>(kBaseImageSize)) {
    result = {1, kImageSizeError};
    return false;
  }
  // Text beyond the base image is ignored, not refused.
  const std::string_view image = text.substr(0, 2 * static_cast<size_t>(kBaseImageSize));
  if (!hex::IsHex(image)) {
    result = {1, kImageFormatError};
    return false;
  }
  // The last check that can refuse the image. It has to stay above the first assignment below,
  // since a refusal must leave the object as it was.
  if (ByteOf(image, kHeaderEnd) != BlockChecksumHex(image, kHeaderEnd)) {
    result = {1, kHeaderChecksumError};
    return false;
  }

  SerialNumber = static_cast<uint16_t>(FieldInt(ReadBaseField(image, 0, kSerialNumber)));
  NetAddress = static_cast<uint8_t>(FieldInt(ReadBaseField(image, 0, kNetAddress)));
  ArchiveMemoryCode = static_cast<uint8_t>(FieldInt(ReadBaseField(image, 0, kArchiveMemoryCode)));
  ArchiveRecordCount = static_cast<uint16_t>(FieldInt(ReadBaseField(image, 0, kArchiveRecordCount)));
  HeaderByte8 = static_cast<uint8_t>(FieldInt(ReadBaseField(image, 0, kHeaderByte8)));
  const uint8_t polls = static_cast<uint8_t>(FieldInt(ReadBaseField(image, 0, kPollsPerHour)));
  // Bit 7 is the flag and the rest the rate: 0x84 is 4 polls per hour with the flag set.
  PollsPerHourFlag = (polls & 0x80) != 0;
  PollsPerHour = polls & 0x7F;
  StoredRecordLength = static_cast<uint16_t>(FieldInt(ReadBaseField(image, 0, kRecordLength)));
  const uint8_t channel1 = static_cast<uint8_t>(FieldInt(ReadBaseField(image, 0, kChannel1)));
  // Bits 0-3 are the speed code, 4-5 the frame format and 7 the protocol: 0x95 gives speed 5,
  // format 1, protocol 1.
  Channel1Speed = channel1 & 0x0F;
  Channel1Format = (channel1 >> 4) & 3;
  Channel1Protocol = (channel1 >> 7) & 1;
  const uint8_t aux = static_cast<uint8_t>(FieldInt(ReadBaseField(image, 0, kAuxChannel)));
  // Bit 6 set or speed code 0 selects the defaults. Building the image again then writes 0x03 in
  // place of the original byte.
  if ((aux & 0x40) != 0 || (aux & 0x0F) < 1) {
    AuxChannelSpeed = 3;
    AuxChannelProtocol = 0;
    AuxChannelFormat = 0;
  } else {
    AuxChannelSpeed = aux & 0x0F;
    AuxChannelFormat = (aux >> 4) & 3;
    AuxChannelProtocol = (aux >> 7) & 1;
  }

  SummerTime = TransitionFromImage(image, 0);
  WinterTime = TransitionFromImage(image, 1);

  AdapterCount = static_cast<int>(FieldInt(ReadBaseField(image, 0, kAdapterCount)));

  // A mismatch is only reported: parsing goes on, and the adapters are loaded from the area as it
  // stands.
  if (ByteOf(image, BaseFieldTable[kAdapterChecksum].Offset) !=
      BlockChecksumHex(image.substr(2 * kAdapterAreaStart), kAdapterAreaEnd - kAdapterAreaStart + 1))
    result = {1, kAdapterChecksumError};

  int lastInUse = -1;
  for (int i = 0; i < kBasePollTimeCount; ++i) {
    const uint8_t v = ByteOf(image, 15 + 2 * i);
    PollTimeFlags[static_cast<size_t>(i)] = v >= 128;
    // The hour is BCD with the flag in bit 7, so 0x92 is 12 o'clock with the flag. An impossible
    // hour or minute leaves -1 in the slot.
    const int hour = (v & 15) + ((v >> 4) & 7) * 10;
    const long long minute = FieldInt(ReadBaseField(image, 2 * i + 1, kPollTime), -1);
    const auto time = TryEncodeTime(hour, static_cast<int>(minute), 0, 0);
    PollTimes[static_cast<size_t>(i)] = time ? *time : -1.0;
    // Midnight is stored as zeros, just like an empty slot, and so does not count as in use.
    if (time && *time != 0) lastInUse = i;
  }
  // With the last time in slot 3 the count is 5; with no time in use it is 1.
  PollTimeCount = lastInUse >= 0 ? lastInUse + 2 : 1;

  // Records beyond the adapter area would overlap its checksum and the password.
  ClearAdapters();
  const int records = std::min(AdapterCount, kBaseMaxAdapters);
  for (int i = 0; i < records; ++i) {
    const int base = kRecordSize * i;
    const int code = static_cast<int>(FieldInt(ReadBaseField(image, base, kRecordType)));
    // A code without a class keeps its record as a plain series adapter, so
    // that saving the image again does not lose it.
    std::unique_ptr<TOkv33042SeriesAdapter> adapter = CreateOlderAdapterOfType(code, this);
    if (!adapter) continue;
    adapter->NetAddr = static_cast<uint8_t>(FieldInt(ReadBaseField(image, base, kRecordNetAddr)));
    const int channel = static_cast<int>(FieldInt(ReadBaseField(image, base, kRecordChannel)));
    // One byte holds both numbers, the channel in the low three bits: 43 is channel 3 behind
    // gateway address 5, as 5 * 8 + 3.
    adapter->Channel = static_cast<uint8_t>(channel % 8);
    adapter->GatewayAddress = channel / 8;
    const int link = static_cast<int>(FieldInt(ReadBaseField(image, base, kRecordLink)));
    // For example 0x53 is speed code 3, frame format 1 and gate type 1.
    adapter->Speed = static_cast<uint8_t>(link & 0x0F);
    adapter->FrameFormat = (link >> 4) & 3;
    adapter->GateType = static_cast<uint8_t>((link >> 6) & 1);
    adapter->Timeout = static_cast<int>(FieldInt(ReadBaseField(image, base, kRecordTimeout)));
    adapter->Retries = static_cast<uint8_t>(FieldInt(ReadBaseField(image, base, kRecordRetries)));
    uint64_t mask = 0;
    const int maskAt = BaseFieldTable[kRecordMask].Offset + base;
    // Lowest byte first: byte k holds mask bits 8k to 8k + 7, which makes 40 bits in the five
    // bytes.
    for (int k = 0; k < BaseFieldTable[kRecordMask].Size; ++k)
      mask |= static_cast<uint64_t>(ByteOf(image, maskAt + k)) << (8 * k);
    adapter->SetParameterMask(mask);
    const TBaseFieldDesc& settings = BaseFieldTable[kRecordSettings];
    adapter->SetSettings(image.substr(2 * static_cast<size_t>(settings.Offset + base), 2 * settings.Size));
    adapter->UpdateCaption();
    Adapters.push_back(std::move(adapter));
  }

  // The block's place depends on the adapter count. It holds the text length, the delimiter, the
  // delay in steps of 50 and then the text; a length of 0 means no modem.
  const int s = ModemInitStart(AdapterCount);
  ModemUsed = s + 2 <= kModemInitLastByte && ByteOf(image, s) != 0;
  if (ModemUsed) {
    // A stored length that runs past the block's last byte is cut to the room left.
    const int length = std::min<int>(ByteOf(image, s), kModemInitLastByte - (s + 3) + 1);
    ModemInitDelimiter = ByteOf(image, s + 1);
    ModemInitDelay = ByteOf(image, s + 2) * 50;
    ModemInitText = length > 0 ? HexToBytes(image.substr(2 * static_cast<size_t>(s + 3), 2 * length)) : "";
  }

  // The image and DevicePassword hold the two opposite forms: the field keeps the scrambled bytes
  // as hex text, and BuildImageText turns them back.
  EncodePassword(HexToBytes(image.substr(2 * kPasswordOffset, 2 * kPasswordLength)), DevicePassword);

  // Negative numbers are stored as 10000 plus the value: 9990 reads as -10, while 5000 is still
  // positive.
  const long long bcd = FieldInt(ReadHexValue(image, kHeaderBcdOffset, 0, 2));
  HeaderBcdValue = static_cast<int>(bcd > 5000 ? bcd - 10000 : bcd);
  return true;
}

// Not a pure read of the object: AdapterCount is set to the number of records written.
std::string TOkv33042Eprom::BuildImageText() {
  std::string image(2 * static_cast<size_t>(kBaseImageSize), '0');
  WriteBaseField(image, 0, kSerialNumber, SerialNumber);
  WriteBaseField(image, 0, kNetAddress, NetAddress);
  WriteBaseField(image, 0, kArchiveMemoryCode, ArchiveMemoryCode);
  WriteBaseField(image, 0, kArchiveRecordCount, ArchiveRecordCount);
  WriteBaseField(image, 0, kReserved6, 0);
  // One BCD byte has room for 0 to 99 only.
  WriteBaseField(image, 0, kHeaderByte8, HeaderByte8 % 100);
  // A rate of 0 writes a zero byte, and the flag is lost with it.
  const int polls = PollsPerHour == 0 ? 0 : ((PollsPerHour & 0x7F) | (PollsPerHourFlag ? 0x80 : 0));
  WriteBaseField(image, 0, kPollsPerHour, polls);
  // Computed from the present adapters; StoredRecordLength, the value last parsed, is not written
  // back.
  WriteBaseField(image, 0, kRecordLength, GetRecordSize() & 0xFFFF);
  WriteBaseField(image, 0, kChannel1, (Channel1Speed & 0x0F) | (Channel1Format & 3) << 4 | (Channel1Protocol & 1) << 7);
  WriteBaseField(image, 0, kAuxChannel,
                 (AuxChannelSpeed & 0x0F) | (AuxChannelFormat & 3) << 4 | (AuxChannelProtocol & 1) << 7);

  TransitionToImage(image, 0, SummerTime);
  TransitionToImage(image, 1, WinterTime);

  // The adapter area holds at most 128 records; more would run into its
  // checksum and the password.
  const int records = std::min<int>(static_cast<int>(Adapters.size()), kBaseMaxAdapters);
  WriteBaseField(image, 0, kAdapterCount, records);

  for (int i = 0; i < kBasePollTimeCount; ++i) {
    const TDateTime time = PollTimes[static_cast<size_t>(i)];
    // Slots at midnight or without a time stay zero, and their flag is not saved.
    if (!(time > 0)) continue;
    // Only the time of day is kept; any whole days are removed. With 12:30 and the flag set the
    // two bytes become 0x92 and 0x30.
    const TDateParts parts = DecodeDateTime(time - std::floor(time));
    PutByte(image, 15 + 2 * i,
            static_cast<uint8_t>(ByteToBcd(parts.Hour) | (PollTimeFlags[static_cast<size_t>(i)] ? 0x80 : 0)));
    WriteBaseField(image, 2 * i + 1, kPollTime, parts.Minute);
  }

  // Must follow the last write below byte 255, including the adapter count and the poll times, or
  // the parser would refuse the image.
  PutByte(image, kHeaderEnd, BlockChecksumHex(image, kHeaderEnd));

  for (int i = 0; i < records; ++i) {
    auto* adapter = dynamic_cast<TOkv33042SeriesAdapter*>(Adapters[static_cast<size_t>(i)].get());
    if (adapter == nullptr) continue;  // a record of zeros
    const int base = kRecordSize * i;
    WriteBaseField(image, base, kRecordType, adapter->TypeCode() & 0xFF);
    WriteBaseField(image, base, kRecordNetAddr, adapter->NetAddr);
    WriteBaseField(image, base, kRecordChannel, (adapter->Channel + adapter->GatewayAddress * 8) & 0xFF);
    WriteBaseField(image, base, kRecordLink,
                   (adapter->Speed + (adapter->FrameFormat & 3) * 16 + adapter->GateType * 64) & 0xFF);
    WriteBaseField(image, base, kRecordTimeout, adapter->Timeout & 0xFF);
    WriteBaseField(image, base, kRecordRetries, adapter->Retries);
    const uint64_t mask = adapter->GetParameterMask();
    const int maskAt = BaseFieldTable[kRecordMask].Offset + base;
    for (int k = 0; k < BaseFieldTable[kRecordMask].Size; ++k)
      PutByte(image, maskAt + k, static_cast<uint8_t>(mask >> (8 * k)));
    adapter->WriteMask();
    const TBaseFieldDesc& settings = BaseFieldTable[kRecordSettings];
    // Settings must be exactly 42 digits; any other length would shift everything behind it in the
    // image.
    image.replace(2 * static_cast<size_t>(settings.Offset + base), 2 * settings.Size, adapter->Settings());
  }
  AdapterCount = records;

  const int s = ModemInitStart(records);
  if (s + 2 <= kModemInitLastByte) {
    if (ModemUsed) {
      const int room = kModemInitLastByte - (s + 3) + 1;
      const int length = std::clamp<int>(static_cast<int>(ModemInitText.size()), 0, std::min(255, room));
      PutByte(image, s, static_cast<uint8_t>(length));
      PutByte(image, s + 1, static_cast<uint8_t>(ModemInitDelimiter));
      // The division drops the remainder, so a delay of 120 is stored as 2 and read back as 100.
      // The largest delay that fits is 255 * 50 = 12750.
      PutByte(image, s + 2, static_cast<uint8_t>(std::clamp(ModemInitDelay / 50, 0, 255)));
      for (int k = 0; k < length; ++k) PutByte(image, s + 3 + k, static_cast<uint8_t>(ModemInitText[static_cast<size_t>(k)]));
    } else {
      // Marks the modem as unused for the parser, which then leaves the other modem fields as they
      // are.
      PutByte(image, s, 0);
    }
  }

  std::string raw;
  DecodePassword(DevicePassword, raw);
  for (int k = 0; k < kPasswordLength; ++k) PutByte(image, kPasswordOffset + k, static_cast<uint8_t>(raw[static_cast<size_t>(k)]));

  if (HeaderBcdValue < 0) HeaderBcdValue += 10000;
  WriteHexValue(image, kHeaderBcdOffset, 0, 2, HeaderBcdValue);

  // Has to come after the adapter records, whose bytes it sums.
  PutByte(image, BaseFieldTable[kAdapterChecksum].Offset,
          BlockChecksumHex(std::string_view(image).substr(2 * kAdapterAreaStart), kAdapterAreaEnd - kAdapterAreaStart + 1));
  return image;
}
