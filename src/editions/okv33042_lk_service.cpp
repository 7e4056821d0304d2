// The LK controller's service, clock and mode commands: identification,
// version, mode, drivers, memory sizes, self-test, restart, tasks, echo and
// transparent modes, the clock setting that keeps a scheduled record, the
// yearly daylight-saving record, and the access levels of the LK commands.
//
// Every reply is measured before a byte is taken from it: a reply too short
// for what the command promises is result 25 unless the command has a failure
// text of its own.
#include <algorithm>
#include <cmath>
#include <optional>

#include "common/hex_text.h"
#include "controller/command_text.h"
#include "controller/date_time.h"
#include "editions/okv33042_lk.h"
#include "editions/okv33042_lk_eprom.h"
#include "controller/value_codec.h"

namespace {

// Does no range check, so the caller must have measured the reply. The cast keeps bytes from 0x80
// up from turning negative where char is signed.
uint8_t At(std::string_view bytes, size_t k) { return static_cast<uint8_t>(bytes[k]); }

// Callers pass -1 for a part that did not decode, so negative parts are refused before any
// conversion. The result is the day number plus the time as a fraction of a day.
std::optional<TDateTime> Encode(int year, int month, int day, int hour, int minute, int second) {
  if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0) return std::nullopt;
  const auto date = TryEncodeDate(year, month, day);
  const auto time = TryEncodeTime(hour, minute, second, 0);
  if (!date || !time) return std::nullopt;
  return *date + *time;
}

// A time-out multiplier travels as 16 bits.
uint16_t Multiplier(int value) { return static_cast<uint16_t>(std::clamp(value, 1, 65535)); }

}  // namespace

// ------------------------------------------------------------- access rule

bool TOkv33042LK::IsLoggedIn() {
  // Judges the command last recorded, not one passed in, and has a side effect: a refusal also
  // sets the login state. There are three classes: commands that need a state above 3, commands
  // open to anyone, and the rest, which need 3 or more.
  auto lock = LockState();
  const int command = LastCommand();
  switch (command) {
    case 0x02: case 0x08: case 0x1B: case 0x1C: case 0x99: case 0x9A: case 0xB2: case 0xC9: case 0xEB: case 0xEC:
    case 0xFA:
      if (LoginState() > 3) return true;
      // The state 2 left here is below 3, so after this refusal the ordinary commands are refused
      // too until the state is raised again.
      SetLoginState(2);
      return false;
    // Open without a login; 0x8A is the command ReadDeviceVersion sends.
    case 0x0A: case 0x8A: case 0xEE: case 0xF9: case 0xFD: case 0xFE: case 0xFF:
      return true;
    default:
      // These eight commands follow the same rule as the first group.
      if (command >= 0xC0 && command <= 0xC7) {
        if (LoginState() > 3) return true;
        SetLoginState(2);
        return false;
      }
      if (LoginState() >= 3) return true;
      SetLoginState(1);
      return false;
  }
}

// ------------------------------------------------------------ identification

void TOkv33042LK::ReadDeviceVersion(std::string& Text) {
  // Cleared first, so a failed read leaves an empty text and not the previous one.
  Text.clear();
  DoAction(0, "Чтение версии устройства", 24, 1);
  Execute("8A", TReplyForm::Any("the version text is as long as the controller's firmware makes it"), 1, Transactions);
  if (LastResult().Code == 0) {
    // The first two characters are the status byte. The min matters because substr throws when its
    // start lies past the end, which a reply under two characters would cause.
    const std::string data = HexToBytes(ReplyText().substr(std::min<size_t>(ReplyText().size(), 2)));
    // Byte 0 is the text length. Testing for empty first keeps size() - 1 from wrapping round. A
    // length of 5 with four bytes after it is refused; bytes beyond the length are ignored.
    if (data.empty() || data.size() - 1 < At(data, 0))
      SetLastResult(StandardResultOf(25));
    else
      Text = data.substr(1, At(data, 0));
  }
  DetailDone();
}

