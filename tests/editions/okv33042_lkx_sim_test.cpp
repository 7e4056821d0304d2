// The LKX controller against the simulated controller: a 1023-adapter
// configuration read, parsed, built, written and verified over a
// pseudo-terminal, TCP and UDP, in both framings, with and without batches;
// the password bytes never written; every single changed byte found by the
// verification at its offset; the round trips of a whole read; the commands
// with 16-bit adapter and route numbers and the current-state block.
#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <functional>
#include <iostream>
#include <random>
#include <thread>
#include <tuple>

#include "adapters/adapter_registry.h"
#include "common/hex_text.h"
#include "controller/sim_fixture.h"
#include "link/socket_port.h"
#include "lkx_image_generator.h"
#include "sim/sim_base_commands.h"
#include "sim/sim_binary_framing.h"
#include "sim/sim_lkx_commands.h"

namespace {

using lk_images::ByteAt;
using lk_images::WordAt;

const std::string kSimPassword = "S3CR3T!";

using testsim::TLink;

// A 3304.2LKX controller on a channel to the simulated one.
struct TLKXBench {
  explicit TLKXBench(TLink link = TLink::Pty, bool binary = false) {
    state = sim::RegisterLKXCommands(sim);
    if (binary) sim.SetFraming(std::make_unique<sim::TSimBinaryFraming>());
    port = testsim::OpenSimChannel(sim, link);
    testsim::AttachToSim(device, port.get());
    device.SetBinaryProtocol(binary);
    if (link == TLink::Tcp) {
      // The socket reader is up once a first exchange has gone through.
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      do {
        std::string data;
        device.ReadBlock(0, 1, data, kMemEprom);
      } while (device.LastResult().Code != 0 && std::chrono::steady_clock::now() < end);
    }
    sim.ClearRequests();
  }
  ~TLKXBench() {
    clock.reset();
    device.SetPort(nullptr);
  }

  // Late answers and the device's waits from here on timed on a clock the
  // test drives, not on a busy machine's.
  void DriveClock() { clock = std::make_unique<testsim::TSettledClock>(sim, *port, device); }

  std::string Memory(int from, int count) const {
    return hex::FromBytes(sim.ReadMemory(sim::TSimMemory::Config, static_cast<uint32_t>(from), static_cast<size_t>(count)));
  }
  void Flip(int offset) {
    const std::string b = sim.ReadMemory(sim::TSimMemory::Config, static_cast<uint32_t>(offset), 1);
    sim.WriteMemory(sim::TSimMemory::Config, static_cast<uint32_t>(offset), std::string(1, static_cast<char>(b[0] ^ 0x5A)));
  }

  sim::TOkvSimulator sim;
  std::shared_ptr<sim::TSimLKXState> state;
  std::unique_ptr<TPort> port;
  TOkv33042LKX device;
  std::unique_ptr<testsim::TSettledClock> clock;
};

// Where two hex texts first disagree, as a byte offset (-1: equal); keeps
// failure messages short.
int Mismatch(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t k = 0; k < n; ++k)
    if (a[k] != b[k]) return static_cast<int>(k / 2);
  return a.size() == b.size() ? -1 : static_cast<int>(n / 2);
}

using lkx_images::Build;

// A full configuration, its password bytes the simulator's own.
std::string FullImage(unsigned seed) { return lkx_images::FullImage(seed, kSimPassword); }

// Areas of a whole read, as (address, length).
std::vector<std::pair<int, int>> ReadAreas(const std::string& text) {
  std::vector<std::pair<int, int>> areas = {{0, 1537}};
  const int count = ByteAt(text, 14) + 256 * ByteAt(text, 10);
  if (count > 0) areas.push_back({1536, 32 * count + 1});
  if (WordAt(text, 1453) > 0) areas.push_back({WordAt(text, 1451), WordAt(text, 1453)});
  TOkvSender sender;
  if (ReadOkvSenderHeader(text, sender, 1424) && sender.PeriodCount > 0) {
    areas.push_back({sender.FramesAddress, sender.FramesLength});
    if (sender.DecodeAlarms && sender.AlarmRecordCount > 0)
      areas.push_back({sender.AlarmTableAddress, 64 * sender.AlarmRecordCount});
  }
  if (ByteAt(text, 1408) == kMemEprom) areas.push_back({WordAt(text, 1409) | ByteAt(text, 1411) << 16, WordAt(text, 1412) * 5});
  if (ByteAt(text, 1472) & 0x20) areas.push_back({WordAt(text, 1478), WordAt(text, 1480)});
  int maxIndex = -1;
  for (int i = 0; i < ByteAt(text, 9); ++i)
    if (ByteAt(text, 256 + 144 * i) & 0x80) maxIndex = std::max(maxIndex, ByteAt(text, 256 + 144 * i) >> 4 & 7);
  if (maxIndex >= 0) areas.push_back({WordAt(text, 1531), 4 * (maxIndex + 1)});
  return areas;
}

size_t RoundTrips(const std::vector<std::pair<int, int>>& areas, int block) {
  size_t n = 0;
  for (const auto& [at, length] : areas) n += static_cast<size_t>((length + block - 1) / block);
  return n;
}

// ------------------------------------------------------------ whole cycle

class LKXCycle : public ::testing::TestWithParam<std::tuple<TLink, bool, bool>> {};

TEST_P(LKXCycle, ReadParseBuildWriteVerifyOfAFullConfiguration) {
  const auto [link, binary, batches] = GetParam();
  TLKXBench b(link, binary);
  // Over datagrams a write's answer has one form, so once the ids of that
  // form run short the writes go at a pace set by the datagram lifetime: the
  // link's clock runs a hundred times faster, so the test waits fractions of
  // a second for them.
  if (link == TLink::Udp) {
    const auto start = std::chrono::steady_clock::now();
    b.port->SenderIds().SetClock([start] { return start + (std::chrono::steady_clock::now() - start) * 100; });
  }
  b.device.UseComplexCommand = batches;
  ASSERT_TRUE(b.device.SetBlockSize(255));
  const std::string text = FullImage(77);
  b.sim.WriteMemory(sim::TSimMemory::Config, 0, HexToBytes(text));

  b.device.ReadConfiguration();
  ASSERT_EQ(b.device.LastResult().Code, 0) << b.device.LastResult().Text;
  ASSERT_EQ(b.device.Eprom()->AdapterCount, 1023);
  EXPECT_EQ(Mismatch(Build(b.device), text), -1);
  if (batches) {
    std::lock_guard lock(b.state->LK->Mutex);
    EXPECT_FALSE(b.state->LK->Batches.empty());
  }

  // An edit, a new password in the object: the write goes around the password.
  b.device.Eprom()->GetSeriesAdapter(1000)->NetAddr ^= 0x33;
  b.device.Eprom()->DevicePassword = hex::FromBytes("0000000");
  const std::string built = Build(b.device);
  ASSERT_NE(built, text);
  b.device.WriteConfiguration();
  ASSERT_EQ(b.device.LastResult().Code, 0) << b.device.LastResult().Text;
  const int size = static_cast<int>(built.size() / 2);
  EXPECT_EQ(Mismatch(b.Memory(0, 1456), built.substr(0, 2 * 1456)), -1);
  EXPECT_EQ(b.Memory(1456, 7), text.substr(2 * 1456, 14)) << "the password bytes are never written";
  EXPECT_NE(built.substr(2 * 1456, 14), text.substr(2 * 1456, 14));
  EXPECT_EQ(Mismatch(b.Memory(1463, size - 1463), built.substr(2 * 1463)), -1);
  {
    std::lock_guard lock(b.state->Mutex);
    for (const sim::TSimWrite& w : b.state->ConfigWrites)
      EXPECT_TRUE(w.Address + w.Count <= 1456 || w.Address >= 1463) << w.Address << "+" << w.Count;
  }

  EXPECT_EQ(b.device.VerifyConfiguration(), -1);
  EXPECT_EQ(b.device.LastResult().Code, 0) << b.device.LastResult().Text;
}

INSTANTIATE_TEST_SUITE_P(
    Links, LKXCycle,
    ::testing::Combine(::testing::Values(TLink::Pty, TLink::Tcp, TLink::Udp), ::testing::Bool(), ::testing::Bool()),
    [](const auto& info) {
      const TLink link = std::get<0>(info.param);
      return std::string(link == TLink::Pty ? "Pty" : link == TLink::Tcp ? "Tcp" : "Udp") +
             (std::get<1>(info.param) ? "Binary" : "Ascii") + (std::get<2>(info.param) ? "Batches" : "Plain");
    });

