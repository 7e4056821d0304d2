// The LK controller's image text operations: the hex text of a 3304.2LK
// configuration into its image object and back, and the .map file.
//
// Every address or length that the text itself carries (route, modem-init and
// sender areas, ASDU, block table, analysis program) is checked against the
// text before it is followed; a bad one empties that area, never reads or
// writes past the text.
#include <algorithm>
#include <cmath>
#include <string_view>

#include "adapters/adapter_registry.h"
#include "adapters/series_adapter.h"
#include "common/file_io.h"
#include "common/hex_text.h"
#include "controller/checksums.h"
#include "controller/date_time.h"
#include "controller/editions/image_text.h"
#include "controller/editions/okv33042_lk.h"
#include "controller/editions/okv33042_lk_eprom.h"
#include "controller/value_codec.h"

namespace {

// Each value is an index into the field table that ReadImageField and WriteImageField look up, so
// the numbers have to match the order of LKFieldTable. The fields from kRecordType to kRecordMask
// are offsets for adapter record 0, and those from kDescType to kDescChecksum for descriptor 0;
// callers reach the later ones through a base offset.
enum LKField {
  kSerialNumber = 0,
  kNetAddress = 1,
  kRamPage = 2,
  kEpromPage = 3,
  kFlashPage = 4,
  kBasesUsed = 5,
  kGateway = 6,
  kChannel1 = 7,
  kChannel2 = 8,
  kAdapterCount = 9,
  kHeaderChecksum = 10,
  kPollTime = 11,
  kRecordType = 12,
  kRecordNetAddr = 13,
  kRecordChannel = 14,
  kRecordSpeed = 15,
  kRecordTimeout = 16,
  kRecordRetries = 17,
  kRecordSettings = 18,
  kRecordGroupMask = 19,
  kRecordMask = 20,
  kListChecksum = 21,
  kPassword = 22,
  kTransitions = 23,
  kHeaderBcd = 24,
  kDescType = 25,
  kDescMemory = 26,
  kDescStart = 27,
  kDescDates = 28,
  kDescRecordLength = 29,
  kDescMaxRecords = 30,
  kDescBuffer = 31,
  kDescPeriodCode = 32,
  kDescPeriodUnit = 33,
  kDescMaxAdapters = 34,
  kDescMask = 35,
  kDescChecksum = 36,
  kBaseAreaChecksum = 37,
  kWatchdog = 38,
  kDailyRestart = 39,
  kTechLevel = 40,
};

// Byte 255 holds the checksum of bytes 0 to 254.
constexpr int kHeaderEnd = 255;
constexpr int kDescriptorArea = 256;
// A slot is 47 bytes of fields followed by its own checksum byte.
constexpr int kDescriptorSize = 48;
constexpr int kBaseAreaEnd = 686;    // last byte under the checksum at 687
constexpr int kRecordSize = 32;
// Two bytes per base: the index of its first poll time, then that of its last.
constexpr int kPollRanges = 239;
constexpr int kProgramKind = 640;
constexpr int kSenderHeader = 656;
// Bytes 683 to 686 are the last ones under the base area checksum, so the route address and length
// must be in place before that checksum is computed.
constexpr int kRouteAddress = 683;
constexpr int kRouteLength = 685;
constexpr int kPasswordOffset = 688;
constexpr int kPasswordLength = 7;
constexpr int kChannel3 = 703;
constexpr int kModemFlags = 704;
// Bytes 710 to 713 have two layouts, chosen by bit 5 of the modem flags: the address and length of
// a separate modem-init area, or the inline delay, the inline length and the first bytes of the
// inline text.
constexpr int kInitAddress = 710;
constexpr int kInitLength = 712;
constexpr int kInlineInitText = 712;
constexpr int kInlineInitRoom = 48;  // up to byte 759
constexpr int kAsduAddress = 760;
constexpr int kAsduLength = 762;
// This word overlaps the high byte of the ASDU length word at 762, which fixes the order of the
// writes in BuildImage.
constexpr int kBlockTableAddress = 763;

const char kSizeError[] = "Неверный размер конфигурации";
const char kFormatError[] = "Некорректный формат конфигурации";
const char kHeaderChecksumError[] = "Неверная контрольная сумма конфигурации";
const char kListChecksumError[] = "Неверная контрольная сумма списка приборов";
const char kBaseAreaChecksumError[] = "Неверная контрольная сумма описателей баз";
const char kDescriptorChecksumError[] = "Неверная контрольная сумма описателя базы №";
const char kModemInitChecksumError[] = "Неверная контрольная сумма описателя инициализации модема";
const char kRouteChecksumError[] = "Неверная контрольная сумма описателей маршрутов";
const char kRouteError[] = "Ошибка в описании маршрутов";

using namespace image_text;


// The modem-init area named by words 710 and 712; false when there is none
// or it is damaged (then reported).
bool ParseModemInitArea(TOkv33042LK& device, TOkv33042LKEprom& e, std::string_view text) {
  const int address = WordAt(text, kInitAddress);
  const int length = WordAt(text, kInitLength);
  // Needs AdapterCount and EpromSizeKB of the same image, so the header has to be parsed first. An
  // address that falls among the adapter records or beyond the EPROM counts as no area and is not
  // reported; with 3 adapters it must be at least 96 bytes after the list start.
  if (address < kLKAdapterListAddress + kRecordSize * e.AdapterCount || address > e.EpromSizeKB * 1024) return false;
  // Also fails for a zero length and for an area that runs past the text, so LoadFromImage gets
  // only a block that lies wholly inside the text.
  if (!BlockHolds(text, address, length)) {
    device.SetResult(1, kModemInitChecksumError);
    return false;
  }
  if (e.ModemInitArea)
    e.ModemInitArea->Clear();
  else
    e.ModemInitArea = std::make_unique<TModemInitialization>(address);
  // An object kept from an earlier image still carries its old place, so the offset is set in both
  // cases.
  e.ModemInitArea->ImageOffset = address;
  if (!e.ModemInitArea->LoadFromImage(text, length)) {
    device.SetResult(1, kModemInitChecksumError);
    return false;
  }
  e.ExtendedInitPause = ByteAt(text, 714);
  return true;
}

}  // namespace

