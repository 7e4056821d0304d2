/*
 * Reads, writes and verifies the configuration of an LKX controller and runs those of its commands
 * that carry adapter and route numbers in two bytes. Reading collects separate memory areas into
 * one hex text and parses it into the object behind Eprom(); writing and verifying build the text
 * back from that object and share one end offset. Polls, record reads and route commands take
 * adapter descriptions, the current base and waiting times from the same object, so a
 * configuration has to be there first. Execute leaves its outcome in LastResult and the answer in
 * ReplyText, and both are read before the next command goes out.
 */
#include "editions/okv33042_lkx.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <stdexcept>

#include "adapters/series_adapter.h"
#include "common/hex_text.h"
#include "controller/command_text.h"
#include "editions/image_areas.h"
#include "editions/time_out_guard.h"
#include "controller/sender.h"

namespace {

// Looks the code up among the standard results first, then among the controller statuses. An
// unknown code comes back with an empty text, so the number is not lost.
TResultCode Standard(int code) {
  if (const TResultCode* row = FindStandardResult(code)) return *row;
  if (const TResultCode* row = FindControllerStatus(code)) return *row;
  return TResultCode{code, ""};
}

// An adapter or route number as the LKX commands carry it: two bytes, low first.
std::string Number16(int value) { return Le(static_cast<uint32_t>(value) & 0xFFFF, 2); }

// A position past the end reads as 0, so a short reply yields zeros instead of an out-of-range
// access. Callers for whom a zero would be misleading check the size themselves.
uint8_t At(const std::string& bytes, size_t k) { return k < bytes.size() ? static_cast<uint8_t>(bytes[k]) : 0; }
int WordIn(const std::string& bytes, size_t k) { return At(bytes, k) | At(bytes, k + 1) << 8; }

// These two work on hex text where At and WordIn work on raw bytes; k counts bytes, not
// characters. A byte that can't be read counts as 0, and words are stored low byte first.
int ByteOf(const std::string& text, size_t k) { return hex::ByteAt(text, k).value_or(0); }
int WordOf(const std::string& text, size_t k) { return ByteOf(text, k) | (ByteOf(text, k + 1) << 8); }

// Every parameter of an adapter poll.
constexpr uint64_t kAllParameters = (uint64_t{1} << 56) - 1;
// The controller's password bytes: the configuration write goes around them.
constexpr int kPasswordFirst = 1456;
// Exclusive end: the password takes bytes 1456 to 1462, and writing resumes at 1463.
constexpr int kPasswordEnd = 1463;
// The first byte the verification compares again after the password.
constexpr int kCompareAgain = 1472;

// The first offset at which two hex texts of a range disagree (letters in
// either case), counted from `start`; -1 when they agree.
int FirstDifference(const std::string& built, const std::string& read, int start) {
  // Two characters make one byte, so the character index is halved: with start 1472, a difference
  // at character 5 is reported as byte 1474.
  const size_t n = std::min(built.size(), read.size());
  for (size_t k = 0; k < n; ++k)
    if (std::toupper(static_cast<unsigned char>(built[k])) != std::toupper(static_cast<unsigned char>(read[k])))
      return start + static_cast<int>(k / 2);
  // When one text is a prefix of the other, the first byte the shorter one lacks counts as the
  // difference, so a truncated read can't pass as equal.
  if (built.size() != read.size()) return start + static_cast<int>(n / 2);
  return -1;
}

}  // namespace

// The base class gets an LKX image object, which is what lets the cast in Eprom() succeed.
TOkv33042LKX::TOkv33042LKX() : TOkv33042LK(std::make_unique<TOkv33042LKXEprom>()) {}

// The port is detached while this class is still whole; in the base destructor virtual calls would
// no longer reach the overrides of this class.
TOkv33042LKX::~TOkv33042LKX() { SetPort(nullptr); }

// Null when there is no image object or it is of another kind, so callers test the result before
// use.
TOkv33042LKXEprom* TOkv33042LKX::Eprom() const { return dynamic_cast<TOkv33042LKXEprom*>(GetEprom()); }

// ------------------------------------------------------------ configuration

void TOkv33042LKX::ReadConfiguration() {
  // The work sits in a function of its own because it returns early in many places; DetailDone
  // still runs after each of those returns.
  ReadConfigurationSections();
  DetailDone();
}

