#include "editions/okv33042_lk.h"

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

#include "common/hex_text.h"
#include "controller/command_text.h"
#include "editions/image_areas.h"
#include "editions/okv33042_lk_eprom.h"
#include "controller/sender.h"
#include "controller/value_codec.h"

namespace {

// The largest piece of one command inside a batch: the reply of a 247-byte
// read (status, count, data) still fits one frame behind the batch header.
constexpr int kBatchPiece = 247;
// A batch payload stays below this many bytes.
constexpr size_t kBatchLimit = 247;
// The controller answers each command of a batch with a frame of its own,
// and every frame that comes starts the wait afresh: so a batch waits for its
// first answer, and for each next one, as long as a few plain commands would,
// however many commands it carries. A line gone silent is told after that,
// not after a time-out for every command of the batch.
constexpr int kBatchWaitTimeOuts = 3;
// Size of the working image the configuration read collects its areas in.
constexpr int64_t kWorkingImageSize = 65536;

// Byte k of a hex text (0 when the text is shorter or not hex there).
int ByteOf(const std::string& text, size_t k) { return hex::ByteAt(text, k).value_or(0); }
int WordOf(const std::string& text, size_t k) { return ByteOf(text, k) | (ByteOf(text, k + 1) << 8); }

}  // namespace

std::string MemoryKindName(uint8_t Mode) {
  switch (Mode) {
    case kMemRam: return "RAM";
    case kMemFlash: return "Flash";
    case kMemEprom: return "EPROM";
    case kMemIram: return "IRAM";
    default: return "";
  }
}

// ---------------------------------------------------------------- TOkv33042LK

TOkv33042LK::TOkv33042LK() : TOkv33042LK(nullptr) {}

TOkv33042LK::TOkv33042LK(std::unique_ptr<TCustomEprom> eprom)
    : TOkv33042(eprom ? std::move(eprom) : std::make_unique<TOkv33042LKEprom>()) {}

TOkv33042LK::~TOkv33042LK() { SetPort(nullptr); }

TOkv33042LKEprom* TOkv33042LK::Eprom() const { return dynamic_cast<TOkv33042LKEprom*>(GetEprom()); }

int TOkv33042LK::GetAdapterTypeCount() const { return kAdapterTypeCount; }

void TOkv33042LK::GetAdapterType(int Index, TAdapterRegistryEntry& Entry) const {
  Entry = Index >= 0 && Index < kAdapterTypeCount ? AdapterRegistry[static_cast<size_t>(Index)]
                                                  : TAdapterRegistryEntry{};
}

TAdapterClass TOkv33042LK::GetAdapterClass(int Index) const {
  TAdapterRegistryEntry entry;
  GetAdapterType(Index, entry);
  return entry.AdapterClass;
}

// ------------------------------------------------------------- memory blocks

std::string TOkv33042LK::ReadCommand(int Address, int Count, uint8_t Mode) {
  const std::string count = hex::Byte(static_cast<uint8_t>(Count));
  const auto address = static_cast<uint32_t>(Address);
  switch (Mode) {
    case kMemRam: return "09" + Le(address, 3) + count;
    case kMemFlash: return "ED" + Le(address, 3) + count;
    case kMemEprom: return "07" + Le(address, 2) + count;
    case kMemIram: return "B0" + Le(address, 1) + count;
    default: return "";
  }
}

void TOkv33042LK::ReadBlock(int Address, int Count, std::string& Data, uint8_t Mode) {
  DetailStartText("Чтение " + MemoryKindName(Mode) + " 0x" + hex::Number(static_cast<uint32_t>(Address), 6) + " " +
                  std::to_string(Count) + " byte(s)");
  const std::string command = ReadCommand(Address, Count, Mode);
  if (command.empty() || Count < 0 || Count > 255) {
    SetLastResult(StandardResultOf(10));
    DetailDone();
    return;
  }
  const size_t digits = 2 * static_cast<size_t>(Count);
  for (int attempt = 0; attempt < 3; ++attempt) {
    Execute(command, MemoryReadReply(Count), 1, Transactions);
    if (LastResult().Code != 0) break;
    const std::string reply = ReplyText();
    if (reply.size() != digits + 4) {
      SetLastResult(StandardResultOf(25));
      continue;
    }
    if (ByteOf(reply, 0) != 0 || (Mode != kMemIram && ByteOf(reply, 1) != Count)) {
      SetLastResult(StandardResultOf(17));
      continue;
    }
    const std::string chunk = reply.substr(4);
    if (chunk.size() != digits || !hex::IsHex(chunk)) {
      SetLastResult(StandardResultOf(1));
      continue;
    }
    Data = chunk;
    break;
  }
  DetailDone();
}

