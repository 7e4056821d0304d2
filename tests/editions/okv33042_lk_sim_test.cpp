// The LK controller against the simulated controller over a pseudo-terminal:
// memory reads and writes of every memory kind, the batched "AA" read with its
// out-of-order, missing and refused replies, the sectioned configuration read
// and the analysis program transfer.
#include <gtest/gtest.h>

#include <map>
#include <numeric>
#include <random>

#include "common/hex_text.h"
#include "editions/okv33042_lk.h"
#include "editions/okv33042_lk_eprom.h"
#include "editions/okv33042_lkx.h"
#include "editions/lk_image_generator.h"
#include "controller/sim_fixture.h"
#include "sim/sim_binary_framing.h"
#include "sim/sim_base_commands.h"
#include "sim/sim_lk_commands.h"
#include "sim/sim_lk_controller.h"
#include "sim/sim_lkx_commands.h"

namespace {

std::string RandomBytes(size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(n, '\0');
  for (char& c : bytes) c = static_cast<char>(random() % 256);
  return bytes;
}

std::vector<std::string> Codes(const sim::TOkvSimulator& sim) {
  std::vector<std::string> codes;
  for (const auto& r : sim.Requests()) codes.push_back(r.CommandHex.substr(0, 2));
  return codes;
}

sim::TSimFaults SilentFaults() {
  sim::TSimFaults faults;
  faults.Silent = true;
  return faults;
}

std::string ReadCmd(const char* code, uint32_t address, int addressSize, int count) {
  return code + testsim::Le(address, addressSize) + hex::Byte(static_cast<uint8_t>(count));
}

// An LK controller whose reply check passes a frame of any status on as an
// answer, as no framing of the controller does: it lets the status check of
// the block read be seen.
class TAnyStatusLK : public TOkv33042LK {
 public:
  ~TAnyStatusLK() override { SetPort(nullptr); }
  void CheckReceivedData(std::string& Buffer) override {
    TOkv33042LK::CheckReceivedData(Buffer);
    if (LastResult().Code == 3 && !ReplyText().empty()) SetResult(0, "OK");
  }
};

template <class Device = TOkv33042LK>
class LKSimBase : public ::testing::Test {
 protected:
  LKSimBase() {
    state = sim::RegisterLKCommands(bench.sim);
    device().SetTimeOutMs(sim::kReplyTimeOutMs);
    device().Eprom()->SerialNumber = bench.sim.SerialNumber();
  }
  Device& device() { return bench.device; }
  sim::TOkvSimulator& controller() { return bench.sim; }