// Decodes one table field. BaseOffset moves the field to a repeated record: 32 * i for adapter i,
// 48 * i for descriptor i, and one more per byte of the adapter mask. The object's own table is
// preferred because the place of the list checksum varies with the adapter count. An index outside
// the table gives kUndecodableValue, which ToInt turns into 0.
long double TOkv33042LK::ReadImageField(const std::string& Image, int BaseOffset, int Index) {
  if (Index < 0 || Index >= kLKFieldCount) return kUndecodableValue;
  const TOkv33042LKEprom* e = Eprom();
  const TBaseFieldDesc& field = e != nullptr ? e->FieldTable[static_cast<size_t>(Index)] : LKFieldTable[static_cast<size_t>(Index)];
  return ReadImageValue(Image, static_cast<unsigned>(field.Offset + BaseOffset), field.ValueType,
                        static_cast<unsigned>(field.Size));
}

// The counterpart of ReadImageField with the same table choice and base offset. An index outside
// the table writes nothing.
void TOkv33042LK::WriteImageField(std::string& Image, int BaseOffset, int Index, long double Value) {
  if (Index < 0 || Index >= kLKFieldCount) return;
  const TOkv33042LKEprom* e = Eprom();
  const TBaseFieldDesc& field = e != nullptr ? e->FieldTable[static_cast<size_t>(Index)] : LKFieldTable[static_cast<size_t>(Index)];
  WriteImageValue(Image, static_cast<unsigned>(field.Offset + BaseOffset), field.ValueType,
                  static_cast<unsigned>(field.Size), Value);
}

// ------------------------------------------------------------------- parse