void TOkv33042LK::WriteBlock(int Address, const std::string& Data, uint8_t Mode, int Count) {
  const auto address = static_cast<uint32_t>(Address);
  const std::string count = hex::Byte(static_cast<uint8_t>(Count));
  const std::string key = hex::Byte(KeyByte(KeySerialNumber()));
  switch (Mode) {
    case kMemRam: Execute("EB" + key + Le(address, 3) + count + Data, TReplyForm::Status(), 1, Transactions); break;
    case kMemFlash: Execute("EC" + key + Le(address, 3) + count + Data, TReplyForm::Status(), 1, Transactions); break;
    case kMemEprom:
      // A descriptor checked before may be what this block changes.
      ForgetCheckedBases();
      Execute("08" + Le(address, 2) + count + Data, TReplyForm::Status(), 5, Transactions);
      break;
    default:
      // The controller has no write for this memory: nothing is sent, and the
      // caller must not take the block as written.
      SetLastResult(StandardResultOf(10));
      break;
  }
}

void TOkv33042LK::ReadDataPlain(int Address, uint32_t Count, uint8_t Mode, std::string& Data) {
  TOkv33042::ReadData(Address, Count, Mode, Data);
}

void TOkv33042LK::ReadData(int Address, uint32_t Count, uint8_t Mode, std::string& Data) {
  if (!UseComplexCommand || Count <= BlockSize() || Mode == kMemIram || ReadCommand(0, 0, Mode).empty()) {
    ReadDataPlain(Address, Count, Mode, Data);
    return;
  }
  Data.clear();
  std::vector<std::string> commands;
  std::vector<int> sizes;
  std::vector<std::string> results;
  for (uint32_t done = 0; done < Count;) {
    const int n = static_cast<int>(std::min<uint32_t>(Count - done, kBatchPiece));
    commands.push_back(ReadCommand(Address + static_cast<int>(done), n, Mode));
    sizes.push_back(n);
    results.emplace_back();
    done += static_cast<uint32_t>(n);
  }
  const int pieces = static_cast<int>(commands.size());
  const int size = BinaryProtocol() ? 12 * pieces + static_cast<int>(Count) : 2 * 12 * pieces + 2 * static_cast<int>(Count);
  DoAction(0, "Выполнение расширенного чтения памяти", size, 1);
  try {
    if (ExecuteBatch(commands, results, true)) {
      std::string data;
      for (size_t i = 0; i < results.size(); ++i) {
        const std::string& line = results[i];
        if (line.empty()) {
          SetLastResult(StandardResultOf(1));
          return;
        }
        // Batch header (4 bytes), then the command's own status and count.
        const size_t digits = 2 * static_cast<size_t>(sizes[i]);
        if (line.size() != 12 + digits) {
          SetLastResult(StandardResultOf(25));
          return;
        }
        if (ByteOf(line, 4) != 0 || ByteOf(line, 5) != sizes[i]) {
          SetLastResult(StandardResultOf(17));
          return;
        }
        data += line.substr(12);
      }
      Data = std::move(data);
    } else if (LastResult().Code == 101) {
      // The controller does not know "AA": the plain reads take over.
      ReadDataPlain(Address, Count, Mode, Data);
    }
  } catch (const std::exception&) {
    // Ends the read; the result already tells what went wrong.
  }
}

void TOkv33042LK::SendBatch(const std::string& Payload, int Count, uint8_t Sequence, uint16_t Multiplier) {
  {
    auto lock = LockState();
    BatchSequence = Sequence;
    BatchAnswered.assign(static_cast<size_t>(Count), false);
  }
  const size_t bytes = Payload.size() / 2;
  Execute("AA" + hex::Byte(static_cast<uint8_t>(bytes + 2)) + hex::Byte(static_cast<uint8_t>(Count)) +
              hex::Byte(Sequence) + Payload,
          TReplyForm::Batch(), Multiplier, 1);
}

