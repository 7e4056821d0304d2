// What a user does one thing after another over UDP: a configuration read of
// 1023 adapters, a full write, another, and a firmware update against a
// controller that leaves the switch to its loader unanswered, with a copy of
// every answer coming again seconds later. The link's clock is the test's:
// it moves by 40 ms for each frame sent and by whatever a wait
// for an id says it takes, so a silent wait shows as a gap between frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <chrono>
#include <memory>
#include <mutex>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "app/app_test_support.h"
#include "common/file_io.h"
#include "common/hex_text.h"
#include "controller/date_time.h"
#include "controller/sim_fixture.h"
#include "editions/lkx_image_generator.h"
#include "link/sender_ids.h"
#include "link/socket_port.h"
#include "service/lk_updater.h"
#include "sim/sim_base_commands.h"
#include "sim/sim_binary_framing.h"
#include "sim/sim_boot_loader.h"
#include "sim/sim_lkx_commands.h"

namespace {

using namespace std::chrono_literals;
using testsim::TLink;

enum class TStep { Read, Write, Update };

struct TSequenceRow {
  const char* Name;
  std::vector<TStep> Steps;
  std::chrono::milliseconds CopyDelay;  // how long after its answer a copy of it comes
  // Whether the whole sequence, on a fresh link, goes without any wait for an id.
  bool Waitless = false;
};

void PrintTo(const TSequenceRow& Row, std::ostream* Out) { *Out << Row.Name; }

// The password bytes of the image, which a configuration write never sends.
constexpr int kPasswordFrom = 1456, kPasswordEnd = 1463;
// What one exchange takes on the path, on the link's clock.
constexpr auto kFrameTime = 40ms;

using lkx_images::FullImage;

// The controller over UDP to the simulated one, its link on the test's clock.
class TDatagramBench {
 public:
  explicit TDatagramBench(bool Binary) {
    binary = Binary;
    sim.SetVersionText("26.L07");
    state = sim::RegisterLKXCommands(sim);
    loader = std::make_shared<sim::TSimBootLoaderState>();
    loader->FirmwareBinary = binary;
    sim::RegisterBootLoader(sim, loader);
    if (binary) sim.SetFraming(std::make_unique<sim::TSimBinaryFraming>());
    port = testsim::OpenSimChannel(sim, TLink::Udp);
    testsim::AttachToSim(device, port.get());
    device.SetBinaryProtocol(binary);
    device.Transactions = 2;
    ids().SetClock([this] { return Now(); });
    device.OnIdWait = [this](TCustomDevice* waiting, bool on, const std::string& text) { MoveOnWait(*waiting, on, text); };
    frames.OnSendData = [this](const std::string&) {
      std::lock_guard lock(mutex);
      sentAt.push_back(virtualMs.load());
      virtualMs += kFrameTime.count();
    };
    frames.SetPort(port.get());
  }
  ~TDatagramBench() {
    frames.SetPort(nullptr);
    device.SetPort(nullptr);
  }

  TSenderIds& ids() { return port->SenderIds(); }
  std::chrono::steady_clock::time_point Now() const { return base + std::chrono::milliseconds(virtualMs.load()); }
  // A wait for an id lasts, on the link's clock, as long as it says.
  void MoveOnWait(TCustomDevice& Waiting, bool On, const std::string& Text) {
    if (!On) return;
    ++waits;
    {
      std::lock_guard lock(mutex);
      if (told.empty() || told.back() != Text) told.push_back(Text);
    }
    if (OnWait) {
      OnWait(Waiting);
      return;
    }
    virtualMs += std::max(Waiting.RequestIdWaitMs(), 1);
  }
  void CopyEveryAnswer(std::chrono::milliseconds Delay) {
    sim::TSimFaults faults;
    faults.LateCopyDelay = Delay;
    faults.CopyClock = [this] { return Now(); };
    // Within the lifetime of the exchange, which began a frame's time before
    // the answer (the simulator may read the clock before or after the frame
    // moved it: one more frame's time).
    faults.LateCopyLife =
        std::chrono::duration_cast<std::chrono::milliseconds>(TSenderIds::kDatagramLifetime) - 2 * kFrameTime;
    sim.SetFaults(faults);
  }
  std::string Memory() const { return hex::FromBytes(sim.ReadMemory(sim::TSimMemory::Config, 0, 65536)); }
  // The longest time between two frames sent, on the link's clock.
  std::chrono::milliseconds LongestGap() const {
    std::lock_guard lock(mutex);
    int64_t longest = 0;
    for (size_t k = 1; k < sentAt.size(); ++k) longest = std::max(longest, sentAt[k] - sentAt[k - 1]);
    return std::chrono::milliseconds(longest);
  }

