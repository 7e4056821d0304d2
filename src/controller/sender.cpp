/*
 * Converts the sender's settings between a TOkvSender and the hex text of a controller image.
 * Reading takes two calls in a fixed order: ReadOkvSenderHeader supplies the frames address, the
 * frames length, DecodeAlarms and the alarm table's place, and ReadOkvSenderBody relies on them.
 * Both decode into a copy and replace the caller's record only on success. WriteOkvSender first
 * works out the whole layout, then writes it and hands the derived addresses and counts back in
 * the record. The length and refusal functions use the same size helpers and limits as the writer,
 * so their answers match what it would store.
 */
#include "controller/sender.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "common/code_page.h"
#include "common/count_text.h"
#include "controller/area_bytes.h"
#include "controller/area_limits.h"
#include "controller/value_codec.h"

namespace {

constexpr size_t kMaxRequest = kMaxSenderRequestBytes;
constexpr size_t kMaxAnswer = kMaxSenderAnswerBytes;
constexpr const char* kSectionNames[4] = {"Connect", "Send", "Disconnect", "Break"};
constexpr size_t kAlarmRecordSize = kAlarmRecordBytes;
// The code, entry, format and length bytes take four, so a 64-byte record leaves 60 for the text.
constexpr size_t kMaxAlarmText = kAlarmRecordSize - 4;
constexpr size_t kMaxSectionFrames = 255;  // the frame count of a section is one byte
// One past the last 16-bit address: an area may end here, but no stored pointer can hold this
// value.
constexpr int64_t kAddressLimit = 65536;

// A template so that readers of a const sender and writers of a mutable one share the mapping. The
// index order is that of the counts and table pointers in the frames block and of kSectionNames,
// so all three must change together.
template <class Sender>
auto* Section(Sender& s, int index) {
  switch (index) {
    case 0: return &s.ConnectFrames;
    case 1: return &s.SendFrames;
    case 2: return &s.DisconnectFrames;
    default: return &s.BreakFrames;
  }
}

// Send frame n is coded 40h + (n - 1), so 64..127 stands for frames 1..64. Whether the Send
// section really has that many frames is not checked here.
bool FrameNumberValid(int code) { return code >= 64 && code <= 127; }

// Time of day from BCD hour and minute bytes; 0 for an impossible time.
TDateTime ReadTimeOfDay(uint8_t hourBcd, uint8_t minuteBcd) {
  // Each nibble must be a decimal digit before conversion: 1Ah, for example, is refused here and
  // gives 0.
  auto digitsValid = [](uint8_t b) { return (b & 15) <= 9 && (b >> 4) <= 9; };
  if (!digitsValid(hourBcd) || !digitsValid(minuteBcd)) return 0;
  const int hour = BcdToByte(hourBcd);
  const int minute = BcdToByte(minuteBcd);
  if (hour > 23 || minute > 59) return 0;
  // The result is a fraction of a day: 18:30 is 1110 minutes, and 1110 / 1440 is about 0.7708.
  return (hour * 60 + minute) / 1440.0;
}

// Drops the sign and the whole days, then rounds to milliseconds before dividing, because a
// fraction a hair below a whole minute would otherwise lose that minute. The final modulo turns a
// value that rounds up to 24:00 into 0:00.
void SplitTimeOfDay(TDateTime t, int& hour, int& minute) {
  double day = std::fabs(t);
  day -= std::floor(day);
  const int64_t ms = std::llround(day * 86400000.0) % 86400000;
  hour = static_cast<int>(ms / 3600000);
  minute = static_cast<int>(ms / 60000 % 60);
}

// f is an address in the image, not an offset in the block. The answer's place depends on the
// request's length: with Lq = 5 the request fills f+8..f+12, La is at f+13 and the answer starts
// at f+14. The request and answer limits are not applied here, so an overlong stored frame is read
// whole and SenderFrameLengthRefusals can name it.
TOkvSenderFrame ReadFrame(const TAreaReader& r, size_t f) {
  TOkvSenderFrame frame;
  const unsigned t = r.Word(f);
  // The low 14 bits are the time-out and the top two the interval code: 4014h gives Timeout 20,
  // which is 1 s, and IntervalCode 1.
  frame.Timeout = static_cast<int>(t & 0x3FFF);
  frame.IntervalCode = static_cast<int>(t >> 14);
  frame.Pause = static_cast<int>(r.Word(f + 2));
  frame.Repeats = r.Byte(f + 4);
  frame.Limiter = r.Byte(f + 5);
  frame.BreakFrame = r.Byte(f + 6);
  const size_t lq = r.Byte(f + 7);
  frame.Request = r.Hex(f + 8, lq);
  const size_t la = r.Byte(f + 8 + lq);
  frame.Answer = r.Hex(f + 9 + lq, la);
  return frame;
}

bool FrameFits(const TOkvSenderFrame& frame) {
  return frame.Request.size() / 2 <= kMaxRequest && frame.Answer.size() / 2 <= kMaxAnswer;
}

// The fixed 9 bytes are two words, Repeats, Limiter, BreakFrame and the two length bytes. This
// must agree with WriteFrame, since WriteOkvSender places the next record by it.
size_t FrameSize(const TOkvSenderFrame& frame) {
  return 9 + StoredHexLength(frame.Request, kMaxRequest) + StoredHexLength(frame.Answer, kMaxAnswer);
}

void WriteFrame(TAreaWriter& w, size_t f, const TOkvSenderFrame& frame) {
  const size_t lq = StoredHexLength(frame.Request, kMaxRequest);
  const size_t la = StoredHexLength(frame.Answer, kMaxAnswer);
  // The masks keep an oversized time-out from spilling into the interval bits.
  w.Word(f, static_cast<unsigned>((frame.Timeout & 0x3FFF) | ((frame.IntervalCode & 3) << 14)));
  w.Word(f + 2, static_cast<unsigned>(frame.Pause));
  w.Byte(f + 4, static_cast<unsigned>(frame.Repeats));
  w.Byte(f + 5, static_cast<unsigned>(frame.Limiter));
  w.Byte(f + 6, static_cast<unsigned>(frame.BreakFrame));
  w.Byte(f + 7, static_cast<unsigned>(lq));
  w.Hex(f + 8, frame.Request, lq);
  w.Byte(f + 8 + lq, static_cast<unsigned>(la));
  w.Hex(f + 9 + lq, frame.Answer, la);
}

// Stored form of an alarm text: Windows-1251, one byte a character, at most
// what the record holds. A character with no byte gets a stand-in here; the
// image's read-back check refuses such a text by name.
std::string StoredAlarmText(const std::string& text) {
  std::string bytes = TextToWindows1251(text).value_or(FromUtf8(text, CodePage::Windows1251));
  // With one byte a character, the cut cannot split a character.
  if (bytes.size() > kMaxAlarmText) bytes.resize(kMaxAlarmText);
  return bytes;
}

void ReadAlarmTable(std::string_view image, TOkvSender& s) {
  // The table lies outside the frames block, so the reader is given no area limit other than the
  // text itself.
  const TAreaReader r(image, 0, SIZE_MAX);
  for (int i = 0; i < s.AlarmRecordCount; ++i) {
    const size_t p = static_cast<size_t>(s.AlarmTableAddress) + kAlarmRecordSize * static_cast<size_t>(i);
    int code, entry, length;
    try {
      code = r.Byte(p);
      entry = r.Byte(p + 1);
      length = r.Byte(p + 3);
    } catch (const TAreaFault&) {
      // Records decoded before the unreadable one are kept, and the caller is not told that the
      // table ended early.
      return;
    }
    // Bit 0 stays and bit 7 moves down to bit 1, so 00h, 01h, 80h, 81h become entries 0, 1, 2, 3.
    // If two records share a code and entry, the later one wins.
    const int j = (entry & 1) | ((entry >> 6) & 2);
    TAlarmDecodeRecord& record = s.AlarmDecode[code];
    record.Used = true;
    record.Formats[j] = hex::ByteAt(image, p + 2).value_or(0);
    // A text longer than the record would run into the next one.
    std::string bytes;
    const size_t count = std::min<size_t>(static_cast<size_t>(length), kMaxAlarmText);
    for (size_t k = 0; k < count; ++k) {
      const auto b = hex::ByteAt(image, p + 4 + k);
      if (!b) break;
      bytes.push_back(static_cast<char>(*b));
    }
    record.Texts[j] = Windows1251ToText(bytes);
  }
}

}  // namespace