// The configuration write ends at the used image: the controller's EPROM
// analysis program behind it is the program write's, whether or not the
// image holds its bytes.
TEST(LKXWrite, TheControllersProgramSurvivesAConfigurationWrite) {
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held ? "program bytes held" : "no program bytes held");
    TLKXBench b;
    ASSERT_TRUE(b.device.SetBlockSize(255));
    const std::string text = FullImage(81);
    b.sim.WriteMemory(sim::TSimMemory::Config, 0, HexToBytes(text));
    b.device.ParseImage(text, 0);
    ASSERT_EQ(b.device.LastResult().Code, 0) << b.device.LastResult().Text;
    TProgrammDesc& p = b.device.Eprom()->ProgramDesc;
    ASSERT_EQ(p.MemoryKind, kMemEprom);
    if (!held) p.ProgramText.clear();
    const std::string program = b.Memory(lkx_images::kProgramAt, 500);
    b.device.Eprom()->GetSeriesAdapter(10)->NetAddr ^= 0x21;
    {
      std::lock_guard lock(b.state->Mutex);
      b.state->ConfigWrites.clear();
    }

    b.device.WriteConfiguration();
    ASSERT_EQ(b.device.LastResult().Code, 0) << b.device.LastResult().Text;
    EXPECT_EQ(b.Memory(lkx_images::kProgramAt, 500), program);
    {
      std::lock_guard lock(b.state->Mutex);
      ASSERT_FALSE(b.state->ConfigWrites.empty());
      for (const sim::TSimWrite& w : b.state->ConfigWrites)
        EXPECT_LE(w.Address + w.Count, lkx_images::kProgramAt) << w.Address << "+" << w.Count;
    }
    EXPECT_EQ(b.device.VerifyConfiguration(), -1);
    EXPECT_EQ(b.device.LastResult().Code, 0) << b.device.LastResult().Text;
  }
}

// One adapter of every LK type of the older-series instruments and the
// further electricity meters, each with its own address, selection and
// settings: read, parsed, built, written and verified without a difference.
TEST(LKXCycle, OlderInstrumentAndFurtherMeterTypes) {
  TLKXBench b;
  ASSERT_TRUE(b.device.SetBlockSize(255));
  TOkv33042LKX source;
  std::mt19937 rng(3304);
  lkx_images::TLKXImageShape shape;
  shape.Adapters = 0;
  shape.Routes = 0;
  lkx_images::FillRandomLKX(*source.Eprom(), rng, shape);
  const std::vector<int> codes = {1, 5, 6, 18, 21, 32, 41, 50, 22, 49, 67, 69, 70, 73, 74, 79, 80, 82, 83};
  for (size_t i = 0; i < codes.size(); ++i) {
    TOkv33042SeriesAdapter& a = lk_images::AddRandomAdapter(*source.Eprom(), rng, codes[i], 0);
    ASSERT_TRUE(a.IsDescribed()) << codes[i];
    a.SetAddress(static_cast<uint32_t>(200 + i));
  }
  source.Eprom()->AdapterCount = static_cast<int>(codes.size());
  source.Eprom()->DevicePassword = hex::FromBytes(kSimPassword);
  // An archive base in the EPROM grew with the archive adapters its mask now names.
  lk_images::KeepEpromBasesInside(*source.Eprom());
  const std::string text = Build(source);
  b.sim.WriteMemory(sim::TSimMemory::Config, 0, HexToBytes(text));

  b.device.ReadConfiguration();
  ASSERT_EQ(b.device.LastResult().Code, 0) << b.device.LastResult().Text;
  ASSERT_EQ(b.device.Eprom()->AdapterCount, static_cast<int>(codes.size()));
  EXPECT_EQ(Mismatch(Build(b.device), text), -1);
  for (size_t i = 0; i < codes.size(); ++i) {
    const TOkv33042SeriesAdapter* read = b.device.Eprom()->GetSeriesAdapter(static_cast<int>(i));
    const TOkv33042SeriesAdapter* sent = source.Eprom()->GetSeriesAdapter(static_cast<int>(i));
    ASSERT_NE(read, nullptr);
    SCOPED_TRACE(testing::Message() << "code " << codes[i]);
    EXPECT_EQ(read->ClassType(), FindAdapterClass(codes[i]));
    EXPECT_EQ(read->GetAddress(), sent->GetAddress());
    EXPECT_EQ(read->Settings(), sent->Settings());
    EXPECT_EQ(read->GetParameterMask(), sent->GetParameterMask());
  }

  b.device.WriteConfiguration();
  ASSERT_EQ(b.device.LastResult().Code, 0) << b.device.LastResult().Text;
  EXPECT_EQ(Mismatch(b.Memory(0, static_cast<int>(text.size() / 2)), text), -1);
  EXPECT_EQ(b.device.VerifyConfiguration(), -1);
  EXPECT_EQ(b.device.LastResult().Code, 0) << b.device.LastResult().Text;
}

// Observers of the exchange (packet events, the wait hook) see the EPROM's
// password bytes as stars, whether they travel in plain reads, in batches or
// in a write over them; the controller still gets and gives the real bytes.
TEST(LKXObservers, TheEpromPasswordBytesNeverReachObservers) {
  for (const bool batches : {false, true}) {
    for (const bool binary : {false, true}) {
      SCOPED_TRACE(std::string(batches ? "batches" : "plain") + (binary ? " binary" : " ascii"));
      TLKXBench b(TLink::Pty, binary);
      b.device.UseComplexCommand = batches;
      ASSERT_TRUE(b.device.SetBlockSize(64));
      const std::string text = FullImage(82);
      b.sim.WriteMemory(sim::TSimMemory::Config, 0, HexToBytes(text));
      const std::string secretHex = text.substr(2 * 1456, 14);
      const std::string secretBytes = HexToBytes(secretHex);
      std::vector<std::string> seen;
      b.device.OnSendPacket = [&seen](TCustomDevice*, const std::string& packet, const std::string& data) {
        seen.push_back(packet);
        seen.push_back(data);
      };
      b.device.OnReceivePacket = b.device.OnSendPacket;
      b.device.ExternalWaitProc2 = [&seen](TCustomDevice*, const TExtWaitProcParams& p) {
        seen.push_back(p.SentFrame);
        seen.push_back(p.ReplyData);
      };

      b.device.ReadConfiguration();
      ASSERT_EQ(b.device.LastResult().Code, 0) << b.device.LastResult().Text;
      EXPECT_EQ(b.device.Eprom()->DevicePassword, hex::FromBytes(kSimPassword)) << "the device itself got the bytes";
      // A write over the password (as the memory tools may do) is shown masked too.
      const std::string over = text.substr(2 * 1450, 2 * 20);
      b.device.WriteData(1450, over, 20, kMemEprom);
      ASSERT_EQ(b.device.LastResult().Code, 0) << b.device.LastResult().Text;
      EXPECT_EQ(b.Memory(1450, 20), over);

      ASSERT_FALSE(seen.empty());
      bool masked = false;
      for (const std::string& t : seen) {
        EXPECT_EQ(t.find(secretHex), std::string::npos) << t.substr(0, 80);
        if (binary) {
          EXPECT_EQ(t.find(secretBytes), std::string::npos);
        }
        masked = masked || t.find("**************") != std::string::npos;
      }
      EXPECT_TRUE(masked);
    }
  }
}

// ------------------------------------------------------------ verification

TEST(LKXVerify, EverySingleChangedByteIsFoundAtItsOffset) {
  TLKXBench b;
  ASSERT_TRUE(b.device.SetBlockSize(255));
  const std::string text = FullImage(78);
  b.device.ParseImage(text, 0);
  ASSERT_EQ(b.device.LastResult().Code, 0) << b.device.LastResult().Text;
  b.sim.WriteMemory(sim::TSimMemory::Config, 0, HexToBytes(text));
  ASSERT_EQ(b.device.VerifyConfiguration(), -1);
  const int size = static_cast<int>(text.size() / 2);
  const int listEnd = 1536 + 32 * 1023;
  TOkvSender sender;
  ASSERT_TRUE(ReadOkvSenderHeader(text, sender, 1424));
  // The header, the tail around the password, the adapter list and its
  // checksum (bytes the older count left unchecked among them), the routes,
  // the modem initialisation, the sender, the program, the last byte.
  const int offsets[] = {0,        14,          255,         256,          1454,        1455,
                         1472,        1535,
                         1536,     listEnd - 16, listEnd - 1, listEnd,      listEnd + 1, WordAt(text, 1478) + 3,
                         sender.FramesAddress + 5, lkx_images::kProgramAt + 499, size - 1};
  for (const int offset : offsets) {
    SCOPED_TRACE(offset);
    b.Flip(offset);
    EXPECT_EQ(b.device.VerifyConfiguration(), offset);
    EXPECT_EQ(b.device.LastResult().Code, 0);
    b.Flip(offset);
  }
  // The password and the bytes up to 1471 (transitions, daily correction,
  // which the controller itself may rewrite) are not compared; nothing past
  // the image either.
  for (const int offset : {1456, 1462, 1463, 1468, 1469, 1471, size}) {
    SCOPED_TRACE(offset);
    b.Flip(offset);
    EXPECT_EQ(b.device.VerifyConfiguration(), -1);
    b.Flip(offset);
  }
}

