/*
 * Drives a controller by building commands as hex text, running them through Execute with the
 * expected reply form, and decoding what ReplyText holds when LastResult().Code is 0. Under the
 * binary protocol MakeCommand wraps a command with an address and request id, and
 * CheckReceivedData picks the matching reply out of the receive buffer, then records status, text
 * and login progress in that order. Memory reads can also be sent in widened forms whose differing
 * reply lengths tell late answers apart. Records and configuration images are interpreted with the
 * layout held by the eprom object, so that object must describe the connected device.
 */
#include "editions/okv33042.h"

#include <algorithm>
#include <cmath>

#include "adapters/series_adapter.h"
#include "common/code_page.h"
#include "common/file_io.h"
#include "common/hex_text.h"
#include "controller/command_text.h"
#include "controller/binary_framing.h"
#include "controller/checksums.h"
#include "editions/okv33042_lk_eprom.h"
#include "editions/time_out_guard.h"
#include "controller/value_codec.h"

// TransitExchange sends a rate's position in this table, not the rate itself: 9600 goes out as 3.
// Reordering or inserting entries changes what the controller is told, and BaseSpeedNames has to
// follow the same order.
constinit const std::array<int, kBaseSpeedCount> BaseSpeedTable = {57600, 28800, 19200, 9600, 4800, 2400, 1200,
                                                                     600,   300,   150,   110,  100,  75,   50};
constinit const std::array<std::string_view, kBaseSpeedCount> BaseSpeedNames = {
    "57600", "28800", "19200", "9600", "4800", "2400", "1200", "600", "300", "150", "110", "100", "75", "50"};
constinit const std::array<std::string_view, 5> FrameFormatNames = {"8N1", "8O1", "8E1", "8M1", "8S1"};

namespace {

// A code without a row in the status table still yields a result with that code and an empty text,
// so the failure is not lost.
TResultCode Status(int code) {
  const TResultCode* row = FindControllerStatus(code);
  return row ? *row : TResultCode{code, ""};
}

// Seconds, minutes, hours, day, month, year (BCD) of the clock commands.
std::optional<TDateTime> DecodeClock(std::string_view bytes) {
  if (bytes.size() < 6) return std::nullopt;
  int v[6];
  for (int k = 0; k < 6; ++k) {
    // FromBcd reports a byte that is not BCD as a negative number, and one such byte voids the
    // whole clock value.
    v[k] = FromBcd(static_cast<uint8_t>(bytes[static_cast<size_t>(k)]));
    if (v[k] < 0) return std::nullopt;
  }
  // Two-digit years pivot at 90: 89 becomes 2089 and 90 becomes 1990. RecordDate uses the same
  // pivot unless told otherwise.
  const int year = v[5] < 90 ? 2000 + v[5] : 1900 + v[5];
  // The bytes arrive with seconds first, so the date takes them from the back: v[5] year, v[4]
  // month, v[3] day.
  const auto date = TryEncodeDate(year, v[4], v[3]);
  const auto time = TryEncodeTime(v[2], v[1], v[0], 0);
  if (!date || !time) return std::nullopt;
  return *date + *time;
}

// The low 56 bits set. Polls that do not select parameters pass it so that the adapter's poll time
// is worked out for the full set.
constexpr uint64_t kAllParameters = (uint64_t{1} << 56) - 1;
// The version command's reply carries exactly this many characters.
constexpr int kVersionReplyLength = 6;
constexpr TReplyForm kVersionReply = TReplyForm::Data(kVersionReplyLength);
// Seconds, minutes, hours, day, month, year.
constexpr TReplyForm kClockReply = TReplyForm::Data(6);

// A memory read command whose answer echoes its count: code, address of
// AddressBytes bytes, count.
struct TMemoryRead {
  int AddressBytes = 0;
  uint32_t Address = 0;
  int Count = 0;
  // The command asking Extra more bytes: from Extra bytes before the
  // address, or at the memory's start from the address on.
  uint32_t From(int Extra) const { return Address >= static_cast<uint32_t>(Extra) ? Address - static_cast<uint32_t>(Extra) : Address; }
  // Whether Extra more bytes stay within what the count and the address carry.
  bool Takes(int Extra) const {
    // The count has one byte, hence 255. Widening starts earlier when the address leaves room,
    // otherwise it runs on past the end and must stay within the address space. With Extra 4, a
    // read of 10 bytes at 0x0100 becomes 14 bytes from 0x00FC, while one at 0x0000 becomes 14
    // bytes from 0x0000.
    return Count + Extra <= 255 &&
           (Address >= static_cast<uint32_t>(Extra) || Address + static_cast<uint32_t>(Count + Extra) <= (1u << (8 * AddressBytes)));
  }
};

// Recognises a memory read from its hex text and takes it apart; nullopt means another command,
// which the callers then leave in its single form.
std::optional<TMemoryRead> MemoryRead(const std::string& Command) {
  int addressBytes = 0;
  switch (hex::ByteAt(Command, 0).value_or(-1)) {
    case 0x07: addressBytes = 2; break;
    case 0x09: case 0xED: addressBytes = 3; break;
    default: return std::nullopt;
  }
  // The length must match exactly, two digits a byte: 8 digits for code 07 and 10 for 09 and ED.
  if (Command.size() != 2 * static_cast<size_t>(addressBytes + 2)) return std::nullopt;
  TMemoryRead read;
  read.AddressBytes = addressBytes;
  // The address is stored low byte first, so it is gathered from its last byte back: "07341210"
  // gives address 0x1234 and count 0x10.
  for (int k = addressBytes; k >= 1; --k) {
    const auto byte = hex::ByteAt(Command, static_cast<size_t>(k));
    if (!byte) return std::nullopt;
    read.Address = read.Address << 8 | static_cast<uint32_t>(*byte);
  }
  const auto count = hex::ByteAt(Command, static_cast<size_t>(addressBytes + 1));
  if (!count) return std::nullopt;
  read.Count = *count;
  return read;
}

}  // namespace