bool TOkv33042LK::ExecuteBatch(const std::vector<std::string>& Commands, std::vector<std::string>& Results,
                               bool RetryMissing) {
  Results.resize(Commands.size());
  {
    auto lock = LockState();
    BatchResults = &Results;
    BatchStart = 0;
    BatchLast = 0;
    BatchIndexMap.clear();
  }
  struct TDetach {
    TOkv33042LK* self;
    ~TDetach() {
      auto lock = self->LockState();
      self->BatchResults = nullptr;
      self->BatchIndexMap.clear();
    }
  } detach{this};

  std::string payload;  // length byte and text of each command, as hex
  int k = 0;
  const int count = static_cast<int>(Commands.size());
  if (count == 0) {
    SetLastResult(StandardResultOf(0));
    return true;
  }
  for (int i = 0; i < count; ++i) {
    const std::string& command = Commands[static_cast<size_t>(i)];
    const size_t n = command.size() / 2;
    bool joined = false;
    if (payload.size() / 2 + n < kBatchLimit) {
      payload += hex::Byte(static_cast<uint8_t>(n)) + command;
      ++k;
      joined = true;
      if (i != count - 1) continue;
    }
    if (k > 0) {
      {
        auto lock = LockState();
        BatchLast = k - 1;
        BatchIndexMap.clear();
      }
      SendBatch(payload, k, nextBatchSequence_++, static_cast<uint16_t>(std::min(k, kBatchWaitTimeOuts)));
      const int code = LastResult().Code;
      // Replies that went missing are asked for once more, when the batch
      // itself was understood: an abort, a refusal or a link failure is kept.
      if (RetryMissing && (code == 0 || code == 2)) {
        std::vector<int> missing;
        std::string again;
        for (int j = 0; j < k; ++j) {
          const int index = BatchStart + j;
          if (Results[static_cast<size_t>(index)].empty()) {
            missing.push_back(index);
            const std::string& text = Commands[static_cast<size_t>(index)];
            again += hex::Byte(static_cast<uint8_t>(text.size() / 2)) + text;
          }
        }
        if (!missing.empty()) {
          {
            auto lock = LockState();
            BatchIndexMap = missing;
            BatchLast = static_cast<int>(missing.size()) - 1;
          }
          // The re-request has a sequence number of its own, so that its
          // frames and those of the next batch can be told apart. It asks
          // again what the batch asked: a late answer of the batch's is as
          // good as its own.
          {
            auto lock = LockState();
            BatchAskedAgainSequence = BatchSequence;
            BatchAskedAgainLast = k - 1;
          }
          ContinueRequest();
          SendBatch(again, static_cast<int>(missing.size()), nextBatchSequence_++, 1);
          const int retried = LastResult().Code;
          bool complete = true;
          bool answered = false;
          {
            auto lock = LockState();
            BatchIndexMap.clear();
            BatchAskedAgainSequence = -1;
            for (int index : missing) {
              const bool filled = !Results[static_cast<size_t>(index)].empty();
              complete = complete && filled;
              answered = answered || filled;
            }
          }
          // A controller that answered only in part fails the batch; one that
          // fell silent or a link that broke is told as the plain read tells it.
          const bool silent = (retried == 2 && !answered) || retried == 26;
          if (!complete && retried != 6 && !silent) SetLastResult(StandardResultOf(30));
        }
      }
    }
    if (LastResult().Code != 0) return false;
    {
      auto lock = LockState();
      BatchStart = i;
    }
    payload.clear();
    k = 0;
    if (joined) continue;
    if (i == count - 1) {
      Execute(command, MemoryReadReplyOf(command), 1, Transactions);
      if (LastResult().Code != 0) return false;
      const std::string reply = ReplyText();
      auto lock = LockState();
      Results[static_cast<size_t>(i)] = "000000" + hex::Byte(static_cast<uint8_t>(reply.size() / 2)) + reply;
    } else {
      payload = hex::Byte(static_cast<uint8_t>(n)) + command;
      k = 1;
    }
  }
  return LastResult().Code == 0;
}