// Reads the fixed head first, then the areas whose addresses and lengths the head gives, and
// parses once at the end. A failed area read returns before the parse, so a partly read image is
// never parsed.
void TOkv33042LKX::ReadConfigurationSections() {
  TOkv33042LKXEprom* eprom = Eprom();
  if (eprom == nullptr) {
    SetResult(204, "Конфигурация неверная!");
    return;
  }
  // The two references below alias this object, so each area read through it is visible at once in
  // image and end.
  TSectionImage sections;
  std::string& image = sections.Image;
  int64_t& end = sections.End;
  const int block = std::max<int>(1, BlockSize());
  // Progress units: the characters a byte costs on the wire, per block.
  const auto sectionSize = [&](int64_t bytes) { return static_cast<int>(bytes * (BinaryProtocol() ? 11 : 22) / block); };
  // An empty area needs no read.
  const auto readArea = [&](int64_t address, int64_t length) {
    // Zero or negative length counts as success; otherwise an unused area would end the whole
    // read.
    return length <= 0 || ReadSectionArea(sections, address, length);
  };
  const auto inside = InsideWorkingImage;

  // The head must come first: the counts, addresses and lengths used below lie within its 1537
  // bytes. With 64-byte blocks the progress is 1537 * 11 / 64 = 264 units for the binary protocol
  // and 528 for the other one.
  DoAction(0, "Чтение конфигурации устройства", sectionSize(1537), 0);
  if (!readArea(0, 1537)) return;

  // The image object gets its new content only from the final parse.
  TProgramDescGuard programGuard(eprom);
  // Remembered until the parse is over, since routes that are left out don't stop the rest of the
  // configuration from being loaded.
  bool routesSkipped = false;
  try {
    // The high and low bytes of the adapter count are not adjacent, so WordOf can't be used. Bytes
    // 1 and 4 give 260 adapters, and the list is then 32 * 260 + 1 = 8321 bytes long.
    const int adapters = ByteOf(image, 10) * 256 + ByteOf(image, 14);
    if (adapters > 0) {
      const int64_t length = 32 * static_cast<int64_t>(adapters) + 1;
      DoAction(0, "Загрузка параметров адаптеров", sectionSize(length), 0);
      // The count comes from the device, so the range it leads to is checked before reading. A
      // list that doesn't fit ends the load, unlike the routes below, which can be left out.
      if (!inside(kLKXAdapterListAddress, length)) {
        SetResult(1, "Неверный размер конфигурации");
        return;
      }
      if (!readArea(kLKXAdapterListAddress, length)) return;
    }

    const int routeLength = WordOf(image, 1453);
    if (routeLength > 0) {
      DoAction(0, "Загрузка описания маршрутов", sectionSize(routeLength), 0);
      const int routeAddress = WordOf(image, 1451);
      // Only the range check lets the load go on without routes; a read that was tried and failed
      // still ends it.
      if (routeAddress + routeLength > kRouteAreaReadLimit) {
        routesSkipped = true;
      } else if (!readArea(routeAddress, routeLength)) {
        return;
      }
    }

    TOkvSender sender;
    // A sender without periods needs neither its frames nor its alarm table. Areas that fall
    // outside the working image are passed over, while a failed read of one inside it ends the
    // load.
    if (ReadOkvSenderHeader(image, sender, 1424) && sender.PeriodCount > 0) {
      DoAction(0, "Загрузка настроек рассылки", sectionSize(sender.FramesLength), 1);
      if (inside(sender.FramesAddress, sender.FramesLength) && !readArea(sender.FramesAddress, sender.FramesLength))
        return;
      const int64_t alarms = 64 * static_cast<int64_t>(sender.AlarmRecordCount);
      if (sender.DecodeAlarms && inside(sender.AlarmTableAddress, alarms) && !readArea(sender.AlarmTableAddress, alarms))
        return;
    }

    // Fills ProgramDesc ahead of the final parse, because the program's memory kind and size
    // decide whether its code has to be read too. This early change to the image object is why
    // programGuard is set up before it.
    ParseAnalysisProgramDescriptor(image);
    const TProgrammDesc& program = eprom->ProgramDesc;
    if (program.MemoryKind == kMemEprom && program.ProgramSize > 0 && !ReadProgramSection(sections)) return;

    // Bit 5 of byte 1472 tells whether the area described by the words at 1478 (address) and 1480
    // (length) is in use; without the bit those words are ignored.
    if (ByteOf(image, 1472) & 0x20) {
      const int address = WordOf(image, 1478);
      const int length = WordOf(image, 1480);
      if (length > 0 && inside(address, length) && !readArea(address, length)) return;
    }

    // The block table lies behind the other areas; without it the parse would
    // take zeros for the blocking periods of the bases that use it.
    int maxIndex = -1;
    // The count is a byte from the device and may exceed the number of descriptors, so it is
    // capped before it drives the loop.
    const int used = std::min(ByteOf(image, 9), kLKBaseCount);
    for (int i = 0; i < used; ++i) {
      const int type = ByteOf(image, 256 + static_cast<size_t>(kLKXDescriptorSize) * i);
      // Bit 7 marks a base that uses the block table and bits 4 to 6 are its index there. A type
      // of 0xB2 gives index 3, so at least 4 entries, or 16 bytes, must be read.
      if (type & 0x80) maxIndex = std::max(maxIndex, type >> 4 & 7);
    }
    if (maxIndex >= 0) {
      const int address = WordOf(image, 1531);
      const int length = 4 * (maxIndex + 1);
      // An address below the adapter list is not accepted for this table, even if it is inside the
      // working image.
      if (address >= kLKXAdapterListAddress && inside(address, length) && !readArea(address, length)) return;
    }
  } catch (const std::exception&) {
    return;
  }

  // Two hex digits per byte: the text is fitted to the end of the areas gathered, so the parse
  // sees exactly that range.
  image.resize(2 * static_cast<size_t>(end));
  ParseImage(image, 0);
  // The early program description stays only if the parse accepted the image. The loaded text is
  // stored even for a rejected image when KeepLoadedImage is set, but the configuration is noted
  // as taken only after acceptance.
  programGuard.Keep = !ImageRejected;
  if (KeepLoadedImage) SetLoadedImage(image);
  if (!ImageRejected) NoteConfigurationTaken();
  // Set last, so that no later step replaces it: the configuration is in use, yet the result is
  // code 1 and names the route area that was dropped.
  if (routesSkipped && !ImageRejected) SetResult(1, AreaDroppedMessage("Маршруты не прочитаны", WordOf(image, 1451), WordOf(image, 1453)));
}

