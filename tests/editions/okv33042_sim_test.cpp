// The base controller against the simulated controller over a pseudo-terminal,
// in the binary framing: memory blocks, logins, retries, and the base commands.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "adapters/series_adapter.h"
#include "common/hex_text.h"
#include "editions/okv33042.h"
#include "controller/sim_fixture.h"
#include "sim/sim_base_commands.h"
#include "sim/sim_binary_framing.h"
#include "controller/moment.h"

namespace {

// The result of ToBytes is dereferenced without a check, so the text must be valid hex with two
// digits to a byte.
std::string Bytes(const std::string& hexText) { return *hex::ToBytes(hexText); }

class BaseControllerSim : public ::testing::Test {
 protected:
  // Both ends have to speak the same framing, so the simulator's framing and the device's protocol
  // flag are set together. The serial number is copied from the simulator because the RAM write
  // command carries a key byte made from it.
  BaseControllerSim() {
    bench.sim.SetFraming(std::make_unique<sim::TSimBinaryFraming>());
    state = sim::RegisterBaseCommands(bench.sim);
    device().SetBinaryProtocol(true);
    device().SetTimeOutMs(sim::kReplyTimeOutMs);
    device().Eprom()->SerialNumber = bench.sim.SerialNumber();
  }
  TOkv33042& device() { return bench.device; }
  sim::TOkvSimulator& controller() { return bench.sim; }

