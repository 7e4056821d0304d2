// The checked write, its refusals and the partial write against the simulated
// controller, with the firmware feature tables and the runs of differing bytes.
#include <gtest/gtest.h>

#include <atomic>

#include "app/config_sim_bench.h"
#include "app/config_write.h"
#include "app/connect_controller.h"
#include "app/startup.h"
#include "common/file_io.h"
#include "controller/routes.h"

namespace {

using configtest::TConfigBench;

const std::string kLoaded = "В регистратор N 4660 загружен образ EPROM";
const std::string kAttempt = "Попытка загрузки образа EPROM в регистратор N 4660";

TVersion Version(int minor, const std::string& suffix) {
  TVersion v;
  v.Major = 24;
  v.Minor = minor;
  v.Suffix = suffix;
  return v;
}

TEST(FirmwareFeatures, PriorityAndLockSupportByMinorAndSuffix) {
  struct Case {
    int minor;
    std::string suffix;
    bool priority;
    bool lock;
  };
  const Case cases[] = {
      {15, "T", false, false}, {15, "U", true, false},  {15, "u", true, false},  {15, "t", false, false},
      {16, "W", true, false},  {16, "w", true, false},  {16, "X", true, true},   {16, "x", true, true},
      {17, "", true, true},    {17, "A", true, true},   {15, "", false, false},  {16, "", true, false},
      {14, "Z", false, false}, {15, "Z", true, false},  {16, "z", true, true},
  };
  for (const Case& c : cases) {
    const TVersion v = Version(c.minor, c.suffix);
    EXPECT_EQ(FirmwareSupportsBasePriority(v), c.priority) << c.minor << c.suffix;
    EXPECT_EQ(FirmwareSupportsBaseLock(v), c.lock) << c.minor << c.suffix;
  }
}

TEST(FirmwareFeatures, OnlyArchivePriorityAndASwitchedOnLockNeedTheFeature) {
  TOkv33042LKXEprom e;
  const TVersion old = Version(15, "T");
  e.Bases[0].DatabaseType = kBasePeriodic;
  e.Bases[0].Priority = 1;
  EXPECT_TRUE(CheckBasePriority(old, e));
  e.Bases[6].DatabaseType = kBaseArchive;
  e.Bases[6].Priority = 1;
  EXPECT_FALSE(CheckBasePriority(old, e));
  EXPECT_TRUE(CheckBasePriority(Version(15, "U"), e));
  EXPECT_TRUE(CheckBasePriority(Version(16, ""), e));

  EXPECT_TRUE(CheckBaseLock(Version(16, "W"), e));  // off
  e.BaseLock = 0;
  EXPECT_FALSE(CheckBaseLock(Version(16, "W"), e));
  EXPECT_TRUE(CheckBaseLock(Version(16, "X"), e));
  EXPECT_TRUE(CheckBaseLock(Version(17, ""), e));
  // A block table needs the feature as well.
  e.BaseLock = -1;
  e.MaxBlockTableIndex = 0;
  EXPECT_FALSE(CheckBaseLock(Version(16, "W"), e));
  EXPECT_TRUE(CheckBaseLock(Version(16, "X"), e));
}

TEST(DifferingRuns, MaximalRunsOfDifferingBytes) {
  struct Case {
    std::string now, old;
    std::vector<TByteRun> runs;
  };
  const Case cases[] = {
      {"", "", {}},
      {"abcdef", "abcdef", {}},
      {"abXdYY", "abcdef", {{2, "X"}, {4, "YY"}}},
      {"Xbcdef", "abcdef", {{0, "X"}}},
      {"abcdeZ", "abcdef", {{5, "Z"}}},
      {"xyz", "abc", {{0, "xyz"}}},
      {"abcde", "abc", {{3, "de"}}},       // beyond the old end: differing
      {"abXde", "abc", {{2, "Xde"}}},      // one run across the old end
      {"ab", "abc", {}},                   // a shorter new image
      {"ab", "", {{0, "ab"}}},
      {std::string("a\0c", 3), std::string("a\1c", 3), {{1, std::string(1, '\0')}}},
  };
  for (const Case& c : cases) EXPECT_EQ(DifferingRuns(c.now, c.old), c.runs) << c.now << " / " << c.old;
}

// The built bytes of a clean configuration whose header names controller
// Serial and whose base 1 keeps 45 records.
std::string OtherConfiguration(uint16_t Serial) {
  TOkv33042LKX other;
  configtest::FillCleanImage(*other.Eprom());
  other.Eprom()->SerialNumber = Serial;
  other.Eprom()->Bases[0].MaxRecords = 45;
  std::string text;
  other.BuildImage(text);
  return HexToBytes(text);
}

// The bench with a clean image of two installed adapters in the device.
struct TWriteBench : TConfigBench {
  TWriteBench() { configtest::FillCleanImage(*device.Eprom()); }
  std::string Built() {
    std::string text;
    device.BuildImage(text);
    return HexToBytes(text);
  }
  std::string Memory(size_t from, size_t count) const {
    return sim.ReadMemory(sim::TSimMemory::Config, static_cast<uint32_t>(from), count);
  }
  void SetVersion(const std::string& text) { sim.SetVersionText(text); }
  // One route whose variant uses route extension Kind.
  void UseRouteExtension(int Kind) {
    auto& routes = device.Eprom()->Routes;
    routes = std::make_unique<TOkvRoutes>(kLKXAdapterListAddress, true);
    routes->Routes.emplace_back();
    routes->Routes[0].Variants.emplace_back();
    routes->Routes[0].Variants[0].Extended = true;
    routes->Routes[0].Variants[0].ExtKind = Kind;
  }
  std::vector<sim::TSimWrite> Writes() {
    std::lock_guard lock(controller.LKX->Mutex);
    return controller.LKX->ConfigWrites;
  }
  // The clean image, installed in the controller and read from it.
  void ReadClean() {
    TOkv33042LKX source;
    configtest::FillCleanImage(*source.Eprom());
    Install(source);
    device.KeepLoadedImage = true;
    ASSERT_EQ(ReadControllerConfiguration(context), 0);
  }
  // A file holding Old was loaded, and the controller holds Old too (the
  // partial write finds that out from the controller's header and checksums).
  void LoadedAndHeld(const std::string& Old) {
    device.LoadedImage = hex::FromBytes(Old);
    sim.WriteMemory(sim::TSimMemory::Config, 0, Old);
  }
};

TEST(CheckedWrite, WritesRegeneratesVerifiesAndNotesTheJournal) {
  TWriteBench bench;
  bench.device.Eprom()->SerialNumber = 77;  // taken from the controller's EPROM
  WriteCommand(bench.context, bench.suite, false);
  EXPECT_TRUE(bench.ui.Shown.empty()) << bench.ui.Shown.front().Text;
  EXPECT_EQ(bench.suite.Journal, std::vector<std::string>{kLoaded});
  EXPECT_EQ(bench.windows.Confirmations, 1);
  EXPECT_TRUE(bench.windows.Reports.empty());
  EXPECT_EQ(bench.windows.CrcUpdates, 1);
  EXPECT_TRUE(bench.progress.Paired());
  EXPECT_EQ(bench.progress.Events.size(), 2u);

  const std::string built = bench.Built();
  EXPECT_EQ(bench.Memory(0, 1456), built.substr(0, 1456));
  EXPECT_EQ(bench.Memory(1463, built.size() - 1463), built.substr(1463));
  // Sizes checked, written, restarted, then read back.
  const auto codes = bench.RequestCodes();
  const auto at = [&](uint8_t code) { return std::find(codes.begin(), codes.end(), code) - codes.begin(); };
  EXPECT_LT(at(0x8F), at(0x8E));
  EXPECT_LT(at(0x8E), at(0x08));
  EXPECT_LT(at(0x08), at(0x99));
  EXPECT_NE(std::find(codes.begin() + at(0x99), codes.end(), 0x07), codes.end());
  EXPECT_FALSE(bench.Requested(0x0E));  // no routes, no question
}

TEST(CheckedWrite, ConfirmationRefusedWritesNothing) {
  TWriteBench bench;
  bench.windows.Confirm = false;
  WriteCommand(bench.context, bench.suite, false);
  EXPECT_EQ(bench.windows.Confirmations, 1);
  EXPECT_TRUE(bench.sim.Requests().empty());
  EXPECT_TRUE(bench.suite.Journal.empty());
}

TEST(CheckedWrite, ShiftSkipsReportConfirmationSizesAndVerification) {
  TWriteBench bench;
  bench.device.Eprom()->Bases[5].BufferAddress = 3;  // a fault the report would show
  bench.windows.Confirm = false;
  {
    std::lock_guard lock(bench.controller.Service->Mutex);
    bench.controller.Service->RamKB = 64;  // would be refused with the size check
  }
  WriteCommand(bench.context, bench.suite, true);
  EXPECT_TRUE(bench.ui.Shown.empty());
  EXPECT_TRUE(bench.windows.Reports.empty());
  EXPECT_EQ(bench.windows.Confirmations, 0);
  EXPECT_EQ(bench.suite.Journal, std::vector<std::string>{kLoaded});
  EXPECT_FALSE(bench.Requested(0x8E));
  const auto codes = bench.RequestCodes();
  ASSERT_FALSE(codes.empty());
  EXPECT_EQ(codes.back(), 0x99);  // nothing read back after the restart
  EXPECT_TRUE(bench.Requested(0x8F));
  EXPECT_TRUE(bench.progress.Paired());
}

TEST(CheckedWrite, ShiftStillRefusesAMissingDriver) {
  TWriteBench bench;
  {
    std::lock_guard lock(bench.controller.Service->Mutex);
    bench.controller.Service->Drivers = {};
  }
  WriteCommand(bench.context, bench.suite, true);
  ASSERT_EQ(bench.ui.Shown.size(), 1u);
  EXPECT_EQ(bench.ui.Shown[0].Text, kMissingDriverMessage + std::string(AdapterTypeCaption(1)));
  EXPECT_FALSE(bench.Requested(0x08));
}

// One refusal: how the controller is set up, the one message shown.
struct TRefusal {
  const char* name;
  std::function<void(TWriteBench&)> setup;
  std::string message;
  unsigned flags;
};

TEST(CheckedWrite, RefusalsShowTheirMessageAndWriteNothing) {
  // A base lock and a block table are refused with one text.
  const std::string kBaseLockText =
      "Блокировка базы в данной версии ПО регистратора\r\nне поддерживается и должна быть выключена";
  const auto service = [](TWriteBench& b, auto change) {
    std::lock_guard lock(b.controller.Service->Mutex);
    change(*b.controller.Service);
  };
  const TRefusal refusals[] = {
      {"other generation", [](TWriteBench& b) { b.SetVersion("19.05 "); }, kWrongTypeMessage,
       mb::Ok | mb::IconError},
      {"missing driver",
       [&](TWriteBench& b) {
         b.device.Eprom()->Adapters.push_back(CreateAdapterOfType(57, b.device.Eprom()));
         service(b, [](auto& s) { s.Drivers = {1, 5}; });
       },
       kMissingDriverMessage + std::string(AdapterTypeCaption(57)), mb::Ok},
      {"route extension",
       [&](TWriteBench& b) {
         b.UseRouteExtension(3);
         service(b, [](auto& s) { s.ExtensionMask = 0x07; });
       },
       kMissingExtensionMessage, mb::Ok},
      {"archive priority on 15T",
       [](TWriteBench& b) {
         b.SetVersion("24.15T");
         b.device.Eprom()->Bases[1].DatabaseType = kBaseArchive;
         b.device.Eprom()->Bases[1].MaxRecords = 10;
         b.device.Eprom()->Bases[1].Priority = 1;
       },
       kPriorityMessage, mb::Ok},
      {"base lock on 16w",
       [](TWriteBench& b) {
         b.SetVersion("24.16w");
         b.device.Eprom()->BaseLock = 2;
       },
       kBaseLockText, mb::Ok},
      {"block table on 16w",
       [](TWriteBench& b) {
         b.SetVersion("24.16w");
         b.device.Eprom()->MaxBlockTableIndex = 0;
         b.device.Eprom()->BlockTable.resize(1);
       },
       kBaseLockText, mb::Ok},
      {"memory size", [&](TWriteBench& b) { service(b, [](auto& s) { s.FlashKB = 512; }); }, kMemorySizeMessage,
       mb::Ok},
      {"another EPROM size", [&](TWriteBench& b) { service(b, [](auto& s) { s.EpromKB = 32; }); },
       kMemorySizeMessage, mb::Ok},
      {"3304.2LK controller",
       [](TWriteBench& b) {
         b.SetVersion("24.16");
         b.device.Eprom()->GetSeriesAdapter(1)->NetAddr ^= 0x40;
       },
       std::string(kWrongTypeMessage) + "\rК порту подключён регистратор 3304.2LK (версия 24.16)",
       mb::Ok | mb::IconError},
      {"3304.2LK controller by its mark", [](TWriteBench& b) { b.SetVersion("24.L05"); },
       std::string(kWrongTypeMessage) + "\rК порту подключён регистратор 3304.2LK (версия 24.L05)",
       mb::Ok | mb::IconError},
      {"lost driver list",
       [](TWriteBench& b) {
         b.sim.RegisterCommand(0x8F, [](sim::TOkvSimulator&, const sim::TSimRequest&) {
           return sim::TSimReply{0, {}, true};
         });
         b.device.SetTimeOutMs(300);  // the silence is waited out
       },
       "нет ответа", mb::Ok | mb::IconError},
      {"failed size command",
       [](TWriteBench& b) {
         b.sim.RegisterCommand(0x8E, [](sim::TOkvSimulator&, const sim::TSimRequest&) {
           return sim::TSimReply{2, {}, false};
         });
       },
       "некорректные параметры команды", mb::Ok | mb::IconError},
      {"failed extension command",
       [&](TWriteBench& b) {
         b.UseRouteExtension(1);
         b.sim.RegisterCommand(0x0E, [](sim::TOkvSimulator&, const sim::TSimRequest&) {
           return sim::TSimReply{0, {}, true};
         });
         b.device.SetTimeOutMs(300);
       },
       "нет ответа", mb::Ok | mb::IconError},
  };
  // Every write passes the one gate: the partial write, which would write
  // only what differs, is refused in the full write's words too.
  for (const bool partial : {false, true}) {
    for (const TRefusal& r : refusals) {
      SCOPED_TRACE(std::string(partial ? "partial write, " : "full write, ") + r.name);
      TWriteBench bench;
      // What the controller holds: the configuration before the change the setup makes.
      bench.LoadedAndHeld(bench.Built());
      r.setup(bench);
      if (partial) {
        PartialWriteCommand(bench.context, bench.suite);
        ASSERT_EQ(bench.ui.Shown.size(), 2u);
        EXPECT_EQ(bench.ui.Shown[0].Text, kPartialWriteQuestion);
        bench.ui.Shown.erase(bench.ui.Shown.begin());
      } else {
        WriteCommand(bench.context, bench.suite, false);
      }
      ASSERT_EQ(bench.ui.Shown.size(), 1u);
      EXPECT_NE(bench.ui.Shown[0].Text.find(r.message), std::string::npos) << bench.ui.Shown[0].Text;
      EXPECT_EQ(bench.ui.Shown[0].Caption, "Ошибка");
      EXPECT_EQ(bench.ui.Shown[0].Flags, r.flags);
      EXPECT_FALSE(bench.Requested(0x08));
      EXPECT_FALSE(bench.Requested(0x99));
      EXPECT_TRUE(bench.suite.Journal.empty());
      EXPECT_TRUE(bench.progress.Paired());
      // The progress window was gone before the message came.
      EXPECT_EQ(bench.progress.Events.back(), "hide");
    }
  }
}

TEST(CheckedWrite, SuffixCaseDoesNotMatterForTheFeatures) {
  TWriteBench bench;
  bench.SetVersion("24.16x");
  bench.device.Eprom()->BaseLock = 1;
  bench.device.Eprom()->Bases[1].DatabaseType = kBaseArchive;
  bench.device.Eprom()->Bases[1].MaxRecords = 10;
  bench.device.Eprom()->Bases[1].Priority = 1;
  bench.device.Eprom()->Bases[1].BufferAddress = 0x1600;
  WriteCommand(bench.context, bench.suite, false);
  EXPECT_TRUE(bench.ui.Shown.empty());
  EXPECT_EQ(bench.suite.Journal, std::vector<std::string>{kLoaded});
}

// The refusal says where technological mode is switched on; outside expert
// mode, where that command is not offered, how to reach it.
TEST(CheckedWrite, OutsideTechnologicalModeExplainsOnce) {
  for (const bool expert : {false, true}) {
    SCOPED_TRACE(expert ? "expert mode" : "plain start");
    TWriteBench bench;
    bench.context.ExpertMode = expert;
    bench.sim.RegisterCommand(0x08, [](sim::TOkvSimulator&, const sim::TSimRequest&) {
      return sim::TSimReply{3, {}, false};
    });
    WriteCommand(bench.context, bench.suite, false);
    ASSERT_EQ(bench.ui.Shown.size(), 1u);
    EXPECT_EQ(bench.ui.Shown[0].Text, NotTechnologicalMessage(expert));
    EXPECT_NE(bench.ui.Shown[0].Text.find("«Регистратор → Сервис → Технологический режим»"), std::string::npos);
    EXPECT_EQ(bench.ui.Shown[0].Text.find("okvexpert") != std::string::npos, !expert);
    EXPECT_EQ(bench.ui.Shown[0].Caption, "Ошибка");
    EXPECT_EQ(bench.device.LastResult().Code, 0);
    EXPECT_FALSE(bench.Requested(0x99));
    EXPECT_TRUE(bench.suite.Journal.empty());
    EXPECT_TRUE(bench.progress.Paired());
  }
}

// The controller was written and restarted whatever its read-back shows: the
// journal has the write, with the verification's outcome.
TEST(CheckedWrite, VerificationDifferenceFailsTheWriteAndIsJournalled) {
  TWriteBench bench;
  // The controller's memory keeps one byte other than it was sent.
  bench.sim.RegisterCommand(0x08, [](sim::TOkvSimulator& s, const sim::TSimRequest& r) {
    const uint32_t address = static_cast<uint8_t>(r.Command[1]) | static_cast<uint8_t>(r.Command[2]) << 8;
    std::string data = r.Command.substr(4);
    if (address <= 0x640 && 0x640 < address + data.size()) data[0x640 - address] ^= 0x5A;
    s.WriteMemory(sim::TSimMemory::Config, address, data);
    return sim::TSimReply{0, {}, false};
  });
  WriteCommand(bench.context, bench.suite, false);
  ASSERT_EQ(bench.ui.Shown.size(), 1u);
  EXPECT_EQ(bench.ui.Shown[0].Text, "Ошибка EPROM по адресу 0640h .");
  EXPECT_EQ(bench.ui.Shown[0].Caption, "Ошибка");
  EXPECT_TRUE(bench.Requested(0x99));
  EXPECT_EQ(bench.suite.Journal, std::vector<std::string>{kLoaded + "; Ошибка EPROM по адресу 0640h ."});
  EXPECT_TRUE(bench.progress.Paired());
}

TEST(CheckedWrite, AFailedReadBackIsTheCallersFailure) {
  TWriteBench bench;
  // Reads answer until the controller has been restarted.
  auto restarted = std::make_shared<std::atomic<bool>>(false);
  bench.sim.RegisterCommand(0x99, [restarted](sim::TOkvSimulator&, const sim::TSimRequest&) {
    *restarted = true;
    return sim::TSimReply{0, {}, false};
  });
  bench.sim.RegisterCommand(0x07, [restarted](sim::TOkvSimulator& s, const sim::TSimRequest& r) {
    if (*restarted) return sim::TSimReply{2, {}, false};
    const uint32_t address = static_cast<uint8_t>(r.Command[1]) | static_cast<uint8_t>(r.Command[2]) << 8;
    const size_t count = static_cast<uint8_t>(r.Command[3]);
    return sim::TSimReply{0, std::string(1, static_cast<char>(count)) + s.ReadMemory(sim::TSimMemory::Config, address, count), false};
  });
  WriteCommand(bench.context, bench.suite, false);
  ASSERT_EQ(bench.ui.Shown.size(), 1u);
  EXPECT_EQ(bench.ui.Shown[0].Text.find("некорректные параметры команды"), 0u);
  EXPECT_EQ(bench.ui.Shown[0].Flags, mb::Ok | mb::IconError);
  EXPECT_EQ(bench.suite.Journal,
            std::vector<std::string>{kLoaded + "; проверка не выполнена: некорректные параметры команды"});
  EXPECT_TRUE(bench.progress.Paired());
}

// A write cut off in the middle of the image, by a controller that freezes,
// by the user's Stop or by the controller's refusal of a block, says where it
// stopped, that the controller's configuration is now incomplete (a Stop is
// shown too, for that reason) and what cut it: only a lost link is waited
// for. The next write, once the controller answers again, repairs it.
// A write cut while its blocks go out, by the full or the partial write's
// door: both say in the same words where it stopped, what the controller now
// holds and what to do, and a partial write then completes it.
TEST(CheckedWrite, AWriteCutMidwaySaysSoAndThePartialWriteCompletesIt) {
  enum TCut { kFrozen, kStopped, kRefused };
  struct Row {
    const char* Name;
    TCut Cut;
    const char* Result;  // the result's text, first in the box
    const char* Where;   // the full write's block it stopped at ("" for a Stop: wherever it came)
    const char* Then;    // what the user is told to do
  };
  const Row rows[] = {
      {"frozen", kFrozen, "нет ответа от устройства", "0080h", kIncompleteConfiguration},
      {"stopped", kStopped, "прерывание выполнения команды", "", kIncompleteAfterStop},
      {"fifth block refused", kRefused, "некорректные параметры команды", "0100h", kIncompleteAfterRefusal},
  };
  for (const bool partial : {false, true}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(partial ? "partial write, " : "full write, ") + row.Name);
      TWriteBench bench;
      bench.device.SetBlockSize(64);  // the image in some thirty blocks
      WriteCommand(bench.context, bench.suite, false);  // the old configuration, whole
      ASSERT_TRUE(bench.ui.Shown.empty());

      // A third adapter: most of the image moves.
      TOkv33042LKXEprom& e = *bench.device.Eprom();
      e.Adapters.push_back(CreateAdapterOfType(1, &e));
      bench.sim.ClearRequests();
      bench.suite.Journal.clear();
      const auto write = bench.sim.Handler(0x08);
      const auto blocksSent = [&] {
        const auto now = bench.RequestCodes();
        return std::count(now.begin(), now.end(), 0x08);
      };
      if (row.Cut == kStopped) {
        // Replies a little slower than the pump's interval, so that it runs
        // while the image goes out.
        sim::TSimFaults slow;
        slow.LateReplyMs = 20;
        bench.sim.SetFaults(slow);
        SetTransactionPumpHook([&] {
          if (blocksSent() >= 3) bench.device.Abort();
        });
      } else if (row.Cut == kFrozen) {
        // Two blocks go through, then the controller is heard no more; only
        // the frozen block is waited out, briefly.
        bench.sim.RegisterCommand(0x08, [&, blocks = 0](sim::TOkvSimulator& s, const sim::TSimRequest& r) mutable {
          if (++blocks == 2) bench.device.SetTimeOutMs(200);
          if (blocks > 2) return sim::TSimReply{0, {}, true};
          return write(s, r);
        });
      } else {
        // The controller answers the fifth block with status 2.
        bench.sim.RegisterCommand(0x08, [&, blocks = 0](sim::TOkvSimulator& s, const sim::TSimRequest& r) mutable {
          if (++blocks == 5) return sim::TSimReply{2, {}, false};
          return write(s, r);
        });
      }
      if (partial)
        PartialWriteCommand(bench.context, bench.suite);
      else
        WriteCommand(bench.context, bench.suite, false);
      SetTransactionPumpHook({});
      bench.sim.RegisterCommand(0x08, write);
      bench.device.SetTimeOutMs(sim::kReplyTimeOutMs);
      if (partial) {
        ASSERT_EQ(bench.ui.Shown.size(), 2u);
        bench.ui.Shown.erase(bench.ui.Shown.begin());  // the question
      }
      ASSERT_EQ(bench.ui.Shown.size(), 1u);
      const std::string& text = bench.ui.Shown[0].Text;
      EXPECT_EQ(bench.ui.Shown[0].Caption, "Ошибка");
      EXPECT_EQ(text.rfind(std::string(row.Result) + "\r", 0), 0u) << text;
      EXPECT_NE(text.find("Запись конфигурации прервана по адресу "), std::string::npos) << text;
      if (*row.Where != '\0' && !partial) {
        EXPECT_NE(text.find(std::string("Запись конфигурации прервана по адресу ") + row.Where + ".\r"),
                  std::string::npos)
            << text;
      }
      EXPECT_NE(text.find(row.Then), std::string::npos) << text;
      EXPECT_NE(text.find("«Частичная запись на регистратор» допишет"), std::string::npos) << text;
      if (row.Cut != kFrozen) EXPECT_EQ(text.find("связь"), std::string::npos) << "the link never failed: " << text;
      EXPECT_FALSE(bench.Requested(0x99));  // no regeneration of half an image
      EXPECT_TRUE(bench.progress.Paired());
      const std::string built = bench.Built();
      EXPECT_NE(bench.Memory(0, built.size()), built);

      // The reply the stopped command was waiting for still comes, late; it
      // must not meet the next write's first command.
      ASSERT_TRUE(bench.sim.WaitQuiet());
      bench.sim.SetFaults(sim::TSimFaults{});
      bench.ui.Shown.clear();
      bench.suite.Journal.clear();
      PartialWriteCommand(bench.context, bench.suite);
      EXPECT_EQ(bench.Texts(), std::vector<std::string>{kPartialWriteQuestion});
      EXPECT_EQ(bench.Memory(0, 1456), built.substr(0, 1456));
      EXPECT_EQ(bench.Memory(1463, built.size() - 1463), built.substr(1463));
      EXPECT_EQ(bench.suite.Journal, (std::vector<std::string>{kAttempt, kLoaded}));
    }
  }
}

