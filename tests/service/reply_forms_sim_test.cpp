// Over UDP a copy of an earlier answer may come under the id of the request
// that is on its way, just before the request's own answer. Whatever the
// command, a copy of another form than its own answer's is another request's:
// the command waits for its own answer and ends with its own bytes. One table
// of commands, each met by a copy of every other answer form there is.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/hex_text.h"
#include "controller/date_time.h"
#include "controller/sim_fixture.h"
#include "editions/lkx_image_generator.h"
#include "editions/okv33042_lkx.h"
#include "link/sender_ids.h"
#include "service/lk_updater.h"
#include "sim/sim_base_commands.h"
#include "sim/sim_binary_framing.h"
#include "sim/sim_boot_loader.h"
#include "sim/sim_lkx_commands.h"

namespace {

using testsim::TLink;

// The controller over UDP to the simulated one.
struct TFormBench {
  explicit TFormBench(bool Binary, TLink Link = TLink::Udp) {
    sim.SetVersionText("26.L07");
    base = sim::RegisterBaseCommands(sim);
    lkx = sim::RegisterLKXCommands(sim);
    loader = std::make_shared<sim::TSimBootLoaderState>();
    loader->FirmwareBinary = Binary;
    loader->AnswerSwitch = true;
    sim::RegisterBootLoader(sim, loader);
    if (Binary) sim.SetFraming(std::make_unique<sim::TSimBinaryFraming>());
    port = testsim::OpenSimChannel(sim, Link);
    testsim::AttachToSim(device, port.get());
    device.SetBinaryProtocol(Binary);
    device.Transactions = 1;
    device.Eprom()->CurrentBase = 0;
    // The link's clock is the test's: a wait for an id lasts as long as it says.
    port->SenderIds().SetClock([this] { return start + std::chrono::milliseconds(virtualMs.load()); });
    device.OnIdWait = [this](TCustomDevice* Waiting, bool On, const std::string&) {
      if (On) virtualMs += std::max(Waiting->RequestIdWaitMs(), 1);
    };
  }
  ~TFormBench() { device.SetPort(nullptr); }

  // The next request of Code is answered by Copy first (status 0, its data),
  // under the request's own id.
  void CopyInFront(uint8_t Code, const std::string& Copy) {
    auto inner = sim.Handler(Code);
    auto armed = std::make_shared<bool>(true);
    sim.RegisterCommand(Code, [inner, armed, Copy](sim::TOkvSimulator& s, const sim::TSimRequest& r) {
      if (std::exchange(*armed, false)) s.SendInFront(s.FrameReply(r.Sender, s.Address(), 0, Copy));
      return inner(s, r);
    });
  }
  // Every id has lately carried a request whose answer had Length: a read
  // asks for a widened form.
  void HoldFormEverywhere(int Length) {
    static const int owner = 0;
    for (int id = 0; id < TSenderIds::kIdRange; ++id) {
      port->SenderIds().Sent(id, &owner, 0, 0, Length);
      port->SenderIds().Ended(id, &owner);
    }
  }

