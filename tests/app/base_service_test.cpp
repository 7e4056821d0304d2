// Base memory placement, and the base service commands against the simulated
// LKX controller over a pseudo-terminal: RAM clearing of every base, the
// menu's base clearing, selective collection, record forming, archive base
// limits, regeneration and the wait for a controller that is busy. Each
// operation is checked for what the user was shown and for a progress window
// that is shown and hidden in pairs.
#include "app/base_service.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <thread>

#include "adapters/adapter_registry.h"
#include "adapters/series_adapter.h"
#include "app/app_test_support.h"
#include "app/recording_progress.h"
#include "app/service_commands.h"
#include "common/hex_text.h"
#include "editions/okv33042_lkx.h"
#include "editions/okv33042_lkx_eprom.h"
#include "controller/sim_fixture.h"
#include "editions/held_image.h"
#include "sim/sim_base_commands.h"
#include "sim/sim_lkx_commands.h"

namespace {

using apptest::TRecordingProgress;
using apptest::TRecordingUi;

// ------------------------------------------------------------------ helpers

class TScriptedBaseUi : public TBaseCommandsUi {
 public:
  void Beep() override { ++Beeps; }
  TAdapterChoice ChooseAdaptersToClear(int B, std::string& Mask) override {
    Asked.push_back(B);
    Mask = ChosenMask;
    return ClearChoice;
  }
  bool ChooseAdaptersToCollect(int B, std::string& Mask) override {
    Asked.push_back(B);
    Mask = ChosenMask;
    return CollectAnswer;
  }
  int Beeps = 0;
  std::vector<int> Asked;
  TAdapterChoice ClearChoice = TAdapterChoice::Cancelled;
  bool CollectAnswer = false;
  std::string ChosenMask;
};

void SetMember(TDatabaseDesc& desc, int a) {
  if (static_cast<size_t>(a / 8) >= desc.AdapterMask.size()) desc.AdapterMask.resize(static_cast<size_t>(a / 8 + 1));
  desc.AdapterMask[static_cast<size_t>(a / 8)] |= static_cast<uint8_t>(1u << (a % 8));
}

TDatabaseDesc Base(uint8_t type, uint8_t kind, int recordLength, int maxRecords, int maxAdapters = 0) {
  TDatabaseDesc desc;
  desc.DatabaseType = type;
  desc.MemoryKind = kind;
  desc.RecordLength = recordLength;
  desc.MaxRecords = maxRecords;
  desc.MaxAdapters = maxAdapters;
  desc.StartAddress = 0x7777;  // shows whether the layout touched it
  desc.BufferAddress = 0x7777;
  return desc;
}

// A 3304.2LKX controller on a pseudo-terminal to the simulated one, as the
// context's current controller.
class BaseService : public ::testing::Test {
 protected:
  BaseService() : context(dir.File("key")) {
    sim::RegisterBaseCommands(sim);
    lkx = sim::RegisterLKXController(sim);
    port.Settings().SetPortName(sim.StartPty());
    port.Settings().SetBaudRate(115200);
    port.SetActive(true);
    device.SetPort(&port);
    device.SetDeviceId(1);
    device.SetTimeOutMs(sim::kReplyTimeOutMs);
    device.Transactions = 2;
    // The configuration is the controller's: the number it answers with from RAM.
    device.Eprom()->SerialNumber = sim.SerialNumber();
    sim.WriteMemory(sim::TSimMemory::Ram, 0x500,
                    std::string{static_cast<char>(sim.SerialNumber() & 0xFF), static_cast<char>(sim.SerialNumber() >> 8)});
    context.SetCurrentDevice(&device);
    context.Progress = &progress;
  }
  ~BaseService() override {
    context.SetCurrentDevice(nullptr);
    device.SetPort(nullptr);
  }

  // The codes and parameters (hex) of the requests received, logins left out.
  // What was sent to the controller's bases: the gate's version and serial
  // number and the EPROM reads that ask what it holds first are left out.
  std::vector<std::string> Commands() const {
    std::vector<std::string> out;
    for (const sim::TSimRequest& r : sim.Requests())
      if (r.Code() != 0xFF && r.Code() != 0x07 && r.Code() != 0x0A && r.Code() != 0x09) out.push_back(r.CommandHex);
    return out;
  }
  std::vector<std::string> CommandsOf(uint8_t code) const {
    std::vector<std::string> out;
    for (const sim::TSimRequest& r : sim.Requests())
      if (r.Code() == code) out.push_back(r.CommandHex);
    return out;
  }
  TOkv33042LKEprom& Image() { return *device.Eprom(); }
  void Hold() { ASSERT_EQ(HoldInController(device, sim), ""); }
  // "B2" answers with status 2 for the bases in Failing.
  void FailClearing(std::set<int> failing) {
    sim.RegisterCommand(0xB2, [failing](sim::TOkvSimulator&, const sim::TSimRequest& r) {
      const bool fail = r.Command.size() == 3 && failing.count(static_cast<uint8_t>(r.Command[2])) != 0;
      return sim::TSimReply{static_cast<uint8_t>(fail ? 2 : 0), {}, false};
    });
  }
  // "0A" stays silent for its first Count requests, as a controller busy erasing.
  // The first `count` versions are not answered (after the first Answered,
  // which are). The caller shortens the wait before them; the answer after
  // them is waited for as usual.
  std::shared_ptr<std::atomic<int>> SilentVersion(int count, int answered = 0) {
    auto left = std::make_shared<std::atomic<int>>(count);
    sim.RegisterCommand(0x0A, [this, left, answered](sim::TOkvSimulator&, const sim::TSimRequest&) mutable {
      if (answered > 0 && answered-- > 0) return sim::TSimReply{0, "26.01a", false};
      const int before = left->fetch_sub(1);
      if (before == 1) device.SetTimeOutMs(sim::kReplyTimeOutMs);
      if (before > 0) return sim::TSimReply{0, {}, true};
      return sim::TSimReply{0, "26.01a", false};
    });
    return left;
  }

