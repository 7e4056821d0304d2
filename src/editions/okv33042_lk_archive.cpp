// The LK controller's archive: finding, counting, reading and decoding the
// records of its archive bases, the base information, the presence map, the
// limits and the clearing of bases.
//
// Record layouts (D date bytes, M = ceil(MaxAdapters / 8) mask bytes, the last
// byte of every record 255 minus the sum of the others):
//   periodic, on-change  D date · header · M valid bits · selected values
//   alarm                D date · event · flags · M state · M validity · operand
//   journal              D date · event · 8 parameter bytes
//   archive (per adapter) D date · the adapter's selected values
#include <algorithm>
#include <cstdio>
#include <optional>

#include "common/hex_text.h"
#include "controller/command_text.h"
#include "controller/checksums.h"
#include "controller/date_time.h"
#include "editions/okv33042_lk.h"
#include "editions/okv33042_lk_eprom.h"
#include "editions/time_out_guard.h"
#include "controller/value_codec.h"
#include "adapters/series_adapter.h"

namespace {

// A number that neither table knows keeps its value and gets an empty text, so the caller still
// sees the code. The standard table is asked first and wins where both hold the code.
TResultCode Code(int code) {
  if (const TResultCode* row = FindStandardResult(code)) return *row;
  if (const TResultCode* row = FindControllerStatus(code)) return *row;
  return TResultCode{code, ""};
}

// The record codes take the controller's texts.
TResultCode RecordCode(int code) {
  if (const TResultCode* row = FindControllerStatus(code)) return *row;
  return Code(code);
}

// Two decimal digits with a leading zero: 7 gives "07". The clearing commands send the base number
// this way, while BaseByte writes a hexadecimal byte for the others, so the two are not
// interchangeable.
std::string TwoDigits(int n) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", n % 100);
  return text;
}

// The date as the program shows dates: dd.mm.yyyy, then h:nn:ss unless midnight.
std::string DateText(TDateTime value) {
  const TDateParts p = DecodeDateTime(value);
  char text[48];
  if (p.Hour == 0 && p.Minute == 0 && p.Second == 0)
    std::snprintf(text, sizeof text, "%02d.%02d.%04d", p.Day, p.Month, p.Year);
  else
    std::snprintf(text, sizeof text, "%02d.%02d.%04d %d:%02d:%02d", p.Day, p.Month, p.Year, p.Hour, p.Minute,
                  p.Second);
  return text;
}

// Past the end this reads as 0, so a short reply or record is not read out of bounds. The unsigned
// cast keeps bytes from 128 up from turning negative.
uint8_t At(const std::string& bytes, size_t k) { return k < bytes.size() ? static_cast<uint8_t>(bytes[k]) : 0; }

}  // namespace

namespace {

// Null stands both for no image and for a base number outside 0 .. kLKBaseCount - 1. The pointer
// leads into the image's own array and lives no longer than the image does.
const TDatabaseDesc* CurrentDesc(const TOkv33042LKEprom* eprom) {
  if (eprom == nullptr || eprom->CurrentBase < 0 || eprom->CurrentBase >= kLKBaseCount) return nullptr;
  return &eprom->Bases[static_cast<size_t>(eprom->CurrentBase)];
}

// The date fields of a search command: fields FirstDateField .. D - 1 as BCD.
std::string SearchDateFields(const TDatabaseDesc& desc, TDateTime date) {
  const TDateParts p = DecodeDateTime(date);
  // The year goes as its last two digits, 2031 as 31. With FirstDateField 0 and DateFieldCount 5
  // the text runs from year to minute, ten digits in all; fields beyond the sixth are sent as
  // zero.
  const int fields[6] = {p.Year % 100, p.Month, p.Day, p.Hour, p.Minute, p.Second};
  std::string text;
  for (int k = desc.FirstDateField; k < desc.DateFieldCount; ++k) text += Bcd(k < 6 ? fields[k] : 0);
  return text;
}

}  // namespace

// ------------------------------------------------------------ base members

std::string TOkv33042LK::BaseByte(int B) const { return hex::Byte(static_cast<uint8_t>(B)); }

std::string TOkv33042LK::CurrentBaseByte() const {
  const TOkv33042LKEprom* eprom = Eprom();
  return BaseByte(eprom != nullptr ? eprom->CurrentBase : 0);
}

