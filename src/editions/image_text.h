#pragma once
// Byte and word access to an image held as hex text, shared by the LK and LKX
// image parse and build. Reads outside the text give 0 and writes outside it
// do nothing, so a damaged image can never take the code past its end.
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "adapters/series_adapter.h"
#include "common/count_text.h"
#include "common/hex_text.h"
#include "controller/area_limits.h"
#include "controller/checksums.h"
#include "controller/date_time.h"
#include "controller/value_codec.h"
#include "editions/image_areas.h"
#include "editions/image_limits.h"
#include "editions/image_readback.h"
#include "editions/okv33042_lk.h"
#include "editions/okv33042_lk_eprom.h"

namespace image_text {

// Bytes of a hex text (characters checked by the caller).
inline int ByteCount(std::string_view text) { return static_cast<int>(text.size() / 2); }

inline int ByteAt(std::string_view text, int k) {
  if (k < 0) return 0;
  const auto b = hex::ByteAt(text, static_cast<size_t>(k));
  return b ? *b : 0;
}

inline int WordAt(std::string_view text, int k) { return ByteAt(text, k) | ByteAt(text, k + 1) << 8; }

inline void PutByte(std::string& text, int k, int value) {
  if (k < 0 || 2 * static_cast<size_t>(k) + 2 > text.size()) return;
  const std::string digits = hex::Byte(static_cast<uint8_t>(value & 0xFF));
  text[2 * static_cast<size_t>(k)] = digits[0];
  text[2 * static_cast<size_t>(k) + 1] = digits[1];
}

inline void PutWord(std::string& text, int k, int value) {
  PutByte(text, k, value);
  PutByte(text, k + 1, value >> 8);
}

// True when the `length` bytes from `at` lie inside the text.
inline bool Inside(std::string_view text, int at, int length) {
  return at >= 0 && length >= 0 && static_cast<int64_t>(at) + length <= ByteCount(text);
}

// 255 minus the byte sum of the `length` bytes from `at`.
inline int ChecksumOf(std::string_view text, int at, int length) {
  return BlockChecksumHex(text.substr(2 * static_cast<size_t>(at)), static_cast<unsigned>(length));
}

// The last byte of a block holds the checksum of the bytes before it.
inline bool BlockHolds(std::string_view text, int at, int length) {
  return length >= 1 && Inside(text, at, length) && ByteAt(text, at + length - 1) == ChecksumOf(text, at, length - 1);
}

inline int ToInt(long double value) {
  if (!std::isfinite(value) || value == kUndecodableValue) return 0;
  return static_cast<int>(std::trunc(value));
}

inline int BcdDigits(int b) { return (b & 15) <= 9 && (b >> 4) <= 9 ? BcdToByte(static_cast<uint8_t>(b)) : -1; }

// A daylight-saving transition from month, day and hour (BCD); 0 when they make no date.
inline TDateTime TransitionAt(std::string_view text, int at) {
  const auto date = TryEncodeDate(kEarlyTableYear, BcdDigits(ByteAt(text, at)), BcdDigits(ByteAt(text, at + 1)));
  const auto time = TryEncodeTime(BcdDigits(ByteAt(text, at + 2)), 0, 0, 0);
  return date && time ? *date + *time : 0;
}

inline void PutTransition(std::string& text, int at, TDateTime value) {
  int month = 13, day = 1, hour = 0;
  if (value != 0) {
    const TDateParts parts = DecodeDateTime(value);
    month = parts.Month;
    day = parts.Day;
    hour = parts.Hour;
  }
  PutByte(text, at, ByteToBcd(month % 100));
  PutByte(text, at + 1, ByteToBcd(day % 100));
  PutByte(text, at + 2, ByteToBcd(hour % 100));
}

inline int ChannelByte(int speed, int format, int protocol) {
  return (protocol & 1) * 128 + (format & 3) * 16 + (speed & 15);
}

// ---------------------------------------------------------------------------
// Steps both editions take alike; each passes the offsets of its own layout.

// Field table indices the two editions share (each edition's table places
// them at its own offsets).
enum SharedField {
  kSerialNumber = 0,
  kNetAddress = 1,
  kRamPage = 2,
  kEpromPage = 3,
  kFlashPage = 4,
  kBasesUsed = 5,
  kChannel1 = 7,
  kChannel2 = 8,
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

inline constexpr int kRecordSize = 32;
inline constexpr int kInlineInitRoom = 48;
inline constexpr int kPasswordLength = 7;

// What a parse or read drops is named; a second area dropped in the same
// parse is named after the first, not instead of it.
inline void ReportDropped(TOkv33042LK& d, const std::string& What) {
  if (d.LastResult().Code == 1 && !d.LastResult().Text.empty())
    d.SetResult(1, d.LastResult().Text + "\n" + What);
  else
    d.SetResult(1, What);
}

// Why the build could not write back a sender as read (a frame past its
// record, or no frame at all); "" when it could.
inline std::string UnstorableSenderFrames(const TOkvSender& s) {
  const std::vector<std::string> lines = SenderFrameLengthRefusals(s);
  if (!lines.empty()) return lines.front();
  if (OkvSenderFramesLength(s) < kMinSenderFramesLength) return "в описании фреймов нет ни одного фрейма";
  return {};
}

// A parse starts from a fresh object, so that nothing of an earlier image
// (a block table, modem-initialisation variants, routes, a sender) survives
// into one that does not have it; when the parse refuses the text, the
// earlier image is put back whole.
class TFreshParse {
 public:
  TFreshParse(const TOkv33042LK& d, TOkv33042LKEprom& e) : d_(d), e_(e), earlier_(e.Create()) {
    earlier_->Assign(e);
    e.Assign(*e.Create());
  }
  ~TFreshParse() {
    if (d_.LastImageRejected()) e_.Assign(*earlier_);
  }
  TFreshParse(const TFreshParse&) = delete;
  TFreshParse& operator=(const TFreshParse&) = delete;