// Ten adapters: 0..1455 and 1472..1840 (32 per adapter + 1521) are compared,
// and the adapter list's last bytes and checksum this write has just written
// up to its end at 1857; 1456..1471 are not.
TEST(LKXVerify, TenAdaptersAreComparedAtTheirBounds) {
  TLKXBench b;
  ASSERT_TRUE(b.device.SetBlockSize(248));
  TOkv33042LKXEprom& e = *b.device.Eprom();
  for (int i = 0; i < 10; ++i) e.Adapters.push_back(CreateAdapterOfType(1, &e));
  const std::string text = Build(b.device);
  ASSERT_EQ(text.size(), 2u * 1857);
  b.sim.WriteMemory(sim::TSimMemory::Config, 0, HexToBytes(text));
  ASSERT_EQ(b.device.VerifyConfiguration(), -1);
  struct Case {
    int offset;
    int found;
  };
  for (const Case c : {Case{0, 0}, Case{1455, 1455}, Case{1456, -1}, Case{1462, -1}, Case{1463, -1}, Case{1471, -1},
                       Case{1472, 1472}, Case{1840, 1840}, Case{1841, 1841}, Case{1856, 1856}, Case{1857, -1}}) {
    SCOPED_TRACE(c.offset);
    b.Flip(c.offset);
    EXPECT_EQ(b.device.VerifyConfiguration(), c.found);
    EXPECT_EQ(b.device.LastResult().Code, 0);
    b.Flip(c.offset);
  }
}

TEST(LKXVerify, FailedReadIsAFailureNotAMatch) {
  TLKXBench b;
  ASSERT_TRUE(b.device.SetBlockSize(255));
  const std::string text = FullImage(79);
  b.device.ParseImage(text, 0);
  b.sim.WriteMemory(sim::TSimMemory::Config, 0, HexToBytes(text));
  {
    std::lock_guard lock(b.state->LK->Mutex);
    b.state->LK->RefuseFrom = 40000;
  }
  EXPECT_EQ(b.device.VerifyConfiguration(), kVerifyReadFailed);
  EXPECT_NE(b.device.LastResult().Code, 0);

  b.device.SetTimeOutMs(100);
  b.device.Transactions = 1;
  sim::TSimFaults silent;
  silent.Silent = true;
  b.sim.SetFaults(silent);
  EXPECT_EQ(b.device.VerifyConfiguration(), kVerifyReadFailed);
  EXPECT_NE(b.device.LastResult().Code, 0);
}

// A damaged sender address (checksums good) reads from the controller as
// from a file: the sender is dropped, and the result names its area.
TEST(LKXRead, ADamagedSenderAddressIsNamedAsTheFileParseNamesIt) {
  TLKXBench b;
  ASSERT_TRUE(b.device.SetBlockSize(255));
  TOkv33042LKX source;
  std::mt19937 rng(31);
  lkx_images::TLKXImageShape shape;
  shape.Adapters = 5;
  shape.Routes = 2;
  shape.BlockTable = false;
  lkx_images::FillRandomLKX(*source.Eprom(), rng, shape);
  source.Eprom()->DevicePassword = hex::FromBytes(kSimPassword);
  ASSERT_TRUE(source.Eprom()->HasSender());
  for (const int address : {0xFFF0, 0x0100}) {
    SCOPED_TRACE(address);
    std::string text = Build(source);
    lk_images::PutWord(text, 1424 + 8, address);
    lk_images::MendBlock(text, 256, 1456 - 256);
    lk_images::MendBlock(text, 0, 256);
    TOkv33042LKX fromFile;
    fromFile.ParseImage(text, 0);
    EXPECT_EQ(fromFile.LastResult().Code, 1);
    EXPECT_EQ(fromFile.LastResult().Text.rfind("Рассылка не прочитана: область (", 0), 0u) << fromFile.LastResult().Text;
    b.sim.WriteMemory(sim::TSimMemory::Config, 0, HexToBytes(text));
    b.device.ReadConfiguration();
    EXPECT_EQ(b.device.LastResult().Code, 1);
    EXPECT_EQ(b.device.LastResult().Text, fromFile.LastResult().Text);
    EXPECT_FALSE(b.device.Eprom()->HasSender());
    EXPECT_EQ(b.device.Eprom()->AdapterCount, 5);
  }
}

// ------------------------------------------------------------- round trips

TEST(LKXRead, RoundTripsOfAWholeReadFollowTheBlockSize) {
  const std::string text = FullImage(80);
  const auto areas = ReadAreas(text);
  for (const int block : {32, 255}) {
    SCOPED_TRACE(block);
    TLKXBench b;
    ASSERT_TRUE(b.device.SetBlockSize(block));
    b.sim.WriteMemory(sim::TSimMemory::Config, 0, HexToBytes(text));
    b.device.ReadConfiguration();
    ASSERT_EQ(b.device.LastResult().Code, 0) << b.device.LastResult().Text;
    const size_t trips = b.sim.Requests().size();
    EXPECT_EQ(trips, RoundTrips(areas, block));
    std::cout << "[ round trips ] BlockSize " << block << ": " << trips << " for " << areas.size() << " areas\n";
  }
  // 1537 bytes, then 32737 of the list: 49 + 1024 reads at 32 bytes.
  EXPECT_EQ(RoundTrips({{0, 1537}, {1536, 32 * 1023 + 1}}, 32), 49u + 1024u);
  TLKXBench b;
  b.device.UseComplexCommand = true;
  b.sim.WriteMemory(sim::TSimMemory::Config, 0, HexToBytes(text));
  b.device.ReadConfiguration();
  ASSERT_EQ(b.device.LastResult().Code, 0) << b.device.LastResult().Text;
  std::cout << "[ round trips ] batches: " << b.sim.Requests().size() << "\n";
}

// ------------------------------------------------------- stale batch replies

// A raw RAM read of four 247-byte pieces in one batch over a loopback socket.
// The first batch gets only its reply of index 0; one more reply of that
// batch (a late one, or index 0 once again) is held back until the re-request
// of the missing pieces reaches the controller and released just in front of
// that re-request's answers, whose reply for the piece the stale frame's index
// names there is lost. The stale frame belongs to the earlier batch: it fills
// nothing, and the read ends with the missing piece, not with wrong bytes.
class LKXStaleBatchReplies : public ::testing::TestWithParam<bool> {};

TEST_P(LKXStaleBatchReplies, AreNeverTakenForAnotherCommandOfTheSameSize) {
  struct Row {
    const char* Name;
    int StaleIndex;  // the index the held frame carries (first batch's numbering)
    int Exposed;     // the piece the re-request numbers with that index
  };
  const Row rows[] = {{"reply of index 1 late", 1, 2}, {"reply of index 0 repeated", 0, 1}};
  std::mt19937 rng(85);
  std::string bytes(4 * 247, '\0');
  for (char& c : bytes) c = static_cast<char>(rng());
  const auto piece = [](int k) { return "09" + testsim::Le(static_cast<uint32_t>(247 * k), 3) + "F7"; };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    TLKXBench b(TLink::Tcp, GetParam());
    b.sim.WriteMemory(sim::TSimMemory::Ram, 0, bytes);
    ASSERT_TRUE(b.device.SetBlockSize(248));
    b.device.UseComplexCommand = true;
    // The first batch is waited out (three replies are missing) for four
    // time-outs; its one reply and the re-request's answers each come in one
    // write, so a second is ample for them.
    b.device.SetTimeOutMs(1000);
    {
      std::lock_guard lock(b.state->LK->Mutex);
      b.state->LK->DropReplies = {{piece(1), 1}, {piece(2), 1}, {piece(3), 1}};
      ++b.state->LK->DropReplies[piece(row.Exposed)];
      b.state->LK->Batches.clear();
    }
    const auto batch = b.sim.Handler(0xAA);
    b.sim.RegisterCommand(0xAA, [&, batch, batches = 0, firstSender = 0](sim::TOkvSimulator& s,
                                                                        const sim::TSimRequest& r) mutable {
      if (++batches == 1) {
        firstSender = r.Sender;
      } else if (batches == 2) {
        std::string stale = std::string(1, '\0') + static_cast<char>(row.StaleIndex) + static_cast<char>(249) +
                            std::string(1, '\0') + static_cast<char>(247) +
                            bytes.substr(247 * static_cast<size_t>(row.StaleIndex), 247);
        s.SendInFront(s.FrameReply(static_cast<uint8_t>(firstSender), s.Address(), 0, stale));
      }
      return batch(s, r);
    });
    std::string data = "stale";
    b.device.ReadData(0, 4 * 247, kMemRam, data);
    b.sim.RegisterCommand(0xAA, batch);
    EXPECT_EQ(b.device.LastResult().Code, 30) << b.device.LastResult().Text;
    EXPECT_TRUE(data.empty()) << "bytes from " << Mismatch(data, hex::FromBytes(bytes)) << " differ";
    std::lock_guard lock(b.state->LK->Mutex);
    ASSERT_EQ(b.state->LK->Batches.size(), 2u);
    EXPECT_EQ(b.state->LK->Batches[1].Commands, (std::vector<std::string>{piece(1), piece(2), piece(3)}));
  }
}