  testsim::TSimBench<TOkv33042> bench;
  // The state behind the simulated base commands, shared with their handlers. The tests hold its
  // Mutex around each access and release it before sending the next command.
  std::shared_ptr<sim::TSimBaseState> state;
};

// Bytes that the framing has to escape or may compress: ESC, SOH, runs of zeros.
std::string AwkwardBytes(size_t n, unsigned seed) {
  // mt19937 gives the same sequence for the same seed on each run, so a failing pattern can be
  // reproduced by its seed.
  std::mt19937 random(seed);
  std::string bytes(n, '\0');
  for (char& c : bytes) {
    // Three of the five picks force a special byte; the other two draw again from the whole range,
    // which may give a special byte as well.
    const unsigned pick = random() % 5;
    c = static_cast<char>(pick == 0 ? 0x1B : pick == 1 ? 0x01 : pick == 2 ? 0x00 : random() % 256);
  }
  return bytes;
}

TEST_F(BaseControllerSim, WritesAndReadsMemoryInBlocks) {
  // With blocks of 32 the 100 bytes go as 32+32+32+4 and the 70 bytes as 32+32+6. That makes seven
  // writes and, later, seven reads: the 14 requests counted below.
  ASSERT_TRUE(device().SetBlockSize(32));
  const std::string ram = AwkwardBytes(100, 1);
  const std::string config = AwkwardBytes(70, 2);

  // The last argument selects the memory: 0 ends up in the simulator's RAM, 2 in its configuration
  // memory. The RAM address is wider than 16 bits, so all three of its bytes are put to use.
  device().WriteData(0x012345, hex::FromBytes(ram), 100, 0);
  ASSERT_EQ(device().LastResult().Code, 0) << device().LastResult().Text;
  device().WriteData(0x0200, hex::FromBytes(config), 70, 2);
  ASSERT_EQ(device().LastResult().Code, 0) << device().LastResult().Text;
  EXPECT_EQ(controller().ReadMemory(sim::TSimMemory::Ram, 0x012345, 100), ram);
  EXPECT_EQ(controller().ReadMemory(sim::TSimMemory::Config, 0x0200, 70), config);

  std::string data;
  device().ReadData(0x012345, 100, 0, data);
  ASSERT_EQ(device().LastResult().Code, 0);
  EXPECT_EQ(data, hex::FromBytes(ram));
  device().ReadData(0x0200, 70, 2, data);
  ASSERT_EQ(device().LastResult().Code, 0);
  EXPECT_EQ(data, hex::FromBytes(config));

  // 4 RAM writes (key byte of the serial number, 3-byte address), 3 writes of
  // the configuration memory, then the same reads.
  const auto requests = controller().Requests();
  ASSERT_EQ(requests.size(), 14u);
  // After the key byte 26 comes the address, low byte first: 0x012345 is sent as 45 23 01, then
  // the count 0x20 = 32.
  EXPECT_EQ(requests[0].CommandHex.substr(0, 12), "EB26452301" "20");
  // The fourth block starts 96 bytes on, at 0x0123A5, and holds the remaining 4 bytes.
  EXPECT_EQ(requests[3].CommandHex.substr(0, 12), "EB26A52301" "04");
  EXPECT_EQ(requests[4].CommandHex.substr(0, 8), "08000220");
  // Configuration addresses have two bytes: the third block starts at 0x0200 + 64 = 0x0240, sent
  // as 40 02, with 6 bytes left.
  EXPECT_EQ(requests[6].CommandHex.substr(0, 8), "08400206");
  // Reading RAM takes command 09 and no key byte, unlike the write through EB.
  EXPECT_EQ(requests[7].CommandHex, "0945230120");
  EXPECT_EQ(requests[11].CommandHex, "07000220");
  EXPECT_EQ(requests[13].CommandHex, "07400206");
}

TEST_F(BaseControllerSim, ReadsAndWritesTheWholeConfiguration) {
  ASSERT_TRUE(device().SetBlockSize(200));
  TOkv33042Eprom source;
  source.SerialNumber = 0x4321;
  for (int i = 0; i < 12; ++i) {
    // Types 1 to 12 are each used once. The net addresses run from 0x1B to 0x26, so the first one
    // is itself the ESC byte, and each adapter gets settings from a seed of its own.
    auto adapter = CreateOlderAdapterOfType(1 + i, &source);
    adapter->NetAddr = static_cast<uint8_t>(0x1B + i);
    adapter->SetSettings(hex::FromBytes(AwkwardBytes(21, 10 + i)));
    source.Adapters.push_back(std::move(adapter));
  }
  source.ModemUsed = true;
  source.ModemInitText = "ATZ\x1B\x01";
  // The image text is hex, so it is turned into bytes before it goes into the simulator's memory.
  const std::string image = source.BuildImageText();
  controller().WriteMemory(sim::TSimMemory::Config, 0, Bytes(image));

  device().KeepLoadedImage = true;
  device().ReadConfiguration();
  ASSERT_EQ(device().LastResult().Code, 0) << device().LastResult().Text;
  EXPECT_EQ(device().LoadedImage, image);
  EXPECT_EQ(device().Eprom()->SerialNumber, 0x4321);
  ASSERT_EQ(device().Eprom()->Adapters.size(), 12u);
  std::string rebuilt;
  // The image is built again from the parsed fields, not from the kept copy. A field that is lost
  // or changed in parsing would show up as a difference here.
  device().BuildImage(rebuilt);
  EXPECT_EQ(rebuilt, image);
  // Rounded up: 4480 bytes in blocks of 200 are 22 full blocks and one of 80, so 23 requests.
  EXPECT_EQ(controller().Requests().size(), (4480u + 199) / 200);

  // Written back after an edit: the controller holds exactly the new image.
  device().Eprom()->GetSeriesAdapter(3)->NetAddr = 99;
  device().Eprom()->NetAddress = 7;
  device().WriteConfiguration();
  ASSERT_EQ(device().LastResult().Code, 0) << device().LastResult().Text;
  device().BuildImage(rebuilt);
  // The whole 4480 bytes are compared, so a block that was skipped or written to the wrong address
  // would be found, not just a wrong edit.
  EXPECT_EQ(hex::FromBytes(controller().ReadMemory(sim::TSimMemory::Config, 0, 4480)), rebuilt);
}

TEST_F(BaseControllerSim, LogsInAtWriteLevelBeforeAWriteCommand) {
  device().SetControllerPassword("1234567");
  std::string data;
  // Reading configuration memory logs in with the first three characters, "123", and leaves
  // LoginState at 3.
  device().ReadData(0x0010, 4, 2, data);  // needs the read level: three characters
  ASSERT_EQ(device().LastResult().Code, 0);
  EXPECT_EQ(device().LoginState(), 3);
  // State 3 is not enough for a write, so a second login with the full password comes first and
  // raises the state to 4.
  device().WriteData(0x0010, "01020304", 4, 2);  // "08" needs the write level: all seven
  ASSERT_EQ(device().LastResult().Code, 0);
  EXPECT_EQ(device().LoginState(), 4);
  device().WriteData(0x0010, "05060708", 4, 2);  // already logged in for writing
  ASSERT_EQ(device().LastResult().Code, 0);
  device().ReadClock();  // needs no login at all
  ASSERT_EQ(device().LastResult().Code, 0);

  EXPECT_EQ(controller().Logins(), (std::vector<std::string>{"123", "1234567"}));
  // FF is the login. It stands before the read and before the first write; the second write and
  // the clock read follow without one.
  EXPECT_EQ(testsim::RequestCodes(controller()), (std::vector<std::string>{"FF", "07", "FF", "08", "08", "01"}));
  EXPECT_EQ(controller().ReadMemory(sim::TSimMemory::Config, 0x0010, 4), Bytes("05060708"));
}

TEST_F(BaseControllerSim, FactoryPasswordNeedsNoLogin) {
  // With the default password set, the same write that needs a login in the test above goes out
  // directly.
  device().SetControllerPassword(DefaultControllerPassword());
  device().WriteData(0x0010, "01020304", 4, 2);
  ASSERT_EQ(device().LastResult().Code, 0);
  EXPECT_TRUE(controller().Logins().empty());
}

TEST_F(BaseControllerSim, RetriesAfterADroppedReply) {
  int seen = 0;
  // The lost answer is waited out briefly; the repeat's is waited for as usual.
  device().SetTimeOutMs(300);
  controller().RegisterCommand(0x07, [&](sim::TOkvSimulator& sim, const sim::TSimRequest& r) {
    // The time-out is raised from inside the handler, while the device is still waiting for the
    // first answer, so the longer wait applies from the repeat on.
    if (seen++ == 0) {
      device().SetTimeOutMs(sim::kReplyTimeOutMs);
      // The third field is Silent: the request is recorded, but nothing is sent back.
      return sim::TSimReply{0, {}, true};  // the first answer is lost
    }
    // The address comes low byte first. The casts to uint8_t keep a byte of 0x80 or more from
    // being sign-extended where char is signed. Here the bytes 40 00 give 0x40.
    const uint32_t address = static_cast<uint8_t>(r.Command[1]) | static_cast<uint8_t>(r.Command[2]) << 8;
    const size_t count = static_cast<uint8_t>(r.Command[3]);
    // A read answer starts with the number of bytes, followed by the bytes themselves.
    return sim::TSimReply{0, std::string(1, static_cast<char>(count)) + sim.ReadMemory(sim::TSimMemory::Config, address, count), false};
  });
  controller().WriteMemory(sim::TSimMemory::Config, 0x40, Bytes("1B0000000102"));
  std::string data;
  device().ReadData(0x40, 6, 2, data);
  ASSERT_EQ(device().LastResult().Code, 0) << device().LastResult().Text;
  EXPECT_EQ(data, "1B0000000102");
  // Attempts count from 0, so 1 means that the second one was answered.
  EXPECT_EQ(device().LastAttempt(), 1);
  const auto requests = controller().Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].CommandHex, requests[1].CommandHex);
  EXPECT_EQ(requests[0].Sender, requests[1].Sender) << "the attempts of one request carry one id";
}