  apptest::TTempDir dir;
  TAppContext context;
  TRecordingUi ui;
  TRecordingProgress progress;
  sim::TOkvSimulator sim;
  sim::TSimLKXController lkx;
  TPort port;
  TOkv33042LKX device;
};

// ------------------------------------------------------------- the layout

TEST(BaseLayout, BuffersProgramAreasAndStarts) {
  struct Row {
    const char* Name;
    std::vector<std::pair<int, TDatabaseDesc>> Bases;
    TProgrammDesc Program;
    std::vector<std::pair<int, int>> Buffers;  // base, buffer address
    std::vector<std::pair<int, int>> Starts;   // base, start address
    int Registers;
    int Counters;
  };
  TProgrammDesc none;
  none.RegistersAddress = 0x5555;
  none.CountersAddress = 0x6666;
  TProgrammDesc program;
  program.MemoryKind = 0;
  program.ProgramSize = 100;
  program.MaxRegisters = 10;
  program.RegisterSize = 4;
  program.MaxCounters = 5;
  TProgrammDesc countersOnly = program;
  countersOnly.MaxRegisters = 0;
  countersOnly.RegistersAddress = 0x5555;

  const Row rows[] = {
      {"a buffer ending on a page boundary still moves the next one a page on",
       {{0, Base(kBasePeriodic, kMemRam, 256, 10)}, {1, Base(kBaseAlarm, kMemRam, 300, 4)}},
       none,
       {{0, 0x1400}, {1, 0x1600}},
       {{0, 0x1600 + 300}, {1, 0x1600 + 300 + 2560}},
       0x5555,
       0x6666},
      {"an archive base of 3 adapters takes 256 + 256 bytes of buffer",
       {{2, Base(kBaseArchive, kMemRam, 0, 0, 3)}, {5, Base(kBaseJournal, kMemRam, 16, 100)}},
       none,
       {{2, 0x1400}, {5, 0x1700}},
       {{2, 0x1710}, {5, 0x1710}},  // an archive base without adapters takes no memory
       0x5555,
       0x6666},
      {"Flash starts at 0, RAM after the analysis program's areas",
       {{0, Base(kBasePeriodic, kMemFlash, 50, 1000)},
        {1, Base(kBaseOnChange, kMemRam, 20, 10)},
        {3, Base(kBasePeriodic, kMemFlash, 10, 10)}},
       program,
       {{0, 0x1400}, {1, 0x1500}, {3, 0x1600}},
       {{0, 0}, {1, 0x160A + 40 + 10}, {3, 50000}},
       0x160A,
       0x160A + 40},
      {"counters without registers; unused and EPROM bases keep their places",
       {{1, Base(kBaseUnused, kMemRam, 64, 1)},
        {4, Base(kBasePeriodic, kMemEprom, 64, 2)},
        {6, Base(kBasePeriodic, kMemRam, 8, 3)}},
       countersOnly,
       {{1, 0x7777}, {4, 0x1400}, {6, 0x1500}},
       {{1, 0x7777}, {4, 0x7777}, {6, 0x1508 + 10}},
       0x5555,
       0x1508},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    TOkv33042LKXEprom eprom;
    for (const auto& [b, desc] : row.Bases) eprom.Bases[static_cast<size_t>(b)] = desc;
    eprom.ProgramDesc = row.Program;
    LayoutBaseMemory(eprom);
    for (const auto& [b, address] : row.Buffers) {
      SCOPED_TRACE("buffer of base " + std::to_string(b + 1));
      EXPECT_EQ(eprom.Bases[static_cast<size_t>(b)].BufferAddress, address);
    }
    for (const auto& [b, address] : row.Starts) {
      SCOPED_TRACE("start of base " + std::to_string(b + 1));
      EXPECT_EQ(eprom.Bases[static_cast<size_t>(b)].StartAddress, address);
    }
    EXPECT_EQ(eprom.ProgramDesc.RegistersAddress, row.Registers);
    EXPECT_EQ(eprom.ProgramDesc.CountersAddress, row.Counters);
  }
}

TEST(BaseLayout, BufferSizesOfArchiveBases) {
  const std::pair<int, int> rows[] = {{0, 512}, {3, 512}, {31, 512}, {32, 768}, {255, 2304}, {1023, 8448}};
  for (const auto& [adapters, size] : rows) {
    TOkv33042LKXEprom eprom;
    eprom.Bases[0] = Base(kBaseArchive, kMemRam, 0, 0, adapters);
    eprom.Bases[1] = Base(kBasePeriodic, kMemRam, 1, 1);
    LayoutBaseMemory(eprom);
    // The buffer after it shows the size: it starts on the next page past the end.
    EXPECT_EQ(eprom.Bases[1].BufferAddress, ((0x1400 + size) / 256 + 1) * 256) << adapters << " adapters";
  }
}

// ------------------------------------------------------- RAM of every base

TEST_F(BaseService, ClearBasesRamWaitsForTheControllerAndReportsSuccess) {
  Image().Bases[0] = Base(kBasePeriodic, kMemRam, 16, 10);
  Image().Bases[1] = Base(kBaseJournal, kMemRam, 16, 10);
  Image().Bases[2] = Base(kBaseArchive, kMemFlash, 0, 0, 2);
  Hold();
  // The silent versions after the clearing are waited out. The clearing
  // keeps the device's time-out aside while it runs and puts it back after,
  // so it cannot be shortened between the two: a second is ample for the
  // clearing's replies and short enough to wait out.
  device.SetTimeOutMs(1000);
  SilentVersion(2, 1);  // the gate's version is answered
  sim.ClearRequests();

  EXPECT_EQ(ClearBasesRam(context), 0);
  // The gate's version; every base in use, journals too; then the version
  // until it answers: one command of two silent attempts, then one answered.
  EXPECT_EQ(CommandsOf(0xB2).size(), 3u);
  EXPECT_EQ(CommandsOf(0x0A).size(), 4u);
  EXPECT_EQ(sim.Requests().back().Code(), 0x0A);
  ASSERT_EQ(ui.Shown.size(), 1u);
  EXPECT_EQ(ui.Shown[0].Text, "Процесс обнуления RAM завершен успешно !");
  EXPECT_EQ(ui.Shown[0].Caption, "Сообщение");
  EXPECT_EQ(ui.Shown[0].Flags, mb::Ok | mb::IconInformation);
  EXPECT_TRUE(progress.Paired());
  EXPECT_EQ(progress.Shows(),
            (std::vector<std::string>{"Работа с регистратором 0 2", "Чтение результатов обнуления RAM 1 0"}));
}

TEST_F(BaseService, ClearBasesRamWithOneFailingBaseIsAFailure) {
  Image().Bases[0] = Base(kBasePeriodic, kMemRam, 16, 10);
  Image().Bases[1] = Base(kBaseAlarm, kMemRam, 16, 10);
  Image().Bases[2] = Base(kBaseOnChange, kMemRam, 16, 10);
  Hold();
  FailClearing({1});  // not the last one: the last command succeeds
  sim.ClearRequests();

  const int code = ClearBasesRam(context);
  EXPECT_EQ(code, 102);
  // The failure does not stop the others, and is what the device reports afterwards.
  const auto clears = CommandsOf(0xB2);
  ASSERT_EQ(clears.size(), 3u);
  EXPECT_EQ(clears[0].substr(4), "00");
  EXPECT_EQ(clears[1].substr(4), "01");
  EXPECT_EQ(clears[2].substr(4), "02");
  EXPECT_EQ(device.LastResult().Code, 102);
  // No waiting for the controller (the gate's version only), no success message.
  EXPECT_EQ(CommandsOf(0x0A).size(), 1u);
  EXPECT_TRUE(ui.Shown.empty());
  EXPECT_TRUE(progress.Paired());
  EXPECT_EQ(progress.Shows(), (std::vector<std::string>{"Работа с регистратором 0 2"}));
}

// Every base is asked of the controller before the first is cleared: one it
// keeps otherwise refuses the whole run, and nothing is cleared.
TEST_F(BaseService, ClearBasesRamClearsNothingWhenOneBaseIsNotTheControllers) {
  Image().Bases[0] = Base(kBasePeriodic, kMemRam, 16, 10);
  Image().Bases[1] = Base(kBasePeriodic, kMemRam, 16, 10);
  Hold();
  Image().Bases[1].MaxRecords = 20;  // the controller keeps 10
  sim.ClearRequests();
  EXPECT_NE(ClearBasesRam(context), 0);
  EXPECT_TRUE(CommandsOf(0xB2).empty());
  EXPECT_NE(device.LastResult().Text.find("у базы 2 в регистраторе 10 записей"), std::string::npos)
      << device.LastResult().Text;
  EXPECT_TRUE(progress.Paired());
}

// A clearing stopped once its command went out says that the base may be
// empty now, with the bases cleared before it.
TEST_F(BaseService, AClearingStoppedAfterItsCommandWentOutSaysTheBaseMayBeEmpty) {
  Image().Bases[0] = Base(kBasePeriodic, kMemRam, 16, 10);
  Image().Bases[1] = Base(kBasePeriodic, kMemRam, 16, 10);
  Hold();
  TScriptedBaseUi baseUi;
  const auto clear = sim.Handler(0xB2);
  // The second base's command reaches the controller, then the user stops.
  sim.RegisterCommand(0xB2, [&, clears = 0](sim::TOkvSimulator& s, const sim::TSimRequest& r) mutable {
    if (++clears < 2) return clear(s, r);
    device.Abort();
    return sim::TSimReply{0, {}, true};
  });
  ui.Answer = mb::IdYes;
  EXPECT_EQ(ClearDatabases(context, 0, baseUi), 6);
  ASSERT_EQ(ui.Shown.size(), 2u);
  EXPECT_EQ(ui.Shown[1].Text,
            "прерывание выполнения команды\rОбнулена база 1. База 2 могла быть обнулена: команда обнуления ушла в "
            "регистратор, его ответ не получен.");
  EXPECT_EQ(ui.Shown[1].Caption, "Tunedesk");
  EXPECT_TRUE(progress.Paired());
}

// A clearing that did not all go through says base by base what it did: which
// were cleared, which the controller refused, which may be empty and which
// were not tried; a selective clearing speaks of the chosen adapters' records,
// and one with no adapter ticked sends nothing and says so.
TEST_F(BaseService, AClearingThatDidNotAllGoThroughSaysBaseByBase) {
  for (int b = 0; b < 3; ++b) Image().Bases[static_cast<size_t>(b)] = Base(kBasePeriodic, kMemRam, 16, 10);
  Image().Bases[3] = Base(kBaseArchive, kMemRam, 0, 0, 2);
  SetMember(Image().Bases[3], 0);
  SetMember(Image().Bases[3], 1);
  Image().Adapters.push_back(CreateAdapterOfType(57, &Image()));
  Image().Adapters.push_back(CreateAdapterOfType(57, &Image()));
  Hold();
  const std::string kMaybe = ": команда обнуления ушла в регистратор, его ответ не получен.";
  // "Обнуление RAM": base 1 refused, the user stops on base 2, base 3 waits.
  // The Stop is what ended it and heads what is said, which the command says
  // itself (its callers show no Stop).
  {
    const auto clear = sim.Handler(0xB2);
    sim.RegisterCommand(0xB2, [&, clears = 0](sim::TOkvSimulator& s, const sim::TSimRequest& r) mutable {
      ++clears;
      if (clears == 1) return sim::TSimReply{2, {}, false};
      if (clears > 2) return clear(s, r);
      device.Abort();
      return sim::TSimReply{0, {}, true};
    });
    EXPECT_EQ(ClearBasesRam(context), 6);
    EXPECT_EQ(CommandsOf(0xB2).size(), 2u);
    ASSERT_EQ(ui.Shown.size(), 1u);
    EXPECT_EQ(ui.Shown[0].Text, "прерывание выполнения команды\rБаза 1 не обнулена: регистратор отказал. "
                                "База 2 могла быть обнулена" + kMaybe + " Базы 3, 4 не обнулялись.\r");
    EXPECT_EQ(device.LastResult().Code, 0) << "said once";
    ASSERT_TRUE(sim.WaitQuiet());
    sim.RegisterCommand(0xB2, clear);
  }
  TScriptedBaseUi baseUi;
  baseUi.ClearChoice = TAdapterChoice::Chosen;
  // Nothing ticked: nothing sent.
  baseUi.ChosenMask = std::string(2, '\0');
  sim.ClearRequests();
  ui.Shown.clear();
  EXPECT_EQ(ClearDatabases(context, 4, baseUi), -1);
  EXPECT_TRUE(CommandsOf(0xB3).empty());
  ASSERT_EQ(ui.Shown.size(), 1u);
  EXPECT_EQ(ui.Shown[0].Text, "Не выбран ни один прибор: записи базы 4 не обнулены.");
  // A selective clearing stopped once its command went out.
  baseUi.ChosenMask = std::string("\x01\x00", 2);
  sim.RegisterCommand(0xB3, [&](sim::TOkvSimulator&, const sim::TSimRequest&) {
    device.Abort();
    return sim::TSimReply{0, {}, true};
  });
  ui.Shown.clear();
  EXPECT_EQ(ClearDatabases(context, 4, baseUi), 6);
  ASSERT_EQ(ui.Shown.size(), 1u);
  EXPECT_EQ(ui.Shown[0].Text,
            "прерывание выполнения команды\rЗаписи выбранных приборов базы 4 могли быть обнулены" + kMaybe);
  ASSERT_TRUE(sim.WaitQuiet());
  EXPECT_TRUE(progress.Paired());
}

// ---------------------------------------------------- restart and waiting

TEST_F(BaseService, RegenerationUnderTheSerialNumberFromRam) {
  const uint16_t serial = sim.SerialNumber();
  sim.WriteMemory(sim::TSimMemory::Ram, 0x500,
                  std::string{static_cast<char>(serial & 0xFF), static_cast<char>(serial >> 8), 1});
  Image().SerialNumber = 0;  // the image's number plays no part
  sim.ClearRequests();
  EXPECT_TRUE(RegenerateController(context));
  std::vector<std::string> sent;
  for (const sim::TSimRequest& r : sim.Requests())
    if (r.Code() != 0xFF) sent.push_back(r.CommandHex);
  // The gate's version and number, then the restart under that number.
  EXPECT_EQ(sent,
            (std::vector<std::string>{
                "0A", "0900050003", "99" + hex::Byte(static_cast<uint8_t>((serial >> 8) ^ (serial & 0xFF))) + "2600"}));
  EXPECT_EQ(sim.WorkMode(), 0x26);
  EXPECT_TRUE(ui.Shown.empty());
  EXPECT_TRUE(progress.Paired());
}

// A refusal or failure of the regeneration is said once, by its name; no
// restart goes to a controller the gate refuses.
TEST_F(BaseService, RegenerationFailuresAreShown) {
  struct Row {
    const char* Name;
    std::string Ram;  // serial number bytes and address at 0x500
    bool Silent;
    std::string Text;
  };
  const Row rows[] = {
      {"another serial number", std::string("\x01\x02\x01", 3), false,
       "Регенерация не выполнена: к порту подключён регистратор N 513, а открыта конфигурация регистратора N 4660. "},
      {"no answer at all", std::string("\x34\x12\x01", 3), true, "Регенерация не выполнена: нет ответа от устройства"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    ui.Shown.clear();
    progress.Events.clear();
    sim.WriteMemory(sim::TSimMemory::Ram, 0x500, row.Ram);
    sim::TSimFaults faults;
    faults.Silent = row.Silent;
    sim.SetFaults(faults);
    device.SetTimeOutMs(row.Silent ? 300 : sim::kReplyTimeOutMs);  // a silence is waited out briefly
    sim.ClearRequests();
    EXPECT_FALSE(RegenerateController(context));
    EXPECT_TRUE(CommandsOf(0x99).empty());
    ASSERT_EQ(ui.Shown.size(), 1u);
    EXPECT_EQ(ui.Shown[0].Text.rfind(row.Text, 0), 0u) << ui.Shown[0].Text;
    EXPECT_EQ(ui.Shown[0].Caption, "Ошибка");
    EXPECT_EQ(ui.Shown[0].Flags, mb::Ok | mb::IconError);
    EXPECT_TRUE(progress.Paired());
    sim.SetFaults({});
  }
}

TEST_F(BaseService, WaitUntilReadyRepeatsTheVersionWhileThereIsNoAnswer) {
  device.Transactions = 1;
  device.SetTimeOutMs(100);
  SilentVersion(4);
  sim.ClearRequests();
  EXPECT_EQ(WaitUntilReady(device), 0);
  EXPECT_EQ(CommandsOf(0x0A).size(), 5u);

  // Another failure than silence ends the wait at once.
  sim.RegisterCommand(0x0A, [](sim::TOkvSimulator&, const sim::TSimRequest&) { return sim::TSimReply{4, {}, false}; });
  sim.ClearRequests();
  EXPECT_EQ(WaitUntilReady(device), 104);
  EXPECT_EQ(CommandsOf(0x0A).size(), 1u);
}

TEST_F(BaseService, WaitUntilReadyEndsWhenTheUserStops) {
  device.Transactions = 1;
  device.SetTimeOutMs(100);
  SilentVersion(1 << 30);
  sim.ClearRequests();
  std::thread stop([this] {
    // The Stop button, pressed while the controller keeps silent.
    testsim::WaitForRequests(sim, 3);
    device.Abort();
  });
  EXPECT_EQ(WaitUntilReady(device), 6);
  stop.join();
}

// ------------------------------------------------------ the clearing menu

TEST_F(BaseService, ClearingAllBasesAsksFirst) {
  Image().Bases[0] = Base(kBasePeriodic, kMemRam, 16, 10);
  Image().Bases[1] = Base(kBaseJournal, kMemRam, 16, 10);
  Image().Bases[2] = Base(kBaseArchive, kMemRam, 0, 0, 2);
  Image().Bases[3] = Base(kBaseAlarm, kMemRam, 16, 10);
  Hold();
  TScriptedBaseUi baseUi;

  ui.Answer = mb::IdNo;
  EXPECT_EQ(ClearDatabases(context, 0, baseUi), -1);
  ASSERT_EQ(ui.Shown.size(), 1u);
  EXPECT_EQ(ui.Shown[0].Caption, "Подтверждение");
  EXPECT_EQ(ui.Shown[0].Flags & 0xF, mb::YesNo);
  EXPECT_TRUE(Commands().empty());
  EXPECT_TRUE(progress.Events.empty());

  ui.Answer = mb::IdYes;
  EXPECT_EQ(ClearDatabases(context, 0, baseUi), 0);
  // Journals and unused bases are left alone; success shows nothing more.
  const auto clears = CommandsOf(0xB2);
  ASSERT_EQ(clears.size(), 3u);
  EXPECT_EQ(clears[0].substr(4), "00");
  EXPECT_EQ(clears[1].substr(4), "02");
  EXPECT_EQ(clears[2].substr(4), "03");
  EXPECT_EQ(ui.Shown.size(), 2u);
  EXPECT_TRUE(baseUi.Asked.empty());
  EXPECT_TRUE(progress.Paired());
  EXPECT_EQ(progress.Shows(), (std::vector<std::string>{"Работа с регистратором 0 5"}));

  // The first failure stops the run and is shown under the program's name.
  FailClearing({2});
  sim.ClearRequests();
  EXPECT_EQ(ClearDatabases(context, 0, baseUi), 102);
  EXPECT_EQ(CommandsOf(0xB2).size(), 2u);
  ASSERT_EQ(ui.Shown.size(), 4u);
  // What was cleared before it stopped is said with it.
  EXPECT_EQ(ui.Shown[3].Text, device.LastResult().Text +
                                  "\rОбнулена база 1. База 3 не обнулена: регистратор отказал. База 4 не обнулялась.");
  EXPECT_EQ(ui.Shown[3].Caption, "Tunedesk");
  EXPECT_EQ(ui.Shown[3].Flags, mb::Ok);
  EXPECT_TRUE(progress.Paired());
}

TEST_F(BaseService, ClearingOneBase) {
  Image().Bases[0] = Base(kBasePeriodic, kMemRam, 16, 10);
  Image().Bases[1] = Base(kBaseJournal, kMemRam, 16, 10);
  Image().Bases[2] = Base(kBaseArchive, kMemRam, 0, 0, 12);
  Hold();
  TScriptedBaseUi baseUi;
  baseUi.ChosenMask = std::string("\x05\x01", 2);

  // An unused base: a beep and nothing else.
  EXPECT_EQ(ClearDatabases(context, 4, baseUi), -1);
  EXPECT_EQ(baseUi.Beeps, 1);
  // A journal is never cleared this way; nothing to show either.
  EXPECT_EQ(ClearDatabases(context, 2, baseUi), 0);
  EXPECT_TRUE(Commands().empty());
  EXPECT_TRUE(ui.Shown.empty());
  // A periodic base, no questions.
  EXPECT_EQ(ClearDatabases(context, 1, baseUi), 0);
  EXPECT_EQ(Commands().back().substr(0, 2), "B2");
  EXPECT_EQ(Commands().back().substr(4), "00");
  EXPECT_TRUE(baseUi.Asked.empty());

  // An archive base asks which adapters.
  sim.ClearRequests();
  baseUi.ClearChoice = TAdapterChoice::Cancelled;
  EXPECT_EQ(ClearDatabases(context, 3, baseUi), -1);
  EXPECT_TRUE(Commands().empty());
  baseUi.ClearChoice = TAdapterChoice::Chosen;
  EXPECT_EQ(ClearDatabases(context, 3, baseUi), 0);
  baseUi.ClearChoice = TAdapterChoice::All;
  EXPECT_EQ(ClearDatabases(context, 3, baseUi), 0);
  const auto commands = Commands();
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0].substr(0, 2), "B3");
  EXPECT_EQ(commands[0].substr(4), "02020501");
  EXPECT_EQ(commands[1].substr(0, 2), "B2");
  EXPECT_EQ(commands[1].substr(4), "02");
  EXPECT_EQ(baseUi.Asked, (std::vector<int>{2, 2, 2}));
  EXPECT_TRUE(ui.Shown.empty());
  EXPECT_TRUE(progress.Paired());
}