// An adapter counts when the image holds it and its mask bit is set. Both record parsers size
// their records by this number.
int TOkv33042LK::CountAdaptersInBase() const {
  const TOkv33042LKEprom* eprom = Eprom();
  const TDatabaseDesc* desc = CurrentDesc(eprom);
  if (desc == nullptr) return 0;
  int count = 0;
  for (int i = 0; i < desc->MaxAdapters; ++i)
    if (eprom->GetAdapter(i) != nullptr && eprom->IsAdapterInBase(i, eprom->CurrentBase)) ++count;
  return count;
}

// The position is the number of mask bits set below A: with adapters 0, 2 and 5 in the base,
// adapter 5 gets 2. An adapter outside the base gets -1, and ParseAdapterRecord then stores no
// block.
int TOkv33042LK::AdapterPositionInBase(int A) const {
  const TOkv33042LKEprom* eprom = Eprom();
  if (eprom == nullptr || !eprom->IsAdapterInBase(A, eprom->CurrentBase)) return -1;
  int position = 0;
  for (int i = 0; i < A; ++i)
    if (eprom->IsAdapterInBase(i, eprom->CurrentBase)) ++position;
  return position;
}

// ------------------------------------------------------------------ finders

int TOkv33042LK::FindRecordByDate(TDateTime Date) {
  if (Date <= 0) return -1;
  const TOkv33042LKEprom* eprom = Eprom();
  const TDatabaseDesc* desc = CurrentDesc(eprom);
  if (desc == nullptr) {
    SetLastResult(Code(10));
    return -1;
  }
  DetailStartText("Поиск записи за " + DateText(Date));
  // The count byte covers the date fields and the closing zero byte: with DateFieldCount 5 and
  // FirstDateField 0 it is 6, followed by five BCD bytes and 00.
  Execute("8D" + CurrentBaseByte() +
              hex::Byte(static_cast<uint8_t>(desc->DateFieldCount + 1)) + SearchDateFields(*desc, Date) + "00",
          kRecordNumberReply, 5, Transactions);
  int number = -1;
  if (LastResult().Code == 0) {
    const std::string bytes = HexToBytes(ReplyText());
    // Byte 0 is skipped and the number is read from bytes 1 and 2, low byte first: 34 12 gives
    // 4660.
    if (bytes.size() >= 3)
      number = static_cast<int>(LeValue(bytes, 1, 2));
    else
      SetLastResult(Code(25));
  }
  DetailDone();
  return number;
}

// The adapter's number travels in one byte, hence the limit of 255. Apart from its code, the
// command differs from the one in FindRecordByDate by the adapter byte before the count.
int TOkv33042LK::FindAdapterRecordByDate(int A, TDateTime Date) {
  if (Date <= 1.0) {
    SetLastResult(Code(10));
    return -1;
  }
  const TOkv33042LKEprom* eprom = Eprom();
  const TDatabaseDesc* desc = CurrentDesc(eprom);
  if (desc == nullptr || A < 0 || A > 255) {
    SetLastResult(Code(10));
    return -1;
  }
  const std::string command = "9D" + CurrentBaseByte() +
                              hex::Byte(static_cast<uint8_t>(A)) +
                              hex::Byte(static_cast<uint8_t>(desc->DateFieldCount + 1)) +
                              SearchDateFields(*desc, Date) + "00";
  DetailStartText("Поиск записи по прибору " + std::to_string(A + 1) + " за " + DateText(Date));
  Execute(command, kRecordNumberReply, 5, Transactions);
  int number = -1;
  const int code = LastResult().Code;
  if (code == 0) {
    const std::string bytes = HexToBytes(ReplyText());
    if (bytes.size() == 3) {
      number = static_cast<int>(LeValue(bytes, 1, 2));
      // The returned number counts from 0, the text from 1: a reply of 41 is shown as 42.
      SetResult(0, "номер записи: " + std::to_string(number + 1));
    } else {
      SetLastResult(Code(25));
    }
  } else if (code == 101 || code == 102) {
    SetResult(code, LastResult().Text + " base:" + std::to_string(eprom->CurrentBase) +
                        " adapter index:" + std::to_string(A) + " dateSize:" +
                        std::to_string(desc->DateFieldCount + 1) + " req:" + command);
  }
  DetailDone();
  return number;
}

// ----------------------------------------------------------------- counters

int TOkv33042LK::ReadCurrentRecordNumber() {
  DetailStartText("Чтение номера текущей записи");
  const int number = ReadCounter("83" + CurrentBaseByte(), "некорректный номер текущей записи");
  DetailDone();
  return number;
}

