// The memory layout check as the shell runs it: the checked write to the
// simulated controller stops at the analysis report with the layout messages
// when two RAM bases overlap, and writes once they are apart.
#include <gtest/gtest.h>

#include <cstdio>

#include "app/config_read.h"
#include "app/config_sim_bench.h"
#include "app/config_write.h"
#include "app/project_file.h"
#include "common/file_io.h"
#include "bases/bases_fixture.h"
#include "bases/eprom_base_fixture.h"
#include "bases/base_rules.h"
#include "bases/memory_charts.h"
#include "bases/layouts.h"

namespace {

struct TLayoutBench : configtest::TConfigBench {
  TLayoutBench() {
    SetMemoryLayoutCheck(&check);
    TOkv33042LKXEprom& e = *device.Eprom();
    configtest::FillCleanImage(e);
    e.Bases[0].StartAddress = 0x2000;  // 400 x 100 bytes: up to 0xBC3F
    TDatabaseDesc& d = e.Bases[1];
    d.DatabaseType = kBasePeriodic;
    d.DateFieldCount = 6;
    d.RecordLength = 9;
    d.MaxRecords = 100;
    d.BufferAddress = 0x1600;
    d.StartAddress = 0x3000;
  }
  ~TLayoutBench() { SetMemoryLayoutCheck(nullptr); }
  std::vector<sim::TSimWrite> Writes() {
    std::lock_guard lock(controller.LKX->Mutex);
    return controller.LKX->ConfigWrites;
  }
  TLayoutsCheck check;
};

TEST(LayoutCheckedWrite, OverlappingRamBasesStopTheWriteWithTheirMessages) {
  TLayoutBench bench;
  WriteCommand(bench.context, bench.suite, false);
  ASSERT_EQ(bench.windows.Reports.size(), 1u);
  EXPECT_EQ(bench.windows.Reports[0],
            std::vector<std::string>{"Конфликт между База 2 (3000,3383) и База 1 (2000,bc3f)"});
  EXPECT_EQ(bench.windows.Confirmations, 0);
  EXPECT_TRUE(bench.Writes().empty());
  EXPECT_TRUE(bench.suite.Journal.empty());
}

TEST(LayoutCheckedWrite, BasesApartAreWritten) {
  TLayoutBench bench;
  bench.device.Eprom()->Bases[1].StartAddress = 0xBC40;
  WriteCommand(bench.context, bench.suite, false);
  EXPECT_TRUE(bench.windows.Reports.empty());
  EXPECT_EQ(bench.windows.Confirmations, 1);
  EXPECT_FALSE(bench.Writes().empty());
  EXPECT_EQ(bench.suite.Journal, std::vector<std::string>{"В регистратор N 4660 загружен образ EPROM"});
}

// A repair in the base settings that moves the base lets the same write go on.
TEST(LayoutCheckedWrite, TheReportsRepairClearsTheConflict) {
  TLayoutBench bench;
  bench.windows.Choices = {TReportChoice::EditDatabases};
  bench.windows.OnEditDatabases = [](TOkv33042LKXEprom& copy) {
    copy.Bases[1].StartAddress = 0xC000;
    return true;
  };
  WriteCommand(bench.context, bench.suite, false);
  EXPECT_EQ(bench.windows.Reports.size(), 1u);
  EXPECT_EQ(bench.device.Eprom()->Bases[1].StartAddress, 0xC000);
  EXPECT_FALSE(bench.Writes().empty());
}

// The analysis report's "Список адаптеров": a list grown there is laid out
// as the same edit from the main window lays it out, the modem
// initialisation and the sender moving on behind it, so the report that
// comes back names only what the edit did not mend.
TEST(LayoutCheckedWrite, AListGrownFromTheReportIsLaidOutAsFromTheMainWindow) {
  configtest::TConfigBench bench;
  TLayoutsCheck check;
  SetMemoryLayoutCheck(&check);
  basestest::TenAdaptersWithAreas(bench.device, 1011);
  TOkv33042LKXEprom& e = *bench.device.Eprom();
  TDatabaseDesc& d = basestest::UseBase(e, 0, kBasePeriodic, kMemRam, 10);
  basestest::SetMask(d, {0});
  d.MaxAdapters = 1;
  d.BufferAddress = 0x1400;
  d.StartAddress = 0x2000;
  std::vector<std::string> messages;
  ASSERT_TRUE(CheckMemoryLayout(e, &messages, true));  // the areas behind the list
  ASSERT_TRUE(e.ExtendedModemInit && e.HasSender());
  d.RecordLength = e.GetBaseMinRecordSize(0) - 1;  // what the report shows first

  bench.windows.Choices = {TReportChoice::EditAdapters};
  bench.windows.OnEditAdapters = [](TOkv33042LKXEprom& Image) {
    basestest::AddAdapters(Image, 1);
    return true;
  };
  WriteCommand(bench.context, bench.suite, false);
  const std::vector<std::string> first = {std::string(kRecordLengthMessage) + "1"};
  ASSERT_EQ(bench.windows.Reports.size(), 2u);
  EXPECT_EQ(bench.windows.Reports[0], first);
  EXPECT_EQ(bench.windows.Reports[1], first);
  EXPECT_TRUE(CheckMemoryLayout(e, &messages, false)) << messages.front();
  SetMemoryLayoutCheck(nullptr);
}

}  // namespace