void AssignOkvSender(TOkvSender& Dest, const TOkvSender& Source) { Dest = Source; }

bool ReadOkvSenderHeader(std::string_view Image, TOkvSender& Sender, int Base, bool* OutOfRange) {
  if (OutOfRange) *OutOfRange = false;
  if (Base < 0) return false;
  const size_t b = static_cast<size_t>(Base);
  // 27 bytes: 19 up to the age limits, then one for each of the 8 bases.
  const TAreaReader r(Image, b, 27);
  TOkvSender s = Sender;
  bool outOfRange = false;
  try {
    s.PeriodCount = r.Byte(b + 1);
    // For a sender not in use only PeriodCount is taken over; the other fields keep the values the
    // caller passed in.
    if (s.PeriodCount == 0) {
      Sender = std::move(s);
      return true;
    }
    const uint8_t flags = r.Byte(b);
    s.Channel = flags & 1;
    s.SkipZeroStatusAlarms = (flags & 2) != 0;
    s.SkipUncertainAlarms = (flags & 4) != 0;
    s.ActivateOnNewRecords = (flags & 8) != 0;
    s.LogErrors = (flags & 16) != 0;
    s.BlockOnInitFailure = (flags & 32) != 0;
    s.BlockOnPassiveDcd = (flags & 64) != 0;
    s.PauseAfterExchange = (flags & 128) != 0;
    s.BasePeriod = r.Byte(b + 2);
    const uint8_t mode = r.Byte(b + 3);
    s.Protocol = mode & 1;
    // For example, 4Bh gives Protocol 1, SkipAfterFail 5, DecodeAlarms on and FillBlock off.
    s.SkipAfterFail = (mode >> 1) & 31;
    s.DecodeAlarms = (mode & 64) != 0;
    s.FillBlock = (mode & 128) != 0;
    s.BlockLength = r.Byte(b + 4);
    s.DataFrame = r.Byte(b + 5);
    s.CircleFirst = r.Byte(b + 6);
    s.CircleLast = r.Byte(b + 7);
    s.FramesAddress = static_cast<int>(r.Word(b + 8));
    s.FramesLength = static_cast<int>(r.Word(b + 10));
    s.AlarmTableAddress = static_cast<int>(r.Word(b + 12));
    s.AlarmRecordCount = static_cast<int>(r.Word(b + 14));
    outOfRange = !SenderFramesAreaInRange(s.FramesAddress, s.FramesLength) || !FrameNumberValid(s.DataFrame) ||
                 !FrameNumberValid(s.CircleFirst) || !FrameNumberValid(s.CircleLast);
    if (outOfRange) s.PeriodCount = 0;
    for (int i = 0; i < 8; ++i) {
      const uint8_t limit = r.Byte(b + 19 + i);
      // The top two bits are the unit and the low six the count: 85h is Kind 2 (hours), Count 5.
      s.AgeLimits[i].Kind = limit >> 6;
      s.AgeLimits[i].Count = limit & 63;
    }
  } catch (const TAreaFault&) {
    return false;
  }
  Sender = std::move(s);
  if (OutOfRange) *OutOfRange = outOfRange;
  return true;
}