  bool binary = false;
  apptest::TTempDir dir;
  apptest::TRecordingUi ui;
  sim::TOkvSimulator sim;
  std::shared_ptr<sim::TSimLKXState> state;
  std::shared_ptr<sim::TSimBootLoaderState> loader;
  std::unique_ptr<TPort> port;
  TOkv33042LKX device;
  TPortLink frames;
  const std::chrono::steady_clock::time_point base = std::chrono::steady_clock::now();
  std::atomic<int64_t> virtualMs{0};
  std::atomic<int> waits{0};
  // In place of moving the clock on a wait.
  std::function<void(TCustomDevice& Waiting)> OnWait;
  mutable std::mutex mutex;
  std::vector<int64_t> sentAt;
  std::vector<std::string> told;  // what the waits said, each once in a row
};

// Where two hex texts first disagree, as a byte offset (-1: equal).
int Mismatch(const std::string& A, const std::string& B) {
  const size_t n = std::min(A.size(), B.size());
  for (size_t k = 0; k < n; ++k)
    if (A[k] != B[k]) return static_cast<int>(k / 2);
  return A.size() == B.size() ? -1 : static_cast<int>(n / 2);
}

class DatagramSequences : public ::testing::TestWithParam<std::tuple<TSequenceRow, bool>>, public TDatagramBench {
 protected:
  DatagramSequences() : TDatagramBench(std::get<1>(GetParam())) {}
};

TEST_P(DatagramSequences, NoSilentGapNoForeignAnswerAndTheUpdateCompletes) {
  const TSequenceRow row = std::get<0>(GetParam());
  const std::string password = "S3CR3T!";
  const std::string held = FullImage(109, password);
  sim.WriteMemory(sim::TSimMemory::Config, 0, HexToBytes(held));
  ASSERT_TRUE(device.SetBlockSize(248));
  device.UseComplexCommand = true;
  // What the object holds when a step writes it: the image read, or one
  // built from another configuration.
  device.ParseImage(FullImage(110, password), 0);
  ASSERT_EQ(device.LastResult().Code, 0) << device.LastResult().Text;
  CopyEveryAnswer(row.CopyDelay);

  std::string firmware(65536, '\0');
  std::mt19937 random(9);
  for (char& c : firmware) c = static_cast<char>(random());
  const std::string file = dir.File("lkx.fw");
  ASSERT_TRUE(WriteFileAtomic(file, firmware + "26AB"));

  int step = 0;
  std::string perStep;  // frames sent and waits for an id, step by step
  for (const TStep what : row.Steps) {
    SCOPED_TRACE("step " + std::to_string(++step));
    const auto frameCount = [this] {
      std::lock_guard lock(mutex);
      return sentAt.size();
    };
    const size_t framesBefore = frameCount();
    const int waitsBefore = waits;
    if (what == TStep::Read) {
      const std::string before = Memory();
      device.ReadConfiguration();
      ASSERT_EQ(device.LastResult().Code, 0) << device.LastResult().Text;
      const std::string read = lkx_images::Build(device);
      EXPECT_EQ(Mismatch(read, before.substr(0, read.size())), -1) << "a read ended with code 0 and bytes not the controller's";
    } else if (what == TStep::Write) {
      device.Eprom()->GetSeriesAdapter(100 * step)->NetAddr ^= 0x33;
      const std::string built = lkx_images::Build(device);
      device.WriteConfiguration();
      ASSERT_EQ(device.LastResult().Code, 0) << device.LastResult().Text;
      const std::string memory = Memory();
      EXPECT_EQ(Mismatch(memory.substr(0, 2 * kPasswordFrom), built.substr(0, 2 * kPasswordFrom)), -1);
      // Up to the EPROM program, which is the program write's.
      const size_t end = std::min(built.size(), 2 * static_cast<size_t>(lkx_images::kProgramAt));
      EXPECT_EQ(Mismatch(memory.substr(2 * kPasswordEnd, end - 2 * kPasswordEnd),
                         built.substr(2 * kPasswordEnd, end - 2 * kPasswordEnd)),
                -1);
    } else {
      TLKUpdater updater(device);
      updater.OnIdWait = device.OnIdWait;
      updater.NowFunc = [] { return *TryEncodeDate(2026, 12, 17) + *TryEncodeTime(23, 59, 1, 0); };
      updater.Pause = [](int) {};  // the simulated controller restarts at once
      ui.Shown.clear();
      ASSERT_TRUE(updater.UpdateFromFile(file, 0x1234, false, 0))
          << (ui.Shown.empty() ? updater.LastResult().Text : ui.Shown.back().Text);
      std::lock_guard lock(loader->Mutex);
      EXPECT_TRUE(loader->Firmware == firmware);
      EXPECT_EQ(loader->Finished, 1);
      EXPECT_FALSE(loader->Active);
    }
    perStep += " step " + std::to_string(step) + ": " + std::to_string(frameCount() - framesBefore) + " frames, " +
               std::to_string(waits - waitsBefore) + " waits;";
  }
  if (row.Waitless) EXPECT_EQ(waits, 0) << "a request of the sequence waited for an id on a fresh link;" << perStep;
  EXPECT_GT(sim.LateCopiesSent(), 0u);
  EXPECT_EQ(sim.LateCopyClashes(), 0u) << "copies that went out just before an answer they could pass for";
  EXPECT_LE(LongestGap(), std::chrono::milliseconds(TSenderIds::kPaceStep) + 10 * kFrameTime)
      << "a request waited for an id longer than the pace; waits: " << waits;
  // Every wait said what it waits for and how long at most.
  std::lock_guard lock(mutex);
  for (const std::string& text : told) {
    const std::string said = "Ожидание: по UDP ещё может прийти копия прежнего ответа под тем же номером запроса; "
                             "следующий запрос уйдёт не позже чем через ";
    ASSERT_EQ(text.rfind(said, 0), 0u) << text;
    EXPECT_LE(std::stoi(text.substr(said.size())), TSenderIds::kPaceStep.count()) << text;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Udp, DatagramSequences,
    ::testing::Combine(::testing::Values(TSequenceRow{"ReadThenWrite", {TStep::Read, TStep::Write}, 2s, true},
                                         TSequenceRow{"WriteThenWrite", {TStep::Write, TStep::Write}, 59s},
                                         TSequenceRow{"WriteThenRead", {TStep::Write, TStep::Read}, 6s},
                                         TSequenceRow{"ReadThenUpdate", {TStep::Read, TStep::Update}, 30s}),
                       ::testing::Bool()),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).Name) + (std::get<1>(info.param) ? "Binary" : "Ascii");
    });