INSTANTIATE_TEST_SUITE_P(Framings, LKXStaleBatchReplies, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Binary" : "Ascii"; });

// ------------------------------------------------- replies of ended requests

// A read that ends without its replies (stopped, timed out, or a batch run
// that ended 30 with pieces missing) leaves them on their way. Here the
// controller keeps every late reply back and sends it just in front of the
// answers to the next read, of another address and of the same size, as in
// the memory window: 988 bytes of the EPROM ($3DC) at $4E20, then at $55F0,
// in batches of four pieces or in plain blocks. The next read returns its own
// bytes, never the first address's.
class LKXEndedRequests : public ::testing::TestWithParam<bool> {};

TEST_P(LKXEndedRequests, NeverLendTheirRepliesToTheNextRead) {
  enum TEnd { kStopped, kTimedOut, kEnded30 };
  struct Row {
    const char* Name;
    TEnd End;
    bool FirstBatched, SecondBatched;
    int Code;  // how the first read ends
  };
  const Row rows[] = {
      {"stopped plain read, then a plain one", kStopped, false, false, 6},
      {"stopped batched read, then a batched one", kStopped, true, true, 6},
      {"stopped batched read, then a plain one", kStopped, true, false, 6},
      {"timed-out plain read, then a plain one", kTimedOut, false, false, 2},
      {"timed-out batched read, then a batched one", kTimedOut, true, true, 2},
      {"timed-out batched read, then a plain one", kTimedOut, true, false, 2},
      {"batched read ended 30, then a batched one", kEnded30, true, true, 30},
      {"batched read ended 30, then a plain one", kEnded30, true, false, 30},
  };
  constexpr int kFirst = 0x4E20, kSecond = 0x55F0, kSize = 0x3DC;
  const auto piece = [](int k) { return "07" + testsim::Le(static_cast<uint32_t>(kFirst + 247 * k), 2) + "F7"; };
  std::mt19937 rng(82);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    TLKXBench b(TLink::Pty, GetParam());
    std::string bytes(65536, '\0');
    for (char& c : bytes) c = static_cast<char>(rng());
    b.sim.WriteMemory(sim::TSimMemory::Config, 0, bytes);
    ASSERT_TRUE(b.device.SetBlockSize(248));

    b.device.UseComplexCommand = row.FirstBatched;
    b.device.Transactions = 1;
    b.device.SetTimeOutMs(100);  // nothing answers while it runs, or everything does at once
    const uint8_t code = row.FirstBatched ? 0xAA : 0x07;
    const auto handler = b.sim.Handler(code);
    if (row.End == kStopped)
      b.sim.RegisterCommand(code, [&, handler](sim::TOkvSimulator& s, const sim::TSimRequest& r) {
        b.device.Abort();  // "Прервать" while the read waits
        return handler(s, r);
      });
    if (row.End == kEnded30) {
      // Only the last index of each batch comes in time, so each ends at
      // once: pieces 0, 1 and 2 miss the batch, 0 and 1 its re-request too.
      std::lock_guard lock(b.state->LK->Mutex);
      b.state->LK->DropReplies = {{piece(0), 2}, {piece(1), 2}, {piece(2), 1}};
      b.state->LK->HoldDropped = true;
    } else {
      b.sim.SetHolding(true);
    }
    std::string data;
    b.device.ReadData(kFirst, kSize, kMemEprom, data);
    b.sim.RegisterCommand(code, handler);
    EXPECT_EQ(b.device.LastResult().Code, row.Code) << b.device.LastResult().Text;
    ASSERT_GT(b.sim.HeldBytes(), 0u);

    b.sim.SetHolding(false);
    b.sim.ReleaseHeld();
    b.device.UseComplexCommand = row.SecondBatched;
    b.device.Transactions = 3;
    b.device.SetTimeOutMs(sim::kReplyTimeOutMs);
    data = "stale";
    b.device.ReadData(kSecond, kSize, kMemEprom, data);
    EXPECT_EQ(b.sim.HeldBytes(), 0u) << "the late replies went out";
    ASSERT_EQ(b.device.LastResult().Code, 0) << b.device.LastResult().Text;
    const std::string own = b.Memory(kSecond, kSize);
    EXPECT_EQ(data, own) << "bytes from " << Mismatch(data, own) << " differ";
  }
}