// Every request that ends moves the sender id once, however it ended:
// answered, refused, unanswered, sent without a wait, stopped, or a login
// that went unanswered before its command. The late answers of all of them,
// sent just in front of the last command's answer, are no answer to it.
TEST_F(BaseControllerSim, EveryRequestThatEndsMovesTheSenderIdOnce) {
  {
    std::lock_guard lock(state->Mutex);
    state->SelfTestByte = 0x85;
  }
  // Command Code answered late: its answer is kept back until the last command.
  const auto late = [this](uint8_t Code, sim::TOkvSimulator::THandler Real, bool Stop) {
    // The real handler is captured by value, so it can still be called after this registration has
    // replaced it.
    controller().RegisterCommand(Code, [this, Real, Stop](sim::TOkvSimulator& s, const sim::TSimRequest& r) {
      sim::TSimReply reply = Real(s, r);
      // A silent reply would leave nothing to hold back, so it is replaced by an empty answer with
      // status 0.
      if (reply.Silent) reply = sim::TSimReply{};  // "FE": a controller that answers it after all
      // The held frame carries the sender id of its own request. That id is what tells it apart
      // from the answer to the last command.
      s.HoldBack(s.FrameReply(r.Sender, s.Address(), reply.Status, reply.Data));
      // The stop arrives while the request is still waiting for its answer, which gives the code 6
      // expected below.
      if (Stop) device().Abort();
      return sim::TSimReply{0, {}, true};
    });
  };
  // Fetched once, before the first replacement, so both later uses wrap the real clock handler and
  // not an earlier wrapper.
  const auto clock = controller().Handler(0x01);

  device().Execute("01", TReplyForm::Data(6), 1, 1);
  EXPECT_EQ(device().LastResult().Code, 0);
  sim::TSimFaults refused;
  refused.Status = 2;
  controller().SetFaults(refused);
  device().Execute("01", TReplyForm::Data(6), 1, 1);
  // A status from the controller is reported as 100 plus the status: 2 becomes 102 here, and a
  // missing archive record gives 104 in a later test.
  EXPECT_EQ(device().LastResult().Code, 102);
  controller().SetFaults(sim::TSimFaults{});
  device().SetTimeOutMs(200);  // for the answers that stay away
  late(0x01, clock, false);
  device().Execute("01", TReplyForm::Data(6), 1, 1);
  EXPECT_EQ(device().LastResult().Code, 2);
  late(0xFE, controller().Handler(0xFE), false);
  device().SendFECommand();
  // FE is sent without waiting for an answer, so the silence counts as success, where the clock
  // request above ended with code 2.
  EXPECT_EQ(device().LastResult().Code, 0);
  late(0x01, clock, true);
  device().Execute("01", TReplyForm::Data(6), 1, 1);
  EXPECT_EQ(device().LastResult().Code, 6);
  late(0xFF, controller().Handler(0xFF), false);
  const auto selfTest = controller().Handler(0x0C);
  controller().RegisterCommand(0x0C, [selfTest](sim::TOkvSimulator& s, const sim::TSimRequest& r) {
    // The held frames are released before the handler returns its own reply, so they arrive in
    // front of it and the device has to pass over them.
    s.ReleaseHeld();
    return selfTest(s, r);
  });
  device().SetControllerPassword("1234567");  // "0C" needs a login first
  // The wait for the login is 200 ms and the one for the command up to 50 * 200 ms = 10 s. The
  // unanswered login does not stop the command from being sent.
  device().Execute("0C", TReplyForm::Data(1), 50, 1);  // the login waits one time-out, the command fifty
  EXPECT_EQ(device().LastResult().Code, 0) << device().LastResult().Text;
  // The status byte 00 comes first, then the self-test byte 85.
  EXPECT_EQ(device().ReplyText(), "0085");

  EXPECT_EQ(testsim::RequestCodes(controller()), (std::vector<std::string>{"01", "01", "01", "FE", "01", "FF", "0C"}));
  const auto requests = controller().Requests();
  // The id runs from 0 to 4 and then starts again, so the seven requests carry 0, 1, 2, 3, 4, 0,
  // 1. The login takes an id of its own.
  for (size_t k = 0; k < requests.size(); ++k) EXPECT_EQ(requests[k].Sender, k % 5) << k;
  EXPECT_EQ(controller().HeldBytes(), 0u) << "the late answers went out";
}