 private:
  const TOkv33042LK& d_;
  TOkv33042LKEprom& e_;
  std::unique_ptr<TCustomEprom> earlier_;
};

// What the first checks of an image text need of an edition's layout.
struct TextLayout {
  int imageSize;    // bytes; a longer text is cut here
  int listAt;       // the adapter list
  int maxAdapters;  // a longer declared list is refused
  int (*declaredCount)(std::string_view text);
};

// The image text cut to the edition's size, or nothing when it is not hex,
// too short for the header and tail, cut inside its adapter list (a short
// .map file), declares more adapters than the controller holds or fails its
// header checksum (then reported). Up to the header checksum nothing of the
// object changes; past it the result is reset and the image CRC taken.
inline std::optional<std::string_view> AcceptImageText(TOkv33042LK& d, TOkv33042LKEprom& e, const std::string& Image,
                                                        const TextLayout& l) {
  std::string_view text = Image;
  if (text.size() > 2 * static_cast<size_t>(l.imageSize)) text = text.substr(0, 2 * static_cast<size_t>(l.imageSize));
  if (text.size() % 2 != 0 || !hex::IsHex(text)) {
    d.SetResult(1, "Некорректный формат конфигурации");
    return std::nullopt;
  }
  if (ByteCount(text) < l.listAt) {
    d.SetResult(1, "Неверный размер конфигурации");
    return std::nullopt;
  }
  const bool headerHolds = ByteAt(text, 255) == ChecksumOf(text, 0, 255);
  const int declared = l.declaredCount(text);
  if (headerHolds && declared > 0 &&
      (declared > l.maxAdapters || ByteCount(text) < l.listAt + kRecordSize * declared + 1)) {
    d.SetResult(1, "Неверный размер конфигурации");
    return std::nullopt;
  }

  d.SetResult(0, "OK");
  e.ImageCrc = Crc32Update(0, Image.data(), Image.size());
  if (!headerHolds) {
    d.SetResult(1, "Неверная контрольная сумма конфигурации");
    return std::nullopt;
  }
  return text;
}

// The adapter list's checksum and the base descriptors' one; a failure is
// reported with listError or the descriptors' message and refuses the image.
inline bool ListAndBasesHold(TOkv33042LK& d, TOkv33042LKEprom& e, const std::string& image, int listAt,
                             int baseAreaEnd, const char* listError) {
  const std::string_view text = image;
  constexpr int kDescriptorArea = 256;
  if (e.AdapterCount >= 1 &&
      SumHexBytes(text.substr(2 * static_cast<size_t>(listAt)), static_cast<unsigned>(kRecordSize * e.AdapterCount + 1)) !=
          255) {
    d.SetResult(1, listError);
    return false;
  }
  if (ToInt(d.ReadImageField(image, 0, kBaseAreaChecksum)) !=
      ChecksumOf(text, kDescriptorArea, baseAreaEnd - kDescriptorArea + 1)) {
    d.SetResult(1, "Неверная контрольная сумма описателей баз");
    return false;
  }
  return true;
}

// Serial number, network address, the three channels, the memory pages and
// the daylight-saving transitions of the header.
inline void ReadHeaderSettings(TOkv33042LK& d, const std::string& image, TOkv33042LKEprom& e, int channel3At,
                               int transitionsAt) {
  const std::string_view text = image;
  e.SerialNumber = static_cast<uint16_t>(ToInt(d.ReadImageField(image, 0, kSerialNumber)));
  e.NetAddress = static_cast<uint8_t>(ToInt(d.ReadImageField(image, 0, kNetAddress)));
  const int channel1 = ToInt(d.ReadImageField(image, 0, kChannel1));
  e.Channel1Speed = static_cast<uint8_t>(channel1 & 15);
  e.Channel1Format = channel1 >> 4 & 3;
  e.Channel1Protocol = channel1 >> 7 & 1;
  const int channel2 = ToInt(d.ReadImageField(image, 0, kChannel2));
  e.Channel2Speed = channel2 & 15;
  e.Channel2Format = channel2 >> 4 & 3;
  e.Channel2Protocol = channel2 >> 7 & 1;
  const int channel3 = ByteAt(text, channel3At);
  if ((channel3 & 0x40) != 0) {
    e.AuxChannelSpeed = 5;
    e.AuxChannelProtocol = 0;
    e.AuxChannelFormat = 0;
  } else {
    e.AuxChannelSpeed = channel3 & 15;
    e.AuxChannelFormat = channel3 >> 4 & 3;
    e.AuxChannelProtocol = channel3 >> 7 & 1;
  }
  e.RamSizeKB = TopPageToKBytes(ToInt(d.ReadImageField(image, 0, kRamPage)));
  e.EpromSizeKB = TopPageToKBytes(ToInt(d.ReadImageField(image, 0, kEpromPage)));
  e.FlashSizeKB = TopPageToKBytes(ToInt(d.ReadImageField(image, 0, kFlashPage)));
  e.SummerTime = TransitionAt(text, transitionsAt);
  e.WinterTime = TransitionAt(text, transitionsAt + 3);
}

inline void PutHeaderSettings(TOkv33042LK& d, std::string& t, const TOkv33042LKEprom& e, int channel3At,
                              int transitionsAt) {
  d.WriteImageField(t, 0, kSerialNumber, e.SerialNumber);
  d.WriteImageField(t, 0, kNetAddress, e.NetAddress);
  d.WriteImageField(t, 0, kChannel1, ChannelByte(e.Channel1Speed, e.Channel1Format, e.Channel1Protocol));
  d.WriteImageField(t, 0, kChannel2, ChannelByte(e.Channel2Speed, e.Channel2Format, e.Channel2Protocol));
  PutByte(t, channel3At, ChannelByte(e.AuxChannelSpeed, e.AuxChannelFormat, e.AuxChannelProtocol));
  d.WriteImageField(t, 0, kRamPage, KBytesToTopPage(e.RamSizeKB) & 0xFFFF);
  d.WriteImageField(t, 0, kEpromPage, KBytesToTopPage(e.EpromSizeKB) & 0xFFFF);
  d.WriteImageField(t, 0, kFlashPage, KBytesToTopPage(e.FlashSizeKB) & 0xFFFF);
  PutTransition(t, transitionsAt, e.SummerTime);
  PutTransition(t, transitionsAt + 3, e.WinterTime);
}

// Watchdog, daily restart, technological level and the pause between batched commands.
inline void ReadWorkSettings(TOkv33042LK& d, const std::string& image, TOkv33042LKEprom& e, int batchPauseAt) {
  e.WatchdogPeriod = ToInt(d.ReadImageField(image, 0, kWatchdog));
  e.DailyRestart = ToInt(d.ReadImageField(image, 0, kDailyRestart)) == 0;
  e.TechLevelLow = (ToInt(d.ReadImageField(image, 0, kTechLevel)) & 1) != 0;
  e.ComplexCommandPause = ByteAt(image, batchPauseAt);
}

inline void PutWorkSettings(TOkv33042LK& d, std::string& t, const TOkv33042LKEprom& e, int batchPauseAt) {
  d.WriteImageField(t, 0, kWatchdog, e.WatchdogPeriod & 0xFFFF);
  d.WriteImageField(t, 0, kDailyRestart, e.DailyRestart ? 0 : 1);
  d.WriteImageField(t, 0, kTechLevel, e.TechLevelLow ? 1 : 0);
  PutByte(t, batchPauseAt, e.ComplexCommandPause);
}

// The poll times (BCD hour and minute from byte 15) and each base's range of them.
inline void ReadPollTimes(std::string_view text, TOkv33042LKEprom& e, int rangesAt) {
  int lastInUse = -1;
  for (int i = 0; i < kLKPollTimeCount; ++i) {
    const int hour = BcdDigits(ByteAt(text, 15 + 2 * i)), minute = BcdDigits(ByteAt(text, 16 + 2 * i));
    TDateTime value = -1.0;
    if (hour >= 0 && minute >= 0) value = hour == 0 && minute == 0 ? 0.0 : (hour * 60 + minute) / 1440.0 + 1e-9;
    e.PollTimes[static_cast<size_t>(i)] = value;
    if (value > 0) lastInUse = i;
  }
  e.PollTimeCount = lastInUse + 1;
  for (int b = 0; b < kLKBaseCount; ++b) {
    TPollTimeRange& range = e.PollTimeRanges[static_cast<size_t>(b)];
    range.First = ByteAt(text, rangesAt + 2 * b);
    range.Count = ByteAt(text, rangesAt + 2 * b + 1) - range.First + 1;
    if (range.First > kLKPollTimeCount || range.Count - 1 >= kLKPollTimeCount) range = {};
  }
  e.UpdatePerBasePollTimes();
}

inline void PutPollTimes(std::string& t, const TOkv33042LKEprom& e, int rangesAt) {
  for (int i = 0; i < kLKPollTimeCount; ++i) {
    const TDateTime value = e.PollTimes[static_cast<size_t>(i)];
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
  // A base's range goes with the base to the slot the build packs it into.
  const std::array<int, kLKBaseCount> slots = e.BaseSlots();
  for (int b = 0; b < kLKBaseCount; ++b) {
    const TPollTimeRange& range = e.PollTimeRanges[static_cast<size_t>(b)];
    const int type = e.Bases[static_cast<size_t>(b)].DatabaseType;
    const bool keep = type != kBaseUnused && type != kBaseJournal && TOkv33042LKEprom::IsValidRange(range);
    const int at = rangesAt + 2 * slots[static_cast<size_t>(b)];
    PutByte(t, at, keep ? range.First : 0xFF);
    PutByte(t, at + 1, keep ? range.First + range.Count - 1 : 0xFF);
  }
}

// The sender at its header offset, each base's schedule and age limit in the
// row of the slot the build packs the base into. False when it does not fit.
inline bool WriteSenderBySlots(std::string& t, TOkv33042LKEprom& e, int at) {
  TOkvSender& s = e.Sender;
  const auto schedules = s.Schedules;
  const auto limits = s.AgeLimits;
  const std::array<int, kLKBaseCount> slots = e.BaseSlots();
  for (size_t b = 0; b < kLKBaseCount; ++b) {
    s.Schedules[static_cast<size_t>(slots[b])] = schedules[b];
    s.AgeLimits[static_cast<size_t>(slots[b])] = limits[b];
  }
  const bool written = WriteOkvSender(t, s, at);
  s.Schedules = schedules;
  s.AgeLimits = limits;
  return written;
}

// Route numbers are packed into the channel and retries bytes of an adapter
// record, in a form of each edition's own.
using RouteDecoder = int (*)(int channel, int retries);
using RouteEncoder = void (*)(int route, int& channel, int& retries);

// Adapter record i of the list at listAt.
inline std::unique_ptr<TOkv33042SeriesAdapter> ReadAdapterListRecord(TOkv33042LK& d, const std::string& image,
                                                                     TOkv33042LKEprom& e, int listAt, int i,
                                                                     RouteDecoder routeOf) {
  const std::string_view text = image;
  const int base = kRecordSize * i;
  const int at = listAt + base;
  int code = ByteAt(text, at);
  if (code == kExtendedTypeByte) code = kLastPlainTypeCode + ByteAt(text, at + 6);
  std::unique_ptr<TOkv33042SeriesAdapter> adapter = CreateAdapterOfType(code, &e);
  adapter->NetAddr = static_cast<uint8_t>(ToInt(d.ReadImageField(image, base, kRecordNetAddr)));
  adapter->Timeout = DecodeAdapterTimeout(ToInt(d.ReadImageField(image, base, kRecordTimeout)));
  const int retries = ToInt(d.ReadImageField(image, base, kRecordRetries));
  adapter->Retries = static_cast<uint8_t>(retries & 15);
  const int channel = ToInt(d.ReadImageField(image, base, kRecordChannel));
  const int kind = channel & 7;
  adapter->Route = -1;
  // A record reached through a route keeps route bits in the retries byte
  // (bit 7 on the LKX for routes 128..255 and 640..767) and no gateway type:
  // the adapter keeps the type a new one has.
  if (kind != 4 && kind != 5) adapter->GateType = static_cast<uint8_t>(retries >> 7 & 1);
  if (kind == 4 || kind == 5) {
    const int route = routeOf(channel, retries);
    adapter->Channel = 0;
    adapter->Coprocessor = 0;
    if (e.Routes && route < e.Routes->Count()) {
      adapter->Route = route;
      const auto& variants = e.Routes->Routes[static_cast<size_t>(route)].Variants;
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
    adapter->Channel = static_cast<uint8_t>(kind);
    adapter->GatewayAddress = channel >> 3 & 7;
    adapter->Coprocessor = channel >> 6 & 3;
  }
  const int speed = ToInt(d.ReadImageField(image, base, kRecordSpeed));
  adapter->Speed = static_cast<uint8_t>(speed & 15);
  adapter->FrameFormat = speed >> 4 & 3;
  adapter->InterfaceKind = speed >> 6 & 3;
  uint64_t mask = 0;
  for (int k = 0; k < 5; ++k) mask |= static_cast<uint64_t>(ByteAt(text, at + 27 + k)) << (8 * k);
  adapter->SetParameterMask(mask);
  adapter->SetSettings(text.substr(2 * static_cast<size_t>(at + 6), 2 * kSettingsBytes));
  if (code <= kAdapterTypeCount) adapter->UpdateCaption();
  return adapter;
}

inline void PutAdapterListRecord(TOkv33042LK& d, std::string& t, TOkv33042SeriesAdapter& adapter, int listAt,
                                 int i, RouteEncoder encodeRoute) {
  const int base = kRecordSize * i;
  const int at = listAt + base;
  // Codes above 252 put their code into settings byte 0 before the block is copied.
  d.WriteImageField(t, base, kRecordType, adapter.PrepareTypeByte());
  d.WriteImageField(t, base, kRecordNetAddr, adapter.NetAddr);
  int channel = 0, retries = adapter.Retries & 15;
  if (adapter.Route < 0) {
    const int coprocessor = ChannelKeepsCoprocessor(adapter.Channel) ? adapter.Coprocessor : 0;
    channel = (adapter.Channel + adapter.GatewayAddress * 8 + (coprocessor & 3) * 64) & 0xFF;
    retries += (adapter.GateType & 1) * 128 + (adapter.GatewayAddress & 1) * 64;
  } else {
    encodeRoute(adapter.Route, channel, retries);
  }
  d.WriteImageField(t, base, kRecordChannel, channel);
  d.WriteImageField(t, base, kRecordSpeed,
                    (adapter.Speed + (adapter.FrameFormat & 3) * 16 + (adapter.InterfaceKind & 3) * 64) & 0xFF);
  d.WriteImageField(t, base, kRecordTimeout, EncodeAdapterTimeout(adapter.Timeout) & 0xFF);
  d.WriteImageField(t, base, kRecordRetries, retries & 0xFF);
  const uint64_t mask = adapter.GetParameterMask() & kImageParameterMaskBits;
  for (int k = 0; k < 5; ++k) PutByte(t, at + 27 + k, static_cast<int>(mask >> (8 * k) & 0xFF));
  adapter.WriteMask();
  t.replace(2 * static_cast<size_t>(at + 6), 2 * kSettingsBytes, adapter.Settings());
}

// The fields of a base descriptor from its type to its adapter limit (the
// adapter mask and checksum differ between the editions).
inline void ReadBaseDescriptor(TOkv33042LK& d, const std::string& image, int base, TDatabaseDesc& desc) {
  const int type = ToInt(d.ReadImageField(image, base, kDescType));
  desc.DatabaseType = static_cast<uint8_t>(type & 15);
  desc.UseBlockTable = (type & 0x80) != 0;
  desc.BlockTableIndex = desc.UseBlockTable ? type >> 4 & 7 : -1;
  const int memory = ToInt(d.ReadImageField(image, base, kDescMemory));
  desc.MemoryKind = static_cast<uint8_t>(memory & 15);
  desc.OperandLength = memory >> 4 & 15;
  desc.StartAddress = ToInt(d.ReadImageField(image, base, kDescStart));
  const int dates = ToInt(d.ReadImageField(image, base, kDescDates));
  desc.DateFieldCount = static_cast<uint8_t>(dates & 15);
  desc.FirstDateField = static_cast<uint8_t>(dates >> 4 & 15);
  desc.RecordLength = ToInt(d.ReadImageField(image, base, kDescRecordLength));
  desc.MaxRecords = ToInt(d.ReadImageField(image, base, kDescMaxRecords));
  desc.BufferAddress = ToInt(d.ReadImageField(image, base, kDescBuffer));
  desc.PeriodCode = static_cast<uint8_t>(ToInt(d.ReadImageField(image, base, kDescPeriodCode)));
  const int unit = ToInt(d.ReadImageField(image, base, kDescPeriodUnit));
  desc.PeriodUnit = static_cast<uint8_t>(unit & 7);
  desc.BlockPeriod = unit >> 4 & 7;
  desc.Priority = unit >> 7 & 1;
  desc.MaxAdapters = ToInt(d.ReadImageField(image, base, kDescMaxAdapters));
}

// maxAdaptersMask: the bits the edition's adapter-limit field holds.
inline void PutBaseDescriptor(TOkv33042LK& d, std::string& t, int base, const TDatabaseDesc& desc,
                              int maxAdaptersMask) {
  d.WriteImageField(t, base, kDescType,
                    (desc.DatabaseType + (desc.UseBlockTable ? 128 + (desc.BlockTableIndex & 7) * 16 : 0)) & 0xFF);
  d.WriteImageField(t, base, kDescMemory, (desc.MemoryKind + desc.OperandLength * 16) & 0xFF);
  d.WriteImageField(t, base, kDescStart, desc.StartAddress & 0xFFFFFF);
  d.WriteImageField(t, base, kDescDates, (desc.DateFieldCount + (desc.FirstDateField & 15) * 16) & 0xFF);
  d.WriteImageField(t, base, kDescRecordLength, desc.RecordLength & 0xFFFF);
  d.WriteImageField(t, base, kDescMaxRecords, desc.MaxRecords & 0xFFFF);
  d.WriteImageField(t, base, kDescBuffer, desc.BufferAddress & 0xFFFF);
  d.WriteImageField(t, base, kDescPeriodCode, desc.PeriodCode);
  d.WriteImageField(t, base, kDescPeriodUnit,
                    ((desc.PeriodUnit & 7) + desc.Priority * 128 + desc.BlockPeriod * 16) & 0xFF);
  d.WriteImageField(t, base, kDescMaxAdapters, desc.MaxAdapters & maxAdaptersMask);
}

// Where an edition keeps its modem settings; the inline init text starts at
// initAt + 3 (delimiter, delay and length before it), an init area's address
// and length words at initAt + 1 and initAt + 3 and its pause at initAt + 5.
struct ModemLayout {
  int flagsAt;       // flags, then period, unit, off time, on delay
  int initAt;        // inline init delimiter
  int resetDelayAt;  // reset delay, on pulse, off pulse
};

// The modem-init area an image names; false when there is none or it is
// damaged (then reported).
inline bool ParseModemInitArea(TOkv33042LK& d, TOkv33042LKEprom& e, std::string_view text, const ModemLayout& m,
                               int listAt) {
  const int address = WordAt(text, m.initAt + 1);
  const int length = WordAt(text, m.initAt + 3);
  const int listEnd = listAt + kRecordSize * e.AdapterCount;
  if (address < listEnd || address > e.EpromSizeKB * 1024 || !Inside(text, address, length)) {
    ReportDropped(d, AreaNotReadMessage("Инициализация модема не прочитана", address, length, listEnd,
                                      int64_t{e.EpromSizeKB} * 1024));
    return false;
  }
  if (!BlockHolds(text, address, length)) {
    d.SetResult(1, "Неверная контрольная сумма описателя инициализации модема");
    return false;
  }
  if (e.ModemInitArea)
    e.ModemInitArea->Clear();
  else
    e.ModemInitArea = std::make_unique<TModemInitialization>(address);
  e.ModemInitArea->ImageOffset = address;
  // A block without variants is what the build writes for an extended
  // initialisation without frames: it reads back as written, empty.
  if (ByteAt(text, address) != 0 && !e.ModemInitArea->LoadFromImage(text, length)) {
    d.SetResult(1, "Неверная контрольная сумма описателя инициализации модема");
    return false;
  }
  // A lone variant without frames is no variant to the build, which stores it
  // as the empty block: it reads as that, and a channel or SIM card it had is named.
  TModemInitVariantArray& variants = e.ModemInitArea->Variants;
  if (variants.size() == 1 && variants.front().Frames.empty()) {
    if (!LoneModemInitVariantRefusal(*e.ModemInitArea).empty())
      ReportDropped(d, "Инициализация модема: вариант без фреймов не прочитан, его канал и SIM-карта не хранятся");
    variants.clear();
  }
  e.ExtendedInitPause = ByteAt(text, m.initAt + 5);
  return true;
}

// Modem timings and the init: an init area the image names (extended), or
// the inline text of up to 48 bytes. flags: the edition's modem flags byte.
inline void ReadModemSettings(TOkv33042LK& d, TOkv33042LKEprom& e, std::string_view text, const ModemLayout& m,
                              int listAt, int flags) {
  e.ModemPeriod = ByteAt(text, m.flagsAt + 1);
  e.ModemPeriodUnit = ByteAt(text, m.flagsAt + 2);
  e.ModemOffTime = ByteAt(text, m.flagsAt + 3) * 50;
  e.ModemOnDelay = ByteAt(text, m.flagsAt + 4) * 50;
  e.ModemResetDelay = ByteAt(text, m.resetDelayAt) * 50;
  e.ModemOnPulse = ByteAt(text, m.resetDelayAt + 1) * 50;
  e.ModemOffPulse = ByteAt(text, m.resetDelayAt + 2) * 50;
  if (e.ExtendedModemInit) {
    e.ExtendedModemInit = ParseModemInitArea(d, e, text, m, listAt);
    // The build keeps the flag with the extended initialisation only.
    e.LogModemErrors = e.ExtendedModemInit && (flags & 2) != 0;
    e.ModemInitDelimiter = 10;
    e.ModemInitDelay = 50;
    e.ModemInitText.clear();
  } else {
    e.ModemInitDelimiter = ByteAt(text, m.initAt);
    e.ModemInitDelay = ByteAt(text, m.initAt + 1) * 50;
    // A longer length byte is cut at the room the inline text has.
    const int length = std::min(ByteAt(text, m.initAt + 2), kInlineInitRoom);
    e.ModemInitText = HexToBytes(text.substr(2 * static_cast<size_t>(m.initAt + 3), 2 * static_cast<size_t>(length)));
    e.ExtendedInitPause = 0;
    e.LogModemErrors = false;
  }
}

// areasStart: where the areas behind the adapter list begin.
// False when the extended initialisation is on and its block could not be written.
inline bool PutModemSettings(std::string& t, TOkv33042LKEprom& e, const ModemLayout& m, int areasStart) {
  PutByte(t, m.flagsAt + 1, e.ModemPeriod);
  PutByte(t, m.flagsAt + 2, e.ModemPeriodUnit);
  PutByte(t, m.flagsAt + 3, e.ModemOffTime / 50);
  PutByte(t, m.flagsAt + 4, e.ModemOnDelay / 50);
  PutByte(t, m.resetDelayAt, e.ModemResetDelay / 50);
  PutByte(t, m.resetDelayAt + 1, e.ModemOnPulse / 50);
  PutByte(t, m.resetDelayAt + 2, e.ModemOffPulse / 50);

  if (e.ExtendedModemInit) {
    const int address = e.HasRoutes() ? e.Routes->BaseAddress + e.Routes->AreaSize(false) : areasStart;
    e.SetModemInitAddress(address);
    const std::unique_ptr<TModemInitialization> area = ModemInitInReferenceOrder(*e.ModemInitArea);
    if (!area->SaveToImage(t)) return false;
    PutWord(t, m.initAt + 1, address);
    PutWord(t, m.initAt + 3, area->GetSize());
    PutByte(t, m.initAt + 5, e.ExtendedInitPause);
  } else {
    // More than the room would run into the fields behind the inline text.
    const int length = std::min<int>(static_cast<int>(e.ModemInitText.size()), kInlineInitRoom);
    PutByte(t, m.initAt, e.ModemInitDelimiter);
    PutByte(t, m.initAt + 1, e.ModemInitDelay / 50);
    PutByte(t, m.initAt + 2, length);
    for (int k = 0; k < length; ++k)
      PutByte(t, m.initAt + 3 + k, static_cast<uint8_t>(e.ModemInitText[static_cast<size_t>(k)]));
  }
  return true;
}

// The route area the words at routeAt and routeAt + 2 name; the route count
// (0 when there is none or it is damaged, then reported). wide: route
// numbers of two bytes.
inline int ParseRouteArea(TOkv33042LK& d, TOkv33042LKEprom& e, const std::string& Image, int routeAt, int listAt,
                          bool wide) {
  if (e.Routes) e.Routes->Clear();
  const int address = WordAt(Image, routeAt);
  const int length = WordAt(Image, routeAt + 2);
  if (length == 0) return 0;
  const int listEnd = listAt + kRecordSize * e.AdapterCount;
  if (!Inside(Image, address, length) || address < listEnd || address > e.EpromSizeKB * 1024) {
    ReportDropped(d, AreaNotReadMessage("Маршруты не прочитаны", address, length, listEnd,
                                      int64_t{e.EpromSizeKB} * 1024));
    return 0;
  }
  if (!BlockHolds(Image, address, length)) {
    d.SetResult(1, "Неверная контрольная сумма описателей маршрутов");
    return 0;
  }
  if (!e.Routes) e.Routes = std::make_unique<TOkvRoutes>(address, wide);
  if (wide) e.Routes->WideCount = true;
  e.Routes->BaseAddress = address;
  e.Routes->AreaLength = length;
  if (!e.Routes->LoadFromImage(Image)) {
    e.Routes->Clear();
    d.SetResult(1, "Ошибка в описании маршрутов");
    return 0;
  }
  return e.Routes->Count();
}

// False when the routes could not be written where the parse looks for them.
inline bool PutRouteArea(TOkv33042LKEprom& e, std::string& Image, int routeAt, int listAt, bool wide) {
  const int address = e.Routes ? e.Routes->BaseAddress : 0;
  if (!e.Routes || address < listAt + kRecordSize * e.AdapterCount || address > e.EpromSizeKB * 1024) return false;
  if (wide) e.Routes->WideCount = true;
  const std::unique_ptr<TOkvRoutes> routes = RoutesInReferenceOrder(*e.Routes);
  const int length = routes->AreaSize(true);
  if (!routes->SaveToImage(Image)) return false;
  PutWord(Image, routeAt, address);
  PutWord(Image, routeAt + 2, length);
  return true;
}

// The analysis program descriptor at `at` past its kind and size bytes, and
// the program text when it is kept in the EPROM and inside the image.
inline void ReadProgramFields(const std::string& Image, TProgrammDesc& p, int at) {
  p.ProgramAddress = WordAt(Image, at + 1) | ByteAt(Image, at + 3) << 16;
  p.MaxRegisters = ByteAt(Image, at + 6);
  p.RegisterSize = ByteAt(Image, at + 7);
  p.RegistersAddress = WordAt(Image, at + 8);
  p.MaxCounters = ByteAt(Image, at + 10);
  p.CountersAddress = WordAt(Image, at + 11);
  const int flags = ByteAt(Image, at + 13);
  p.ClearEP = (flags & 1) != 0;
  p.ClearDP = (flags & 2) != 0;
  p.ClearM = (flags & 4) != 0;
  p.ClearR = (flags & 8) != 0;
  p.AutoStart = (flags & 0x90) != 0;
  p.ProgramText.clear();
  if (p.MemoryKind == kMemEprom && Inside(Image, p.ProgramAddress, p.ProgramSize))
    p.ProgramText = Image.substr(2 * static_cast<size_t>(p.ProgramAddress), 2 * static_cast<size_t>(p.ProgramSize));
}

// The descriptor past its kind byte, and the program behind the fixed part
// of the image when it fits there.
inline void PutProgramFields(std::string& t, const TProgrammDesc& p, int at, int listAt) {
  PutWord(t, at + 1, p.ProgramAddress);
  PutByte(t, at + 3, p.ProgramAddress >> 16);
  PutWord(t, at + 4, p.ProgramSize / kProgramUnit);
  PutByte(t, at + 6, p.MaxRegisters);
  PutByte(t, at + 7, p.RegisterSize);
  PutWord(t, at + 8, p.RegistersAddress);
  PutByte(t, at + 10, p.MaxCounters);
  PutWord(t, at + 11, p.CountersAddress);
  PutByte(t, at + 13, (p.ClearEP ? 1 : 0) + (p.ClearDP ? 2 : 0) + (p.ClearM ? 4 : 0) + (p.ClearR ? 8 : 0) +
                          (p.AutoStart ? 0x90 : 0));
  const int length = static_cast<int>(p.ProgramText.size() / 2);
  if (p.MemoryKind == kMemEprom && length > 0 && hex::IsHex(p.ProgramText) && p.ProgramAddress >= listAt &&
      Inside(t, p.ProgramAddress, length))
    t.replace(2 * static_cast<size_t>(p.ProgramAddress), 2 * static_cast<size_t>(length),
              p.ProgramText.substr(0, 2 * static_cast<size_t>(length)));
}

// The modem flags both editions read alike (each adds its own).
inline void ReadModemFlags(TOkv33042LKEprom& e, int flags) {
  e.ModemControlType = (flags & 4) != 0;
  e.ModemSignalActive = (flags & 8) != 0;
  e.SkipInitWithCD = (flags & 16) != 0;
  e.ModemChannels = flags >> 6 & 3;
  e.ModemUsed = e.ModemChannels != 0;
}

// The sender, the device password and the daily clock correction. listAt:
// where the edition's adapter list starts.
inline void ReadSenderAndPassword(TOkv33042LK& d, TOkv33042LKEprom& e, const std::string& image, int senderAt,
                                  int passwordAt, int listAt) {
  const std::string_view text = image;
  // The sender is read into a fresh record: frames that do not fit the text
  // leave it unused rather than mixed with an earlier image's frames. A
  // sender the header marks as used and the parse cannot take is named.
  TOkvSender sender;
  bool damaged = false;
  if (ReadOkvSenderHeader(text, sender, senderAt, &damaged)) {
    const bool lengthOutside =
        sender.FramesLength < kMinSenderFramesLength || sender.FramesLength > kMaxSenderFramesLength;
    const bool areaOutside = !SenderFramesAreaInRange(sender.FramesAddress, sender.FramesLength) ||
                             !Inside(text, sender.FramesAddress, sender.FramesLength);
    // The alarm table lies behind the adapter list and inside the image, or
    // its texts are not read (the rest of the sender is).
    const int64_t alarmsAt = sender.AlarmTableAddress;
    const int64_t alarms = int64_t{kAlarmRecordBytes} * sender.AlarmRecordCount;
    const int listEnd = listAt + kRecordSize * e.AdapterCount;
    const bool alarmsOutside =
        sender.PeriodCount > 0 && sender.DecodeAlarms && alarms > 0 &&
        (alarmsAt < listEnd || !Inside(text, static_cast<int>(alarmsAt), static_cast<int>(alarms)));
    // The routes are read before the sender: frames over them are no sender's.
    const bool overRoutes = e.HasRoutes() && e.Routes->AreaLength > 0 &&
                            sender.FramesAddress < e.Routes->BaseAddress + e.Routes->AreaLength &&
                            e.Routes->BaseAddress < sender.FramesAddress + sender.FramesLength;
    if ((damaged || sender.PeriodCount > 0) && lengthOutside) {
      ReportDropped(d, "Рассылка не прочитана: длина описания фреймов " + std::to_string(sender.FramesLength) +
                         ", допустимо от " + std::to_string(kMinSenderFramesLength) + " до " +
                         std::to_string(kMaxSenderFramesLength));
      sender = TOkvSender{};
    } else if ((damaged || sender.PeriodCount > 0) && areaOutside) {
      ReportDropped(d, AreaNotReadMessage("Рассылка не прочитана", sender.FramesAddress, sender.FramesLength,
                                        kFirstSenderFramesAddress, -1));
      sender = TOkvSender{};
    } else if (damaged) {
      ReportDropped(d, "Рассылка не прочитана: неверные номера фреймов цикла передачи");
      sender = TOkvSender{};
    } else if (sender.PeriodCount > 0 && overRoutes) {
      ReportDropped(d, AreaOverMessage("Рассылка не прочитана", sender.FramesAddress, sender.FramesLength, "маршруты",
                                       e.Routes->BaseAddress, e.Routes->AreaLength));
      sender = TOkvSender{};
    } else if (sender.PeriodCount > 0) {
      if (alarmsOutside) sender.AlarmRecordCount = 0;
      if (!ReadOkvSenderBody(text, sender)) {
        d.SetResult(1, "Ошибка в описании рассылки");
        sender = TOkvSender{};
      } else if (const std::string unstorable = UnstorableSenderFrames(sender); !unstorable.empty()) {
        // What the build could not write back is no sender the read gives.
        ReportDropped(d, "Рассылка не прочитана: " + unstorable);
        sender = TOkvSender{};
      } else if (alarmsOutside) {
        ReportDropped(d, AreaNotReadMessage("Таблица расшифровки аварий не прочитана", alarmsAt, alarms, listEnd, -1));
      }
    }
  }
  AssignOkvSender(e.Sender, sender);

  TOkv33042Eprom::EncodePassword(
      HexToBytes(text.substr(2 * static_cast<size_t>(passwordAt), 2 * static_cast<size_t>(kPasswordLength))),
      e.DevicePassword);
  // The daily clock correction: its two bytes as they stand.
  const int correctionAt = e.FieldTable[kHeaderBcd].Offset;
  e.DailyCorrectionBytes = {static_cast<uint8_t>(ByteAt(text, correctionAt)),
                            static_cast<uint8_t>(ByteAt(text, correctionAt + 1))};
}

inline void PutPassword(TOkv33042LK&, std::string& t, const TOkv33042LKEprom& e, int passwordAt) {
  std::string raw;
  TOkv33042Eprom::DecodePassword(e.DevicePassword, raw);
  for (int k = 0; k < kPasswordLength && k < static_cast<int>(raw.size()); ++k)
    PutByte(t, passwordAt + k, static_cast<uint8_t>(raw[static_cast<size_t>(k)]));
  const int correctionAt = e.FieldTable[kHeaderBcd].Offset;
  PutByte(t, correctionAt, e.DailyCorrectionBytes[0]);
  PutByte(t, correctionAt + 1, e.DailyCorrectionBytes[1]);
}

// The block table's entries from its address on, up to MaxBlockTableIndex.
inline void ReadBlockTableEntries(std::string_view text, TOkv33042LKEprom& e) {
  for (int i = 0; i <= e.MaxBlockTableIndex; ++i) {
    const int at = e.BlockTableAddress + 4 * i;
    TBlockTableEntry entry;
    entry.Period = ByteAt(text, at) / 64;
    entry.BeginMinor = static_cast<uint8_t>(ByteAt(text, at) & 63);
    entry.BeginMajor = static_cast<uint8_t>(ByteAt(text, at + 1));
    entry.EndMinor = static_cast<uint8_t>(ByteAt(text, at + 2));
    entry.EndMajor = static_cast<uint8_t>(ByteAt(text, at + 3));
    e.BlockTable.push_back(entry);
  }
}

// The block table the word at `at` names, when it lies behind the adapter list
// (from listAt) and inside the text; else the bases' entries are not read,
// and the read says so.
inline void ParseBlockTableArea(TOkv33042LK& d, TOkv33042LKEprom& e, std::string_view text, int at, int listAt) {
  e.BlockTableAddress = WordAt(text, at);
  e.BlockTable.clear();
  const int listEnd = listAt + kRecordSize * e.AdapterCount;
  if (e.BlockTableAddress < listEnd || !Inside(text, e.BlockTableAddress, e.GetBlockTableSize())) {
    ReportDropped(d, AreaNotReadMessage("Ограничение архивов не прочитано", e.BlockTableAddress, e.GetBlockTableSize(),
                                      listEnd, -1));
    return;
  }
  ReadBlockTableEntries(text, e);
}

inline void PutBlockTableEntries(std::string& t, const TOkv33042LKEprom& e) {
  for (int i = 0; i <= e.MaxBlockTableIndex; ++i) {
    // A table shorter than its index range stores zero entries.
    const TBlockTableEntry entry =
        i < static_cast<int>(e.BlockTable.size()) ? e.BlockTable[static_cast<size_t>(i)] : TBlockTableEntry{};
    const int at = e.BlockTableAddress + 4 * i;
    PutByte(t, at, (entry.Period & 3) * 64 + (entry.BeginMinor & 63));
    PutByte(t, at + 1, entry.BeginMajor);
    PutByte(t, at + 2, entry.EndMinor);
    PutByte(t, at + 3, entry.EndMajor);
  }
}

// The block table behind the used part of the image, its address at
// blockTableAt; withAsdu: the edition keeps an ASDU description.
inline void PutBlockTable(std::string& t, TOkv33042LKEprom& e, int listAt, int blockTableAt, bool withAsdu) {
  if (e.MaxBlockTableIndex < 0) return;
  e.BlockTableAddress = static_cast<int>(BuiltBlockTableAddress(e, listAt, withAsdu));
  PutWord(t, blockTableAt, e.BlockTableAddress);
  PutBlockTableEntries(t, e);
}

// A list longer than the image holds has no place in it: cutting it would drop
// adapters without a word, so nothing is built and the result says why.
inline bool AdapterListFits(TOkv33042LK& d, const TOkv33042LKEprom& e, int maxAdapters, std::string& Image) {
  if (e.Adapters.size() <= static_cast<size_t>(maxAdapters)) return true;
  d.SetResult(1, "Количество адаптеров больше " + std::to_string(maxAdapters));
  Image.clear();
  return false;
}

// What the areas behind the adapter list hold and their stored form cannot
// keep, named for the user; "" when all of it fits. maxRoutes: the routes the
// edition's route count and records number.
inline std::string UnstorableAreas(const TOkv33042LKEprom& e, int maxRoutes) {
  const auto number = [](size_t i) { return std::to_string(i + 1); };
  if (e.HasRoutes()) {
    const TOkvRoutes& routes = *e.Routes;
    if (routes.Count() > maxRoutes)
      return "Маршрутов " + std::to_string(routes.Count()) + ": в конфигурации помещается не больше " +
             std::to_string(maxRoutes);
    for (size_t i = 0; i < routes.Routes.size(); ++i) {
      const TOkvRouteWithVariants& route = routes.Routes[i];
      if (route.Variants.size() > 255) return "Маршрут " + number(i) + ": вариантов больше 255";
      const int references = RouteFrameReferences(route);
      if (references > kMaxRouteReferences)
        return "Маршрут " + number(i) + ": ссылок на фреймы " + std::to_string(references) +
               ", в описании маршрута помещается не больше " + std::to_string(kMaxRouteReferences);
    }
  }
  if (e.ExtendedModemInit && e.ModemInitArea) {
    if (std::string refusal = LoneModemInitVariantRefusal(*e.ModemInitArea); !refusal.empty()) return refusal;
    const TModemInitVariantArray& variants = e.ModemInitArea->Variants;
    if (variants.size() > 255) return "Инициализация модема: вариантов больше 255";
    size_t references = 0;
    for (size_t j = 0; j < variants.size(); ++j) {
      references += variants[j].Frames.size();
      if (references > static_cast<size_t>(kMaxModemInitReferences))
        return "Инициализация модема: вариант " + number(j) + " не помещается, во всех вариантах вместе не больше " +
               std::to_string(kMaxModemInitReferences) + " ссылок на фреймы";
    }
  }
  if (e.HasSender()) {
    if (std::string refusal = SenderFramesLengthRefusal(e.Sender); !refusal.empty()) return refusal;
    // A block of schedules and section tables alone reads back as no sender.
    if (OkvSenderFramesLength(e.Sender) < kMinSenderFramesLength)
      return "Рассылка без фреймов не хранится: описание фреймов занимает " +
             CountOfBytes(OkvSenderFramesLength(e.Sender)) + ", регистратор читает не меньше " +
             std::to_string(kMinSenderFramesLength);
  }
  if (e.HasAnalysisProgram()) return ProgramSizeRefusal(e.ProgramDesc.ProgramSize);
  return {};
}

// Refuses the build (result 1, Image empty) when the areas hold what they
// cannot store, or lie where the read would not take them back: past the
// image, the header's EPROM size or the read's limit, or over one another;
// or when an EPROM base runs past the header's EPROM size.
// "" when the build can store and place every area of e; else what it refuses.
inline std::string AreasRefusal(const TOkv33042LKEprom& e, int maxRoutes, int listAt, int imageSize, bool withAsdu) {
  std::string problem = UnstorableAreas(e, maxRoutes);
  if (problem.empty()) problem = BuiltAreasRefusal(e, listAt, imageSize, withAsdu);
  if (problem.empty()) problem = EpromBasesRefusal(e);
  return problem;
}

// A read keeps the areas as it found them, even where the build would not
// write them so (the sender's frames over the modem initialisation the build
// lays behind the routes, a base past the EPROM's end): it names now, in the
// words of the write's and the save's refusal, what conflicts, rather than
// leave the user to find it at every write and save.
inline void NameAreasTheBuildRefuses(TOkv33042LK& d, const TOkv33042LKEprom& e, int maxRoutes, int listAt,
                                     int imageSize, bool withAsdu) {
  if (const std::string problem = AreasRefusal(e, maxRoutes, listAt, imageSize, withAsdu); !problem.empty())
    ReportDropped(d, problem);
}

inline bool AreasFit(TOkv33042LK& d, const TOkv33042LKEprom& e, int maxRoutes, std::string& Image, int listAt,
                     int imageSize, bool withAsdu) {
  const std::string problem = AreasRefusal(e, maxRoutes, listAt, imageSize, withAsdu);
  if (problem.empty()) return true;
  d.SetResult(1, problem);
  Image.clear();
  return false;
}

// Refuses a build whose area writer found the area still not storable.
inline void RefuseArea(TOkv33042LK& d, const char* area, std::string& Image) {
  d.SetResult(1, std::string(area) + " не помещаются в образ конфигурации");
  Image.clear();
}

// The sender's area at its header; false, the build refused, when it cannot
// be written: a frame longer than its record is named with its length.
inline bool PutSender(TOkv33042LK& d, std::string& t, TOkv33042LKEprom& e, int header, std::string& Image) {
  if (!e.HasSender()) return true;
  if (const std::vector<std::string> frames = SenderFrameLengthRefusals(e.Sender); !frames.empty()) {
    d.SetResult(1, "Рассылка: " + frames.front());
    Image.clear();
    return false;
  }
  if (WriteSenderBySlots(t, e, header)) return true;
  RefuseArea(d, "Фреймы рассылки", Image);
  return false;
}

// The built Image parsed into a fresh object of the edition Fresh is: when it
// does not read back as the model e holds it, the build refuses naming what
// would be lost. It costs a parse.
template <class Fresh>
void RefuseWhatDoesNotReadBack(TOkv33042LK& d, const TOkv33042LKEprom& e, std::string& Image, bool lk) {
  Fresh back;
  back.ParseImage(Image, 0);
  const TOkv33042LKEprom* b = back.Eprom();
  const std::string lost = back.LastResult().Code != 0 ? back.LastResult().Text
                           : b == nullptr               ? std::string("образ не читается")
                                                        : ReadBackDifference(e, *b, lk);
  if (lost.empty()) return;
  d.SetResult(1, ReadBackRefusal(lost));
  Image.clear();
}

// Cuts the built text t to the used part of the image and hands it over as Image.
inline void FinishImage(std::string& t, TOkv33042LKEprom& e, std::string& Image, int listAt, int imageSize,
                        bool withAsdu) {
  int64_t end = listAt;
  for (const TImageArea& area : BuiltAreas(e, listAt, withAsdu)) end = std::max(end, area.Start + area.Size);
  end = std::min<int64_t>(end, imageSize);
  t.resize(2 * static_cast<size_t>(end));
  e.ImageCrc = Crc32Update(0, t.data(), t.size());
  Image = std::move(t);
}
}  // namespace image_text