INSTANTIATE_TEST_SUITE_P(Framings, LKXEndedRequests, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Binary" : "Ascii"; });

// ------------------------------------------------- a line that goes

// "Чтение из регистратора" of a 300-adapter configuration in batches, over a
// serial line at 9600 baud with a time-out of one second. The controller
// answers the header's batch, then falls silent or its line is closed. The
// read ends as soon as the user can know: after a few time-outs of silence
// (no wait is ever longer than three, whatever the batch carries), or at
// once for a closed line, naming it. The port is the program's own.
TEST(LKXBatchedRead, EndsAFewTimeOutsAfterTheLineFallsSilentAndAtOnceWhenItCloses) {
  struct TRow {
    const char* Name;
    bool Close;
    int Code;
  };
  constexpr int kTimeOutMs = 1000;
  std::mt19937 rng(106);
  lkx_images::TLKXImageShape shape;
  shape.Adapters = 300;
  shape.Routes = 0;
  const std::string image = HexToBytes(lkx_images::RandomLKXImageText(rng, shape));
  for (const TRow& row : {TRow{"silent", false, 2}, TRow{"closed", true, 26}}) {
    SCOPED_TRACE(row.Name);
    sim::TOkvSimulator sim;
    sim::RegisterLKXCommands(sim);
    sim.WriteMemory(sim::TSimMemory::Config, 0, image);
    TPort port;
    port.Settings().SetPortName(sim.StartPty());
    port.Settings().SetBaudRate(9600);
    port.SetActive(true);
    TOkv33042LKX device;
    testsim::AttachToSim(device, &port);
    device.UseComplexCommand = true;
    device.SetTimeOutMs(kTimeOutMs);
    sim::TSimFaults faults;
    faults.BaudRate = 9600;
    faults.HealthyRequests = 1;  // the header's batch
    faults.Silent = !row.Close;
    faults.CloseOnRequest = row.Close;
    sim.SetFaults(faults);
    int longestWait = 0;
    device.ExternalWaitProc2 = [&](TCustomDevice*, const TExtWaitProcParams& p) {
      longestWait = std::max(longestWait, p.WaitTime);
    };
    device.ReadConfiguration();
    EXPECT_EQ(device.LastResult().Code, row.Code) << device.LastResult().Text;
    EXPECT_LE(longestWait, 3 * kTimeOutMs);
    EXPECT_EQ(sim.Requests().size(), row.Close ? 2u : 3u) << "the list's batch, asked for again after silence";
  }
}

// ------------------------------------------------ answers later than the time-out

// Slow paths as users meet them on GPRS, radio and satellite links, each
// with answers that come after the time-out: a controller that handles one
// request at a time and takes k time-outs for each (requests sent meanwhile
// queue up at it, each answered later than the one before); a path that
// passes every answer k time-outs late, in order (a controller answering at
// once behind a slow link); either of them answering at once for a few
// frames first (a path that turns slow after it was fast); and datagram
// paths that let one answer be overtaken, deliver one twice or turn a
// window of answers round. Twelve back-to-back reads of 64 bytes of the
// EPROM at different addresses, as in "Память", then the version: each gets
// its own bytes or fails, however late the answers before it come and
// whatever sender id they bear; an answer to any attempt of a read is that
// read's own, so a read answered within its tries gets its bytes; a read
// that fails while answers are seen to come late says how late, and the
// figure is the time from the frame the answer belongs to: never less than
// the path's lateness.
enum class TLatePathKind { Queueing, InOrder, Overtaken, Repeated, Reversed };

struct TLatePath {
  const char* Name;
  TLatePathKind Kind;
  int Tenths;      // how late, in tenths of the time-out; for a datagram path, which answer is moved
  int Fast = 0;    // requests answered at once before the path turns slow
  int After = 0;   // a datagram path: the request before whose answer it comes again, or the window's width
};

void PrintTo(const TLatePath& Path, std::ostream* Out) { *Out << Path.Name; }

// The figure in seconds that follows Mark in a text, in ms (-1: none).
int SaidFigureMs(const std::string& Text, const std::string& Mark) {
  const size_t at = Text.find(Mark);
  if (at == std::string::npos) return -1;
  size_t k = at + Mark.size();
  int whole = 0, tenths = 0;
  while (k < Text.size() && std::isdigit(static_cast<unsigned char>(Text[k]))) whole = whole * 10 + (Text[k++] - '0');
  if (k + 1 < Text.size() && Text[k] == ',') tenths = Text[k + 1] - '0';
  return whole * 1000 + tenths * 100;
}

// How often Part occurs in Text.
int Occurrences(const std::string& Text, const std::string& Part) {
  int n = 0;
  for (size_t at = Text.find(Part); at != std::string::npos; at = Text.find(Part, at + Part.size())) ++n;
  return n;
}

class LKXSlowController : public ::testing::TestWithParam<std::tuple<TLatePath, bool, int, bool>> {};

TEST_P(LKXSlowController, EveryReadGetsItsOwnBytesOrFails) {
  const auto [path, binary, triesSet, batched] = GetParam();
  // 0: as users have them, three tries in ASCII and one in binary.
  const int tries = triesSet > 0 ? triesSet : binary ? 1 : 3;
  const bool datagrams = path.Kind != TLatePathKind::Queueing && path.Kind != TLatePathKind::InOrder;
  constexpr int kTimeOutMs = 150;
  constexpr int kReads = 12, kSize = 64;
  const std::string kVersion = "26.L07";
  TLKXBench b(datagrams ? TLink::Udp : TLink::Pty, binary);
  std::mt19937 rng(106);
  std::string bytes(65536, '\0');
  for (char& c : bytes) c = static_cast<char>(rng());
  b.sim.WriteMemory(sim::TSimMemory::Config, 0, bytes);
  b.sim.SetVersionText(kVersion);
  // One command per read, or one batch of one piece.
  ASSERT_TRUE(b.device.SetBlockSize(batched ? kSize / 2 : kSize));
  b.device.UseComplexCommand = batched;
  b.device.Transactions = static_cast<uint8_t>(tries);
  b.device.SetTimeOutMs(kTimeOutMs);
  sim::TSimFaults slow;
  const int lateMs = datagrams ? 0 : kTimeOutMs * path.Tenths / 10;
  slow.HealthyRequests = path.Fast;
  if (path.Kind == TLatePathKind::Queueing) slow.BusyReplyMs = lateMs;
  if (path.Kind == TLatePathKind::InOrder) slow.LateReplyMs = lateMs;
  if (path.Kind == TLatePathKind::Overtaken) {
    slow.OvertakenReply = path.Tenths;
    slow.OvertakenBy = path.After;
  }
  if (path.Kind == TLatePathKind::Repeated) {
    slow.RepeatedReply = path.Tenths;
    slow.RepeatedBy = path.After;
  }
  if (path.Kind == TLatePathKind::Reversed) {
    slow.ReversedFrom = path.Tenths;
    slow.ReversedCount = path.After;
  }
  b.sim.SetFaults(slow);
  b.DriveClock();

  using Clock = std::chrono::steady_clock;
  const auto ms = [](Clock::duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); };
  int own = 0;
  std::string foreign, lastFailure, understated;
  long long longestFailing = 0;
  const auto start = Clock::now();
  for (int k = 0; k < kReads; ++k) {
    const int address = 0x4E20 + 0x64 * k;
    std::string data = "stale";
    // Answers seen to come after the time-out before the read began are
    // said when it fails, with the figure.
    const bool lateSeen = b.port->SenderIds().LastReplyAfterMs() > kTimeOutMs;
    const size_t before = b.sim.Requests().size();
    const auto t0 = Clock::now();
    b.device.ReadData(address, kSize, kMemEprom, data);
    const TResultCode result = b.device.LastResult();
    if (result.Code != 0) {
      longestFailing = std::max<long long>(longestFailing, ms(Clock::now() - t0));
      lastFailure = result.Text;
      // Said late with the figure, or, once the link has been quiet for
      // longer than its answers were late and a time-out, silent: which of
      // the two rests on the link's clock at the failure, which a busy
      // machine moves on, and the figures said must agree with the verdict.
      const int late = SaidFigureMs(result.Text, "ответ приходит через ");
      const int quiet = SaidFigureMs(result.Text, "ответов нет уже ");
      const int earlier = SaidFigureMs(result.Text, "прежде ответ приходил через ");
      if (lateSeen) EXPECT_TRUE(late >= 0 || (quiet >= 0 && earlier >= 0)) << result.Text;
      // Both figures are rounded to tenths.
      if (quiet >= 0) EXPECT_GT(quiet + 100, earlier + kTimeOutMs) << result.Text;
      // One piece of advice, and no claim that nothing went out when a try did.
      EXPECT_LE(Occurrences(result.Text, kReopenIfSilent) + Occurrences(result.Text, "увеличьте таймаут"), 1) << result.Text;
      const auto requests = b.sim.Requests();
      const bool tried = std::any_of(requests.begin() + static_cast<std::ptrdiff_t>(before), requests.end(),
                                     [](const sim::TSimRequest& r) { return r.CommandHex != "0A" && r.CommandHex.rfind("070000", 0) != 0; });
      if (tried) EXPECT_EQ(result.Text.find("новый не отправлен"), std::string::npos) << result.Text;
      // Tenths are rounded: half a tenth under the path's lateness at most.
      const int said = late >= 0 ? late : earlier;
      if (said >= 0 && said + 50 < lateMs) understated += " $" + hex::Number(static_cast<uint32_t>(address), 4) + ": " + result.Text;
    } else if (data == b.Memory(address, kSize)) {
      ++own;
    } else {
      foreign += " $" + hex::Number(static_cast<uint32_t>(address), 4);
    }
  }
  std::string version;
  b.device.ReadDeviceVersion(version);
  const TResultCode versionResult = b.device.LastResult();
  std::cout << "[ late answers ] " << own << " of " << kReads << " reads own in " << ms(Clock::now() - start)
            << " ms, longest failing " << longestFailing << " ms (time-out " << kTimeOutMs << " ms); version: "
            << versionResult.Code << "; last failure: " << lastFailure << "\n";
  EXPECT_TRUE(foreign.empty()) << "reads that ended with code 0 and another read's bytes:" << foreign;
  EXPECT_TRUE(versionResult.Code != 0 || version == kVersion) << "the version read took «" << version << "»";
  EXPECT_TRUE(understated.empty()) << "answers come " << lateMs << " ms late, but the user is told:" << understated;
  // An answer to any attempt is the read's own: one that comes within the
  // read's tries is taken (a batch's re-request is its second try).
  const bool answeredInTime =
      path.Kind == TLatePathKind::InOrder && path.Fast == 0 && (batched ? path.Tenths < 20 : path.Tenths < 10 * tries);
  if (answeredInTime) EXPECT_EQ(own, kReads) << lastFailure;
  if (path.Kind == TLatePathKind::InOrder && path.Fast == 0 && path.Tenths < 10 * tries)
    EXPECT_EQ(versionResult.Code, 0) << versionResult.Text;
  // Datagrams that come twice or out of order cost no read its bytes.
  if (datagrams && path.Kind != TLatePathKind::Overtaken) EXPECT_GE(own, kReads - path.After) << lastFailure;
}

INSTANTIATE_TEST_SUITE_P(
    Reads, LKXSlowController,
    ::testing::Combine(::testing::Values(TLatePath{"Queue15", TLatePathKind::Queueing, 15},
                                         TLatePath{"Queue50", TLatePathKind::Queueing, 50},
                                         TLatePath{"Queue120", TLatePathKind::Queueing, 120},
                                         TLatePath{"Path12", TLatePathKind::InOrder, 12},
                                         TLatePath{"Path25", TLatePathKind::InOrder, 25},
                                         TLatePath{"Path53", TLatePathKind::InOrder, 53},
                                         TLatePath{"Path120", TLatePathKind::InOrder, 120},
                                         TLatePath{"UdpOvertaken", TLatePathKind::Overtaken, 0, 0, 5}),
                       ::testing::Bool(), ::testing::Values(1, 3), ::testing::Bool()),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).Name) + (std::get<1>(info.param) ? "Binary" : "Ascii") +
             std::to_string(std::get<2>(info.param)) + "Tries" + (std::get<3>(info.param) ? "Batched" : "Plain");
    });

