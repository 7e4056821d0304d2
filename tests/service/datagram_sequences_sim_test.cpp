// What a user does one thing after another over UDP: a configuration read of
// 1023 adapters, a full write, another, and a firmware update against a
// controller that leaves the switch to its loader unanswered, with a copy of
// every answer coming again seconds later. The link's clock is the test's:
// it moves by a few milliseconds for each frame sent and by whatever a wait
// for an id says it takes, so a silent wait shows as a gap between frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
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
};

void PrintTo(const TSequenceRow& Row, std::ostream* Out) { *Out << Row.Name; }

// The password bytes of the image, which a configuration write never sends.
constexpr int kPasswordFrom = 1456, kPasswordEnd = 1463;
constexpr auto kFrameTime = 4ms;

// A configuration of 1023 adapters and routes, with the sender and an
// EPROM program, as a controller would hold it.
std::string FullImage(unsigned Seed, const std::string& Password) {
  TOkv33042LKX source;
  std::mt19937 rng(Seed);
  lkx_images::TLKXImageShape shape;
  shape.Adapters = 1023;
  shape.Routes = 1023;
  lkx_images::FillRandomLKX(*source.Eprom(), rng, shape);
  TProgrammDesc& p = source.Eprom()->ProgramDesc;
  p = TProgrammDesc{};
  p.MemoryKind = kMemEprom;
  p.ProgramAddress = lkx_images::kProgramAt;
  p.ProgramSize = 500;
  p.ProgramText = lk_images::RandomHexBytes(rng, 500);
  source.Eprom()->DevicePassword = hex::FromBytes(Password);
  return lkx_images::Build(source);
}

class DatagramSequences : public ::testing::TestWithParam<std::tuple<TSequenceRow, bool>> {
 protected:
  DatagramSequences() {
    binary = std::get<1>(GetParam());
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
    device.OnIdWait = [this](TCustomDevice* waiting, bool on, const std::string&) { MoveOnWait(*waiting, on); };
    frames.OnSendData = [this](const std::string&) {
      std::lock_guard lock(mutex);
      sentAt.push_back(virtualMs.load());
      virtualMs += kFrameTime.count();
    };
    frames.SetPort(port.get());
  }
  ~DatagramSequences() override {
    frames.SetPort(nullptr);
    device.SetPort(nullptr);
  }

  TSenderIds& ids() { return port->SenderIds(); }
  std::chrono::steady_clock::time_point Now() const { return base + std::chrono::milliseconds(virtualMs.load()); }
  // A wait for an id lasts, on the link's clock, as long as it says.
  void MoveOnWait(TCustomDevice& Waiting, bool On) {
    if (!On) return;
    ++waits;
    virtualMs += std::max(Waiting.RequestIdWaitMs(), 1);
  }
  void CopyEveryAnswer(std::chrono::milliseconds Delay) {
    sim::TSimFaults faults;
    faults.LateCopyDelay = Delay;
    faults.CopyClock = [this] { return Now(); };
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
  mutable std::mutex mutex;
  std::vector<int64_t> sentAt;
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
  for (const TStep what : row.Steps) {
    SCOPED_TRACE("step " + std::to_string(++step));
    if (what == TStep::Read) {
      const std::string before = Memory();
      device.ReadConfiguration();
      ASSERT_EQ(device.LastResult().Code, 0) << device.LastResult().Text;
      const std::string read = lkx_images::Build(device);
      EXPECT_EQ(read, before.substr(0, read.size())) << "a read ended with code 0 and bytes not the controller's";
    } else if (what == TStep::Write) {
      device.Eprom()->GetSeriesAdapter(100 * step)->NetAddr ^= 0x33;
      const std::string built = lkx_images::Build(device);
      device.WriteConfiguration();
      ASSERT_EQ(device.LastResult().Code, 0) << device.LastResult().Text;
      const std::string memory = Memory();
      EXPECT_EQ(memory.substr(0, 2 * kPasswordFrom), built.substr(0, 2 * kPasswordFrom));
      EXPECT_EQ(memory.substr(2 * kPasswordEnd, built.size() - 2 * kPasswordEnd), built.substr(2 * kPasswordEnd));
    } else {
      TLKUpdater updater(device);
      updater.OnIdWait = device.OnIdWait;
      updater.NowFunc = [] { return *TryEncodeDate(2026, 12, 17) + *TryEncodeTime(23, 59, 1, 0); };
      updater.Pause = [](int) {};  // the simulated controller restarts at once
      ui.Shown.clear();
      ASSERT_TRUE(updater.UpdateFromFile(file, 0x1234, false, 0))
          << (ui.Shown.empty() ? updater.LastResult().Text : ui.Shown.back().Text);
      std::lock_guard lock(loader->Mutex);
      EXPECT_EQ(loader->Firmware, firmware);
      EXPECT_EQ(loader->Finished, 1);
      EXPECT_FALSE(loader->Active);
    }
  }
  EXPECT_GT(sim.LateCopiesSent(), 0u);
  EXPECT_EQ(sim.LateCopyClashes(), 0u) << "copies that went out just before an answer they could pass for";
  EXPECT_LE(LongestGap(), std::chrono::milliseconds(TSenderIds::kPaceStep) + 10 * kFrameTime)
      << "a request waited for an id longer than the pace; waits: " << waits;
}

INSTANTIATE_TEST_SUITE_P(
    Udp, DatagramSequences,
    ::testing::Combine(::testing::Values(TSequenceRow{"ReadThenWrite", {TStep::Read, TStep::Write}, 2s},
                                         TSequenceRow{"WriteThenWrite", {TStep::Write, TStep::Write}, 30s},
                                         TSequenceRow{"WriteThenRead", {TStep::Write, TStep::Read}, 59s},
                                         TSequenceRow{"ReadThenUpdate", {TStep::Read, TStep::Update}, 30s}),
                       ::testing::Bool()),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).Name) + (std::get<1>(info.param) ? "Binary" : "Ascii");
    });

}  // namespace