bool TOkv33042LK::ReadWorkMode(int& Mode) {
  DetailStartText("Определение режима работы");
  Execute("2B", TReplyForm::Data(1), 1, Transactions);
  bool ok = false;
  if (LastResult().Code == 0) {
    const std::string reply = ReplyText();
    const auto mode = hex::ByteAt(reply, 1);
    // Four characters are the status byte and one mode byte. In any other case WorkMode and Mode
    // keep their values and the method returns false.
    if (reply.size() == 4 && mode) {
      WorkMode = *mode;
      Mode = *mode;
      ok = true;
    } else {
      SetResult(1, "ошибка при определении режима работы");
    }
  }
  DetailDone();
  return ok;
}

void TOkv33042LK::IdentifyDevice(uint16_t& Serial, uint8_t& NetAddress, bool FromRam) {
  DoAction(0, "Идентификация устройства", 10, 1);
  // Adjacent literals are joined before the choice is made, so both requests end in the count 03.
  // That count has to agree with MemoryReadReply(3) and with the count byte tested below.
  Execute(FromRam ? "09000500" "03" : "070000" "03", MemoryReadReply(3), 1, Transactions);
  if (LastResult().Code == 0) {
    // Status, count and the three bytes asked for, nothing else.
    const std::string reply = ReplyText();
    if (reply.size() != 10 || !hex::IsHex(reply)) {
      SetLastResult(StandardResultOf(25));
    } else if (hex::ByteAt(reply, 1) != 3) {
      SetLastResult(StandardResultOf(17));
    } else {
      const std::string data = reply.substr(4);
      // The three bytes are laid out like the start of an image, so table rows 0 and 1 decode them
      // with a base offset of 0. Serial and NetAddress are written only after both checks pass.
      Serial = static_cast<uint16_t>(ReadImageField(data, 0, 0));
      NetAddress = static_cast<uint8_t>(ReadImageField(data, 0, 1));
    }
  }
  // The key the gate let through belongs to the controller it identified:
  // another one behind the link, or none answering, does not inherit it.
  if (FromRam && (LastResult().Code != 0 || GateSerial() != Serial)) SetGateSerial(std::nullopt);
  DetailDone();
}

bool TOkv33042LK::ReadServiceInfo(TOkvServiceInfo& Info) {
  DoAction(0, "Чтение служебной информации", 15, 1);
  Execute("12", TReplyForm::Any("newer firmware adds to the service information"), 1, Transactions);
  bool ok = false;
  if (LastResult().Code == 0) {
    const std::string reply = ReplyText();
    const std::string d = HexToBytes(reply.substr(std::min<size_t>(reply.size(), 2)));
    // The last byte used is number 14, the final part of the programming time. A longer reply is
    // accepted and its tail ignored.
    if (d.size() < 15) {
      SetLastResult(StandardResultOf(25));
    } else {
      // Filled in a local copy, so a failed read leaves the caller's Info as it was.
      TOkvServiceInfo info;
      info.ClockMHz = At(d, 0);
      const uint8_t flags = At(d, 1);
      info.CpuType = (flags & 1) != 0 ? "AT89C51ED2" : "AT89C55WD";
      // The order is the bit order: entry k takes bit k + 1, as bit 0 has already chosen the CPU
      // type. Flags 0x21 give AT89C51ED2 and, through bit 5, AlarmDecoding. Reordering the list
      // would change the meaning of the reply.
      bool* const booleans[] = {&info.SecondChannelEmulation, &info.AnalysisProgramSupport,
                                &info.AnalysisDebugSupport,   &info.IoCoprocessor,
                                &info.AlarmDecoding,          &info.GuardDeviceSupport,
                                &info.CoprocessorATmega16};
      for (int k = 0; k < 7; ++k) *booleans[k] = (flags >> (k + 1)) & 1;
      info.BoardVersion = At(d, 2);
      info.ExtendedCodeHigh = static_cast<int>(LeValue(d, 3, 2));
      info.ExtendedCodeLow = LeValue(d, 5, 4);
      int v[6];
      // The six BCD bytes come as day, month, year, hour, minute, second.
      for (int k = 0; k < 6; ++k) v[k] = FromBcd(At(d, 9 + static_cast<size_t>(k)));
      // The year has two digits. An undecodable one is passed as -1, because 2000 + -1 would make
      // a valid 1999. A date that cannot be encoded becomes 0 and does not fail the read.
      info.ProgrammedAt = Encode(v[2] < 0 ? -1 : 2000 + v[2], v[1], v[0], v[3], v[4], v[5]).value_or(0);
      Info = info;
      ok = true;
    }
  }
  DetailDone();
  return ok;
}