void TOkv33042LK::ParseImage(const std::string& Image, int SkipTail) {
  TOkv33042LKEprom* e = Eprom();
  // Stays true on each early return below and is cleared only after the header, adapter list and
  // base area checksums have passed. Later errors are reported through SetResult but do not reject
  // the image.
  ImageRejected = true;
  if (e == nullptr) {
    SetResult(204, "Конфигурация неверная!");
    return;
  }
  std::string_view text = Image;
  // Digits beyond the full image size are ignored by the parse, though ImageCrc further down is
  // still taken over the whole text passed in.
  if (text.size() > 2 * static_cast<size_t>(kLKImageSize)) text = text.substr(0, 2 * static_cast<size_t>(kLKImageSize));
  // A text that is not hex or too short for the header and tail is refused
  // before anything of the object changes.
  if (text.size() % 2 != 0 || !hex::IsHex(text)) {
    SetResult(1, kFormatError);
    return;
  }
  if (ByteCount(text) < kLKAdapterListAddress) {
    SetResult(1, kSizeError);
    return;
  }

  // A text cut inside its adapter list (a short .map file) is refused whole
  // as well: the list cannot be checked and nothing of the object changes.
  const bool headerHolds = ByteAt(text, kHeaderEnd) == ChecksumOf(text, 0, kHeaderEnd);
  // The count is read straight from the text because the object must not change yet, and it is
  // believed only when the header checksum holds. The extra 1 is the checksum byte behind the
  // list: 3 declared adapters need 97 bytes from the list start.
  const int declared = ByteAt(text, 14);
  if (headerHolds && declared > 0 && ByteCount(text) < kLKAdapterListAddress + kRecordSize * declared + 1) {
    SetResult(1, kSizeError);
    return;
  }

  // Success is assumed from here on and each later failure overwrites it, so when several areas
  // are damaged the caller sees the last one reported.
  SetResult(0, "OK");
  e->ImageCrc = Crc32Update(0, Image.data(), Image.size());

  if (!headerHolds) {
    SetResult(1, kHeaderChecksumError);
    return;
  }
  // ReadImageField takes a std::string, so the shortened text is copied once; direct byte reads go
  // on using the view.
  const std::string image(text);

  e->SerialNumber = static_cast<uint16_t>(ToInt(ReadImageField(image, 0, kSerialNumber)));
  e->NetAddress = static_cast<uint8_t>(ToInt(ReadImageField(image, 0, kNetAddress)));
  const int channel1 = ToInt(ReadImageField(image, 0, kChannel1));
  // Splits what ChannelByte packs: bits 0-3 speed, bits 4-5 format, bit 7 protocol. 0x95 gives
  // speed 5, format 1, protocol 1.
  e->Channel1Speed = static_cast<uint8_t>(channel1 & 15);
  e->Channel1Format = channel1 >> 4 & 3;
  e->Channel1Protocol = channel1 >> 7 & 1;
  const int channel2 = ToInt(ReadImageField(image, 0, kChannel2));
  e->Channel2Speed = channel2 & 15;
  e->Channel2Format = channel2 >> 4 & 3;
  e->Channel2Protocol = channel2 >> 7 & 1;
  const int channel3 = ByteAt(text, kChannel3);
  // With bit 6 set the other bits are ignored and fixed settings apply. BuildImage writes byte 703
  // from these three values, so such an image is rebuilt with 0x05 there.
  if ((channel3 & 0x40) != 0) {
    e->AuxChannelSpeed = 5;
    e->AuxChannelProtocol = 0;
    e->AuxChannelFormat = 0;
  } else {
    e->AuxChannelSpeed = channel3 & 15;
    e->AuxChannelFormat = channel3 >> 4 & 3;
    e->AuxChannelProtocol = channel3 >> 7 & 1;
  }
  e->RamSizeKB = TopPageToKBytes(ToInt(ReadImageField(image, 0, kRamPage)));
  // Has to be known before the routes and the modem-init area are parsed, since both compare their
  // address with this size.
  e->EpromSizeKB = TopPageToKBytes(ToInt(ReadImageField(image, 0, kEpromPage)));
  e->FlashSizeKB = TopPageToKBytes(ToInt(ReadImageField(image, 0, kFlashPage)));
  // Each transition is three BCD bytes: month, day, hour. A value of 0 means none; PutTransition
  // stores it as month 13, which makes no date here and so comes back as 0.
  e->SummerTime = TransitionAt(text, LKFieldTable[kTransitions].Offset);
  e->WinterTime = TransitionAt(text, LKFieldTable[kTransitions].Offset + 3);
  const int gateway = ToInt(ReadImageField(image, 0, kGateway));
  // The low four bits are the retries and the rest counts steps of 800: 0x23 gives a timeout of
  // 1600 and 3 retries.
  e->GateTimeout = gateway / 16 * 800;
  e->GateRetries = gateway & 15;
  e->AdapterCount = ToInt(ReadImageField(image, 0, kAdapterCount));

  // A list that fails its checksum leaves no adapters of an earlier image
  // under this header.
  e->SetListChecksumOffset(e->AdapterCount);
  // Position of the list's checksum byte, directly behind the last record.
  const int listEnd = kLKAdapterListAddress + kRecordSize * e->AdapterCount;
  // The sum includes the checksum byte itself, so an intact list adds up to 255: records summing
  // to 0x30 carry 0xCF. An empty list has no checksum and is not tested.
  if (e->AdapterCount >= 1 &&
      SumHexBytes(text.substr(2 * kLKAdapterListAddress), static_cast<unsigned>(listEnd - kLKAdapterListAddress + 1)) != 255) {
    SetResult(1, kListChecksumError);
    e->AdapterCount = 0;
    e->ClearAdapters();
    return;
  }
  // This checksum covers more than the descriptors: the analysis program descriptor, the sender
  // header and the route address and length also lie in bytes 256 to 686. A mismatch therefore
  // drops the adapters too, although their own list has just passed.
  if (ToInt(ReadImageField(image, 0, kBaseAreaChecksum)) !=
      ChecksumOf(text, kDescriptorArea, kBaseAreaEnd - kDescriptorArea + 1)) {
    SetResult(1, kBaseAreaChecksumError);
    e->AdapterCount = 0;
    e->ClearAdapters();
    return;
  }
  // From here the image is accepted. Damage found later only empties or disables the part
  // concerned.
  ImageRejected = false;

  e->WatchdogPeriod = ToInt(ReadImageField(image, 0, kWatchdog));
  // Stored inverted: 0 in the image means the restart is on.
  e->DailyRestart = ToInt(ReadImageField(image, 0, kDailyRestart)) == 0;
  e->TechLevelLow = (ToInt(ReadImageField(image, 0, kTechLevel)) & 1) != 0;
  e->ComplexCommandPause = ByteAt(text, 655);

  int lastInUse = -1;
  for (int i = 0; i < kLKPollTimeCount; ++i) {
    const int rawHour = ByteAt(text, 15 + 2 * i), rawMinute = ByteAt(text, 16 + 2 * i);
    const int hour = BcdDigits(rawHour), minute = BcdDigits(rawMinute);
    TDateTime value = -1.0;
    // A time is a fraction of a day; -1 marks a slot whose bytes are not BCD, such as FF FF, and
    // 00:00 stays exactly 0. The added 1e-9 guards the truncation in BuildImage: 08:30 is 510 /
    // 1440, and without it a product just under 510 would be written back as 08:29.
    if (hour >= 0 && minute >= 0) value = hour == 0 && minute == 0 ? 0.0 : (hour * 60 + minute) / 1440.0 + 1e-9;
    e->PollTimes[static_cast<size_t>(i)] = value;
    // The count runs to the last time above zero. Unused or 00:00 slots before that one are
    // included, while those behind it are not.
    if (value > 0) lastInUse = i;
  }
  e->PollTimeCount = lastInUse + 1;
  for (int b = 0; b < kLKBaseCount; ++b) {
    TPollTimeRange& range = e->PollTimeRanges[static_cast<size_t>(b)];
    range.First = ByteAt(text, kPollRanges + 2 * b);
    // The image holds first and last index, the object first and count: 10 and 13 become First 10,
    // Count 4. A pair outside the limits tested next, such as one whose first index is too large,
    // falls back to a default range.
    range.Count = ByteAt(text, kPollRanges + 2 * b + 1) - range.First + 1;
    if (range.First > kLKPollTimeCount || range.Count - 1 >= kLKPollTimeCount) range = {};
  }
  e->UpdatePerBasePollTimes();

  // Must come before the adapters, because an adapter on a route takes its channel and coprocessor
  // from that route. With SkipTail set, Routes is left as it was and the adapters are matched
  // against what it already holds.
  if (SkipTail == 0) ParseRoutes(image);

  e->ClearAdapters();
  e->Adapters.reserve(static_cast<size_t>(e->AdapterCount));
  for (int i = 0; i < e->AdapterCount; ++i) {
    const int base = kRecordSize * i;
    const int at = kLKAdapterListAddress + base;
    int code = ByteAt(text, at);
    // Extended types share one type byte and keep the rest of their code in the first settings
    // byte, record byte 6: a 3 there means kLastPlainTypeCode + 3.
    if (code == kExtendedTypeByte) code = kLastPlainTypeCode + ByteAt(text, at + 6);
    std::unique_ptr<TOkv33042SeriesAdapter> adapter = CreateAdapterOfType(code, e);
    adapter->NetAddr = static_cast<uint8_t>(ToInt(ReadImageField(image, base, kRecordNetAddr)));
    adapter->Timeout = DecodeAdapterTimeout(ToInt(ReadImageField(image, base, kRecordTimeout)));
    const int retries = ToInt(ReadImageField(image, base, kRecordRetries));
    // The retries byte is shared: bits 0-3 are the retries, bits 5-6 belong to the route number
    // when the adapter has one, and bit 7 is the gate type.
    adapter->Retries = static_cast<uint8_t>(retries & 15);
    adapter->GateType = static_cast<uint8_t>(retries >> 7 & 1);
    const int channel = ToInt(ReadImageField(image, base, kRecordChannel));
    // The low three bits select how the upper five are read: 4 and 5 mean a route, 6 means a
    // gateway address using all five bits, and other values are the channel itself.
    const int kind = channel & 7;
    adapter->Route = -1;
    if (kind == 4 || kind == 5) {
      // The route number is spread over two bytes: its low five bits come from channel bits 3-7,
      // the next two from the retries byte, and kind 5 adds 128. Channel byte 108 with 0x40 in the
      // retries byte gives 13 | 64 = 77.
      const int route = (channel / 8 | (retries & 0x60)) + (kind == 5 ? 128 : 0);
      adapter->Channel = 0;
      adapter->Coprocessor = 0;
      // A number without a loaded route leaves Route at -1 and the channel at 0, so BuildImage
      // would then store the adapter as one without a route.
      if (e->Routes && route < e->Routes->Count()) {
        adapter->Route = route;
        const auto& variants = e->Routes->Routes[static_cast<size_t>(route)].Variants;
        if (!variants.empty()) {
          adapter->Channel = static_cast<uint8_t>(variants.front().Channel);
          adapter->Coprocessor = variants.front().Coprocessor;
        }
      }
      adapter->GatewayAddress = 0;
    } else if (kind == 6) {
      adapter->Channel = 6;
      // No coprocessor bits remain in this form: 0xAE is kind 6 with gateway address 21.
      adapter->GatewayAddress = channel / 8;
      adapter->Coprocessor = 0;
    } else {
      adapter->Channel = static_cast<uint8_t>(kind);
      // Three bits of gateway address and two of coprocessor: 0x9A is channel 2, gateway 3,
      // coprocessor 2.
      adapter->GatewayAddress = channel >> 3 & 7;
      adapter->Coprocessor = channel >> 6 & 3;
    }
    const int speed = ToInt(ReadImageField(image, base, kRecordSpeed));
    adapter->Speed = static_cast<uint8_t>(speed & 15);
    adapter->FrameFormat = speed >> 4 & 3;
    adapter->InterfaceKind = speed >> 6 & 3;
    uint64_t mask = 0;
    const int maskAt = at + 27;
    // The mask is five bytes with the lowest first, so 01 00 80 00 00 becomes 0x800001. The cast
    // to 64 bits is needed because the last byte is shifted by 32.
    for (int k = 0; k < 5; ++k) mask |= static_cast<uint64_t>(ByteAt(text, maskAt + k)) << (8 * k);
    adapter->SetParameterMask(mask);
    adapter->SetSettings(text.substr(2 * static_cast<size_t>(at + 6), 2 * kSettingsBytes));
    // A code above kAdapterTypeCount still gives an adapter in the list, so positions keep
    // matching the records; only its caption is not refreshed.
    if (code <= kAdapterTypeCount) adapter->UpdateCaption();
    e->Adapters.push_back(std::move(adapter));
  }

  // -1 stands for no block table. The loop raises it to the highest index in use, and the ASDU
  // length and ParseBlockTable depend on the result.
  e->MaxBlockTableIndex = -1;
  const int used = ToInt(ReadImageField(image, 0, kBasesUsed));
  for (int i = 0; i < kLKBaseCount; ++i) {
    TDatabaseDesc& desc = e->Bases[static_cast<size_t>(i)];
    if (i >= used) {
      // Type 0 alone marks a base as unused; its other fields keep their earlier values.
      desc.DatabaseType = 0;
      continue;
    }
    const int slot = kDescriptorArea + kDescriptorSize * i;
    // A damaged descriptor costs only its own base and the loop goes on. The number in the message
    // counts from 0.
    if (ByteAt(text, slot + 47) != ChecksumOf(text, slot, 47)) {
      SetResult(1, kDescriptorChecksumError + std::to_string(i));
      desc.DatabaseType = 0;
      continue;
    }
    const int base = kDescriptorSize * i;
    const int type = ToInt(ReadImageField(image, base, kDescType));
    // Bits 0-3 are the type, bits 4-6 the block table index, and bit 7 says whether that index
    // counts: 0xA3 is type 3 with table entry 2. Without bit 7 the index is -1 and cannot raise
    // MaxBlockTableIndex.
    desc.DatabaseType = static_cast<uint8_t>(type & 15);
    desc.UseBlockTable = (type & 0x80) != 0;
    desc.BlockTableIndex = desc.UseBlockTable ? type >> 4 & 7 : -1;
    const int memory = ToInt(ReadImageField(image, base, kDescMemory));
    desc.MemoryKind = static_cast<uint8_t>(memory & 15);
    desc.OperandLength = memory >> 4 & 15;
    desc.StartAddress = ToInt(ReadImageField(image, base, kDescStart));
    const int dates = ToInt(ReadImageField(image, base, kDescDates));
    desc.DateFieldCount = static_cast<uint8_t>(dates & 15);
    desc.FirstDateField = static_cast<uint8_t>(dates >> 4 & 15);
    desc.RecordLength = ToInt(ReadImageField(image, base, kDescRecordLength));
    desc.MaxRecords = ToInt(ReadImageField(image, base, kDescMaxRecords));
    desc.BufferAddress = ToInt(ReadImageField(image, base, kDescBuffer));
    desc.PeriodCode = static_cast<uint8_t>(ToInt(ReadImageField(image, base, kDescPeriodCode)));
    const int unit = ToInt(ReadImageField(image, base, kDescPeriodUnit));
    // Bits 0-2 are the unit, bits 4-6 the block period and bit 7 the priority: 0xB2 gives unit 2,
    // block period 3, priority 1.
    desc.PeriodUnit = static_cast<uint8_t>(unit & 7);
    desc.BlockPeriod = unit >> 4 & 7;
    desc.Priority = unit >> 7 & 1;
    desc.MaxAdapters = ToInt(ReadImageField(image, base, kDescMaxAdapters));
    // Resizes the mask to its full length first, since the loop below assigns by index.
    desc.AdapterMask.assign(kLKBaseMaskBytes, 0);
    for (int k = 0; k < kLKBaseMaskBytes; ++k)
      desc.AdapterMask[static_cast<size_t>(k)] = static_cast<uint8_t>(ToInt(ReadImageField(image, base + k, kDescMask)));
    e->MaxBlockTableIndex = std::max(e->MaxBlockTableIndex, desc.BlockTableIndex);
  }

  // With SkipTail set, the modem settings, analysis program, sender, password, ASDU and block
  // table keep the values they had before the call.
  if (SkipTail != 0) return;

  const int flags = ByteAt(text, kModemFlags);
  // Bit 0 is inverted: clear means ModemType is true. BuildImage inverts it again.
  e->ModemType = (flags & 1) == 0;
  e->ModemControlType = (flags & 4) != 0;
  e->ModemSignalActive = (flags & 8) != 0;
  e->SkipInitWithCD = (flags & 16) != 0;
  e->ModemChannels = flags >> 6 & 3;
  e->ModemUsed = e->ModemChannels != 0;
  // The flag bit counts only when at least one modem channel is selected in bits 6-7.
  e->ExtendedModemInit = (flags & 32) != 0 && e->ModemUsed;
  e->ModemPeriod = ByteAt(text, 705);
  e->ModemPeriodUnit = ByteAt(text, 706);
  // The modem times are stored in steps of 50. BuildImage divides with truncation, so 120 is
  // written as 2 and comes back as 100.
  e->ModemOffTime = ByteAt(text, 707) * 50;
  e->ModemOnDelay = ByteAt(text, 708) * 50;
  e->ModemResetDelay = ByteAt(text, 765) * 50;
  e->ModemOnPulse = ByteAt(text, 766) * 50;
  e->ModemOffPulse = ByteAt(text, 767) * 50;
  if (e->ExtendedModemInit) {
    // When the separate area is absent or damaged the flag drops to false. The inline fields then
    // hold the defaults set below rather than bytes 710 to 713, which in this layout are an
    // address and a length.
    e->ExtendedModemInit = ParseModemInitArea(*this, *e, text);
    e->LogModemErrors = (flags & 2) != 0;
    e->ModemInitDelimiter = 10;
    e->ModemInitDelay = 50;
    e->ModemInitText.clear();
  } else {
    e->ModemInitDelimiter = ByteAt(text, 709);
    e->ModemInitDelay = ByteAt(text, 710) * 50;
    // The inline text has room up to byte 759; a longer length byte is cut there.
    const int length = std::min(ByteAt(text, 711), kInlineInitRoom);
    e->ModemInitText = HexToBytes(text.substr(2 * kInlineInitText, 2 * static_cast<size_t>(length)));
    e->ExtendedInitPause = 0;
    e->LogModemErrors = false;
  }

  ParseAnalysisProgramDescriptor(image);

  // The sender is read into a fresh record: frames that do not fit the text
  // leave it unused rather than mixed with an earlier image's frames.
  TOkvSender sender;
  // The body is read only when the header was read and names at least one period; a header with
  // none is kept without a body.
  if (ReadOkvSenderHeader(text, sender, kSenderHeader) && sender.PeriodCount > 0 && !ReadOkvSenderBody(text, sender)) {
    sender = TOkvSender{};
  }
  AssignOkvSender(e->Sender, sender);

  // The names run opposite to the direction of travel: the image bytes pass through EncodePassword
  // on their way into the object, and BuildImage uses DecodePassword on the way out.
  TOkv33042Eprom::EncodePassword(HexToBytes(text.substr(2 * kPasswordOffset, 2 * kPasswordLength)), e->DevicePassword);
  e->HeaderBcdValue = ToInt(ReadImageField(image, 0, kHeaderBcd));

  // Byte 763 is shared by the ASDU length and the block-table address; with a
  // block table the length keeps only its low byte.
  const int asdu = WordAt(text, kAsduAddress);
  e->AsduText.clear();
  // A smaller address means there is no ASDU, including the 0 that BuildImage stores for that
  // case. The text is then empty.
  if (asdu >= 769) {
    e->AsduAddress = asdu;
    const int length = e->MaxBlockTableIndex >= 0 ? ByteAt(text, kAsduLength) : WordAt(text, kAsduLength);
    if (length >= 1 && Inside(text, asdu, length))
      e->AsduText = std::string(text.substr(2 * static_cast<size_t>(asdu), 2 * static_cast<size_t>(length)));
  }

  if (e->MaxBlockTableIndex >= 0) ParseBlockTable(image, kBlockTableAddress);
}

