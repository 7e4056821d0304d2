// The LK controller's archive: record decoding of every base type from
// fixtures, and the archive commands against the simulated controller
// (block reads, batched reads, base information in groups, short replies,
// presence map, clearing with the Flash erase wait).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "adapters/series_adapter.h"
#include "common/hex_text.h"
#include "controller/date_time.h"
#include "editions/okv33042_lk.h"
#include "editions/okv33042_lk_eprom.h"
#include "controller/sim_fixture.h"
#include "controller/value_codec.h"
#include "sim/sim_lk_archive.h"
#include "sim/sim_lk_commands.h"
#include "controller/moment.h"

namespace {

// One parameter row of a test adapter. An unselected row still takes up Size bytes of the
// adapter's own offsets, but contributes no bytes to an archive record.
struct TRow {
  int Size;
  bool Selected;
};

// A series adapter with rows of unsigned values of the given sizes.
TOkv33042SeriesAdapter* AddAdapter(TOkv33042LKEprom& e, int typeCode, const std::vector<TRow>& rows) {
  auto adapter = std::make_unique<TOkv33042SeriesAdapter>(&e);
  adapter->Attributes.TypeCode = typeCode;
  int offset = 0;
  for (const TRow& row : rows) {
    // Offsets grow by the size of every row, selected or not: rows of 2, 1 and 1 bytes start at 0,
    // 2 and 3. ParamCount picks the slot to fill, so it may be incremented only after the call.
    TParametersAdapter::AddParameter("p", "P", 0, 1, offset, static_cast<uint8_t>(row.Size), 0, row.Selected ? 1 : 0,
                                     0, 0, 0, var_type::Int64, 1, 0,
                                     adapter->Parameters[static_cast<size_t>(adapter->ParamCount)]);
    ++adapter->ParamCount;
    offset += row.Size;
  }
  // Taken before the move, which leaves the local pointer null. The image owns the adapter from
  // then on, and the returned pointer is a plain view into it.
  TOkv33042SeriesAdapter* raw = adapter.get();
  e.Adapters.push_back(std::move(adapter));
  // The count is held apart from the vector, so it has to be refreshed after each addition.
  e.AdapterCount = static_cast<int>(e.Adapters.size());
  return raw;
}

// Membership is one bit per adapter, lowest bit first: adapter 10 sets bit 2 (0x04) of mask byte
// 1. Existing bits are kept, so calls add up.
void PutInBase(TDatabaseDesc& d, int a) { d.AdapterMask[static_cast<size_t>(a / 8)] |= static_cast<uint8_t>(1 << (a % 8)); }

// Record bytes with their checksum appended, as hex.
std::string Sealed(std::string bytes) {
  // The checksum brings the sum of all bytes, itself included, to 255 modulo 256. For 0x24, 0x01,
  // 0x01 the sum is 0x26, so 0xD9 is appended.
  unsigned sum = 0;
  for (char c : bytes) sum += static_cast<uint8_t>(c);
  bytes += static_cast<char>(255 - sum % 256);
  return hex::FromBytes(bytes);
}

// Takes integers so that zeros and values above 0x7F can be written directly. The string carries
// its length, so embedded zeros survive; a value above 255 would keep just its low byte.
std::string B(std::initializer_list<int> values) {
  std::string bytes;
  for (int v : values) bytes += static_cast<char>(v);
  return bytes;
}

// The conversion drops a fraction, so it suits integer values; the alarm operand 12.5 is compared
// without it.
int64_t Num(const TOkvDataBlock* block, size_t k) { return static_cast<int64_t>(block->Values[k].Value.AsNumber()); }

// An LK controller whose image holds: adapter 0 (rows 2 sel, 1 unsel, 1 sel),
// adapter 1 (one row of 2), adapter 2 of type 29 (rows 0..3, row 3 selected)
// and the descriptor of base 0 set up by each test.
class LKRecords : public ::testing::Test {
 protected:
  // Adapter numbers are the order of these calls, and the tests' mask bits and
  // ParseAdapterRecord(2, ...) depend on that order.
  LKRecords() {
    a0 = AddAdapter(e(), 1, {{2, true}, {1, false}, {1, true}});
    AddAdapter(e(), 1, {{2, true}});
    AddAdapter(e(), 29, {{1, false}, {1, false}, {1, false}, {1, true}});
  }
  TOkv33042LKEprom& e() { return *device.Eprom(); }
  // The parsing calls take no base number and no test of this fixture sets CurrentBase, so they
  // work on base 0 as the default selection.
  TDatabaseDesc& base() { return e().Bases[0]; }