  testsim::TSimBench<Device> bench;
  std::shared_ptr<sim::TSimLKState> state;
};

using LKMemorySim = LKSimBase<TAnyStatusLK>;
using LKBatchSim = LKSimBase<>;
using LKConfigurationSim = LKSimBase<>;

// ------------------------------------------------------------- memory blocks

TEST_F(LKMemorySim, BlockReadOfEveryMemoryKind) {
  struct Row {
    uint8_t Mode;
    sim::TSimMemory Memory;
    uint32_t Address;
    const char* Command;
  };
  const Row rows[] = {{0, sim::TSimMemory::Ram, 0x012345, "09452301"},
                      {1, sim::TSimMemory::Flash, 0x0ABCDE, "EDDEBC0A"},
                      {2, sim::TSimMemory::Config, 0x1234, "073412"},
                      {3, sim::TSimMemory::Iram, 0x80, "B080"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(MemoryKindName(row.Mode));
    const std::string bytes = RandomBytes(40, row.Mode);
    controller().WriteMemory(row.Memory, row.Address, bytes);
    controller().ClearRequests();
    std::string data;
    device().ReadBlock(static_cast<int>(row.Address), 40, data, row.Mode);
    ASSERT_EQ(device().LastResult().Code, 0) << device().LastResult().Text;
    EXPECT_EQ(data, hex::FromBytes(bytes));
    ASSERT_EQ(controller().Requests().size(), 1u);
    EXPECT_EQ(controller().Requests()[0].CommandHex, std::string(row.Command) + "28");
  }
}

TEST_F(LKMemorySim, BlockReadRejectsBadRepliesThreeTimes) {
  struct Row {
    const char* Name;
    int LengthDelta, CountDelta;
    uint8_t Status;
    int FaultyReplies;
    int Result;
    size_t Requests;
  };
  const Row rows[] = {
      {"one data byte too many", 1, 0, 0, -1, 25, 3},
      {"one data byte missing", -1, 0, 0, -1, 25, 3},
      {"status byte not zero", 0, 0, 7, -1, 17, 3},
      {"count byte not the count asked", 0, 1, 0, -1, 17, 3},
      {"a bad reply, then a good one", 0, 1, 0, 1, 0, 2},
      {"two bad replies, then a good one", 1, 0, 0, 2, 0, 3},
  };
  const std::string bytes = RandomBytes(20, 7);
  controller().WriteMemory(sim::TSimMemory::Ram, 0x100, bytes);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    {
      std::lock_guard lock(state->Mutex);
      state->ReadLengthDelta = row.LengthDelta;
      state->ReadCountDelta = row.CountDelta;
      state->ReadStatus = row.Status;
      state->ReadFaultCount = row.FaultyReplies;
    }
    controller().ClearRequests();
    std::string data = "untouched";
    device().ReadBlock(0x100, 20, data, 0);
    EXPECT_EQ(device().LastResult().Code, row.Result) << device().LastResult().Text;
    EXPECT_EQ(controller().Requests().size(), row.Requests);
    EXPECT_EQ(data, row.Result == 0 ? hex::FromBytes(bytes) : "untouched");
    if (row.Result == 25) { EXPECT_EQ(device().LastResult().Text, "неправильная длина ответа"); }
    if (row.Result == 17) { EXPECT_EQ(device().LastResult().Text, "ошибка выполнения команды"); }
  }
}

TEST_F(LKMemorySim, FailedTransactionEndsTheTries) {
  controller().SetFaults(SilentFaults());
  device().SetTimeOutMs(300);
  device().Transactions = 1;
  std::string data;
  device().ReadBlock(0, 4, data, 0);
  EXPECT_EQ(device().LastResult().Code, 2);
  // The request may reach the simulator after the wait for its answer ended
  // on a loaded machine; it is counted once it has.
  ASSERT_TRUE(testsim::WaitForRequests(controller(), 1));
  EXPECT_EQ(controller().Requests().size(), 1u);
}

TEST_F(LKMemorySim, BlockWriteOfEveryMemoryKind) {
  const std::string bytes = RandomBytes(16, 3);
  const std::string key = hex::Byte(KeyByte(controller().SerialNumber()));
  struct Row {
    uint8_t Mode;
    sim::TSimMemory Memory;
    uint32_t Address;
    std::string Head;
  };
  const Row rows[] = {{0, sim::TSimMemory::Ram, 0x020304, "EB" + key + "040302"},
                      {1, sim::TSimMemory::Flash, 0x050607, "EC" + key + "070605"},
                      {2, sim::TSimMemory::Config, 0x0809, "080908"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(MemoryKindName(row.Mode));
    controller().ClearRequests();
    device().WriteBlock(static_cast<int>(row.Address), hex::FromBytes(bytes), row.Mode, 16);
    ASSERT_EQ(device().LastResult().Code, 0) << device().LastResult().Text;
    EXPECT_EQ(controller().ReadMemory(row.Memory, row.Address, 16), bytes);
    ASSERT_EQ(controller().Requests().size(), 1u);
    EXPECT_EQ(controller().Requests()[0].CommandHex, row.Head + "10" + hex::FromBytes(bytes));
  }
  // IRAM has no write command: nothing goes out, and the write is not taken as done.
  controller().ClearRequests();
  device().WriteBlock(0x10, hex::FromBytes(bytes), 3, 16);
  EXPECT_EQ(device().LastResult().Code, 10);
  EXPECT_TRUE(controller().Requests().empty());
}

// ---------------------------------------------------------------- batch read

class LKBatchFramings : public LKBatchSim, public ::testing::WithParamInterface<bool> {};

TEST_P(LKBatchFramings, SixHundredRamBytesInOneBatchOfThreeCommands) {
  if (GetParam()) {
    controller().SetFraming(std::make_unique<sim::TSimBinaryFraming>());
    device().SetBinaryProtocol(true);
  }
  const std::string bytes = RandomBytes(600, 11);
  controller().WriteMemory(sim::TSimMemory::Ram, 0x010000, bytes);
  ASSERT_TRUE(device().SetBlockSize(248));
  device().UseComplexCommand = true;
  // In order, and with the replies out of order (the last index still last).
  uint8_t sequence = 0;
  for (const std::vector<int>& order : {std::vector<int>{}, std::vector<int>{1, 0, 2}}) {
    {
      std::lock_guard lock(state->Mutex);
      state->ReplyOrder = order;
      state->Batches.clear();
    }
    controller().ClearRequests();
    std::string data;
    device().ReadData(0x010000, 600, 0, data);
    ASSERT_EQ(device().LastResult().Code, 0) << device().LastResult().Text;
    EXPECT_EQ(data, hex::FromBytes(bytes));
    ASSERT_EQ(Codes(controller()), std::vector<std::string>{"AA"});
    // 3 entries of a length byte and 5 command bytes; count 3; the sequence
    // number runs on from one read to the next.
    EXPECT_EQ(controller().Requests()[0].CommandHex.substr(0, 8), "AA1403" + hex::Byte(sequence++));
    std::lock_guard lock(state->Mutex);
    ASSERT_EQ(state->Batches.size(), 1u);
    EXPECT_EQ(state->Batches[0].Commands,
              (std::vector<std::string>{ReadCmd("09", 0x010000, 3, 247), ReadCmd("09", 0x010000 + 247, 3, 247),
                                        ReadCmd("09", 0x010000 + 494, 3, 106)}));
  }
}

INSTANTIATE_TEST_SUITE_P(Framings, LKBatchFramings, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Binary" : "Ascii"; });

TEST_F(LKBatchSim, PlainBlocksWhenBatchingIsOffOrTheRangeFitsOneBlock) {
  const std::string bytes = RandomBytes(600, 12);
  controller().WriteMemory(sim::TSimMemory::Ram, 0, bytes);
  ASSERT_TRUE(device().SetBlockSize(248));
  std::string data;
  device().ReadData(0, 600, 0, data);  // off by default
  ASSERT_EQ(device().LastResult().Code, 0);
  EXPECT_EQ(data, hex::FromBytes(bytes));
  EXPECT_EQ(Codes(controller()), (std::vector<std::string>{"09", "09", "09"}));

  device().UseComplexCommand = true;
  controller().ClearRequests();
  device().ReadData(0, 248, 0, data);
  ASSERT_EQ(device().LastResult().Code, 0);
  EXPECT_EQ(Codes(controller()), std::vector<std::string>{"09"});
}

TEST_F(LKBatchSim, BatchesAreLimitedTo247BytesOfCommands) {
  // 50 EPROM pieces of 4-byte commands: 5 bytes each in the batch, so 49 fit
  // below 247 and the last one follows as a plain command.
  const std::string bytes = RandomBytes(50 * 247, 13);
  controller().WriteMemory(sim::TSimMemory::Config, 0, bytes);
  ASSERT_TRUE(device().SetBlockSize(200));
  device().UseComplexCommand = true;
  std::string data;
  device().ReadData(0, 50 * 247, 2, data);
  ASSERT_EQ(device().LastResult().Code, 0) << device().LastResult().Text;
  EXPECT_EQ(data, hex::FromBytes(bytes));
  EXPECT_EQ(Codes(controller()), (std::vector<std::string>{"AA", "07"}));
  std::lock_guard lock(state->Mutex);
  ASSERT_EQ(state->Batches.size(), 1u);
  EXPECT_EQ(state->Batches[0].Commands.size(), 49u);
}

TEST_F(LKBatchSim, MissingReplyIsAskedForAgain) {
  const std::string bytes = RandomBytes(600, 14);
  controller().WriteMemory(sim::TSimMemory::Ram, 0, bytes);
  ASSERT_TRUE(device().SetBlockSize(248));
  device().UseComplexCommand = true;
  const std::string first = ReadCmd("09", 0, 3, 247);
  const std::string middle = ReadCmd("09", 247, 3, 247);
  const std::string last = ReadCmd("09", 494, 3, 106);
  struct Row {
    const char* Name;
    std::map<std::string, int> Dropped;  // replies lost, and how often (-1: always)
    std::vector<std::string> Asked;      // the re-request's commands
    int Result;
  };
  const Row rows[] = {
      {"middle reply lost once", {{middle, 1}}, {middle}, 0},
      {"last reply lost once (the batch times out)", {{last, 1}}, {last}, 0},
      // The controller answers part of the re-request only: the batch failed.
      {"first reply never comes, middle lost once", {{first, -1}, {middle, 1}}, {first, middle}, 30},
      // The controller no longer answers: that is what the read says, as a
      // read without batches says it.
      {"middle reply never comes", {{middle, -1}}, {middle}, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    const bool silentRetry = row.Result == 2;
    {
      std::lock_guard lock(state->Mutex);
      state->DropReplies = row.Dropped;
      state->Batches.clear();
    }
    // The batch with a lost reply is waited out; the replies that come reach
    // the device in one write, so a second is ample for them. The re-request's
    // answer, when it comes, is waited for as usual.
    device().SetTimeOutMs(1000);
    const auto batch = controller().Handler(0xAA);
    controller().RegisterCommand(0xAA, [&, batch, batches = 0](sim::TOkvSimulator& s,
                                                              const sim::TSimRequest& r) mutable {
      if (++batches == 2 && !silentRetry) device().SetTimeOutMs(sim::kReplyTimeOutMs);
      return batch(s, r);
    });
    controller().ClearRequests();
    std::string data = "stale";
    device().ReadData(0, 600, 0, data);
    controller().RegisterCommand(0xAA, batch);
    EXPECT_EQ(device().LastResult().Code, row.Result) << device().LastResult().Text;
    if (row.Result == 0) {
      EXPECT_EQ(data, hex::FromBytes(bytes));
    } else {
      EXPECT_EQ(device().LastResult().Text,
                row.Result == 2 ? "нет ответа от устройства" : "ошибка расширенного чтения памяти");
      EXPECT_EQ(data, "");
    }
    // The re-request carries only the missing commands, with the next sequence number.
    EXPECT_EQ(Codes(controller()), (std::vector<std::string>{"AA", "AA"}));
    std::lock_guard lock(state->Mutex);
    ASSERT_EQ(state->Batches.size(), 2u);
    EXPECT_EQ(state->Batches[1].Commands, row.Asked);
    EXPECT_EQ(state->Batches[1].Sequence, static_cast<uint8_t>(state->Batches[0].Sequence + 1));
  }
}

// The line drops while the missing replies are asked for again: the read
// says the channel failed, as a read without batches says it.
TEST_F(LKBatchSim, ALinkThatDropsDuringTheReRequestIsNamed) {
  controller().WriteMemory(sim::TSimMemory::Ram, 0, RandomBytes(600, 19));
  ASSERT_TRUE(device().SetBlockSize(248));
  device().UseComplexCommand = true;
  {
    std::lock_guard lock(state->Mutex);
    state->DropReplies = {{ReadCmd("09", 247, 3, 247), 1}};
  }
  sim::TSimFaults drop;
  drop.CloseOnRequest = true;
  drop.HealthyRequests = 1;  // the batch is answered, less its middle reply
  controller().SetFaults(drop);
  std::string data = "stale";
  device().ReadData(0, 600, 0, data);
  EXPECT_EQ(device().LastResult().Code, 26) << device().LastResult().Text;
  EXPECT_EQ(data, "");
  EXPECT_EQ(Codes(controller()), (std::vector<std::string>{"AA", "AA"}));
}

TEST_F(LKBatchSim, ForeignOrGarbledBatchFrames) {
  const std::string bytes = RandomBytes(600, 18);
  controller().WriteMemory(sim::TSimMemory::Ram, 0, bytes);
  ASSERT_TRUE(device().SetBlockSize(248));
  device().UseComplexCommand = true;
  device().SetSenderIDCount(0);  // a fixed sender id, so that a frame can be made up in advance
  const uint8_t sender = static_cast<uint8_t>(device().CurrentSenderId());
  const auto frame = [&](const std::string& data) { return controller().FrameReply(sender, 1, 0, data); };
  struct Row {
    const char* Name;
    std::string Frame;  // in front of the real replies
    bool DropFirst;     // the real reply of the first command is lost once
    int Result;
    size_t Batches;
  };
  const Row rows[] = {
      {"reply index beyond the batch", frame(std::string("\x00\x03\x03\x00\x01\xAB", 6)), false, 1, 1},
      {"length byte disagrees: dropped, then asked for again",
       frame(std::string("\x00\x00\x0A\x00\x01\xAB", 6)), true, 0, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    sim::TSimFaults faults;
    faults.RawBeforeReply = row.Frame;
    controller().SetFaults(faults);
    {
      std::lock_guard lock(state->Mutex);
      state->DropReplies.clear();
      if (row.DropFirst) state->DropReplies[ReadCmd("09", 0, 3, 247)] = 1;
      state->Batches.clear();
    }
    std::string data;
    device().ReadData(0, 600, 0, data);
    EXPECT_EQ(device().LastResult().Code, row.Result) << device().LastResult().Text;
    EXPECT_EQ(data, row.Result == 0 ? hex::FromBytes(bytes) : "");
    std::lock_guard lock(state->Mutex);
    EXPECT_EQ(state->Batches.size(), row.Batches);
  }
}

TEST_F(LKBatchSim, InterimAnswersNeverReplaceBatchReplies) {
  const std::string bytes = RandomBytes(600, 15);
  controller().WriteMemory(sim::TSimMemory::Flash, 0x2000, bytes);
  ASSERT_TRUE(device().SetBlockSize(248));
  device().UseComplexCommand = true;
  for (int gap : {0, 20}) {
    SCOPED_TRACE(gap);
    sim::TSimFaults faults;
    faults.InterimReplies = 2;
    faults.InterimGapMs = gap;
    controller().SetFaults(faults);
    controller().ClearRequests();
    std::string data;
    device().ReadData(0x2000, 600, 1, data);
    ASSERT_EQ(device().LastResult().Code, 0) << device().LastResult().Text;
    EXPECT_EQ(data, hex::FromBytes(bytes));
    EXPECT_EQ(Codes(controller()), std::vector<std::string>{"AA"});
  }
}

TEST_F(LKBatchSim, FirmwareWithoutBatchesGetsPlainReads) {
  const std::string bytes = RandomBytes(600, 16);
  controller().WriteMemory(sim::TSimMemory::Ram, 0x300, bytes);
  {
    std::lock_guard lock(state->Mutex);
    state->BatchKnown = false;
  }
  ASSERT_TRUE(device().SetBlockSize(248));
  device().UseComplexCommand = true;
  std::string data;
  device().ReadData(0x300, 600, 0, data);
  ASSERT_EQ(device().LastResult().Code, 0) << device().LastResult().Text;
  EXPECT_EQ(data, hex::FromBytes(bytes));
  EXPECT_EQ(Codes(controller()), (std::vector<std::string>{"AA", "09", "09", "09"}));
}

// ----------------------------------------------------- configuration read

// The image objects of two controllers hold the same configuration when they build the same text.
std::string Built(TOkv33042LK& device) {
  std::string text;
  device.BuildImage(text);
  return text;
}

std::string ParsedAndBuilt(const std::string& text) {
  TOkv33042LK reference;
  reference.ParseImage(text, 0);
  EXPECT_EQ(reference.LastResult().Code, 0) << reference.LastResult().Text;
  return Built(reference);
}

// The smallest image a controller holds: header and tail with their checksums, nothing behind.
std::string EmptyImageText() {
  std::string text(2 * 769, '0');
  lk_images::MendChecksums(text);
  return text;
}

TEST_F(LKConfigurationSim, EmptyConfigurationIsOneRequestOf769Bytes) {
  controller().WriteMemory(sim::TSimMemory::Config, 0, *hex::ToBytes(EmptyImageText()));
  ASSERT_TRUE(device().SetBlockSize(200));
  device().UseComplexCommand = true;
  device().KeepLoadedImage = true;
  device().ReadConfiguration();
  ASSERT_EQ(device().LastResult().Code, 0) << device().LastResult().Text;
  EXPECT_EQ(device().LoadedImage, EmptyImageText());
  EXPECT_EQ(device().Eprom()->AdapterCount, 0);
  ASSERT_EQ(Codes(controller()), std::vector<std::string>{"AA"});
  std::lock_guard lock(state->Mutex);
  ASSERT_EQ(state->Batches.size(), 1u);
  EXPECT_EQ(state->Batches[0].Commands,
            (std::vector<std::string>{ReadCmd("07", 0, 2, 247), ReadCmd("07", 247, 2, 247),
                                      ReadCmd("07", 494, 2, 247), ReadCmd("07", 741, 2, 28)}));
}

TEST_F(LKConfigurationSim, WholeImageIsReadAreaByAreaAndParsed) {
  ASSERT_TRUE(device().SetBlockSize(255));
  device().KeepLoadedImage = true;
  // The block table is no part of the read.
  lk_images::TLKImageShape shape;
  shape.BlockTable = false;
  for (unsigned seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    shape.Adapters = static_cast<int>(60 * seed);
    const std::string text = lk_images::RandomLKImageText(rng, shape);
    controller().WriteMemory(sim::TSimMemory::Config, 0, std::string(65536, '\x77'));
    controller().WriteMemory(sim::TSimMemory::Config, 0, *hex::ToBytes(text));
    device().UseComplexCommand = seed % 2 == 0;
    device().ReadConfiguration();
    ASSERT_EQ(device().LastResult().Code, 0) << device().LastResult().Text;
    // Exactly the used image and nothing of the memory behind it.
    EXPECT_EQ(device().LoadedImage, text);
    EXPECT_EQ(Built(device()), ParsedAndBuilt(text));
    EXPECT_GT(device().Eprom()->AdapterCount, 0);
  }
}

TEST_F(LKConfigurationSim, BlockTableIsReadWithTheConfiguration) {
  ASSERT_TRUE(device().SetBlockSize(255));
  lk_images::TLKImageShape shape;
  shape.BlockTable = true;
  int checked = 0;
  for (unsigned seed = 1; seed <= 20 && checked < 3; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    const std::string text = lk_images::RandomLKImageText(rng, shape);
    TOkv33042LK reference;
    reference.ParseImage(text, 0);
    if (reference.Eprom()->BlockTable.empty()) continue;
    ++checked;
    controller().WriteMemory(sim::TSimMemory::Config, 0, std::string(65536, '\x77'));
    controller().WriteMemory(sim::TSimMemory::Config, 0, *hex::ToBytes(text));
    device().ReadConfiguration();
    ASSERT_EQ(device().LastResult().Code, 0) << device().LastResult().Text;
    const auto& got = device().Eprom()->BlockTable;
    const auto& want = reference.Eprom()->BlockTable;
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].Period, want[i].Period);
      EXPECT_EQ(got[i].BeginMinor, want[i].BeginMinor);
      EXPECT_EQ(got[i].BeginMajor, want[i].BeginMajor);
      EXPECT_EQ(got[i].EndMinor, want[i].EndMinor);
      EXPECT_EQ(got[i].EndMajor, want[i].EndMajor);
    }
  }
  EXPECT_GT(checked, 0);
}

// With a block table byte 763 is the table's low address byte: the read took
// the ASDU's length as the word at 762, skipped the area and parsed zeros.
TEST_F(LKConfigurationSim, AsduBesideABlockTableIsReadWhole) {
  std::mt19937 rng(23);
  std::string text;
  for (;;) {
    text = lk_images::RandomLKImageText(rng);
    if (lk_images::ByteAt(text, 763) >= 100 && lk_images::WordAt(text, 760) > 768) break;
  }
  TOkv33042LK fromFile;
  fromFile.ParseImage(text, 0);
  ASSERT_EQ(fromFile.LastResult().Code, 0) << fromFile.LastResult().Text;
  ASSERT_GE(fromFile.Eprom()->MaxBlockTableIndex, 0);
  ASSERT_FALSE(fromFile.Eprom()->AsduText.empty());
  controller().WriteMemory(sim::TSimMemory::Config, 0, *hex::ToBytes(text));
  ASSERT_TRUE(device().SetBlockSize(255));
  device().ReadConfiguration();
  ASSERT_EQ(device().LastResult().Code, 0) << device().LastResult().Text;
  EXPECT_EQ(device().Eprom()->AsduText, fromFile.Eprom()->AsduText);
}

TEST_F(LKConfigurationSim, RouteAreaBeyondTheAddressRangeIsSkipped) {
  std::mt19937 rng(21);
  // Without a block table: its address shares byte 763 with the ASDU length,
  // and a length that large leaves the ASDU unread.
  lk_images::TLKImageShape shape;
  shape.BlockTable = false;
  std::string text = lk_images::RandomLKImageText(rng, shape);
  ASSERT_GT(lk_images::WordAt(text, 685), 0);
  lk_images::PutWord(text, 683, 65000);
  lk_images::PutWord(text, 685, 600);
  lk_images::MendChecksums(text);
  controller().WriteMemory(sim::TSimMemory::Config, 0, *hex::ToBytes(text));
  ASSERT_TRUE(device().SetBlockSize(255));
  device().ReadConfiguration();
  // Said as the parse of a file says it, with the area it could not take.
  EXPECT_EQ(device().LastResult().Code, 1);
  EXPECT_EQ(device().LastResult().Text, "Маршруты не прочитаны: область (fde8,1003f) лежит вне образа конфигурации");
  for (const auto& r : controller().Requests()) {
    const int address = r.CommandHex.size() >= 6 ? hex::ByteAt(r.CommandHex, 1).value() | hex::ByteAt(r.CommandHex, 2).value() << 8 : 0;
    EXPECT_LT(address, 65000);
  }
  // Everything else arrived: adapters, sender, ASDU.
  TOkv33042LK reference;
  reference.ParseImage(text, 0);
  const TOkv33042LKEprom& got = *device().Eprom();
  EXPECT_EQ(got.AdapterCount, reference.Eprom()->AdapterCount);
  EXPECT_EQ(got.AsduText, reference.Eprom()->AsduText);
  EXPECT_EQ(got.Sender, reference.Eprom()->Sender);
  EXPECT_FALSE(got.HasRoutes());
}

// A damaged route length or sender address (checksums good) reads from the
// controller as from a file: the area is dropped, and the result names it.
TEST_F(LKConfigurationSim, ADamagedAreaIsNamedAsTheFileParseNamesIt) {
  const struct {
    const char* name;
    int at;
    int word;
    const char* message;  // how the message begins
  } rows[] = {
      {"route length", 685, 0xFFFF, "Маршруты не прочитаны: область ("},
      {"sender frames address", 656 + 8, 0xFFF0, "Рассылка не прочитана: область (fff0,"},
      {"sender frames below the list", 656 + 8, 0x0100, "Рассылка не прочитана: область (0100,"},
      {"sender frames length", 656 + 10, 0xFFFF, "Рассылка не прочитана: длина описания фреймов 65535"},
  };
  ASSERT_TRUE(device().SetBlockSize(255));
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::mt19937 rng(27);
    lk_images::TLKImageShape shape;
    shape.BlockTable = false;
    std::string text = lk_images::RandomLKImageText(rng, shape);
    ASSERT_GT(lk_images::ByteAt(text, 657), 0) << "the sender in use";
    ASSERT_GT(lk_images::WordAt(text, 685), 0) << "routes";
    lk_images::PutWord(text, row.at, row.word);
    lk_images::MendChecksums(text);
    TOkv33042LK fromFile;
    fromFile.ParseImage(text, 0);
    EXPECT_EQ(fromFile.LastResult().Code, 1);
    EXPECT_EQ(fromFile.LastResult().Text.rfind(row.message, 0), 0u) << fromFile.LastResult().Text;
    controller().WriteMemory(sim::TSimMemory::Config, 0, *hex::ToBytes(text));
    device().ReadConfiguration();
    EXPECT_EQ(device().LastResult().Code, 1);
    EXPECT_EQ(device().LastResult().Text, fromFile.LastResult().Text);
    EXPECT_EQ(device().Eprom()->Sender, fromFile.Eprom()->Sender);
    EXPECT_EQ(device().Eprom()->HasRoutes(), fromFile.Eprom()->HasRoutes());
  }
}

TEST_F(LKConfigurationSim, FailedReadKeepsTheConfiguration) {
  // An image whose analysis program lies in the EPROM, so that a failure can
  // come after its descriptor was looked at.
  std::string text;
  for (unsigned seed = 30; text.empty() || lk_images::ByteAt(text, 640) != 2; ++seed) {
    std::mt19937 rng(seed);
    text = lk_images::RandomLKImageText(rng);
  }
  ASSERT_TRUE(device().SetBlockSize(255));
  device().Transactions = 1;
  std::mt19937 rng(99);
  const std::string before = lk_images::RandomLKImageText(rng);
  struct Row {
    int64_t RefuseFrom;  // reads beyond this address are refused
    bool BadHeader;      // the header checksum is wrong
    int Result;
  };
  // In the adapter list, in the analysis program, or all read and the image refused.
  const Row rows[] = {{100, false, 102}, {800, false, 102}, {lk_images::kProgramAt + 1, false, 102}, {-1, true, 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.RefuseFrom);
    std::string stored = text;
    if (row.BadHeader) lk_images::PutByte(stored, 255, lk_images::ByteAt(stored, 255) ^ 1);
    controller().WriteMemory(sim::TSimMemory::Config, 0, *hex::ToBytes(stored));
    device().ParseImage(before, 0);
    ASSERT_EQ(device().LastResult().Code, 0);
    const TProgrammDesc kept = device().Eprom()->ProgramDesc;
    {
      std::lock_guard lock(state->Mutex);
      state->RefuseFrom = row.RefuseFrom;
    }
    device().ReadConfiguration();
    EXPECT_EQ(device().LastResult().Code, row.Result) << device().LastResult().Text;
    EXPECT_EQ(Built(device()), ParsedAndBuilt(before));
    EXPECT_EQ(device().Eprom()->ProgramDesc, kept);
  }
}

TEST_F(LKConfigurationSim, WriteSendsTheBuiltImageOnly) {
  std::mt19937 rng(5);
  const std::string text = lk_images::RandomLKImageText(rng);
  ASSERT_LT(text.size() / 2, 34816u);
  controller().WriteMemory(sim::TSimMemory::Config, 0, std::string(34816, '\xEE'));
  device().ParseImage(text, 0);
  ASSERT_EQ(device().LastResult().Code, 0);
  ASSERT_TRUE(device().SetBlockSize(255));
  device().WriteConfiguration();
  ASSERT_EQ(device().LastResult().Code, 0) << device().LastResult().Text;
  const size_t size = text.size() / 2;
  EXPECT_EQ(hex::FromBytes(controller().ReadMemory(sim::TSimMemory::Config, 0, size)), text);
  EXPECT_EQ(controller().ReadMemory(sim::TSimMemory::Config, static_cast<uint32_t>(size), 34816 - size),
            std::string(34816 - size, '\xEE'));
}

// ------------------------------------------------------- analysis program

TEST_F(LKConfigurationSim, AnalysisProgramTravelsBothWays) {
  TOkv33042LKEprom& eprom = *device().Eprom();
  const std::string program = RandomBytes(35, 17);
  for (int kind : {0, 1, 2}) {
    SCOPED_TRACE(kind);
    eprom.ProgramDesc.MemoryKind = kind;
    eprom.ProgramDesc.ProgramAddress = 0x4000;
    eprom.ProgramDesc.ProgramSize = 35;
    eprom.ProgramDesc.ProgramText = hex::FromBytes(program);
    device().WriteAnalysisProgram();
    ASSERT_EQ(device().LastResult().Code, 0) << device().LastResult().Text;
    EXPECT_EQ(controller().ReadMemory(static_cast<sim::TSimMemory>(kind), 0x4000, 35), program);
    eprom.ProgramDesc.ProgramText.clear();
    device().ReadAnalysisProgram();
    ASSERT_EQ(device().LastResult().Code, 0) << device().LastResult().Text;
    EXPECT_EQ(eprom.ProgramDesc.ProgramText, hex::FromBytes(program));
  }
  // IRAM: refused without a request; a failed read keeps the text.
  eprom.ProgramDesc.MemoryKind = 3;
  controller().ClearRequests();
  device().ReadAnalysisProgram();
  EXPECT_EQ(device().LastResult().Code, 10);
  device().WriteAnalysisProgram();
  EXPECT_EQ(device().LastResult().Code, 10);
  EXPECT_TRUE(controller().Requests().empty());
  eprom.ProgramDesc.MemoryKind = 0;
  eprom.ProgramDesc.ProgramText = "AB";
  controller().SetFaults(SilentFaults());
  device().SetTimeOutMs(300);
  device().Transactions = 1;
  device().ReadAnalysisProgram();
  EXPECT_EQ(device().LastResult().Code, 2);
  EXPECT_EQ(eprom.ProgramDesc.ProgramText, "AB");
}

// ------------------------------------------------------- a cleared controller

// What a cleared controller of each edition holds, as the simulator plays it
// (okvsim without --lkx for the LK edition): its own edition's read takes it,
// and so does the program's LKX component from an LK controller, with the
// serial number, address and memory sizes of its header and nothing else.
template <class Device>
void ReadCleared(bool LKXController) {
  testsim::TSimBench<Device> bench;
  sim::RegisterBaseCommands(bench.sim);
  if (LKXController)
    sim::RegisterLKXController(bench.sim);
  else
    sim::RegisterLKController(bench.sim);
  sim::TSimIdentity identity;
  identity.SerialNumber = 0x4321;
  identity.Address = 7;
  identity.EpromKB = LKXController ? 64 : 32;
  bench.sim.WriteMemory(sim::TSimMemory::Config, 0, std::string(sim::kLKXConfigurationSize, '\x77'));
  bench.sim.WriteMemory(sim::TSimMemory::Config, 0, sim::ClearedConfiguration(LKXController, identity));
  bench.device.SetTimeOutMs(sim::kReplyTimeOutMs);
  ASSERT_TRUE(bench.device.SetBlockSize(248));
  bench.device.ReadConfiguration();
  ASSERT_EQ(bench.device.LastResult().Code, 0) << bench.device.LastResult().Text;
  const TOkv33042LKEprom& e = *bench.device.Eprom();
  EXPECT_EQ(e.SerialNumber, 0x4321);
  EXPECT_EQ(e.NetAddress, 7);
  EXPECT_EQ(e.RamSizeKB, identity.RamKB);
  EXPECT_EQ(e.EpromSizeKB, identity.EpromKB);
  EXPECT_EQ(e.FlashSizeKB, identity.FlashKB);
  EXPECT_EQ(e.AdapterCount, 0);
  for (const TDatabaseDesc& d : e.Bases) EXPECT_EQ(d.DatabaseType, kBaseUnused);
}

TEST(ClearedControllerSim, EachEditionsReadTakesWhatTheControllerHolds) {
  {
    SCOPED_TRACE("LK controller, LK read");
    ReadCleared<TOkv33042LK>(false);
  }
  {
    SCOPED_TRACE("LK controller, the program's LKX read");
    ReadCleared<TOkv33042LKX>(false);
  }
  {
    SCOPED_TRACE("LKX controller, the program's LKX read");
    ReadCleared<TOkv33042LKX>(true);
  }
}

}  // namespace
