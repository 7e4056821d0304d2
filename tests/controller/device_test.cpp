// The transaction engine against the simulated controller over a pseudo-terminal.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include "controller/sim_fixture.h"
#include "controller/user_interface.h"
#include "link/port_advice.h"
#include "link/socket_port.h"

using namespace testsim;
using sim::TSimFaults;
using sim::TSimMemory;
using sim::TSimReply;
using sim::TSimRequest;

namespace {

// Every test that sets the pump hook removes it again.
struct PumpHookGuard {
  explicit PumpHookGuard(std::function<void()> hook) { SetTransactionPumpHook(std::move(hook)); }
  ~PumpHookGuard() { SetTransactionPumpHook(nullptr); }
};

TEST(DeviceDefaults, FreshDeviceIsPendingWithTheUsualSettings) {
  TTestOkv device;
  EXPECT_EQ(device.LastResult(), (TResultCode{3, ""}));
  EXPECT_EQ(device.TimeOut(), 5);
  EXPECT_EQ(device.Transactions, 20);
  EXPECT_EQ(device.BlockSize(), 32);
  EXPECT_FALSE(device.Busy());
}

TEST(DeviceSettings, TimeOutRoundsMillisecondsUpToSeconds) {
  TTestOkv device;
  device.SetTimeOutMs(1500);
  EXPECT_EQ(device.TimeOut(), 2);
  device.SetTimeOut(3);
  EXPECT_EQ(device.TimeOutMs(), 3000);
}

TEST(DeviceSettings, BlockSizeOutsideOneByteCountIsRefused) {
  TTestOkv device;
  for (int bad : {0, 256, -1, 1000}) {
    EXPECT_FALSE(device.SetBlockSize(bad)) << bad;
    EXPECT_EQ(device.BlockSize(), 32);
  }
  EXPECT_TRUE(device.SetBlockSize(255));
  EXPECT_TRUE(device.SetBlockSize(1));
  EXPECT_EQ(device.BlockSize(), 1);
}

TEST(DeviceExecute, VersionExchangeSucceeds) {
  TSimBench<> b;
  b.sim.SetVersionText("23.05a");
  b.device.Execute("0A", 1, 3);
  EXPECT_EQ(b.device.LastResult(), (TResultCode{0, "OK"}));
  EXPECT_EQ(b.device.ReplyText(), "00" + hex::FromBytes("23.05a"));
  EXPECT_EQ(b.device.ReplyData(), b.device.ReplyText());
  EXPECT_FALSE(b.device.Busy());
}

TEST(DeviceExecute, AttemptsCountIncludesTheFirstAndZeroStillMakesOne) {
  for (auto [attempts, expected] : {std::pair{0, 1}, {1, 1}, {3, 3}}) {
    TSimBench<> b;
    b.DriveClock();
    b.device.SetTimeOutMs(100);
    TSimFaults f;
    f.Silent = true;
    b.sim.SetFaults(f);
    b.device.Execute("0A", 1, static_cast<uint16_t>(attempts));
    EXPECT_EQ(b.device.LastResult(), (TResultCode{2, "нет ответа от устройства"})) << attempts;
    EXPECT_EQ(b.sim.Requests().size(), static_cast<size_t>(expected)) << attempts;
    EXPECT_EQ(b.device.LastAttempt(), expected - 1);
  }
}

// A reply that is in when the wait for it runs out is the attempt's: on a
// busy machine the waiting thread may wake long after the reader took it.
// The wait's clock stands still until the reply has reached the device, and
// then reads the whole time-out and more gone.
TEST(DeviceExecute, AReplyInWhenTheWaitRunsOutIsTaken) {
  TSimBench<> b;
  b.device.SetTimeOutMs(200);
  TPortLink after;  // after the device's own link: what it saw, the device has handled
  std::atomic<size_t> sent{0}, received{0};
  after.OnSendData = [&](const std::string& Data) { sent += Data.size(); };
  after.OnReceiveData = [&](const std::string& Data) { received += Data.size(); };
  after.SetPort(&b.port);
  const auto start = std::chrono::steady_clock::now();
  int looksAfterSend = 0;
  b.device.WaitClock = [&] {
    // The first look after the request went out starts the reply's wait.
    if (sent.load() == 0 || looksAfterSend++ == 0) return start;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (received.load() == 0 && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return start + std::chrono::milliseconds(500);
  };
  b.device.Execute("0A", 1, 1);
  b.device.WaitClock = {};
  after.SetPort(nullptr);
  EXPECT_EQ(b.device.LastResult().Code, 0) << b.device.LastResult().Text;
  EXPECT_EQ(b.sim.Requests().size(), 1u);
}

TEST(DeviceExecute, RepliesThatFailTheCheckEndAsNoAnswer) {
  struct Case {
    const char* name;
    TSimFaults faults;
  };
  TSimFaults badCheck, wrongSender, wrongAddress, status7;
  badCheck.WrongChecksum = true;
  wrongSender.WrongSenderId = true;
  wrongAddress.WrongAddress = true;
  status7.Status = 7;
  for (const Case& c : {Case{"checksum", badCheck}, Case{"sender", wrongSender}, Case{"address", wrongAddress},
                        Case{"status 7", status7}}) {
    TSimBench<> b;
    b.DriveClock();
    b.device.SetTimeOutMs(150);
    b.sim.SetFaults(c.faults);
    b.device.Execute("0A", 1, 2);
    EXPECT_EQ(b.device.LastResult().Code, 2) << c.name;
    EXPECT_EQ(b.sim.Requests().size(), 2u) << c.name;
  }
}

TEST(DeviceExecute, StatusBytesMapToResultCodes) {
  const std::pair<uint8_t, TResultCode> cases[] = {
      {1, {101, "неизвестная команда или неверный формат команды"}},
      {2, {102, "некорректные параметры команды"}},
      {3, {103, "невозможно выполнить команду в данном режиме"}},
      {4, {104, "данные отсутствуют"}},
      {5, {15, "невозможно выполнить команду сейчас"}},
      {6, {16, "неисправность оборудования"}},
  };
  TSimBench<> b;
  for (const auto& [status, expected] : cases) {
    TSimFaults f;
    f.Status = status;
    b.sim.SetFaults(f);
    b.device.Execute("0A", 1, 3);
    EXPECT_EQ(b.device.LastResult(), expected) << int(status);
  }
  // A status answer is final: no retry.
  EXPECT_EQ(b.sim.Requests().size(), std::size(cases));
}

TEST(DeviceExecute, ReplySplitIntoSingleBytesIsAssembled) {
  TSimBench<> b;
  TSimFaults f;
  f.SplitBytes = true;
  f.SplitGapUs = 500;
  b.sim.SetFaults(f);
  b.device.Execute("0A", 1, 1);
  EXPECT_EQ(b.device.LastResult().Code, 0);
  EXPECT_EQ(b.device.ReplyText().size(), 14u);
}

TEST(DeviceExecute, InterimAnswersRestartTheTimeOutUntilTheRealReply) {
  TSimBench<> b;
  b.device.SetTimeOutMs(1000);
  // Four "P OK" answers 400 ms apart keep the transaction alive for 1.6 s,
  // longer than its time-out, and the reply after them ends it. Each gap is
  // well inside the time-out, also on a loaded machine.
  TSimFaults f;
  f.InterimReplies = 4;
  f.InterimGapMs = 400;
  f.Status = 2;
  b.sim.SetFaults(f);
  int interims = 0;
  b.device.OnReceivePacket = [&](TCustomDevice*, const std::string&, const std::string& data) {
    if (data == "00") ++interims;
  };
  b.device.Execute("AA0102", 1, 1);
  EXPECT_EQ(b.device.LastResult().Code, 102);
  EXPECT_EQ(interims, 4);
  EXPECT_EQ(b.sim.Requests().size(), 1u);
}

TEST(DeviceExecute, InterimAnswerAndReplyInOneBlockNeedNoFurtherBytes) {
  TSimBench<> b;
  b.device.SetTimeOutMs(2000);
  TSimFaults f;
  f.InterimReplies = 1;
  f.InterimGapMs = 0;  // both frames in one write
  f.Status = 4;
  b.sim.SetFaults(f);
  b.device.Execute("AA0102", 1, 1);
  // Without checking the rest of the buffer at once this would end as "no answer".
  EXPECT_EQ(b.device.LastResult().Code, 104);
}

// A device that reads status 9 as "rejected" (code 24), as some controller classes do.
class TRejectingOkv : public TTestOkv {
 public:
  void CheckReceivedData(std::string& Buffer) override {
    TTestOkv::CheckReceivedData(Buffer);
    if (ReplyText().rfind("09", 0) == 0) SetResult(24, "команда отклонена");
  }
};

TEST(DeviceExecute, RejectedCommandIsRetriedAndEndsAsNoAnswer) {
  TSimBench<TRejectingOkv> b;
  b.device.SetTimeOutMs(2000);
  TSimFaults f;
  f.Status = 9;
  b.sim.SetFaults(f);
  b.device.Execute("0A", 1, 3);
  EXPECT_EQ(b.device.LastResult(), (TResultCode{2, "нет ответа от устройства"}));
  EXPECT_EQ(b.sim.Requests().size(), 3u);
}

TEST(DeviceExecute, StopAfterSendSucceedsWithoutWaiting) {
  TSimBench<> b;
  b.device.SetTimeOutMs(5000);
  TSimFaults f;
  f.Silent = true;
  b.sim.SetFaults(f);
  b.device.StopAfterSend = true;
  bool received = false;
  b.device.OnReceivePacket = [&](TCustomDevice*, const std::string&, const std::string&) { received = true; };
  int slices = 0;
  PumpHookGuard hook([&] { ++slices; });
  b.device.Execute("FE", 1, 5);
  EXPECT_EQ(b.device.LastResult(), (TResultCode{0, "OK"}));
  EXPECT_LE(slices, 1);  // at most the pump between transactions: no wait slice
  EXPECT_FALSE(received);
  ASSERT_TRUE(WaitForRequests(b.sim, 1));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(b.sim.Requests().size(), 1u);
}

TEST(DeviceExecute, AbortFromThePumpHookEndsAfterThatSlice) {
  TSimBench<> b;
  b.device.SetTimeOutMs(5000);
  TSimFaults f;
  f.Silent = true;
  b.sim.SetFaults(f);
  int slices = 0;
  int afterAbort = 0;
  PumpHookGuard hook([&] {
    if (b.device.Aborted()) ++afterAbort;
    // Stop once the request is out and the wait has begun.
    if (++slices > 1 && !b.sim.Requests().empty()) b.device.Abort();
  });
  b.device.Execute("0A", 1, 20);
  EXPECT_EQ(b.device.LastResult(), (TResultCode{6, "прерывание выполнения команды"}));
  EXPECT_EQ(afterAbort, 0);  // no further slice, no retry
  EXPECT_EQ(b.sim.Requests().size(), 1u);
  EXPECT_TRUE(b.device.Aborted());
}

// Stop pressed between two quick transactions (the pump runs there too) ends
// the next one before it sends anything; the one after that runs normally.
TEST(DeviceExecute, AbortFromThePumpBetweenTransactionsSendsNothing) {
  TSimBench<> b;
  bool stop = false;
  PumpHookGuard hook([&] {
    if (stop) b.device.Abort();
  });
  // A thread of its own: its first Execute finds the pump due at once.
  std::thread([&] {
    stop = true;
    b.device.Execute("0A", 1, 3);
  }).join();
  EXPECT_EQ(b.device.LastResult(), (TResultCode{6, "прерывание выполнения команды"}));
  EXPECT_TRUE(b.sim.Requests().empty());
  stop = false;
  b.device.Execute("0A", 1, 3);
  EXPECT_EQ(b.device.LastResult().Code, 0);
}

// A controller that answers well within one wait slice, for a whole read of
// many blocks: the pump runs by time all the same, so windows repaint and a
// Stop is seen. Once pressed, the read ends with code 6 at the next block.
TEST(DeviceExecute, PumpRunsWhileRepliesComeFasterThanOneSlice) {
  TSimBench<> b;
  b.device.SetBlockSize(16);
  TSimFaults f;
  f.LateReplyMs = 10;  // each reply a tenth of a slice after its request
  b.sim.SetFaults(f);
  int pumps = 0;
  PumpHookGuard hook([&] { ++pumps; });
  std::string data;
  b.device.ReadData(0, 40 * 16, 1, data);  // forty requests, at least 400 ms
  EXPECT_EQ(b.device.LastResult().Code, 0);
  EXPECT_EQ(data.size(), 2u * 40 * 16);
  EXPECT_EQ(b.sim.Requests().size(), 40u);
  EXPECT_GE(pumps, 3);  // the old rule, pumping only after a silent slice, gave none

  b.sim.ClearRequests();
  int pumpsBeforeStop = 0;
  PumpHookGuard stopper([&] {
    if (++pumpsBeforeStop == 3) b.device.Abort();
  });
  b.device.ReadData(0, 40 * 16, 1, data);
  EXPECT_EQ(b.device.LastResult().Code, 6);
  EXPECT_LT(b.sim.Requests().size(), 40u);
}

TEST(DeviceExecute, BreakSignalAbortsLikeAbort) {
  TSimBench<> b;
  b.device.SetTimeOutMs(60000);  // only the signal may end the wait, however late it comes
  TSimFaults f;
  f.Silent = true;
  b.sim.SetFaults(f);
  auto signal = std::make_shared<TWaitSignal>();
  b.device.SetBreakHandle(signal);
  // The signal comes once the request is out: on a busy machine a fixed
  // delay could fire before the first attempt was even sent.
  std::thread setter([signal, &b] {
    for (int i = 0; i < 10000 && b.sim.Requests().empty(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    signal->Set();
  });
  b.device.Execute("0A", 1, 20);
  setter.join();
  EXPECT_EQ(b.device.LastResult().Code, 6);
  EXPECT_EQ(b.sim.Requests().size(), 1u);
  // Removed, it no longer counts.
  b.device.SetBreakHandle(nullptr);
  b.sim.SetFaults(TSimFaults{});
  b.device.Execute("0A", 1, 1);
  EXPECT_EQ(b.device.LastResult().Code, 0);
}

TEST(DeviceExecute, SecondExecuteWhileBusyIsRefusedAlsoAfterAnAbort) {
  TSimBench<> b;
  b.device.SetTimeOutMs(400);
  TSimFaults f;
  f.Silent = true;
  b.sim.SetFaults(f);
  bool tried = false;
  PumpHookGuard hook([&] {
    // Once the request is out and its wait has begun.
    if (!tried && !b.sim.Requests().empty()) {
      tried = true;
      b.device.Execute("0A", 1, 1);  // refused: one is waiting
      EXPECT_EQ(b.device.LastResult().Code, 3);
      b.device.Abort();
      b.device.Execute("0A", 1, 1);  // still refused after the abort
    }
  });
  b.device.Execute("0A", 1, 1);
  EXPECT_EQ(b.device.LastResult().Code, 6);
  EXPECT_EQ(b.sim.Requests().size(), 1u);
}

TEST(DeviceExecute, LateReplyDoesNotCompleteTheNextAttempt) {
  TSimBench<> b;
  b.device.SetTimeOutMs(400);
  std::atomic<int> answered{0};
  b.sim.RegisterCommand(0x33, [&](sim::TOkvSimulator&, const TSimRequest&) {
    const int n = ++answered;
    // The first attempt's wait runs out before its late answer; the second's
    // own answer is waited for as usual.
    if (n == 1) b.device.SetTimeOutMs(sim::kReplyTimeOutMs);
    return TSimReply{0, std::string(1, static_cast<char>(n)), false};
  });
  TSimFaults f;
  f.LateReplyMs = 600;  // the first answer comes during the second attempt
  f.LateReplyCount = 1;
  b.sim.SetFaults(f);
  b.device.Execute("33", 1, 2);
  EXPECT_EQ(b.device.LastResult().Code, 0);
  EXPECT_EQ(b.device.ReplyText(), "0002");  // the second request's own answer
  EXPECT_EQ(b.device.LastAttempt(), 1);
}

TEST(DeviceExecute, BrokenChannelReportedWhileIdleDoesNotEndTheNextTransaction) {
  TSimBench<> b;
  b.device.DoReceiveData(std::string());  // what a port does when its channel breaks
  EXPECT_EQ(b.device.LastResult().Code, 26);
  // The signal belonged to no attempt: the next transaction waits for its own reply.
  b.device.Execute("0A", 1, 1);
  EXPECT_EQ(b.device.LastResult().Code, 0);
  EXPECT_EQ(b.device.ReplyText(), "00" + hex::FromBytes("26.01a"));
}

TEST(DeviceExecute, OverlongReceiveEndsWithOverflow) {
  TSimBench<> b;
  b.device.SetTimeOutMs(3000);
  TSimFaults f;
  f.RawBeforeReply = std::string(66000, 'x');
  b.sim.SetFaults(f);
  b.device.Execute("0A", 1, 1);
  EXPECT_EQ(b.device.LastResult(), (TResultCode{12, "переполнен буфер приема"}));
}

TEST(DeviceExecute, PeerClosingTheChannelEndsWithChannelError) {
  TSimBench<> b;
  b.device.SetTimeOutMs(3000);
  TSimFaults f;
  f.CloseOnRequest = true;
  b.sim.SetFaults(f);
  b.device.Execute("0A", 1, 5);
  // The pseudo-terminal's line hung up: its port closed, and the user is told how to open it.
  EXPECT_EQ(b.device.LastResult(), (TResultCode{26, std::string("ошибка канала передачи данных: порт закрыт. "
                                                                "Откройте порт: ") + kOpenPortAdvice + "."}));
  EXPECT_FALSE(b.port.Active());
  EXPECT_EQ(b.sim.Requests().size(), 1u);
}

TEST(DeviceExecute, PeerClosingASocketEndsWithChannelError) {
  sim::TOkvSimulator simulator;
  const int tcpPort = simulator.StartTcp();
  TSocketPort port;
  port.Settings().SetPortName("127.0.0.1:" + std::to_string(tcpPort));
  port.SetActive(true);
  ASSERT_TRUE(port.Active());
  TTestOkv device;
  device.SetPort(&port);
  device.SetDeviceId(1);
  device.SetTimeOutMs(3000);
  device.Execute("0A", 1, 1);
  EXPECT_EQ(device.LastResult().Code, 0);
  TSimFaults f;
  f.CloseOnRequest = true;
  simulator.SetFaults(f);
  device.Execute("0A", 1, 5);
  EXPECT_EQ(device.LastResult().Code, 26);
  EXPECT_NE(device.LastResult().Text.find("порт закрыт. Откройте порт: "), std::string::npos) << device.LastResult().Text;
  device.SetPort(nullptr);
}

TEST(DeviceExecute, ExceptionInsideTheTransactionBecomesCodeOne) {
  TSimBench<> b;
  b.device.OnBeforeExecute = [](TCustomDevice*, uint8_t) -> bool { throw std::runtime_error("boom"); };
  b.device.Execute("0A", 1, 3);
  EXPECT_EQ(b.device.LastResult(), (TResultCode{1, "execute error : boom"}));
  EXPECT_FALSE(b.device.Busy());
}

TEST(DeviceExecute, RefusingBeforeExecuteSendsNothing) {
  TSimBench<> b;
  int asked = 0;
  b.device.OnBeforeExecute = [&](TCustomDevice*, uint8_t) {
    ++asked;
    return false;
  };
  b.device.Execute("0A", 1, 3);
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(b.device.LastResult().Code, 3);
  EXPECT_TRUE(b.sim.Requests().empty());
}

TEST(DeviceExecute, ExternalWaitProcsRunBetweenSlicesAndTheirErrorsAreReported) {
  TSimBench<> b;
  // A time-out far longer than the wait below needs: on a loaded machine one
  // slice can outlast a short time-out, and the wait would end after one call.
  b.device.SetTimeOutMs(10000);
  TSimFaults f;
  f.Silent = true;
  b.sim.SetFaults(f);
  std::vector<TExtWaitProcParams> seen;
  b.device.ExternalWaitProc2 = [&](TCustomDevice* d, const TExtWaitProcParams& p) {
    seen.push_back(p);
    if (seen.size() == 3) d->Abort();
  };
  int plain = 0;
  b.device.ExternalWaitProc = [&](TCustomDevice*, int timeOut, uint8_t transaction) {
    EXPECT_EQ(timeOut, 0);
    EXPECT_EQ(transaction, 0);
    if (++plain == 1) throw std::runtime_error("late");
  };
  b.device.Execute("0A", 1, 1);
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen.front().WaitTime, 10000);
  EXPECT_EQ(seen.front().Attempts, 1);
  EXPECT_EQ(seen.front().AttemptNumber, 0);
  EXPECT_EQ(seen.front().AbortEvent, b.device.AbortEvent());
  EXPECT_EQ(seen.front().SentFrame, b.device.SentFrame());
  for (const auto& p : seen) EXPECT_GE(p.Remaining, 0);
  // The wait went on after the error until it was stopped: the error did not
  // end the transaction.
  EXPECT_EQ(b.device.LastResult().Code, 6);
}

TEST(DeviceBlocks, WriteChunksFollowBlockSizeAndMemoryKind) {
  struct Case {
    uint8_t mode;
    int blockSize;
    std::vector<int> chunks;
  };
  const Case cases[] = {
      {0, 250, {246, 246, 8}},
      {1, 250, {246, 246, 8}},
      {2, 250, {250, 250}},
      {2, 32, {32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 20}},
  };
  for (const Case& c : cases) {
    TSimBench<> b;
    ASSERT_TRUE(b.device.SetBlockSize(c.blockSize));
    std::string bytes;
    for (int i = 0; i < 500; ++i) bytes += static_cast<char>(i * 7 + 3);
    b.device.WriteData(0x100, hex::FromBytes(bytes), 500, c.mode);
    ASSERT_EQ(b.device.LastResult().Code, 0) << int(c.mode);
    std::vector<int> counts;
    for (const TSimRequest& r : b.sim.Requests()) {
      const size_t countAt = r.Code() == 0xEB ? 5 : 3;
      counts.push_back(static_cast<uint8_t>(r.Command[countAt]));
    }
    EXPECT_EQ(counts, c.chunks) << int(c.mode) << "/" << c.blockSize;
    const TSimMemory kind = c.mode == 0 ? TSimMemory::Ram : TSimMemory::Config;
    EXPECT_EQ(b.sim.ReadMemory(kind, 0x100, 500), bytes);
  }
}

TEST(DeviceBlocks, WriteWithTooLittleDataIsRefusedBeforeAnythingIsSent) {
  TSimBench<> b;
  b.device.WriteData(0, "0102", 3, 2);
  EXPECT_EQ(b.device.LastResult().Code, 10);
  EXPECT_TRUE(b.sim.Requests().empty());
}

TEST(DeviceBlocks, WriteStopsAfterTheFirstFailingChunk) {
  TSimBench<> b;
  b.device.SetBlockSize(16);
  b.sim.RegisterCommand(0x08, [](sim::TOkvSimulator&, const TSimRequest& r) {
    return TSimReply{static_cast<uint8_t>(r.Command[1] == 0x10 ? 2 : 0), {}, false};
  });
  b.device.WriteData(0, std::string(128, 'A'), 64, 2);
  EXPECT_EQ(b.device.LastResult().Code, 102);
  EXPECT_EQ(b.sim.Requests().size(), 2u);
}

TEST(DeviceBlocks, ReadCollectsBlocksAndStopsAtTheFirstFailingOne) {
  TSimBench<> b;
  std::string bytes;
  for (int i = 0; i < 100; ++i) bytes += static_cast<char>(255 - i);
  b.sim.WriteMemory(TSimMemory::Config, 0x200, bytes);
  b.device.SetBlockSize(16);

  std::string data;
  b.device.ReadData(0x200, 100, 2, data);
  EXPECT_EQ(b.device.LastResult().Code, 0);
  EXPECT_EQ(data, hex::FromBytes(bytes));
  EXPECT_EQ(b.sim.Requests().size(), 7u);  // 6 x 16 + 4

  // Addresses from 0x220 on fail: two blocks are kept, the third ends the read.
  b.sim.ClearRequests();
  b.sim.RegisterCommand(0x07, [](sim::TOkvSimulator& s, const TSimRequest& r) {
    const uint32_t address = static_cast<uint8_t>(r.Command[1]) | static_cast<uint8_t>(r.Command[2]) << 8;
    const uint8_t count = static_cast<uint8_t>(r.Command[3]);
    if (address >= 0x220) return TSimReply{2, {}, false};
    return TSimReply{0, std::string(1, static_cast<char>(count)) + s.ReadMemory(TSimMemory::Config, address, count),
                     false};
  });
  b.device.ReadData(0x200, 100, 2, data);
  EXPECT_EQ(b.device.LastResult().Code, 102);
  EXPECT_EQ(data, hex::FromBytes(bytes.substr(0, 32)));
  EXPECT_EQ(b.sim.Requests().size(), 3u);
}

TEST(DeviceBlocks, RamBlocksUseThreeByteAddresses) {
  TSimBench<> b;
  b.device.WriteData(0x12345, "A1B2C3", 3, 0);
  ASSERT_EQ(b.device.LastResult().Code, 0);
  std::string data;
  b.device.ReadData(0x12345, 3, 0, data);
  EXPECT_EQ(data, "A1B2C3");
}

// ---------------------------------------------------------------- events

class TRecordingUi : public TUserInterface {
 public:
  int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override {
    shown.push_back({text, caption, flags});
    return mb::IdOk;
  }
  struct Shown {
    std::string text, caption;
    unsigned flags;
  };
  std::vector<Shown> shown;
};

TEST(DeviceShowError, ShowsTheTextUnlessExceptedOrEmpty) {
  TRecordingUi ui;
  SetUserInterface(&ui);
  TTestOkv device;
  EXPECT_EQ(device.ShowError("Ошибка", "", mb::IconError, {0, 6}), -1);  // pending: no text
  device.SetResult(0, "OK");
  EXPECT_EQ(device.ShowError("Ошибка", "", mb::IconError, {0, 6}), -1);
  device.SetResult(6, "прерывание выполнения команды");
  EXPECT_EQ(device.ShowError("Ошибка", "", mb::IconError, {0, 6}), -1);
  EXPECT_TRUE(ui.shown.empty());
  device.SetResult(2, "нет ответа от устройства");
  EXPECT_EQ(device.ShowError("Ошибка", "порт COM1", mb::IconError, {0, 6}), mb::IdOk);
  ASSERT_EQ(ui.shown.size(), 1u);
  EXPECT_EQ(ui.shown[0].text, "нет ответа от устройства\rпорт COM1");
  EXPECT_EQ(ui.shown[0].caption, "Ошибка");
  EXPECT_EQ(ui.shown[0].flags, mb::IconError);
  SetUserInterface(nullptr);
}

TEST(DeviceLinks, ActionsAndPacketsReachTheDeviceThenEveryLink) {
  TSimBench<> b;
  std::vector<std::string> order;
  b.device.OnAction = [&](TCustomDevice*, uint8_t, const std::string& s, int, uint8_t) { order.push_back("own " + s); };
  TDeviceLink first, second;
  first.OnAction = [&](TCustomDevice*, uint8_t, const std::string& s, int, uint8_t) { order.push_back("1 " + s); };
  second.OnAction = [&](TCustomDevice*, uint8_t, const std::string& s, int, uint8_t) { order.push_back("2 " + s); };
  first.SetDevice(&b.device);
  second.SetDevice(&b.device);
  first.SetDevice(&b.device);  // no second attachment
  b.device.DoAction(0, "Чтение", 12, 1);
  EXPECT_EQ(order, (std::vector<std::string>{"own Чтение", "1 Чтение", "2 Чтение"}));
  EXPECT_EQ(b.device.ActionText, "Чтение");

  std::vector<std::string> packets;
  first.OnSendPacket = [&](TCustomDevice*, const std::string& frame, const std::string& data) {
    packets.push_back("send " + data + " " + frame.substr(0, 1));
  };
  first.OnReceivePacket = [&](TCustomDevice*, const std::string&, const std::string& data) {
    packets.push_back("recv " + data);
  };
  b.device.Execute("0A", 1, 1);
  ASSERT_EQ(packets.size(), 2u);
  EXPECT_EQ(packets[0], "send 0A /");
  EXPECT_EQ(packets[1], "recv " + b.device.ReplyText());

  second.SetDevice(nullptr);
  EXPECT_EQ(b.device.Links().size(), 1u);
}

TEST(DeviceLinks, DestroyingTheDeviceDetachesItsLinks) {
  TDeviceLink link;
  {
    TTestOkv device;
    link.SetDevice(&device);
    EXPECT_EQ(link.Device(), &device);
  }
  EXPECT_EQ(link.Device(), nullptr);
  {
    TTestOkv device;
    {
      TDeviceLink shortLived;
      shortLived.SetDevice(&device);
    }
    EXPECT_TRUE(device.Links().empty());
  }
}

TEST(DeviceDetails, RetriesAndDoneAreReported) {
  TSimBench<> b;
  b.device.SetTimeOutMs(80);
  TSimFaults f;
  f.Silent = true;
  b.sim.SetFaults(f);
  std::vector<std::pair<TDeviceDetailMode, int>> seen;
  b.device.OnDetailedInfo = [&](const TCustomDevice*, TDeviceDetailMode mode, const std::string&, int n) {
    seen.push_back({mode, n});
  };
  b.device.DetailStartText("Чтение версии");
  b.device.Execute("0A", 1, 3);
  b.device.DetailDone();
  using P = std::pair<TDeviceDetailMode, int>;
  EXPECT_EQ(seen, (std::vector<P>{{dmStart, 0}, {dmRepeat, 1}, {dmRepeat, 2}, {dmDoneFail, 0}}));
}

// ------------------------------------------------- port that runs the exchange

class TFakeSynchronousPort : public TCustomPort, public TSynchronousPort {
 public:
  void SetActive(bool) override {}
  bool GetActive() const override { return true; }
  void Flush() override {}
  void SetHandle(int) override {}
  void Send(const std::string& data) override {
    ++sends;
    NotifySend(data);
    if (!reply.empty()) NotifyReceive(reply);
  }
  TResultCode CarrierResult() const override { return carrier; }
  TResultCode ExchangeResult() const override { return exchange; }

  std::string reply;
  TResultCode carrier{0, "OK"};
  TResultCode exchange{0, "OK"};
  int sends = 0;
};

TEST(DeviceSynchronousPort, ReplyDeliveredInsideSendEndsTheTransaction) {
  TFakeSynchronousPort port;
  TTestOkv device;
  device.SetPort(&port);
  device.SetDeviceId(1);
  sim::TSimAsciiFraming controller;
  port.reply = controller.FrameReply(1, 1, 0, "\x0B", false);  // sender id 1 is the first one used
  device.Execute("0A", 1, 3);
  EXPECT_EQ(device.LastResult().Code, 0);
  EXPECT_EQ(device.ReplyText(), "000B");
  EXPECT_EQ(port.sends, 1);
  device.SetPort(nullptr);
}

TEST(DeviceSynchronousPort, MissingReplyTakesThePortsResult) {
  TFakeSynchronousPort port;
  TTestOkv device;
  device.SetPort(&port);
  device.Execute("0A", 1, 3);
  EXPECT_EQ(port.sends, 3);
  EXPECT_EQ(device.LastResult(), (TResultCode{2, "транзит: нет ответа от устройства"}));

  port.sends = 0;
  port.carrier = {102, "некорректные параметры команды"};
  port.exchange = port.carrier;
  device.Execute("0A", 1, 3);
  EXPECT_EQ(port.sends, 1);
  EXPECT_EQ(device.LastResult(), (TResultCode{102, "транзит: некорректные параметры команды"}));
  device.SetPort(nullptr);
}

}  // namespace