// Controller 5005 keeps a 32 KiB EPROM where the configuration says 64: the
// user writes with Shift held ("Запись в регистратор", the memory check
// skipped) and the controller refuses block 5. The advice names the door
// that completes the write: Shift+"Запись в регистратор" again, not the
// partial write or the plain write, which both refuse the memory size; and
// that door does complete it.
TEST(CheckedWrite, ACutWriteWithoutTheSizeCheckAdvisesTheDoorThatCompletesIt) {
  TWriteBench bench;
  bench.device.Eprom()->SerialNumber = 5005;
  bench.sim.SetSerialNumber(5005);
  bench.sim.WriteMemory(sim::TSimMemory::Ram, 0x500, std::string("\x8D\x13", 2));
  bench.LoadedAndHeld(bench.Built());  // its configuration, loaded
  bench.device.Eprom()->Adapters.push_back(CreateAdapterOfType(1, bench.device.Eprom()));  // and edited
  {
    std::lock_guard lock(bench.controller.Service->Mutex);
    bench.controller.Service->EpromKB = 32;
  }
  bench.device.SetBlockSize(64);
  const auto write = bench.sim.Handler(0x08);
  bench.sim.RegisterCommand(0x08, [&, blocks = 0](sim::TOkvSimulator& s, const sim::TSimRequest& r) mutable {
    if (++blocks == 5) return sim::TSimReply{2, {}, false};
    return write(s, r);
  });
  WriteCommand(bench.context, bench.suite, true);
  bench.sim.RegisterCommand(0x08, write);
  ASSERT_EQ(bench.ui.Shown.size(), 1u);
  const std::string advice = bench.ui.Shown[0].Text;
  EXPECT_NE(advice.find("Запись конфигурации прервана по адресу 0100h."), std::string::npos) << advice;
  EXPECT_NE(advice.find("«Запись в регистратор» с нажатой Shift"), std::string::npos) << advice;
  EXPECT_EQ(advice.find("«Частичная запись на регистратор» допишет"), std::string::npos) << advice;

  // The doors the advice does not name refuse the controller's memory size.
  bench.ui.Shown.clear();
  PartialWriteCommand(bench.context, bench.suite);
  ASSERT_EQ(bench.ui.Shown.size(), 2u);
  EXPECT_NE(bench.ui.Shown[1].Text.find(kMemorySizeMessage), std::string::npos) << bench.ui.Shown[1].Text;
  bench.ui.Shown.clear();
  WriteCommand(bench.context, bench.suite, false);
  ASSERT_FALSE(bench.ui.Shown.empty());
  EXPECT_NE(bench.ui.Shown.back().Text.find(kMemorySizeMessage), std::string::npos) << bench.ui.Shown.back().Text;
  // The one it names completes the write.
  bench.ui.Shown.clear();
  WriteCommand(bench.context, bench.suite, true);
  EXPECT_TRUE(bench.ui.Shown.empty()) << bench.ui.Shown[0].Text;
  const std::string built = bench.Built();
  EXPECT_EQ(bench.Memory(0, 1456), built.substr(0, 1456));
  EXPECT_EQ(bench.Memory(1463, built.size() - 1463), built.substr(1463));
}