namespace {

// The password's bytes among `count` EPROM bytes from `address`, whose digits
// start at digit `at` of `text` and end before digit `end`, become stars.
void MaskPasswordDigits(std::string& text, size_t at, size_t end, int address, int count, std::pair<int, int> password) {
  for (int k = std::max(address, password.first); k < std::min(address + count, password.second); ++k) {
    const size_t digit = at + 2 * static_cast<size_t>(k - address);
    if (digit + 2 <= std::min(end, text.size())) text.replace(digit, 2, "**");
  }
}

// An EPROM write ("08", address, count, data) in the `digits` digits of
// `command` from `at`, with the password's bytes masked.
void MaskEpromWrite(std::string& command, size_t at, size_t digits, std::pair<int, int> password) {
  const std::string part = command.substr(at, digits);
  if (part.size() < 8 || ByteOf(part, 0) != 0x08) return;
  MaskPasswordDigits(command, at + 8, at + digits, WordOf(part, 1), ByteOf(part, 3), password);
}

// The commands of a batch ("AA", length, count, sequence, then a length byte
// and the command for each), as (first digit, digits) in `command`.
std::vector<std::pair<size_t, size_t>> BatchCommands(const std::string& command) {
  std::vector<std::pair<size_t, size_t>> parts;
  for (size_t at = 8; at + 2 <= command.size();) {
    const size_t digits = 2 * static_cast<size_t>(ByteOf(command, at / 2));
    if (at + 2 + digits > command.size()) break;
    parts.emplace_back(at + 2, digits);
    at += 2 + digits;
  }
  return parts;
}

}  // namespace

std::string TOkv33042LK::ObservedCommand(const std::string& command) const {
  std::string shown = TOkv33042::ObservedCommand(command);
  const int code = ByteOf(command, 0);
  if (code == 0x08) MaskEpromWrite(shown, 0, shown.size(), PasswordBytes());
  if (code == 0xAA)
    for (const auto& [at, digits] : BatchCommands(command)) MaskEpromWrite(shown, at, digits, PasswordBytes());
  return shown;
}

std::string TOkv33042LK::ObservedReply(const std::string& reply, const std::string& command) const {
  std::string read = command;  // the EPROM read the reply answers, when it is one
  size_t data = 4;              // the reply's own status and count come first
  if (ByteOf(command, 0) == 0xAA) {
    // One frame of a batch answers the command its index names, behind a 4-byte header.
    const auto parts = BatchCommands(command);
    const auto index = static_cast<size_t>(ByteOf(reply, 2));
    if (index >= parts.size()) return reply;
    read = command.substr(parts[index].first, parts[index].second);
    data += 8;
  }
  if (ByteOf(read, 0) != 0x07 || read.size() < 8) return reply;
  std::string shown = reply;
  MaskPasswordDigits(shown, data, shown.size(), WordOf(read, 1), ByteOf(read, 3), PasswordBytes());
  return shown;
}

int TOkv33042LK::RepliesTo(const std::string& Command) const {
  return ByteOf(Command, 0) == 0xAA ? std::max(ByteOf(Command, 2), 1) : 1;
}

std::vector<int> TOkv33042LK::ReplyForms(const std::string& Command, const TReplyForm& Form) const {
  if (!Form.IsBatch() || ByteOf(Command, 0) != 0xAA || Command.size() < 8) return TOkv33042::ReplyForms(Command, Form);
  std::vector<int> forms;
  for (int k = 0; k < 256; ++k) forms.push_back(TSenderIds::kMarkBase + (ByteOf(Command, 3) + k) % 256);
  return forms;
}

std::string TOkv33042LK::CommandInForm(const std::string& Command, size_t Form) const {
  if (ByteOf(Command, 0) != 0xAA || Command.size() < 8) return TOkv33042::CommandInForm(Command, Form);
  std::string sent = Command;
  sent.replace(6, 2, hex::Byte(static_cast<uint8_t>(ByteOf(Command, 3) + static_cast<int>(Form))));
  return sent;
}

int TOkv33042LK::ReplyMark(std::string_view Reply) const {
  // Status 0, the sequence, the index and a length byte that tells the rest.
  if (Reply.size() < 4 || Reply[0] != '\0' || Reply.size() - 4 != static_cast<uint8_t>(Reply[3])) return TSenderIds::kAnyLength;
  return TSenderIds::kMarkBase + static_cast<uint8_t>(Reply[1]);
}

void TOkv33042LK::CommandSent(const std::string& Sent) {
  if (ByteOf(Sent, 0) != 0xAA || Sent.size() < 8) return;
  BatchSequence = static_cast<uint8_t>(ByteOf(Sent, 3));
  nextBatchSequence_ = static_cast<uint8_t>(BatchSequence + 1);
}