// ---------------------------------------------------------------- TOkv33042

TOkv33042::TOkv33042() : TOkv33042(nullptr) {}

TOkv33042::TOkv33042(std::unique_ptr<TCustomEprom> eprom) {
  // A null argument selects the standard TOkv33042Eprom; a derived edition passes its own layout
  // here.
  CreateEprom(eprom ? std::move(eprom) : std::make_unique<TOkv33042Eprom>());
}

// The port is let go while this class's overrides are still in force; once the base destructor
// runs, virtual calls no longer reach them.
TOkv33042::~TOkv33042() { SetPort(nullptr); }

// Skips the first two hex digits, the status byte, and gives the rest as raw bytes. A reply with a
// status alone gives an empty string, so callers check the size before indexing.
std::string TOkv33042::ReplyDataBytes() const {
  const std::string reply = ReplyText();
  return reply.size() > 2 ? HexToBytes(std::string_view(reply).substr(2)) : std::string();
}

// ------------------------------------------------------------------ framing

void TOkv33042::MakeCommand(const std::string& Command, std::string& Frame) {
  if (!BinaryProtocol()) {
    TCustomOkv::MakeCommand(Command, Frame);
    return;
  }
  // In raw mode the command text is already the whole frame: no address, id or check is added,
  // which is why its reply cannot be matched by id.
  if (RawMode) {
    Frame = HexToBytes(Command);
    return;
  }
  // Every attempt of a request carries the same id, which moves when the
  // request ends (EndRequest); a rotation that was restarted (-1) begins
  // again with its first id before anything is sent.
  auto lock = LockState();
  // The frame is built from the text TakeFrameId leaves in sent, not from Command, so the bytes on
  // the line agree with what was noted under that id.
  std::string sent;
  const int id = TakeFrameId(Command, true, sent);
  Frame = FrameUnderId(sent, id);
}

std::string TOkv33042::FrameUnderId(const std::string& Command, int Id) const {
  if (!BinaryProtocol()) return TOkv::FrameUnderId(Command, Id);
  // A request carries the address first and the id second; a reply has them the other way round,
  // as CheckReceivedData reads them. Device 1, id 5 and command "0A" give the bytes 01 05 0A to be
  // framed.
  const std::string head = hex::Byte(DeviceId()) + hex::Byte(static_cast<uint8_t>(Id));
  return FrameBinaryRequest(HexToBytes(head + Command));
}

// Lists the reply lengths of a command's forms. The index is the number of extra bytes and must
// mean the same in CommandInForm: for a read of 10 bytes at 0x0100, entry 1 is 10 + 1 + 2 = 13,
// the 2 being status and echoed count. A command that is not a memory read has the single form 0.
std::vector<int> TOkv33042::ReplyForms(const std::string& Command, const TReplyForm& Form) const {
  std::vector<int> forms = {Form.Length()};
  const auto read = MemoryRead(Command);
  if (!read) return forms;
  for (int extra = 1; read->Takes(extra); ++extra) forms.push_back(read->Count + extra + 2);
  return forms;
}

// Takes the expected length from the count inside the command itself, for callers that hold just
// the command text.
TReplyForm TOkv33042::MemoryReadReplyOf(const std::string& Command) {
  const auto read = MemoryRead(Command);
  return read ? MemoryReadReply(read->Count) : TReplyForm::Any("a batch's command may be any command");
}

// Rewrites a memory read to ask for Form extra bytes, keeping its code. "0700010A" in form 4
// becomes "07FC000E": 14 bytes from 0x00FC in place of 10 from 0x0100. Form 0, a form that does
// not fit and other commands come back unchanged.
std::string TOkv33042::CommandInForm(const std::string& Command, size_t Form) const {
  const auto read = MemoryRead(Command);
  const int extra = static_cast<int>(Form);
  if (!read || extra == 0 || !read->Takes(extra)) return Command;
  return Command.substr(0, 2) + Le(read->From(extra), read->AddressBytes) + hex::Byte(static_cast<uint8_t>(read->Count + extra));
}

// Undoes CommandInForm on the answer: cuts the bytes Command asked for out of the reply to Sent,
// so that the caller sees a reply of the form it requested.
std::optional<std::string> TOkv33042::ReplyInForm(const std::string& Command, const std::string& Sent,
                                                  const std::string& Reply) const {
  const auto read = MemoryRead(Command);
  const auto sent = MemoryRead(Sent);
  // A refusal carries no data: it answers any form.
  if (!read || !sent || hex::ByteAt(Reply, 0).value_or(-1) != 0) return Reply;
  // Both the length and the echoed count must belong to the command that was sent; otherwise this
  // is the answer to some other read, and nullopt rejects it.
  if (Reply.size() != 2 * static_cast<size_t>(sent->Count + 2) || hex::ByteAt(Reply, 1) != sent->Count) return std::nullopt;
  // Counted in hex digits. For 10 bytes wanted at 0x0100 and 14 sent for from 0x00FC, skip is 8;
  // with the 4 digits of status and count in front, the data starts at digit 12. The count byte is
  // rewritten to 10 to match.
  const size_t skip = 2 * static_cast<size_t>(read->Address - sent->Address);
  return Reply.substr(0, 2) + hex::Byte(static_cast<uint8_t>(read->Count)) + Reply.substr(4 + skip, 2 * static_cast<size_t>(read->Count));
}

// Finds a harmless read whose reply length differs from those in OwedLengths, so that a late
// answer to an earlier request cannot pass for the probe's own.
bool TOkv33042::ProbeCommand(const std::vector<int>& OwedLengths, std::string& Command, int& Length) const {
  const auto owed = [&](int length) {
    return std::find(OwedLengths.begin(), OwedLengths.end(), length) != OwedLengths.end();
  };
  if (!owed(kVersionReply.Length())) {
    Command = "0A";
    Length = kVersionReply.Length();
    return true;
  }
  // With the version reply's length taken, reads from address 0 are tried with growing counts
  // until a length is free.
  for (int count = 1; count <= 255; ++count) {
    Command = "070000" + hex::Byte(static_cast<uint8_t>(count));
    Length = MemoryReadReply(count).Length();
    if (!owed(Length)) return true;
  }
  // Each length was owed. Command and Length still hold the last candidate, so the return value
  // has to be checked before they are used.
  return false;
}