// The steps after the image: each failure names its step; only a program
// left half written makes the configuration incomplete.
TEST(CheckedWrite, AFailureAfterTheImageNamesItsStep) {
  TWriteBench bench;
  // The controller takes the image, then fails its restart.
  bench.sim.RegisterCommand(0x99, [](sim::TOkvSimulator&, const sim::TSimRequest&) {
    return sim::TSimReply{6, {}, false};
  });
  WriteCommand(bench.context, bench.suite, false);
  ASSERT_EQ(bench.ui.Shown.size(), 1u);
  EXPECT_EQ(bench.ui.Shown[0].Text, std::string("неисправность оборудования\r") + kRegenerationFailed);
  EXPECT_TRUE(bench.suite.Journal.empty());
}

// The analysis program the controller keeps in its EPROM. An image names it
// by its descriptor, and may or may not hold its code: only code the image
// holds is written over it; otherwise the controller's program stays as it
// was, the write goes through to the restart and nothing is reported.
TEST(CheckedWrite, TheControllersProgramIsOverwrittenOnlyByCodeTheImageHolds) {
  constexpr int kAt = 0x3000;
  constexpr int kSize = 40;
  const std::string kept(kSize, '\x5C');   // in the controller
  const std::string fresh(kSize, '\xA7');  // in the image, where it holds code
  enum class TSource { CodeHeld, FileEndingAtUsedEnd, SwitchedToEprom };
  const auto describe = [&](TOkv33042LKXEprom& e, int kind, bool code) {
    e.ProgramDesc = TProgrammDesc{};
    e.ProgramDesc.MemoryKind = kind;
    e.ProgramDesc.ProgramAddress = kAt;
    e.ProgramDesc.ProgramSize = kSize;
    e.ProgramDesc.RegisterSize = 2;
    if (code) e.ProgramDesc.ProgramText = hex::FromBytes(fresh);
  };
  struct Case {
    const char* name;
    TSource source;
    bool throughFile;  // saved, loaded back, then written
  };
  const Case cases[] = {
      {"code held", TSource::CodeHeld, false},
      {"code held, saved and loaded", TSource::CodeHeld, true},
      {"file ending at the used end", TSource::FileEndingAtUsedEnd, false},
      {"file ending at the used end, saved and loaded", TSource::FileEndingAtUsedEnd, true},
      {"switched to EPROM without code", TSource::SwitchedToEprom, false},
      {"switched to EPROM without code, saved and loaded", TSource::SwitchedToEprom, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TWriteBench bench;
    bench.sim.WriteMemory(sim::TSimMemory::Config, kAt, kept);
    TOkv33042LKXEprom& e = *bench.device.Eprom();
    switch (c.source) {
      case TSource::CodeHeld:
        describe(e, kMemEprom, true);
        break;
      case TSource::FileEndingAtUsedEnd: {
        // A file that ends where the configuration's areas end, before the
        // program: its descriptor names the program, its bytes do not hold it.
        const std::string usedEnd = bench.Built();
        describe(e, kMemEprom, true);
        const std::string file = bench.dir.File("short.map");
        ASSERT_TRUE(WriteFileAtomic(file, bench.Built().substr(0, usedEnd.size())));
        ASSERT_TRUE(LoadImageFile(bench.context, file));
        ASSERT_TRUE(bench.device.Eprom()->HasAnalysisProgram());
        ASSERT_TRUE(bench.device.Eprom()->ProgramDesc.ProgramText.empty());
        break;
      }
      case TSource::SwitchedToEprom:
        // The program dialog sets the kind and keeps the size.
        describe(e, kMemFlash, false);
        e.ProgramDesc.MemoryKind = kMemEprom;
        break;
    }
    if (c.throughFile) {
      const std::string file = bench.dir.File("saved.map");
      bench.device.SaveImageToFile(file);
      ASSERT_EQ(bench.device.LastResult().Code, 0);
      ASSERT_TRUE(LoadImageFile(bench.context, file));
    }
    WriteCommand(bench.context, bench.suite, false);
    EXPECT_EQ(bench.Texts(), std::vector<std::string>{});
    EXPECT_TRUE(bench.Requested(0x99));
    EXPECT_EQ(bench.suite.Journal, std::vector<std::string>{kLoaded});
    EXPECT_EQ(bench.Memory(kAt, kSize), c.source == TSource::CodeHeld ? fresh : kept);
    EXPECT_TRUE(bench.progress.Paired());
  }
}

// A Stop after the checks, by the step it cut: the message names the step,
// says what the controller is left with and what to do, and never speaks of
// a lost link.
TEST(CheckedWrite, AStopSaysWhichStepItCutAndWhatToDo) {
  struct Case {
    const char* name;
    // When the Stop is pressed, given the requests so far.
    std::function<bool(const std::vector<uint8_t>&)> stopWhen;
    std::string start;  // the message begins with
    std::string end;    // and ends with
    bool regenerated;
  };
  const auto count = [](const std::vector<uint8_t>& codes, uint8_t code) {
    return std::count(codes.begin(), codes.end(), code);
  };
  const auto after99 = [](const std::vector<uint8_t>& codes, uint8_t code) {
    const auto at = std::find(codes.begin(), codes.end(), uint8_t{0x99});
    return at != codes.end() && std::find(at, codes.end(), code) != codes.end();
  };
  const std::string stop = "прерывание выполнения команды\r";
  const Case cases[] = {
      {"an image block", [&](const auto& codes) { return count(codes, 0x08) >= 3; },
       stop + "Запись конфигурации прервана по адресу ", std::string("\r") + kIncompleteAfterStop, false},
      {"the regeneration", [&](const auto& codes) { return count(codes, 0x99) >= 1; }, stop + kRegenerationStopped,
       kRegenerationStopped, true},
      {"the check", [&](const auto& codes) { return after99(codes, 0x07); }, stop + kVerificationStopped,
       kVerificationStopped, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TWriteBench bench;
    bench.device.SetBlockSize(64);
    // Replies a little late, so that the pump runs while the image goes
    // out; the restart (when stopped there) and the reads after it are not
    // answered at all, as by a controller busy regenerating.
    sim::TSimFaults slow;
    slow.LateReplyMs = 20;
    bench.sim.SetFaults(slow);
    auto restarted = std::make_shared<std::atomic<bool>>(false);
    const bool restartAnswers = c.end != kRegenerationStopped;
    bench.sim.RegisterCommand(0x99, [restarted, restartAnswers](sim::TOkvSimulator&, const sim::TSimRequest&) {
      *restarted = true;
      return sim::TSimReply{0, {}, !restartAnswers};
    });
    const auto read = bench.sim.Handler(0x07);
    bench.sim.RegisterCommand(0x07, [read, restarted](sim::TOkvSimulator& s, const sim::TSimRequest& r) {
      if (*restarted) return sim::TSimReply{0, {}, true};
      return read(s, r);
    });
    SetTransactionPumpHook([&] {
      if (c.stopWhen(bench.RequestCodes())) bench.device.Abort();
    });
    WriteCommand(bench.context, bench.suite, false);
    SetTransactionPumpHook({});
    ASSERT_EQ(bench.ui.Shown.size(), 1u);
    const std::string& text = bench.ui.Shown[0].Text;
    EXPECT_EQ(text.rfind(c.start, 0), 0u) << text;
    EXPECT_EQ(text.substr(text.size() - std::min(text.size(), c.end.size())), c.end) << text;
    EXPECT_EQ(text.find("связь"), std::string::npos) << text;
    EXPECT_EQ(bench.ui.Shown[0].Caption, "Ошибка");
    EXPECT_EQ(bench.Requested(0x99), c.regenerated);
    // Restarted with the new image, the controller's write is journalled.
    if (c.end == kVerificationStopped)
      EXPECT_EQ(bench.suite.Journal,
                std::vector<std::string>{kLoaded + "; проверка не выполнена: прерывание выполнения команды"});
    else
      EXPECT_TRUE(bench.suite.Journal.empty());
    EXPECT_TRUE(bench.progress.Paired());
  }
}

TEST(CheckedWrite, MoreAdaptersThanTheEditionTakesAreRefusedByTheBuild) {
  TWriteBench bench;
  TOkv33042LKXEprom& e = *bench.device.Eprom();
  while (e.TAdaptersEprom::AdapterCount() <= kLKXMaxAdapters) e.Adapters.push_back(CreateAdapterOfType(1, &e));
  EXPECT_EQ(WriteConfigurationChecked(bench.context, bench.suite, true), 1);
  EXPECT_NE(bench.device.LastResult().Text.find("1023"), std::string::npos);
  EXPECT_FALSE(bench.Requested(0x08));
  EXPECT_TRUE(bench.suite.Journal.empty());
  std::string text = "unchanged";
  bench.device.BuildImage(text);
  EXPECT_TRUE(text.empty());
}

TEST(PartialWrite, NeedsAnImageReadFirst) {
  TWriteBench bench;
  PartialWriteCommand(bench.context, bench.suite);
  ASSERT_EQ(bench.ui.Shown.size(), 2u);
  EXPECT_EQ(bench.ui.Shown[0].Text, kPartialWriteQuestion);
  EXPECT_EQ(bench.ui.Shown[0].Flags, mb::OkCancel | mb::IconQuestion);
  EXPECT_EQ(bench.ui.Shown[1].Text.rfind("Необходимо считать EPROM", 0), 0u);
  EXPECT_EQ(bench.ui.Shown[1].Caption, "Ошибка");
  EXPECT_TRUE(bench.sim.Requests().empty());
  EXPECT_TRUE(bench.suite.Journal.empty());
}

TEST(PartialWrite, CancelledQuestionDoesNothing) {
  TWriteBench bench;
  bench.device.LoadedImage = "00";
  bench.ui.Answer = mb::IdCancel;
  PartialWriteCommand(bench.context, bench.suite);
  EXPECT_EQ(bench.ui.Shown.size(), 1u);
  EXPECT_TRUE(bench.suite.Journal.empty());
}

TEST(PartialWrite, NothingDiffersWritesAndRegeneratesNothing) {
  TWriteBench bench;
  bench.LoadedAndHeld(bench.Built());
  PartialWriteCommand(bench.context, bench.suite);
  EXPECT_EQ(bench.Texts(), std::vector<std::string>{kPartialWriteQuestion});
  EXPECT_TRUE(bench.Writes().empty());
  EXPECT_FALSE(bench.Requested(0x99));
  EXPECT_EQ(bench.suite.Journal, std::vector<std::string>{kAttempt});
  EXPECT_TRUE(bench.progress.Paired());
}

// The only base moved from 1 to 2 (as no dialog leaves it): the build packs
// it where the controller already keeps it, so nothing is written.
TEST(PartialWrite, NothingToWriteWhenTheBuildPacksTheBaseWhereTheControllerKeepsIt) {
  TWriteBench bench;
  bench.LoadedAndHeld(bench.Built());
  TOkv33042LKXEprom& e = *bench.device.Eprom();
  e.Bases[1] = e.Bases[0];
  e.Bases[0].DatabaseType = kBaseUnused;
  ASSERT_EQ(hex::FromBytes(bench.Built()), bench.device.LoadedImage);
  PartialWriteCommand(bench.context, bench.suite);
  EXPECT_TRUE(bench.Writes().empty());
  EXPECT_FALSE(bench.Requested(0x99));
}

TEST(PartialWrite, OnlyTheTailDiffersIsWrittenThenRegenerated) {
  TWriteBench bench;
  std::string old = bench.Built();
  const size_t size = old.size();  // the used part of the image
  ASSERT_GT(size, 1600u);
  old[old.size() - 2] ^= 1;
  old[old.size() - 1] ^= 1;
  old[1460] ^= 1;  // the password bytes are never written
  bench.LoadedAndHeld(old);
  PartialWriteCommand(bench.context, bench.suite);
  EXPECT_EQ(bench.Texts(), std::vector<std::string>{kPartialWriteQuestion});
  const auto writes = bench.Writes();
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].Address, static_cast<uint32_t>(size - 2));
  EXPECT_EQ(writes[0].Count, 2u);
  EXPECT_EQ(bench.Memory(size - 2, 2), bench.Built().substr(size - 2));
  EXPECT_EQ(bench.RequestCodes().back(), 0x99);
  EXPECT_EQ(bench.suite.Journal, (std::vector<std::string>{kAttempt, kLoaded}));
  EXPECT_TRUE(bench.progress.Paired());
}