void TOkv33042LKX::WriteConfiguration() {
  WriteConfigurationImage();
  DetailDone();
}

// The bytes the configuration write sends: the used image, never an EPROM
// analysis program behind it (that has a write of its own, and without its
// bytes held the built text has zeros in its place).
int TOkv33042LKX::ConfigurationEnd(const std::string& Built) const {
  // Without an image object the whole built text counts. Otherwise the used end is clamped to the
  // text, so the substr calls of the callers stay inside it.
  const TOkv33042LKXEprom* e = Eprom();
  const int built = static_cast<int>(Built.size() / 2);
  if (e == nullptr) return built;
  return std::clamp(e->UsedImageEnd(kLKXAdapterListAddress, true, true, true, true), 0, built);
}

void TOkv33042LKX::WriteConfigurationImage() {
  std::string text;
  BuildImage(text);
  if (text.empty()) return;  // the build refused; its result says why
  const int size = ConfigurationEnd(text);
  const int block = std::max<int>(1, BlockSize());
  // Progress counts blocks, rounded up: 130 bytes in 64-byte blocks make 3.
  DoAction(0, "Запись конфигурации устройства", (size + block - 1) / block, 1);
  // Two writes leave the password gap untouched: bytes 0 to 1455, then 1463 up to size. For a size
  // of 2000 the second carries 537 bytes. It is sent only after the first succeeded, and the
  // configuration is noted as taken only if the last write did too.
  if (size >= 1472) {
    WriteData(0, text, kPasswordFirst, kMemEprom);
    if (LastResult().Code == 0)
      WriteData(kPasswordEnd, text.substr(2 * kPasswordEnd, 2 * static_cast<size_t>(size - kPasswordEnd)),
                static_cast<uint32_t>(size - kPasswordEnd), kMemEprom);
  } else {
    WriteData(0, text, static_cast<uint32_t>(size), kMemEprom);
  }
  // The password bytes are not written: the controller keeps its own.
  if (LastResult().Code == 0) NoteConfigurationTaken();
}

