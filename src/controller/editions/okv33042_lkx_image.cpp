// The LKX controller's image text operations: the hex text of a 3304.2LKX
// configuration into its image object and back.
//
// As in the LK edition, every address or length that the text carries is
// checked against the text before it is followed, and a text that cannot be
// an image (not hex, too short, cut inside its adapter list, more adapters
// than the controller holds) is refused before anything of the object changes.
#include <algorithm>
#include <cmath>
#include <string_view>

#include "adapters/adapter_registry.h"
#include "adapters/series_adapter.h"
#include "common/hex_text.h"
#include "controller/checksums.h"
#include "controller/date_time.h"
#include "controller/editions/image_text.h"
#include "controller/editions/okv33042_lkx.h"
#include "controller/value_codec.h"

namespace {

// Each value is the position of a row in LKXFieldTable, so it must move when a row there moves.
// The gaps (11, 18 to 20, 22, 23, 36) are rows whose bytes are reached by plain addresses here or
// are not used. Descriptor and record rows hold the place in the first descriptor or record;
// callers add a base offset for the later ones.
enum LKXField {
  kSerialNumber = 0,
  kNetAddress = 1,
  kRamPage = 2,
  kEpromPage = 3,
  kFlashPage = 4,
  kBasesUsed = 5,
  kCountHigh = 6,
  kChannel1 = 7,
  kChannel2 = 8,
  kCountLow = 9,
  kHeaderChecksum = 10,
  kRecordType = 12,
  kRecordNetAddr = 13,
  kRecordChannel = 14,
  kRecordSpeed = 15,
  kRecordTimeout = 16,
  kRecordRetries = 17,
  kListChecksum = 21,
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
  kBaseAreaChecksum = 37,
  kWatchdog = 38,
  kDailyRestart = 39,
  kTechLevel = 40,
};

// The header checksum covers bytes 0 to 254 and stands at 255 itself, so this number is both the
// length of the summed part and the place of the checksum.
constexpr int kHeaderEnd = 255;
constexpr int kDescriptorArea = 256;
constexpr int kBaseAreaEnd = 1454;  // last byte under the checksum at 1455
// A record holds six fixed bytes (0 to 5), the settings from byte 6 and five bytes of parameter
// mask at 27 to 31.
constexpr int kRecordSize = 32;
constexpr int kPollRanges = 239;
constexpr int kProgram = 1408;
constexpr int kBatchPause = 1423;
constexpr int kSenderHeader = 1424;
constexpr int kRouteAddress = 1451;
constexpr int kRouteLength = 1453;
constexpr int kPasswordOffset = 1456;
constexpr int kPasswordLength = 7;
constexpr int kTransitions = 1463;
constexpr int kChannel3 = 1471;
constexpr int kModemFlags = 1472;
// Bytes 1477 to 1482 have two readings, chosen by bit 5 of the modem flags. Without it they are
// delimiter, delay, length and the start of the inline text; with it, 1478 and 1480 are the
// address and length words of a separate area and 1482 is its pause.
constexpr int kInitDelimiter = 1477;
constexpr int kInitAddress = 1478;
constexpr int kInitLength = 1480;
constexpr int kInitPause = 1482;
constexpr int kInlineInitText = 1480;
// Text of 48 bytes from 1480 ends at 1527, below the block-table address at 1531. A longer text
// would run into that word and the modem delays after it.
constexpr int kInlineInitRoom = 48;
constexpr int kBlockTableAddress = 1531;
constexpr int kModemResetDelay = 1533;
constexpr int kList = kLKXAdapterListAddress;

const char kSizeError[] = "Неверный размер конфигурации";
const char kFormatError[] = "Некорректный формат конфигурации";
const char kHeaderChecksumError[] = "Неверная контрольная сумма конфигурации";
const char kListChecksumError[] = "Неверная контрольная сумма списка адаптеров";
const char kBaseAreaChecksumError[] = "Неверная контрольная сумма описателей баз";
const char kModemInitChecksumError[] = "Неверная контрольная сумма описателя инициализации модема";
const char kRouteChecksumError[] = "Неверная контрольная сумма описателей маршрутов";
const char kRouteError[] = "Ошибка в описании маршрутов";

using namespace image_text;

// The adapter count the header declares.
int DeclaredCount(std::string_view text) { return ByteAt(text, 14) + 256 * WordAt(text, 10); }

// Loads the separate modem initialization area and tells whether it can be used; on false the
// caller falls back to the inline mode. An address inside the adapter records or past the EPROM
// size gives false without a message, while a block that does not hold or does not load also sets
// the result. It needs AdapterCount and EpromSizeKB already decoded.
bool ParseModemInitArea(TOkv33042LKX& device, TOkv33042LKXEprom& e, std::string_view text) {
  const int address = WordAt(text, kInitAddress);
  const int length = WordAt(text, kInitLength);
  if (address < kList + kRecordSize * e.AdapterCount || address > e.EpromSizeKB * 1024) return false;
  if (!BlockHolds(text, address, length)) {
    device.SetResult(1, kModemInitChecksumError);
    return false;
  }
  // An area object left from an earlier image is emptied and used again, which is why its offset
  // is set anew below instead of relying on the constructor.
  if (e.ModemInitArea)
    e.ModemInitArea->Clear();
  else
    e.ModemInitArea = std::make_unique<TModemInitialization>(address);
  e.ModemInitArea->ImageOffset = address;
  if (!e.ModemInitArea->LoadFromImage(text, length)) {
    device.SetResult(1, kModemInitChecksumError);
    return false;
  }
  e.ExtendedInitPause = ByteAt(text, kInitPause);
  return true;
}

}  // namespace