TEST_F(BaseControllerSim, ReplyWithBadCheckIsRetried) {
  sim::TSimFaults faults;
  faults.WrongChecksum = true;
  controller().SetFaults(faults);
  device().SetTimeOutMs(300);  // a refused reply is waited out as none
  device().ReadClock();
  // A reply with a bad checksum ends in the same code 2 as no reply at all, after three attempts.
  EXPECT_EQ(device().LastResult().Code, 2);
  EXPECT_EQ(controller().Requests().size(), 3u);
}

TEST_F(BaseControllerSim, ThreeWrongCountsFailTheBlock) {
  controller().RegisterCommand(0x07, [](sim::TOkvSimulator&, const sim::TSimRequest& r) {
    const size_t count = static_cast<uint8_t>(r.Command[3]);
    // The count byte promises one byte more than is sent: 65 in front of 64 bytes. The frame
    // itself is sound, so it is the length check of the block that has to refuse it.
    return sim::TSimReply{0, std::string(1, static_cast<char>(count + 1)) + std::string(count, 'x'), false};
  });
  // Filled beforehand to show that a failed read empties the caller's string and does not leave
  // old data in it.
  std::string data = "stale";
  device().ReadData(0, 64, 2, data);
  EXPECT_EQ(device().LastResult().Code, 25);
  EXPECT_EQ(device().LastResult().Text, "неправильная длина ответа");
  EXPECT_EQ(data, "");
  EXPECT_EQ(controller().Requests().size(), 3u) << "three tries of the first block, nothing after it";
}

TEST_F(BaseControllerSim, ClockWithAnInjectedNow) {
  EXPECT_DOUBLE_EQ(device().ReadClock(), Moment(2024, 6, 15, 12, 30));

  device().SetClock(Moment(2025, 1, 2, 3, 4, 5));
  ASSERT_EQ(device().LastResult().Code, 0);
  {
    std::lock_guard lock(state->Mutex);
    // The order is second, minute, hour, day, month and two-digit year, with the decimal digits
    // written as hex digits: 03:04:05 on 2 January 2025 is 05 04 03 02 01 25.
    EXPECT_EQ(hex::FromBytes(state->Clock), "050403020125");
  }

  // Each reading of "now" moves it on by three seconds: the round trip is
  // three seconds, and two thirds of it are added to the controller's time.
  TDateTime now = Moment(2025, 1, 1, 0, 0);
  device().NowFunc = [&now] { return now += 3 * kOneSecond; };
  TDateTime delay = 0;
  const TDateTime compensated = device().ReadClockCompensated(delay);
  ASSERT_EQ(device().LastResult().Code, 0);
  EXPECT_NEAR(delay, 3 * kOneSecond, 1e-9);
  // The controller still holds 03:04:05, and two thirds of the three seconds bring it to 03:04:07.
  EXPECT_NEAR(compensated, Moment(2025, 1, 2, 3, 4, 7), 1e-9);

  {
    std::lock_guard lock(state->Mutex);
    // In the byte order checked above these are second 00 and minute 30, then 61 in the hour's
    // place, so no time can be decoded.
    state->Clock = Bytes("00306115062" "4");  // minute 61
  }
  // A clock that cannot be decoded gives 0 as well as an error, so callers have to look at
  // LastResult to tell why.
  EXPECT_EQ(device().ReadClock(), 0);
  EXPECT_EQ(device().LastResult().Code, 1);
  EXPECT_EQ(device().LastResult().Text, "некорректное время");
  device().ReadClockCompensated(delay);
  // The two reading methods set texts of their own that differ by a letter, and both are compared
  // exactly.
  EXPECT_EQ(device().LastResult().Text, "некоррекное время");
}

TEST_F(BaseControllerSim, SetClockAlignedTable) {
  struct Row {
    const char* name;
    int pollsPerHour;
    TDateTime now;
    TDateTime reference;
    // True when "now" is past the boundary and is set unchanged. False when it is still before it:
    // the clock is then set to one second after the boundary, as 9:55 becomes 10:00:01.
    bool result;
    const char* clock;  // what the controller was set to
  };
  const Row rows[] = {
      // 4 polls an hour: the boundary before 10:07 is 10:00
      {"PastTheBoundary", 4, Moment(2024, 5, 6, 10, 20, 7), Moment(2024, 5, 6, 10, 7), true, "072010060524"},
      {"BeforeTheBoundary", 4, Moment(2024, 5, 6, 9, 55), Moment(2024, 5, 6, 10, 7), false, "010010060524"},
      // table 08:00, 10:30, 09:00: the last entry in table order before 10:45 is 09:00
      {"PollTable", 0, Moment(2024, 5, 6, 8, 50), Moment(2024, 5, 6, 10, 45), false, "010009060524"},
  };
  for (const Row& row : rows) {
    TOkv33042Eprom* e = device().Eprom();
    // A value of 0 makes the table of poll times decide; with 4 the table is filled as well but
    // has no effect on the expected result.
    e->PollsPerHour = static_cast<uint8_t>(row.pollsPerHour);
    e->PollTimes = {};
    e->PollTimes[0] = *TryEncodeTime(8, 0, 0, 0);
    e->PollTimes[1] = *TryEncodeTime(10, 30, 0, 0);
    e->PollTimes[2] = *TryEncodeTime(9, 0, 0, 0);
    e->PollTimes[3] = -1.0;  // undecodable entries take no part
    const TDateTime now = row.now;
    // Captured by value: the time stands still during the call, and the function stays valid in
    // the device after this pass of the loop.
    device().NowFunc = [now] { return now; };
    EXPECT_EQ(device().SetClockAligned(0, row.reference), row.result) << row.name;
    std::lock_guard lock(state->Mutex);
    EXPECT_EQ(hex::FromBytes(state->Clock), row.clock) << row.name;
  }
}