int TOkv33042LK::UnfitReply(const std::string& Command, const std::string& Reply) const {
  // A frame answered by its status alone: an answer that carries data is
  // not its answer (the controller's answer to another frame).
  if (AnsweredForm() == TReplyForm::Status().Length() && ByteOf(Reply, 0) == 0 && Reply.size() != 2) return 25;
  const int code = ByteOf(Command, 0);
  if (code != 0x07 && code != 0x09 && code != 0xED) return 0;
  if (ByteOf(Reply, 0) != 0) return 0;  // a refusal carries no data
  const int count = ByteOf(Command, Command.size() / 2 - 1);
  if (Reply.size() != 4 + 2 * static_cast<size_t>(count)) return 25;
  return ByteOf(Reply, 1) == count ? 0 : 17;
}

void TOkv33042LK::CheckReceivedData(std::string& Buffer) {
  auto lock = LockState();
  TOkv33042::CheckReceivedData(Buffer);
  if (LastCommand() != 0xAA || BatchResults == nullptr) {
    // A memory read's reply of another size, or counting other bytes, is no
    // answer to it; the wait goes on for its own.
    bool dropped = false;
    while (LastResult().Code == 0) {
      const int unfit = UnfitReply(AnsweredCommand(), ReplyText());
      if (unfit == 0) break;
      NoteUnfitReply(StandardResultOf(unfit));
      SetLastResult(StandardResultOf(3));
      dropped = true;
      TOkv33042::CheckReceivedData(Buffer);
    }
    // Once the link owes the request nothing more, no fitting answer can
    // come: the attempt is over now, not at its time-out.
    if (dropped && LastResult().Code == 3 && !RequestAnswersOwed()) SetLastResult(StandardResultOf(2));
    return;
  }
  // Each frame of a batch reply carries one command's answer. All but the
  // last leave the result at 23, which the engine takes as an interim answer.
  while (LastResult().Code == 23) {
    const std::string reply = ReplyText();
    if (reply.empty()) return;  // nothing complete yet
    const std::string bytes = HexToBytes(reply);
    // A bare "P OK" (no batch header) or a frame with another status stores
    // nothing: a reply already stored is never overwritten by one.
    // The length byte must describe exactly the bytes that follow; a frame
    // that disagrees is taken for garbage, and its command asked for again.
    if (bytes.size() >= 4 && bytes[0] == '\0' && bytes.size() - 4 == static_cast<uint8_t>(bytes[3])) {
      const int sequence = static_cast<uint8_t>(bytes[1]);
      const int index = static_cast<uint8_t>(bytes[2]);
      int target = -1;
      bool ends = false;
      if (sequence == BatchSequence &&
          !(index < static_cast<int>(BatchAnswered.size()) && BatchAnswered[static_cast<size_t>(index)])) {
        if (index > BatchLast) {
          SetLastResult(StandardResultOf(1));
          return;
        }
        BatchAnswered[static_cast<size_t>(index)] = true;
        target = BatchStart + index;
        if (!BatchIndexMap.empty())
          target = index < static_cast<int>(BatchIndexMap.size()) ? BatchIndexMap[static_cast<size_t>(index)] : -1;
        ends = index == BatchLast;
      } else if (sequence == BatchAskedAgainSequence && index <= BatchAskedAgainLast) {
        // A late frame of the batch whose replies are asked for again.
        target = BatchStart + index;
      }
      const bool stored = target >= 0 && static_cast<size_t>(target) < BatchResults->size() &&
                          (*BatchResults)[static_cast<size_t>(target)].empty();
      if (stored) (*BatchResults)[static_cast<size_t>(target)] = reply;
      // Asked again, the batch is done once every command asked for has its reply.
      if (stored && !BatchIndexMap.empty())
        ends = ends || std::all_of(BatchIndexMap.begin(), BatchIndexMap.end(), [&](int t) {
                 return t >= 0 && static_cast<size_t>(t) < BatchResults->size() &&
                        !(*BatchResults)[static_cast<size_t>(t)].empty();
               });
      if (ends) {
        SetLastResult(StandardResultOf(0));
        return;
      }
      if (!stored) {
        // Not an answer to the batch in flight: it is dropped, and the wait
        // for the real one goes on without a fresh time-out.
        SetLastResult(StandardResultOf(3));
        if (Buffer.empty()) return;
        TOkv33042::CheckReceivedData(Buffer);
        continue;
      }
    }
    if (Buffer.empty()) return;
    TOkv33042::CheckReceivedData(Buffer);
  }
}

// ------------------------------------------------------------ configuration