// ------------------------------------------------------------------- parse

void TOkv33042LKX::ParseImage(const std::string& Image, int SkipTail) {
  TOkv33042LKXEprom* e = Eprom();
  // The image counts as rejected until both the adapter list and the base area have passed their
  // checksums, so each early return below leaves the flag set.
  ImageRejected = true;
  if (e == nullptr) {
    SetResult(204, "Конфигурация неверная!");
    return;
  }
  std::string_view text = Image;
  // Digits beyond the controller's image size are dropped before the checks. The parity and hex
  // tests therefore see the cut text, and a longer input is not an error by itself.
  if (text.size() > 2 * static_cast<size_t>(kLKXImageSize)) text = text.substr(0, 2 * static_cast<size_t>(kLKXImageSize));
  if (text.size() % 2 != 0 || !hex::IsHex(text)) {
    SetResult(1, kFormatError);
    return;
  }
  // Header, descriptors and modem bytes all lie below the adapter list, so after this test the
  // fixed addresses can be read without further bounds checks.
  if (ByteCount(text) < kList) {
    SetResult(1, kSizeError);
    return;
  }
  // A list that the text cannot hold, or longer than the controller's, is
  // refused whole: nothing of the object changes.
  const bool headerHolds = ByteAt(text, kHeaderEnd) == ChecksumOf(text, 0, kHeaderEnd);
  const int declared = DeclaredCount(text);
  // The count is believed when the header checksum holds; otherwise the checksum error below is
  // the one reported. The extra byte is the list checksum: two adapters need kList + 65 bytes.
  if (headerHolds && declared > 0 &&
      (declared > kLKXMaxAdapters || ByteCount(text) < kList + kRecordSize * declared + 1)) {
    SetResult(1, kSizeError);
    return;
  }

  SetResult(0, "OK");
  // The CRC runs over the characters of the whole text as passed, not over the cut view or the
  // decoded bytes. BuildImage does the same with the text it returns, so the two values can be
  // compared.
  e->ImageCrc = Crc32Update(0, Image.data(), Image.size());
  if (!headerHolds) {
    SetResult(1, kHeaderChecksumError);
    return;
  }
  const std::string image(text);

  e->SerialNumber = static_cast<uint16_t>(ToInt(ReadImageField(image, 0, kSerialNumber)));
  e->NetAddress = static_cast<uint8_t>(ToInt(ReadImageField(image, 0, kNetAddress)));
  const int channel1 = ToInt(ReadImageField(image, 0, kChannel1));
  // Bits 0 to 3 are the speed code, 4 and 5 the format, 7 the protocol: 0x95 gives speed 5, format
  // 1, protocol 1. Bit 6 is ignored for channels 1 and 2.
  e->Channel1Speed = static_cast<uint8_t>(channel1 & 15);
  e->Channel1Format = channel1 >> 4 & 3;
  e->Channel1Protocol = channel1 >> 7 & 1;
  const int channel2 = ToInt(ReadImageField(image, 0, kChannel2));
  e->Channel2Speed = channel2 & 15;
  e->Channel2Format = channel2 >> 4 & 3;
  e->Channel2Protocol = channel2 >> 7 & 1;
  const int channel3 = ByteAt(text, kChannel3);
  // On the third channel bit 6 overrides the rest of the byte: the speed code becomes 5 with
  // format and protocol 0, whatever the other bits hold.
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
  // This size must be known before the routes and the modem area are read, since both compare
  // their addresses with it.
  e->EpromSizeKB = TopPageToKBytes(ToInt(ReadImageField(image, 0, kEpromPage)));
  e->FlashSizeKB = TopPageToKBytes(ToInt(ReadImageField(image, 0, kFlashPage)));
  e->SummerTime = TransitionAt(text, kTransitions);
  e->WinterTime = TransitionAt(text, kTransitions + 3);
  // The image has no gateway word: the controller's own values.
  e->GateTimeout = 800;
  e->GateRetries = 3;
  // The two halves of the count lie apart in the header: a low byte of 44 and a high part of 1
  // make 300 adapters.
  e->AdapterCount = ToInt(ReadImageField(image, 0, kCountLow)) + 256 * ToInt(ReadImageField(image, 0, kCountHigh));

  e->SetLKXListChecksumOffset(e->AdapterCount);
  // The checksum byte is summed together with the records, and an intact list gives 255. An empty
  // list has no checksum byte and is not tested. On failure the adapters are dropped, but the
  // header values decoded above stay in the object.
  if (e->AdapterCount >= 1 &&
      SumHexBytes(text.substr(2 * kList), static_cast<unsigned>(kRecordSize * e->AdapterCount + 1)) != 255) {
    SetResult(1, kListChecksumError);
    e->AdapterCount = 0;
    e->ClearAdapters();
    return;
  }
  // These 1199 bytes, 256 to 1454, hold more than the base descriptors: the program descriptor,
  // sender header, watchdog, restart byte and route address are under the same checksum. The
  // password and modem bytes from 1456 on are not.
  if (ToInt(ReadImageField(image, 0, kBaseAreaChecksum)) !=
      ChecksumOf(text, kDescriptorArea, kBaseAreaEnd - kDescriptorArea + 1)) {
    SetResult(1, kBaseAreaChecksumError);
    e->AdapterCount = 0;
    e->ClearAdapters();
    return;
  }
  // From here the image is accepted. A later fault in the routes or the modem area sets the result
  // and drops that part, but does not set this flag again.
  ImageRejected = false;

  e->WatchdogPeriod = ToInt(ReadImageField(image, 0, kWatchdog));
  // The byte is inverted: zero means that the daily restart is on. BuildImage writes it the same
  // way.
  e->DailyRestart = ToInt(ReadImageField(image, 0, kDailyRestart)) == 0;
  e->TechLevelLow = (ToInt(ReadImageField(image, 0, kTechLevel)) & 1) != 0;
  e->ComplexCommandPause = ByteAt(text, kBatchPause);

  int lastInUse = -1;
  for (int i = 0; i < kLKPollTimeCount; ++i) {
    const int hour = BcdDigits(ByteAt(text, 15 + 2 * i)), minute = BcdDigits(ByteAt(text, 16 + 2 * i));
    TDateTime value = -1.0;
    // Times are fractions of a day. The small addition keeps BuildImage's truncation from losing a
    // minute: 8:30 is 510/1440, and without it the product with 1440 could come out just below 510
    // and be stored as 8:29. Midnight stays exactly 0.0, and a pair that is not BCD gives -1.
    if (hour >= 0 && minute >= 0) value = hour == 0 && minute == 0 ? 0.0 : (hour * 60 + minute) / 1440.0 + 1e-9;
    e->PollTimes[static_cast<size_t>(i)] = value;
    if (value > 0) lastInUse = i;
  }
  // The count reaches up to the last time above zero and includes gaps before it: times in slots
  // 0, 1 and 4 give 5. Midnight alone does not extend it.
  e->PollTimeCount = lastInUse + 1;
  for (int b = 0; b < kLKBaseCount; ++b) {
    TPollTimeRange& range = e->PollTimeRanges[static_cast<size_t>(b)];
    range.First = ByteAt(text, kPollRanges + 2 * b);
    // The image keeps the first and last numbers, the object first and count: 3 and 7 become a
    // count of 5. The 0xFF pair that BuildImage stores for no range reads as first 255, which lies
    // past the poll times and resets the range.
    range.Count = ByteAt(text, kPollRanges + 2 * b + 1) - range.First + 1;
    if (range.First > kLKPollTimeCount || range.Count - 1 >= kLKPollTimeCount) range = {};
  }
  e->UpdatePerBasePollTimes();

  // Routes come before the adapters because records refer to them by number. With a nonzero
  // SkipTail the route table is left alone, and the records below are resolved against the one the
  // object already has.
  if (SkipTail == 0) ParseRoutes(image);

  e->ClearAdapters();
  e->Adapters.reserve(static_cast<size_t>(e->AdapterCount));
  for (int i = 0; i < e->AdapterCount; ++i) {
    const int base = kRecordSize * i;
    const int at = kList + base;
    int code = ByteAt(text, at);
    // Types that do not fit the plain codes store a marker here and the rest of the code in record
    // byte 6, the first settings byte. The value there counts on from the last plain code.
    if (code == kExtendedTypeByte) code = kLastPlainTypeCode + ByteAt(text, at + 6);
    std::unique_ptr<TOkv33042SeriesAdapter> adapter = CreateAdapterOfType(code, e);
    adapter->NetAddr = static_cast<uint8_t>(ToInt(ReadImageField(image, base, kRecordNetAddr)));
    adapter->Timeout = DecodeAdapterTimeout(ToInt(ReadImageField(image, base, kRecordTimeout)));
    const int retries = ToInt(ReadImageField(image, base, kRecordRetries));
    adapter->Retries = static_cast<uint8_t>(retries & 15);
    adapter->GateType = static_cast<uint8_t>(retries >> 7 & 1);
    const int channel = ToInt(ReadImageField(image, base, kRecordChannel));
    // The low three bits choose how the rest of the byte is read: 4 and 5 mean a route, 6 a
    // gateway with a five-bit address, and other values are the channel itself.
    const int kind = channel & 7;
    adapter->Route = -1;
    if (kind == 4 || kind == 5) {
      // The route number is spread over two bytes: bits 0 to 4 in the channel byte, 5 to 7 in the
      // same bits of the retries byte, bit 8 as kind 5 instead of 4, and bit 9 as retries bit 4.
      // Channel 101 with retries bit 0x20 gives 12 + 32 + 256 = 300.
      const int route = (channel >> 3) | (retries & 0xE0) | (kind == 5 ? 0x100 : 0) | ((retries & 0x10) != 0 ? 0x200 : 0);
      adapter->Channel = 0;
      adapter->Coprocessor = 0;
      // A number outside the route table leaves Route at -1 and the adapter on channel 0. For a
      // known route, channel and coprocessor are taken from its first variant, since the record
      // has no room for them.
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
      adapter->GatewayAddress = channel / 8;
      adapter->Coprocessor = 0;
    } else {
      // Here the upper five bits are split into a three-bit gateway address and a two-bit
      // coprocessor: 90 gives channel 2, address 3 and coprocessor 1.
      adapter->Channel = static_cast<uint8_t>(kind);
      adapter->GatewayAddress = channel >> 3 & 7;
      adapter->Coprocessor = channel >> 6 & 3;
    }
    const int speed = ToInt(ReadImageField(image, base, kRecordSpeed));
    adapter->Speed = static_cast<uint8_t>(speed & 15);
    adapter->FrameFormat = speed >> 4 & 3;
    adapter->InterfaceKind = speed >> 6 & 3;
    uint64_t mask = 0;
    // The mask is 40 bits with the lowest byte first, so record byte 27 holds parameters 0 to 7.
    for (int k = 0; k < 5; ++k) mask |= static_cast<uint64_t>(ByteAt(text, at + 27 + k)) << (8 * k);
    adapter->SetParameterMask(mask);
    adapter->SetSettings(text.substr(2 * static_cast<size_t>(at + 6), 2 * kSettingsBytes));
    if (code <= kAdapterTypeCount) adapter->UpdateCaption();
    e->Adapters.push_back(std::move(adapter));
  }

  // The block-table index range comes from this image alone: an index of an
  // earlier image would make the build write a table this one does not have.
  e->MaxBlockTableIndex = -1;
  const int used = ToInt(ReadImageField(image, 0, kBasesUsed));
  for (int i = 0; i < kLKBaseCount; ++i) {
    TDatabaseDesc& desc = e->Bases[static_cast<size_t>(i)];
    // Slots past the declared number lose only their type; their other fields keep the earlier
    // values. Skipping them also keeps their old block-table index out of the maximum below.
    if (i >= used) {
      desc.DatabaseType = 0;
      continue;
    }
    const int base = kLKXDescriptorSize * i;
    const int type = ToInt(ReadImageField(image, base, kDescType));
    desc.DatabaseType = static_cast<uint8_t>(type & 15);
    desc.UseBlockTable = (type & 0x80) != 0;
    // Bits 4 to 6 are an index only when bit 7 is set: 0xB2 is type 2 with table entry 3. Without
    // the flag the index is -1, which cannot raise the maximum.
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
    // One byte holds three values: 0xA1 is period unit 1, block period 2 and priority 1.
    desc.PeriodUnit = static_cast<uint8_t>(unit & 7);
    desc.BlockPeriod = unit >> 4 & 7;
    desc.Priority = unit >> 7 & 1;
    desc.MaxAdapters = ToInt(ReadImageField(image, base, kDescMaxAdapters));
    // A fresh mask of the 128 bytes: copies made for editors keep their own.
    desc.AdapterMask.assign(kLKXBaseMaskBytes, 0);
    for (int k = 0; k < kLKXBaseMaskBytes; ++k)
      desc.AdapterMask[static_cast<size_t>(k)] = static_cast<uint8_t>(ByteAt(text, kDescriptorArea + base + 16 + k));
    e->MaxBlockTableIndex = std::max(e->MaxBlockTableIndex, desc.BlockTableIndex);
  }

  // A nonzero SkipTail ends the work here, so modem settings, analysis program, sender, password,
  // BCD value and block-table entries remain as they were in the object.
  if (SkipTail != 0) return;

  const int flags = ByteAt(text, kModemFlags);
  e->ModemControlType = (flags & 4) != 0;
  e->ModemSignalActive = (flags & 8) != 0;
  e->SkipInitWithCD = (flags & 16) != 0;
  e->ModemChannels = flags >> 6 & 3;
  e->ModemUsed = e->ModemChannels != 0;
  e->ExtendedModemInit = (flags & 32) != 0;
  e->ModemPeriod = ByteAt(text, 1473);
  e->ModemPeriodUnit = ByteAt(text, 1474);
  // Modem times are stored in steps of 50: a byte of 20 means 1000, and 12750 is the largest that
  // can be read. BuildImage divides by 50, so 1020 comes back as 1000.
  e->ModemOffTime = ByteAt(text, 1475) * 50;
  e->ModemOnDelay = ByteAt(text, 1476) * 50;
  e->ModemResetDelay = ByteAt(text, kModemResetDelay) * 50;
  e->ModemOnPulse = ByteAt(text, kModemResetDelay + 1) * 50;
  e->ModemOffPulse = ByteAt(text, kModemResetDelay + 2) * 50;
  if (e->ExtendedModemInit) {
    // If the area cannot be used, the flag itself is cleared, and the next build writes the inline
    // form with the defaults set below.
    e->ExtendedModemInit = ParseModemInitArea(*this, *e, text);
    e->LogModemErrors = (flags & 2) != 0;
    e->ModemInitDelimiter = 10;
    e->ModemInitDelay = 50;
    e->ModemInitText.clear();
  } else {
    e->ModemInitDelimiter = ByteAt(text, kInitDelimiter);
    e->ModemInitDelay = ByteAt(text, kInitDelimiter + 1) * 50;
    // The length byte can claim up to 255, so it is limited to the room for inline text; otherwise
    // the modem delays and the adapter list would be read as text.
    const int length = std::min(ByteAt(text, kInitDelimiter + 2), kInlineInitRoom);
    e->ModemInitText = HexToBytes(text.substr(2 * kInlineInitText, 2 * static_cast<size_t>(length)));
    e->ExtendedInitPause = 0;
    e->LogModemErrors = false;
  }

  ParseAnalysisProgramDescriptor(image);

  // The body is read only for a header with periods, and a body that fails gives an empty sender.
  // The assignment runs in every case, so a sender from an earlier image does not stay behind.
  TOkvSender sender;
  if (ReadOkvSenderHeader(text, sender, kSenderHeader) && sender.PeriodCount > 0 && !ReadOkvSenderBody(text, sender))
    sender = TOkvSender{};
  AssignOkvSender(e->Sender, sender);

  // Encode goes from the image's seven bytes to the object's form; BuildImage uses DecodePassword
  // for the way back.
  TOkv33042Eprom::EncodePassword(HexToBytes(text.substr(2 * kPasswordOffset, 2 * kPasswordLength)), e->DevicePassword);
  e->HeaderBcdValue = ToInt(ReadImageField(image, 0, kHeaderBcd));

  // The table's length is not stored in the image; it follows from the highest index found in the
  // descriptors, so they must be parsed first. Without a base that uses the table the address is
  // not read.
  if (e->MaxBlockTableIndex >= 0) ParseBlockTable(image, kBlockTableAddress);
}