// Returns -1 when everything compared agrees, the address of the first differing byte otherwise,
// and kVerifyReadFailed when the text can't be built or the controller can't be read. The
// configuration is compared before the analysis program.
int TOkv33042LKX::VerifyConfiguration() {
  std::string built;
  BuildImage(built);
  if (built.empty()) return kVerifyReadFailed;
  // The same end as in the write; a longer range would compare bytes that were never sent.
  const int size = ConfigurationEnd(built);
  DoAction(0, "Проверка конфигурации устройства", 2 * size, 1);
  std::string read;
  ReadData(0, static_cast<uint32_t>(size), kMemEprom, read);
  if (LastResult().Code != 0) return kVerifyReadFailed;
  if (read.size() != 2 * static_cast<size_t>(size)) {
    SetLastResult(Standard(25));
    return kVerifyReadFailed;
  }
  // The bytes the write has just sent, but for the password and the bytes
  // behind it up to kCompareAgain: transitions and daily correction, which
  // the controller may rewrite itself.
  const size_t head = 2 * static_cast<size_t>(kPasswordFirst);
  const size_t tail = 2 * static_cast<size_t>(kCompareAgain);
  // Works on the current content of read, so it can be called again after a block has been
  // replaced. The head is searched first, hence a difference behind the password is reported only
  // when the head agrees.
  const auto difference = [&] {
    int at = FirstDifference(built.substr(0, head), read.substr(0, head), 0);
    if (at < 0 && read.size() > tail)
      at = FirstDifference(built.substr(tail, read.size() - tail), read.substr(tail), kCompareAgain);
    return at;
  };
  int offset = difference();
  // Over datagrams one answer taken may have been a late copy of an earlier
  // one that came just as its id came back: the block that differs is read
  // once more before the EPROM is blamed. Two reads that agree tell what the
  // controller holds; one that shows the bytes written was the copy's.
  TCustomPort* port = Port();
  const bool datagrams = port != nullptr && !port->SenderIds().InOrder();
  // Each round rereads from the first differing byte. A block equal to the written one is patched
  // into read and the search moves on; one that still differs stops the loop with offset
  // unchanged. The bound on rounds keeps the loop finite.
  for (int again = 0; datagrams && offset >= 0 && again < size; ++again) {
    // Up to the password, which the controller keeps as its own.
    const int end = offset < kPasswordFirst ? std::min(size, kPasswordFirst) : size;
    // The reread is cut at the password as well as at the block size: a difference at 1450 rereads
    // 6 bytes even with 64-byte blocks, since the password would never match the built text.
    const int n = std::min(std::max<int>(1, BlockSize()), end - offset);
    std::string block;
    ReadData(offset, static_cast<uint32_t>(n), kMemEprom, block);
    if (LastResult().Code != 0) return kVerifyReadFailed;
    const std::string written = built.substr(2 * static_cast<size_t>(offset), 2 * static_cast<size_t>(n));
    if (block != written) break;
    read.replace(2 * static_cast<size_t>(offset), block.size(), block);
    offset = difference();
  }
  if (offset >= 0) return offset;
  // The program the image holds, where the controller keeps it; a program
  // whose bytes were never read has nothing to compare.
  const TOkv33042LKXEprom* e = Eprom();
  if (e == nullptr || !e->HoldsProgramCode()) return -1;
  const TProgrammDesc& p = e->ProgramDesc;
  DoAction(0, "Проверка ПАС", 2 * p.ProgramSize, 1);
  std::string program;
  ReadData(p.ProgramAddress, static_cast<uint32_t>(p.ProgramSize), kMemEprom, program);
  if (LastResult().Code != 0) return kVerifyReadFailed;
  // Counting from ProgramAddress makes the result a controller address, like the offsets returned
  // for the configuration.
  return FirstDifference(p.ProgramText, program, p.ProgramAddress);
}

// -------------------------------------------------------- 16-bit commands

