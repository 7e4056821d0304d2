// Bases as the controller numbers them, against the simulated controller of
// each edition: the configuration keeps its bases packed, as the controller
// does, so base b is the controller's slot b. Every command that names a base
// names that slot, and what the program wrote settles, without asking the
// controller, whether it holds a base as the configuration describes it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "adapters/adapter_registry.h"
#include "bases/bases_fixture.h"
#include "controller/moment.h"
#include "controller/sim_fixture.h"
#include "editions/okv33042_lk.h"
#include "editions/okv33042_lkx.h"
#include "sim/sim_base_commands.h"
#include "sim/sim_lk_controller.h"
#include "sim/sim_lkx_commands.h"

namespace {

constexpr int kRecordLength = 12;

// Base B's members are Adapters, the mask and its count as a read gives them.
void InBase(TDatabaseDesc& d, std::initializer_list<int> Adapters) {
  basestest::SetMask(d, Adapters);
  for (int a : Adapters) d.MaxAdapters = std::max(d.MaxAdapters, a + 1);
}

// Base 1 periodic over adapters 0 and 1, base 2 archive over adapter 1.
void PackedBases(TOkv33042LKEprom& e, uint16_t serial) {
  e.SerialNumber = serial;
  e.NetAddress = 1;
  e.ClearAdapters();
  for (int i = 0; i < 2; ++i) e.Adapters.push_back(CreateAdapterOfType(1, &e));
  e.AdapterCount = 2;
  TDatabaseDesc& periodic = basestest::UseBase(e, 0, kBasePeriodic, kMemRam, 100);
  periodic.RecordLength = kRecordLength;
  periodic.BufferAddress = 0x1400;
  periodic.StartAddress = 0x2000;
  periodic.PeriodUnit = 3;
  InBase(periodic, {0, 1});
  TDatabaseDesc& archive = basestest::UseBase(e, 1, kBaseArchive, kMemRam, 10);
  archive.RecordLength = 1;
  archive.BufferAddress = 0x1500;
  archive.StartAddress = 0x3000;
  archive.PeriodUnit = 2;
  InBase(archive, {1});
}

template <class Device>
struct TEditionBench {
  explicit TEditionBench(bool LKXController) {
    sim::RegisterBaseCommands(bench.sim);
    if (LKXController) {
      const sim::TSimLKXController c = sim::RegisterLKXController(bench.sim);
      archive = c.Archive;
      lkx = c.LKX;
    } else {
      archive = sim::RegisterLKController(bench.sim).Archive;
    }
    sim::TSimIdentity identity;
    identity.SerialNumber = bench.sim.SerialNumber();
    identity.EpromKB = LKXController ? 64 : 32;
    bench.sim.WriteMemory(sim::TSimMemory::Config, 0, sim::ClearedConfiguration(LKXController, identity));
    bench.device.SetTimeOutMs(sim::kReplyTimeOutMs);
    EXPECT_TRUE(bench.device.SetBlockSize(248));
    // Slot 0 keeps five records an hour apart, slot 1 three.
    std::lock_guard lock(archive->Mutex);
    sim::FillArchiveRecords(archive->Bases[0], 5, kRecordLength);
    sim::FillArchiveRecords(archive->Bases[1], 3, kRecordLength);
  }
  Device& device() { return bench.device; }
  TOkv33042LKEprom& image() { return *bench.device.Eprom(); }
  // The parameters (after the code) of every request of Code since the last clear.
  std::vector<std::string> Sent(uint8_t Code) const {
    std::vector<std::string> sent;
    for (const auto& r : bench.sim.Requests())
      if (r.Code() == Code) sent.push_back(r.CommandHex.substr(2));
    return sent;
  }