// Returns the number of routes loaded, 0 when there are none or they cannot be used. The old
// routes are cleared first, so no failure leaves them standing. A zero length or an address
// outside the allowed range is quietly taken as no routes; a bad checksum or description also sets
// the result.
int TOkv33042LKX::ParseRoutes(const std::string& Image) {
  TOkv33042LKXEprom* e = Eprom();
  if (e == nullptr) return 0;
  if (e->Routes) e->Routes->Clear();
  const int address = WordAt(Image, kRouteAddress);
  const int length = WordAt(Image, kRouteLength);
  if (length == 0 || !Inside(Image, address, length) || address < kList + kRecordSize * e->AdapterCount ||
      address > e->EpromSizeKB * 1024)
    return 0;
  if (!BlockHolds(Image, address, length)) {
    SetResult(1, kRouteChecksumError);
    return 0;
  }
  // LoadFromImage receives just the text, so the count form, address and length have to be on the
  // object before the call, also when it is reused.
  if (!e->Routes) e->Routes = std::make_unique<TOkvRoutes>(address, true);
  e->Routes->WideCount = true;
  e->Routes->BaseAddress = address;
  e->Routes->AreaLength = length;
  if (!e->Routes->LoadFromImage(Image)) {
    e->Routes->Clear();
    SetResult(1, kRouteError);
    return 0;
  }
  return e->Routes->Count();
}