std::unique_ptr<TOkvDataBlock> TOkv33042LKX::PollAdapterWith(int A, const std::string& Command,
                                                             const std::string& Caption, uint64_t Mask) {
  TOkv33042LKXEprom* eprom = Eprom();
  TCustomAdapter* adapter = eprom != nullptr ? eprom->GetAdapter(A) : nullptr;
  // An adapter with an empty caption is treated as not configured, and no command is sent for it.
  if (adapter == nullptr || adapter->Caption().empty()) {
    SetResult(204, "Конфигурация неверная!");
    return nullptr;
  }
  char detail[512];
  // A caption given by the caller takes precedence over the adapter's own; a text longer than the
  // buffer is cut.
  std::snprintf(detail, sizeof detail, "Опрос адаптера #%d (%s)", A, (Caption.empty() ? adapter->Caption() : Caption).c_str());
  DetailStartText(detail);
  auto* series = dynamic_cast<TOkv33042SeriesAdapter*>(adapter);
  int multiplier = 5;
  {
    // The extra waiting time lasts for this block alone. A series adapter can work out its poll
    // time from the mask and so runs with multiplier 1; other kinds have no such figure and get
    // the multiplier 5 instead.
    TTimeOutGuard longer(*this, series != nullptr ? series->PollTime(Mask) : 0);
    if (series != nullptr) multiplier = 1;
    Execute(Command, kPollReply, static_cast<uint16_t>(multiplier), Transactions);
  }
  std::unique_ptr<TOkvDataBlock> block = TakePollAnswer(adapter);
  DetailDone();
  return block;
}

std::unique_ptr<TOkvDataBlock> TOkv33042LKX::PollAdapter(int A) {
  DoAction(0, "Опрос внешнего устройства", 0, 2);
  // An empty caption makes PollAdapterWith show the adapter's own.
  return PollAdapterWith(A, "06" + Number16(A), std::string(), kAllParameters);
}

std::unique_ptr<TOkvDataBlock> TOkv33042LKX::PollAdapterParameters(int A, const std::string& Caption, uint64_t Mask) {
  DoAction(0, "Опрос внешнего устройства", 0, 2);
  TOkv33042LKXEprom* eprom = Eprom();
  // Only a series adapter can turn the mask into command bytes, so other kinds are refused before
  // anything is sent. The same mask goes on to PollAdapterWith, where it sets the waiting time.
  TOkv33042SeriesAdapter* series = eprom != nullptr ? eprom->GetSeriesAdapter(A) : nullptr;
  if (series == nullptr || series->Caption().empty()) {
    SetResult(204, "Конфигурация неверная!");
    return nullptr;
  }
  return PollAdapterWith(A, "2A" + Number16(A) + series->MaskToHex(Mask), Caption, Mask);
}

// Returns 0 on failure as well as for record number 0, so the caller has to look at LastResult to
// tell them apart.
int TOkv33042LKX::ReadAdapterCurrentRecordNumber(int A) {
  DetailStartText("Чтение номера текущей записи");
  Execute("93" + CurrentBaseByte() + Number16(A), kRecordNumberReply, 1, Transactions);
  int number = 0;
  if (LastResult().Code == 0) {
    const std::string bytes = HexToBytes(ReplyText());
    // A status byte comes first, then the number, low byte first: 00 05 01 means 261.
    if (bytes.size() >= 3)
      number = WordIn(bytes, 1);
    else
      SetResult(1, "некорректный номер текущей записи");
  }
  DetailDone();
  return number;
}

// Returns -1 for a missing date, an unusable current base, a failed command or a short reply. A
// missing date leaves LastResult as it was.
int TOkv33042LKX::FindAdapterRecordByDate(int A, TDateTime Date) {
  if (Date <= 0) return -1;
  const TOkv33042LKXEprom* eprom = Eprom();
  if (eprom == nullptr || eprom->CurrentBase < 0 || eprom->CurrentBase >= kLKBaseCount) {
    SetLastResult(Standard(10));
    return -1;
  }
  const TDatabaseDesc& desc = eprom->Bases[static_cast<size_t>(eprom->CurrentBase)];
  const TDateParts p = DecodeDateTime(Date);
  // In the order of the controller's date fields, with the year cut to two digits.
  const int fields[6] = {p.Year % 100, p.Month, p.Day, p.Hour, p.Minute, p.Second};
  std::string dates;
  // With FirstDateField 0 and DateFieldCount 5, 5 March 2024 14:30 gives 24 03 05 14 30. The
  // command then announces 6 bytes: these five and the closing 00. Fields beyond the sixth are
  // sent as zero.
  for (int k = desc.FirstDateField; k < desc.DateFieldCount; ++k) dates += Bcd(k < 6 ? fields[k] : 0);
  DetailStartText("Поиск записи по адаптеру " + std::to_string(A + 1));
  Execute("9D" + CurrentBaseByte() + Number16(A) +
              hex::Byte(static_cast<uint8_t>(desc.DateFieldCount + 1)) + dates + "00",
          kRecordNumberReply, 5, Transactions);
  int number = -1;
  if (LastResult().Code == 0) {
    // The reply is not checked for its length, but a short one gives no number.
    const std::string bytes = HexToBytes(ReplyText());
    if (bytes.size() >= 3)
      number = WordIn(bytes, 1);
    else
      SetLastResult(Standard(25));
  }
  DetailDone();
  return number;
}

