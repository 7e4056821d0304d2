// The memory layout check as the shell runs it: the checked write to the
// simulated controller stops at the analysis report with the layout messages
// when two RAM bases overlap, and writes once they are apart.
#include <gtest/gtest.h>

#include <cstdio>

#include "app/config_read.h"
#include "app/config_sim_bench.h"
#include "app/config_write.h"
#include "bases/bases_fixture.h"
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