// Reads four bytes per entry for indexes 0 to MaxBlockTableIndex. If the address lies below the
// adapter list or the table does not fit in the text, the table stays empty, and BuildImage then
// fills the entries with defaults.
void TOkv33042LKX::ParseBlockTable(const std::string& Image, int Offset) {
  TOkv33042LKXEprom* e = Eprom();
  if (e == nullptr) return;
  e->BlockTableAddress = WordAt(Image, Offset);
  e->BlockTable.clear();
  if (e->BlockTableAddress < kList) return;
  if (!Inside(Image, e->BlockTableAddress, e->GetBlockTableSize())) return;
  for (int i = 0; i <= e->MaxBlockTableIndex; ++i) {
    const int at = e->BlockTableAddress + 4 * i;
    TBlockTableEntry entry;
    // The first byte carries two values: 158 is period 2 and a minor start of 30.
    entry.Period = ByteAt(Image, at) / 64;
    entry.BeginMinor = static_cast<uint8_t>(ByteAt(Image, at) & 63);
    entry.BeginMajor = static_cast<uint8_t>(ByteAt(Image, at + 1));
    entry.EndMinor = static_cast<uint8_t>(ByteAt(Image, at + 2));
    entry.EndMajor = static_cast<uint8_t>(ByteAt(Image, at + 3));
    e->BlockTable.push_back(entry);
  }
}