bool ReadOkvSenderBody(std::string_view Image, TOkvSender& Sender) {
  // Negative values must be stopped before the casts below, which would turn them into huge sizes.
  if (Sender.FramesAddress < 0 || Sender.FramesLength < 0) return false;
  const size_t a = static_cast<size_t>(Sender.FramesAddress);
  const TAreaReader r(Image, a, static_cast<size_t>(Sender.FramesLength));
  TOkvSender s = Sender;
  try {
    for (size_t i = 0; i < 8; ++i) {
      TOkvSenderSchedule& schedule = s.Schedules[i];
      const size_t p = a + 8 * i;
      schedule.MinCount = static_cast<int>(r.Word(p));
      schedule.MaxCount = static_cast<int>(r.Word(p + 2));
      schedule.ForbidFrom = ReadTimeOfDay(r.Byte(p + 5), r.Byte(p + 4));
      schedule.AllowFrom = ReadTimeOfDay(r.Byte(p + 7), r.Byte(p + 6));
    }
    for (int section = 0; section < 4; ++section) {
      const unsigned count = r.Byte(a + 64 + section);
      TOkvSenderFrames& frames = *Section(s, section);
      frames.clear();
      if (count == 0) continue;
      const size_t table = r.Word(a + 68 + 2 * section);
      // The whole pointer table is checked before its entries are used. An empty section skips
      // this, so its pointer is never read.
      r.Require(table, 2 * size_t{count});
      frames.reserve(count);
      for (unsigned k = 0; k < count; ++k) frames.push_back(ReadFrame(r, r.Word(table + 2 * k)));
    }
  } catch (const TAreaFault&) {
    return false;
  }
  // Stands outside the try because a damaged alarm table must not make the frames block fail.
  if (s.DecodeAlarms) ReadAlarmTable(Image, s);
  Sender = std::move(s);
  return true;
}