// Loads the route area and returns the number of routes, or 0 when there is none or it is
// unusable. AdapterCount and EpromSizeKB must already belong to this image, because the area has
// to lie behind the adapter records and within the EPROM.
int TOkv33042LK::ParseRoutes(const std::string& Image) {
  TOkv33042LKEprom* e = Eprom();
  if (e == nullptr) return 0;
  // Cleared before any test, so no early return can leave routes of a previous image behind.
  if (e->Routes) e->Routes->Clear();
  const int address = WordAt(Image, kRouteAddress);
  const int length = WordAt(Image, kRouteLength);
  // A zero length or an address out of bounds is treated as no routes and sets no error; only a
  // wrong checksum or a failed load is reported.
  if (length == 0 || !Inside(Image, address, length) ||
      address < kLKAdapterListAddress + kRecordSize * e->AdapterCount || address > e->EpromSizeKB * 1024)
    return 0;
  if (!BlockHolds(Image, address, length)) {
    SetResult(1, kRouteChecksumError);
    return 0;
  }
  if (!e->Routes) e->Routes = std::make_unique<TOkvRoutes>(address, false);
  // LoadFromImage is given just the text, so the place and length of the area are set on the
  // object beforehand.
  e->Routes->BaseAddress = address;
  e->Routes->AreaLength = length;
  if (!e->Routes->LoadFromImage(Image)) {
    // A failed load may have filled part of the list, so it is emptied again and adapters cannot
    // refer to half-read routes.
    e->Routes->Clear();
    SetResult(1, kRouteError);
    return 0;
  }
  return e->Routes->Count();
}