std::unique_ptr<TOkvRecord> TOkv33042LKX::ReadAdapterRecord(int A, int N) {
  const TOkv33042LKXEprom* eprom = Eprom();
  // Checked before the record size is asked for, and kept in a flag so that a refusal still passes
  // through DoAction and DetailDone.
  const bool valid = eprom != nullptr && eprom->CurrentBase >= 0 && eprom->CurrentBase < kLKBaseCount;
  const int size = valid ? eprom->GetAdapterRecordSize(A) : 0;
  DoAction(0, "Чтение записи № " + std::to_string(N + 1), 2 * size, 1);
  DetailStart();
  // The offset of a block travels in one byte.
  if (!valid || size <= 0 || size > 256 || A < 0) {
    SetLastResult(Standard(10));
    DetailDone();
    return nullptr;
  }
  const int block = std::max<int>(1, BlockSize());
  // Rounded up, so the last block may be shorter: 100 bytes in 64-byte blocks are read as 64 and
  // 36.
  const int blocks = (size + block - 1) / block;
  const std::string head =
      "95" + CurrentBaseByte() + Number16(A) + Le(static_cast<uint32_t>(N), 2);
  std::string text;
  for (int g = 0; g < blocks; ++g) {
    const int offset = g * block;
    const int n = std::min(size - offset, block);
    if (blocks > 9) DetailStartText("Блок №" + std::to_string(g + 1));
    Execute(head + hex::Byte(static_cast<uint8_t>(offset)) + hex::Byte(static_cast<uint8_t>(n)), TReplyForm::Data(1 + n), 1,
            Transactions);
    if (blocks > 9) DetailDone();
    if (LastResult().Code != 0) break;
    const std::string reply = ReplyText();
    // Two bytes precede the data, four characters of text. For 36 bytes the reply must have 76
    // characters; any other length would shift the blocks behind it, so the read stops.
    if (reply.size() != 2 * static_cast<size_t>(n) + 4) {
      SetLastResult(Standard(25));
      break;
    }
    text += reply.substr(4);
  }
  std::unique_ptr<TOkvRecord> record;
  if (LastResult().Code == 0) {
    // Parsed only after every block has arrived. The joined text then replaces the reply text,
    // which would otherwise hold just the last block.
    record = ParseAdapterRecord(A, text);
    if (record) record->Number = N;
    SetReplyText(text);
  }
  DetailDone();
  return record;
}

void TOkv33042LKX::ReadBaseInfos(const std::vector<int>& Adapters, TDatabaseInfosArr& Infos) {
  const TOkv33042LKXEprom* eprom = Eprom();
  if (eprom == nullptr || eprom->CurrentBase < 0 || eprom->CurrentBase >= kLKBaseCount ||
      eprom->Bases[static_cast<size_t>(eprom->CurrentBase)].DatabaseType != kBaseArchive) {
    SetResult(1, "неверный тип базы");
    return;
  }
  // One entry per requested adapter, in the same order, so a caller can match them by index.
  Infos.assign(Adapters.size(), TDatabaseInfo{});
  // The group follows the block size: 64 gives 4 adapters per command, and their reply takes 2 + 8
  // * 4 = 34 bytes. Block sizes under 16 still ask for one adapter at a time.
  const size_t group = static_cast<size_t>(std::max(1, BlockSize() / 16));
  // With an empty adapter list no command runs, and this is the result the caller sees.
  SetResult(0, "OK");
  for (size_t first = 0; first < Adapters.size(); first += group) {
    const size_t count = std::min(group, Adapters.size() - first);
    std::string command =
        "9C" + CurrentBaseByte() + hex::Byte(static_cast<uint8_t>(count));
    for (size_t j = 0; j < count; ++j) command += Number16(Adapters[first + j]);
    Execute(command, BaseInfosReply(count), 1, Transactions);
    if (LastResult().Code != 0) {
      // A failed group discards the earlier ones too: the caller gets either a full-length list or
      // an empty one.
      Infos.clear();
      return;
    }
    // Status, memory kind, then eight bytes per adapter; what the reply
    // lacks stays empty.
    const std::string bytes = HexToBytes(ReplyText());
    const uint8_t kind = At(bytes, 1);
    for (size_t j = 0; j < count; ++j) {
      const size_t at = 2 + 8 * j;
      if (at + 8 > bytes.size()) break;
      TDatabaseInfo& info = Infos[first + j];
      info.MemoryKind = kind;
      info.RecordSize = At(bytes, at);
      // The address has three bytes, low first: 34 12 01 is 0x011234.
      info.StartAddress = WordIn(bytes, at + 1) | At(bytes, at + 3) << 16;
      info.RecordCount = WordIn(bytes, at + 4);
      info.CurrentRecord = WordIn(bytes, at + 6);
      info.TotalSize = info.RecordSize * info.RecordCount;
    }
  }
}