void TOkv33042LK::ReadInstalledDrivers(std::vector<int>& Codes) {
  Codes.clear();
  DoAction(0, "Чтение установленных драйверов", 24, 1);
  Execute("8F", TReplyForm::Any("the list is as long as the drivers installed"), 1, Transactions);
  if (LastResult().Code == 0) {
    const std::string reply = ReplyText();
    const std::string d = HexToBytes(reply.substr(std::min<size_t>(reply.size(), 2)));
    if (d.empty() || d.size() - 1 < At(d, 0)) {
      SetLastResult(StandardResultOf(25));
    } else {
      // 253 is no code: the codes after it lie above 252 (code - 252 each).
      int offset = 0;
      // The count in byte 0 includes the 253 marker. For the list 3, 7, 253, 1, 2 the count is 5
      // and the codes are 3, 7, 253 and 254; the offset stays in force to the end of the list.
      for (size_t k = 1; k <= At(d, 0); ++k) {
        if (At(d, k) == 253)
          offset = 252;
        else
          Codes.push_back(At(d, k) + offset);
      }
    }
  }
  DetailDone();
}

bool TOkv33042LK::DetectMemorySizes(TLKMemorySizes& Sizes) {
  DoAction(0, "Автоопределение объемов памяти", 11, 1);
  // The controller takes about 12 seconds to probe its memories.
  const int timeOut = std::max<int>(TimeOut(), 1);
  Execute("8E", TReplyForm::Any("newer firmware may report more memories"), Multiplier(timeOut <= 11 ? 12 / timeOut : 1),
          Transactions);
  bool ok = false;
  if (LastResult().Code == 0) {
    const std::string reply = ReplyText();
    const std::string d = HexToBytes(reply.substr(std::min<size_t>(reply.size(), 2)));
    // Three two-byte sizes are needed. Sizes is left alone when the reply is shorter, and anything
    // after the sixth byte is ignored.
    if (d.size() < 6) {
      SetResult(1, "ошибка при определении объемов памяти");
    } else {
      // The reply's order is RAM, EPROM, Flash.
      Sizes.Ram = static_cast<int>(LeValue(d, 0, 2));
      Sizes.Eprom = static_cast<int>(LeValue(d, 2, 2));
      Sizes.Flash = static_cast<int>(LeValue(d, 4, 2));
      ok = true;
    }
  }
  DetailDone();
  return ok;
}

int TOkv33042LK::ReadAllowedRouteExtensions() {
  DetailStartText("Чтение допустимых расширений маршрутов");
  Execute("0E", TReplyForm::Any("the mask is as long as its count byte says"), 1, Transactions);
  // Zero is returned both for a failure and for an empty mask, so the caller has to look at
  // LastResult to tell them apart.
  int mask = 0;
  if (LastResult().Code == 0) {
    const std::string reply = ReplyText();
    const std::string d = HexToBytes(reply.substr(std::min<size_t>(reply.size(), 2)));
    // A count byte, then the mask in that many bytes; more than four are not used.
    const size_t n = d.empty() ? 0 : std::min<size_t>(At(d, 0), 4);
    // Only the bytes that are used must be present: a count of 6 is cut to 4, and five bytes of
    // reply are enough.
    if (d.empty() || d.size() < 1 + n)
      SetLastResult(StandardResultOf(25));
    else
      mask = static_cast<int>(LeValue(d, 1, n));
  }
  DetailDone();
  return mask;
}

void TOkv33042LK::ReadSelfTestResult(TLKSelfTestResult& Result) {
  DoAction(0, "Чтение результатов тестирования", 16, 1);
  Execute("0C", TReplyForm::Data(2), 1, Transactions);
  if (LastResult().Code == 0) {
    const std::string reply = ReplyText();
    const std::string d = HexToBytes(reply.substr(std::min<size_t>(reply.size(), 2)));
    // Failed checks (bit set), then the checks performed.
    if (d.size() < 2) {
      SetLastResult(StandardResultOf(25));
    } else {
      // Gives the place in Result for each bit of the first byte: a set bit 2 makes Result[9]
      // false. The second byte needs no table, its bits go in order to Result[14] to Result[21].
      static constexpr size_t kVerdict[8] = {0, 1, 9, 3, 10, 11, 12, 13};
      for (size_t k = 0; k < 8; ++k) {
        Result[kVerdict[k]] = ((At(d, 0) >> k) & 1) == 0;
        Result[14 + k] = ((At(d, 1) >> k) & 1) != 0;
      }
    }
  }
  DetailDone();
}