int TOkv33042LK::ReadAdapterCurrentRecordNumber(int A) {
  DetailStartText("Чтение номера текущей записи");
  const int number =
      ReadCounter("93" + CurrentBaseByte() + hex::Byte(static_cast<uint8_t>(A)), "некорректный номер текущей записи");
  DetailDone();
  return number;
}

int TOkv33042LK::ReadMaxRecordCount() {
  DetailStartText("Чтение макс. кол-ва записей");
  const int read = ReadCounter("84" + CurrentBaseByte(), "некорректное количество записей");
  // The controller's answer is one more than the value returned: 1000 gives 999. After a failure
  // the count is 0, and whatever ReadCounter returned is not used.
  const int count = LastResult().Code == 0 ? read - 1 : 0;
  DetailDone();
  return count;
}

// -------------------------------------------------------------------- reads

std::unique_ptr<TOkvRecord> TOkv33042LK::ReadRecord(int N) { return ReadRecordBlocks(-1, N); }

std::unique_ptr<TOkvRecord> TOkv33042LK::ReadAdapterRecord(int A, int N) { return ReadRecordBlocks(A, N); }

// A negative A means a record of the whole base, otherwise one adapter's record. The blocks are
// joined as hex text and decoded in one go, because a field may straddle two blocks. Refused
// sizes, a failed block or a wrong base type give null.
std::unique_ptr<TOkvRecord> TOkv33042LK::ReadRecordBlocks(int A, int N) {
  const TOkv33042LKEprom* eprom = Eprom();
  const TDatabaseDesc* desc = CurrentDesc(eprom);
  const bool adapter = A >= 0;
  const int size = desc == nullptr ? 0 : adapter ? eprom->GetAdapterRecordSize(A) : desc->RecordLength;
  DoAction(0, "Чтение записи № " + std::to_string(N + 1), 2 * size, 1);
  DetailStart();
  // The offset of an adapter record's block travels in one byte.
  if (desc == nullptr || size <= 0 || (adapter && (A > 255 || size > 256))) {
    SetLastResult(Code(10));
    DetailDone();
    return nullptr;
  }
  // Kept at 1 or more, since the next line divides by it. That division rounds up: 300 bytes in
  // blocks of 128 make 3 blocks, the last of 44 bytes.
  const int block = std::max<int>(1, BlockSize());
  const int blocks = (size + block - 1) / block;
  const std::string head = (adapter ? "95" : "85") + CurrentBaseByte() +
                           (adapter ? hex::Byte(static_cast<uint8_t>(A)) : std::string()) +
                           Le(static_cast<uint32_t>(N), 2);
  std::string text;
  for (int g = 0; g < blocks; ++g) {
    const int offset = g * block;
    const int n = std::min(size - offset, block);
    if (blocks > 9) DetailStartText("Блок №" + std::to_string(g + 1));
    Execute(head + Le(static_cast<uint32_t>(offset), adapter ? 1 : 2) + hex::Byte(static_cast<uint8_t>(n)),
            TReplyForm::Data(1 + n), 1, Transactions);
    if (blocks > 9) DetailDone();
    if (LastResult().Code != 0) break;
    // Status, count, then exactly the bytes asked for.
    const std::string reply = ReplyText();
    // Counted in hex digits: n = 44 needs 2 * 44 + 4 = 92. A block of another length would shift
    // the fields behind it, so the read stops with code 25 instead of joining it.
    if (reply.size() != 2 * static_cast<size_t>(n) + 4) {
      SetLastResult(Code(25));
      break;
    }
    text += reply.substr(4);
  }
  std::unique_ptr<TOkvRecord> record;
  // The code is 0 here when the blocks have all come in. Decoding may still set an error and
  // return a record without values; such a record gets its number too.
  if (LastResult().Code == 0) {
    record = adapter ? ParseAdapterRecord(A, text) : ParseRecord(text);
    if (record) record->Number = N;
    // The joined data replaces the last block's reply, so ReplyText then gives the complete
    // record.
    SetReplyText(text);
  }
  DetailDone();
  return record;
}