// The same reads on paths that were fast for a few frames and then turn
// slow, and on datagram paths that deliver an answer twice (just before the
// next answer, or the fifth after it), hold one back until the fifth after
// it or turn a window round: ASCII with three tries, binary with one.
INSTANTIATE_TEST_SUITE_P(
    TurnsSlowOrComesTwice, LKXSlowController,
    ::testing::Combine(::testing::Values(TLatePath{"FastThenPath30", TLatePathKind::InOrder, 30, 2},
                                         TLatePath{"FastThenPath53", TLatePathKind::InOrder, 53, 2},
                                         TLatePath{"FastThenPath105", TLatePathKind::InOrder, 105, 2},
                                         TLatePath{"FastThenQueue30", TLatePathKind::Queueing, 30, 2},
                                         TLatePath{"FastThenQueue53", TLatePathKind::Queueing, 53, 2},
                                         TLatePath{"FastThenQueue105", TLatePathKind::Queueing, 105, 2},
                                         TLatePath{"UdpTwiceBeforeTheNext", TLatePathKind::Repeated, 2, 0, 3},
                                         TLatePath{"UdpTwiceBeforeTheFifth", TLatePathKind::Repeated, 2, 0, 7},
                                         TLatePath{"UdpHeldUntilTheFifth", TLatePathKind::Overtaken, 2, 0, 7},
                                         TLatePath{"UdpWindowReversed", TLatePathKind::Reversed, 2, 0, 4}),
                       ::testing::Bool(), ::testing::Values(0), ::testing::Bool()),
    [](const auto& info) {
      const bool binary = std::get<1>(info.param);
      return std::string(std::get<0>(info.param).Name) + (binary ? "Binary1Try" : "Ascii3Tries") +
             (std::get<3>(info.param) ? "Batched" : "Plain");
    });

// A controller five time-outs late that then stops answering for good, three
// tries a read: every read ends within its tries' time-outs, with no more
// frames than its tries (a wait for an id owed an answer counts against its
// try) and at most one probe, never with another read's bytes, and says why it failed: once the
// silence is longer than the answers were late, that it is silent and how
// to open the port again, not that the time-out is too short.
class LKXSilentAfterASlowSpell : public ::testing::TestWithParam<bool> {};

TEST_P(LKXSilentAfterASlowSpell, EveryReadEndsWithinItsTries) {
  const bool binary = GetParam();
  constexpr int kTimeOutMs = 150, kReads = 14, kSize = 64, kTries = 3;
  TLKXBench b(TLink::Pty, binary);
  std::mt19937 rng(115);
  std::string bytes(65536, '\0');
  for (char& c : bytes) c = static_cast<char>(rng());
  b.sim.WriteMemory(sim::TSimMemory::Config, 0, bytes);
  ASSERT_TRUE(b.device.SetBlockSize(kSize));
  b.device.Transactions = kTries;
  b.device.SetTimeOutMs(kTimeOutMs);
  sim::TSimFaults slow;
  slow.LateReplyMs = 5 * kTimeOutMs;
  slow.SilentAfterRequests = 6;
  b.sim.SetFaults(slow);
  b.DriveClock();
  using Clock = std::chrono::steady_clock;
  std::string figures, foreign;
  for (int k = 0; k < kReads; ++k) {
    const int address = 0x4E20 + 0x64 * k;
    const size_t before = b.sim.Requests().size();
    std::string data = "stale";
    const auto t0 = Clock::now();
    b.device.ReadData(address, kSize, kMemEprom, data);
    figures += " " + std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count());
    const TResultCode result = b.device.LastResult();
    // Its own frames, and at most one probe of the link whose ids are all owed.
    const auto requests = b.sim.Requests();
    const std::string own = "07" + testsim::Le(static_cast<uint32_t>(address), 2) + hex::Byte(kSize);
    const auto ownFrames = std::count_if(requests.begin() + static_cast<std::ptrdiff_t>(before), requests.end(),
                                         [&](const sim::TSimRequest& r) { return r.CommandHex == own; });
    EXPECT_LE(ownFrames, kTries) << "read " << k;
    EXPECT_LE(requests.size() - before - static_cast<size_t>(ownFrames), 1u) << "read " << k;
    if (result.Code == 0 && data != b.Memory(address, kSize)) foreign += " $" + hex::Number(static_cast<uint32_t>(address), 4);
    if (result.Code != 0) EXPECT_EQ(result.Code, 2) << result.Text;
    if (k == kReads - 1) {
      // Long silent after answering late: not told to wait longer, but how to
      // get the controller back, once.
      EXPECT_EQ(result.Text.find("ответ приходит через"), std::string::npos) << result.Text;
      EXPECT_NE(result.Text.find("ответов нет уже"), std::string::npos) << result.Text;
      const size_t advice = result.Text.find(kReopenIfSilent);
      EXPECT_NE(advice, std::string::npos) << result.Text;
      EXPECT_EQ(result.Text.find(kReopenIfSilent, advice + 1), std::string::npos) << result.Text;
    }
  }
  std::cout << "[ silent after a slow spell ] reads took (ms, time-out " << kTimeOutMs << "):" << figures << "\n";
  EXPECT_TRUE(foreign.empty()) << foreign;
}

INSTANTIATE_TEST_SUITE_P(Framings, LKXSilentAfterASlowSpell, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Binary" : "Ascii"; });

// A controller that misses every frame for a while (a line cut and mended,
// a restart) leaves every id owed an answer that will never come; no quiet
// gives them up. On a link that keeps order the next read measures it with
// a probe whose answer none of the owed frames can give: once that answer
// comes, the read goes out and gets its own bytes, the port never opened
// again. So whatever the lost frames were: reads, or frames whose answers
// have no length known beforehand, as the version block that starts every
// read, connect and version read ("8A", two tries under ids 1, 2, then 3, 4
// and 0), the work mode ("2B") or a batch ("AA").
class LKXLostFrames : public ::testing::TestWithParam<std::tuple<TLink, bool>> {};

TEST_P(LKXLostFrames, AreGivenUpByAProbesAnswer) {
  const auto [link, binary] = GetParam();
  constexpr int kSize = 64;
  struct TRow {
    const char* Name;
    std::function<void(TOkv33042LKX&)> Lost;
  };
  const TRow rows[] = {
      {"reads", [](TOkv33042LKX& d) { std::string data; d.ReadData(0x4E20, kSize, kMemEprom, data); }},
      {"version block", [](TOkv33042LKX& d) { std::string text; d.ReadDeviceVersion(text); }},
      {"work mode", [](TOkv33042LKX& d) { int mode = 0; d.ReadWorkMode(mode); }},
      {"batch", [](TOkv33042LKX& d) {
         d.UseComplexCommand = true;
         std::string data;
         d.ReadData(0x4E20, 2 * kSize, kMemEprom, data);
         d.UseComplexCommand = false;
       }},
  };
  std::mt19937 rng(122);
  std::string bytes(65536, '\0');
  for (char& c : bytes) c = static_cast<char>(rng());
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    TLKXBench b(link, binary);
    // Every lost frame reaches the silent controller before its wait ends: on
    // a busy machine a frame still on its way when the controller speaks again
    // would be answered, and that answer rightly frees the ids owed before it.
    b.DriveClock();
    b.sim.WriteMemory(sim::TSimMemory::Config, 0, bytes);
    ASSERT_TRUE(b.device.SetBlockSize(kSize));
    b.device.Transactions = 2;
    b.device.SetTimeOutMs(150);  // nothing answers meanwhile
    sim::TSimFaults silent;
    silent.Silent = true;
    b.sim.SetFaults(silent);
    for (int k = 0; k < 6 && b.port->SenderIds().AnyFree(0, 5); ++k) {
      row.Lost(b.device);
      EXPECT_EQ(b.device.LastResult().Code, 2) << b.device.LastResult().Text;
    }
    ASSERT_FALSE(b.port->SenderIds().AnyFree(0, 5)) << "every id is owed";

    b.sim.SetFaults(sim::TSimFaults{});
    b.sim.ClearRequests();
    b.device.SetTimeOutMs(sim::kReplyTimeOutMs);
    std::string data;
    b.device.ReadData(0x5000, kSize, kMemEprom, data);
    ASSERT_EQ(b.device.LastResult().Code, 0) << b.device.LastResult().Text;
    EXPECT_EQ(data, b.Memory(0x5000, kSize));
    // The probes: the version, or a read of the EPROM's first bytes of a
    // length no owed frame has; then the read.
    const auto requests = b.sim.Requests();
    ASSERT_GE(requests.size(), 2u);
    std::string sent;
    for (const auto& r : requests) sent += " " + r.CommandHex;
    EXPECT_EQ(requests.back().CommandHex, "070050" + hex::Byte(kSize)) << sent;
    for (size_t k = 0; k + 1 < requests.size(); ++k)
      EXPECT_TRUE(requests[k].CommandHex == "0A" || requests[k].CommandHex.rfind("070000", 0) == 0) << sent;
  }
}

INSTANTIATE_TEST_SUITE_P(Links, LKXLostFrames,
                         ::testing::Combine(::testing::Values(TLink::Pty, TLink::Tcp), ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param) == TLink::Pty ? "Serial" : "Tcp") +
                                  (std::get<1>(info.param) ? "Binary" : "Ascii");
                         });