bool TOkv33042::NextRequestIdFree() {
  // A raw frame carries no id, and nothing can tell its reply from another.
  if (BinaryProtocol() && RawMode) return true;
  return TOkv::NextRequestIdFree();
}

void TOkv33042::CheckReceivedData(std::string& Buffer) {
  if (!BinaryProtocol()) {
    TOkv::CheckReceivedData(Buffer);
    return;
  }
  auto lock = LockState();
  // Cleared before the search, so a buffer without a complete answer leaves an empty reply rather
  // than the previous one.
  SetReplyText("");
  if (Buffer.empty()) return;
  const int device = DeviceId();
  // Sender id, address, status and check byte at least.
  std::optional<std::string> reply;
  size_t passed = 0;
  // The filter decides which well-formed frame is the answer; a frame it turns down is passed over
  // and the search goes on. It also fills reply, which is therefore set whenever a frame is found.
  const auto frame = FindBinaryFrame(
      Buffer, 4,
      [&](std::string_view bytes) {
        const int id = static_cast<uint8_t>(bytes[0]);
        // A device address of 255 accepts a reply from whichever address; any other must match the
        // reply's second byte.
        if (!IsRequestId(id) || (device != 255 && static_cast<uint8_t>(bytes[1]) != device)) return false;
        // Dropping id and address leaves the status as the first byte of the reply text, the
        // layout ReplyDataBytes and the other decoders count on.
        reply = ReplyUnderId(id, hex::FromBytes(bytes.substr(2)));  // the check byte is not given
        return reply.has_value();
      },
      &passed);
  if (!frame) {
    // Whole frames that are no answer to this request never become one.
    Buffer.erase(0, passed);
    return;
  }
  // The id is noted as answered first, then status and text are stored; AdvanceLogin comes last
  // because by then the complete reply is in place.
  NoteAnswerTaken(static_cast<uint8_t>(frame->Bytes[0]));
  ApplyReplyStatus(static_cast<uint8_t>(frame->Bytes[2]));
  SetReplyText(*reply);
  // Bytes after the accepted frame stay in the buffer for the next call.
  Buffer.erase(0, frame->End);
  AdvanceLogin();
}

bool TOkv33042::BeforeExecute(TCustomDevice* Sender, uint8_t Attempt) {
  // Keeps an attempt that gets no answer from showing the reply of an earlier one.
  SetReplyText("");
  return TOkv::BeforeExecute(Sender, Attempt);
}

// Judges whether the pending command may go out at the present login state. It is not a plain
// query: a false answer also moves the state to 1 or 2, the point from which the login has to
// proceed.
bool TOkv33042::IsLoggedIn() {
  auto lock = LockState();
  switch (LastCommand()) {
    // These pass at any login state, among them the clock read (01), the version read (0A) and the
    // restart (FE).
    case 0x01: case 0x0A: case 0x0F: case 0x98: case 0xFE: case 0xFF:
      return true;
    // These need state 4, among them setting the clock (02), block writes (08, EB) and transit
    // (19). State 3 is enough for the commands in the default branch.
    case 0x02: case 0x08: case 0x0E: case 0x19: case 0x1B: case 0x1C: case 0x22: case 0x99: case 0xEB: case 0xFA:
      if (LoginState() == 4) return true;
      SetLoginState(2);
      return false;
    default:
      if (LoginState() >= 3) return true;
      SetLoginState(1);
      return false;
  }
}

// ------------------------------------------------------------- memory blocks

void TOkv33042::ReadBlock(int Address, int Count, std::string& Data, uint8_t Mode) {
  // Mode 0 reads RAM with command 09 and a three-byte address; other modes read EPROM with command
  // 07 and two address bytes. Count travels in one byte.
  DetailStartText("Чтение " + std::string(Mode != 0 ? "EPROM" : "RAM") + " 0x" +
                  hex::Number(static_cast<uint32_t>(Address), 6) + " " + std::to_string(Count) + " byte(s)");
  const std::string command = Mode != 0 ? "07" + Le(static_cast<uint32_t>(Address), 2) + hex::Byte(static_cast<uint8_t>(Count))
                                        : "09" + Le(static_cast<uint32_t>(Address), 3) + hex::Byte(static_cast<uint8_t>(Count));
  bool complete = false;
  // These three rounds come on top of the repeats inside Execute and serve for answers that report
  // success but do not fit the request. An error code ends the loop at once.
  for (int attempt = 0; attempt < 3 && !complete; ++attempt) {
    Execute(command, MemoryReadReply(Count), 1, Transactions);
    if (LastResult().Code != 0) break;
    const std::string reply = ReplyText();
    const auto echoed = hex::ByteAt(reply, 1);
    if (!echoed || *echoed != Count) continue;
    // The first 4 digits are status and echoed count. The min keeps substr within range when the
    // reply is shorter than that.
    const std::string chunk = reply.substr(std::min<size_t>(reply.size(), 4), 2 * static_cast<size_t>(Count));
    // Data is assigned only for a whole block of valid hex, so after a failure the caller's string
    // is as it was.
    if (chunk.size() == 2 * static_cast<size_t>(Count) && hex::IsHex(chunk)) {
      Data = chunk;
      complete = true;
    }
  }
  // Three answers that never carried the block asked for: a failure, so that
  // a block read never passes a short image on as complete.
  if (!complete && LastResult().Code == 0) SetLastResult(StandardResultOf(25));
  DetailDone();
}