TEST(PartialWrite, AFailedRunStopsTheWriteAndIsJournalled) {
  struct Case {
    uint8_t status;
    std::string journal;
  };
  for (const Case& c : {Case{3, "Невозможно записать конфигурацию устройства"},
                        Case{2, "Попытка загрузки образа EPROM в регистратор завершена с ошибкой: "
                                "некорректные параметры команды (код 102)"}}) {
    TWriteBench bench;
    std::string old = bench.Built();
    old[12] ^= 1;
    old[1200] ^= 1;
    old[1500] ^= 1;
    bench.LoadedAndHeld(old);
    int writes = 0;
    // The first run goes in, the second is refused, the third is never sent.
    bench.sim.RegisterCommand(0x08, [&writes, c](sim::TOkvSimulator&, const sim::TSimRequest&) {
      return sim::TSimReply{++writes == 1 ? uint8_t{0} : c.status, {}, false};
    });
    PartialWriteCommand(bench.context, bench.suite);
    EXPECT_EQ(writes, 2);
    EXPECT_FALSE(bench.Requested(0x99));
    EXPECT_EQ(bench.suite.Journal, (std::vector<std::string>{kAttempt, c.journal}));
    ASSERT_EQ(bench.ui.Shown.size(), 2u);
    EXPECT_EQ(bench.ui.Shown[1].Caption, "Ошибка");
    // Where it stopped and what the controller holds, as the full write says it.
    const std::string& text = bench.ui.Shown[1].Text;
    EXPECT_NE(text.find("Запись конфигурации прервана по адресу 04B0h.\r"), std::string::npos) << text;
    EXPECT_NE(text.find("Конфигурация в регистраторе теперь неполная"), std::string::npos) << text;
    if (c.status == 3) EXPECT_EQ(text.rfind(NotTechnologicalMessage(false), 0), 0u) << text;
    EXPECT_TRUE(bench.progress.Paired());
  }
}