// --------------------------------------- selective collection, records

TEST_F(BaseService, SelectiveCollectionAndRecordForming) {
  for (int b = 0; b < 6; ++b) Image().Bases[static_cast<size_t>(b)] = Base(kBasePeriodic, kMemRam, 16, 10);
  Image().Bases[5] = Base(kBaseArchive, kMemRam, 0, 0, 0);
  Hold();
  TScriptedBaseUi baseUi;
  baseUi.ChosenMask = std::string("\x81", 1);
  EXPECT_EQ(StartSelectiveCollection(context, 5, baseUi), -1);
  EXPECT_TRUE(Commands().empty());
  baseUi.CollectAnswer = true;
  EXPECT_EQ(StartSelectiveCollection(context, 5, baseUi), 0);
  EXPECT_EQ(Commands().back(), "15050181");
  EXPECT_TRUE(ui.Shown.empty());

  EXPECT_EQ(MakeNewRecords(context, 0x0B), 0);
  EXPECT_EQ(Commands().back(), "1600010B");
  EXPECT_TRUE(ui.Shown.empty());
  EXPECT_TRUE(progress.Paired());

  // Failures are shown: collection under the program's name, records as an error.
  for (const uint8_t code : {uint8_t{0x15}, uint8_t{0x16}})
    sim.RegisterCommand(code, [](sim::TOkvSimulator&, const sim::TSimRequest&) { return sim::TSimReply{3, {}, false}; });
  EXPECT_EQ(StartSelectiveCollection(context, 5, baseUi), 103);
  EXPECT_EQ(MakeNewRecords(context, 0x01), 103);
  ASSERT_EQ(ui.Shown.size(), 2u);
  EXPECT_EQ(ui.Shown[0].Caption, "Tunedesk");
  EXPECT_EQ(ui.Shown[0].Flags, mb::Ok);
  EXPECT_EQ(ui.Shown[1].Caption, "Ошибка");
  EXPECT_EQ(ui.Shown[1].Flags, mb::Ok | mb::IconError);
  EXPECT_EQ(ui.Shown[1].Text, device.LastResult().Text + "\r");
  EXPECT_TRUE(progress.Paired());
}