// Sends the block reads as one batch. With complex commands switched off, no descriptor, or a
// record that fits one piece, the plain ReadRecord does the work, and it also reports the missing
// descriptor.
std::unique_ptr<TOkvRecord> TOkv33042LK::ReadRecordExtended(int N) {
  const TOkv33042LKEprom* eprom = Eprom();
  const TDatabaseDesc* desc = CurrentDesc(eprom);
  // Held to 1 .. 247 whatever BlockSize says. With a block size of 512, a record of 600 bytes is
  // cut into 247, 247 and 106.
  const int piece = std::min<int>(std::max<int>(1, BlockSize()), 247);
  if (!UseComplexCommand || desc == nullptr || desc->RecordLength <= piece) return ReadRecord(N);
  const int size = desc->RecordLength;
  std::vector<std::string> commands;
  std::vector<int> sizes;
  for (int offset = 0; offset < size; offset += piece) {
    const int n = std::min(size - offset, piece);
    commands.push_back("85" + CurrentBaseByte() + Le(static_cast<uint32_t>(N), 2) +
                       Le(static_cast<uint32_t>(offset), 2) + hex::Byte(static_cast<uint8_t>(n)));
    sizes.push_back(n);
  }
  DoAction(0, "Расширенное чтение записи № " + std::to_string(N + 1), 2 * size, 1);
  std::vector<std::string> results;
  if (!ExecuteBatch(commands, results, true)) {
    // Code 101 from the batch leads to a second try block by block; other failures return null and
    // leave their result for the caller.
    if (LastResult().Code == 101) return ReadRecord(N);
    return nullptr;
  }
  std::string data;
  for (size_t i = 0; i < results.size(); ++i) {
    const std::string& line = results[i];
    // One empty result spoils the record: the pieces gathered so far are dropped, and the check
    // after the loop returns null.
    if (line.empty()) {
      data.clear();
      break;
    }
    // Batch header (4 bytes), then the command's status and count.
    if (line.size() != 12 + 2 * static_cast<size_t>(sizes[i])) {
      SetLastResult(Code(25));
      return nullptr;
    }
    data += line.substr(12);
  }
  if (data.empty() || LastResult().Code != 0) return nullptr;
  auto record = ParseRecord(data);
  if (record) record->Number = N;
  SetReplyText(data);
  return record;
}

// ------------------------------------------------------------------ decoding

bool TOkv33042LK::TakeRecordDate(TOkvRecord& Record, const std::string& Bytes, const TDatabaseDesc& Desc,
                                 bool Century2000) {
  // The date is taken from the start of the record, so the layout must begin with the year. A
  // false return leaves Record.DateTime untouched, and both parsers then hand back the record
  // without blocks.
  if (Desc.FirstDateField != 0) {
    SetResult(202, "дата должна начинаться с года");
    return false;
  }
  const auto date = RecordDate(Bytes, Desc.DateFieldCount, Century2000);
  if (!date) {
    SetLastResult(RecordCode(202));
    return false;
  }
  Record.DateTime = *date;
  return true;
}