TOkv33042LK::TSectionImage::TSectionImage() : Image(2 * kWorkingImageSize, '0') {}

bool TOkv33042LK::ReadSectionArea(TSectionImage& Sections, int64_t Address, int64_t Length) {
  std::string data;
  ReadData(static_cast<int>(Address), static_cast<uint32_t>(Length), kMemEprom, data);
  if (LastResult().Code != 0) return false;
  if (data.size() != 2 * static_cast<size_t>(Length)) {
    SetLastResult(StandardResultOf(25));
    return false;
  }
  Sections.Image.replace(2 * static_cast<size_t>(Address), data.size(), data);
  Sections.End = std::max(Sections.End, Address + Length);
  return true;
}

bool TOkv33042LK::InsideWorkingImage(int64_t Address, int64_t Length) {
  return Address >= 0 && Length >= 0 && Address + Length <= kWorkingImageSize;
}

bool TOkv33042LK::ReadProgramSection(TSectionImage& Sections) {
  TOkv33042LKEprom* eprom = Eprom();
  const int64_t address = eprom->ProgramDesc.ProgramAddress;
  const int64_t length = eprom->ProgramDesc.ProgramSize;
  if (!InsideWorkingImage(address, length)) return true;
  ReadAnalysisProgram();
  if (LastResult().Code != 0) return false;
  const std::string& text = eprom->ProgramDesc.ProgramText;
  if (text.size() == 2 * static_cast<size_t>(length)) {
    Sections.Image.replace(2 * static_cast<size_t>(address), text.size(), text);
    Sections.End = std::max(Sections.End, address + length);
  }
  return true;
}

void TOkv33042LK::ReadConfiguration() {
  ReadConfigurationSections();
  DetailDone();
}

void TOkv33042LK::ReadConfigurationSections() {
  TOkv33042LKEprom* eprom = Eprom();
  if (eprom == nullptr) {
    SetResult(204, "Конфигурация неверная!");
    return;
  }
  TSectionImage sections;
  std::string& image = sections.Image;
  int64_t& end = sections.End;
  const int block = std::max<int>(1, BlockSize());
  const auto headerSize = [&](int64_t bytes) {
    return static_cast<int>(BinaryProtocol() ? bytes * 11 : bytes * 18 / block);
  };
  const auto areaSize = [&](int64_t bytes) { return static_cast<int>(BinaryProtocol() ? bytes : bytes * 2); };
  // The callers have checked that an area lies inside the working image.
  const auto readArea = [&](int64_t address, int64_t length) { return ReadSectionArea(sections, address, length); };
  const auto inside = InsideWorkingImage;

  DoAction(0, "Чтение конфигурации устройства", headerSize(769), 0);
  if (!readArea(0, 769)) return;
  end = 769;

  // From here the image object gets its new content only from the final parse.
  TProgramDescGuard programGuard(eprom);
  bool routesSkipped = false;
  try {
    const int adapters = ByteOf(image, 14);
    if (adapters > 0) {
      const int64_t length = 32 * adapters + 1;
      DoAction(0, "Загрузка параметров приборов", headerSize(length), 0);
      if (!readArea(768, length)) return;
    }

    const int routeLength = WordOf(image, 685);
    if (routeLength > 0) {
      DoAction(0, "Загрузка описаний маршрутов", headerSize(routeLength), 0);
      const int routeAddress = WordOf(image, 683);
      if (routeAddress + routeLength > kRouteAreaReadLimit) {
        routesSkipped = true;
      } else {
        if (!readArea(routeAddress, routeLength)) return;
      }
    }

    TOkvSender sender;
    if (ReadOkvSenderHeader(image, sender, 656) && sender.PeriodCount > 0) {
      DoAction(0, "Загрузка настроек рассылки", areaSize(sender.FramesLength), 1);
      if (inside(sender.FramesAddress, sender.FramesLength)) {
        if (!readArea(sender.FramesAddress, sender.FramesLength)) return;
      }
      const int64_t alarms = 64 * static_cast<int64_t>(sender.AlarmRecordCount);
      if (sender.DecodeAlarms && sender.AlarmRecordCount > 0 && inside(sender.AlarmTableAddress, alarms)) {
        if (!readArea(sender.AlarmTableAddress, alarms)) return;
      }
    }

    ParseAnalysisProgramDescriptor(image);
    if (eprom->HasAnalysisProgram() && eprom->ProgramDesc.MemoryKind == kMemEprom && !ReadProgramSection(sections))
      return;

    if (ByteOf(image, 704) & 0x20) {
      const int address = WordOf(image, 710);
      const int length = WordOf(image, 712);
      DoAction(0, "Загрузка инициализации модема", areaSize(length), 1);
      if (length > 0 && inside(address, length)) {
        if (!readArea(address, length)) return;
      }
    }

    // The block table lies behind the other areas; without it the parse would
    // take zeros for the blocking periods of the bases that use it.
    int maxIndex = -1;
    const int used = std::min(ByteOf(image, 9), 8);
    for (int i = 0; i < used; ++i) {
      const int type = ByteOf(image, 256 + 48 * static_cast<size_t>(i));
      if (type & 0x80) maxIndex = std::max(maxIndex, type >> 4 & 7);
    }

    // Byte 763 is the block table's low address byte when there is one: the
    // ASDU's length is then byte 762 alone, as the parse takes it.
    const int asduAddress = WordOf(image, 760);
    if (asduAddress > 768) {
      const int length = maxIndex >= 0 ? ByteOf(image, 762) : WordOf(image, 762);
      if (length > 0 && inside(asduAddress, length)) {
        DoAction(0, "Загрузка описания ASDU", areaSize(length), 1);
        if (!readArea(asduAddress, length)) return;
      }
    }

    if (maxIndex >= 0) {
      const int address = WordOf(image, 763);
      const int length = 4 * (maxIndex + 1);
      if (address >= kLKAdapterListAddress && inside(address, length) && !readArea(address, length)) return;
    }
  } catch (const std::exception&) {
    return;
  }

  image.resize(2 * static_cast<size_t>(end));
  ParseImage(image, 0);
  // A refused image leaves the object as it was, the program descriptor included.
  programGuard.Keep = !ImageRejected;
  if (KeepLoadedImage) SetLoadedImage(image);
  if (!ImageRejected) NoteConfigurationTaken();
  // The parse drops the routes it finds no bytes for; the user learns why.
  if (routesSkipped && !ImageRejected) SetResult(1, AreaDroppedMessage("Маршруты не прочитаны", WordOf(image, 683), WordOf(image, 685)));
}