  sim::TOkvSimulator sim;
  std::shared_ptr<sim::TSimBaseState> base;
  std::shared_ptr<sim::TSimLKXState> lkx;
  std::shared_ptr<sim::TSimBootLoaderState> loader;
  std::unique_ptr<TPort> port;
  TOkv33042LKX device;
  const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  std::atomic<int64_t> virtualMs{0};
};

constexpr int kReadAt = 0x100, kReadCount = 16;

struct TFormRow {
  const char* Name;
  uint8_t Code;
  int Length;  // of its own answer: status and data
  // Runs the command; a failure says what came instead of its own bytes.
  std::function<::testing::AssertionResult(TFormBench&)> Run;
};

::testing::AssertionResult Ended(const TCustomDevice& Device) {
  if (Device.LastResult().Code == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "code " << Device.LastResult().Code << " " << Device.LastResult().Text;
}

::testing::AssertionResult ReadBack(TFormBench& b) {
  std::string data;
  b.device.ReadData(kReadAt, kReadCount, 2, data);
  if (!Ended(b.device)) return Ended(b.device);
  const std::string held = hex::FromBytes(b.sim.ReadMemory(sim::TSimMemory::Config, kReadAt, kReadCount));
  if (data == held) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "read " << data << ", the controller holds " << held;
}

// A controller in the loader, its update started.
std::unique_ptr<TLKUpdater> StartedLoader(TFormBench& b) {
  auto updater = std::make_unique<TLKUpdater>(b.device);
  updater->Pause = [](int) {};
  if (!updater->EnterUpdateMode(0x1234) || !updater->StartUpdate("26AB")) return nullptr;
  return updater;
}

const std::vector<TFormRow>& Rows() {
  static const std::vector<TFormRow> rows = {
      {"Version", 0x0A, 7,
       [](TFormBench& b) {
         TVersion version;
         b.device.ReadVersion(version);
         if (!Ended(b.device)) return Ended(b.device);
         if (version.Text == "26.L07") return ::testing::AssertionSuccess();
         return ::testing::AssertionFailure() << "version " << version.Text;
       }},
      {"PlainRead", 0x07, 2 + kReadCount, ReadBack},
      {"WidenedRead", 0x07, 2 + kReadCount + 1,
       [](TFormBench& b) {
         b.HoldFormEverywhere(2 + kReadCount);
         return ReadBack(b);
       }},
      {"Write", 0x08, 1,
       [](TFormBench& b) {
         const std::string bytes = "0123456789ABCDEF0123456789ABCDEF";
         b.device.WriteData(kReadAt, bytes, kReadCount, 2);
         if (!Ended(b.device)) return Ended(b.device);
         const std::string held = hex::FromBytes(b.sim.ReadMemory(sim::TSimMemory::Config, kReadAt, kReadCount));
         if (held == bytes) return ::testing::AssertionSuccess();
         return ::testing::AssertionFailure() << "the controller holds " << held;
       }},
      {"State", 0xE0, 2 + kStateBlockSize,
       [](TFormBench& b) {
         {
           std::lock_guard lock(b.lkx->Mutex);
           b.lkx->StateBlock[1] = '\x5A';
         }
         TRegCurrentState state;
         const bool read = b.device.ReadCurrentState(state);
         if (!Ended(b.device)) return Ended(b.device);
         const std::array<bool, 8> flags = {false, true, false, true, true, false, true, false};
         if (read && state.CurrentMode == 0 && state.BaseFlags == flags) return ::testing::AssertionSuccess();
         return ::testing::AssertionFailure() << "mode " << state.CurrentMode << ", other base flags";
       }},
      {"Clock", 0x01, 7,
       [](TFormBench& b) {
         const TDateTime clock = b.device.ReadClock();
         if (!Ended(b.device)) return Ended(b.device);
         const TDateTime held = *TryEncodeDate(2024, 6, 15) + *TryEncodeTime(12, 30, 0, 0);
         if (clock == held) return ::testing::AssertionSuccess();
         return ::testing::AssertionFailure() << "clock " << clock;
       }},
      {"BaseRecordNumber", 0x93, 3,
       [](TFormBench& b) {
         {
           std::lock_guard lock(b.lkx->Mutex);
           b.lkx->CurrentRecords[700] = 0x4321;
         }
         const int number = b.device.ReadAdapterCurrentRecordNumber(700);
         if (!Ended(b.device)) return Ended(b.device);
         if (number == 0x4321) return ::testing::AssertionSuccess();
         return ::testing::AssertionFailure() << "record number " << number;
       }},
      {"FirmwareBlock", 0xE1, 1,
       [](TFormBench& b) {
         auto updater = StartedLoader(b);
         if (!updater) return ::testing::AssertionFailure() << "the loader did not start";
         const std::string block(128, '\x3C');
         updater->WriteBlock(5 * 128, hex::FromBytes(block), 1, 128);
         if (!Ended(*updater)) return Ended(*updater);
         std::lock_guard lock(b.loader->Mutex);
         if (b.loader->Written.test(5) && b.loader->Firmware.substr(5 * 128, 128) == block)
           return ::testing::AssertionSuccess();
         return ::testing::AssertionFailure() << "block 5 not written";
       }},
      {"SwitchToLoader", 0xF8, 1,
       [](TFormBench& b) {
         TLKUpdater updater(b.device);
         std::vector<std::string> answers;
         updater.OnReceivePacket = [&](TCustomDevice*, const std::string&, const std::string& data) {
           answers.push_back(data);
         };
         if (!updater.EnterUpdateMode(0x1234)) return ::testing::AssertionFailure() << "the loader did not answer";
         // The switch's own answer is its status alone.
         if (!answers.empty() && answers.front() == "00") return ::testing::AssertionSuccess();
         return ::testing::AssertionFailure() << "the switch took " << (answers.empty() ? "nothing" : answers.front());
       }},
  };
  return rows;
}

// The data of an answer of Length (status and data), as another request's
// answer of that form would carry it: a count first where one is.
std::string AnswerOfLength(int Length) {
  if (Length == 7) return "26.X99";
  std::string data(static_cast<size_t>(Length - 1), '\xEE');
  if (Length > 3) data[0] = static_cast<char>(Length - 2);
  return data;
}

struct TFormCase {
  size_t Row;
  int Copy;  // the length of the copy's answer
  bool Binary;
};

void PrintTo(const TFormCase& Case, std::ostream* Out) {
  *Out << Rows()[Case.Row].Name << " with a copy of " << Case.Copy << " bytes" << (Case.Binary ? ", binary" : "");
}

// Every command of the table, met by a copy of each answer form the table
// has besides its own, in both framings.
std::vector<TFormCase> Cases() {
  std::set<int> forms;
  for (const TFormRow& row : Rows()) forms.insert(row.Length);
  std::vector<TFormCase> cases;
  for (const bool binary : {false, true})
    for (size_t k = 0; k < Rows().size(); ++k)
      for (const int form : forms)
        if (form != Rows()[k].Length) cases.push_back({k, form, binary});
  return cases;
}

class ReplyForms : public ::testing::TestWithParam<TFormCase> {};

TEST_P(ReplyForms, ACopyOfAnotherFormUnderTheRequestsIdIsNotItsAnswer) {
  const TFormCase c = GetParam();
  const TFormRow& row = Rows()[c.Row];
  TFormBench b(c.Binary);
  b.CopyInFront(row.Code, AnswerOfLength(c.Copy));
  EXPECT_TRUE(row.Run(b));
}

INSTANTIATE_TEST_SUITE_P(Udp, ReplyForms, ::testing::ValuesIn(Cases()), [](const auto& info) {
  return std::string(Rows()[info.param.Row].Name) + "Copy" + std::to_string(info.param.Copy) +
         (info.param.Binary ? "Binary" : "Ascii");
});

// The verification after a write reads the configuration back. Over UDP
// one of its answers may be a copy of an earlier answer of the same form
// that came just as its id came back: the block is read again before the
// EPROM is blamed. A difference the controller really holds is reported
// over any link; over TCP an answer is never a copy, and one read tells.
constexpr int kAt200 = 0x200;

struct TVerifyRow {
  const char* Name;
  TLink Link;
  bool Held;  // the controller holds other bytes, not only one answer showed them
  int Reported;  // the offset reported, -1: none
};

void PrintTo(const TVerifyRow& Row, std::ostream* Out) { *Out << Row.Name; }

class VerifyAfterWrite : public ::testing::TestWithParam<TVerifyRow> {};

TEST_P(VerifyAfterWrite, AnAnswerThatShowedOtherBytesOnceIsReadAgainOverUdp) {
  const TVerifyRow row = GetParam();
  TFormBench b(false, row.Link);
  ASSERT_TRUE(b.device.SetBlockSize(248));
  b.device.ParseImage(lkx_images::FullImage(114, "S3CR3T!"), 0);
  ASSERT_EQ(b.device.LastResult().Code, 0) << b.device.LastResult().Text;
  b.sim.WriteMemory(sim::TSimMemory::Config, 0, HexToBytes(lkx_images::Build(b.device)));
  if (row.Held) {
    const std::string byte = b.sim.ReadMemory(sim::TSimMemory::Config, kAt200, 1);
    b.sim.WriteMemory(sim::TSimMemory::Config, kAt200, std::string(1, static_cast<char>(byte[0] ^ 0xFF)));
  }
  // The first read of the block at kAt200 shows other bytes there.
  auto read = b.sim.Handler(0x07);
  auto once = std::make_shared<bool>(true);
  b.sim.RegisterCommand(0x07, [read, once](sim::TOkvSimulator& s, const sim::TSimRequest& r) {
    sim::TSimReply reply = read(s, r);
    const uint32_t address = static_cast<uint8_t>(r.Command[1]) | static_cast<uint8_t>(r.Command[2]) << 8;
    if (address <= kAt200 && kAt200 < address + static_cast<uint8_t>(r.Command[3]) && std::exchange(*once, false))
      reply.Data[1 + kAt200 - address] ^= 0x0F;
    return reply;
  });
  EXPECT_EQ(b.device.VerifyConfiguration(), row.Reported);
  EXPECT_EQ(b.device.LastResult().Code, 0) << b.device.LastResult().Text;
}

INSTANTIATE_TEST_SUITE_P(Links, VerifyAfterWrite,
                         ::testing::Values(TVerifyRow{"UdpCopy", TLink::Udp, false, -1},
                                           TVerifyRow{"UdpHeld", TLink::Udp, true, kAt200},
                                           TVerifyRow{"TcpOneRead", TLink::Tcp, false, kAt200},
                                           TVerifyRow{"TcpHeld", TLink::Tcp, true, kAt200}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