// Reads MaxBlockTableIndex + 1 entries of four bytes from the address stored at Offset. The
// descriptors must have been parsed first, as they determine that index.
void TOkv33042LK::ParseBlockTable(const std::string& Image, int Offset) {
  TOkv33042LKEprom* e = Eprom();
  if (e == nullptr) return;
  e->BlockTableAddress = WordAt(Image, Offset);
  e->BlockTable.clear();
  if (e->BlockTableAddress <= kLKAdapterListAddress) return;
  // The table is taken whole or not at all; one that runs past the text leaves BlockTable empty.
  if (!Inside(Image, e->BlockTableAddress, e->GetBlockTableSize())) return;
  for (int i = 0; i <= e->MaxBlockTableIndex; ++i) {
    const int at = e->BlockTableAddress + 4 * i;
    TBlockTableEntry entry;
    // The first byte holds two values: 0x9E is period 2 in the top two bits and begin minor 30 in
    // the lower six.
    entry.Period = ByteAt(Image, at) / 64;
    entry.BeginMinor = static_cast<uint8_t>(ByteAt(Image, at) & 63);
    entry.BeginMajor = static_cast<uint8_t>(ByteAt(Image, at + 1));
    entry.EndMinor = static_cast<uint8_t>(ByteAt(Image, at + 2));
    entry.EndMajor = static_cast<uint8_t>(ByteAt(Image, at + 3));
    e->BlockTable.push_back(entry);
  }
}