  TOkv33042LK device;
  TOkv33042SeriesAdapter* a0 = nullptr;
};

// Periodic and on-change bases share one layout: date, header byte, valid bits for MaxAdapters
// positions, then the selected values of each member adapter in ascending order, and the checksum.
TEST_F(LKRecords, PeriodicRecordDecodesEachAdapterOfTheBase) {
  for (uint8_t type : {kBasePeriodic, kBaseOnChange}) {
    // Starts the second type from a fresh descriptor, so nothing set for the first one carries
    // over.
    base() = TDatabaseDesc{};
    base().DatabaseType = type;
    base().DateFieldCount = 5;
    base().MaxAdapters = 10;  // two mask bytes
    PutInBase(base(), 0);
    PutInBase(base(), 2);
    // Date, header, valid bits (adapter 0 only), adapter 0: 0x1234 and 7, adapter 2: 0x0F.
    const std::string bytes = B({0x95, 0x06, 0x15, 0x12, 0x30, 0x42, 0x01, 0x00, 0x34, 0x12, 0x07, 0x0F});
    // RecordLength includes the checksum that Sealed appends: 12 bytes here make 13.
    base().RecordLength = static_cast<int>(bytes.size()) + 1;
    auto record = device.ParseRecord(Sealed(bytes));
    ASSERT_TRUE(record) << int(type);
    EXPECT_EQ(device.LastResult().Code, 0);
    EXPECT_DOUBLE_EQ(record->DateTime, Moment(1995, 6, 15, 12, 30));
    EXPECT_EQ(record->Status, 0x42);
    // Blocks are indexed by position among the base's members, not by adapter number, so adapter 2
    // is found in block 1.
    ASSERT_EQ(record->GetCount(), 2);
    const TOkvDataBlock* first = record->GetBlock(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Num(first, 0), 0x1234);
    // The unselected row keeps its place in Values but stays empty and consumes no byte; that is
    // why 0x07 lands in row 2.
    EXPECT_TRUE(first->Values[1].Value.IsEmpty());
    EXPECT_EQ(Num(first, 2), 7);
    EXPECT_EQ(first->BlockKind, 1);
    EXPECT_EQ(first->Status, 1);
    EXPECT_DOUBLE_EQ(first->DateTime, record->DateTime);
    const TOkvDataBlock* second = record->GetBlock(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Num(second, 3), 0x0F);
    EXPECT_EQ(second->BlockKind, 0);
    // Type 29 with a selected row 3 whose four low bits are all set.
    EXPECT_EQ(second->Status, 0);
  }
}

// Two-digit years from 90 up belong to the 1900s and lower ones to the 2000s in a journal: 0x90
// gives 1990, 0x89 gives 2089. The event code decides whether parameter bytes are read as BCD or
// as plain binary.
TEST_F(LKRecords, BaseRecordYearsAndJournalParameterCoding) {
  base().DatabaseType = kBaseJournal;
  base().DateFieldCount = 3;
  base().MaxAdapters = 8;
  // Three date bytes, the event code, eight parameter bytes and the checksum make 13.
  base().RecordLength = 3 + 1 + 8 + 1;
  struct Row {
    int YearByte, Year, Event;
    int Param;     // parameter byte 1
    int Expected;  // its value
  } rows[] = {
      {0x95, 1995, 133, 0x12, 12}, {0x05, 2005, 134, 0x12, 18}, {0x90, 1990, 128, 0x99, 99},
      {0x89, 2089, 129, 0x45, 45}, {0x00, 2000, 130, 0x45, 0x45},
  };
  for (const Row& r : rows) {
    auto record = device.ParseRecord(Sealed(B({r.YearByte, 0x02, 0x28, r.Event, r.Param, 0, 0, 0, 0, 0, 0, 0x10})));
    ASSERT_TRUE(record) << r.Event;
    EXPECT_EQ(device.LastResult().Code, 0);
    EXPECT_DOUBLE_EQ(record->DateTime, Moment(r.Year, 2, 28)) << r.YearByte;
    const TOkvDataBlock* block = record->GetBlock(0);
    ASSERT_NE(block, nullptr);
    // The event code comes first, followed by the eight parameters, so value 8 is the last byte
    // before the checksum.
    ASSERT_EQ(block->Values.size(), 9u);
    EXPECT_EQ(Num(block, 0), r.Event);
    EXPECT_EQ(Num(block, 1), r.Expected) << r.Event;
    // These events have BCD parameters: 0x12 is 12 for event 133 but 18 for event 134. The closing
    // 0x10 checks that the same coding reaches the last parameter, giving 10 or 16.
    const bool bcd = r.Event == 128 || r.Event == 129 || r.Event == 133;
    EXPECT_EQ(Num(block, 8), bcd ? 10 : 16) << r.Event;
    EXPECT_EQ(block->BlockKind, 0);
    EXPECT_EQ(block->Status, 1);
  }
}

// Mask bytes are gathered four at a time, low byte first, into numbered groups. Each mask has
// eight value slots whatever MaxAdapters is, which keeps the positions of the later values fixed.
TEST_F(LKRecords, AlarmRecordMasksAndOperand) {
  base().DatabaseType = kBaseAlarm;
  base().DateFieldCount = 4;
  base().MaxAdapters = 40;  // five mask bytes: groups of 4 and 1
  base().OperandLength = 4;
  // FormatImageValue yields hex text, while the record is assembled from raw bytes, hence the
  // conversion. Its length argument has to match OperandLength.
  const std::string operand = HexToBytes(FormatImageValue(2, 4, 12.5));
  std::string bytes = B({0x24, 0x01, 0x31, 0x23, 0x07, 0x81});
  bytes += B({0x01, 0x02, 0x03, 0x04, 0x05});  // state
  bytes += B({0x11, 0x12, 0x13, 0x14, 0x15});  // validity
  bytes += operand;
  base().RecordLength = static_cast<int>(bytes.size()) + 1;
  auto record = device.ParseRecord(Sealed(bytes));
  ASSERT_TRUE(record);
  EXPECT_EQ(device.LastResult().Code, 0);
  EXPECT_DOUBLE_EQ(record->DateTime, Moment(2024, 1, 31, 23));
  const TOkvDataBlock* block = record->GetBlock(0);
  ASSERT_NE(block, nullptr);
  // Three leading values, eight state groups (3 to 10), eight validity groups (11 to 18) and the
  // operand at 19 make 20.
  ASSERT_EQ(block->Values.size(), 20u);
  EXPECT_EQ(Num(block, 0), 7);
  // Values 1 and 2 both come from the byte 0x81, in which just bits 7 and 0 are set.
  EXPECT_EQ(Num(block, 1), 1);
  EXPECT_EQ(Num(block, 2), 1);
  // Bytes 01 02 03 04 form the first group, so the fifth byte is alone in the next one. With five
  // mask bytes used up, the third group is empty rather than zero.
  EXPECT_EQ(Num(block, 3), 0x04030201);
  EXPECT_EQ(Num(block, 4), 0x05);
  EXPECT_TRUE(block->Values[5].Value.IsEmpty());
  EXPECT_EQ(Num(block, 11), 0x14131211);
  EXPECT_EQ(Num(block, 12), 0x15);
  EXPECT_NEAR(block->Values[19].Value.AsNumber(), 12.5, 1e-9);
}

// An archive base stores a separate record per adapter. RecordLength is left unset here: the
// expected size follows from the date fields and the adapter's selected rows, 4 + 1 + 1 bytes.
TEST_F(LKRecords, AdapterRecordOfAnArchiveBase) {
  base().DatabaseType = kBaseArchive;
  base().DateFieldCount = 4;
  base().MaxAdapters = 8;
  PutInBase(base(), 0);
  PutInBase(base(), 2);
  // Adapter 2: date and its one selected byte; year 95 is 2095 here.
  auto record = device.ParseAdapterRecord(2, Sealed(B({0x95, 0x12, 0x31, 0x05, 0x2A})));
  ASSERT_TRUE(record);
  EXPECT_EQ(device.LastResult().Code, 0);
  EXPECT_DOUBLE_EQ(record->DateTime, Moment(2095, 12, 31, 5));
  EXPECT_EQ(record->Status, 0);
  // The record still has a slot for each member of the base, but just the requested adapter's slot
  // is filled; callers must expect null for the others.
  ASSERT_EQ(record->GetCount(), 2);
  EXPECT_EQ(record->GetBlock(0), nullptr);
  const TOkvDataBlock* block = record->GetBlock(1);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(Num(block, 3), 0x2A);
  // The low four bits of 0x2A are 1010, not all set, so this type 29 block gets status 1, in
  // contrast to the 0x0F of the periodic record.
  EXPECT_EQ(block->Status, 1);
  EXPECT_EQ(block->BlockKind, 0);

  // The other decoders refuse an archive base, and the adapter decoder any other.
  EXPECT_EQ(device.ParseRecord(Sealed(B({0x95, 0x12, 0x31, 0x05, 0x2A}))), nullptr);
  EXPECT_EQ(device.LastResult().Code, 8);
  EXPECT_EQ(device.LastResult().Text, "неверный тип базы");
  base().DatabaseType = kBasePeriodic;
  EXPECT_EQ(device.ParseAdapterRecord(2, Sealed(B({0x95, 0x12, 0x31, 0x05, 0x2A}))), nullptr);
  EXPECT_EQ(device.LastResult().Code, 8);
}

// Faults of length or hex text return null, because there is nothing to decode. Faults of checksum
// or date still return a record, but without blocks, so a caller has to look at LastResult and not
// just at the pointer.
TEST_F(LKRecords, UnsoundRecordsAreReportedAndNeverReadPast) {
  struct Row {
    const char* Name;
    int FirstDateField;
    int RecordLength;  // 0: the text's own length
    std::string Text;
    int Code;
    const char* ResultText;
    bool Record;  // a record (without blocks) is still returned
  } rows[] = {
      {"short text", 0, 14, Sealed(B({0x24, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0})), 203, "некорректная длина записи", false},
      {"odd text", 0, 0, Sealed(B({0x24, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0})) + "0", 203, "некорректная длина записи", false},
      {"not hex", 0, 0, std::string(26, 'G'), 203, "некорректная длина записи", false},
      {"checksum", 0, 0, hex::FromBytes(B({0x24, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})), 201, "некорректная КС записи", true},
      {"first field", 1, 0, Sealed(B({0x24, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0})), 202, "дата должна начинаться с года", true},
      {"month 13", 0, 0, Sealed(B({0x24, 0x13, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0})), 202, "некорректная дата записи", true},
      {"hex digit", 0, 0, Sealed(B({0x2A, 0x01, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0})), 202, "некорректная дата записи", true},
      // A descriptor whose layout needs more than its record holds.
      {"layout", 0, 0, Sealed(B({0x24, 1, 1, 0})), 203, "некорректная длина записи", false},
  };
  for (const Row& r : rows) {
    base() = TDatabaseDesc{};
    base().DatabaseType = kBaseJournal;
    base().DateFieldCount = 3;
    base().FirstDateField = static_cast<uint8_t>(r.FirstDateField);
    base().MaxAdapters = 8;
    // With the text's own length declared, the length comparison passes and the row's real fault
    // is reached. Halving rounds down, so the odd text of 27 digits declares 13 bytes. The layout
    // row declares 5 bytes although a journal with these settings needs 13.
    base().RecordLength = r.RecordLength != 0 ? r.RecordLength : static_cast<int>(r.Text.size() / 2);
    auto record = device.ParseRecord(r.Text);
    EXPECT_EQ(device.LastResult().Code, r.Code) << r.Name;
    EXPECT_EQ(device.LastResult().Text, r.ResultText) << r.Name;
    EXPECT_EQ(record != nullptr, r.Record) << r.Name;
    if (record) {
      EXPECT_EQ(record->GetCount(), 0) << r.Name;
    }
  }
  // The type is refused with the same code 8 that an archive base gets from ParseRecord.
  base().DatabaseType = kBaseUnused;
  EXPECT_EQ(device.ParseRecord(Sealed(B({0x24, 1, 1}))), nullptr);
  EXPECT_EQ(device.LastResult().Code, 8);
}

// Counting and positioning use different rules. The count requires a position below MaxAdapters
// and an existing adapter; the position is simply the number of mask bits set below the adapter,
// or -1 when its own bit is clear.
TEST_F(LKRecords, BaseMembership) {
  base().MaxAdapters = 2;  // adapter 2 lies outside the base's positions
  PutInBase(base(), 0);
  PutInBase(base(), 2);
  PutInBase(base(), 5);  // no adapter there
  EXPECT_EQ(device.CountAdaptersInBase(), 1);
  EXPECT_EQ(device.AdapterPositionInBase(0), 0);
  EXPECT_EQ(device.AdapterPositionInBase(1), -1);
  EXPECT_EQ(device.AdapterPositionInBase(2), 1);
  // Bits 0 and 2 precede bit 5, giving position 2 even though no adapter 5 exists.
  EXPECT_EQ(device.AdapterPositionInBase(5), 2);
}

// ------------------------------------------------------------ against the simulator

class LKArchiveSim : public ::testing::Test {
 protected:
  // Both command sets are registered on the same simulator before any test talks to it. The
  // returned states are shared with those handlers, so tests use them to plant data and to inspect
  // requests.
  LKArchiveSim() {
    lk = sim::RegisterLKCommands(bench.sim);
    state = sim::RegisterLKArchiveCommands(bench.sim);
    device().SetTimeOutMs(sim::kReplyTimeOutMs);
    device().Eprom()->SerialNumber = bench.sim.SerialNumber();
    // Keeps just the texts that open a step; the tests count these to see which progress messages
    // were issued.
    device().OnDetailedInfo = [this](const TCustomDevice*, TDeviceDetailMode mode, const std::string& text, int) {
      if (mode == dmStart) details.push_back(text);
    };
  }
  TOkv33042LK& device() { return bench.device; }
  TOkv33042LKEprom& e() { return *device().Eprom(); }
  // Returns a copy taken under the lock, so it can be examined while the simulator goes on. It
  // locks the mutex itself, so tests call it outside their own locked blocks. The strings are raw
  // request bytes; Hex makes them comparable with the expected text. A code not yet received gives
  // an empty list.
  std::vector<std::string> Sent(uint8_t code) {
    std::lock_guard lock(state->Mutex);
    return state->Received[code];
  }
  std::vector<std::string> Hex(const std::vector<std::string>& bytes) {
    std::vector<std::string> out;
    for (const auto& b : bytes) out.push_back(hex::FromBytes(b));
    return out;
  }