// The windows that poll, after the user's ordinary sequence (a read of 1023
// adapters, then a full write), with a copy of every answer coming seconds
// later: the state monitor reads the state every second, the clock window
// reads the clock again and again. No request waits for an id longer than
// the pace, and every answer taken is the request's own.
// One run of polls: Count reads of the state or of the clock, Apart between two.
struct TPolls {
  bool State;
  int Count;
  std::chrono::milliseconds Apart;
};

struct TPollRow {
  const char* Name;
  std::vector<TPolls> Runs;
};

void PrintTo(const TPollRow& Row, std::ostream* Out) { *Out << Row.Name; }

class DatagramPolls : public ::testing::TestWithParam<std::tuple<TPollRow, bool>>, public TDatagramBench {
 protected:
  DatagramPolls() : TDatagramBench(std::get<1>(GetParam())) {}
};

TEST_P(DatagramPolls, PollsAfterAReadAndAWriteGoWithoutASilentGap) {
  const TPollRow row = std::get<0>(GetParam());
  // The clock command of the base series, beside the edition's own.
  sim::TOkvSimulator clockSource;
  const auto clock = sim::RegisterBaseCommands(clockSource);
  sim.RegisterCommand(0x01, clockSource.Handler(0x01));
  const std::string password = "S3CR3T!";
  sim.WriteMemory(sim::TSimMemory::Config, 0, HexToBytes(FullImage(113, password)));
  ASSERT_TRUE(device.SetBlockSize(248));
  device.UseComplexCommand = true;
  CopyEveryAnswer(std::chrono::seconds(5));
  device.ReadConfiguration();
  ASSERT_EQ(device.LastResult().Code, 0) << device.LastResult().Text;
  device.Eprom()->GetSeriesAdapter(500)->NetAddr ^= 0x33;
  device.WriteConfiguration();
  ASSERT_EQ(device.LastResult().Code, 0) << device.LastResult().Text;
  const int waitsBefore = waits;

  const TDateTime held = *TryEncodeDate(2024, 6, 15) + *TryEncodeTime(12, 30, 0, 0);
  int k = 0;
  for (const TPolls& run : row.Runs)
    for (int n = 0; n < run.Count; ++n, ++k) {
      SCOPED_TRACE("poll " + std::to_string(k));
      if (run.State) {
        {
          std::lock_guard lock(state->Mutex);
          state->StateBlock[1] = static_cast<char>(k);  // the base flags change from read to read
        }
        TRegCurrentState read;
        ASSERT_TRUE(device.ReadCurrentState(read)) << device.LastResult().Text;
        for (int b = 0; b < 8; ++b) ASSERT_EQ(read.BaseFlags[static_cast<size_t>(b)], (k >> b & 1) != 0);
      } else {
        EXPECT_EQ(device.ReadClock(), held);
        ASSERT_EQ(device.LastResult().Code, 0) << device.LastResult().Text;
      }
      virtualMs += run.Apart.count();
    }
  EXPECT_GT(sim.LateCopiesSent(), 0u);
  EXPECT_EQ(sim.LateCopyClashes(), 0u) << "copies that went out just before an answer they could pass for";
  EXPECT_LE(LongestGap(), std::chrono::milliseconds(TSenderIds::kPaceStep) + 10 * kFrameTime)
      << "a poll waited for an id longer than the pace; waits in the polls: " << waits - waitsBefore;
}