// --------------------------------------------------------------------- modes

void TOkv33042LK::Regenerate(uint16_t Serial) {
  DoAction(0, "Регенерация (до 45 секунд)", 12, 1);
  // The controller answers only when its restart is over, up to 45 seconds on.
  const int timeOut = std::max<int>(TimeOut(), 1);
  // A time-out of 10 gives 45 / 10 + 1 = 5, so the wait is 50 and covers the restart; from 45 up
  // one time-out is enough. The last argument is 1 where most commands pass Transactions, so the
  // restart is not asked for repeatedly.
  Execute("99" + hex::Byte(KeyByte(Serial)) + "2600", TReplyForm::Status(), Multiplier(timeOut <= 44 ? 45 / timeOut + 1 : 1),
          1);
  DetailDone();
}

bool TOkv33042LK::SwitchToWorkMode(uint16_t Serial) {
  constexpr int kRefusalWaitMs = 2000;
  const int timeOut = TimeOutMs();
  // Shortens the wait to two seconds at most; a time-out already below that is kept.
  SetTimeOutMs(std::min(timeOut, kRefusalWaitMs));
  Execute("99" + hex::Byte(KeyByte(Serial)) + "0000", TReplyForm::Status(), 1, 1);
  // Restored before the result is looked at, so the early return cannot leave the short time-out
  // behind.
  SetTimeOutMs(timeOut);
  // Result 2 counts as success for this command. Any other nonzero result returns false with
  // WorkMode and the login state unchanged.
  if (LastResult().Code == 2) SetLastResult(StandardResultOf(0));
  if (LastResult().Code != 0) return false;
  WorkMode = 0;
  // The login does not outlive the switch: IsLoggedIn refuses the protected commands again from
  // here.
  SetLoginState(0);
  return true;
}

bool TOkv33042LK::StartTask(int Task, uint8_t Mask) {
  const int task = Task & 127;
  DoAction(0, "Запуск задачи " + std::to_string(task), 12, 1);
  // The test looks at the low byte of Task, not at the task number. Task 0 sends 01 and the mask,
  // while 128 also names task 0 but sends 00 and no mask.
  Execute("16" + hex::Byte(static_cast<uint8_t>(task)) + ((Task & 0xFF) == 0 ? "01" + hex::Byte(Mask) : "00"),
          TReplyForm::Status(), 1,
          Transactions);
  DetailDone();
  return LastResult().Code == 0;
}

bool TOkv33042LK::SetSenderRecordNumber(int B, uint16_t N) {
  Execute("17" + BaseByte(B) + Le(N, 2), TReplyForm::Status(), 1, Transactions);
  return LastResult().Code == 0;
}

bool TOkv33042LK::SetActiveCoprocessor(uint8_t C) {
  // The command carries the number counted from 0; only the text shown counts from 1.
  DoAction(0, "Установка номера активного сопроцессора " + std::to_string(C + 1), 1, 1);
  Execute("CB" + hex::Byte(C), TReplyForm::Status(), 1, Transactions);
  DetailDone();
  return LastResult().Code == 0;
}

bool TOkv33042LK::SetEchoMode(int Channels, uint16_t Timeout) {
  // A channel value below 1 is announced as switching the mode off; the same command carries it
  // either way.
  DetailStartText(std::string(Channels < 1 ? "Выключение" : "Включение") + " режима \"эхо\"");
  Execute("30" + Le(static_cast<uint32_t>(Channels), 2) + Le(Timeout, 2), TReplyForm::Status(), 1, Transactions);
  if (LastResult().Code == 15) SetResult(15, "режим \"эхо\" включен с другого канала");
  DetailDone();
  return LastResult().Code == 0;
}