TEST(PartialWrite, AFirstRunRefusedLeavesOnlyTheAttemptInTheJournal) {
  TWriteBench bench;
  std::string old = bench.Built();
  old[12] ^= 1;
  bench.LoadedAndHeld(old);
  bench.sim.RegisterCommand(0x08, [](sim::TOkvSimulator&, const sim::TSimRequest&) {
    return sim::TSimReply{3, {}, false};
  });
  PartialWriteCommand(bench.context, bench.suite);
  EXPECT_EQ(bench.suite.Journal, std::vector<std::string>{kAttempt});
  ASSERT_EQ(bench.ui.Shown.size(), 2u);
  // Nothing went in: the full write's explanation of the mode, alone.
  EXPECT_EQ(bench.ui.Shown[1].Text, NotTechnologicalMessage(false));
  EXPECT_FALSE(bench.Requested(0x99));
}

TEST(PartialWrite, AfterAReadOnlyTheEditedBytesGoOut) {
  TWriteBench bench;
  bench.ReadClean();
  bench.sim.ClearRequests();

  PartialWriteCommand(bench.context, bench.suite);
  EXPECT_TRUE(bench.Writes().empty());
  EXPECT_FALSE(bench.Requested(0x99));

  auto* adapter = bench.device.Eprom()->GetSeriesAdapter(1);
  ASSERT_NE(adapter, nullptr);
  adapter->NetAddr = static_cast<uint8_t>(adapter->NetAddr ^ 0x40);
  PartialWriteCommand(bench.context, bench.suite);
  const auto writes = bench.Writes();
  // The record's address byte and the list checksum behind the two records.
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0].Address, static_cast<uint32_t>(kLKXAdapterListAddress + 32 + 1));
  EXPECT_EQ(writes[1].Address, static_cast<uint32_t>(kLKXAdapterListAddress + 64));
  const std::string built = bench.Built();
  EXPECT_EQ(bench.Memory(0, 1456), built.substr(0, 1456));
  EXPECT_EQ(bench.Memory(1463, built.size() - 1463), built.substr(1463));
  EXPECT_EQ(bench.suite.Journal, (std::vector<std::string>{kAttempt, kAttempt, kLoaded}));
  EXPECT_TRUE(bench.Requested(0x99));
}