void TOkv33042LK::ParseAnalysisProgramDescriptor(const std::string& Image) {
  TOkv33042LKEprom* e = Eprom();
  if (e == nullptr) return;
  TProgrammDesc& p = e->ProgramDesc;
  p.MemoryKind = ByteAt(Image, kProgramKind);
  // The size is stored in units of five bytes. Kind and size are filled in before
  // HasAnalysisProgram is asked about the object.
  p.ProgramSize = WordAt(Image, 644) * 5;
  if (!e->HasAnalysisProgram()) {
    p = TProgrammDesc{};
    // BuildImage writes just this kind byte for 255 and skips the rest of the descriptor.
    p.MemoryKind = 255;
    return;
  }
  // A 24-bit address, low word first: 0x2345 followed by 0x01 is 0x012345.
  p.ProgramAddress = WordAt(Image, 641) | ByteAt(Image, 643) << 16;
  p.MaxRegisters = ByteAt(Image, 646);
  p.RegisterSize = ByteAt(Image, 647);
  p.RegistersAddress = WordAt(Image, 648);
  p.MaxCounters = ByteAt(Image, 650);
  p.CountersAddress = WordAt(Image, 651);
  const int flags = ByteAt(Image, 653);
  p.ClearEP = (flags & 1) != 0;
  p.ClearDP = (flags & 2) != 0;
  p.ClearM = (flags & 4) != 0;
  p.ClearR = (flags & 8) != 0;
  // Either of the two bits turns automatic start on, while BuildImage sets both.
  p.AutoStart = (flags & 0x90) != 0;
  p.ProgramText.clear();
  // Only a program held in EPROM is part of the image. If it does not fit the text, the descriptor
  // stays and the program text is empty.
  if (p.MemoryKind == kMemEprom && Inside(Image, p.ProgramAddress, p.ProgramSize))
    p.ProgramText = Image.substr(2 * static_cast<size_t>(p.ProgramAddress), 2 * static_cast<size_t>(p.ProgramSize));
}

// ------------------------------------------------------------------- build