INSTANTIATE_TEST_SUITE_P(Udp, DatagramPolls,
                         ::testing::Combine(::testing::Values(TPollRow{"StatesThenClocks", {{true, 70, 1000ms}, {false, 60, 0ms}}},
                                                              TPollRow{"ClockAgainAndAgain", {{false, 250, 0ms}}}),
                                            ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).Name) +
                                  (std::get<1>(info.param) ? "Binary" : "Ascii");
                         });

// A write whose next block waits for an id is stopped by «Прервать» (an
// abort of the device) in that wait: it ends at once as stopped, and nothing
// more goes out.
TEST(DatagramWait, AStopInAWaitForAnIdEndsTheWriteThere) {
  TDatagramBench b(true);
  const std::string password = "S3CR3T!";
  b.sim.WriteMemory(sim::TSimMemory::Config, 0, HexToBytes(FullImage(111, password)));
  ASSERT_TRUE(b.device.SetBlockSize(248));
  b.device.ParseImage(FullImage(112, password), 0);
  ASSERT_EQ(b.device.LastResult().Code, 0) << b.device.LastResult().Text;
  size_t sentWhenStopped = 0;
  b.OnWait = [&](TCustomDevice& Waiting) {
    if (sentWhenStopped == 0) {
      std::lock_guard lock(b.mutex);
      sentWhenStopped = b.sentAt.size();
    }
    Waiting.Abort();
  };
  // Writes until one has to wait: the ids of status-only answers run short.
  for (int k = 0; k < 10 && b.waits == 0; ++k) {
    b.device.WriteConfiguration();
    if (b.waits == 0) ASSERT_EQ(b.device.LastResult().Code, 0) << b.device.LastResult().Text;
  }
  ASSERT_GT(b.waits.load(), 0);
  EXPECT_EQ(b.device.LastResult().Code, 6) << b.device.LastResult().Text;
  std::lock_guard lock(b.mutex);
  EXPECT_EQ(b.sentAt.size(), sentWhenStopped) << "a frame went out after the stop";
}

}  // namespace