// Decodes a whole-base record by the type of the current base. A wrong type gives null, while a
// record with a bad date comes back without blocks and with the reason in LastResult.
std::unique_ptr<TOkvRecord> TOkv33042LK::ParseRecord(const std::string& Text) {
  SetResult(0, "OK");
  const TOkv33042LKEprom* eprom = Eprom();
  const TDatabaseDesc* desc = CurrentDesc(eprom);
  const int type = desc != nullptr ? desc->DatabaseType : -1;
  // Archive bases are refused because their records belong to one adapter and go through
  // ParseAdapterRecord. A missing descriptor has type -1 and fails here too, so desc is not null
  // further down.
  if (type != kBasePeriodic && type != kBaseAlarm && type != kBaseJournal && type != kBaseOnChange) {
    SetResult(8, "неверный тип базы");
    return nullptr;
  }
  const int length = desc->RecordLength;
  const int D = desc->DateFieldCount;
  const int M = (desc->MaxAdapters + 7) / 8;
  // The layout of the base must fit into its records: a descriptor that
  // promises more than the record holds is not read past the record's end.
  int needed = D + 1;
  if (type == kBasePeriodic || type == kBaseOnChange) needed = D + 1 + M + 1;
  if (type == kBaseJournal) needed = D + 9 + 1;
  // With D = 5, M = 4 and an operand of 4 bytes, an alarm record needs 5 + 2 + 8 + 4 + 1 = 20
  // bytes.
  if (type == kBaseAlarm) needed = D + 2 + 2 * M + desc->OperandLength + 1;
  TRecordStart start = StartRecordParse(Text, length, length >= needed);
  if (!start.Complete || !TakeRecordDate(*start.Record, start.Bytes, *desc, false)) return std::move(start.Record);
  std::unique_ptr<TOkvRecord> record = std::move(start.Record);
  const std::string& bytes = start.Bytes;
  const auto valueOf = [&bytes](size_t k) { return TVariant(static_cast<int32_t>(At(bytes, k))); };

  if (type == kBasePeriodic || type == kBaseOnChange) {
    record->Status = At(bytes, static_cast<size_t>(D));
    // CountAdaptersInBase skips the same entries as the loop below, so the slots handed out run
    // from 0 to this count less one.
    record->SetCount(static_cast<uint16_t>(CountAdaptersInBase()));
    size_t position = static_cast<size_t>(D + 1 + M);
    const size_t dataEnd = static_cast<size_t>(length - 1);
    int slot = 0;
    for (int i = 0; i < desc->MaxAdapters; ++i) {
      TCustomAdapter* any = eprom->GetAdapter(i);
      if (any == nullptr || !eprom->IsAdapterInBase(i, eprom->CurrentBase)) continue;
      // The slot is taken before the class test, so an adapter that is not decoded still keeps its
      // place and later blocks stay at their positions in the base.
      const int index = slot++;
      auto* adapter = dynamic_cast<TParametersAdapter*>(any);
      if (adapter == nullptr) continue;
      // Clamped, so that adapters whose sizes add up to more than the record get an empty piece.
      // Without it dataEnd - from, being unsigned, would wrap around to a huge length.
      const size_t from = std::min(position, dataEnd);
      auto block = adapter->ParseSelected(std::string_view(Text).substr(2 * from, 2 * (dataEnd - from)));
      if (block) {
        block->DateTime = record->DateTime;
        // Validity bits go by the adapter's number, not by its slot: adapter 10 has bit 2 of byte
        // D + 2.
        block->BlockKind = (At(bytes, static_cast<size_t>(D + 1 + i / 8)) >> (i % 8)) & 1;
        block->Status = 1;
        const int code = adapter->TypeCode();
        // For these two type codes four parameters are tested: one selected value with its low
        // four bits all set drops the block's status to 0. A value of 31 does so, 30 does not.
        // Parameters that are not selected or have no decoded value are passed over.
        if (code == 29 || code == 30) {
          for (int p : {3, 9, 15, 21}) {
            if (p >= adapter->ParamCount || adapter->Parameters[static_cast<size_t>(p)].Selected == 0) continue;
            if (static_cast<size_t>(p) >= block->Values.size()) continue;
            const auto value = static_cast<int64_t>(block->Values[static_cast<size_t>(p)].Value.AsNumber());
            if ((value & 15) == 15) block->Status = 0;
          }
        }
        record->SetBlock(index, std::move(block));
      }
      // Advances even when the piece could not be decoded, so the next adapter is still read from
      // its own place.
      position += adapter->DataSize(true);
    }
    return record;
  }

  auto block = std::make_unique<TOkvDataBlock>();
  block->DateTime = record->DateTime;
  block->BlockKind = 0;
  block->Status = 1;
  const size_t event = static_cast<size_t>(D);
  if (type == kBaseJournal) {
    block->SetCount(9);
    const uint8_t code = At(bytes, event);
    // With these event codes the parameter bytes are BCD: 0x59 is stored as 59, with other codes
    // as 89.
    const bool bcd = code == 128 || code == 129 || code == 133;
    block->Values[0].Value = valueOf(event);
    for (size_t k = 1; k <= 8; ++k) {
      const uint8_t b = At(bytes, event + k);
      block->Values[k].Value = static_cast<int32_t>(bcd ? BcdToByte(b) : b);
    }
  } else {  // alarm
    // The places are fixed: 0 the event, 1 and 2 the flag bits 0 and 7, 3 to 10 the state mask, 11
    // to 18 the validity mask, 19 the operand. Places the record has no data for are not filled.
    block->SetCount(20);
    const uint8_t flags = At(bytes, event + 1);
    block->Values[0].Value = valueOf(event);
    block->Values[1].Value = static_cast<int32_t>(flags & 1);
    block->Values[2].Value = static_cast<int32_t>(flags >> 7 & 1);
    // Up to four mask bytes go into one value: M = 6 gives a group of 4 bytes and one of 2. Eight
    // groups are the limit, since place 11 already belongs to the validity mask.
    const int groups = std::min((M + 3) / 4, 8);
    for (int g = 0; g < groups; ++g) {
      const size_t n = static_cast<size_t>(std::min(4, M - 4 * g));
      block->Values[static_cast<size_t>(3 + g)].Value = LeValue(bytes, event + 2 + 4 * static_cast<size_t>(g), n);
      block->Values[static_cast<size_t>(11 + g)].Value =
          LeValue(bytes, event + 2 + static_cast<size_t>(M) + 4 * static_cast<size_t>(g), n);
    }
    if (desc->OperandLength != 0) {
      const size_t at = event + 2 + 2 * static_cast<size_t>(M);
      block->Values[19].Value =
          DecodeImageValue(std::string_view(Text).substr(2 * at, 2 * static_cast<size_t>(desc->OperandLength)), 2,
                           desc->OperandLength);
    }
  }
  record->SetCount(1);
  record->SetBlock(0, std::move(block));
  return record;
}