// Controller 4660's configuration was read; then controller 777, with a
// configuration of its own, comes behind the same link (the open port, or the
// port closed and opened again to it). Whatever command connected meanwhile,
// the open configuration stays 4660's, and the partial write is refused by
// both numbers before anything is written.
TEST(PartialWrite, AnotherControllerIsRefusedWhateverConnectedMeanwhile) {
  enum TConnect { kNone, kViewer, kVersion, kDrivers };
  const char* const names[] = {"no connect", "the viewer", "Чтение версии", "Драйверы"};
  for (const bool reopened : {false, true}) {
    for (const TConnect connect : {kNone, kViewer, kVersion, kDrivers}) {
      SCOPED_TRACE(std::string(names[connect]) + (reopened ? ", port reopened" : ", same port"));
      TWriteBench bench;
      bench.ReadClean();
      ASSERT_EQ(bench.device.Eprom()->SerialNumber, configtest::kSerial);

      const std::string held = OtherConfiguration(777);
      if (reopened) bench.port.SetActive(false);
      bench.sim.ReplaceController(777, held);
      if (reopened) bench.port.SetActive(true);

      bench.ui.Shown.clear();
      switch (connect) {
        case kNone: break;
        case kViewer: ASSERT_EQ(ConnectController(bench.context, false), 0); break;
        case kVersion: ASSERT_EQ(ConnectController(bench.context, true), 0); break;
        case kDrivers: {
          ASSERT_EQ(ConnectController(bench.context, true), 0);
          std::vector<int> drivers;
          bench.device.ReadInstalledDrivers(drivers);
          break;
        }
      }
      EXPECT_EQ(bench.device.Eprom()->SerialNumber, configtest::kSerial);
      if (connect != kNone) {
        // The connect says whose controller answered, and changes nothing.
        ASSERT_EQ(bench.ui.Shown.size(), 1u);
        EXPECT_EQ(bench.ui.Shown[0].Text, OtherControllerNotice(777, configtest::kSerial));
        EXPECT_EQ(bench.context.Connected.Serial, 777);
      }

      bench.device.Eprom()->GetSeriesAdapter(1)->NetAddr ^= 0x40;
      bench.ui.Shown.clear();
      bench.sim.ClearRequests();
      PartialWriteCommand(bench.context, bench.suite);
      ASSERT_EQ(bench.ui.Shown.size(), 2u);
      EXPECT_EQ(bench.ui.Shown[1].Text, OtherControllerText(777, configtest::kSerial));
      EXPECT_EQ(bench.ui.Shown[1].Caption, "Ошибка");
      EXPECT_FALSE(bench.Requested(0x08));
      EXPECT_FALSE(bench.Requested(0x99));
      EXPECT_EQ(bench.Memory(0, held.size()), held);
      EXPECT_EQ(bench.suite.Journal, std::vector<std::string>{});
      EXPECT_TRUE(bench.progress.Paired());
    }
  }
}