void TOkv33042LK::WriteConfiguration() {
  std::string text;
  BuildImage(text);
  if (text.empty()) return;  // the build refused; its result says why
  const auto size = static_cast<uint32_t>(text.size() / 2);
  const int block = std::max<int>(1, BlockSize());
  DoAction(0, "Запись конфигурации устройства", static_cast<int>((size + block - 1) / block * 12 + 12), 1);
  WriteData(0, text, size, kMemEprom);
  if (LastResult().Code == 0) NoteConfigurationTaken();
  DetailDone();
}

// ---------------------------------------------------------- analysis program

void TOkv33042LK::ReadAnalysisProgram() {
  TOkv33042LKEprom* eprom = Eprom();
  if (eprom == nullptr || !eprom->HasAnalysisProgram()) return;
  TProgrammDesc& program = eprom->ProgramDesc;
  DoAction(0, "Чтение программы анализа АС", 2 * program.ProgramSize, 1);
  if (program.MemoryKind > kMemEprom) {
    SetLastResult(StandardResultOf(10));
    return;
  }
  std::string text;
  ReadData(program.ProgramAddress, static_cast<uint32_t>(program.ProgramSize), program.MemoryKind, text);
  if (LastResult().Code == 0) {
    if (text.size() == 2 * static_cast<size_t>(program.ProgramSize))
      program.ProgramText = text;
    else
      SetLastResult(StandardResultOf(25));
  }
}

void TOkv33042LK::WriteAnalysisProgram() {
  TOkv33042LKEprom* eprom = Eprom();
  if (eprom == nullptr || !eprom->HasAnalysisProgram()) return;
  // No code, nothing to write: the controller keeps the program it has.
  if (eprom->ProgramDesc.MemoryKind == kMemEprom && !eprom->HoldsProgramCode()) return;
  const TProgrammDesc& program = eprom->ProgramDesc;
  DoAction(0, "Запись программы анализа АС", 2 * program.ProgramSize, 1);
  if (program.MemoryKind > kMemEprom) {
    SetLastResult(StandardResultOf(10));
    return;
  }
  WriteData(program.ProgramAddress, program.ProgramText, static_cast<uint32_t>(program.ProgramSize),
            program.MemoryKind);
}