// Decodes an archive record, which holds the values of adapter A alone. The record is still sized
// for the whole base and the block goes to A's position, the same numbering ParseRecord uses.
std::unique_ptr<TOkvRecord> TOkv33042LK::ParseAdapterRecord(int A, const std::string& Text) {
  SetResult(0, "OK");
  const TOkv33042LKEprom* eprom = Eprom();
  const TDatabaseDesc* desc = CurrentDesc(eprom);
  if (desc == nullptr || desc->DatabaseType != kBaseArchive) {
    SetResult(8, "неверный тип базы");
    return nullptr;
  }
  const int length = eprom->GetAdapterRecordSize(A);
  const int D = desc->DateFieldCount;
  // A length above D leaves room for the checksum behind the date, so end - from below cannot fall
  // under zero.
  TRecordStart start = StartRecordParse(Text, length, length > D);
  if (!start.Complete || !TakeRecordDate(*start.Record, start.Bytes, *desc, true)) return std::move(start.Record);
  std::unique_ptr<TOkvRecord> record = std::move(start.Record);
  record->Status = 0;
  record->SetCount(static_cast<uint16_t>(CountAdaptersInBase()));
  auto* adapter = dynamic_cast<TParametersAdapter*>(eprom->GetAdapter(A));
  const int position = AdapterPositionInBase(A);
  if (adapter != nullptr && position >= 0) {
    const size_t from = static_cast<size_t>(D);
    const size_t end = static_cast<size_t>(length - 1);
    auto block = adapter->ParseSelected(std::string_view(Text).substr(2 * from, 2 * (end - from)));
    if (block) {
      block->DateTime = record->DateTime;
      block->BlockKind = 0;
      block->Status = 1;
      record->SetBlock(position, std::move(block));
    }
  }
  return record;
}

// --------------------------------------------------------- base information

void TOkv33042LK::ReadAdapterBaseInfo(int A, TDatabaseInfo& Info) {
  // Info is written after a complete reply and not before; on a failure the caller's old content
  // stays, so LastResult has to be checked first.
  const TOkv33042LKEprom* eprom = Eprom();
  const TDatabaseDesc* desc = CurrentDesc(eprom);
  if (desc == nullptr || desc->DatabaseType != kBaseArchive) {
    SetResult(1, "неверный тип базы");
    return;
  }
  DoAction(0, "Чтение информации о базе", 12, 1);
  Execute("9B" + CurrentBaseByte() + hex::Byte(static_cast<uint8_t>(A)), kBaseInfoReply, 1, Transactions);
  if (LastResult().Code == 0) {
    const std::string bytes = HexToBytes(ReplyText());
    if (bytes.size() < 10) {
      SetLastResult(Code(25));
    } else {
      Info = TDatabaseInfo{};
      Info.RecordSize = At(bytes, 1);
      Info.MemoryKind = At(bytes, 2);
      Info.StartAddress = static_cast<int>(LeValue(bytes, 3, 3));
      Info.RecordCount = static_cast<int>(LeValue(bytes, 6, 2));
      Info.CurrentRecord = static_cast<int>(LeValue(bytes, 8, 2));
      Info.TotalSize = Info.RecordSize * Info.RecordCount;
    }
  }
  DetailDone();
}

