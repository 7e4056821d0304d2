#pragma once
// The sender: the controller's periodic mailing of archive records over a
// modem, GPRS or Ethernet device.
//
// Header at B (656 in the LK image, 1424 in the LKX image):
//   B    flags: 0 Channel, 1 SkipZeroStatusAlarms, 2 SkipUncertainAlarms,
//        3 ActivateOnNewRecords, 4 LogErrors, 5 BlockOnInitFailure,
//        6 BlockOnPassiveDcd, 7 PauseAfterExchange
//   B+1  PeriodCount   B+2 BasePeriod
//   B+3  0 Protocol, 1-5 SkipAfterFail, 6 DecodeAlarms, 7 FillBlock
//   B+4  BlockLength   B+5 DataFrame   B+6 CircleFirst   B+7 CircleLast
//   B+8  FramesAddress   B+10 FramesLength   B+12 AlarmTableAddress
//   B+14 AlarmRecordCount   B+16..18 not ours   B+19+b AgeLimits[b]
// Frames block at A = FramesAddress:
//   A+8b      schedule of base b: MinCount, MaxCount (2 each), then BCD minute
//             and hour of ForbidFrom, BCD minute and hour of AllowFrom
//   A+64+s    frame count of section s (Connect, Send, Disconnect, Break)
//   A+68+2s   address of section s's pointer table, 0 when empty
//   A+76      each section: its pointer table, then its frame records
// Frame record: Timeout | IntervalCode << 14 (2), Pause (2), Repeats, Limiter,
//   BreakFrame, Lq, request, La, answer.
// Alarm records of 64 bytes follow the frames block when DecodeAlarms is set:
//   event code, entry (00h, 01h, 80h, 81h), format, text length, text.
// The sender area has no checksum.
#include <array>
#include <string>
#include <string_view>
#include <vector>

using TDateTime = double;

struct TOkvSenderSchedule {
  int MinCount = 0;          // "Мин"
  int MaxCount = 0;          // "Макc"
  TDateTime ForbidFrom = 0;  // time of day, "Запрет"
  TDateTime AllowFrom = 0;   // time of day, "Разреш."
  bool operator==(const TOkvSenderSchedule&) const = default;
};

// What a frame record keeps of its request and its answer, in bytes.
inline constexpr int kMaxSenderRequestBytes = 128;
inline constexpr int kMaxSenderAnswerBytes = 64;

struct TOkvSenderFrame {
  int Timeout = 0;       // 0..16383, 50 ms units
  int Pause = 0;         // 0..65535, 50 ms units
  int Repeats = 0;       // 0..255
  int BreakFrame = 0;    // shown as (value and 3Fh) + 1
  int Limiter = 0;       // terminator of the expected answer
  std::string Request;   // hex text, at most kMaxSenderRequestBytes
  std::string Answer;    // hex text, at most kMaxSenderAnswerBytes
  int IntervalCode = 0;  // 0..3: 0, 10, 50, 100 ms
  bool operator==(const TOkvSenderFrame&) const = default;
};

using TOkvSenderFrames = std::vector<TOkvSenderFrame>;

struct TOkvSenderAgeLimit {
  int Kind = 0;   // 0..3: "сек", "мин", "час", "сут"
  int Count = 0;  // 0..63
  bool operator==(const TOkvSenderAgeLimit&) const = default;
};

// Texts of one alarm event code, entry j for the event bits "С" (j bit 0)
// and "О" (j bit 1).
struct TAlarmDecodeRecord {
  bool Used = false;
  std::array<int, 4> Formats{};        // shown as "%d.%d" of the high and low nibble
  std::array<std::string, 4> Texts;    // UTF-8; stored in Windows-1251, at most 60 bytes
  bool operator==(const TAlarmDecodeRecord&) const = default;
};

using TAlarmDecodeRecords = std::array<TAlarmDecodeRecord, 256>;

struct TOkvSender {
  int Channel = 0;        // 0 "основной", 1 "дополнительный"
  int PeriodCount = 0;    // 0 = the sender is not used
  int BasePeriod = 0;     // 0..4: "год", "месяц", "сутки", "час", "минута"
  int Protocol = 0;       // 0 ASCII, 1 BIN
  int SkipAfterFail = 0;  // 0..31
  int CircleFirst = 0;    // 40h + (n - 1) for Send frame n
  int CircleLast = 0;
  bool DecodeAlarms = false;
  bool FillBlock = false;
  int BlockLength = 0;
  int DataFrame = 0;      // same coding as CircleFirst
  int FramesAddress = 0;
  int FramesLength = 0;
  int AlarmTableAddress = 0;
  int AlarmRecordCount = 0;
  bool PauseAfterExchange = false;
  bool BlockOnInitFailure = false;
  bool BlockOnPassiveDcd = false;
  bool ActivateOnNewRecords = false;
  bool LogErrors = false;
  bool SkipUncertainAlarms = false;
  bool SkipZeroStatusAlarms = false;
  std::array<TOkvSenderSchedule, 8> Schedules{};
  TOkvSenderFrames ConnectFrames;
  TOkvSenderFrames SendFrames;
  TOkvSenderFrames DisconnectFrames;
  TOkvSenderFrames BreakFrames;
  std::array<TOkvSenderAgeLimit, 8> AgeLimits{};
  TAlarmDecodeRecords AlarmDecode{};
  bool operator==(const TOkvSender&) const = default;
};

void AssignOkvSender(TOkvSender& Dest, const TOkvSender& Source);

// Reads the header at Base. False (record unchanged) when the header lies
// outside the text or is not hex. A header marked in use whose addresses,
// length or frame numbers are out of range reads as a sender not in use
// (PeriodCount 0), and sets *OutOfRange when given.
bool ReadOkvSenderHeader(std::string_view Image, TOkvSender& Sender, int Base, bool* OutOfRange = nullptr);
// Reads the frames block and, with DecodeAlarms, the alarm table. False
// (record unchanged) when anything of the frames block lies outside
// FramesAddress .. FramesAddress + FramesLength or outside the text. The
// alarm table ends at its first unreadable record.
bool ReadOkvSenderBody(std::string_view Image, TOkvSender& Sender);
// Every frame whose request or answer is longer than its record keeps, one
// line each in the frames tree's words: "Фрейм Connect 8: передача 137 байт,
// допустимо не больше 128". Empty when all fit.
std::vector<std::string> SenderFrameLengthRefusals(const TOkvSender& Sender);
// Writes header, frames block and alarm table and sets FramesLength,
// AlarmTableAddress and AlarmRecordCount; alarm texts are cut to 60 bytes.
// False (image and record unchanged) when a frame's request or answer is
// longer than its record keeps, a section holds more than 255 frames or the
// areas do not fit the text or the 16-bit address range.
bool WriteOkvSender(std::string& Image, TOkvSender& Sender, int Base);