// Data is hex text and Count its length in bytes, at most 255, as it is sent in one byte.
void TOkv33042::WriteBlock(int Address, const std::string& Data, uint8_t Mode, int Count) {
  if (Mode != 0) {
    // The 5 is Execute's time-out multiplier, the same argument TransitExchange computes: an EPROM
    // write is given five times the usual wait.
    Execute("08" + Le(static_cast<uint32_t>(Address), 2) + hex::Byte(static_cast<uint8_t>(Count)) + Data,
            TReplyForm::Status(), 5,
            Transactions);
  } else {
    // The RAM write carries a byte derived from the key's serial number between its code and the
    // address.
    Execute("EB" + hex::Byte(KeyByte(KeySerialNumber())) + Le(static_cast<uint32_t>(Address), 3) +
                hex::Byte(static_cast<uint8_t>(Count)) + Data,
            TReplyForm::Status(), 1, Transactions);
  }
}

// ------------------------------------------------------------------ commands

int TOkv33042::FindRecordByDate(TDateTime DateTime) {
  // Returns before anything is sent, so LastResult still tells of the previous operation.
  if (DateTime <= 0) return -1;
  DoAction(0, "Поиск записи...", 12, 1);
  const TDateParts p = DecodeDateTime(DateTime);
  Execute("0D06" + Bcd(p.Year) + Bcd(p.Month) + Bcd(p.Day) + Bcd(p.Hour) + Bcd(p.Minute) + "00", kRecordNumberReply, 5,
          Transactions);
  // Stays -1 when the exchange fails or the reply is too short, which keeps "not found" apart from
  // record 0.
  int number = -1;
  if (LastResult().Code == 0) {
    const std::string data = ReplyDataBytes();
    // The number comes low byte first: bytes 2C 01 mean 300.
    if (data.size() >= 2) number = static_cast<int>(LeValue(data, 2));
  }
  DetailDone();
  return number;
}

void TOkv33042::ReadVersion(TVersion& Version) {
  Version = TVersion{};
  DoAction(0, "Чтение версии устройства", 12, 1);
  Execute("0A", kVersionReply, 1, Transactions);
  if (LastResult().Code == 0) {
    const std::string data = ReplyDataBytes();
    // The size is checked as well as the parse, and a version filled in part is wiped, so callers
    // see either a complete version or an empty one with result 1.
    if (data.size() != static_cast<size_t>(kVersionReplyLength) || !ParseVersion(data, Version)) {
      Version = TVersion{};
      SetResult(1, "некорректная версия");
    } else {
      // The device's text is in code page 866. The suffix is converted separately because
      // ParseVersion worked on the raw bytes.
      Version.Text = ToUtf8(data, CodePage::Oem866);
      Version.Suffix = ToUtf8(Version.Suffix, CodePage::Oem866);
    }
  }
  DetailDone();
}

TDateTime TOkv33042::ReadClock() {
  DoAction(0, "Чтение таймера регистратора", 12, 1);
  Execute("01", kClockReply, 1, Transactions);
  // Zero stands for "no time" after a failed exchange or an undecodable clock; LastResult tells
  // which.
  TDateTime result = 0;
  if (LastResult().Code == 0) {
    const auto clock = DecodeClock(ReplyDataBytes());
    if (clock)
      result = *clock;
    else
      SetResult(1, "некорректное время");
  }
  DetailDone();
  return result;
}

void TOkv33042::SetClockCommand(TDateTime DateTime) {
  const TDateParts p = DecodeDateTime(DateTime);
  // One attempt only: the text holds a fixed moment, and repeating it after a wait would set the
  // clock behind by that wait. SetClockAligned does its own repeats with a fresh time.
  Execute("02" + Bcd(p.Second) + Bcd(p.Minute) + Bcd(p.Hour) + Bcd(p.Day) + Bcd(p.Month) + Bcd(p.Year), TReplyForm::Status(), 1, 1);
}

void TOkv33042::SetClock(TDateTime DateTime) {
  DoAction(0, "Установка таймера регистратора", 12, 1);
  SetClockCommand(DateTime);
  DetailDone();
}

void TOkv33042::SetClockValue(TDateTime DateTime) {
  DoAction(0, "Установка таймера регистратора", 12, 1);
  SetClockCommand(DateTime);
  DetailDone();
}

// Reads the clock twice and corrects the second reading for the time the exchange took. Delay is
// left untouched if the first read fails.
TDateTime TOkv33042::ReadClockCompensated(TDateTime& Delay) {
  DoAction(0, "Чтение таймера регистратора", 24, 1);
  DetailStart();
  const int tries = std::max<int>(1, Transactions);
  for (int k = 0; k < tries; ++k) {
    Execute("01", kClockReply, 1, 1);
    const int code = LastResult().Code;
    // Success and code 6 both end the tries; other errors are repeated up to the Transactions
    // limit.
    if (code == 0 || code == 6) break;
  }
  TDateTime result = 0;
  if (LastResult().Code == 0) {
    // Timing starts after the first successful read, so trouble in making contact does not count.
    // Failed tries of the second read do count towards Delay.
    const TDateTime start = Now();
    for (int k = 0; k < tries; ++k) {
      Execute("01", kClockReply, 1, 1);
      const int code = LastResult().Code;
      if (code == 0 || code == 6) break;
    }
    Delay = Now() - start;
    if (LastResult().Code == 0) {
      const auto clock = DecodeClock(ReplyDataBytes());
      if (clock)
        result = *clock + Delay * 2 / 3;
      else
        SetResult(1, "некоррекное время");
    }
  }
  DetailDone();
  return result;
}