  testsim::TSimBench<Device> bench;
  std::shared_ptr<sim::TSimArchiveState> archive;
  std::shared_ptr<sim::TSimLKXState> lkx;
};

template <class Device>
void CommandsNameTheControllersSlot(bool LKXController) {
  TEditionBench<Device> b(LKXController);
  PackedBases(b.image(), b.bench.sim.SerialNumber());
  b.device().WriteConfiguration();
  ASSERT_EQ(b.device().LastResult().Code, 0) << b.device().LastResult().Text;

  // The program knows what it wrote: the bases are there, base 3 is not, and
  // nothing is asked to know it.
  b.bench.sim.ClearRequests();
  EXPECT_TRUE(b.device().ControllerHoldsBase(0));
  EXPECT_TRUE(b.device().ControllerHoldsBase(1));
  EXPECT_FALSE(b.device().ControllerHoldsBase(2));
  EXPECT_EQ(b.device().LastResult().Text,
            "База 3 не используется ни в регистраторе, ни в открытой конфигурации");
  // Refused after asking the controller: nothing but EPROM reads went out.
  for (const auto& r : b.bench.sim.Requests()) EXPECT_EQ(r.Code(), 0x07) << r.CommandHex;

  // What the viewer of "База 1" reads: the last of the five records of slot 0.
  b.image().CurrentBase = 0;
  EXPECT_EQ(b.device().ReadCurrentRecordNumber(), 4);
  auto record = b.device().ReadRecord(4);
  ASSERT_TRUE(record) << b.device().LastResult().Text;
  EXPECT_DOUBLE_EQ(record->DateTime, Moment(2024, 1, 1, 4, 0, 0));

  // Every command that names a base: its code, where the base byte stands in
  // its parameters (hex characters) and the slot it must name.
  struct TCase {
    const char* Name;
    int Base;
    std::function<void(Device&, uint16_t)> Run;
    uint8_t Code;
    size_t At;
    const char* Slot;
  };
  const std::string mask(1, '\x02');
  const TCase cases[] = {
      {"current record", 0, [](Device& d, uint16_t) { d.ReadCurrentRecordNumber(); }, 0x83, 0, "00"},
      {"record count", 0, [](Device& d, uint16_t) { d.ReadMaxRecordCount(); }, 0x84, 0, "00"},
      {"record", 0, [](Device& d, uint16_t) { d.ReadRecord(0); }, 0x85, 0, "00"},
      {"record by date", 0, [](Device& d, uint16_t) { d.FindRecordByDate(Moment(2024, 1, 1, 2, 0, 0)); },
       0x8D, 0, "00"},
      {"presence map", 0,
       [](Device& d, uint16_t) {
         bool any = false;
         std::vector<bool> bits;
         d.ReadRecordPresenceMap(0, 0, any, bits, 5, 0);
       },
       0x92, 0, "00"},
      {"clearing", 0, [](Device& d, uint16_t s) { d.ClearArchive(s, 0); }, 0xB2, 2, "00"},
      {"forming records", 0, [](Device& d, uint16_t) { d.StartTask(0, 0x03); }, 0x16, 4, "03"},
      {"sender record", 0, [](Device& d, uint16_t) { d.SetSenderRecordNumber(0, 5); }, 0x17, 0, "00"},
      {"adapter's current record", 1, [](Device& d, uint16_t) { d.ReadAdapterCurrentRecordNumber(1); }, 0x93, 0, "01"},
      {"adapter's record", 1, [](Device& d, uint16_t) { d.ReadAdapterRecord(1, 0); }, 0x95, 0, "01"},
      {"adapter's record by date", 1,
       [](Device& d, uint16_t) { d.FindAdapterRecordByDate(1, Moment(2024, 1, 1, 2, 0, 0)); }, 0x9D, 0, "01"},
      {"base information", 1,
       [](Device& d, uint16_t) {
         TDatabaseInfosArr infos;
         d.ReadBaseInfos({1}, infos);
       },
       0x9C, 0, "01"},
      {"adapter's information", 1,
       [](Device& d, uint16_t) {
         TDatabaseInfo info;
         d.ReadAdapterBaseInfo(1, info);
       },
       0x9B, 0, "01"},
      {"selective clearing", 1, [mask](Device& d, uint16_t s) { d.ClearArchiveSelective(s, 1, mask); }, 0xB3, 2, "01"},
      {"selective collection", 1, [mask](Device& d, uint16_t) { d.InitSelectiveCollection(1, mask); }, 0x15, 0, "01"},
      {"archive limit", 1, [mask](Device& d, uint16_t) { d.SetArchiveBaseLimit(1, 3, mask); }, 0x9F, 0, "01"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    b.image().CurrentBase = c.Base;
    b.bench.sim.ClearRequests();
    c.Run(b.device(), b.bench.sim.SerialNumber());
    const std::vector<std::string> sent = b.Sent(c.Code);
    ASSERT_FALSE(sent.empty());
    for (const std::string& p : sent) EXPECT_EQ(p.substr(c.At, 2), c.Slot) << p;
  }

  // Read back, the bases are numbered as they were written.
  b.device().ReadConfiguration();
  ASSERT_EQ(b.device().LastResult().Code, 0) << b.device().LastResult().Text;
  EXPECT_EQ(b.image().Bases[0].DatabaseType, kBasePeriodic);
  EXPECT_EQ(b.image().Bases[1].DatabaseType, kBaseArchive);
  EXPECT_EQ(b.image().Bases[2].DatabaseType, kBaseUnused);
  b.image().CurrentBase = 0;
  EXPECT_EQ(b.device().ReadCurrentRecordNumber(), 4);
  b.image().CurrentBase = 1;
  EXPECT_EQ(b.device().ReadCurrentRecordNumber(), 2);

  // An image written with an unused base before the others (the image check
  // asks for it to be confirmed first) is packed by the build: base 2 of the
  // configuration is not what the controller keeps in slot 1, and its
  // commands say so rather than reach another base.
  b.image().Bases[2] = b.image().Bases[1];
  b.image().Bases[1] = b.image().Bases[0];
  b.image().Bases[0].DatabaseType = kBaseUnused;
  b.device().WriteConfiguration();
  ASSERT_EQ(b.device().LastResult().Code, 0) << b.device().LastResult().Text;
  b.bench.sim.ClearRequests();
  EXPECT_FALSE(b.device().ControllerHoldsBase(1));
  EXPECT_EQ(b.device().LastResult().Text,
            "Регистратор хранит другую конфигурацию баз: база 2 в регистраторе — «Архивная», в открытой "
            "конфигурации — «Периодическая». Считайте конфигурацию из регистратора или запишите в него открытую, "
            "затем повторите команду");
  // Refused after asking the controller: nothing but EPROM reads went out.
  for (const auto& r : b.bench.sim.Requests()) EXPECT_EQ(r.Code(), 0x07) << r.CommandHex;
}

TEST(ControllerBaseNumbers, LKCommandsNameTheBasesSlot) {
  CommandsNameTheControllersSlot<TOkv33042LK>(false);
}

TEST(ControllerBaseNumbers, LKXCommandsNameTheBasesSlot) {
  CommandsNameTheControllersSlot<TOkv33042LKX>(true);
}

// The state the controller reports by slot reaches the monitor as that base's.
TEST(ControllerBaseNumbers, TheStateOfEachSlotIsThatOfItsBase) {
  TEditionBench<TOkv33042LKX> b(true);
  PackedBases(b.image(), b.bench.sim.SerialNumber());
  b.device().WriteConfiguration();
  ASSERT_EQ(b.device().LastResult().Code, 0) << b.device().LastResult().Text;
  {
    std::lock_guard lock(b.lkx->Mutex);
    std::string& s = b.lkx->StateBlock;
    s[1] = '\x01';                        // slot 0 collecting
    s[kStateBaseStates] = '\x07';         // slot 0: block sequence 7
    s[kStateBaseStates + 4 + 2] = '\x09'; // slot 1: record 9
    s[137] = '\x01';                      // the sender is active
    s[kStateSender + 3] = '\x01';         // sending slot 1
  }
  TRegCurrentState state;
  ASSERT_TRUE(b.device().ReadCurrentState(state)) << b.device().LastResult().Text;
  EXPECT_EQ(state.BaseFlags, (std::array<bool, 8>{true, false, false, false, false, false, false, false}));
  EXPECT_EQ(state.BaseStates[0].First, 7);
  EXPECT_EQ(state.BaseStates[1].Record, 9);
  EXPECT_EQ(state.BaseStates[2], TBaseState{});
  EXPECT_EQ(state.SenderBase, 1);
}

}  // namespace