void TOkv33042LK::BuildImage(std::string& Image) {
  // An empty Image on return tells SaveImageToFile that nothing was built.
  TOkv33042LKEprom* e = Eprom();
  if (e == nullptr) {
    Image.clear();
    return;
  }
  // The text starts at full size with all digits zero, so every area can be written in place and
  // unwritten bytes read as 0. It is cut to the used length at the end.
  std::string t(2 * static_cast<size_t>(kLKImageSize), '0');

  const int count = std::min<int>(static_cast<int>(e->Adapters.size()), kLKMaxAdapters);
  // Adapters beyond the limit are left out, and the stored count follows at once because
  // BuildRoutes checks its address against it.
  e->AdapterCount = count;
  WriteImageField(t, 0, kSerialNumber, e->SerialNumber);
  WriteImageField(t, 0, kNetAddress, e->NetAddress);
  WriteImageField(t, 0, kAdapterCount, count);
  WriteImageField(t, 0, kChannel1, ChannelByte(e->Channel1Speed, e->Channel1Format, e->Channel1Protocol));
  WriteImageField(t, 0, kChannel2, ChannelByte(e->Channel2Speed, e->Channel2Format, e->Channel2Protocol));
  PutByte(t, kChannel3, ChannelByte(e->AuxChannelSpeed, e->AuxChannelFormat, e->AuxChannelProtocol));
  WriteImageField(t, 0, kRamPage, KBytesToTopPage(e->RamSizeKB) & 0xFFFF);
  WriteImageField(t, 0, kEpromPage, KBytesToTopPage(e->EpromSizeKB) & 0xFFFF);
  WriteImageField(t, 0, kFlashPage, KBytesToTopPage(e->FlashSizeKB) & 0xFFFF);

  PutTransition(t, LKFieldTable[kTransitions].Offset, e->SummerTime);
  PutTransition(t, LKFieldTable[kTransitions].Offset + 3, e->WinterTime);

  for (int i = 0; i < kLKPollTimeCount; ++i) {
    const TDateTime value = e->PollTimes[static_cast<size_t>(i)];
    if (value < 0) {
      PutByte(t, 15 + 2 * i, 0xFF);
      PutByte(t, 16 + 2 * i, 0xFF);
      continue;
    }
    // The limit of 99 keeps the hour within two BCD digits. The minute comes from the whole
    // minutes of the day: 510 % 60 = 30 for 08:30.
    const int hour = std::clamp(static_cast<int>(std::trunc(value * 24)), 0, 99);
    const int minute = static_cast<int>(static_cast<int64_t>(std::trunc(value * 1440)) % 60);
    PutByte(t, 15 + 2 * i, ByteToBcd(hour));
    PutByte(t, 16 + 2 * i, ByteToBcd(minute));
  }
  for (int b = 0; b < kLKBaseCount; ++b) {
    const TPollTimeRange& range = e->PollTimeRanges[static_cast<size_t>(b)];
    const int type = e->Bases[static_cast<size_t>(b)].DatabaseType;
    // Unused and journal bases, and those with an invalid range, get FF FF instead of a range.
    const bool keep = type != kBaseUnused && type != kBaseJournal && TOkv33042LKEprom::IsValidRange(range);
    PutByte(t, kPollRanges + 2 * b, keep ? range.First : 0xFF);
    PutByte(t, kPollRanges + 2 * b + 1, keep ? range.First + range.Count - 1 : 0xFF);
  }

  WriteImageField(t, 0, kWatchdog, e->WatchdogPeriod & 0xFFFF);
  WriteImageField(t, 0, kDailyRestart, e->DailyRestart ? 0 : 1);
  WriteImageField(t, 0, kTechLevel, e->TechLevelLow ? 1 : 0);
  PutByte(t, 655, e->ComplexCommandPause);
  // The division drops the part below a full step: timeout 1900 with 3 retries is stored as 2 * 16
  // + 3 = 35 and reads back as 1600.
  WriteImageField(t, 0, kGateway, (e->GateTimeout / 800 * 16 + (e->GateRetries & 15)) & 0xFFFF);

  for (int i = 0; i < count; ++i) {
    auto* adapter = dynamic_cast<TOkv33042SeriesAdapter*>(e->Adapters[static_cast<size_t>(i)].get());
    if (adapter == nullptr) continue;  // a record of zeros
    const int base = kRecordSize * i;
    const int at = kLKAdapterListAddress + base;
    // Codes above 252 put their code into settings byte 0 before the block is copied.
    WriteImageField(t, base, kRecordType, adapter->PrepareTypeByte());
    WriteImageField(t, base, kRecordNetAddr, adapter->NetAddr);
    int channel = 0, retries = adapter->Retries & 15;
    if (adapter->Route < 0) {
      channel = (adapter->Channel + adapter->GatewayAddress * 8 + adapter->Coprocessor * 64) & 0xFF;
      // Without a route, bit 6 of the retries byte repeats the lowest bit of the gateway address.
      // ParseImage takes the address from the channel byte alone.
      retries += (adapter->GateType & 1) * 128 + (adapter->GatewayAddress & 1) * 64;
    } else {
      // Splits the number the way ParseImage joins it. Route 200 gives channel 8 * 8 + 5 = 69 and
      // adds 0x40 to the retries byte; reading back, 8 | 64 plus 128 is 200 again.
      channel = (adapter->Route & 31) * 8 + (adapter->Route > 127 ? 5 : 4);
      retries += adapter->Route & 0x60;
    }
    WriteImageField(t, base, kRecordChannel, channel);
    WriteImageField(t, base, kRecordSpeed,
                    (adapter->Speed + (adapter->FrameFormat & 3) * 16 + (adapter->InterfaceKind & 3) * 64) & 0xFF);
    WriteImageField(t, base, kRecordTimeout, EncodeAdapterTimeout(adapter->Timeout) & 0xFF);
    WriteImageField(t, base, kRecordRetries, retries & 0xFF);
    const uint64_t mask = adapter->GetParameterMask() & kImageParameterMaskBits;
    for (int k = 0; k < 5; ++k) PutByte(t, at + 27 + k, static_cast<int>(mask >> (8 * k) & 0xFF));
    adapter->WriteMask();
    // Settings() must return exactly 2 * kSettingsBytes digits; any other length would shift all
    // of the text behind this record. It is read after PrepareTypeByte and WriteMask so that the
    // copy reflects what they leave in the block.
    t.replace(2 * static_cast<size_t>(at + 6), 2 * kSettingsBytes, adapter->Settings());
  }
  // The checksum field moves with the length of the list, so its offset is set before the field is
  // written.
  e->SetListChecksumOffset(count);
  const int listEnd = kLKAdapterListAddress + kRecordSize * count;
  if (count >= 1) WriteImageField(t, 0, kListChecksum, ChecksumOf(t, kLKAdapterListAddress, kRecordSize * count));
  // The first free byte for variable areas. With 2 adapters the records take 64 bytes, the
  // checksum sits at +64 and the areas start at +65.
  const int areasStart = count >= 1 ? listEnd + 1 : kLKAdapterListAddress;

  if (e->HasRoutes()) {
    // The routes are placed now although BuildRoutes writes them later, because the modem-init
    // area goes directly behind them.
    e->Routes->BaseAddress = areasStart;
    e->Routes->AreaSize(true);
  }

  int slot = 0;
  e->MaxBlockTableIndex = -1;
  for (const TDatabaseDesc& desc : e->Bases) {
    // Unused bases take no slot: the others are packed to the front in order, and the number of
    // slots filled is stored as the count of bases used.
    if (desc.DatabaseType == kBaseUnused) continue;
    const int base = kDescriptorSize * slot;
    WriteImageField(t, base, kDescType,
                    (desc.DatabaseType + (desc.UseBlockTable ? 128 + (desc.BlockTableIndex & 7) * 16 : 0)) & 0xFF);
    WriteImageField(t, base, kDescMemory, (desc.MemoryKind + desc.OperandLength * 16) & 0xFF);
    WriteImageField(t, base, kDescStart, desc.StartAddress & 0xFFFFFF);
    WriteImageField(t, base, kDescDates, (desc.DateFieldCount + (desc.FirstDateField & 15) * 16) & 0xFF);
    WriteImageField(t, base, kDescRecordLength, desc.RecordLength & 0xFFFF);
    WriteImageField(t, base, kDescMaxRecords, desc.MaxRecords & 0xFFFF);
    WriteImageField(t, base, kDescBuffer, desc.BufferAddress & 0xFFFF);
    WriteImageField(t, base, kDescPeriodCode, desc.PeriodCode);
    WriteImageField(t, base, kDescPeriodUnit, ((desc.PeriodUnit & 7) + desc.Priority * 128 + desc.BlockPeriod * 16) & 0xFF);
    WriteImageField(t, base, kDescMaxAdapters, desc.MaxAdapters & 0xFF);
    for (int k = 0; k < kLKBaseMaskBytes && k < static_cast<int>(desc.AdapterMask.size()); ++k)
      WriteImageField(t, base + k, kDescMask, desc.AdapterMask[static_cast<size_t>(k)]);
    const int at = kDescriptorArea + base;
    // Computed last in the slot, since it covers the 47 bytes written above.
    WriteImageField(t, base, kDescChecksum, ChecksumOf(t, at, 47));
    if (desc.UseBlockTable) e->MaxBlockTableIndex = std::max(e->MaxBlockTableIndex, desc.BlockTableIndex);
    ++slot;
  }
  // An empty slot is 47 zero bytes, whose checksum is 255.
  for (int k = slot; k < kLKBaseCount; ++k) WriteImageField(t, kDescriptorSize * k, kDescChecksum, 255);
  WriteImageField(t, 0, kBasesUsed, slot);

  // Any change to bytes 0 to 254 has to come before this line, the poll times, their ranges and
  // the count of bases among them.
  WriteImageField(t, 0, kHeaderChecksum, ChecksumOf(t, 0, kHeaderEnd));

  PutByte(t, kModemFlags,
          (e->ModemType ? 0 : 1) | (e->LogModemErrors ? 2 : 0) | (e->ModemControlType ? 4 : 0) |
              (e->ModemSignalActive ? 8 : 0) | (e->SkipInitWithCD ? 16 : 0) | (e->ExtendedModemInit ? 32 : 0) |
              (e->ModemChannels & 3) * 64);
  PutByte(t, 705, e->ModemPeriod);
  PutByte(t, 706, e->ModemPeriodUnit);
  PutByte(t, 707, e->ModemOffTime / 50);
  PutByte(t, 708, e->ModemOnDelay / 50);
  PutByte(t, 765, e->ModemResetDelay / 50);
  PutByte(t, 766, e->ModemOnPulse / 50);
  PutByte(t, 767, e->ModemOffPulse / 50);

  if (e->ExtendedModemInit) {
    const int address = e->HasRoutes() ? e->Routes->BaseAddress + e->Routes->AreaSize(false) : areasStart;
    e->SetModemInitAddress(address);
    // Address and length are stored only after the area itself was saved. Otherwise they stay 0,
    // which ParseModemInitArea takes as no area.
    if (e->ModemInitArea->SaveToImage(t)) {
      PutWord(t, kInitAddress, address);
      PutWord(t, kInitLength, e->ModemInitArea->GetSize());
      PutByte(t, 714, e->ExtendedInitPause);
    }
  } else {
    // The inline text has room for 48 bytes; more would run into the ASDU
    // fields and the adapter list.
    const int length = std::min<int>(static_cast<int>(e->ModemInitText.size()), kInlineInitRoom);
    PutByte(t, 709, e->ModemInitDelimiter);
    PutByte(t, 710, e->ModemInitDelay / 50);
    PutByte(t, 711, length);
    for (int k = 0; k < length; ++k)
      PutByte(t, kInlineInitText + k, static_cast<uint8_t>(e->ModemInitText[static_cast<size_t>(k)]));
  }

  const TProgrammDesc& p = e->ProgramDesc;
  PutByte(t, kProgramKind, p.MemoryKind);
  // Only kinds 0 to 3 have a descriptor; for others the bytes after the kind stay zero.
  if (p.MemoryKind >= 0 && p.MemoryKind <= 3) {
    PutWord(t, 641, p.ProgramAddress);
    PutByte(t, 643, p.ProgramAddress >> 16);
    PutWord(t, 644, p.ProgramSize / 5);
    PutByte(t, 646, p.MaxRegisters);
    PutByte(t, 647, p.RegisterSize);
    PutWord(t, 648, p.RegistersAddress);
    PutByte(t, 650, p.MaxCounters);
    PutWord(t, 651, p.CountersAddress);
    PutByte(t, 653, (p.ClearEP ? 1 : 0) + (p.ClearDP ? 2 : 0) + (p.ClearM ? 4 : 0) + (p.ClearR ? 8 : 0) +
                        (p.AutoStart ? 0x90 : 0));
    // The program goes behind the fixed part of the image and has to fit it.
    const int length = static_cast<int>(p.ProgramText.size() / 2);
    if (p.MemoryKind == kMemEprom && length > 0 && hex::IsHex(p.ProgramText) &&
        p.ProgramAddress >= kLKAdapterListAddress && Inside(t, p.ProgramAddress, length))
      t.replace(2 * static_cast<size_t>(p.ProgramAddress), 2 * static_cast<size_t>(length), p.ProgramText.substr(0, 2 * static_cast<size_t>(length)));
  }

  if (e->HasSender()) WriteOkvSender(t, e->Sender, kSenderHeader);

  if (e->HasRoutes()) BuildRoutes(t);

  // Has to follow the program descriptor, the sender and the routes, because all three write into
  // the bytes it covers.
  WriteImageField(t, 0, kBaseAreaChecksum, ChecksumOf(t, kDescriptorArea, kBaseAreaEnd - kDescriptorArea + 1));

  std::string raw;
  TOkv33042Eprom::DecodePassword(e->DevicePassword, raw);
  // A password shorter than seven bytes leaves the remaining ones zero, and a longer one is cut.
  for (int k = 0; k < kPasswordLength && k < static_cast<int>(raw.size()); ++k)
    PutByte(t, kPasswordOffset + k, static_cast<uint8_t>(raw[static_cast<size_t>(k)]));
  WriteImageField(t, 0, kHeaderBcd, e->HeaderBcdValue);

  const int asduLength = static_cast<int>(e->AsduText.size() / 2);
  if (asduLength > 0 && hex::IsHex(e->AsduText) && e->AsduAddress >= 769 && Inside(t, e->AsduAddress, asduLength)) {
    t.replace(2 * static_cast<size_t>(e->AsduAddress), 2 * static_cast<size_t>(asduLength),
              e->AsduText.substr(0, 2 * static_cast<size_t>(asduLength)));
    PutWord(t, kAsduAddress, e->AsduAddress);
    PutWord(t, kAsduLength, asduLength);
  } else {
    PutWord(t, kAsduAddress, 0);
  }

  if (e->MaxBlockTableIndex >= 0) {
    // The table's own place is only being decided here, so one part is switched off in this call,
    // and the full end is asked for again after the table is written.
    e->BlockTableAddress = e->UsedImageEnd(kLKAdapterListAddress, true, false, true, true);
    // Must come after the ASDU length, whose high byte at 763 is replaced by the low byte of this
    // address.
    PutWord(t, kBlockTableAddress, e->BlockTableAddress);
    for (int i = 0; i <= e->MaxBlockTableIndex; ++i) {
      // A table shorter than its index range stores zero entries.
      const TBlockTableEntry entry =
          i < static_cast<int>(e->BlockTable.size()) ? e->BlockTable[static_cast<size_t>(i)] : TBlockTableEntry{};
      const int at = e->BlockTableAddress + 4 * i;
      PutByte(t, at, (entry.Period & 3) * 64 + (entry.BeginMinor & 63));
      PutByte(t, at + 1, entry.BeginMajor);
      PutByte(t, at + 2, entry.EndMinor);
      PutByte(t, at + 3, entry.EndMajor);
    }
  }

  int end = e->UsedImageEnd(kLKAdapterListAddress, true, true, true, true);
  // The program may lie behind the other areas, so the end is pushed out to cover it. The clamp
  // then keeps at least the fixed part and at most a full image.
  if (p.MemoryKind == kMemEprom && e->HasAnalysisProgram()) end = std::max(end, p.ProgramAddress + p.ProgramSize);
  end = std::clamp(end, kLKAdapterListAddress, kLKImageSize);
  t.resize(2 * static_cast<size_t>(end));
  // Taken over the shortened text, so parsing this same text gives the same ImageCrc.
  e->ImageCrc = Crc32Update(0, t.data(), t.size());
  Image = std::move(t);
}