// Controller 4660's configuration is open when controller 777 comes behind
// the same link. Whatever refuses the full write into it, nothing was written
// and the open configuration is still 4660's: its number, its checksum and
// the panel, which names 777 as the controller connected. The partial write
// into a sound controller 777 is then refused by both numbers.
TEST(CheckedWrite, ARefusedFullWriteRenamesNothing) {
  const auto service = [](TWriteBench& b, auto change) {
    std::lock_guard lock(b.controller.Service->Mutex);
    change(*b.controller.Service);
  };
  struct Row {
    const char* name;
    std::function<void(TWriteBench&)> setup;
    std::string message;  // in the box shown, or the device's result
  };
  const Row rows[] = {
      {"a driver missing", [&](TWriteBench& b) { service(b, [](auto& s) { s.Drivers = {5, 17}; }); },
       kMissingDriverMessage},
      {"another memory size", [&](TWriteBench& b) { service(b, [](auto& s) { s.EpromKB = 32; }); },
       kMemorySizeMessage},
      {"another generation", [](TWriteBench& b) { b.SetVersion("19.05 "); }, kWrongTypeMessage},
      {"a 3304.2LK", [](TWriteBench& b) { b.SetVersion("24.16"); }, "3304.2LK (версия 24.16)"},
      {"a route extension missing",
       [&](TWriteBench& b) {
         b.UseRouteExtension(3);
         service(b, [](auto& s) { s.ExtensionMask = 0x07; });
       },
       kMissingExtensionMessage},
      {"work mode",
       [](TWriteBench& b) {
         b.sim.RegisterCommand(0x08, [](sim::TOkvSimulator&, const sim::TSimRequest&) {
           return sim::TSimReply{3, {}, false};
         });
       },
       "не в технологическом режиме"},
      {"the link lost during the checks",
       [](TWriteBench& b) {
         b.sim.RegisterCommand(0x8F, [](sim::TOkvSimulator&, const sim::TSimRequest&) {
           return sim::TSimReply{0, {}, true};
         });
         b.device.SetTimeOutMs(300);
       },
       "нет ответа"},
      {"the build refused",
       [](TWriteBench& b) {
         TOkv33042LKXEprom& e = *b.device.Eprom();
         while (e.TAdaptersEprom::AdapterCount() <= kLKXMaxAdapters) e.Adapters.push_back(CreateAdapterOfType(1, &e));
       },
       "1023"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TWriteBench bench;
    bench.LoadedAndHeld(bench.Built());  // 4660's configuration, read from it
    const std::string held = OtherConfiguration(777);
    bench.sim.ReplaceController(777, held);
    row.setup(bench);
    const uint32_t crc = UsedImageCrc(*bench.device.Eprom());
    bench.sim.ClearRequests();

    TWriteFailure failure;
    if (WriteConfigurationChecked(bench.context, bench.suite, true, &failure) != 0)
      ShowWriteFailure(bench.device, failure);
    ASSERT_EQ(bench.ui.Shown.size(), 1u);
    EXPECT_NE(bench.ui.Shown[0].Text.find(row.message), std::string::npos) << bench.ui.Shown[0].Text;
    EXPECT_EQ(bench.Memory(0, held.size()), held);
    if (std::string(row.name) != "work mode") EXPECT_FALSE(bench.Requested(0x08));
    EXPECT_FALSE(bench.Requested(0x99));
    EXPECT_TRUE(bench.suite.Journal.empty());
    EXPECT_EQ(bench.device.Eprom()->SerialNumber, configtest::kSerial);
    EXPECT_EQ(UsedImageCrc(*bench.device.Eprom()), crc);
    // The panel: the configuration's number, and the controller that answered beside it.
    EXPECT_TRUE(bench.context.Connected.Known);
    EXPECT_EQ(bench.context.Connected.Serial, 777);

    // A sound controller 777: the partial write is refused by both numbers.
    bench.RegisterController();
    bench.ui.Shown.clear();
    bench.sim.ClearRequests();
    PartialWriteConfiguration(bench.context, bench.suite);
    ASSERT_EQ(bench.ui.Shown.size(), 1u);
    EXPECT_EQ(bench.ui.Shown[0].Text, OtherControllerText(777, configtest::kSerial));
    EXPECT_FALSE(bench.Requested(0x08));
    EXPECT_FALSE(bench.Requested(0x99));
    EXPECT_EQ(bench.Memory(0, held.size()), held);
    EXPECT_EQ(bench.device.Eprom()->SerialNumber, configtest::kSerial);
  }
}

// A full write of 4660's configuration into controller 777 that the
// controller refuses at its first block took nothing: the configuration stays
// 4660's. One cut after blocks went in left 777 holding part of it: the
// configuration is 777's, and the partial write the refusal advises
// completes it.
TEST(CheckedWrite, AFullWriteCutInAnotherControllerIsCompletedByThePartialWrite) {
  for (const int refusedBlock : {1, 5}) {
    SCOPED_TRACE("block " + std::to_string(refusedBlock) + " refused");
    TWriteBench bench;
    bench.device.SetBlockSize(64);
    bench.LoadedAndHeld(bench.Built());
    bench.sim.ReplaceController(777, std::string());
    const auto write = bench.sim.Handler(0x08);
    bench.sim.RegisterCommand(0x08, [&, blocks = 0](sim::TOkvSimulator& s, const sim::TSimRequest& r) mutable {
      if (++blocks == refusedBlock) return sim::TSimReply{2, {}, false};
      return write(s, r);
    });
    WriteCommand(bench.context, bench.suite, false);
    bench.sim.RegisterCommand(0x08, write);
    ASSERT_EQ(bench.ui.Shown.size(), 1u);
    EXPECT_NE(bench.ui.Shown[0].Text.find("«Частичная запись на регистратор» допишет"), std::string::npos)
        << bench.ui.Shown[0].Text;
    const bool taken = refusedBlock > 1;
    EXPECT_EQ(bench.device.Eprom()->SerialNumber, taken ? 777 : configtest::kSerial);

    bench.ui.Shown.clear();
    PartialWriteConfiguration(bench.context, bench.suite);
    if (!taken) {
      ASSERT_EQ(bench.ui.Shown.size(), 1u);
      EXPECT_EQ(bench.ui.Shown[0].Text, OtherControllerText(777, configtest::kSerial));
      continue;
    }
    EXPECT_TRUE(bench.ui.Shown.empty()) << bench.ui.Shown.front().Text;
    const std::string built = bench.Built();
    EXPECT_EQ(bench.Memory(0, 1456), built.substr(0, 1456));
    EXPECT_EQ(bench.Memory(1463, built.size() - 1463), built.substr(1463));
    EXPECT_EQ(bench.Memory(0, 2), std::string("\x09\x03", 2));
  }
}

// A controller whose header names another number than the one it answers
// with: a blank EPROM (0) or a configuration written elsewhere (777). The
// full write, or a read, makes the configuration the controller's by the
// number it answers with (555), and a partial write of one edit then goes
// through, whether the controller's RAM number follows its header at the
// restart or keeps its own.
TEST(PartialWrite, AfterAFullWriteOrAReadTheSameControllerTakesIt) {
  constexpr uint16_t kOwn = 555;
  for (const uint16_t header : {uint16_t{0}, uint16_t{777}}) {
    for (const bool read : {false, true}) {
      for (const bool follows : {false, true}) {
        SCOPED_TRACE("header " + std::to_string(header) + (read ? ", read" : ", full write") +
                     (follows ? ", RAM follows the header" : ", RAM keeps its number"));
        TWriteBench bench;
        const std::string held = OtherConfiguration(header);
        bench.sim.ReplaceController(kOwn, header == 0 ? std::string() : held);
        if (read) bench.sim.WriteMemory(sim::TSimMemory::Config, 0, held);
        if (follows) {
          // At the restart the controller takes its number from the header.
          const auto restart = bench.sim.Handler(0x99);
          bench.sim.RegisterCommand(0x99, [restart](sim::TOkvSimulator& s, const sim::TSimRequest& r) {
            sim::TSimReply reply = restart(s, r);
            const std::string number = s.ReadMemory(sim::TSimMemory::Config, 0, 2);
            s.WriteMemory(sim::TSimMemory::Ram, 0x500, number);
            s.SetSerialNumber(static_cast<uint16_t>(static_cast<uint8_t>(number[0]) | static_cast<uint8_t>(number[1]) << 8));
            return reply;
          });
        }
        if (read) {
          bench.device.KeepLoadedImage = true;
          ASSERT_EQ(ReadControllerConfiguration(bench.context), 0);
        } else {
          ASSERT_EQ(WriteConfigurationChecked(bench.context, bench.suite, true), 0);
          EXPECT_TRUE(bench.ui.Shown.empty()) << bench.ui.Shown.front().Text;
          EXPECT_EQ(bench.Memory(0, 2), std::string("\x2B\x02", 2));
        }
        EXPECT_EQ(bench.device.Eprom()->SerialNumber, kOwn);
        EXPECT_EQ(bench.context.Connected.Serial, kOwn);

        bench.device.Eprom()->GetSeriesAdapter(1)->NetAddr ^= 0x40;
        bench.ui.Shown.clear();
        bench.suite.Journal.clear();
        EXPECT_EQ(PartialWriteConfiguration(bench.context, bench.suite), 0);
        EXPECT_TRUE(bench.ui.Shown.empty()) << bench.ui.Shown.front().Text;
        const std::string built = bench.Built();
        EXPECT_EQ(bench.Memory(0, 1456), built.substr(0, 1456));
        EXPECT_EQ(bench.Memory(1463, built.size() - 1463), built.substr(1463));
        EXPECT_EQ(bench.suite.Journal, (std::vector<std::string>{"Попытка загрузки образа EPROM в регистратор N 555",
                                                                  "В регистратор N 555 загружен образ EPROM"}));
        // And again, as often as the user edits.
        bench.device.Eprom()->GetSeriesAdapter(0)->NetAddr ^= 0x20;
        EXPECT_EQ(PartialWriteConfiguration(bench.context, bench.suite), 0);
        EXPECT_TRUE(bench.ui.Shown.empty()) << bench.ui.Shown.front().Text;
        EXPECT_EQ(bench.Memory(0, 1456), bench.Built().substr(0, 1456));
      }
    }
  }
}

TEST(ImageBuild, MoreAdaptersThanTheEditionTakesBuildNothingAndSaveNothing) {
  apptest::TTempDir dir;
  const std::string file = dir.File("scheme.map");
  ASSERT_TRUE(WriteFileAtomic(file, "kept"));
  TOkv33042LKX device;
  TOkv33042LKXEprom& e = *device.Eprom();
  while (e.TAdaptersEprom::AdapterCount() < kLKXMaxAdapters) e.Adapters.push_back(CreateAdapterOfType(1, &e));
  std::string text;
  device.BuildImage(text);
  EXPECT_FALSE(text.empty());
  e.Adapters.push_back(CreateAdapterOfType(1, &e));
  device.BuildImage(text);
  EXPECT_TRUE(text.empty());
  EXPECT_EQ(device.LastResult().Code, 1);
  EXPECT_EQ(device.LastResult().Text, "Количество адаптеров больше 1023");
  device.SaveImageToFile(file);
  EXPECT_NE(device.LastResult().Code, 0);
  EXPECT_EQ(apptest::Read(file), "kept");
}

}  // namespace