TEST(BaseChoice, CaptionsAndEnabledBoxes) {
  TOkv33042LKXEprom eprom;
  eprom.Bases[0] = Base(kBasePeriodic, kMemRam, 16, 10);
  eprom.Bases[0].PeriodUnit = 3;
  eprom.Bases[0].PeriodCode = 2;
  eprom.Bases[2] = Base(kBaseJournal, kMemRam, 16, 10);
  eprom.Bases[5] = Base(kBaseArchive, kMemRam, 16, 10);
  eprom.Bases[5].PeriodUnit = 2;
  eprom.Bases[5].PeriodCode = 1;
  struct Row {
    int N;
    const char* Caption;
    bool Enabled;
  };
  const Row rows[] = {{1, "1 Периодическая, период: час, кол-во: 2", true},
                      {2, "2 Не используется, период: год, кол-во: 0", false},
                      {3, "3 Журнал, период: год, кол-во: 0", false},
                      {6, "6 Архивная, период: сутки, кол-во: 1", true}};
  for (const Row& row : rows) {
    bool enabled = !row.Enabled;
    EXPECT_EQ(BaseChoiceCaption(eprom, row.N, enabled), row.Caption);
    EXPECT_EQ(enabled, row.Enabled) << row.N;
  }
}

// --------------------------------------------------------- archive limits