bool TOkv33042LK::EnterTransparentMode(int Channel, int Coprocessor, int Timeout, int Format, int Interface,
                                       int Speed) {
  DetailStartText("Перевод в прозрачный режим");
  // The channel takes bits 0 to 2 and the coprocessor starts at bit 6: coprocessor 2 with channel
  // 3 gives 131. Coprocessor 4 would give 256 and is refused with result 10 before anything is
  // sent.
  const int first = Coprocessor * 64 + (Channel & 7);
  // Each field travels in one byte: a value that would spill into a third
  // hex digit would shift every byte after it.
  if (first < 0 || first > 255 || Timeout < 0 || Timeout > 255) {
    SetLastResult(StandardResultOf(10));
    DetailDone();
    return false;
  }
  // Speed fills the low four bits, format bits 4 and 5, interface bits 6 and 7: format 1, speed 6
  // and interface 2 give 150. Larger values are masked here, not refused.
  const int second = ((Format & 3) * 16 + (Speed & 15) + Interface * 64) & 0xFF;
  Execute("1F" + hex::Byte(static_cast<uint8_t>(first)) + hex::Byte(static_cast<uint8_t>(second)) +
              hex::Byte(static_cast<uint8_t>(Timeout)),
          TReplyForm::Status(), 1, Transactions);
  if (LastResult().Code == 16)
    SetResult(16, "неисправность (ошибка инициализации Slave)");
  else if (LastResult().Code == 103)
    SetResult(103, "не технологический режим или включен режим эхо или включен прозрачный режим");
  DetailDone();
  return LastResult().Code == 0;
}

bool TOkv33042LK::ReadChannelStates() {
  DetailStartText("Чтение состояния каналов");
  Execute("1E", TReplyForm::Any("newer firmware reports more channels"), 1, Transactions);
  bool ok = false;
  if (LastResult().Code == 0) {
    const std::string reply = ReplyText();
    const std::string d = HexToBytes(reply.substr(std::min<size_t>(reply.size(), 2)));
    if (d.size() < 3) {
      SetLastResult(StandardResultOf(25));
    } else {
      // Indexed by bit number in the word below. Bit 3 has no name and is skipped, so the null
      // must stay to keep the later names in place.
      static const char* const kNames[9] = {"канал 1 UART",  "канал 2 UART",  "канал 3 UART",
                                            nullptr,         "сопроцессор 1", "сопроцессор 2",
                                            "сопроцессор 3", "основной",      "дополнительный"};
      std::string text;
      if (At(d, 0) & 1) text += "режим эхо\r\n";
      if (At(d, 0) & 2) text += "прозрачный режим\r\n";
      // Bit 8, the last one the loop tests, is the lowest bit of byte 2; the two highest bits of
      // that byte are reported separately.
      const int w = At(d, 1) + 256 * At(d, 2);
      for (int k = 0; k <= 8; ++k)
        if (((w >> k) & 1) && kNames[k] != nullptr) text += std::string(kNames[k]) + "\r\n";
      if (At(d, 2) & 0x40) text += "команда с основного канала\r\n";
      if (At(d, 2) & 0x80) text += "команда с дополнительного канала\r\n";
      // Drops the line break that each added line leaves at the end.
      const size_t first = text.find_first_not_of(" \t\r\n");
      const size_t last = text.find_last_not_of(" \t\r\n");
      text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
      // The report travels as the message of a successful result; with nothing set it says that
      // the channels are free.
      SetResult(0, text.empty() ? "свободны" : text);
      ok = true;
    }
  }
  DetailDone();
  return ok;
}

// --------------------------------------------------------------------- clock

TDateTime TOkv33042LK::PollMoment(TDateTime T, int Unit, TDateTime Target, TDateTime Now) {
  // The small addition, under a tenth of a millisecond, keeps a time such as 7/24 from being
  // truncated to the hour before. The hours are not wrapped at 24, because they may stand for a
  // day of the month; the minutes are the second part.
  const double t = T + 1e-9;
  const int a = static_cast<int>(std::trunc(t * 24));
  const int b = static_cast<int>(std::trunc(t * 1440)) % 60;
  // The moment as it falls in the period of `at`.
  const auto recode = [&](TDateTime at) -> std::optional<TDateTime> {
    const TDateParts p = DecodeDateTime(at);
    // The unit decides what the pair means: 05:30 is 5 hours 30 minutes of the day for unit 2, but
    // minute 5, second 30 of the hour for unit 3. The larger parts come from the given moment.
    switch (Unit) {
      case 0: return Encode(p.Year, a, b, 0, 0, 0);
      case 1: return Encode(p.Year, p.Month, a, b, 0, 0);
      case 2: return Encode(p.Year, p.Month, p.Day, a, b, 0);
      case 3: return Encode(p.Year, p.Month, p.Day, p.Hour, a, b);
      default: return std::nullopt;
    }
  };
  const auto moment = recode(Target);
  // Zero stands for no such moment, for instance a day the month lacks or an unknown unit.
  // SetClockAligned drops it, as it is not later than the present.
  if (!moment) return 0;
  // A moment after Target is looked for again in the period of Now. With minute 30 of the hour,
  // Target 10:05 and Now 09:20, 10:30 is too late and 09:30 is returned. It may still lie before
  // Now, which the caller has to check.
  if (*moment <= Target) return *moment;
  return recode(Now).value_or(0);
}