// True only if the command succeeded and the outcome byte is 0. Frame and VariantReached are set
// from any well-formed reply, also when the result is false, and keep their old values otherwise.
bool TOkv33042LKX::ExecuteRoute(int Route, int Variant, int Action, int Coprocessor, int& Frame, int& VariantReached) {
  int extra = 0;
  if (const TOkv33042LKXEprom* eprom = Eprom())
    if (eprom->Routes && Route >= 0 && Route < eprom->Routes->Count()) extra = eprom->Routes->OpeningWaitTime(Route);
  {
    TTimeOutGuard longer(*this, extra);
    // The coprocessor number goes into the top two bits of its byte: 1 is sent as 40, 2 as 80.
    Execute("25" + Number16(Route) + hex::Byte(static_cast<uint8_t>(Variant)) + hex::Byte(static_cast<uint8_t>(Action)) +
                hex::Byte(static_cast<uint8_t>(Coprocessor * 64)),
            kRouteReply, 1, Transactions);
  }
  if (LastResult().Code != 0) return false;
  // Status, outcome, the frame and the variant the controller reached: where
  // a route stopped is worth as much after a failure as after a success.
  const std::string reply = HexToBytes(ReplyText());
  if (reply.size() != 4) return false;
  // Read as signed bytes, so FF becomes -1 rather than 255.
  Frame = static_cast<int8_t>(reply[2]);
  VariantReached = static_cast<int8_t>(reply[3]);
  return reply[1] == '\0';
}

void TOkv33042LKX::ExtendedTransitExchange(int A, uint8_t Value, TTransitCmdResult& Result, const std::string& Data) {
  Result = TTransitCmdResult{};
  // The data length travels in one byte and the adapter number in two, so larger values can't be
  // expressed and are refused before sending.
  if (Data.size() > 255 || A < 0 || A > 0xFFFF) {
    SetLastResult(Standard(10));
    Result.Result = LastResult();
    return;
  }
  DoAction(0, "Расширенная транзитная команда", 32, 1);
  DetailStart();
  std::string bytes;
  // Low byte first, as Number16 has it: adapter 260 goes out as 04 01.
  bytes += static_cast<char>(A & 255);
  bytes += static_cast<char>(A >> 8);
  bytes += static_cast<char>(Value);
  bytes += static_cast<char>(Data.size());
  bytes += Data;
  int extra = 0;
  // The adapter's time-out counts 50 ms units, so 20 lengthens the wait by 1000 ms. An adapter
  // that isn't a series one adds nothing.
  if (const TOkv33042LKXEprom* eprom = Eprom())
    if (const TOkv33042SeriesAdapter* adapter = eprom->GetSeriesAdapter(A)) extra = adapter->Timeout * 50;
  {
    TTimeOutGuard longer(*this, extra);
    Execute("1A" + hex::FromBytes(bytes), kTransitReply, 1, Transactions);
  }
  if (LastResult().Code == 0) {
    // Status, length, the meter's bytes.
    const std::string reply = HexToBytes(ReplyText());
    if (!reply.empty()) Result.Status = static_cast<uint8_t>(reply[0]) & 127;
    // A reply of one or two bytes carries no meter data and is not an error; Data stays empty.
    // From three bytes on, the length byte must be covered by what follows it.
    if (reply.size() >= 3) {
      const size_t length = static_cast<uint8_t>(reply[1]);
      if (reply.size() < 2 + length)
        SetLastResult(Standard(25));
      else
        Result.Data = reply.substr(2, length);
    }
  }
  // Copied only now, since the length check above may have replaced the result of the command.
  Result.Result = LastResult();
  DetailDone();
}