TEST_F(BaseControllerSim, ReadsTheVersion) {
  controller().SetVersionText("23.05a");
  TVersion version;
  device().ReadVersion(version);
  ASSERT_EQ(device().LastResult().Code, 0);
  EXPECT_EQ(version, (TVersion{"23.05a", 23, 5, "a"}));

  controller().SetVersionText("ab.cde");
  device().ReadVersion(version);
  EXPECT_EQ(device().LastResult().Code, 1);
  EXPECT_EQ(device().LastResult().Text, "некорректная версия");
  // A version that cannot be parsed resets the caller's object, which still held 23.05a from the
  // first read.
  EXPECT_EQ(version, TVersion{});
}

TEST_F(BaseControllerSim, ReadsAnArchiveRecordInBlocks) {
  TOkv33042Eprom* e = device().Eprom();
  auto first = CreateOlderAdapterOfType(1, e);
  first->ParamCount = 0;  // two rows of the test's own in place of the type's
  first->AppendParameter(TParameterRow{.Name = "A", .Code = "AA", .Encoding = 1, .Size = 2, .Selected = 1,
                                       .VarType = var_type::Double});
  first->AppendParameter(TParameterRow{.Name = "B", .Code = "BB", .Encoding = 1, .Size = 1, .Selected = 0});
  e->Adapters.push_back(std::move(first));
  e->Adapters.push_back(CreateOlderAdapterOfType(2, e));
  // Five bytes of date and time, one of status, one with the valid flags, two for parameter A and
  // one checksum make 10. Parameter B is not selected and takes no room, and the second adapter
  // adds nothing.
  ASSERT_EQ(e->GetRecordSize(), 10);
  ASSERT_TRUE(device().SetBlockSize(3));
  // date 2024-06-15 12:30, status 5, adapter 0 valid, value 0x1234, checksum
  std::string record = Bytes("240615123005013412");
  unsigned sum = 0;
  // The loop variable is unsigned so that bytes of 0x80 and above are added as positive numbers.
  for (unsigned char c : record) sum += c;
  // The checksum brings the sum of the whole record to 255 modulo 256. Here the nine bytes add up
  // to 205, so it is 50, or 0x32.
  record += static_cast<char>(255 - sum % 256);
  {
    std::lock_guard lock(state->Mutex);
    state->Records[7] = record;
    std::string broken = record;
    // One flipped bit in the checksum leaves the content itself readable, so the refusal can only
    // come from the check.
    broken.back() ^= 1;
    state->Records[8] = broken;
  }

  auto parsed = device().ReadRecord(7);
  ASSERT_EQ(device().LastResult().Code, 0) << device().LastResult().Text;
  ASSERT_NE(parsed, nullptr);
  EXPECT_EQ(parsed->Number, 7);
  EXPECT_DOUBLE_EQ(parsed->DateTime, Moment(2024, 6, 15, 12, 30));
  EXPECT_EQ(parsed->Status, 5);
  ASSERT_EQ(parsed->GetCount(), 2);
  ASSERT_NE(parsed->GetBlock(0), nullptr);
  EXPECT_EQ(parsed->GetBlock(0)->Status, 1);
  EXPECT_DOUBLE_EQ(static_cast<double>(parsed->GetBlock(0)->Values.at(0).Value.AsNumber()), 0x1234);
  EXPECT_EQ(parsed->GetBlock(1)->Status, 0);
  std::vector<std::string> commands;
  for (const auto& r : controller().Requests()) commands.push_back(r.CommandHex);
  // Each request holds the record number and the offset, both low byte first, and the count. The
  // offsets are 0, 3, 6 and 9, and the last block has the one byte left of 10.
  EXPECT_EQ(commands, (std::vector<std::string>{"050700000003", "050700030003", "050700060003", "050700090001"}));

  parsed = device().ReadRecord(8);
  // A bad checksum still returns a record object, just without blocks, while a refused read
  // returns null. Callers have to handle both.
  EXPECT_EQ(device().LastResult().Code, 201);
  ASSERT_NE(parsed, nullptr);
  EXPECT_EQ(parsed->GetBlock(0), nullptr) << "no values from a record with a bad checksum";

  parsed = device().ReadRecord(9);  // the controller has no such record
  EXPECT_EQ(device().LastResult().Code, 104);
  EXPECT_EQ(parsed, nullptr);
}

TEST_F(BaseControllerSim, RecordNumbersAndSearch) {
  {
    std::lock_guard lock(state->Mutex);
    state->CurrentRecord = 17;
    state->MaxRecords = 100;
    state->FoundRecord = 321;
  }
  EXPECT_EQ(device().ReadCurrentRecordNumber(), 17);
  // The result is one less than the number the controller reports: 100 gives 99.
  EXPECT_EQ(device().ReadMaxRecordCount(), 99);
  EXPECT_EQ(device().FindRecordByDate(Moment(2024, 6, 15, 12, 30)), 321);
  // A date of 0 gives -1 without asking the controller: the list of requests below has a single
  // 0D.
  EXPECT_EQ(device().FindRecordByDate(0), -1);
  device().Eprom()->ArchiveRecordCount = 50;
  TDatabaseInfo info;
  device().GetArchiveInfo(3, info);
  EXPECT_EQ(info.StartAddress, 5632);
  EXPECT_EQ(info.CurrentRecord, 17);
  EXPECT_EQ(info.RecordCount, 50);
  // Without adapters a record takes 7 bytes, as date, status and checksum do in the record test
  // above, so 50 records take 350.
  EXPECT_EQ(info.TotalSize, 7 * 50);
  std::lock_guard lock(state->Mutex);
  // After the leading 06 come six bytes with the year first: 24 06 15 12 30 00. The clock commands
  // use the opposite order.
  EXPECT_EQ(hex::FromBytes(state->LastSearch), "06240615123000");
  EXPECT_EQ(testsim::RequestCodes(controller()), (std::vector<std::string>{"03", "04", "0D", "03"}));
}