// ------------------------------------------- copies and outages over datagrams

// "Память" read as 300 back-to-back reads of 16 bytes of the EPROM at other
// addresses, over UDP, with a time-out of one second, every answer coming at
// once: a copy of the first answer comes just as its id is taken again, its
// age on the link's clock (moved by the test) about 0, 2, 6 or 30 s; or the
// path is down for 300 answers (0.3 s a try on that clock) and then back.
// No read ends with code 0 and another read's bytes, a copy costs no read
// its bytes, a read is never held back on a link that owes nothing, and
// after the outage the reads get their own bytes, the port never opened
// again, having said only what happened.
struct TDatagramRow {
  const char* Name;
  int CopyAgeMs;  // -1: the outage
};

void PrintTo(const TDatagramRow& Row, std::ostream* Out) { *Out << Row.Name; }

class LKXDatagrams : public ::testing::TestWithParam<std::tuple<TDatagramRow, bool, bool>> {};

TEST_P(LKXDatagrams, NoCopyPassesForAnAnswerAndNoOutageStopsTheLink) {
  const auto [row, binary, batched] = GetParam();
  constexpr int kReads = 300, kSize = 16, kLost = 300;
  const int tries = binary ? 1 : 3;
  std::mt19937 rng(131);
  std::string bytes(65536, '\0');
  for (char& c : bytes) c = static_cast<char>(rng());
  {
    TLKXBench b(TLink::Udp, binary);
    b.sim.WriteMemory(sim::TSimMemory::Config, 0, bytes);
    // One command per read, or one batch of one piece.
    ASSERT_TRUE(b.device.SetBlockSize(batched ? kSize / 2 : kSize));
    b.device.UseComplexCommand = batched;
    b.device.Transactions = static_cast<uint8_t>(tries);
    b.device.SetTimeOutMs(1000);
    std::atomic<int64_t> shiftMs{0};
    // The link's clock moves only as the test moves it.
    const auto base = std::chrono::steady_clock::now();
    b.port->SenderIds().SetClock([&shiftMs, base] { return base + std::chrono::milliseconds(shiftMs.load()); });
    std::string foreign, failures, claims;
    int own = 0;
    const auto read = [&](int k) {
      const int address = 0x1000 + 0x28 * k;
      std::string data = "stale";
      b.device.ReadData(address, kSize, kMemEprom, data);
      const TResultCode result = b.device.LastResult();
      if (result.Code == 0 && data == b.Memory(address, kSize))
        ++own;
      else if (result.Code == 0)
        foreign += " " + std::to_string(k);
      else
        failures = "read " + std::to_string(k) + ": " + result.Text;
      if (result.Text.find("не отправлен") != std::string::npos) claims = "read " + std::to_string(k) + ": " + result.Text;
      return result.Code;
    };
    int first = 0;
    if (row.CopyAgeMs < 0) {
      sim::TSimFaults down;
      down.Silent = true;
      b.sim.SetFaults(down);
      b.device.SetTimeOutMs(10);  // nothing answers: a short wait is enough
      for (int k = 0; b.sim.Requests().size() < kLost && k < 2 * kLost; ++k) {
        shiftMs += 300 * tries;
        EXPECT_NE(read(k), 0);
        first = k + 1;
      }
      EXPECT_TRUE(claims.empty()) << claims;
      b.sim.SetFaults(sim::TSimFaults{});
      b.device.SetTimeOutMs(1000);
      own = 0;
    } else {
      sim::TSimFaults copy;
      copy.RepeatedReply = 0;
      copy.RepeatedWhenIdReturns = true;
      b.sim.SetFaults(copy);
    }
    // The step the link's clock takes each read, so that the first read's
    // id comes back about CopyAgeMs after it: each read takes a clean id
    // until the clean ones kept for answers of any form are left, and ids
    // come back in another form from then on (their plain form not before
    // a lifetime, which the reads here never reach).
    const int stepMs = row.CopyAgeMs > 0 ? row.CopyAgeMs / (256 - TSenderIds::kCleanReserve) : 0;
    for (int k = first; k < first + kReads; ++k) {
      shiftMs += stepMs;
      read(k);
    }
    EXPECT_TRUE(foreign.empty()) << "reads that ended with code 0 and another read's bytes:" << foreign;
    EXPECT_EQ(own, kReads) << failures;
    EXPECT_TRUE(claims.empty()) << claims;
    // The version block, whose answer may have any length, finds an id
    // nothing may still come under: it goes at once and reads its own.
    EXPECT_TRUE(b.port->SenderIds().AnyFree(0, 5));
    b.sim.SetVersionText("26.L07");
    std::string version;
    b.device.ReadDeviceVersion(version);
    EXPECT_EQ(b.device.LastResult().Code, 0) << b.device.LastResult().Text;
    EXPECT_EQ(version, "26.L07");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, LKXDatagrams,
    ::testing::Combine(::testing::Values(TDatagramRow{"CopyWhenItsIdIsTakenAgain", 0}, TDatagramRow{"Copy2sLate", 2000},
                                         TDatagramRow{"Copy6sLate", 6000}, TDatagramRow{"Copy30sLate", 30000},
                                         TDatagramRow{"Lost300ThenBack", -1}),
                       ::testing::Bool(), ::testing::Bool()),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).Name) + (std::get<1>(info.param) ? "Binary1Try" : "Ascii3Tries") +
             (std::get<2>(info.param) ? "Batched" : "Plain");
    });

// ------------------------------------------------------- 16-bit commands

struct LKXCommands : ::testing::Test {
  LKXCommands() {
    std::mt19937 rng(3);
    lkx_images::TLKXImageShape shape;
    shape.Adapters = 800;
    shape.Routes = 0;
    lkx_images::FillRandomLKX(*b.device.Eprom(), rng, shape);
    TDatabaseDesc& d = b.device.Eprom()->Bases[0];
    d.DatabaseType = kBaseArchive;
    d.DateFieldCount = 3;
    d.FirstDateField = 0;
    b.device.Eprom()->CurrentBase = 0;
  }
  std::vector<std::string> Commands() {
    std::lock_guard lock(b.state->Mutex);
    return b.state->Commands;
  }
  TLKXBench b;
};

TEST_F(LKXCommands, AdapterNumbersTravelAsTwoBytes) {
  b.device.ReadAdapterCurrentRecordNumber(700);
  EXPECT_EQ(b.device.LastResult().Code, 0);
  {
    std::lock_guard lock(b.state->Mutex);
    b.state->CurrentRecords[700] = 0x1234;
    b.state->FoundRecord = 0x0102;
  }
  EXPECT_EQ(b.device.ReadAdapterCurrentRecordNumber(700), 0x1234);
  EXPECT_EQ(b.device.FindAdapterRecordByDate(700, *TryEncodeDate(2024, 3, 5)), 0x0102);
  EXPECT_EQ(b.device.FindAdapterRecordByDate(700, 0), -1);
  int frame = 0, variant = 0;
  EXPECT_TRUE(b.device.ExecuteRoute(700, 2, 1, 1, frame, variant));
  EXPECT_EQ(frame, 3);
  EXPECT_EQ(variant, 1);
  {
    std::lock_guard lock(b.state->Mutex);
    b.state->RouteAnswer = std::string("\x00\xFF\xFF", 3);
    b.state->TransitAnswer = "meter";
  }
  EXPECT_TRUE(b.device.ExecuteRoute(700, 2, 0, 0, frame, variant));
  EXPECT_EQ(frame, -1);
  EXPECT_EQ(variant, -1);
  TTransitCmdResult result;
  b.device.ExtendedTransitExchange(700, 9, result, "ab");
  EXPECT_EQ(result.Result.Code, 0) << result.Result.Text;
  EXPECT_EQ(result.Data, "meter");
  EXPECT_EQ(Commands(), (std::vector<std::string>{"9300BC02", "9300BC02", "9D00BC0204240305" "00", "25BC02020140",
                                                  "25BC02020000", "1ABC0209026162"}));
}

// Where a route stopped comes back after a failure too; a reply too short to
// say leaves the caller's numbers, and a refusal is the controller's error.
TEST_F(LKXCommands, RouteOutcomes) {
  struct Case {
    const char* Name;
    std::string Answer;
    uint8_t Status;
    bool Done;
    int Frame, Variant, Code;
  } cases[] = {
      {"done", std::string("\x00\x04\x02", 3), 0, true, 4, 2, 0},
      {"not done", std::string("\x01\x02\x00", 3), 0, false, 2, 0, 0},
      {"three bytes", std::string("\x01\x02", 2), 0, false, 77, 77, 0},
      {"refused", std::string("\x00\x04\x02", 3), 3, false, 77, 77, 103},
  };
  for (const Case& c : cases) {
    {
      std::lock_guard lock(b.state->Mutex);
      b.state->RouteAnswers[9] = c.Answer;
      b.state->RouteStatus[9] = c.Status;
    }
    int frame = 77, variant = 77;
    EXPECT_EQ(b.device.ExecuteRoute(9, 255, 1, 2, frame, variant), c.Done) << c.Name;
    EXPECT_EQ(frame, c.Frame) << c.Name;
    EXPECT_EQ(variant, c.Variant) << c.Name;
    EXPECT_EQ(b.device.LastResult().Code, c.Code) << c.Name;
  }
  EXPECT_EQ(Commands().back(), "250900FF0180");
}