namespace {

// The analysis that places the areas lays the sender's frames right behind
// the areas in front of them: an address set apart from them is replaced and
// the user is told (it used to be replaced without a word); a sender already
// there, or one the areas in front have grown over, moves without a message.
TEST(LayoutPlacing, ASenderSetApartIsPlacedBackWithAWord) {
  TLayoutBench bench;
  TOkv33042LKXEprom& e = *bench.device.Eprom();
  e.Bases[1].DatabaseType = kBaseUnused;
  e.Sender.PeriodCount = 1;
  e.Sender.CircleFirst = e.Sender.CircleLast = e.Sender.DataFrame = 0x40;
  e.Sender.SendFrames.push_back(TOkvSenderFrame{.Timeout = 20, .Request = "41", .Answer = "42"});
  e.Sender.FramesAddress = 0x3000;
  EXPECT_TRUE(AnalyseImage(bench.context, true));
  const int placed = e.Sender.FramesAddress;
  EXPECT_LT(placed, 0x3000);
  ASSERT_EQ(bench.ui.Shown.size(), 1u);
  char said[128];
  std::snprintf(said, sizeof said, "Адрес записи описания рассылки 3000 заменён на %04X:", placed);
  EXPECT_EQ(bench.ui.Shown[0].Text.rfind(said, 0), 0u) << bench.ui.Shown[0].Text;

  EXPECT_TRUE(AnalyseImage(bench.context, true));  // already there
  e.Sender.FramesAddress = placed - 16;            // under the areas in front
  EXPECT_TRUE(AnalyseImage(bench.context, true));
  EXPECT_EQ(e.Sender.FramesAddress, placed);
  EXPECT_TRUE(AnalyseImage(bench.context, false));
  EXPECT_EQ(bench.ui.Shown.size(), 1u);
}

}  // namespace

namespace {

// The list grows (1 or 10 adapters, as the scheme editor adds them) and the
// analysis after "Подтвердить" lays the areas behind it out again, over the
// EPROM bases that lay right behind them: it moves those bases where
// "Авторасположение" would, so no conflict is left for the user to clear.
TEST(LayoutPlacing, AGrownListMovesTheEpromBasesWhereAutoPlacementWould) {
  for (const int grown : basestest::kAdaptersGrown) {
    for (const basestest::TBaseBehind& c : basestest::kBasesBehind) {
      SCOPED_TRACE(std::to_string(grown) + " adapters more, a base behind " + c.Behind);
      configtest::TConfigBench bench;
      TLayoutsCheck check;
      SetMemoryLayoutCheck(&check);
      basestest::EpromBaseBehindTheImage(bench.device, c.Sender, c.AnotherBase);
      TOkv33042LKXEprom& e = *bench.device.Eprom();
      basestest::AddAdapters(e, grown);
      TBaseRules autoPlaced(e);
      AutoPlaceBases(autoPlaced);
      const int before = e.Bases[1].StartAddress;

      EXPECT_TRUE(AnalyseImage(bench.context, true));
      EXPECT_EQ(bench.windows.Reports, std::vector<std::vector<std::string>>{});
      // Each move is said, from where to where, with what it costs.
      ASSERT_EQ(bench.ui.Shown.size(), 1u);
      char moved[64];
      std::snprintf(moved, sizeof moved, "База 2 в EPROM перенесена с %04Xh на %04Xh", static_cast<unsigned>(before),
                    static_cast<unsigned>(autoPlaced.Image().Bases[1].StartAddress));
      EXPECT_EQ(bench.ui.Shown[0].Text.rfind(moved, 0), 0u) << bench.ui.Shown[0].Text;
      EXPECT_NE(bench.ui.Shown[0].Text.find("будут потеряны при записи конфигурации"), std::string::npos);
      EXPECT_EQ(bench.ui.Shown[0].Caption, "Внимание");
      std::vector<std::string> messages;
      EXPECT_TRUE(CheckMemoryLayout(e, &messages, false)) << messages.front();
      for (int b = 1; b <= (c.AnotherBase ? 2 : 1); ++b)
        EXPECT_EQ(e.Bases[static_cast<size_t>(b)].StartAddress,
                  autoPlaced.Image().Bases[static_cast<size_t>(b)].StartAddress)
            << "base " << b + 1;
      // Placed once, placed for good: the next analysis moves nothing.
      const int start = e.Bases[1].StartAddress;
      EXPECT_TRUE(AnalyseImage(bench.context, true));
      EXPECT_EQ(e.Bases[1].StartAddress, start);
      EXPECT_EQ(bench.ui.Shown.size(), 1u);
      SetMemoryLayoutCheck(nullptr);
    }
  }
}

// The analysis without placing (a read, a write, a save) moves no base: the
// conflict is named and the base stays where the user put it.
TEST(LayoutPlacing, TheAnalysisWithoutPlacingMovesNoEpromBase) {
  configtest::TConfigBench bench;
  TLayoutsCheck check;
  SetMemoryLayoutCheck(&check);
  basestest::EpromBaseBehindTheImage(bench.device, true, false);
  TOkv33042LKXEprom& e = *bench.device.Eprom();
  const int start = e.Bases[1].StartAddress;
  e.Bases[1].StartAddress = start - 16;  // over the sender's last bytes
  EXPECT_FALSE(AnalyseImage(bench.context, false));
  ASSERT_EQ(bench.windows.Reports.size(), 1u);
  ASSERT_EQ(bench.windows.Reports[0].size(), 1u);
  const std::string& said = bench.windows.Reports[0][0];
  EXPECT_EQ(said.rfind("Конфликт между ", 0), 0u) << said;
  EXPECT_NE(said.find("База 2"), std::string::npos) << said;
  EXPECT_EQ(e.Bases[1].StartAddress, start - 16);
  SetMemoryLayoutCheck(nullptr);
}

}  // namespace

