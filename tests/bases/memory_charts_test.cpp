// Automatic placement of the dialog's working copy, the two occupancy charts
// as data and the storage depth of a periodic base.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <tuple>

#include "bases/base_rules.h"
#include "bases/bases_fixture.h"
#include "bases/memory_charts.h"
#include "editions/okv33042_lk.h"

namespace {

using basestest::AddAdapters;
using basestest::SetMask;
using basestest::UseBase;
using basestest::SetSelectedBytes;

// Buffers start at 0x1400 and go up by pages, then come registers and counters, then the bases in
// RAM. Flash is filled from 0 on its own, and EPROM bases keep their address.
TEST(AutoPlace, BuffersProgramAreasAndBasesFollowEachOther) {
  // Buffers and Starts map a slot to its expected address, and only the slots named are compared.
  // Shown is the slot the dialog has open, and Registers 0 means the row has no program areas to
  // compare.
  struct Row {
    const char* Name;
    std::function<void(TOkv33042LKXEprom&)> Setup;
    int Shown;
    std::map<int, int> Buffers;
    std::map<int, int> Starts;
    int Registers;
    int Counters;
  };
  const Row rows[] = {
      {"a periodic base of 40 bytes and archive bases of 3 and 40 adapters; Flash from 0, EPROM kept",
       [](TOkv33042LKXEprom& e) {
         // The buffers take 40, 512, 768, 9 and 16 bytes. The next one starts on the page after
         // the end, and a whole page on when the end is itself a page start: 0x1500 + 0x200 =
         // 0x1700 gives 0x1800. The last ends at 0x1D10, where the RAM bases begin.
         AddAdapters(e, 40, 1);
         SetSelectedBytes(e, 0, 31);  // 6 dates + 2 + 31 + 1 mask byte = 40
         TDatabaseDesc& periodic = UseBase(e, 0, kBasePeriodic, kMemRam, 10);
         SetMask(periodic, {0});
         periodic.RecordLength = 100;  // the shown base goes back to its minimum
         // One adapter is chosen, so ten records of 6 + 1 + 1 = 8 bytes take 80 bytes of Flash.
         // The Flash base in slot 5 follows at 80, although MaxAdapters here is 3.
         SetMask(UseBase(e, 1, kBaseArchive, kMemFlash), {2});
         e.Bases[1].MaxAdapters = 3;
         SetMask(UseBase(e, 2, kBaseArchive, kMemRam, 2), {39});
         e.Bases[2].MaxAdapters = 40;
         // The address set here must come back unchanged, as EPROM bases are not moved in this
         // row.
         UseBase(e, 4, kBasePeriodic, kMemEprom).StartAddress = 0x3000;
         e.Bases[4].RecordLength = 9;
         UseBase(e, 5, kBasePeriodic, kMemFlash).RecordLength = 16;
       },
       0,
       // 0x1428 -> next page; 512 bytes end on 0x1700, still a page on; 768 bytes
       {{0, 0x1400}, {1, 0x1500}, {2, 0x1800}, {4, 0x1C00}, {5, 0x1D00}},
       // RAM after the last buffer: 40 x 10 bytes, then the archive base
       {{0, 0x1D10}, {1, 0}, {2, 0x1D10 + 400}, {4, 0x3000}, {5, 8 * 10 * 1}},
       0,
       0},
      {"registers 10 x 4 and 5 counters after a last buffer end of 0x1800",
       [](TOkv33042LKXEprom& e) {
         // The 0x200-byte buffer ends on 0x1600, so the next starts at 0x1700 and ends at 0x1800.
         // Ten registers of 4 bytes lead to 0x1828, five counters of 2 bytes to 0x1832, and there
         // the RAM base starts.
         UseBase(e, 0, kBaseAlarm, kMemFlash, 4).RecordLength = 0x200;
         // An address far off, to show that the Flash base really is moved to 0.
         e.Bases[0].StartAddress = 0x9999;
         UseBase(e, 3, kBasePeriodic, kMemRam, 4).RecordLength = 0x100;
         TProgrammDesc& p = e.ProgramDesc;
         p.MemoryKind = kMemFlash;
         p.ProgramSize = 100;
         p.MaxRegisters = 10;
         p.RegisterSize = 4;
         p.MaxCounters = 5;
       },
       7,  // an unused base is shown: no used base changes its record size
       {{0, 0x1400}, {3, 0x1700}},
       {{0, 0}, {3, 0x1832}},
       0x1800,
       0x1828},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    TOkv33042LKXEprom source;
    row.Setup(source);
    TBaseRules rules(source);
    // The shown base is chosen before placing because its record length goes back to the minimum
    // then, which changes the size of its buffer and everything placed behind it.
    rules.SelectBase(row.Shown);
    AutoPlaceBases(rules);
    const TOkv33042LKEprom& e = rules.Image();
    for (const auto& [b, address] : row.Buffers)
      EXPECT_EQ(e.Bases[static_cast<size_t>(b)].BufferAddress, address) << "buffer of base " << b + 1;
    for (const auto& [b, address] : row.Starts)
      EXPECT_EQ(e.Bases[static_cast<size_t>(b)].StartAddress, address) << "start of base " << b + 1;
    if (row.Registers != 0) {
      EXPECT_EQ(e.ProgramDesc.RegistersAddress, row.Registers);
      EXPECT_EQ(e.ProgramDesc.CountersAddress, row.Counters);
    }
    // The caller's image is untouched.
    EXPECT_EQ(source.Bases[0].BufferAddress, 0);
  }
}

// The depth is the number of records divided by the polls in a unit of time, shown in the largest
// units that fit.
TEST(StorageDepth, SpanOfAPeriodicBase) {
  struct Row {
    const char* Name;
    uint8_t Type;
    uint8_t Period;
    uint8_t Unit;
    int Records;
    const char* Text;
  };
  // PeriodUnit runs from 0 for a year through month, day and hour to 4 for a minute. 50 records at
  // one an hour are 2 days 2 hours; 30 at two a month are 15 months, shown as 1 year 3 months.
  // What is too small is dropped: 1000 at 24 a day are 41 days and 16 hours, shown as 41 days.
  // Less than one whole unit, a period of 0 and the other base types give an empty text.
  const Row rows[] = {
      {"24 a day, 1000 records: days only, more than 3", kBasePeriodic, 24, 2, 1000, "41 д. "},
      {"1 an hour, 50 records: 2 days 2 hours", kBasePeriodic, 1, 3, 50, "2 д. 2 ч. "},
      {"12 a year, 30 records", kBasePeriodic, 12, 0, 30, "2 г. "},
      {"2 a month, 30 records", kBasePeriodic, 2, 1, 30, "1 г. 3 м."},
      {"2 a month, 16 records: months only", kBasePeriodic, 2, 1, 16, "8 м."},
      {"3 a day, 10 records: 3 days 8 hours, more than 3", kBasePeriodic, 3, 2, 10, "3 д. 8 ч. "},
      {"7 a minute, 100 records: 14 minutes", kBasePeriodic, 7, 4, 100, "14 мин."},
      {"1 an hour, 3 records + minutes: 2 an hour, 5 records", kBasePeriodic, 2, 3, 5, "2 ч. 30 мин."},
      {"fewer records than polls a year", kBasePeriodic, 12, 0, 5, ""},
      {"started by the analysis program", kBasePeriodic, 0, 2, 1000, ""},
      {"an alarm base shows nothing", kBaseAlarm, 1, 3, 50, ""},
      {"an on-change base shows nothing", kBaseOnChange, 1, 3, 50, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    TOkv33042LKXEprom e;
    TDatabaseDesc& d = UseBase(e, 2, row.Type, kMemRam, row.Records);
    d.PeriodCode = row.Period;
    d.PeriodUnit = row.Unit;
    EXPECT_EQ(StorageDepthText(e, 2), row.Text);
  }
}

// In table mode the period code is no number of polls; the base's own range of moments gives it.
// The range {0, 4} counts as four a day, so 48 records last 12 days.
TEST(StorageDepth, TableModeCountsTheBasesMoments) {
  TOkv33042LKXEprom e;
  TDatabaseDesc& d = UseBase(e, 1, kBasePeriodic, kMemRam, 48);
  d.PeriodCode = kPollByTable;
  d.PeriodUnit = 2;
  e.PerBasePollTimes = true;
  // Without moments there is nothing to divide by, and the text must be empty.
  EXPECT_EQ(StorageDepthText(e, 1), "");  // no moments yet
  e.PollTimeRanges[1] = {0, 4};
  EXPECT_EQ(StorageDepthText(e, 1), "12 д. ");
}

// Labels are upper-case hex with four digits up to FFFF and six above; zero is a bare 0.
TEST(MemoryCharts, AxisLabelsAndShapeWidths) {
  const std::pair<int64_t, const char*> labels[] = {
      {0, "0"}, {0x100, "0100"}, {0x2400, "2400"}, {0xFFFF, "FFFF"}, {0x10000, "010000"}, {0xFA000, "0FA000"}};
  for (const auto& [value, text] : labels) EXPECT_EQ(AxisLabel(value), text);
  // A shape narrower than 3 units gets its right edge moved to 13, while one that is wide enough
  // keeps its edge.
  double right = 10.5;
  WidenShape(10, right);
  EXPECT_DOUBLE_EQ(right, 13);
  right = 20;
  WidenShape(10, right);
  EXPECT_DOUBLE_EQ(right, 20);
}

TEST(MemoryCharts, RamAxisFollowsTheBasesOrTheWholeMemory) {
  TOkv33042LKXEprom e;
  TDatabaseDesc& d = UseBase(e, 0, kBasePeriodic, kMemRam, 0x145);
  d.StartAddress = 0x2000;
  d.RecordLength = 3;  // 0x2000 + 0x3CF = 0x23CF
  d.BufferAddress = 0x1400;
  // 325 records of 3 bytes are 0x3CF bytes, so the base ends at 0x2345. The axis is rounded up to
  // the next page, 0x2400, and has eight steps.
  d.StartAddress = 0x2345 - 0x3CF;
  EXPECT_EQ(BuildMemoryCharts(e, false, 0).Memory.Bottom.Max, 0x2400);
  EXPECT_EQ(BuildMemoryCharts(e, false, 0).Memory.Bottom.Step, 0x2400 / 8);
  // The second argument asks for the whole memory, whatever the bases fill.
  EXPECT_EQ(BuildMemoryCharts(e, true, 0).Memory.Bottom.Max, 128 * 1024);
  // Nothing in Flash or EPROM: those axes show the whole memory.
  const TMemoryCharts c = BuildMemoryCharts(e, false, 0);
  EXPECT_EQ(c.Memory.Top.Max, 1024 * 1024);
  EXPECT_EQ(c.Memory2.Top.Max, e.EpromSizeKB * 1024);
  // Bases past the end of RAM: the whole memory again.
  d.StartAddress = 0x1FF00;
  // 0x1FF00 + 0x3CF is 0x202CF, beyond the 0x20000 bytes of RAM, so the axis stops at the memory's
  // size and does not follow the base.
  EXPECT_EQ(BuildMemoryCharts(e, false, 0).Memory.Bottom.Max, 128 * 1024);
}

TEST(MemoryCharts, ShapesAndHatchingOfAThreeBaseImage) {
  TOkv33042LKXEprom e;
  AddAdapters(e, 2, 4);
  TDatabaseDesc& ram = UseBase(e, 0, kBasePeriodic, kMemRam, 100);  // 16 x 100 = 0x640
  ram.RecordLength = 16;
  ram.BufferAddress = 0x1400;
  ram.StartAddress = 0x1A00;
  TDatabaseDesc& flash = UseBase(e, 2, kBaseArchive, kMemFlash, 5);  // 2 x (6 + 1 + 4) x 5 = 110
  SetMask(flash, {0, 1});
  flash.MaxAdapters = 2;
  flash.BufferAddress = 0x1500;
  flash.StartAddress = 0x800;
  TDatabaseDesc& eprom = UseBase(e, 5, kBaseJournal, kMemEprom, 16);  // 16 x 16 = 0x100
  eprom.RecordLength = 16;
  eprom.BufferAddress = 0x1700;
  eprom.StartAddress = 0x6000;
  // A used base without adapters takes no memory but still has a buffer, so only its buffer's
  // shape is expected.
  TDatabaseDesc& empty = UseBase(e, 6, kBaseArchive, kMemRam);  // no adapters: no memory
  empty.BufferAddress = 0x1800;
  // The program lies in the EPROM and has four registers of 4 bytes and eight counters of 2 bytes,
  // 16 bytes each, placed one behind the other from the end of the last buffer.
  e.ProgramDesc.MemoryKind = kMemEprom;
  e.ProgramDesc.ProgramAddress = 0x7000;
  e.ProgramDesc.ProgramSize = 0x200;
  e.ProgramDesc.MaxRegisters = 4;
  e.ProgramDesc.RegisterSize = 4;
  e.ProgramDesc.RegistersAddress = 0x1A00;
  e.ProgramDesc.MaxCounters = 8;
  e.ProgramDesc.CountersAddress = 0x1A10;
  e.Sender.PeriodCount = 1;
  e.Sender.FramesAddress = 0x900;
  e.Sender.FramesLength = 0x80;

  // The last argument is the end of the configuration in the EPROM, so the hatching there runs
  // from 0 to 0x900 and the sender's frames follow.
  const TMemoryCharts c = BuildMemoryCharts(e, false, 0x900);
  // X0 and X1 are addresses with the end exclusive, so X1 is the start plus the size. Y0 is the
  // band, 0 for the lower and 1 for the upper, plus the slot number over 14, which keeps
  // overlapping bases apart; each shape is 0.4 high.
  auto expectShape = [](const TChartShape& s, const char* Title, int64_t X0, int64_t X1, double Y0) {
    SCOPED_TRACE(Title);
    EXPECT_TRUE(s.Visible);
    EXPECT_EQ(s.Title, Title);
    EXPECT_EQ(s.X0, X0);
    EXPECT_EQ(s.X1, X1);
    EXPECT_DOUBLE_EQ(s.Y0, Y0);
    EXPECT_DOUBLE_EQ(s.Y1, Y0 + 0.4);
  };
  // The first chart has RAM below and Flash above. The second has buffers below and EPROM above,
  // with the bases in shapes 0 to 7 and their buffers in 8 to 15 in the same slot order.
  expectShape(c.Memory.Shapes[0], "База 1", 0x1A00, 0x1A00 + 0x640, 0);
  expectShape(c.Memory.Shapes[2], "База 3", 0x800, 0x800 + 110, 1 + 2 / 14.0);
  expectShape(c.Memory2.Shapes[5], "База 6", 0x6000, 0x6100, 1 + 5 / 14.0);
  expectShape(c.Memory2.Shapes[8 + 0], "Буф. 1", 0x1400, 0x1410, 0);
  expectShape(c.Memory2.Shapes[8 + 2], "Буф. 3", 0x1500, 0x1700, 2 / 14.0);
  expectShape(c.Memory2.Shapes[8 + 5], "Буф. 6", 0x1700, 0x1710, 5 / 14.0);
  expectShape(c.Memory2.Shapes[8 + 6], "Буф. 7", 0x1800, 0x1A00, 6 / 14.0);
  // Each base in one chart only; unused bases and a base of no bytes nowhere.
  EXPECT_FALSE(c.Memory2.Shapes[0].Visible);
  EXPECT_FALSE(c.Memory.Shapes[5].Visible);
  for (int i : {1, 3, 4, 7}) {
    EXPECT_FALSE(c.Memory.Shapes[static_cast<size_t>(i)].Visible) << i;
    EXPECT_FALSE(c.Memory2.Shapes[static_cast<size_t>(8 + i)].Visible) << i;
  }
  EXPECT_FALSE(c.Memory.Shapes[6].Visible);
  // The tag holds the slot of the base, so a buffer's shape leads back to it without taking 8 from
  // its index.
  EXPECT_EQ(c.Memory2.Shapes[8 + 6].Tag, 6);

  // Registers 16 bytes, counters 2 x 8: the buffer zone ends with them.
  EXPECT_EQ(c.RegisterSize, 16);
  EXPECT_EQ(c.CounterSize, 16);
  EXPECT_EQ(c.LowestBuffer, 0x1400);
  // The zone ends with whatever reaches furthest: the last buffer ends at 0x1A00, but the counters
  // run from 0x1A10 to 0x1A20. The axis goes on to the next page, 0x1B00, and its steps divide the
  // span from 0x1400, not from zero.
  EXPECT_EQ(c.BufferZoneEnd, 0x1A20);
  EXPECT_EQ(c.Memory2.Bottom.Min, 0x1400);
  EXPECT_EQ(c.Memory2.Bottom.Max, 0x1B00);
  EXPECT_EQ(c.Memory2.Bottom.Step, 0x700 / 8);
  // Axes: RAM to 0x2100, Flash to 0x1000, EPROM to the program's end.
  EXPECT_EQ(c.Memory.Bottom.Max, 0x2100);
  // The Flash base ends at 0x86E and the axis at 0x1000, so Flash is rounded more coarsely than
  // RAM, where an end of 0x2040 gives 0x2100.
  EXPECT_EQ(c.Memory.Top.Max, 0x1000);
  EXPECT_EQ(c.Memory2.Top.Max, 0x7200);

  // Turns the areas into tuples so that one comparison covers band, bounds, label, number and
  // drawing order together.
  auto hatched = [](const TChart& Chart) {
    std::vector<std::tuple<int, int64_t, int64_t, std::string>> list;
    for (const TChartArea& a : Chart.Hatched) list.emplace_back(a.Band, a.X0, a.X1, a.Label);
    return list;
  };
  using H = std::vector<std::tuple<int, int64_t, int64_t, std::string>>;
  // In RAM come the system area, the whole buffer zone, then registers and counters again as areas
  // of their own inside that zone. The second chart repeats those two with labels.
  EXPECT_EQ(hatched(c.Memory), (H{{kLowerBand, 0, 0x1400, ""},
                                  {kLowerBand, 0x1400, 0x1A20, ""},
                                  {kLowerBand, 0x1A00, 0x1A10, ""},
                                  {kLowerBand, 0x1A10, 0x1A20, ""}}));
  EXPECT_EQ(hatched(c.Memory2), (H{{kUpperBand, 0, 0x900, ""},
                                   {kUpperBand, 0x900, 0x980, "РАС"},
                                   {kUpperBand, 0x7000, 0x7200, "ПАС"},
                                   {kLowerBand, 0x1A00, 0x1A10, "REGS"},
                                   {kLowerBand, 0x1A10, 0x1A20, "CNTS"}}));
  EXPECT_TRUE(c.Memory.LowerBandFilled);
  EXPECT_EQ(c.Memory.Texts[0].Text, "Flash");
  EXPECT_TRUE(c.Memory.Texts[0].Bold);
  EXPECT_EQ(c.Memory2.Texts[1].Text, "Буферы в RAM");
}

// The base ends at 0x1008, so the axis ends at 0x1100. The program's 0x4000 bytes do not lengthen
// the axis and are drawn only as far as it goes.
TEST(MemoryCharts, SystemAreaAndCodeAreCutToTheAxis) {
  TOkv33042LKXEprom e;
  TDatabaseDesc& d = UseBase(e, 0, kBasePeriodic, kMemRam, 1);
  d.RecordLength = 8;
  d.BufferAddress = 0xB00;  // a low buffer: the system area ends at 0xA00
  d.StartAddress = 0x1000;
  e.ProgramDesc.MemoryKind = kMemRam;
  e.ProgramDesc.ProgramAddress = 0x1004;
  e.ProgramDesc.ProgramSize = 0x4000;  // runs past the RAM axis
  const TMemoryCharts c = BuildMemoryCharts(e, false, 0);
  EXPECT_EQ(c.LowestBuffer, 0xB00);
  EXPECT_EQ(c.Memory.Bottom.Max, 0x1100);
  // Three areas are read by index next: system area, buffer zone and program. The test must stop
  // if there are fewer.
  ASSERT_GE(c.Memory.Hatched.size(), 3u);
  EXPECT_EQ(c.Memory.Hatched[0].X1, 0xA00);
  EXPECT_EQ(c.Memory.Hatched[1].X0, 0xB00);  // the buffer zone
  EXPECT_EQ(c.Memory.Hatched[1].X1, 0xB08);
  EXPECT_EQ(c.Memory.Hatched[2].Label, "ПАС");
  EXPECT_EQ(c.Memory.Hatched[2].X1, 0x1100);
  // A program in RAM: no REGS or CNTS among the buffers.
  for (const TChartArea& a : c.Memory2.Hatched) EXPECT_TRUE(a.Label != "REGS" && a.Label != "CNTS");
  // No buffer at all: the zone is twice the lowest address, 0x1400.
  TOkv33042LKXEprom none;
  EXPECT_EQ(BuildMemoryCharts(none, false, 0).BufferZoneEnd, 0x2800);
}

}  // namespace