// Sets the device clock to the present without putting it back before the poll moment that
// precedes Reference. The return value tells which time was chosen, true for the present and false
// for just after the boundary; whether the command succeeded is in LastResult.
bool TOkv33042::SetClockAligned(TDateTime Delay, TDateTime Reference) {
  const TOkv33042Eprom* eprom = Eprom();
  const TDateTime started = Now();
  const TDateTime firstReference = Reference;
  bool result = false;
  const int tries = std::max<int>(1, Transactions);
  for (int k = 0; k < tries; ++k) {
    TDateTime boundary = 0;
    if (eprom != nullptr && eprom->PollsPerHour > 0) {
      // The boundary is Reference rounded down to a whole poll period: with 48 polls a day the
      // period is half an hour, and 10:47 gives 10:30.
      const double period = 1.0 / eprom->GetPollsPerDay();
      boundary = std::trunc(Reference / period) * period;
    } else {
      const double day = std::floor(Reference);
      const double timeOfDay = Reference - day;
      // Stays 0, midnight, if no table entry lies before the time of day.
      double last = 0;
      if (eprom != nullptr)
        for (TDateTime t : eprom->PollTimes)
          if (t > 0 && t < timeOfDay) last = t;  // the last such entry in table order
      boundary = day + last;
    }
    const TDateTime now = Now();
    TDateTime target = now;
    result = !(now < boundary);
    // The computer's clock is behind the last poll, so the device is set one second past that poll
    // instead of before it.
    if (!result) target = boundary + kOneSecond;
    SetClockValue(target + Delay * 2 / 3);
    const int code = LastResult().Code;
    if (code == 0 || code == 6) break;
    // Reference moves on by the time spent so far, measured from its first value, so the next try
    // picks its boundary for the current moment and errors do not add up.
    Reference = firstReference + (Now() - started);
  }
  return result;
}

// Common path of the three polls: finds the adapter, sends the command and hands the reply to the
// adapter for parsing. Without a usable adapter it sets 204 and sends nothing.
std::unique_ptr<TOkvDataBlock> TOkv33042::RunAdapterPoll(int Index, const std::string& Command,
                                                         const std::string& Caption, uint64_t Mask, bool needCaption) {
  TOkv33042Eprom* eprom = Eprom();
  TCustomAdapter* adapter = eprom != nullptr ? eprom->GetAdapter(Index) : nullptr;
  if (adapter == nullptr || (needCaption && adapter->Caption().empty())) {
    SetResult(204, "Конфигурация неверная!");
    return nullptr;
  }
  const std::string caption = Caption.empty() ? adapter->Caption() : Caption;
  DetailStartText("Опрос прибора #" + std::to_string(Index) + " (" + caption + ")");
  auto* series = dynamic_cast<TOkv33042SeriesAdapter*>(adapter);
  // A series adapter states its own poll time for the mask, so the multiplier stays 1; other
  // adapters get five times the usual wait.
  const int multiplier = series != nullptr ? 1 : 5;
  {
    // The inner braces end the guard's life right after Execute, so it covers this exchange alone.
    TTimeOutGuard longer(*this, series != nullptr ? series->PollTime(Mask) : 0);
    Execute(Command, kPollReply, static_cast<uint16_t>(multiplier), Transactions);
  }
  std::unique_ptr<TOkvDataBlock> block = TakePollAnswer(adapter);
  DetailDone();
  return block;
}

std::unique_ptr<TOkvDataBlock> TOkv33042::TakePollAnswer(TCustomAdapter* Adapter) {
  // Null has two meanings: a failed exchange, or an adapter that cannot parse parameters, in which
  // case LastResult still reads 0.
  if (LastResult().Code != 0) return nullptr;
  auto* parameters = dynamic_cast<TParametersAdapter*>(Adapter);
  if (parameters == nullptr) return nullptr;
  // Kept in a named string because ParseAnswer receives a view into it, past the first 4 digits.
  const std::string reply = ReplyText();
  TResultCode result = LastResult();
  auto block = parameters->ParseAnswer(std::string_view(reply).substr(std::min<size_t>(reply.size(), 4)), result);
  // ParseAnswer may turn a good exchange into an error, and that verdict replaces the result.
  if (!(result == LastResult())) SetLastResult(result);
  return block;
}

std::unique_ptr<TOkvDataBlock> TOkv33042::PollAdapter(int Index) {
  DoAction(0, "Опрос внешнего устройства", 0, 2);
  return RunAdapterPoll(Index, "06" + hex::Byte(static_cast<uint8_t>(Index)), std::string(), kAllParameters, true);
}

std::unique_ptr<TOkvDataBlock> TOkv33042::PollAdapterParameters(int Index, const std::string& Caption, uint64_t Mask) {
  DoAction(0, "Опрос внешнего устройства", 0, 2);
  TOkv33042Eprom* eprom = Eprom();
  TOkv33042SeriesAdapter* series = eprom != nullptr ? eprom->GetSeriesAdapter(Index) : nullptr;
  if (series == nullptr) {
    // Without its adapter there is no selection text to send.
    SetResult(204, "Конфигурация неверная!");
    return nullptr;
  }
  // The adapter translates the mask into the selection text of command 2A, and the same mask sets
  // the wait. An empty adapter caption is accepted here because the caller supplies one.
  return RunAdapterPoll(Index, "2A" + hex::Byte(static_cast<uint8_t>(Index)) + series->MaskToHex(Mask), Caption, Mask,
                        false);
}

std::unique_ptr<TOkvDataBlock> TOkv33042::PollAdapterRaw(int Index, const std::string& Data) {
  DoAction(0, "Опрос внешнего устройства", 0, 2);
  // Data goes out as given; Index does not enter the command and just selects the adapter that
  // times and parses the answer.
  return RunAdapterPoll(Index, "2C" + Data, std::string(), kAllParameters, true);
}