bool TOkv33042LK::SetClockAligned(TDateTime Delay, TDateTime Target) {
  // NowFunc, when set, replaces the system clock for every time taken in this method.
  const auto now = [this] { return NowFunc ? NowFunc() : DateTimeNow(); };
  const TOkv33042LKEprom* eprom = Eprom();
  const TDateTime started = now();
  const TDateTime firstTarget = Target;
  bool answer = false;
  const int passes = std::max<int>(1, Transactions);
  for (int pass = 0; pass < passes; ++pass) {
    // An index outside the bases gives null, and the clock is then set without regard to any
    // schedule.
    const TDatabaseDesc* base = eprom != nullptr && eprom->CurrentBase >= 0 && eprom->CurrentBase < kLKBaseCount
                                    ? &eprom->Bases[static_cast<size_t>(eprom->CurrentBase)]
                                    : nullptr;
    const TDateTime present = now();
    TDateTime clock = present;
    answer = true;
    const bool scheduled =
        base != nullptr && (base->DatabaseType == kBasePeriodic || base->DatabaseType == kBaseOnChange);
    // Only when Target is ahead of the present can a record moment lie between the two.
    if (present < Target && scheduled) {
      // The last moment at or before Target at which the base writes a record.
      TDateTime boundary = 0;
      const int code = base->PeriodCode;
      if (code == 0) {
        // Code 0 has no schedule, and a boundary of 0 leaves the clock at the present time.
        boundary = 0;
      } else if (code & 0x80) {
        // Starting from the present means that only list moments strictly between it and Target
        // count; the latest of them wins. Negative entries are skipped.
        boundary = present;
        for (int i = 0; i < kLKPollTimeCount; ++i) {
          const TDateTime entry = eprom->PollTimes[static_cast<size_t>(i)];
          if (entry < 0) continue;
          const TDateTime p = PollMoment(entry, base->PeriodUnit, Target, present);
          if (boundary < p && p < Target) boundary = p;
        }
      } else {
        double interval = 0;
        // Intervals are in days. The code divides the day, hour or minute: code 4 with the default
        // unit is a quarter of an hour. Units 0 and 1 use whole days whatever the code is. The
        // code cannot be 0 here, so the divisions hold.
        switch (base->PeriodUnit) {
          case 0: case 1: interval = 1.0; break;
          case 2: interval = 1.0 / code; break;
          case 4: interval = 1.0 / 1440 / code; break;
          default: interval = 1.0 / 24 / code; break;
        }
        // Rounds Target down to a whole number of intervals: with a quarter of an hour, 10:20
        // becomes 10:15.
        boundary = interval * std::trunc(Target / interval);
      }
      // With the present at 10:05, Target 10:20 and boundary 10:15, the clock is set to 10:15:01,
      // just past the record, and the answer is false. With the present at 10:17 nothing lies
      // between, so the present time is used and the answer is true.
      answer = !(present < boundary);
      clock = answer ? present : boundary + kOneSecond;
    }
    SetClockValue(clock + Delay * 2 / 3);
    const int result = LastResult().Code;
    // Result 6 ends the passes just as success does.
    if (result == 0 || result == 6) break;
    // The elapsed time is added to the first Target, not to the last one, so earlier passes are
    // not counted twice.
    Target = firstTarget + (now() - started);
  }
  // Tells whether the present time was used in the last pass, not whether the command succeeded;
  // that is in LastResult.
  return answer;
}

// ------------------------------------------------------- daylight saving