// WriteOkvSender refuses the same frames with a bare false; these lines tell the user which ones
// and by how much.
std::vector<std::string> SenderFrameLengthRefusals(const TOkvSender& Sender) {
  std::vector<std::string> lines;
  for (int section = 0; section < 4; ++section) {
    const TOkvSenderFrames& frames = *Section(Sender, section);
    for (size_t i = 0; i < frames.size(); ++i) {
      const std::string name = std::string("Фрейм ") + kSectionNames[section] + " " + std::to_string(i + 1) + ": ";
      const auto line = [&](const char* what, size_t bytes, size_t limit) {
        if (bytes > limit)
          lines.push_back(name + what + " " + CountOfBytes(static_cast<long long>(bytes)) + ", допустимо не больше " +
                          std::to_string(limit));
      };
      line("передача", frames[i].Request.size() / 2, kMaxRequest);
      line("ответ", frames[i].Answer.size() / 2, kMaxAnswer);
    }
  }
  return lines;
}

int OkvSenderFramesLength(const TOkvSender& Sender) {
  // The fixed part: 8 schedules of 8 bytes, 4 section counts and 4 table pointers, 64 + 4 + 8.
  // Each frame then adds a 2-byte pointer and its record.
  size_t length = 76;
  for (int section = 0; section < 4; ++section)
    for (const TOkvSenderFrame& frame : *Section(Sender, section)) length += 2 + FrameSize(frame);
  // The cap keeps an enormous length from turning negative in the int, which would pass the limit
  // check.
  return static_cast<int>(std::min<size_t>(length, std::numeric_limits<int>::max()));
}

// An entry with an empty text takes no record, so its format is not stored either. WriteOkvSender
// picks its records by the same test.
int OkvSenderAlarmTableLength(const TOkvSender& Sender) {
  if (!Sender.DecodeAlarms) return 0;
  int records = 0;
  for (int code = 0; code < 256; ++code)
    for (int j = 0; j < 4; ++j)
      if (!StoredAlarmText(Sender.AlarmDecode[code].Texts[j]).empty()) ++records;
  return static_cast<int>(kAlarmRecordSize) * records;
}

std::string SenderFramesLengthRefusal(const TOkvSender& Sender) {
  const int length = OkvSenderFramesLength(Sender);
  if (length <= kMaxSenderFramesLength) return {};
  return "Описание фреймов рассылки занимает " + CountOfBytes(length) + ", допустимо не больше " +
         std::to_string(kMaxSenderFramesLength);
}

