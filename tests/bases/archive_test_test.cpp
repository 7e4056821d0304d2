// The clearing selection's bit string, the archive record test against the
// simulated controller (requests of 1024 records, per-adapter rows, the stop
// at a failed request) and the result grid's layout and cell look-up.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "adapters/adapter_registry.h"
#include "adapters/series_adapter.h"
#include "bases/archive_test.h"
#include "bases_fixture.h"
#include "common/hex_text.h"
#include "controller/sim_fixture.h"
#include "editions/held_image.h"
#include "editions/okv33042_lkx.h"
#include "sim/sim_lk_archive.h"
#include "sim/sim_lkx_commands.h"

namespace {

using namespace basestest;

// Adapter i is bit i % 8 of byte i / 8, lowest bit first, and the length is the adapter count
// rounded up to whole bytes. Nine adapters need two bytes, so {0, 8} sets bit 0 in each; {7, 1}
// gives 0x80 + 0x02 = 0x82. An empty selection still yields its zero bytes.
TEST(ArchiveSelection, BitStringOfTheChosenAdapters) {
  EXPECT_EQ(SelectionBitString(9, {0, 8}), std::string("\x01\x01", 2));
  EXPECT_EQ(SelectionBitString(8, {7, 1}), std::string("\x82", 1));
  EXPECT_EQ(SelectionBitString(16, {}), std::string(2, '\0'));
  EXPECT_EQ(SelectionBitString(0, {0}), "");
  EXPECT_EQ(SelectionBitString(3, {5}), std::string(1, '\0'));  // not in the image: ignored
}

// Flattens the callbacks into one list of texts, so a single vector comparison checks their order,
// their arguments and that there were no extra calls.
struct TRecordedProgress : TArchiveTestProgress {
  std::vector<std::string> Calls;
  void Open(const std::string& caption, int steps) override { Calls.push_back("open " + caption + " " + std::to_string(steps)); }
  void Step() override { Calls.push_back("step"); }
  void Status(const std::string& text) override { Calls.push_back("status " + text); }
  void Close() override { Calls.push_back("close"); }
};

class ArchiveTestSim : public ::testing::Test {
 protected:
  ArchiveTestSim() {
    controller = sim::RegisterLKXController(bench.sim);
    bench.device.SetTimeOutMs(sim::kReplyTimeOutMs);
    // The image takes over the simulated controller's serial number, so that both sides carry the
    // same one.
    bench.device.Eprom()->SerialNumber = bench.sim.SerialNumber();
  }
  TOkv33042LKXEprom& e() { return *bench.device.Eprom(); }
  // Called once the image is filled in and before a test sets which records are present.
  void Hold() { ASSERT_EQ(HoldInController(bench.device, bench.sim), ""); }
  // The payloads received under code 0x92, in order of arrival and as hex text. The copy is made
  // under the archive's mutex, so the simulation can't change the list meanwhile.
  std::vector<std::string> Sent92() {
    std::lock_guard lock(controller.Archive->Mutex);
    std::vector<std::string> out;
    for (const std::string& p : controller.Archive->Received[0x92]) out.push_back(hex::FromBytes(p));
    return out;
  }
  testsim::TSimBench<TOkv33042LKX> bench;
  sim::TSimLKXController controller;
};

// The requests carry little-endian numbers: 0004 is 1024, 0008 is 2048 and C401 is 0x01C4 = 452,
// and 1024 + 1024 + 452 = 2500. The leading 02 is the base's index, not its shown number.
TEST_F(ArchiveTestSim, PeriodicBaseIsReadInRequestsOf1024) {
  AddAdapters(e(), 2);
  UseBase(e(), 0, 3, 0, 10);  // a journal first
  UseBase(e(), 1, 3, 0, 10);
  TDatabaseDesc& d = UseBase(e(), 2, 1, 0, 2500);
  SetMask(d, {0, 1});
  Hold();
  {
    std::lock_guard lock(controller.Archive->Mutex);
    // Only the two outermost records are present. Record 2499 is number 451 of the third request
    // (2499 - 2048), its very last bit, so a slip in joining the replies would show up here.
    controller.Archive->Bases[2].Present.assign(2500, false);
    controller.Archive->Bases[2].Present[0] = true;
    controller.Archive->Bases[2].Present[2499] = true;
  }
  TRecordedProgress progress;
  const TArchiveTestResult result = TestArchive(bench.device, 2, &progress);
  EXPECT_EQ(bench.device.LastResult().Code, 0);
  EXPECT_FALSE(result.PerAdapter);
  ASSERT_EQ(result.Rows.size(), 1u);
  ASSERT_EQ(result.Rows[0].size(), 2500u);
  EXPECT_TRUE(result.Rows[0][0]);
  EXPECT_FALSE(result.Rows[0][1]);
  EXPECT_TRUE(result.Rows[0][2499]);
  // Base, first record, adapter 0, count: 1024, 1024, 452.
  EXPECT_EQ(Sent92(), (std::vector<std::string>{"02000000000004", "02000400000004", "0200080000C401"}));
  // The caption counts bases from 1, so index 2 reads as 3. The second 3 is the number of steps,
  // here one per request.
  EXPECT_EQ(progress.Calls, (std::vector<std::string>{"status 2500 записей", "open Тестирование архива 3 3", "step",
                                                      "step", "step", "close"}));
}

TEST_F(ArchiveTestSim, ArchiveBaseHasOneRowPerAdapterUntilAFailure) {
  const int code = ArchiveTypeCode();
  ASSERT_GT(code, 0);
  AddAdapters(e(), 1);
  for (int i = 0; i < 3; ++i) e().Adapters.push_back(CreateAdapterOfType(code, &e()));
  // Adapter 0 comes from AddAdapters and three more are appended, so the count has to become 4 by
  // hand. Adapter 0 stays out of the mask and gets no row.
  e().AdapterCount = 4;
  // The depths, not the base's own 10 records, set the row lengths. 1500 is above 1024 and so
  // forces a second request within one row.
  e().GetSeriesAdapter(1)->SetArchiveDepth(100);
  e().GetSeriesAdapter(2)->SetArchiveDepth(1500);
  e().GetSeriesAdapter(3)->SetArchiveDepth(50);
  TDatabaseDesc& d = UseBase(e(), 0, 4, 0, 10);
  SetMask(d, {1, 2, 3});
  // One more than the highest member's index: adapter 3 gives 4.
  d.MaxAdapters = 4;
  Hold();
  {
    std::lock_guard lock(controller.Archive->Mutex);
    // The keys are pairs of base index and adapter index.
    controller.Archive->Adapters[{0, 1}].Present.assign(100, true);
    controller.Archive->Adapters[{0, 2}].Present.assign(1500, false);
    controller.Archive->Adapters[{0, 3}].Present.assign(50, true);
  }
  TRecordedProgress progress;
  TArchiveTestResult result = TestArchive(bench.device, 0, &progress);
  EXPECT_EQ(bench.device.LastResult().Code, 0);
  EXPECT_TRUE(result.PerAdapter);
  ASSERT_EQ(result.Rows.size(), 3u);
  EXPECT_EQ(result.Rows[0].size(), 100u);
  EXPECT_EQ(result.Rows[1].size(), 1500u);  // two requests, no window of their own
  EXPECT_EQ(result.Rows[2].size(), 50u);
  // The three members are created from one type code, so the caption of adapter 1 serves for all
  // of them in the expected list.
  const std::string name = e().GetSeriesAdapter(1)->Caption();
  // With a row per adapter the steps count adapters, not requests: three steps for four requests.
  // Each step comes before the status line naming its adapter.
  EXPECT_EQ(progress.Calls, (std::vector<std::string>{"open Тестирование архива 1 3", "step", "status " + name, "step",
                                                      "status " + name, "step", "status " + name, "close"}));
  // One request for 100 records, two for 1500 (1024 + 476) and one for 50.
  EXPECT_EQ(Sent92().size(), 4u);

  // The controller stops answering for the second adapter: the first row remains.
  {
    std::lock_guard lock(controller.Archive->Mutex);
    // Adapter 3 keeps its data, so the single row expected below also shows that reading ends at
    // the failure instead of skipping to the next member. The null progress shows that the
    // callbacks are optional.
    controller.Archive->Adapters.erase({0, 2});
    controller.Archive->Bases.erase(0);
  }
  result = TestArchive(bench.device, 0, nullptr);
  EXPECT_NE(bench.device.LastResult().Code, 0);
  EXPECT_EQ(result.Rows.size(), 1u);
}

TEST_F(ArchiveTestSim, UnusedBaseReadsNothing) {
  // No base is set up, so index 5 is unused: the result has no rows and nothing goes out to the
  // controller.
  const TArchiveTestResult result = TestArchive(bench.device, 5, nullptr);
  EXPECT_TRUE(result.Rows.empty());
  EXPECT_TRUE(Sent92().empty());
}

TEST(ArchiveGrid, BlocksOfRowsWithGapsBetween) {
  TArchiveTestResult result;
  result.PerAdapter = true;
  result.Rows = {std::vector<bool>(100), std::vector<bool>(100), std::vector<bool>(50)};
  TArchiveGridLayout grid;
  grid.Build(result, 40);
  // 3 + gap + 3 + gap + 2 grid rows.
  EXPECT_EQ(grid.GridRows(), 10);
  // Row and Number are compared only where Record is true; elsewhere they are fillers.
  struct TCase { int GridRow, Column; bool Record; int Row, Number; };
  // With 40 columns record 99 lies at 2 * 40 + 19, so column 20 of that grid row is already empty.
  // Grid rows 3 and 7 are the gaps. In the last block 49 = 40 + 9. Row 10 and column 40 are just
  // outside the grid.
  const TCase cases[] = {
      {0, 0, true, 0, 0},    {2, 19, true, 0, 99},  {2, 20, false, 0, 0}, {3, 0, false, 0, 0},
      {4, 0, true, 1, 0},    {6, 19, true, 1, 99},  {7, 5, false, 0, 0},  {8, 0, true, 2, 0},
      {9, 9, true, 2, 49},   {9, 10, false, 0, 0},  {10, 0, false, 0, 0}, {0, 40, false, 0, 0},
  };
  for (const TCase& c : cases) {
    int row = -1, number = -1;
    EXPECT_EQ(grid.CellAt(c.GridRow, c.Column, row, number), c.Record) << c.GridRow << "," << c.Column;
    if (c.Record) {
      EXPECT_EQ(row, c.Row) << c.GridRow << "," << c.Column;
      EXPECT_EQ(number, c.Number) << c.GridRow << "," << c.Column;
    }
  }
  // With 100 columns each row fits one grid row, so the third block is grid row 4 and its 50
  // records end at column 49.
  grid.Build(result, 100);  // a resize recomputes the blocks
  EXPECT_EQ(grid.GridRows(), 1 + 1 + 1 + 1 + 1);
  int row = -1, number = -1;
  ASSERT_TRUE(grid.CellAt(4, 49, row, number));
  EXPECT_EQ(row, 2);
  EXPECT_FALSE(grid.CellAt(4, 50, row, number));
}

// A cell's details as the result window prints them: an adapter's record of
// an archive base with its address in small letters, a record of the whole
// base with its address in capitals.
TEST(ArchiveGrid, CellDetailsPrintTheRecordsAddress) {
  const int code = ArchiveTypeCode();
  ASSERT_GT(code, 0);
  TOkv33042LKX device;
  TOkv33042LKXEprom& e = *device.Eprom();
  e.Adapters.push_back(CreateAdapterOfType(code, &e));
  e.AdapterCount = 1;
  e.GetSeriesAdapter(0)->SetArchiveDepth(100);
  TDatabaseDesc& archive = UseBase(e, 0, 4, 2, 10);
  SetMask(archive, {0});
  archive.MaxAdapters = 1;
  archive.StartAddress = 0x0ABC00;
  TDatabaseDesc& periodic = UseBase(e, 1, 1, 2, 10);
  periodic.RecordLength = 16;
  periodic.StartAddress = 0x0DEF00;
  int size = 0;
  // Called for the size only, which comes back through the last argument. The expected address is
  // written out below: record 0 of the only member lies at the base's start address.
  e.GetRecordAddress(0, 0, 0, size);
  const std::string caption = e.GetAdapter(0)->Caption();
  struct TCase {
    int Base;
    bool PerAdapter;
    int Record;
    std::string Text;
  };
  // Records are numbered from 0 inside and from 1 in the text. Record 1 of the periodic base lies
  // at 0x0DEF00 + 1 * 16 = 0x0DEF10. The two texts also differ in punctuation: only the second has
  // a comma after the address.
  const TCase cases[] = {
      {0, true, 0, "Прибор \"" + caption + "\". Запись №1\r\nадрес: 0abc00h размер: " + std::to_string(size)},
      {1, false, 1, "Запись №2\r\nадрес: 0DEF10h, размер: 16"},
  };
  for (const TCase& c : cases) {
    TArchiveTestResult result;
    result.PerAdapter = c.PerAdapter;
    result.Rows.assign(1, std::vector<bool>(10, true));
    EXPECT_EQ(ArchiveCellDetails(device, c.Base, result, 0, c.Record, false), c.Text) << c.Base;
  }
}

TEST(ArchiveGrid, EmptyResultsHaveNoCells) {
  TArchiveGridLayout grid;
  // A result without rows makes a grid of height 0, so even cell (0, 0) is outside it.
  grid.Build({}, 40);
  EXPECT_EQ(grid.GridRows(), 0);
  int row, number;
  EXPECT_FALSE(grid.CellAt(0, 0, row, number));
}

}  // namespace