std::unique_ptr<TOkvRecord> TOkv33042::ReadRecord(int Number) {
  const TOkv33042Eprom* eprom = Eprom();
  const int length = eprom != nullptr ? eprom->GetRecordSize() : 0;
  const int block = std::max<int>(1, BlockSize());
  // Rounded up, so the last block may be short: 100 bytes in blocks of 64 make 2 blocks, of 64 and
  // 36.
  const int blocks = (length + block - 1) / block;
  DoAction(0, "Чтение записи № " + std::to_string(Number + 1), length * 2, 1);
  DetailStart();
  std::string text;
  for (int g = 0; g < blocks; ++g) {
    const int n = std::min(length - g * block, block);
    if (blocks > 9) DetailStartText("Блок №" + std::to_string(g + 1));
    // Record number and offset within the record go out low byte first, then the size of this
    // block.
    Execute("05" + Le(static_cast<uint32_t>(Number), 2) + Le(static_cast<uint32_t>(g * block), 2) +
                hex::Byte(static_cast<uint8_t>(n)),
            TReplyForm::Data(1 + n), 1, Transactions);
    if (blocks > 9) DetailDone();
    // A failed block ends the read; the text gathered so far is not parsed.
    if (LastResult().Code != 0) break;
    const std::string reply = ReplyText();
    // Cuts off status and one further byte, the 1 in Data(1 + n), so that the blocks join into one
    // unbroken record.
    text += reply.substr(std::min<size_t>(reply.size(), 4));
  }
  std::unique_ptr<TOkvRecord> record;
  if (LastResult().Code == 0) {
    record = ParseRecord(text);
    // ParseRecord also returns a record after a checksum or date error, so the number is set even
    // where LastResult holds an error. Numbers count from 0, the caption from 1.
    if (record) record->Number = Number;
  }
  DetailDone();
  return record;
}

TOkv33042::TRecordStart TOkv33042::StartRecordParse(const std::string& Text, int Length, bool Fits) {
  TRecordStart start;
  // Text of the wrong length or with non-hex characters gives 203 and no record at all, so later
  // code can index the bytes up to Length.
  if (Length <= 0 || !Fits || Text.size() != 2 * static_cast<size_t>(Length) || !hex::IsHex(Text)) {
    SetLastResult(Status(203));
    return start;
  }
  start.Bytes = HexToBytes(Text);
  start.Record = std::make_unique<TOkvRecord>();
  TOkvRecord& record = *start.Record;
  // The last byte is the checksum of all bytes before it. On a mismatch the record is kept with
  // both sums for display, but Complete stays false and the result is 201.
  record.StoredChecksum = static_cast<uint8_t>(start.Bytes.back());
  record.ComputedChecksum = BlockChecksum(std::string_view(start.Bytes).substr(0, start.Bytes.size() - 1));
  start.Complete = record.StoredChecksum == record.ComputedChecksum;
  if (!start.Complete) SetLastResult(Status(201));
  return start;
}

std::optional<TDateTime> TOkv33042::RecordDate(const std::string& Bytes, int FieldCount, bool Century2000) {
  // Defaults for fields past FieldCount: with three fields the time is midnight, with one the date
  // is 1 January.
  int v[6] = {0, 1, 1, 0, 0, 0};
  for (int k = 0; k < FieldCount && k < 6; ++k) {
    v[k] = static_cast<size_t>(k) < Bytes.size() ? FromBcd(static_cast<uint8_t>(Bytes[static_cast<size_t>(k)])) : 0;
    if (v[k] < 0) return std::nullopt;
  }
  // Century2000 switches the pivot off: year 95 gives 2095 with it and 1995 without.
  const int year = Century2000 || v[0] < 90 ? 2000 + v[0] : 1900 + v[0];
  const auto date = TryEncodeDate(year, v[1], v[2]);
  const auto time = TryEncodeTime(v[3], v[4], v[5], 0);
  if (!date || !time) return std::nullopt;
  return *date + *time;
}

std::unique_ptr<TOkvRecord> TOkv33042::ParseRecord(const std::string& Text) {
  SetResult(0, "OK");
  const TOkv33042Eprom* eprom = Eprom();
  TRecordStart start = StartRecordParse(Text, eprom != nullptr ? eprom->GetRecordSize() : 0);
  // Hands back what StartRecordParse made: null after 203, a record with just its checksums after
  // 201. Past this point eprom is not null, since a null one gives length 0 and is refused.
  if (!start.Complete) return std::move(start.Record);
  std::unique_ptr<TOkvRecord> record = std::move(start.Record);
  const std::string& bytes = start.Bytes;
  // Year, month, day, hour and minute.
  if (const auto date = RecordDate(bytes, 5)) {
    record->DateTime = *date;
  } else {
    // A bad date sets 202 but does not stop the parse; the adapters' blocks are still read.
    SetLastResult(Status(202));
    record->DateTime = 0;
  }
  record->Status = static_cast<uint8_t>(bytes[5]);
  const int adapters = static_cast<int>(eprom->Adapters.size());
  record->SetCount(static_cast<uint16_t>(adapters));
  // Five date bytes and the status byte come first, then one bit per adapter rounded up to whole
  // bytes. Ten adapters take 2 bytes, so their data starts at byte 8.
  size_t position = 6 + static_cast<size_t>((adapters + 7) / 8);
  for (int i = 0; i < adapters; ++i) {
    TOkv33042SeriesAdapter* series = eprom->GetSeriesAdapter(i);
    if (series == nullptr) continue;
    // Position counts bytes while Text has two digits for each, hence the doubling.
    auto block = series->ParseSelected(std::string_view(Text).substr(std::min(Text.size(), 2 * position)));
    if (block) {
      block->DateTime = record->DateTime;
      // Adapter 9 finds its flag in byte 7, bit 1.
      block->Status = (static_cast<uint8_t>(bytes[6 + static_cast<size_t>(i / 8)]) >> (i % 8)) & 1;
      block->BlockKind = 1;
      record->SetBlock(i, std::move(block));
    }
    // Moves on by the adapter's size even when no block was parsed; otherwise the following
    // adapters would read from the wrong place. An entry that is not a series adapter takes no
    // room.
    position += series->DataSize(true);
  }
  return record;
}

// Shared by the two counter reads. It returns 0 on failure, which is also a possible value, so
// callers must look at LastResult.
int TOkv33042::ReadCounter(const std::string& Command, const std::string& ErrorText) {
  Execute(Command, kRecordNumberReply, 1, Transactions);
  if (LastResult().Code != 0) return 0;
  const std::string data = ReplyDataBytes();
  if (data.size() >= 2) return static_cast<int>(LeValue(data, 2));
  SetResult(1, ErrorText);
  return 0;
}