// Writes the route area at the address BuildImage has chosen, then its address and length. If the
// area would overlap the adapter records, start beyond the EPROM or fail to save, those two words
// stay 0 and ParseRoutes finds no routes.
void TOkv33042LK::BuildRoutes(std::string& Image) {
  TOkv33042LKEprom* e = Eprom();
  if (e == nullptr) return;
  const int address = e->Routes ? e->Routes->BaseAddress : 0;
  if (!e->Routes || address < kLKAdapterListAddress + kRecordSize * e->AdapterCount ||
      address > e->EpromSizeKB * 1024)
    return;
  const int length = e->Routes->AreaSize(true);
  if (!e->Routes->SaveToImage(Image)) return;
  PutWord(Image, kRouteAddress, address);
  PutWord(Image, kRouteLength, length);
}

// Builds the image and stores it as raw bytes, not as hex text.
void TOkv33042LK::SaveImageToFile(const std::string& FileName) {
  std::string text;
  BuildImage(text);
  // A build that refused leaves the file on disk as it was.
  if (text.empty()) {
    // An error already recorded is kept, as it says more than the general write error.
    if (LastResult().Code == 0) SetResult(1, "Ошибка записи в файл!");
    return;
  }
  if (!WriteFileAtomic(FileName, HexToBytes(text)))
    SetResult(1, "Ошибка записи в файл!");
  else
    SetResult(0, "OK");
}