// One command covers as many adapters as BlockSize allows: 128 gives groups of 16, so 40 adapters
// take commands of 16, 16 and 8. On success Infos runs parallel to Adapters; a failed group
// empties it, results of earlier groups included.
void TOkv33042LK::ReadBaseInfos(const std::vector<int>& Adapters, TDatabaseInfosArr& Infos) {
  const TOkv33042LKEprom* eprom = Eprom();
  const TDatabaseDesc* desc = CurrentDesc(eprom);
  if (desc == nullptr || desc->DatabaseType != kBaseArchive) {
    SetResult(1, "неверный тип базы");
    return;
  }
  Infos.assign(Adapters.size(), TDatabaseInfo{});
  // Eight reply bytes per adapter; a block size below 8 still asks for one.
  const size_t group = static_cast<size_t>(std::max(1, BlockSize() / 8));
  SetResult(0, "OK");
  std::string note;
  for (size_t first = 0; first < Adapters.size(); first += group) {
    const size_t count = std::min(group, Adapters.size() - first);
    std::string command = "9C" + CurrentBaseByte() +
                          hex::Byte(static_cast<uint8_t>(count));
    for (size_t j = 0; j < count; ++j) command += hex::Byte(static_cast<uint8_t>(Adapters[first + j]));
    Execute(command, BaseInfosReply(count), 1, Transactions);
    if (LastResult().Code != 0) {
      Infos.clear();
      return;
    }
    const std::string reply = ReplyText();
    const std::string bytes = HexToBytes(reply);
    if (bytes.size() != 2 + 8 * count) {
      SetResult(25, Code(25).Text + ": " + reply);
      Infos.clear();
      return;
    }
    const uint8_t kind = At(bytes, 1);
    for (size_t j = 0; j < count; ++j) {
      const size_t at = 2 + 8 * j;
      TDatabaseInfo& info = Infos[first + j];
      info.MemoryKind = kind;
      info.RecordSize = At(bytes, at);
      info.StartAddress = static_cast<int>(LeValue(bytes, at + 1, 3));
      info.RecordCount = static_cast<int>(LeValue(bytes, at + 4, 2));
      info.CurrentRecord = static_cast<int>(LeValue(bytes, at + 6, 2));
      info.TotalSize = info.RecordSize * info.RecordCount;
      const std::string number = std::to_string(Adapters[first + j]);
      // Not a failure: the code stays 0 and the text alone tells. A later adapter's note
      // overwrites an earlier one, so the last case found is reported.
      if (info.TotalSize == 0) note = "прибор с номером " + number + " не включен в базу";
      else if (kind > 2) note = "прибор с номером " + number + " тип памяти " + std::to_string(kind);
    }
  }
  if (!note.empty()) SetResult(0, note);
}

// For an archive base the controller is asked about the adapter. For other types the image's
// descriptor supplies sizes and address, and just the current record number is read; if that
// fails, Info is left alone.
void TOkv33042LK::GetArchiveInfo(int A, TDatabaseInfo& Info) {
  const TOkv33042LKEprom* eprom = Eprom();
  const TDatabaseDesc* desc = CurrentDesc(eprom);
  if (desc == nullptr) {
    SetLastResult(Code(10));
    return;
  }
  if (desc->DatabaseType == kBaseArchive) {
    ReadAdapterBaseInfo(A, Info);
    return;
  }
  const int current = ReadCurrentRecordNumber();
  if (LastResult().Code != 0) return;
  Info = TDatabaseInfo{};
  Info.CurrentRecord = current;
  Info.MemoryKind = desc->MemoryKind;
  Info.RecordSize = desc->RecordLength;
  Info.StartAddress = desc->StartAddress;
  Info.RecordCount = desc->MaxRecords == 0 ? 1 : desc->MaxRecords;
  Info.TotalSize = Info.RecordSize * Info.RecordCount;
}

bool TOkv33042LK::ReadRecordPresenceMap(int B, int First, bool& Any, std::vector<bool>& Dest, int Count, int A) {
  Any = false;
  // Dest gets its full size before the command, so after a failure it is all false. A negative
  // Count makes it empty.
  Dest.assign(static_cast<size_t>(std::max(0, Count)), false);
  Execute("92" + BaseByte(B) + Le(static_cast<uint32_t>(First), 2) +
              Le(static_cast<uint32_t>(A), 2) + Le(static_cast<uint32_t>(std::max(0, Count)), 2),
          TReplyForm::Data(1 + (std::max(0, Count) + 7) / 8), 1, Transactions);
  if (LastResult().Code != 0) return false;
  const std::string bytes = HexToBytes(ReplyText());
  // Two bytes precede the bits, so entry 10 is bit 2 of byte 3. A reply shorter than asked for
  // leaves the remaining entries false.
  for (size_t k = 0; k < Dest.size() && 2 + k / 8 < bytes.size(); ++k) {
    Dest[k] = (static_cast<uint8_t>(bytes[2 + k / 8]) >> (k % 8) & 1) != 0;
    Any = Any || Dest[k];
  }
  return true;
}

// ---------------------------------------------------------- limits, clearing