int TOkv33042::ReadCurrentRecordNumber() {
  DoAction(0, "Чтение номера текущей записи", 12, 1);
  const int number = ReadCounter("03", "некорректный номер текущей записи");
  DetailDone();
  return number;
}

int TOkv33042::ReadMaxRecordCount() {
  DoAction(0, "Чтение макс. кол-ва записей", 12, 1);
  const int read = ReadCounter("04", "некорректное количество записей");
  // The reported count is one more than the number returned: 1000 gives 999. The code is checked
  // first so that a failure gives 0 and not -1.
  const int count = LastResult().Code == 0 ? read - 1 : 0;
  DetailDone();
  return count;
}

void TOkv33042::SendFECommand() {
  // The flag is set for this one exchange and then put back, so later commands wait for their
  // replies as before.
  const bool saved = StopAfterSend;
  StopAfterSend = true;
  Execute("FE", TReplyForm::Any("no answer is awaited: the controller restarts"), 1, 1);
  StopAfterSend = saved;
}

void TOkv33042::StartSelfTest() {
  DoAction(0, "Запуск тестирования регистратора", 12, 1);
  Execute("0B", TReplyForm::Status(), 1, Transactions);
  DetailDone();
}

void TOkv33042::ReadSelfTestResult(TLKSelfTestResult& Result) {
  // All entries start as failed, so an exchange that brings no data does not look like a passed
  // test.
  Result.fill(false);
  DoAction(0, "Чтение результатов тестирования", 16, 1);
  Execute("0C", TReplyForm::Data(1), 1, Transactions);
  if (LastResult().Code == 0) {
    const std::string data = ReplyDataBytes();
    if (!data.empty()) {
      const uint8_t b = static_cast<uint8_t>(data[0]);
      // A set bit means failure. Bits 0 to 3 map to entries 0 to 3 and bit 7 to entry 4: 0x82
      // marks entries 1 and 4 as failed.
      for (int k = 0; k < 4; ++k) Result[static_cast<size_t>(k)] = (b & (1 << k)) == 0;
      Result[4] = (b & 0x80) == 0;
    }
  }
  DetailDone();
}

void TOkv33042::GetAdapterType(int Index, TAdapterRegistryEntry& Entry) const {
  // An index outside the registry yields a default entry, so GetAdapterClass can be asked about
  // any index.
  Entry = Index >= 0 && Index < kOlderAdapterTypeCount ? OlderAdapterRegistry[static_cast<size_t>(Index)]
                                                        : TAdapterRegistryEntry{};
}

TAdapterClass TOkv33042::GetAdapterClass(int Index) const {
  TAdapterRegistryEntry entry;
  GetAdapterType(Index, entry);
  return entry.AdapterClass;
}

void TOkv33042::GetArchiveInfo(int /*Base*/, TDatabaseInfo& Info) {
  const TOkv33042Eprom* eprom = Eprom();
  Info = TDatabaseInfo{};
  Info.RecordSize = eprom != nullptr ? eprom->GetRecordSize() : 0;
  Info.MemoryKind = 0;
  Info.StartAddress = 5632;
  Info.RecordCount = eprom != nullptr ? eprom->ArchiveRecordCount : 0;
  // This one value needs an exchange with the device, the others come from the loaded layout. If
  // it fails the field is 0 and LastResult holds the error.
  Info.CurrentRecord = ReadCurrentRecordNumber();
  Info.TotalSize = Info.RecordSize * Info.RecordCount;
}

// ------------------------------------------------------------ configuration

void TOkv33042::ReadConfiguration() {
  TCustomEprom* eprom = GetEprom();
  const int size = eprom->GetImageSize();
  DoAction(0, "Чтение конфигурации устройства", size * 2, 1);
  std::string data;
  ReadData(0, static_cast<uint32_t>(size), 2, data);
  if (KeepLoadedImage) SetLoadedImage(data);
  // Parsed only after a complete read, so a broken transfer does not overwrite the settings in
  // memory.
  if (LastResult().Code == 0) ParseImage(data, 0);
  DetailDone();
}

void TOkv33042::WriteConfiguration() {
  std::string text;
  BuildImage(text);
  const int size = GetEprom()->GetImageSize();
  const int block = std::max<int>(1, BlockSize());
  DoAction(0, "Запись конфигурации устройства", (size + block - 1) / block * 12 + 12, 1);
  WriteData(0, text, static_cast<uint32_t>(size), 2);
  DetailDone();
}

void TOkv33042::ParseImage(const std::string& Image, int /*SkipTail*/) {
  TOkv33042Eprom* eprom = Eprom();
  TResultCode result;
  // ImageRejected records the verdict separately from LastResult; LoadImageFromFile relies on it
  // to decide whether to keep the image.
  ImageRejected = eprom == nullptr || !eprom->ParseImageText(Image, result);
  if (eprom == nullptr) result = {204, "Конфигурация неверная!"};
  SetLastResult(result);
}

void TOkv33042::BuildImage(std::string& Image) {
  TOkv33042Eprom* eprom = Eprom();
  Image = eprom != nullptr ? eprom->BuildImageText() : std::string();
}

void TOkv33042::SaveImageToFile(const std::string& FileName) {
  std::string text;
  BuildImage(text);
  std::string bytes = HexToBytes(text);
  // The file gets exactly the image size, padded with zeros or cut, because LoadImageFromFile
  // tells image kinds apart by file size.
  bytes.resize(static_cast<size_t>(GetEprom()->GetImageSize()), '\0');
  if (!WriteFileAtomic(FileName, bytes))
    SetResult(1, "Ошибка записи в файл!");
  else
    SetResult(0, "OK");
}