TEST_F(BaseControllerSim, SelfTestAndFE) {
  {
    std::lock_guard lock(state->Mutex);
    state->SelfTestByte = 0x85;
  }
  device().StartSelfTest();
  ASSERT_EQ(device().LastResult().Code, 0);
  TLKSelfTestResult result;
  // Set to true throughout so that entries the read should clear are seen to change.
  result.fill(true);
  device().ReadSelfTestResult(result);
  TLKSelfTestResult expected{};
  // Bits 0, 2 and 7 of 0x85 are set, yet just entries 1 and 3 are expected, so the entries are not
  // numbered like the bits.
  expected[1] = true;
  expected[3] = true;
  EXPECT_EQ(result, expected);

  device().SendFECommand();
  EXPECT_EQ(device().LastResult().Code, 0);
  EXPECT_FALSE(device().StopAfterSend);
  // FE returns without an answer, so the simulator may not have received it yet. Waiting for the
  // third request keeps the check of FeCount from running too early.
  ASSERT_TRUE(testsim::WaitForRequests(controller(), 3));
  std::lock_guard lock(state->Mutex);
  EXPECT_EQ(state->SelfTestsStarted, 1);
  EXPECT_EQ(state->FeCount, 1);
}

TEST_F(BaseControllerSim, TransitExchange) {
  {
    std::lock_guard lock(state->Mutex);
    state->TransitStatus = 7;
    // The length is given explicitly because the zero bytes would otherwise end the string after
    // the first character.
    state->TransitAnswer = std::string("\x1B\x00\x00xyz", 6);
  }
  TTransitCmdResult result;
  device().TransitExchange(2, 9600, 12345, 1, 3000, 0x0D, 64, "AB\x1B", result);
  ASSERT_EQ(result.Result.Code, 0) << result.Result.Text;
  EXPECT_EQ(result.Status, 7);
  EXPECT_EQ(result.Data, std::string("\x1B\x00\x00xyz", 6));
  {
    std::lock_guard lock(state->Mutex);
    // channel, speed code of 9600, 0 for a rate not in the table, parity, 3000 ms / 50, separator, buffer, length
    EXPECT_EQ(hex::FromBytes(state->LastTransit), "02030001" "3C0D4003" "41421B");
  }
  // The length travels in one byte, so 256 bytes cannot be described. The call fails with code 10
  // before sending, and the request count stays at 1.
  device().TransitExchange(2, 9600, 9600, 0, 1000, 0, 0, std::string(256, 'x'), result);
  EXPECT_EQ(result.Result.Code, 10);
  EXPECT_EQ(controller().Requests().size(), 1u);
}

TEST_F(BaseControllerSim, PollsAnAdapter) {
  TOkv33042Eprom* e = device().Eprom();
  auto adapter = CreateOlderAdapterOfType(1, e);
  adapter->AppendParameter(TParameterRow{.Name = "A", .Code = "AA", .Encoding = 1, .Offset = 0, .Size = 2,
                                         .Selected = 1, .VarType = var_type::Double});
  adapter->UpdateCaption();
  e->Adapters.push_back(std::move(adapter));
  {
    std::lock_guard lock(state->Mutex);
    state->PollAnswers[0] = Bytes("AA341200");  // first byte, the value, the adapter's status
  }
  std::vector<std::string> actions;
  device().OnAction = [&actions](TCustomDevice*, uint8_t, const std::string& text, int, uint8_t) {
    actions.push_back(text);
  };
  // Kept for comparison: the time-out has to be the same after the poll as it was before.
  const int timeOut = device().TimeOutMs();
  auto block = device().PollAdapter(0);
  ASSERT_EQ(device().LastResult().Code, 0) << device().LastResult().Text;
  ASSERT_NE(block, nullptr);
  EXPECT_DOUBLE_EQ(static_cast<double>(block->Values.at(0).Value.AsNumber()), 0x1234);
  EXPECT_EQ(device().TimeOutMs(), timeOut);
  EXPECT_EQ(actions, std::vector<std::string>{"Опрос внешнего устройства"});
  EXPECT_EQ(device().ActionText, "Опрос прибора #0 (" + e->GetAdapter(0)->Caption() + ")");

  // Polling with a parameter selection goes out as command 2A, the plain poll as 06.
  block = device().PollAdapterParameters(0, "", 1);
  ASSERT_EQ(device().LastResult().Code, 0);
  EXPECT_NE(block, nullptr);

  // The index is checked against the configuration first, so no request is sent for the missing
  // adapter.
  block = device().PollAdapter(1);  // no adapter there
  EXPECT_EQ(device().LastResult().Code, 204);
  EXPECT_EQ(device().LastResult().Text, "Конфигурация неверная!");
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(testsim::RequestCodes(controller()), (std::vector<std::string>{"06", "2A"}));
}