// The caller chooses FramesAddress beforehand; the alarm table's place follows from it, directly
// behind the last frame.
bool WriteOkvSender(std::string& Image, TOkvSender& Sender, int Base) {
  TAreaWriter w(Image);
  if (Base < 0 || !w.Fits(static_cast<size_t>(Base), 27) || Sender.FramesAddress < 0) return false;
  TOkvSender s = Sender;
  const size_t a = static_cast<size_t>(s.FramesAddress);
  // Lay everything out first, so that nothing is written unless all of it fits.
  size_t end = a + 76;
  for (int section = 0; section < 4; ++section) {
    const TOkvSenderFrames& frames = *Section(s, section);
    if (frames.size() > kMaxSectionFrames) return false;
    for (const TOkvSenderFrame& frame : frames) {
      // A longer text would be cut short: the controller would send another frame.
      if (!FrameFits(frame)) return false;
      end += 2 + FrameSize(frame);
    }
  }
  const size_t framesEnd = end;
  // A longer block reads back as a sender not in use.
  if (framesEnd - a > static_cast<size_t>(kMaxSenderFramesLength)) return false;
  std::vector<std::pair<int, int>> alarms;  // code, entry
  if (s.DecodeAlarms) {
    for (int code = 0; code < 256; ++code)
      for (int j = 0; j < 4; ++j)
        if (!StoredAlarmText(s.AlarmDecode[code].Texts[j]).empty()) alarms.emplace_back(code, j);
    end += kAlarmRecordSize * alarms.size();
  }
  // An end of exactly 65536 is allowed because it is exclusive. With DecodeAlarms the table
  // address equals framesEnd and must itself fit a word, even with no records, so there 65536 is
  // refused.
  if (!w.Fits(a, end - a) || static_cast<int64_t>(end) > kAddressLimit ||
      (s.DecodeAlarms && static_cast<int64_t>(framesEnd) >= kAddressLimit))
    return false;

  const size_t b = static_cast<size_t>(Base);
  w.Byte(b, static_cast<unsigned>((s.Channel & 1) | (s.SkipZeroStatusAlarms ? 2 : 0) |
                                  (s.SkipUncertainAlarms ? 4 : 0) | (s.ActivateOnNewRecords ? 8 : 0) |
                                  (s.LogErrors ? 16 : 0) | (s.BlockOnInitFailure ? 32 : 0) |
                                  (s.BlockOnPassiveDcd ? 64 : 0) | (s.PauseAfterExchange ? 128 : 0)));
  w.Byte(b + 1, static_cast<unsigned>(s.PeriodCount));
  w.Byte(b + 2, static_cast<unsigned>(s.BasePeriod));
  w.Byte(b + 3, static_cast<unsigned>((s.Protocol & 1) | ((s.SkipAfterFail & 31) << 1) | (s.DecodeAlarms ? 64 : 0) |
                                      (s.FillBlock ? 128 : 0)));
  w.Byte(b + 4, static_cast<unsigned>(s.BlockLength));
  w.Byte(b + 5, static_cast<unsigned>(s.DataFrame));
  w.Byte(b + 6, static_cast<unsigned>(s.CircleFirst));
  w.Byte(b + 7, static_cast<unsigned>(s.CircleLast));
  w.Word(b + 8, static_cast<unsigned>(s.FramesAddress));
  for (int i = 0; i < 8; ++i) {
    const TOkvSenderAgeLimit& limit = s.AgeLimits[i];
    // A zero count clears the whole byte, so the unit is lost: Kind 2 with Count 0 reads back as
    // Kind 0.
    w.Byte(b + 19 + i, limit.Count == 0 ? 0u : static_cast<unsigned>(((limit.Kind & 3) << 6) | (limit.Count & 63)));
  }

  for (size_t i = 0; i < 8; ++i) {
    const TOkvSenderSchedule& schedule = s.Schedules[i];
    const size_t p = a + 8 * i;
    w.Word(p, static_cast<unsigned>(schedule.MinCount));
    w.Word(p + 2, static_cast<unsigned>(schedule.MaxCount));
    int hour, minute;
    SplitTimeOfDay(schedule.ForbidFrom, hour, minute);
    w.Byte(p + 4, ByteToBcd(minute));
    w.Byte(p + 5, ByteToBcd(hour));
    SplitTimeOfDay(schedule.AllowFrom, hour, minute);
    w.Byte(p + 6, ByteToBcd(minute));
    w.Byte(p + 7, ByteToBcd(hour));
  }

  // p is the start of the current section's pointer table and q the next free record address. With
  // A = 1000 and two Connect frames, the table is at 1076 and the first record at 1080; if that
  // takes 17 bytes, the second is at 1097.
  size_t p = a + 76;
  for (int section = 0; section < 4; ++section) {
    const TOkvSenderFrames& frames = *Section(s, section);
    const size_t c = frames.size();
    w.Byte(a + 64 + section, static_cast<unsigned>(c));
    if (c == 0) {
      w.Word(a + 68 + 2 * section, 0);
      continue;
    }
    w.Word(a + 68 + 2 * section, static_cast<unsigned>(p));
    size_t q = p + 2 * c;
    for (size_t k = 0; k < c; ++k) {
      w.Word(p + 2 * k, static_cast<unsigned>(q));
      WriteFrame(w, q, frames[k]);
      q += FrameSize(frames[k]);
    }
    p = q;
  }
  // p has now passed the last record and equals framesEnd from the layout pass, so it gives both
  // the block's length and the start of the alarm table.
  s.FramesLength = static_cast<int>(p - a);
  w.Word(b + 10, static_cast<unsigned>(s.FramesLength));

  if (s.DecodeAlarms) {
    s.AlarmTableAddress = static_cast<int>(p);
    for (size_t r = 0; r < alarms.size(); ++r) {
      const auto [code, j] = alarms[r];
      const size_t at = p + kAlarmRecordSize * r;
      const std::string text = StoredAlarmText(s.AlarmDecode[code].Texts[j]);
      w.Byte(at, static_cast<unsigned>(code));
      // The inverse of the reader's mapping: entry 3 becomes 01h | 80h = 81h.
      w.Byte(at + 1, static_cast<unsigned>((j & 1) | ((j & 2) << 6)));
      w.Byte(at + 2, static_cast<unsigned>(s.AlarmDecode[code].Formats[j]));
      w.Byte(at + 3, static_cast<unsigned>(text.size()));
      w.Bytes(at + 4, text);
    }
    s.AlarmRecordCount = static_cast<int>(alarms.size());
  } else {
    s.AlarmTableAddress = 0;
    s.AlarmRecordCount = 0;
  }
  w.Word(b + 12, static_cast<unsigned>(s.AlarmTableAddress));
  w.Word(b + 14, static_cast<unsigned>(s.AlarmRecordCount));
  // Only the derived fields differ from what the caller passed; alarm texts cut in the image stay
  // whole in the record.
  Sender = std::move(s);
  return true;
}