void TOkv33042LKX::ParseAnalysisProgramDescriptor(const std::string& Image) {
  TOkv33042LKXEprom* e = Eprom();
  if (e == nullptr) return;
  TProgrammDesc& p = e->ProgramDesc;
  const int kind = ByteAt(Image, kProgram);
  // The descriptor is reset before the kind is tested, so an image without a program also clears
  // the one from an earlier image.
  p = TProgrammDesc{};
  p.MemoryKind = 0;
  if (kind != kMemFlash && kind != kMemEprom) return;
  p.MemoryKind = kind;
  p.ProgramAddress = WordAt(Image, kProgram + 1) | ByteAt(Image, kProgram + 3) << 16;
  // The size is stored in units of five bytes: 40 means 200 bytes. The program address above has
  // 24 bits, a word with its high byte after it.
  p.ProgramSize = WordAt(Image, kProgram + 4) * 5;
  p.MaxRegisters = ByteAt(Image, kProgram + 6);
  p.RegisterSize = ByteAt(Image, kProgram + 7);
  p.RegistersAddress = WordAt(Image, kProgram + 8);
  p.MaxCounters = ByteAt(Image, kProgram + 10);
  p.CountersAddress = WordAt(Image, kProgram + 11);
  const int flags = ByteAt(Image, kProgram + 13);
  p.ClearEP = (flags & 1) != 0;
  p.ClearDP = (flags & 2) != 0;
  p.ClearM = (flags & 4) != 0;
  p.ClearR = (flags & 8) != 0;
  // Either of the two bits turns automatic start on, while BuildImage writes both.
  p.AutoStart = (flags & 0x90) != 0;
  // The code can be taken from the image only when it lies in EPROM and wholly inside the text.
  // Otherwise ProgramText stays empty while address and size are kept.
  if (p.MemoryKind == kMemEprom && Inside(Image, p.ProgramAddress, p.ProgramSize))
    p.ProgramText = Image.substr(2 * static_cast<size_t>(p.ProgramAddress), 2 * static_cast<size_t>(p.ProgramSize));
}