TEST_F(BaseControllerSim, EarlyTransitions) {
  // Three bytes for each transition: month, day and hour, summer first. 03 25 02 is 25 March at
  // 2:00; the year is not stored and reads back as 2000.
  controller().WriteMemory(sim::TSimMemory::Config, 0x0100, Bytes("032502103103"));
  ASSERT_TRUE(device().ReadEarlyTransitions(0x0100));
  EXPECT_DOUBLE_EQ(device().Eprom()->SummerTime, Moment(2000, 3, 25, 2, 0));
  EXPECT_DOUBLE_EQ(device().Eprom()->WinterTime, Moment(2000, 10, 31, 3, 0));

  // Month 13 marks a transition that is not set, while an impossible date such as 30 February
  // falls back to the default.
  controller().WriteMemory(sim::TSimMemory::Config, 0x0100, Bytes("131313023002"));
  ASSERT_TRUE(device().ReadEarlyTransitions(0x0100));
  EXPECT_DOUBLE_EQ(device().Eprom()->SummerTime, 0) << "month 13: no transition";
  EXPECT_DOUBLE_EQ(device().Eprom()->WinterTime, Moment(2000, 10, 25, 3, 0)) << "30 February: the default";

  device().Eprom()->SummerTime = 0;
  device().Eprom()->WinterTime = Moment(2011, 11, 6, 4, 0);
  ASSERT_TRUE(device().WriteEarlyTransitions(0x0200));
  // The unset summer transition is written with month 13, as 13 01 00, which lets the next read
  // tell it from a damaged one. The year 2011 is dropped from the other.
  EXPECT_EQ(hex::FromBytes(controller().ReadMemory(sim::TSimMemory::Config, 0x0200, 6)), "130100110604");
  ASSERT_TRUE(device().ReadEarlyTransitions(0x0200));
  EXPECT_DOUBLE_EQ(device().Eprom()->SummerTime, 0) << "an unset transition stays unset";

  // The summer transition was 0 after the read before, so the date expected now can only come from
  // the fallback.
  controller().WriteMemory(sim::TSimMemory::Config, 0x0100, Bytes("142502103103"));
  ASSERT_TRUE(device().ReadEarlyTransitions(0x0100));
  EXPECT_DOUBLE_EQ(device().Eprom()->SummerTime, Moment(2000, 3, 25, 2, 0)) << "month 14: the default";
}

TEST_F(BaseControllerSim, PasswordNeverReachesObservers) {
  // The same password is set on both sides, so the login succeeds and its packets really carry the
  // password past the observer.
  controller().SetPassword("7654321");
  device().SetControllerPassword("7654321");
  std::vector<std::string> seen;
  device().OnSendPacket = [&seen](TCustomDevice*, const std::string& packet, const std::string& data) {
    seen.push_back(packet);
    seen.push_back(data);
  };
  ASSERT_TRUE(device().EnterServiceMode());
  EXPECT_TRUE(controller().ServiceMode());
  // Without any observed packets the loop below would pass without checking anything.
  ASSERT_FALSE(seen.empty());
  for (const std::string& text : seen) {
    EXPECT_EQ(text.find("7654321"), std::string::npos);
    // The same seven characters as hex of their ASCII codes, in case an observer is handed the
    // bytes as hex text.
    EXPECT_EQ(text.find("37363534333231"), std::string::npos);
  }
}

TEST_F(BaseControllerSim, SameCommandsInTheAsciiFraming) {
  // The fixture starts in the binary framing, so both sides are switched before the first request.
  controller().SetFraming(std::make_unique<sim::TSimAsciiFraming>());
  device().SetBinaryProtocol(false);
  device().WriteData(0x0300, "1B0001", 3, 2);
  ASSERT_EQ(device().LastResult().Code, 0);
  std::string data;
  device().ReadData(0x0300, 3, 2, data);
  ASSERT_EQ(device().LastResult().Code, 0);
  EXPECT_EQ(data, "1B0001");
  EXPECT_DOUBLE_EQ(device().ReadClock(), Moment(2024, 6, 15, 12, 30));
}

// ------------------------------------------------------------------ .map files

class MapFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests that run at the same time out of each other's
    // folders.
    dir = std::filesystem::temp_directory_path() / ("okv-map-" + std::to_string(getpid()) + "-" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string Path(const char* name) const { return (dir / name).string(); }
  static void WriteRaw(const std::string& path, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the file is complete when the
    // function returns. Binary mode keeps line-end bytes unchanged.
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string Build(TOkv33042& c) {
    std::string image;
    c.BuildImage(image);
    return image;
  }
  std::filesystem::path dir;
};

TEST_F(MapFile, SaveAndLoad) {
  TOkv33042 source;
  source.Eprom()->SerialNumber = 0xBEEF;
  source.Eprom()->Adapters.push_back(CreateOlderAdapterOfType(5, source.Eprom()));
  source.SaveImageToFile(Path("a.map"));
  ASSERT_EQ(source.LastResult().Code, 0);
  // The file holds the raw bytes of the image, half the length of its hex text.
  EXPECT_EQ(std::filesystem::file_size(Path("a.map")), 4480u);

  TOkv33042 target;
  target.KeepLoadedImage = true;
  target.LoadImageFromFile(Path("a.map"));
  ASSERT_EQ(target.LastResult().Code, 0) << target.LastResult().Text;
  EXPECT_EQ(Build(target), Build(source));
  EXPECT_EQ(target.LoadedImage, Build(source));

  // A longer file: only the image is read.
  std::string longer = Bytes(Build(source)) + std::string(100, '\x55');
  WriteRaw(Path("long.map"), longer);
  TOkv33042 third;
  third.LoadImageFromFile(Path("long.map"));
  EXPECT_EQ(third.LastResult().Code, 0);
  EXPECT_EQ(Build(third), Build(source));
}

TEST_F(MapFile, BadFilesLeaveTheImageAsItWas) {
  TOkv33042 source;
  source.Eprom()->SerialNumber = 0x1111;
  source.SaveImageToFile(Path("good.map"));
  std::string content = Bytes(Build(source));
  WriteRaw(Path("short.map"), content.substr(0, 4000));
  std::string damaged = content;
  // A single bit is flipped and the size stays right, so this file gets past the size check and
  // fails on the checksum.
  damaged[255] ^= 0x40;
  WriteRaw(Path("damaged.map"), damaged);
  WriteRaw(Path("empty.map"), "");

  struct Bad {
    const char* file;
    const char* text;
  };
  for (const Bad& bad : {Bad{"missing.map", "Ошибка чтения файла!"}, Bad{"short.map", "Неверный размер конфигурации"},
                         Bad{"empty.map", "Неверный размер конфигурации"},
                         Bad{"damaged.map", "Неверная контрольная сумма конфигурации"}}) {
    TOkv33042 target;
    target.KeepLoadedImage = true;
    // Each case starts from a good image that differs from a new object's, so both a half-applied
    // load and a reset to defaults would be noticed.
    target.LoadImageFromFile(Path("good.map"));
    ASSERT_EQ(target.LastResult().Code, 0);
    const std::string before = Build(target);
    target.LoadImageFromFile(Path(bad.file));
    EXPECT_EQ(target.LastResult().Code, 1) << bad.file;
    EXPECT_EQ(target.LastResult().Text, bad.text) << bad.file;
    EXPECT_EQ(Build(target), before) << bad.file;
    EXPECT_EQ(target.LoadedImage, before) << bad.file;
  }
}

TEST_F(MapFile, FailedSaveKeepsTheOldFile) {
  TOkv33042 c;
  c.SaveImageToFile(Path("no-such-folder/x.map"));
  EXPECT_EQ(c.LastResult().Code, 1);
  EXPECT_EQ(c.LastResult().Text, "Ошибка записи в файл!");

  WriteRaw(Path("old.map"), "old");
  // The folder loses its write permission but old.map itself does not. Writing into the old file
  // directly would therefore still succeed; the expected error shows that saving needs to create a
  // new entry in the folder.
  std::filesystem::permissions(dir, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  c.SaveImageToFile(Path("old.map"));
  // Restored before any check, so that the folder can be listed here and removed in TearDown
  // whatever the result.
  std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
  // Permission bits do not hold root back, so under root the save may succeed and the old content
  // is not checked.
  if (geteuid() != 0) {
    EXPECT_EQ(c.LastResult().Code, 1);
    std::ifstream in(Path("old.map"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1) << "no temporary file left";
}

// ------------------------------------------------------------ access levels

struct AccessRow {
  const char* command;
  // 1 and 2 mean that a login for reading or for writing is due; 3 and 4 mean that it was done, as
  // the login test above shows.
  uint8_t before;
  uint8_t after;  // LoginState after the check before sending
};

class AccessLevels : public ::testing::TestWithParam<AccessRow> {};

TEST_P(AccessLevels, DecideTheLogin) {
  const AccessRow& row = GetParam();
  TOkv33042 c;  // no port: the transaction fails after its checks
  c.SetControllerPassword("1234567");
  c.SetLoginState(row.before);
  // Without a port no login can be completed, so the state stays where the check before sending
  // left it.
  c.Execute(row.command, TReplyForm::Any("only the checks before the send matter"), 1, 1);
  EXPECT_EQ(c.LoginState(), row.after);
}

// A read login does not cover writing, so "08" goes from 3 to 2, but a write login covers reading,
// so "09" stays at 4. Commands that need no login leave the state alone, even a pending 1.
INSTANTIATE_TEST_SUITE_P(
    Table, AccessLevels,
    ::testing::Values(AccessRow{"01", 0, 0}, AccessRow{"0F", 0, 0}, AccessRow{"98", 1, 1}, AccessRow{"FE", 0, 0},
                      AccessRow{"FF", 0, 0},
                      // write level
                      AccessRow{"02", 0, 2}, AccessRow{"08", 3, 2}, AccessRow{"08", 4, 4}, AccessRow{"0E", 1, 2},
                      AccessRow{"19", 0, 2}, AccessRow{"1B", 3, 2}, AccessRow{"1C", 3, 2}, AccessRow{"22", 0, 2},
                      AccessRow{"99", 0, 2}, AccessRow{"EB", 3, 2}, AccessRow{"FA", 0, 2},
                      // read level
                      AccessRow{"07", 0, 1}, AccessRow{"07", 2, 1}, AccessRow{"07", 3, 3}, AccessRow{"09", 4, 4},
                      AccessRow{"05", 0, 1}, AccessRow{"2A", 0, 1}));

}  // namespace