TEST_F(LKXCommands, BaseInfosGoInGroupsOfBlockSizeBySixteen) {
  ASSERT_TRUE(b.device.SetBlockSize(32));
  std::vector<int> adapters;
  for (int a = 0; a < 20; ++a) adapters.push_back(300 + a);
  TDatabaseInfosArr infos;
  b.device.ReadBaseInfos(adapters, infos);
  ASSERT_EQ(b.device.LastResult().Code, 0) << b.device.LastResult().Text;
  const auto commands = Commands();
  ASSERT_EQ(commands.size(), 10u);
  EXPECT_EQ(commands[0], "9C0002" "2C01" "2D01");
  EXPECT_EQ(commands[9], "9C0002" "3E01" "3F01");
  ASSERT_EQ(infos.size(), 20u);
  EXPECT_EQ(infos[19].StartAddress, 319 * 256);
  EXPECT_EQ(infos[19].RecordCount, 320);
  EXPECT_EQ(infos[19].RecordSize, 16);
}

TEST_F(LKXCommands, AdapterRecordInBlocks) {
  ASSERT_TRUE(b.device.SetBlockSize(2));
  const int size = b.device.Eprom()->GetAdapterRecordSize(700);
  ASSERT_GT(size, 2);
  std::string record(static_cast<size_t>(size), '\x11');
  {
    std::lock_guard lock(b.state->Mutex);
    b.state->Records[{700, 5}] = record;
  }
  b.device.ReadAdapterRecord(700, 5);
  const auto commands = Commands();
  ASSERT_EQ(commands.size(), static_cast<size_t>((size + 1) / 2));
  EXPECT_EQ(commands[1], "9500BC02050002" "02");
  EXPECT_EQ(HexToBytes(b.device.ReplyText()), record);
}

TEST_F(LKXCommands, PollsOfAnAdapterBeyond255) {
  b.device.PollAdapter(700);
  b.device.PollAdapterParameters(701, "x", 1);
  const auto commands = Commands();
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0], "06BC02");
  EXPECT_EQ(commands[1].substr(0, 6), "2ABD02");
  b.device.PollAdapter(900);
  EXPECT_EQ(b.device.LastResult().Code, 204);
  EXPECT_EQ(b.device.LastResult().Text, "Конфигурация неверная!");
  EXPECT_EQ(Commands().size(), 2u) << "nothing sent without the adapter";
}

TEST_F(LKXCommands, CurrentStateBlock) {
  std::string s(178, '\0');
  s[1] = '\x05';                       // bases 0 and 2
  s[2 + 700 / 8] = static_cast<char>(1 << (700 % 8));
  s[130] = '\xBC';
  s[131] = '\x02';                     // adapter 700
  s[132] = '\xFF';
  s[133] = '\xFF';                     // no route
  s[134] = 4;
  s[137] = 1;                          // sender active
  s[138 + 4 * 2] = 7;
  s[138 + 4 * 2 + 1] = 9;
  s[138 + 4 * 2 + 2] = '\x34';
  s[138 + 4 * 2 + 3] = '\x12';
  s[170] = static_cast<char>(1 << 6 | 5);
  s[171] = 2;
  s[172] = '\x81';
  s[173] = 6;
  s[174] = 1;
  s[176] = 3;
  {
    std::lock_guard lock(b.state->Mutex);
    b.state->StateBlock = s;
  }
  TRegCurrentState state;
  ASSERT_TRUE(b.device.ReadCurrentState(state)) << b.device.LastResult().Text;
  EXPECT_EQ(state.CurrentMode, 0);
  EXPECT_TRUE(state.BaseFlags[0]);
  EXPECT_FALSE(state.BaseFlags[1]);
  EXPECT_TRUE(state.BaseFlags[2]);
  EXPECT_TRUE(state.AdapterFlags[700]);
  EXPECT_FALSE(state.AdapterFlags[699]);
  EXPECT_EQ(state.CurrentAdapter, 700);
  EXPECT_EQ(state.CurrentRoute, -1);
  EXPECT_EQ(state.RouteFrame, 4);
  EXPECT_EQ(state.BaseStates[2], (TBaseState{7, 9, 0x1234}));
  EXPECT_EQ(state.SenderSection, 1);
  EXPECT_EQ(state.SenderFrame, 5);
  EXPECT_EQ(state.SenderPhase, 2);
  EXPECT_TRUE(state.SenderFlags[0]);
  EXPECT_TRUE(state.SenderFlags[7]);
  EXPECT_EQ(state.SenderBase, 6);
  EXPECT_EQ(state.ModemInitActive, 1);
  EXPECT_EQ(state.ModemInitFrame, 3);

  // Another mode: nothing else is taken.
  s[0] = 2;
  {
    std::lock_guard lock(b.state->Mutex);
    b.state->StateBlock = s;
  }
  TRegCurrentState other;
  ASSERT_TRUE(b.device.ReadCurrentState(other));
  EXPECT_EQ(other.CurrentMode, 2);
  EXPECT_EQ(other.CurrentAdapter, 0);

  // A block shorter than 178 bytes: result 25.
  {
    std::lock_guard lock(b.state->Mutex);
    b.state->StateBlock = s.substr(0, 100);
  }
  EXPECT_FALSE(b.device.ReadCurrentState(other));
  EXPECT_EQ(b.device.LastResult().Code, 25);
}

TEST(LKXBasePositions, AdapterAtAPositionOfTheCurrentBase) {
  TOkv33042LKX device;
  std::mt19937 rng(1);
  lkx_images::TLKXImageShape shape;
  shape.Adapters = 1023;
  shape.Routes = 0;
  lkx_images::FillRandomLKX(*device.Eprom(), rng, shape);
  TOkv33042LKXEprom& e = *device.Eprom();
  e.CurrentBase = 1;
  e.Bases[1].AdapterMask.assign(128, 0);
  for (int a : {3, 200, 1022}) e.Bases[1].AdapterMask[static_cast<size_t>(a / 8)] |= static_cast<uint8_t>(1 << (a % 8));
  EXPECT_EQ(device.AdapterAtBasePosition(0), 3);
  EXPECT_EQ(device.AdapterAtBasePosition(1), 200);
  EXPECT_EQ(device.AdapterAtBasePosition(2), 1022);
  EXPECT_EQ(device.AdapterAtBasePosition(3), -1);
  EXPECT_EQ(device.AdapterAtBasePosition(-1), -1);
  EXPECT_EQ(device.AdapterPositionInBase(1022), 2);
}

}  // namespace

namespace {

TEST(LKXController, WholeCommandSetOverTheBaseOne) {
  sim::TOkvSimulator simulator;
  const auto base = sim::RegisterBaseCommands(simulator);
  const auto controller = sim::RegisterLKXController(simulator);
  TPort port;
  port.Settings().SetPortName(simulator.StartPty());
  port.SetActive(true);
  TOkv33042LKX device;
  device.SetPort(&port);
  device.SetDeviceId(1);
  device.SetTimeOutMs(sim::kReplyTimeOutMs);
  device.Transactions = 2;
  const std::string text = FullImage(81);
  simulator.WriteMemory(sim::TSimMemory::Config, 0, HexToBytes(text));
  device.UseComplexCommand = true;
  device.ReadConfiguration();
  ASSERT_EQ(device.LastResult().Code, 0) << device.LastResult().Text;
  EXPECT_EQ(device.Eprom()->AdapterCount, 1023);
  TRegCurrentState state;
  EXPECT_TRUE(device.ReadCurrentState(state)) << device.LastResult().Text;
  // Reached through the program's controller, which the windows hold as an LK one.
  TOkv33042LK& program = device;
  program.ReadAdapterCurrentRecordNumber(1000);
  EXPECT_EQ(device.LastResult().Code, 0) << "the two-byte form is the one answered";
  EXPECT_EQ(simulator.Requests().back().CommandHex, "9300E803");
  int frame = 0, variant = 0;
  EXPECT_TRUE(program.ExecuteRoute(1000, 0, 0, 0, frame, variant));
  EXPECT_EQ(simulator.Requests().back().CommandHex, "25E803000000");
  device.Eprom()->AdapterCount = 0;
  program.ReadConfigurationSections();
  EXPECT_EQ(device.Eprom()->AdapterCount, 1023);
  device.SetPort(nullptr);
}

}  // namespace