// Base 1 archive of adapters 0..11 (0 is no archive adapter), base 2 periodic
// of adapters 1 and 2, base 3 an archive base without adapters.
void FillLimitImage(TOkv33042LKEprom& eprom) {
  eprom.Adapters.push_back(CreateAdapterOfType(1, &eprom));
  for (int a = 1; a < 12; ++a) eprom.Adapters.push_back(CreateAdapterOfType(57, &eprom));
  eprom.Bases[0] = Base(kBaseArchive, kMemRam, 0, 0, 12);
  for (int a = 0; a < 12; ++a) SetMember(eprom.Bases[0], a);
  eprom.Bases[1] = Base(kBasePeriodic, kMemRam, 16, 10, 3);
  SetMember(eprom.Bases[1], 1);
  SetMember(eprom.Bases[1], 2);
  eprom.Bases[2] = Base(kBaseArchive, kMemRam, 0, 0, 0);
}

TEST(ArchBaseLimits, MembersSelectionAndClicks) {
  TOkv33042LKX device;
  FillLimitImage(*device.Eprom());
  TArchBaseLimits limits;
  limits.Fill(*device.Eprom());
  EXPECT_EQ(limits.Rows(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  EXPECT_TRUE(limits.Member(1, 0) && limits.Selected(1, 0));
  EXPECT_TRUE(limits.Member(2, 1) && !limits.Selected(2, 1));  // periodic: member, not selected
  EXPECT_FALSE(limits.Member(3, 1));
  EXPECT_TRUE(limits.IsArchiveColumn(0) && limits.IsArchiveColumn(2));
  EXPECT_FALSE(limits.IsArchiveColumn(1) || limits.IsArchiveColumn(3));

  // Positions 1..11 of base 1: bits 1..7 of byte 0, 0..3 of byte 1.
  std::string mask = limits.BaseMask(device, 0);
  ASSERT_EQ(mask.size(), 128u);
  EXPECT_EQ(hex::FromBytes(mask.substr(0, 3)), "FE0F00");
  EXPECT_TRUE(limits.BaseMask(device, 1).find_first_not_of('\0') == std::string::npos);

  EXPECT_TRUE(limits.ToggleCell(9, 0));  // position 9: bit 1 of byte 1
  EXPECT_EQ(hex::FromBytes(limits.BaseMask(device, 0).substr(0, 2)), "FE0D");
  EXPECT_FALSE(limits.ToggleCell(2, 1));  // not an archive column
  EXPECT_FALSE(limits.ToggleCell(256, 0));
  // A header click flips every member of the base.
  EXPECT_TRUE(limits.ToggleColumn(0));
  EXPECT_EQ(hex::FromBytes(limits.BaseMask(device, 0).substr(0, 2)), "0002");
  EXPECT_FALSE(limits.ToggleColumn(1));
  EXPECT_FALSE(limits.ToggleColumn(2));  // no members
  // An adapter outside the base has no place in its mask.
  EXPECT_TRUE(limits.ToggleCell(5, 2));
  EXPECT_TRUE(limits.BaseMask(device, 2).find_first_not_of('\0') == std::string::npos);
}

TEST_F(BaseService, ArchiveLimitsInTechnologicalMode) {
  FillLimitImage(Image());
  Hold();
  TArchBaseLimits limits;
  limits.Fill(Image());
  limits.SetSelected(2, 2, true);  // not a member of base 3: marks nothing
  sim.SetPassword("5813472");
  sim.ClearRequests();

  EXPECT_EQ(ApplyArchBaseLimits(context, limits, 300, true, true), 0);
  const auto commands = Commands();
  ASSERT_EQ(commands.size(), 4u);
  EXPECT_EQ(commands[0].substr(0, 2), "1B");
  EXPECT_EQ(commands[1], "9F002C01FE0F" + std::string(252, '0'));
  EXPECT_EQ(commands[2], "16000101");
  EXPECT_EQ(commands[3].substr(0, 2), "1C");
  EXPECT_FALSE(sim.ServiceMode());
  EXPECT_EQ(Image().CurrentBase, 7);
  EXPECT_TRUE(ui.Shown.empty());
  EXPECT_TRUE(progress.Paired());
  // The check of the bases first, then the limits.
  EXPECT_EQ(progress.Shows(), (std::vector<std::string>{"Работа с регистратором 0 2", "Работа с регистратором 0 2"}));

  // Without the boxes: the limit alone.
  sim.ClearRequests();
  EXPECT_EQ(ApplyArchBaseLimits(context, limits, 10, false, false), 0);
  ASSERT_EQ(Commands().size(), 1u);
  EXPECT_EQ(Commands()[0].substr(0, 8), "9F000A00");
}

TEST_F(BaseService, ArchiveLimitsLeaveTechnologicalModeWhenAStepFails) {
  FillLimitImage(Image());
  Hold();
  TArchBaseLimits limits;
  limits.Fill(Image());
  sim.SetPassword("5813472");
  struct Row {
    const char* Name;
    uint8_t Failing;  // the command that answers status 2
    size_t Commands;
  };
  const Row rows[] = {{"the limit fails", 0x9F, 3}, {"the record forming fails", 0x16, 4}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    sim.RegisterCommand(row.Failing, [](sim::TOkvSimulator&, const sim::TSimRequest&) {
      return sim::TSimReply{2, {}, false};
    });
    sim.ClearRequests();
    progress.Events.clear();
    EXPECT_EQ(ApplyArchBaseLimits(context, limits, 5, true, true), 102);
    const auto commands = Commands();
    ASSERT_EQ(commands.size(), row.Commands);
    EXPECT_EQ(commands.back().substr(0, 2), "1C");
    EXPECT_FALSE(sim.ServiceMode());
    EXPECT_TRUE(ui.Shown.empty());  // failures are not reported
    EXPECT_TRUE(progress.Paired());
    lkx = sim::RegisterLKXController(sim);
  }

  // Technological mode refused: nothing else is sent.
  sim.SetPassword("0000000");
  sim.ClearRequests();
  EXPECT_EQ(ApplyArchBaseLimits(context, limits, 5, true, true), 102);
  ASSERT_EQ(Commands().size(), 1u);
  EXPECT_EQ(Commands()[0].substr(0, 2), "1B");
  EXPECT_TRUE(progress.Paired());
}

// The controllers every write refuses are refused by every base command too,
// in the writes' words and by the command's name, before anything that
// changes the controller is sent: a 3304.2LK (by its version or its mark)
// with the same serial number and bases, a controller of another serial
// number with the same bases, and one of another generation.
TEST_F(BaseService, BaseCommandsPassTheWritesGate) {
  FillLimitImage(Image());
  Hold();
  const uint16_t own = Image().SerialNumber;
  struct Command {
    const char* Name;
    const char* Refused;  // how the refusal begins
    std::function<void()> Run;
  };
  const Command commands[] = {
      {"one base", "Обнуление баз данных не выполнено: ",
       [this] {
         TScriptedBaseUi baseUi;
         ClearDatabases(context, 2, baseUi);
       }},
      {"Все", "Обнуление баз данных не выполнено: ",
       [this] {
         TScriptedBaseUi baseUi;
         ui.Answer = mb::IdYes;
         ClearDatabases(context, 0, baseUi);
       }},
      {"selective clearing", "Обнуление баз данных не выполнено: ",
       [this] {
         TScriptedBaseUi baseUi;
         baseUi.ClearChoice = TAdapterChoice::Chosen;
         baseUi.ChosenMask = std::string("\x02", 1);
         ClearDatabases(context, 1, baseUi);
         EXPECT_TRUE(baseUi.Asked.empty());  // refused before the dialog
       }},
      {"Обнуление RAM", "Обнуление RAM не выполнено: ",
       [this] { ClearBasesRam(context); }},
      {"archive limits", "Ограничение архивных баз не установлено: ",
       [this] {
         TArchBaseLimits limits;
         limits.Fill(Image());
         EXPECT_EQ(ApplyArchBaseLimits(context, limits, 5, true, true), -1);
       }},
      {"selective collection", "Выборочный сбор данных не запущен: ",
       [this] {
         TScriptedBaseUi baseUi;
         baseUi.CollectAnswer = true;
         baseUi.ChosenMask = std::string("\x02", 1);
         StartSelectiveCollection(context, 0, baseUi);
         EXPECT_TRUE(baseUi.Asked.empty());
       }},
      {"record forming", "Записи в базах данных не сформированы: ",
       [this] { MakeNewRecords(context, 0x02); }},
  };
  struct Controller {
    const char* Name;
    std::function<void()> Set;
    std::string Said;  // in the refusal
  };
  const Controller controllers[] = {
      {"3304.2LK 24.16", [this] { sim.SetVersionText("24.16"); },
       "К порту подключён регистратор 3304.2LK (версия 24.16)"},
      {"3304.2LK 24.L05", [this] { sim.SetVersionText("24.L05"); },
       "К порту подключён регистратор 3304.2LK (версия 24.L05)"},
      {"another serial number",
       [this] {
         sim.SetSerialNumber(777);
         sim.WriteMemory(sim::TSimMemory::Ram, 0x500, std::string("\x09\x03", 2));
       },
       "к порту подключён регистратор N 777, а открыта конфигурация регистратора N " + std::to_string(own)},
      // The version met, and what to do.
      {"another generation", [this] { sim.SetVersionText("19.05 "); },
       "К порту подключён регистратор версии «19.05». Программа работает с регистраторами 3304.2LKX версий 23, 24 и "
       "26: подключите такой регистратор"},
  };
  for (const Controller& controller : controllers) {
    for (const Command& command : commands) {
      SCOPED_TRACE(std::string(controller.Name) + ", " + command.Name);
      sim.SetVersionText("26.01a");
      sim.SetSerialNumber(own);
      sim.WriteMemory(sim::TSimMemory::Ram, 0x500,
                      std::string{static_cast<char>(own & 0xFF), static_cast<char>(own >> 8)});
      controller.Set();
      sim.ClearRequests();
      ui.Shown.clear();
      ui.Answer = mb::IdOk;
      progress.Events.clear();
      command.Run();
      for (const uint8_t code : {0xB2, 0xB3, 0x9F, 0x15, 0x16, 0x1B})
        EXPECT_TRUE(CommandsOf(code).empty()) << hex::Byte(code);
      ASSERT_FALSE(ui.Shown.empty());
      const apptest::TShownMessage& refusal = ui.Shown.back();
      EXPECT_NE(refusal.Text.find(controller.Said), std::string::npos) << refusal.Text;
      // Led by the command's name, whatever refused it.
      EXPECT_EQ(refusal.Text.rfind(command.Refused, 0), 0u) << refusal.Text;
      EXPECT_EQ(refusal.Caption, "Ошибка");
      EXPECT_TRUE(progress.Paired());
    }
  }
}

// The link lost at the gate's own questions (the controller's number from
// its RAM): each command says once, by its name, that it was not carried
// out, and sends nothing else.
TEST_F(BaseService, ALinkLostAtTheGateIsSaidOnceAsTheCommandNotDone) {
  FillLimitImage(Image());
  Hold();
  struct Command {
    const char* Name;
    const char* Refused;
    std::function<void()> Run;
  };
  const Command commands[] = {
      {"Установка номера отправленной записи", "Номер отправленной записи не установлен: ",
       [this] {
         TServiceWindows windows;
         SenderRecordAction(context, windows, 1);
       }},
      {"selective collection", "Выборочный сбор данных не запущен: ",
       [this] {
         TScriptedBaseUi baseUi;
         baseUi.CollectAnswer = true;
         StartSelectiveCollection(context, 0, baseUi);
       }},
      {"one base", "Обнуление баз данных не выполнено: ",
       [this] {
         TScriptedBaseUi baseUi;
         ClearDatabases(context, 2, baseUi);
       }},
      {"Обнуление RAM", "Обнуление RAM не выполнено: ", [this] { ClearBasesRam(context); }},
  };
  const auto identify = sim.Handler(0x09);
  for (const Command& command : commands) {
    SCOPED_TRACE(command.Name);
    sim.RegisterCommand(0x09, [](sim::TOkvSimulator&, const sim::TSimRequest&) { return sim::TSimReply{0, {}, true}; });
    device.SetTimeOutMs(200);  // the silence is waited out
    sim.ClearRequests();
    ui.Shown.clear();
    command.Run();
    ASSERT_EQ(ui.Shown.size(), 1u);
    EXPECT_EQ(ui.Shown[0].Text.rfind(std::string(command.Refused) + "нет ответа от устройства", 0), 0u)
        << ui.Shown[0].Text;
    for (const uint8_t code : {0x17, 0x15, 0xB2, 0xB3}) EXPECT_TRUE(CommandsOf(code).empty()) << hex::Byte(code);
    EXPECT_TRUE(progress.Paired());
    ASSERT_TRUE(sim.WaitQuiet());
    sim.RegisterCommand(0x09, identify);
    device.SetTimeOutMs(sim::kReplyTimeOutMs);
  }
}

TEST_F(BaseService, ArchiveLimitsWithoutSelectionSendNothing) {
  FillLimitImage(Image());
  TArchBaseLimits limits;
  limits.Fill(Image());
  limits.ToggleColumn(0);
  sim.ClearRequests();
  EXPECT_EQ(ApplyArchBaseLimits(context, limits, 5, true, true), -1);
  EXPECT_TRUE(Commands().empty());
  EXPECT_TRUE(progress.Events.empty());
}

}  // namespace