std::string BuildYearTransitions(bool SummerOn, bool WinterOn, TDateTime Summer, TDateTime Winter, int CurrentYear) {
  const TDateParts summer = DecodeDateTime(Summer);
  const TDateParts winter = DecodeDateTime(Winter);
  const auto transition = [](bool on, const TDateParts& p) {
    // A transition that is off is written as month 13, a date that cannot occur, so
    // DecodeYearTransitions turns it into 0.
    if (!on) return hex::Byte(0) + Bcd(13) + Bcd(1) + Bcd(0);
    return hex::Byte(kTransitionOn) + Bcd(p.Month) + Bcd(p.Day) + Bcd(p.Hour);
  };
  // The record is a year byte, two groups of flag, month, day and hour, and a checksum. There is
  // one year for both groups: that of Summer when it is on, otherwise CurrentYear.
  const std::string body = Bcd(SummerOn ? summer.Year : CurrentYear) + transition(SummerOn, summer) +
                           transition(WinterOn, winter);
  int sum = 0;
  for (size_t k = 0; k < body.size() / 2; ++k) sum += hex::ByteAt(body, k).value_or(0);
  // The checksum brings the sum of all ten bytes to 255 modulo 256: a body summing to 300 gives
  // 255 - 44 = 211.
  return body + hex::Byte(static_cast<uint8_t>(255 - sum % 256));
}

// Returns false for a short record, with the outputs untouched, and also for a wrong checksum, but
// then the dates and flags are already filled in. A date that does not decode becomes 0 and does
// not by itself make the result false.
bool DecodeYearTransitions(const std::string& Bytes, TDateTime& Summer, TDateTime& Winter, bool& SummerOn,
                           bool& WinterOn) {
  if (Bytes.size() < kYearTransitionsSize) return false;
  const auto b = [&Bytes](size_t k) { return static_cast<uint8_t>(Bytes[k]); };
  const int year = FromBcd(b(0));
  const auto transition = [&](size_t at, TDateTime& date, bool& on) {
    on = b(at) == kTransitionOn;
    date = Encode(year < 0 ? -1 : 2000 + year, FromBcd(b(at + 1)), FromBcd(b(at + 2)), FromBcd(b(at + 3)), 0, 0)
               .value_or(0);
  };
  transition(1, Summer, SummerOn);
  transition(5, Winter, WinterOn);
  int sum = 0;
  for (size_t k = 0; k < 9; ++k) sum += b(k);
  return b(9) == static_cast<uint8_t>(255 - sum % 256);
}

// Shows the BCD bytes as their hex digits without decoding them, so a record with an impossible
// date can still be displayed. Month 03, day 31, hour 02 and year 24 give "31.03.2024, 02 ч". A
// short record gives an empty text.
std::string YearTransitionHeld(const std::string& Bytes, bool Summer) {
  if (Bytes.size() < kYearTransitionsSize) return {};
  const size_t at = Summer ? 1 : 5;
  const auto digits = [&Bytes](size_t k) { return hex::Byte(static_cast<uint8_t>(Bytes[k])); };
  return digits(at + 2) + "." + digits(at + 1) + ".20" + digits(0) + ", " + digits(at + 3) + " ч";
}

void TOkv33042LK::ReadYearTransitions(int Address, TDateTime& Summer, TDateTime& Winter, bool& SummerOn,
                                      bool& WinterOn, std::string* Record) {
  std::string data;
  ReadData(Address, kYearTransitionsSize, kMemRam, data);
  if (LastResult().Code != 0) return;
  const std::string bytes = HexToBytes(data);
  if (bytes.size() != kYearTransitionsSize) {
    SetLastResult(StandardResultOf(25));
    return;
  }
  // Handed out before the checksum is tested, so the caller has the raw bytes even when the result
  // is 13.
  if (Record != nullptr) *Record = bytes;
  if (!DecodeYearTransitions(bytes, Summer, Winter, SummerOn, WinterOn)) SetLastResult(StandardResultOf(13));
}

void TOkv33042LK::WriteYearTransitions(bool SummerOn, bool WinterOn, int Address, TDateTime Summer,
                                       TDateTime Winter) {
  // The current year is needed for a record whose summer transition is off, as its date then
  // supplies none.
  const int year = DecodeDateTime(NowFunc ? NowFunc() : DateTimeNow()).Year;
  WriteData(Address, BuildYearTransitions(SummerOn, WinterOn, Summer, Winter, year), kYearTransitionsSize, kMemRam);
}