// ------------------------------------------------------------------- build

void TOkv33042LKX::BuildImage(std::string& Image) {
  TOkv33042LKXEprom* e = Eprom();
  if (e == nullptr) {
    Image.clear();
    return;
  }
  // A longer list has no place in the image: cutting it would drop adapters
  // without a word, so nothing is built.
  if (e->Adapters.size() > static_cast<size_t>(kLKXMaxAdapters)) {
    SetResult(1, "Количество адаптеров больше " + std::to_string(kLKXMaxAdapters));
    Image.clear();
    return;
  }
  // The buffer has the full image size from the start, so each part can be written at its own
  // address in any order. Unused bytes stay zero, and the tail is cut off at the end.
  std::string t(2 * static_cast<size_t>(kLKXImageSize), '0');

  const int count = static_cast<int>(e->Adapters.size());
  // BuildRoutes checks its address against this count, so it is brought in line with the list
  // before any area is placed.
  e->AdapterCount = count;
  WriteImageField(t, 0, kSerialNumber, e->SerialNumber);
  WriteImageField(t, 0, kNetAddress, e->NetAddress);
  WriteImageField(t, 0, kCountLow, count & 255);
  WriteImageField(t, 0, kCountHigh, count >> 8);
  WriteImageField(t, 0, kChannel1, ChannelByte(e->Channel1Speed, e->Channel1Format, e->Channel1Protocol));
  WriteImageField(t, 0, kChannel2, ChannelByte(e->Channel2Speed, e->Channel2Format, e->Channel2Protocol));
  PutByte(t, kChannel3, ChannelByte(e->AuxChannelSpeed, e->AuxChannelFormat, e->AuxChannelProtocol));
  WriteImageField(t, 0, kRamPage, KBytesToTopPage(e->RamSizeKB) & 0xFFFF);
  WriteImageField(t, 0, kEpromPage, KBytesToTopPage(e->EpromSizeKB) & 0xFFFF);
  WriteImageField(t, 0, kFlashPage, KBytesToTopPage(e->FlashSizeKB) & 0xFFFF);
  PutTransition(t, kTransitions, e->SummerTime);
  PutTransition(t, kTransitions + 3, e->WinterTime);

  for (int i = 0; i < kLKPollTimeCount; ++i) {
    const TDateTime value = e->PollTimes[static_cast<size_t>(i)];
    // 0xFF is not a BCD value, so the pair reads back as an unused time and not as midnight.
    if (value < 0) {
      PutByte(t, 15 + 2 * i, 0xFF);
      PutByte(t, 16 + 2 * i, 0xFF);
      continue;
    }
    const int hour = std::clamp(static_cast<int>(std::trunc(value * 24)), 0, 99);
    const int minute = static_cast<int>(static_cast<int64_t>(std::trunc(value * 1440)) % 60);
    PutByte(t, 15 + 2 * i, ByteToBcd(hour));
    PutByte(t, 16 + 2 * i, ByteToBcd(minute));
  }
  for (int b = 0; b < kLKBaseCount; ++b) {
    const TPollTimeRange& range = e->PollTimeRanges[static_cast<size_t>(b)];
    const int type = e->Bases[static_cast<size_t>(b)].DatabaseType;
    // Unused and journal bases get no poll range, even if the object still holds one. A kept range
    // is stored as first and last: first 3 with count 5 gives 3 and 7.
    const bool keep = type != kBaseUnused && type != kBaseJournal && TOkv33042LKEprom::IsValidRange(range);
    PutByte(t, kPollRanges + 2 * b, keep ? range.First : 0xFF);
    PutByte(t, kPollRanges + 2 * b + 1, keep ? range.First + range.Count - 1 : 0xFF);
  }

  WriteImageField(t, 0, kWatchdog, e->WatchdogPeriod & 0xFFFF);
  WriteImageField(t, 0, kDailyRestart, e->DailyRestart ? 0 : 1);
  WriteImageField(t, 0, kTechLevel, e->TechLevelLow ? 1 : 0);
  PutByte(t, kBatchPause, e->ComplexCommandPause);

  for (int i = 0; i < count; ++i) {
    auto* adapter = dynamic_cast<TOkv33042SeriesAdapter*>(e->Adapters[static_cast<size_t>(i)].get());
    if (adapter == nullptr) continue;
    const int base = kRecordSize * i;
    const int at = kList + base;
    WriteImageField(t, base, kRecordType, adapter->PrepareTypeByte());
    WriteImageField(t, base, kRecordNetAddr, adapter->NetAddr);
    int channel = 0, retries = adapter->Retries & 15;
    if (adapter->Route < 0) {
      channel = (adapter->Channel + adapter->GatewayAddress * 8 + adapter->Coprocessor * 64) & 0xFF;
      // The lowest bit of the gateway address is repeated in bit 6 of the retries byte. ParseImage
      // does not read it there; it takes the address from the channel byte.
      retries += (adapter->GateType & 1) * 128 + (adapter->GatewayAddress & 1) * 64;
    } else {
      const int route = adapter->Route;
      // The reverse of the split in ParseImage: route 300 gives channel 12 * 8 + 4 + 1 = 101 and
      // adds 32 to the retries byte. Numbers up to 1023 fit.
      channel = (route & 31) * 8 + 4 + ((route & 0x100) != 0 ? 1 : 0);
      retries += (route & 0xE0) + ((route & 0x200) != 0 ? 16 : 0);
    }
    WriteImageField(t, base, kRecordChannel, channel);
    WriteImageField(t, base, kRecordSpeed,
                    (adapter->Speed + (adapter->FrameFormat & 3) * 16 + (adapter->InterfaceKind & 3) * 64) & 0xFF);
    WriteImageField(t, base, kRecordTimeout, EncodeAdapterTimeout(adapter->Timeout) & 0xFF);
    WriteImageField(t, base, kRecordRetries, retries & 0xFF);
    const uint64_t mask = adapter->GetParameterMask() & kImageParameterMaskBits;
    for (int k = 0; k < 5; ++k) PutByte(t, at + 27 + k, static_cast<int>(mask >> (8 * k) & 0xFF));
    adapter->WriteMask();
    // The settings must be exactly 2 * kSettingsBytes digits long, because a replacement of
    // another length would shift everything behind it. They are taken after PrepareTypeByte and
    // WriteMask have run on the adapter.
    t.replace(2 * static_cast<size_t>(at + 6), 2 * kSettingsBytes, adapter->Settings());
  }
  // The checksum field stands right behind the last record, so its offset must be moved before the
  // write below. Three adapters put it at 1536 + 96 = 1632, and the next area starts at 1633.
  e->SetLKXListChecksumOffset(count);
  const int listEnd = kList + kRecordSize * count;
  if (count >= 1) WriteImageField(t, 0, kListChecksum, ChecksumOf(t, kList, kRecordSize * count));
  const int areasStart = count >= 1 ? listEnd + 1 : kList;

  // Routes come first after the list and the extended modem area follows them, so their address is
  // settled here, although BuildRoutes writes them later.
  if (e->HasRoutes()) {
    e->Routes->WideCount = true;
    e->Routes->BaseAddress = areasStart;
    e->Routes->AreaSize(true);
  }

  // Bases in use are packed into the first slots; the block-table index range
  // is the one the base editors keep.
  int slot = 0;
  for (const TDatabaseDesc& desc : e->Bases) {
    if (desc.DatabaseType == kBaseUnused) continue;
    const int base = kLKXDescriptorSize * slot;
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
    WriteImageField(t, base, kDescMaxAdapters, desc.MaxAdapters & 0xFFFF);
    const int maskAt = kDescriptorArea + base + 16;
    for (int k = 0; k < kLKXBaseMaskBytes && k < static_cast<int>(desc.AdapterMask.size()); ++k)
      PutByte(t, maskAt + k, desc.AdapterMask[static_cast<size_t>(k)]);
    ++slot;
  }
  WriteImageField(t, 0, kBasesUsed, slot);
  // All bytes from 0 to 254 must be final at this point, including the slot count just written and
  // the poll ranges. Nothing below writes there again.
  WriteImageField(t, 0, kHeaderChecksum, ChecksumOf(t, 0, kHeaderEnd));

  // Bit 0 is the LK form of ModemType false: the LKX controller knows one modem kind.
  PutByte(t, kModemFlags,
          1 | (e->LogModemErrors ? 2 : 0) | (e->ModemControlType ? 4 : 0) | (e->ModemSignalActive ? 8 : 0) |
              (e->SkipInitWithCD ? 16 : 0) | (e->ExtendedModemInit ? 32 : 0) | (e->ModemChannels & 3) * 64);
  PutByte(t, 1473, e->ModemPeriod);
  PutByte(t, 1474, e->ModemPeriodUnit);
  PutByte(t, 1475, e->ModemOffTime / 50);
  PutByte(t, 1476, e->ModemOnDelay / 50);
  PutByte(t, kModemResetDelay, e->ModemResetDelay / 50);
  PutByte(t, kModemResetDelay + 1, e->ModemOnPulse / 50);
  PutByte(t, kModemResetDelay + 2, e->ModemOffPulse / 50);

  if (e->ExtendedModemInit) {
    const int address = e->HasRoutes() ? e->Routes->BaseAddress + e->Routes->AreaSize(false) : areasStart;
    e->SetModemInitAddress(address);
    // The address and length are written only after the area itself was saved. Otherwise both stay
    // zero, and ParseImage turns the extended mode off because address 0 lies below the list.
    if (e->ModemInitArea->SaveToImage(t)) {
      PutWord(t, kInitAddress, address);
      PutWord(t, kInitLength, e->ModemInitArea->GetSize());
      PutByte(t, kInitPause, e->ExtendedInitPause);
    }
  } else {
    const int length = std::min<int>(static_cast<int>(e->ModemInitText.size()), kInlineInitRoom);
    PutByte(t, kInitDelimiter, e->ModemInitDelimiter);
    PutByte(t, kInitDelimiter + 1, e->ModemInitDelay / 50);
    PutByte(t, kInitDelimiter + 2, length);
    for (int k = 0; k < length; ++k)
      PutByte(t, kInlineInitText + k, static_cast<uint8_t>(e->ModemInitText[static_cast<size_t>(k)]));
  }

  const TProgrammDesc& p = e->ProgramDesc;
  PutByte(t, kProgram, p.MemoryKind);
  if (p.MemoryKind == kMemFlash || p.MemoryKind == kMemEprom) {
    PutWord(t, kProgram + 1, p.ProgramAddress);
    PutByte(t, kProgram + 3, p.ProgramAddress >> 16);
    PutWord(t, kProgram + 4, p.ProgramSize / 5);
    PutByte(t, kProgram + 6, p.MaxRegisters);
    PutByte(t, kProgram + 7, p.RegisterSize);
    PutWord(t, kProgram + 8, p.RegistersAddress);
    PutByte(t, kProgram + 10, p.MaxCounters);
    PutWord(t, kProgram + 11, p.CountersAddress);
    PutByte(t, kProgram + 13, (p.ClearEP ? 1 : 0) + (p.ClearDP ? 2 : 0) + (p.ClearM ? 4 : 0) + (p.ClearR ? 8 : 0) +
                                  (p.AutoStart ? 0x90 : 0));
    const int length = static_cast<int>(p.ProgramText.size() / 2);
    // The code is placed only when it starts at or after the adapter list and fits the buffer, so
    // it cannot overwrite the header or descriptors. The replaced piece has the same length, which
    // keeps all later addresses in place.
    if (p.MemoryKind == kMemEprom && length > 0 && hex::IsHex(p.ProgramText) && p.ProgramAddress >= kList &&
        Inside(t, p.ProgramAddress, length))
      t.replace(2 * static_cast<size_t>(p.ProgramAddress), 2 * static_cast<size_t>(length),
                p.ProgramText.substr(0, 2 * static_cast<size_t>(length)));
  }

  if (e->HasSender()) WriteOkvSender(t, e->Sender, kSenderHeader);
  // The route address and length at 1451 to 1454 are inside the base area, so this call must come
  // before the checksum below. The password and BCD value lie behind it and can follow.
  if (e->HasRoutes()) BuildRoutes(t);

  WriteImageField(t, 0, kBaseAreaChecksum, ChecksumOf(t, kDescriptorArea, kBaseAreaEnd - kDescriptorArea + 1));

  std::string raw;
  TOkv33042Eprom::DecodePassword(e->DevicePassword, raw);
  for (int k = 0; k < kPasswordLength && k < static_cast<int>(raw.size()); ++k)
    PutByte(t, kPasswordOffset + k, static_cast<uint8_t>(raw[static_cast<size_t>(k)]));
  WriteImageField(t, 0, kHeaderBcd, e->HeaderBcdValue);

  if (e->MaxBlockTableIndex >= 0) {
    // The table goes behind the areas already in use, so routes and modem area must have their
    // final addresses and sizes by now.
    e->BlockTableAddress = e->UsedImageEnd(kList, true, false, false, true);
    PutWord(t, kBlockTableAddress, e->BlockTableAddress);
    for (int i = 0; i <= e->MaxBlockTableIndex; ++i) {
      // Indexes without an entry in the object are written as default entries, so the table has
      // the full length that ParseBlockTable expects.
      const TBlockTableEntry entry =
          i < static_cast<int>(e->BlockTable.size()) ? e->BlockTable[static_cast<size_t>(i)] : TBlockTableEntry{};
      const int at = e->BlockTableAddress + 4 * i;
      PutByte(t, at, (entry.Period & 3) * 64 + (entry.BeginMinor & 63));
      PutByte(t, at + 1, entry.BeginMajor);
      PutByte(t, at + 2, entry.EndMinor);
      PutByte(t, at + 3, entry.EndMajor);
    }
  }

  // The LKX image has no ASDU description.
  int end = e->UsedImageEnd(kList, true, true, false, true);
  // A program in EPROM has its own address and can reach past the other areas; without this its
  // end would be cut off.
  if (p.MemoryKind == kMemEprom && e->HasAnalysisProgram()) end = std::max(end, p.ProgramAddress + p.ProgramSize);
  // The lower limit is the shortest text ParseImage accepts, and the upper one keeps the resize
  // from growing the buffer.
  end = std::clamp(end, kList, kLKXImageSize);
  t.resize(2 * static_cast<size_t>(end));
  e->ImageCrc = Crc32Update(0, t.data(), t.size());
  Image = std::move(t);
}

void TOkv33042LKX::BuildRoutes(std::string& Image) {
  TOkv33042LKXEprom* e = Eprom();
  if (e == nullptr) return;
  const int address = e->Routes ? e->Routes->BaseAddress : 0;
  // The same limits as in ParseRoutes: an area that could not be read back is not written. The
  // length word then stays zero in the buffer from BuildImage, which means no routes.
  if (!e->Routes || address < kList + kRecordSize * e->AdapterCount || address > e->EpromSizeKB * 1024) return;
  e->Routes->WideCount = true;
  const int length = e->Routes->AreaSize(true);
  // The pointer words follow only a successful save, so the image does not refer to an area that
  // was not written.
  if (!e->Routes->SaveToImage(Image)) return;
  PutWord(Image, kRouteAddress, address);
  PutWord(Image, kRouteLength, length);
}