void TOkv33042::LoadImageFromFile(const std::string& FileName) {
  SetResult(0, "OK");
  ImageRejected = false;
  const auto content = ReadWholeFile(FileName);
  if (!content) {
    SetResult(1, "Ошибка чтения файла!");
    return;
  }
  // A 3304.2LK image is a file of its own size, which the larger 3304.2LKX
  // image would read as a damaged one: the user is pointed to its import.
  if (content->size() == static_cast<size_t>(kLKImageSize) && GetEprom()->GetImageSize() > kLKImageSize) {
    SetResult(1, "Файл содержит конфигурацию регистратора 3304.2LK: откройте её командой \"Импорт конфигурации LK\"");
    ImageRejected = true;
    return;
  }
  // Bytes past the image size are ignored; a shorter file is passed on as it is, and ParseImage
  // decides on it.
  const size_t size = std::min(content->size(), static_cast<size_t>(GetEprom()->GetImageSize()));
  const std::string text = hex::FromBytes(std::string_view(*content).substr(0, size));
  ParseImage(text, 0);
  if (KeepLoadedImage && !ImageRejected) SetLoadedImage(text);
}

// --------------------------------------------------------------- transitions

bool TOkv33042::ReadEarlyTransitions(int Address) {
  DoAction(0, "Чтение раннего времени переходов", 12, 1);
  std::string data;
  ReadData(Address, 6, 2, data);
  DetailDone();
  if (LastResult().Code != 0) return false;
  const std::string bytes = HexToBytes(data);
  if (bytes.size() < 6) return false;
  // Decodes one of two triples of month, day and hour in BCD: k = 1 takes bytes 3 to 5. The device
  // stores no year, so kEarlyTableYear stands in. Values that form no date fall back to the month,
  // day and hour given.
  const auto transition = [&bytes](int k, int month, int day, int hour) {
    const auto b = [&bytes, k](int j) { return FromBcd(static_cast<uint8_t>(bytes[static_cast<size_t>(3 * k + j)])); };
    // Month 13 is the mark of no transition that the write puts there: it
    // reads back as none, not as the standard date, so that an unset
    // transition stays unset through a read and a write.
    if (b(0) == 13) return TDateTime{0};
    const auto date = TryEncodeDate(kEarlyTableYear, b(0), b(1));
    const auto time = TryEncodeTime(b(2), 0, 0, 0);
    if (date && time) return *date + *time;
    return TryEncodeDate(kEarlyTableYear, month, day).value_or(0) + TryEncodeTime(hour, 0, 0, 0).value_or(0);
  };
  if (TOkv33042Eprom* eprom = Eprom()) {
    // The fallbacks are 25 March at 2:00 and 25 October at 3:00.
    eprom->SummerTime = transition(0, 3, 25, 2);
    eprom->WinterTime = transition(1, 10, 25, 3);
  }
  return true;
}

bool TOkv33042::WriteEarlyTransitions(int Address) {
  const TOkv33042Eprom* eprom = Eprom();
  std::string text;
  for (TDateTime time : {eprom ? eprom->SummerTime : 0.0, eprom ? eprom->WinterTime : 0.0}) {
    if (time > 0) {
      const TDateParts p = DecodeDateTime(time);
      text += Bcd(p.Month) + Bcd(p.Day) + Bcd(p.Hour);
    } else {
      // Month 13 marks an unset transition, the mark ReadEarlyTransitions turns back into 0. A set
      // one, say 25 October 3:00, is written as "102503".
      text += Bcd(13) + Bcd(1) + Bcd(0);
    }
  }
  DoAction(0, "Запись раннего времени переходов", 12, 1);
  WriteData(Address, text, 6, 2);
  DetailDone();
  return LastResult().Code == 0;
}

// ------------------------------------------------------------------- transit

void TOkv33042::TransitExchange(uint8_t Channel, int TxBaudRate, int RxBaudRate, uint8_t Parity, int TimeOut,
                                uint8_t Separator, uint8_t MaxBufSize, const std::string& Data,
                                TTransitCmdResult& Result) {
  Result = TTransitCmdResult{};
  // The length travels in one byte.
  if (Data.size() > 255) {
    SetLastResult(StandardResultOf(10));
    Result.Result = LastResult();
    return;
  }
  const auto speedIndex = [](int rate) {
    const auto at = std::find(BaseSpeedTable.begin(), BaseSpeedTable.end(), rate);
    // A rate that is not in the table is sent as index 0, which is 57600.
    return static_cast<char>(at == BaseSpeedTable.end() ? 0 : at - BaseSpeedTable.begin());
  };
  std::string bytes;
  bytes += static_cast<char>(Channel);
  bytes += speedIndex(TxBaudRate);
  bytes += speedIndex(RxBaudRate);
  bytes += static_cast<char>(Parity);
  // 50 ms units in a byte: a time between two of them waits the longer one.
  bytes += static_cast<char>(TStoredSteps::Units(255).AtLeast(TimeOut) / 50);
  bytes += static_cast<char>(Separator);
  bytes += static_cast<char>(MaxBufSize);
  bytes += static_cast<char>(Data.size());
  bytes += Data;
  const int seconds = TimeOut / 1000;
  // The method needs this-> because the parameter of the same name hides it. At least 1 keeps the
  // division below valid.
  const int deviceTimeOut = std::max<int>(1, this->TimeOut());
  // Stretches the wait to outlast the transit time-out: 10 s against a device time-out of 3 gives
  // 10 / 3 + 1 = 4, so 12 s. A transit time-out no longer than the device's needs no stretching.
  const int multiplier = seconds > deviceTimeOut ? seconds / deviceTimeOut + 1 : 1;
  Execute("19" + hex::FromBytes(bytes), kTransitReply, static_cast<uint16_t>(std::min(multiplier, 65535)),
          Transactions);
  Result.Result = LastResult();
  if (LastResult().Code != 0) return;
  const std::string data = ReplyDataBytes();  // Status, length, meter bytes
  if (data.size() >= 1) Result.Status = static_cast<uint8_t>(data[0]);
  if (data.size() >= 2) {
    const size_t length = static_cast<uint8_t>(data[1]);
    // The length byte caps the data, cutting off anything after it; if fewer bytes arrived, substr
    // returns those there are.
    Result.Data = data.substr(2, length);
  }
}