// ------------------------------------------------------------ current state

bool TOkv33042LKX::ReadCurrentState(TRegCurrentState& State) {
  // The reply is a status byte, a length byte and the state block; offsets below count from the
  // start of that block.
  Execute("E0", kCurrentStateReply, 1, Transactions);
  if (LastResult().Code != 0) return false;
  const std::string reply = HexToBytes(ReplyText());
  if (reply.size() < 2 + static_cast<size_t>(kStateBlockSize) || reply[0] != '\0' ||
      static_cast<uint8_t>(reply[1]) < kStateBlockSize) {
    SetLastResult(Standard(25));
    return false;
  }
  const std::string s = reply.substr(2, kStateBlockSize);
  State.CurrentMode = At(s, 0);
  // In any mode but 0 the rest of the block is not decoded: the call succeeds, and the other
  // fields of State keep what the caller had in them.
  if (State.CurrentMode != 0) return true;
  for (int b = 0; b < 8; ++b) State.BaseFlags[static_cast<size_t>(b)] = (At(s, 1) >> b & 1) != 0;
  State.AdapterFlags.assign(1024, false);
  // One bit per adapter, lowest first, in 128 bytes from offset 2, which is why the next field is
  // at 130. Adapter 260 is bit 4 of byte 34.
  for (int a = 0; a < 1024; ++a) State.AdapterFlags[static_cast<size_t>(a)] = (At(s, 2 + static_cast<size_t>(a / 8)) >> (a % 8) & 1) != 0;
  State.CurrentAdapter = WordIn(s, 130);
  const int route = WordIn(s, 132);
  // FFFF stands for no route and becomes -1.
  State.CurrentRoute = route == 0xFFFF ? -1 : route;
  State.RouteFrame = At(s, 134);
  State.RouteVariant = At(s, 135);
  State.RouteAction = At(s, 136);
  State.SenderActive = At(s, 137);
  for (int b = 0; b < 8; ++b) {
    // Each base has four bytes: two single ones and a word.
    const size_t at = kStateBaseStates + 4 * static_cast<size_t>(b);
    State.BaseStates[static_cast<size_t>(b)] = {At(s, at), At(s, at + 1), WordIn(s, at + 2)};
  }
  // Sender details are decoded only while the sender is active; otherwise State keeps its earlier
  // values, so SenderActive has to be looked at first. The modem fields below follow the same
  // rule.
  if (State.SenderActive > 0) {
    // One byte holds both numbers, the section in the top two bits and the frame in the low six:
    // 85 hex is section 2, frame 5.
    State.SenderSection = At(s, kStateSender) >> 6;
    State.SenderFrame = At(s, kStateSender) & 63;
    State.SenderPhase = At(s, kStateSender + 1);
    for (int k = 0; k < 8; ++k) State.SenderFlags[static_cast<size_t>(k)] = (At(s, kStateSender + 2) >> k & 1) != 0;
    State.SenderBase = At(s, kStateSender + 3);
  }
  State.ModemInitActive = At(s, 174);
  if (State.ModemInitActive != 0) {
    State.ModemInitVariant = At(s, 175);
    State.ModemInitFrame = At(s, 176);
    State.ModemInitPhase = At(s, 177);
  }
  return true;
}

// Turns a zero-based position among the adapters of the current base into an adapter number. If
// adapters 1, 4 and 5 belong to the base, position 1 gives 4 and position 3 gives -1.
int TOkv33042LKX::AdapterAtBasePosition(int P) const {
  const TOkv33042LKXEprom* eprom = Eprom();
  if (eprom == nullptr || P < 0) return -1;
  int position = -1;
  for (int a = 0; a < eprom->AdapterCount; ++a) {
    if (!eprom->IsAdapterInBase(a, eprom->CurrentBase)) continue;
    if (++position == P) return a;
  }
  return -1;
}