bool TOkv33042LK::SetArchiveBaseLimit(int B, int Count, const std::string& Mask) {
  DoAction(0, "Установка ограничения архивных баз", 12, 1);
  // The mask goes out without a length byte, unlike in the selective commands below.
  Execute("9F" + BaseByte(B) + Le(static_cast<uint32_t>(Count), 2) + hex::FromBytes(Mask), TReplyForm::Status(), 1,
          Transactions);
  DetailDone();
  return LastResult().Code == 0;
}

bool TOkv33042LK::InitSelectiveCollection(int B, const std::string& Mask) {
  // The mask's length travels in one byte.
  if (Mask.size() > 255) {
    SetLastResult(Code(10));
    return false;
  }
  DetailStartText("Инициализация выборочного сбора данных по архиву " + std::to_string(B + 1));
  Execute("15" + BaseByte(B) + hex::Byte(static_cast<uint8_t>(Mask.size())) +
              hex::FromBytes(Mask),
          TReplyForm::Status(), 1, Transactions);
  DetailDone();
  return LastResult().Code == 0;
}

void TOkv33042LK::ClearArchive(uint16_t Serial, int B) {
  const TOkv33042LKEprom* eprom = Eprom();
  if (eprom == nullptr || B < 0 || B >= kLKBaseCount) {
    SetLastResult(Code(10));
    return;
  }
  // Erasing Flash takes the controller about 15 ms per KiB.
  int64_t wait = 0;
  // The wait is in milliseconds and reckoned at 15 KiB per second: 1 MiB gives 68266, shown as 68
  // seconds. For other memory it stays 0 and the text leaves it out.
  if (eprom->Bases[static_cast<size_t>(B)].MemoryKind == kMemFlash)
    wait = eprom->GetBaseMemorySize(B) * 1000 / 15 / 1024;
  std::string text = "Обнуление архива " + std::to_string(B + 1);
  if (wait / 1000 > 0) text += ", время ожидания - " + std::to_string(wait / 1000) + " сек.";
  DoAction(0, text, 12, 1);
  {
    // The guard has a block of its own, so it ends with this command and before DetailDone. The
    // cap of 1 << 30 keeps the cast to int in range.
    TTimeOutGuard guard(*this, static_cast<int>(std::min<int64_t>(wait, 1 << 30)));
    Execute("B2" + hex::Byte(KeyByte(Serial)) + TwoDigits(B), TReplyForm::Status(), 1, Transactions);
  }
  DetailDone();
}

// The mask picks adapters, bit a % 8 of byte a / 8 for adapter a. Its length travels in one byte,
// hence the limit of 255.
bool TOkv33042LK::ClearArchiveSelective(uint16_t Serial, int B, const std::string& Mask) {
  const TOkv33042LKEprom* eprom = Eprom();
  if (eprom == nullptr || B < 0 || B >= kLKBaseCount || Mask.size() > 255) {
    SetLastResult(Code(10));
    return false;
  }
  int64_t wait = 0;
  if (eprom->Bases[static_cast<size_t>(B)].MemoryKind == kMemFlash) {
    int64_t memory = 0;
    for (int a = 0; static_cast<size_t>(a) < eprom->Adapters.size() && static_cast<size_t>(a / 8) < Mask.size(); ++a) {
      if ((static_cast<uint8_t>(Mask[static_cast<size_t>(a / 8)]) >> (a % 8) & 1) == 0) continue;
      if (!eprom->IsAdapterInBase(a, B)) continue;
      int recordSize = 0;
      // Called for recordSize alone; the address is not used. Size times the adapter's depth is
      // the memory to be erased.
      eprom->GetRecordAddress(B, a, 0, recordSize);
      memory += static_cast<int64_t>(recordSize) * eprom->GetBaseRecordCount(B, a);
    }
    // Reckoned at 18 KiB per second, against 15 in ClearArchive: 1 MiB gives 56888 ms.
    wait = memory * 1000 / 18 / 1024;
  }
  std::string text = "Выборочное обнуление архива " + std::to_string(B + 1);
  if (wait / 1000 > 0) text += ", время ожидания - " + std::to_string(wait / 1000) + " сек.";
  DoAction(0, text, 12, 1);
  {
    TTimeOutGuard guard(*this, static_cast<int>(std::min<int64_t>(wait, 1 << 30)));
    Execute("B3" + hex::Byte(KeyByte(Serial)) + TwoDigits(B) +
                hex::Byte(static_cast<uint8_t>(Mask.size())) + hex::FromBytes(Mask),
            TReplyForm::Status(), 1, Transactions);
  }
  DetailDone();
  return LastResult().Code == 0;
}