namespace {

// An EPROM base past the EPROM's end (base 2 at FF00, 900 bytes, in a 64 KB
// EPROM): the analysis names it, and so does every path that builds the
// image without it: Shift+"Запись", the partial write, the save to disk and
// the project. Nothing reaches the controller and no file is replaced.
TEST(LayoutCheckedWrite, AnEpromBasePastTheEndIsRefusedOnEveryPathToTheController) {
  const std::string said = "Конечный адрес База 2 (10283) больше максимально допустимого (ffff)";
  struct TPath {
    const char* Name;
    std::function<std::string(TLayoutBench&, const std::string& File)> Run;  // what the user is shown
  };
  const auto shown = [](TLayoutBench& b) {
    std::string text;
    for (const auto& m : b.ui.Shown) text += m.Text + "\n";
    for (const auto& report : b.windows.Reports)
      for (const std::string& line : report) text += line + "\n";
    return text;
  };
  const TPath paths[] = {
      {"\"Запись\"",
       [&](TLayoutBench& b, const std::string&) {
         WriteCommand(b.context, b.suite, false);
         return shown(b);
       }},
      {"Shift+\"Запись\"",
       [&](TLayoutBench& b, const std::string&) {
         WriteCommand(b.context, b.suite, true);
         return shown(b);
       }},
      {"the partial write",
       [&](TLayoutBench& b, const std::string&) {
         EXPECT_NE(PartialWriteConfiguration(b.context, b.suite), 0);
         return b.device.LastResult().Text;
       }},
      {"the save to disk",
       [&](TLayoutBench& b, const std::string& File) {
         b.device.SaveImageToFile(File);
         return b.device.LastResult().Text;
       }},
      {"the project",
       [&](TLayoutBench& b, const std::string& File) {
         EXPECT_FALSE(SaveProject(b.context, File));
         return shown(b);
       }},
  };
  for (const TPath& path : paths) {
    SCOPED_TRACE(path.Name);
    TLayoutBench bench;
    TOkv33042LKXEprom& e = *bench.device.Eprom();
    e.Bases[1].StartAddress = 0xBC40;  // clear of base 1
    // The controller holds the image and the program has it: the partial
    // write has something to compare with.
    bench.Install(bench.device);
    std::string held;
    bench.device.BuildImage(held);
    bench.device.LoadedImage = held;
    e.Bases[1].MemoryKind = kMemEprom;
    e.Bases[1].StartAddress = 0xFF00;
    ASSERT_EQ(bench.device.Eprom()->GetBaseMemorySize(1), 900);
    const std::string file = bench.dir.File("kept.map");
    ASSERT_TRUE(WriteFileAtomic(file, "kept"));

    const std::string text = path.Run(bench, file);
    EXPECT_NE(text.find(said), std::string::npos) << text;
    EXPECT_TRUE(bench.Writes().empty());
    EXPECT_TRUE(bench.suite.Journal.empty());
    EXPECT_EQ(ReadWholeFile(file).value_or(""), "kept");
    EXPECT_TRUE(bench.sim.ReadMemory(sim::TSimMemory::Config, 0, held.size() / 2) == HexToBytes(held))
        << "the controller keeps what it held";
  }
}

}  // namespace