  testsim::TSimBench<TOkv33042LK> bench;
  std::shared_ptr<sim::TSimLKState> lk;
  std::shared_ptr<sim::TSimArchiveState> state;
  std::vector<std::string> details;
};

// A journal base 3 of `length`-byte records (dates 2024-05-n) with `count` records.
std::vector<std::string> JournalRecords(TDatabaseDesc& d, int length, int count) {
  // The descriptor is set up along with the records, so the controller decodes with the same
  // layout the simulator serves.
  d.DatabaseType = kBaseJournal;
  d.DateFieldCount = 3;
  d.MaxAdapters = 8;
  d.RecordLength = length;
  std::vector<std::string> records;
  for (int n = 0; n < count; ++n) {
    std::string bytes = B({0x24, 0x05, ByteToBcd(n + 1), 134});
    // Padding stops one byte short of the length to leave room for the checksum. The filler is the
    // record's index, so records differ in content as well as in date. The length must be at least
    // 5 to keep the event code.
    bytes.resize(static_cast<size_t>(length - 1), static_cast<char>(n));
    // Sealed gives hex text, while the simulator holds raw record bytes.
    records.push_back(HexToBytes(Sealed(bytes)));
  }
  return records;
}

// A request is the base, record number, offset and length, with the two-byte numbers low byte
// first. Progress per block is announced just for records of more than nine blocks.
TEST_F(LKArchiveSim, RecordReadInBlocksWithDetailsBeyondNine) {
  e().CurrentBase = 3;
  for (int length : {300, 288}) {  // 10 and 9 blocks of 32
    details.clear();
    {
      std::lock_guard lock(state->Mutex);
      state->Bases[3].Records = JournalRecords(e().Bases[3], length, 3);
      // Drops the requests of the previous pass, so the block count below covers this length
      // alone.
      state->Received.clear();
    }
    auto record = device().ReadRecord(2);
    ASSERT_TRUE(record) << device().LastResult().Text;
    EXPECT_EQ(record->Number, 2);
    EXPECT_DOUBLE_EQ(record->DateTime, Moment(2024, 5, 3));
    const auto sent = Hex(Sent(0x85));
    // Rounded up: 300 bytes need ten blocks, the last with 12 bytes (0x0C) at offset 288 (0x0120).
    // 288 bytes fill exactly nine, the last starting at 256 (0x0100).
    ASSERT_EQ(sent.size(), static_cast<size_t>((length + 31) / 32));
    EXPECT_EQ(sent[0], "030200000020");
    EXPECT_EQ(sent[1], "030200200020");
    EXPECT_EQ(sent.back(), length == 300 ? "0302002001" "0C" : "030200000120");
    const bool blockDetails = std::count(details.begin(), details.end(), "Блок №10") == 1;
    EXPECT_EQ(blockDetails, length == 300);
    if (length == 288) {
      EXPECT_EQ(std::count(details.begin(), details.end(), "Блок №1"), 0);
    }
    // The reply text holds the whole joined record, not the last block. The generator is
    // deterministic, so calling it again gives the bytes the simulator served.
    EXPECT_EQ(device().ReplyText(), hex::FromBytes(JournalRecords(e().Bases[3], length, 3)[2]));
  }
}

// A cut limits how many bytes of a reply arrive. A failed number query returns 0, which could also
// be a genuine answer, so callers need LastResult to tell them apart.
TEST_F(LKArchiveSim, ShortRepliesAreRefusedNotReadPast) {
  e().CurrentBase = 1;
  {
    std::lock_guard lock(state->Mutex);
    state->Bases[1].Records = JournalRecords(e().Bases[1], 40, 1);
    state->Bases[1].CurrentRecord = 0x0102;
    state->Bases[1].MaxRecords = 500;
    state->CutReplies[0x85] = 10;
  }
  EXPECT_EQ(device().ReadRecord(0), nullptr);
  EXPECT_EQ(device().LastResult().Code, 25);
  EXPECT_EQ(device().ReadCurrentRecordNumber(), 0x0102);
  // The result is one less than the simulator's MaxRecords of 500.
  EXPECT_EQ(device().ReadMaxRecordCount(), 499);
  {
    std::lock_guard lock(state->Mutex);
    // One byte cannot hold the two-byte number, and the next cut leaves an empty reply; both must
    // be refused rather than decoded.
    state->CutReplies[0x83] = 1;
    state->CutReplies[0x84] = 0;
  }
  EXPECT_EQ(device().ReadCurrentRecordNumber(), 0);
  EXPECT_EQ(device().LastResult().Code, 1);
  EXPECT_EQ(device().LastResult().Text, "некорректный номер текущей записи");
  EXPECT_EQ(device().ReadMaxRecordCount(), 0);
  EXPECT_EQ(device().LastResult().Text, "некорректное количество записей");
}

// The block reads of a record can travel together in one batch. The result must be the same as
// with single reads, including when the controller does not know the batch command.
TEST_F(LKArchiveSim, BatchedRecordReadThroughAA) {
  e().CurrentBase = 2;
  const auto records = JournalRecords(e().Bases[2], 100, 2);
  {
    std::lock_guard lock(state->Mutex);
    state->Bases[2].Records = records;
  }
  device().UseComplexCommand = true;
  auto record = device().ReadRecordExtended(1);
  ASSERT_TRUE(record) << device().LastResult().Text;
  EXPECT_EQ(record->Number, 1);
  EXPECT_EQ(device().ReplyText(), hex::FromBytes(records[1]));
  // The simulator logs inner commands under their own code, so this count alone cannot show
  // batching; the Batches check below does.
  EXPECT_TRUE(Sent(0x85).size() == 4u);  // 32 + 32 + 32 + 4, all inside one batch
  {
    std::lock_guard lock(lk->Mutex);
    ASSERT_EQ(lk->Batches.size(), 1u);
    EXPECT_EQ(lk->Batches[0].Commands.size(), 4u);
  }
  // Firmware without "AA": the plain block reads take over.
  {
    std::lock_guard lock(lk->Mutex);
    // UseComplexCommand stays on, so the next read has to discover the refusal and fall back by
    // itself.
    lk->BatchKnown = false;
  }
  record = device().ReadRecordExtended(0);
  ASSERT_TRUE(record) << device().LastResult().Text;
  EXPECT_DOUBLE_EQ(record->DateTime, Moment(2024, 5, 1));
}

// Ten adapters are queried at most four at a time, giving groups of 4, 4 and 2. Each request lists
// the base, the group's size and the adapter numbers, where 0x14 is adapter 20. The answers are
// joined in the order asked.
TEST_F(LKArchiveSim, BaseInfosAreAskedForInGroups) {
  e().CurrentBase = 4;
  e().Bases[4].DatabaseType = kBaseArchive;
  std::vector<int> adapters;
  {
    std::lock_guard lock(state->Mutex);
    for (int a = 0; a < 10; ++a) {
      adapters.push_back(a + 20);
      auto& area = state->Adapters[{4, a + 20}];
      // Each adapter gets different figures, so an answer assigned to the wrong entry would be
      // noticed.
      area.RecordSize = static_cast<uint8_t>(10 + a);
      area.StartAddress = 0x010000u + 0x100u * static_cast<unsigned>(a);
      area.RecordCount = static_cast<uint16_t>(100 + a);
      area.CurrentRecord = static_cast<uint16_t>(a);
    }
  }
  TDatabaseInfosArr infos;
  device().ReadBaseInfos(adapters, infos);
  ASSERT_EQ(device().LastResult().Code, 0) << device().LastResult().Text;
  EXPECT_EQ(Hex(Sent(0x9C)), (std::vector<std::string>{"040414151617", "040418191A1B", "04021C1D"}));
  ASSERT_EQ(infos.size(), 10u);
  for (int a = 0; a < 10; ++a) {
    const TDatabaseInfo& info = infos[static_cast<size_t>(a)];
    EXPECT_EQ(info.RecordSize, 10 + a);
    EXPECT_EQ(info.MemoryKind, 1);
    EXPECT_EQ(info.StartAddress, 0x010000 + 0x100 * a);
    EXPECT_EQ(info.RecordCount, 100 + a);
    EXPECT_EQ(info.CurrentRecord, a);
    // The total is derived as record size times record count; for the last adapter 19 * 109 =
    // 2071.
    EXPECT_EQ(info.TotalSize, (10 + a) * (100 + a));
  }
  // An adapter the base does not hold is named in the result text.
  device().ReadBaseInfos({20, 99}, infos);
  // Not being in the base is no failure: the code stays 0, the text carries the notice and the
  // list keeps an entry for adapter 99 so that positions still match the request.
  EXPECT_EQ(device().LastResult().Code, 0);
  EXPECT_EQ(device().LastResult().Text, "прибор с номером 99 не включен в базу");
  ASSERT_EQ(infos.size(), 2u);
  // A reply one byte short empties the list.
  {
    std::lock_guard lock(state->Mutex);
    // A full group of four takes 33 bytes, one leading byte and eight per adapter; 32 arrive.
    state->CutReplies[0x9C] = 1 + 8 * 4 - 1;
  }
  device().ReadBaseInfos(adapters, infos);
  EXPECT_EQ(device().LastResult().Code, 25);
  EXPECT_EQ(device().LastResult().Text.rfind("неправильная длина ответа: 00", 0), 0u) << device().LastResult().Text;
  // No partial or earlier results remain, so entries cannot be mistaken for fresh ones.
  EXPECT_TRUE(infos.empty());
  // The single adapter's information.
  {
    std::lock_guard lock(state->Mutex);
    state->CutReplies.clear();
    state->Adapters[{4, 27}].MemoryKind = 1;
  }
  TDatabaseInfo info;
  // Adapter 27 (0x1B) was filled with a = 7, hence size 17, address 0x010700 and current record 7.
  device().GetArchiveInfo(27, info);
  EXPECT_EQ(Hex(Sent(0x9B)).back(), "041B");
  EXPECT_EQ(info.RecordSize, 17);
  EXPECT_EQ(info.StartAddress, 0x010700);
  EXPECT_EQ(info.CurrentRecord, 7);
}

// The finders return a zero-based record number, or -1 when nothing was found or the reply was
// unusable. The result code separates these cases: 10 for the date that is not found, 25 for the
// short reply.
TEST_F(LKArchiveSim, FindersAndPresenceMap) {
  e().CurrentBase = 0;
  TDatabaseDesc& d = e().Bases[0];
  {
    std::lock_guard lock(state->Mutex);
    state->Bases[0].Records = JournalRecords(d, 20, 6);
    state->Adapters[{0, 3}].Records = state->Bases[0].Records;
    // Presence flags are given separately from the six records, so the map can cover ten
    // positions.
    state->Adapters[{0, 3}].Present = {true, false, false, true, false, false, false, false, false, true};
  }
  EXPECT_EQ(device().FindRecordByDate(Moment(2024, 5, 4, 10, 20)), 3);
  // The base's dates have three fields, so the time 10:20 does not appear in the request.
  EXPECT_EQ(Hex(Sent(0x8D)).back(), "000424050400");
  EXPECT_EQ(device().FindRecordByDate(0), -1);
  EXPECT_EQ(device().FindAdapterRecordByDate(3, Moment(2024, 5, 5)), 4);
  // The text counts records from one, the return value from zero.
  EXPECT_EQ(device().LastResult().Text, "номер записи: 5");
  EXPECT_EQ(Hex(Sent(0x9D)).back(), "00030424050500");
  EXPECT_EQ(device().FindAdapterRecordByDate(3, 1.0), -1);
  EXPECT_EQ(device().LastResult().Code, 10);
  {
    std::lock_guard lock(state->Mutex);
    state->CutReplies[0x9D] = 1;
  }
  EXPECT_EQ(device().FindAdapterRecordByDate(3, Moment(2024, 5, 5)), -1);
  EXPECT_EQ(device().LastResult().Code, 25);

  bool any = false;
  std::vector<bool> present;
  EXPECT_TRUE(device().ReadRecordPresenceMap(0, 1, any, present, 9, 3));
  EXPECT_EQ(Hex(Sent(0x92)).back(), "0001000300" "0900");
  EXPECT_TRUE(any);
  // The map begins at record 1, so flags 3 and 9 appear at indices 2 and 8, and flag 0 is left
  // out.
  EXPECT_EQ(present, (std::vector<bool>{false, false, true, false, false, false, false, false, true}));
  // Records 4 to 6 are all absent. The call still succeeds, so its return value tells about the
  // exchange and `any` about the content.
  EXPECT_TRUE(device().ReadRecordPresenceMap(0, 4, any, present, 3, 3));
  EXPECT_FALSE(any);
}

// Requests add the adapter number to the base, record, offset and length. The block size set here
// governs the split, so nine bytes go as 4, 4 and 1 at offsets 0, 4 and 8.
TEST_F(LKArchiveSim, AdapterRecordsOfAnArchiveBase) {
  e().CurrentBase = 6;
  TDatabaseDesc& d = e().Bases[6];
  d.DatabaseType = kBaseArchive;
  d.DateFieldCount = 4;
  d.MaxAdapters = 8;
  AddAdapter(e(), 1, {{2, true}});
  AddAdapter(e(), 1, {{1, false}, {4, true}});
  PutInBase(d, 0);
  PutInBase(d, 1);
  device().SetBlockSize(4);  // 4 date bytes, 4 value bytes, checksum: three blocks
  const std::string record = HexToBytes(Sealed(B({0x95, 0x07, 0x04, 0x23, 0x78, 0x56, 0x34, 0x12})));
  {
    std::lock_guard lock(state->Mutex);
    auto& area = state->Adapters[{6, 1}];
    area.Records = {record, record};
    area.CurrentRecord = 1;
  }
  auto read = device().ReadAdapterRecord(1, 1);
  ASSERT_TRUE(read) << device().LastResult().Text;
  EXPECT_EQ(Hex(Sent(0x95)), (std::vector<std::string>{"060101000004", "060101000404", "060101000801"}));
  EXPECT_EQ(read->Number, 1);
  EXPECT_DOUBLE_EQ(read->DateTime, Moment(2095, 7, 4, 23));
  ASSERT_EQ(read->GetCount(), 2);
  ASSERT_NE(read->GetBlock(1), nullptr);
  // Adapter 1's first row is unselected, so all four value bytes belong to row 1, low byte first.
  EXPECT_EQ(Num(read->GetBlock(1), 1), 0x12345678);
  EXPECT_EQ(device().ReadAdapterCurrentRecordNumber(1), 1);
  EXPECT_EQ(Hex(Sent(0x93)).back(), "0601");
  // A block reply one byte short.
  {
    std::lock_guard lock(state->Mutex);
    state->CutReplies[0x95] = 4;
  }
  EXPECT_EQ(device().ReadAdapterRecord(1, 0), nullptr);
  EXPECT_EQ(device().LastResult().Code, 25);
}

// Base numbers are zero-based in the calls and requests, but one-based in texts shown to the user:
// base 6 is announced as archive 7. The limit 1000 is 0x03E8, sent as E8 03, and the mask bytes
// follow unchanged.
TEST_F(LKArchiveSim, LimitsAndSelectiveCollection) {
  EXPECT_TRUE(device().SetArchiveBaseLimit(5, 1000, B({0x81, 0x01})));
  EXPECT_EQ(Hex(Sent(0x9F)).back(), "05E8038101");
  EXPECT_EQ(device().ActionText, "Установка ограничения архивных баз");
  EXPECT_TRUE(device().InitSelectiveCollection(6, B({0x05})));
  EXPECT_EQ(Hex(Sent(0x15)).back(), "060105");
  EXPECT_EQ(details.back(), "Инициализация выборочного сбора данных по архиву 7");
}

TEST_F(LKArchiveSim, ClearingAFlashBaseWaitsForTheErase) {
  // 150 KiB of Flash: ten seconds of erase on top of the device time-out,
  // which alone is too short for the slow answer.
  TDatabaseDesc& d = e().Bases[1];
  d.DatabaseType = kBasePeriodic;
  d.MemoryKind = kMemFlash;
  d.RecordLength = 150;
  // 150 * 1024 = 153600 bytes in ten seconds means an allowance of 15360 bytes per second.
  d.MaxRecords = 1024;
  device().SetTimeOutMs(300);
  device().Transactions = 1;
  {
    std::lock_guard lock(state->Mutex);
    // Longer than the 300 ms time-out but well within the added ten seconds, so success proves
    // that the extra time is really applied.
    state->ClearDelayMs = 700;
  }
  device().ClearArchive(0x1234, 1);
  EXPECT_EQ(device().LastResult().Code, 0) << device().LastResult().Text;
  EXPECT_EQ(device().ActionText, "Обнуление архива 2, время ожидания - 10 сек.");
  // 0x26 is the XOR of 0x12 and 0x34, the two bytes of the first argument; 01 is the base.
  EXPECT_EQ(Hex(Sent(0xB2)).back(), "2601");
  // The extension lasts for this command alone; later commands must not inherit it. The RAM case
  // below checks the same after a failure.
  EXPECT_EQ(device().TimeOutMs(), 300);

  // The same base in RAM gets no extra time and the slow answer is missed.
  d.MemoryKind = kMemRam;
  device().ClearArchive(0x1234, 1);
  EXPECT_NE(device().LastResult().Code, 0);
  EXPECT_EQ(device().ActionText, "Обнуление архива 2");
  EXPECT_EQ(device().TimeOutMs(), 300);

  // 1 MiB of Flash: 68266 ms, shown as 68 seconds.
  {
    std::lock_guard lock(state->Mutex);
    // This part checks the computed wait, so the simulator may answer at once.
    state->ClearDelayMs = 0;
  }
  d.MemoryKind = kMemFlash;
  // 1024 * 1024 / 15360 gives 68.266 seconds, and the text drops the fraction.
  d.RecordLength = 1024;
  device().ClearArchive(0x1234, 1);
  EXPECT_EQ(device().ActionText, "Обнуление архива 2, время ожидания - 68 сек.");
}

// The erase wait depends on the adapters that are both in the mask and in the base. RecordLength
// stays unset, since in an archive base the size comes from the adapters.
TEST_F(LKArchiveSim, SelectiveClearingCountsTheChosenAdaptersOfTheBase) {
  TDatabaseDesc& d = e().Bases[7];
  d.DatabaseType = kBaseArchive;
  d.MemoryKind = kMemFlash;
  d.DateFieldCount = 4;
  d.MaxAdapters = 8;
  d.MaxRecords = 30720;
  // Adapters 0 and 1 of 6-byte records (4 date bytes, one value, checksum).
  AddAdapter(e(), 1, {{1, true}});
  AddAdapter(e(), 1, {{1, true}});
  AddAdapter(e(), 1, {{1, true}});
  // The third adapter exists in the image but is deliberately left out of the base.
  PutInBase(d, 0);
  PutInBase(d, 1);
  // The device's own time-out alone is too short for the slow answer.
  device().SetTimeOutMs(300);
  device().Transactions = 1;
  {
    std::lock_guard lock(state->Mutex);
    state->ClearDelayMs = 600;
  }
  // Mask: adapters 0 and 2; only 0 is in the base: 6 * 30720 bytes = 10000 ms.
  EXPECT_TRUE(device().ClearArchiveSelective(0x1234, 7, B({0x05})));
  EXPECT_EQ(device().ActionText, "Выборочное обнуление архива 8, время ожидания - 10 сек.");
  // The mask goes out as given, adapter 2 included; the base's membership affects just the
  // computed wait.
  EXPECT_EQ(Hex(Sent(0xB3)).back(), "26070105");
  // Adapter 2 alone: nothing of the base is erased, no extra time.
  EXPECT_FALSE(device().ClearArchiveSelective(0x1234, 7, B({0x04})));
  // The call fails because the 600 ms answer exceeds the plain 300 ms time-out, and the text
  // accordingly names no wait.
  EXPECT_EQ(device().ActionText, "Выборочное обнуление архива 8");
}

}  // namespace
