// The descriptor rules of the base settings dialog on its working copy: the
// minimum record size by type, the mask and its highest member, defaults of a
// base taken into use, schedule modes, the block table and the date run.
#include <gtest/gtest.h>

#include <functional>

#include "bases/base_rules.h"
#include "bases/bases_fixture.h"
#include "bases/layouts.h"
#include "editions/okv33042_lkx.h"

namespace {

using basestest::AddAdapters;
using basestest::SetMask;
using basestest::SetSelectedBytes;

// Setup fills the source image before TBaseRules copies it; Act and Check see only the rules
// object. What a case needs in the image therefore has to be there by the end of Setup.
struct TRuleCase {
  const char* Name;
  std::function<void(TOkv33042LKXEprom&)> Setup;
  std::function<void(TBaseRules&)> Act;
  std::function<void(TBaseRules&)> Check;
};

// Writes the descriptor directly, past the rules under test. B counts from 0. Dates is the length
// of a run starting at the year, so 6 is year..second and 5 year..minute. The returned reference
// lets a case override single fields.
TDatabaseDesc& Used(TOkv33042LKEprom& e, int B, uint8_t Type, int Dates = 6) {
  TDatabaseDesc& d = e.Bases[static_cast<size_t>(B)];
  d.DatabaseType = Type;
  d.FirstDateField = 0;
  d.DateFieldCount = static_cast<uint8_t>(Dates);
  d.PeriodCode = 1;
  d.MaxRecords = 10;
  return d;
}

// Separate poll tables: base 1 (index 0) by table with 2 moments, base 3 with 3.
void TwoTables(TOkv33042LKEprom& e) {
  Used(e, 0, kBasePeriodic).PeriodCode = kPollByTable;
  Used(e, 2, kBasePeriodic).PeriodCode = kPollByTable;
  e.PerBasePollTimes = true;
  // A range is the first slot and the count in the shared PollTimes array. Base 1 owns 0.1 and
  // 0.2, base 3 owns 0.3, 0.4 and 0.5; the values differ so that a shifted slot can be recognised.
  e.PollTimeRanges[0] = {0, 2};
  e.PollTimeRanges[2] = {2, 3};
  for (int k = 0; k < 5; ++k) e.PollTimes[static_cast<size_t>(k)] = 0.1 * (k + 1);
}

// Cases that don't call SelectBase act on base index 0, which is the one selected after
// construction.
TEST(BaseRules, EditsKeepTheDescriptorConsistent) {
  const TRuleCase cases[] = {
      {"periodic, year..minute, items 0 and 9 with 12 bytes: minimum 21 replaces 40 on apply",
       [](TOkv33042LKXEprom& e) {
         AddAdapters(e, 10, 3);
         SetSelectedBytes(e, 0, 5);
         SetSelectedBytes(e, 9, 7);
         TDatabaseDesc& d = Used(e, 0, kBasePeriodic, 5);
         SetMask(d, {0, 9});
         d.RecordLength = 40;
       },
       [](TBaseRules& r) {
         // Neither construction nor asking for the minimum touches the stored size; only
         // UpdateRecordSize below brings 40 down to 21.
         EXPECT_EQ(r.Desc().RecordLength, 40);  // the tab change keeps the size
         EXPECT_EQ(r.MinRecordSize(), 21);
         r.UpdateRecordSize(true, true);
       },
       [](TBaseRules& r) {
         EXPECT_EQ(r.Desc().RecordLength, 21);
         // MaxAdapters is the highest member's index plus one, so item 9 gives 10 although only
         // two items are chosen.
         EXPECT_EQ(r.Desc().MaxAdapters, 10);
         EXPECT_EQ(r.Desc().DateFieldCount, 5);
       }},
      {"alarm with operand 4, six dates, events 0 and 200: 65",
       [](TOkv33042LKXEprom& e) {
         TDatabaseDesc& d = Used(e, 0, kBaseAlarm);
         d.OperandLength = 4;
         // The members of an alarm base are events, not adapters, so index 200 is valid in an
         // image without adapters. ItemCount is 256 here for the same reason.
         SetMask(d, {0, 200});
         d.MaxAdapters = 201;
       },
       [](TBaseRules& r) { r.UpdateRecordSize(true, true); },
       [](TBaseRules& r) {
         EXPECT_EQ(r.Desc().RecordLength, 65);
         EXPECT_EQ(r.Desc().MaxAdapters, 201);
         EXPECT_EQ(r.ItemCount(), 256);
       }},
      {"journal with six dates takes 16 on a tab change",
       [](TOkv33042LKXEprom& e) {
         Used(e, 0, kBasePeriodic);
         // SelectBase alone replaces this 99 with 16, unlike the periodic base above, which keeps
         // its size until an update is asked for.
         Used(e, 3, kBaseJournal).RecordLength = 99;
       },
       [](TBaseRules& r) { r.SelectBase(3); }, [](TBaseRules& r) { EXPECT_EQ(r.Desc().RecordLength, 16); }},
      {"archive: record size 1, memory the sum of its adapters' areas",
       [](TOkv33042LKXEprom& e) {
         AddAdapters(e, 3, 4);
         TDatabaseDesc& d = Used(e, 1, kBaseArchive);
         SetMask(d, {0, 2});
         d.RecordLength = 30;
         d.StartAddress = 0x2000;
       },
       [](TBaseRules& r) {
         r.SelectBase(1);
         r.UpdateRecordSize(true, true);
       },
       [](TBaseRules& r) {
         EXPECT_EQ(r.Desc().RecordLength, 1);
         EXPECT_EQ(r.Desc().MaxAdapters, 3);
         // Two members with records of 6 + 1 + 4 = 11 bytes, ten records each: 220 bytes. The
         // record size of 1 plays no part in it.
         EXPECT_EQ(r.Image().GetBaseMemorySize(1), 2 * (6 + 1 + 4) * 10);
       }},
      {"unused becomes periodic: defaults placed where RAM is free, and 9 bytes for year..second without adapters",
       [](TOkv33042LKXEprom& e) { AddAdapters(e, 2); },
       [](TBaseRules& r) { r.SetBaseType(kBasePeriodic); },
       [](TBaseRules& r) {
         const TDatabaseDesc& d = r.Desc();
         // Not the defaults' 0x1000 on the system area: the first free page,
         // and the start on the page behind the buffers.
         EXPECT_EQ(d.BufferAddress, 0x1400);
         EXPECT_EQ(d.StartAddress, 0x1500);
         std::vector<std::string> messages;
         // The streamed text is evaluated only when the check fails, so a passing one never
         // reaches front().
         EXPECT_TRUE(CheckMemoryLayout(r.Image(), &messages, true)) << messages.front();
         EXPECT_EQ(d.PeriodCode, 1);
         EXPECT_EQ(d.PeriodUnit, 0);
         EXPECT_EQ(d.MaxRecords, 1);
         EXPECT_EQ(d.DateFieldCount, 6);
         // The two adapters exist but none is checked, so they add nothing to the 9 bytes.
         EXPECT_EQ(d.RecordLength, 9);
         // -1 stands for a base without a block table entry.
         EXPECT_EQ(d.BlockTableIndex, -1);
       }},
      {"unchecking the highest member lowers MaxAdapters to the next, then to 0",
       [](TOkv33042LKXEprom& e) {
         AddAdapters(e, 20);
         TDatabaseDesc& d = Used(e, 0, kBasePeriodic);
         SetMask(d, {2, 5, 17});
         d.MaxAdapters = 18;
       },
       [](TBaseRules& r) {
         r.SetMaskBit(5, false);  // not the highest: stays
         EXPECT_EQ(r.Desc().MaxAdapters, 18);
         // Item 5 is already off, so the next highest member is 2 and MaxAdapters falls from 18
         // straight to 3. The search has to go down the mask, not just subtract one.
         r.SetMaskBit(17, false);
         EXPECT_EQ(r.Desc().MaxAdapters, 3);
         r.SetMaskBit(11, true);
         EXPECT_EQ(r.Desc().MaxAdapters, 12);
         // Taking 11 off again brings back 3, and with 2 gone the mask is empty, which gives 0.
         r.SetMaskBit(11, false);
         r.SetMaskBit(2, false);
       },
       [](TBaseRules& r) {
         EXPECT_EQ(r.Desc().MaxAdapters, 0);
         EXPECT_FALSE(r.ItemChecked(2));
       }},
      {"a type change clears the mask and its highest member",
       [](TOkv33042LKXEprom& e) {
         AddAdapters(e, 4);
         TDatabaseDesc& d = Used(e, 0, kBasePeriodic);
         SetMask(d, {3});
         // Bit 3 means an adapter here but would mean an event in an alarm base, so the old
         // selection can't be carried over to the new type.
         d.MaxAdapters = 4;
       },
       [](TBaseRules& r) { r.SetBaseType(kBaseAlarm); },
       [](TBaseRules& r) {
         EXPECT_EQ(r.Desc().MaxAdapters, 0);
         EXPECT_EQ(r.Desc().AdapterMask[0], 0);
         EXPECT_EQ(r.Desc().RecordLength, 6 + 0 + 3 + 2);
       }},
      {"table to periodic drops base 1's moments; base 3's range moves down",
       TwoTables, [](TBaseRules& r) { r.SetScheduleMode(TScheduleMode::Periodic, 5, true); },
       [](TBaseRules& r) {
         // Slots 0 and 1 are taken out and the rest moves down by two: 0.3, 0.4 and 0.5 now fill
         // slots 0 to 2, slot 3 is marked free with -1, and base 3's range goes from {2, 3} to {0,
         // 3}. Moving the values without the range would give base 3 the wrong moments.
         const TOkv33042LKEprom& e = r.Image();
         EXPECT_EQ(r.Desc().PeriodCode, 5);
         EXPECT_EQ(e.GetPollTimeCount(0), 0);
         EXPECT_EQ(e.PollTimeRanges[2].First, 0);
         EXPECT_EQ(e.PollTimeRanges[2].Count, 3);
         EXPECT_DOUBLE_EQ(e.PollTimes[0], 0.3);
         EXPECT_DOUBLE_EQ(e.PollTimes[3], -1.0);
       }},
      {"a table-mode base made unused drops its moments too",
       TwoTables, [](TBaseRules& r) { r.SetBaseType(kBaseUnused); },
       [](TBaseRules& r) {
         // Leaving table mode by a change of type has to close the gap in PollTimes just as a
         // change of schedule mode does.
         EXPECT_EQ(r.Image().PollTimeRanges[2].First, 0);
         EXPECT_DOUBLE_EQ(r.Image().PollTimes[0], 0.3);
       }},
      {"the dialog's own refill of table mode keeps the moments",
       TwoTables, [](TBaseRules& r) { r.SetScheduleMode(TScheduleMode::Periodic, 5, false); },
       [](TBaseRules& r) { EXPECT_EQ(r.Image().PollTimeRanges[2].First, 2); }},
      {"table mode: minutes become hours, four units, the count is the table's",
       [](TOkv33042LKXEprom& e) {
         TwoTables(e);
         // Overrides the table mode set by TwoTables: the base starts out periodic with unit 4,
         // while its range of two moments stays in the image.
         e.Bases[0].PeriodCode = 10;
         e.Bases[0].PeriodUnit = 4;
       },
       [](TBaseRules& r) {
         r.SetScheduleMode(TScheduleMode::Table, 10, true);
         // Table mode has only units 0 to 3, so this call must leave the 3 set by the mode change.
         r.SetPeriodUnit(4);
       },
       [](TBaseRules& r) {
         EXPECT_EQ(r.Desc().PeriodUnit, 3);
         EXPECT_EQ(r.UnitCount(), 4);
         // The shown count is the length of the base's range in PollTimes, not the 10 handed to
         // SetScheduleMode.
         EXPECT_EQ(r.ShownPeriod(), 2);
         EXPECT_EQ(r.PeriodLimit(), 255);
       }},
      {"periodic limits per unit; the start by the analysis program only for 1, 4, 5",
       [](TOkv33042LKXEprom& e) { Used(e, 0, kBasePeriodic).PeriodUnit = 3; },
       [](TBaseRules& r) {
         // SetPeriod returns the value it really stored: 90 is cut to the unit's limit of 60.
         // Changing to unit 2 then cuts the stored 60 to 24, and 0 is raised to 1.
         EXPECT_EQ(r.SetPeriod(90), 60);
         r.SetPeriodUnit(2);
         EXPECT_EQ(r.Desc().PeriodCode, 24);
         EXPECT_EQ(r.SetPeriod(0), 1);
         r.SetScheduleMode(TScheduleMode::Paas, 1, true);
       },
       [](TBaseRules& r) {
         // This mode is stored as period code 0, which lies below the range for periodic polling,
         // so the shown period is 1 instead.
         EXPECT_EQ(r.Desc().PeriodCode, 0);
         EXPECT_EQ(r.ShownPeriod(), 1);
         r.SetBaseType(kBaseAlarm);
         EXPECT_FALSE(r.PaasModeAllowed());
       }},
      {"block table off for base 3 (entry 0): base 5's entry 1 becomes 0",
       [](TOkv33042LKXEprom& e) {
         Used(e, 2, kBasePeriodic);
         Used(e, 4, kBaseArchive);
         e.Bases[2].UseBlockTable = true;
         e.Bases[2].BlockTableIndex = 0;
         e.Bases[4].UseBlockTable = true;
         e.Bases[4].BlockTableIndex = 1;
         // The entries differ, so the check can tell that base 5 still refers to its own data
         // after entry 0 is removed and its index drops by one.
         e.BlockTable = {{0, 1, 1, 2, 2}, {2, 30, 8, 0, 9}};
         e.MaxBlockTableIndex = 1;
       },
       [](TBaseRules& r) {
         r.SelectBase(2);
         r.SetBlockByTable(false);
       },
       [](TBaseRules& r) {
         const TOkv33042LKEprom& e = r.Image();
         EXPECT_EQ(e.Bases[4].BlockTableIndex, 0);
         EXPECT_EQ(e.Bases[2].BlockTableIndex, -1);
         EXPECT_FALSE(e.Bases[2].UseBlockTable);
         // MaxBlockTableIndex is the index of the last entry, one less than the table's size, and
         // has to follow each removal.
         EXPECT_EQ(e.MaxBlockTableIndex, 0);
         ASSERT_EQ(e.BlockTable.size(), 1u);
         EXPECT_EQ(e.BlockTable[0], (TBlockTableEntry{2, 30, 8, 0, 9}));
       }},
      {"block table on appends the base's entry; not for a journal",
       [](TOkv33042LKXEprom& e) {
         Used(e, 0, kBaseJournal);
         Used(e, 1, kBaseAlarm);
       },
       [](TBaseRules& r) {
         r.SetBlockByTable(true);
         // A journal refuses the setting without a message. The alarm base then gets index 0,
         // which shows that the refused call left no entry behind.
         EXPECT_FALSE(r.Desc().UseBlockTable);
         r.SelectBase(1);
         r.SetBlockByTable(true);
       },
       [](TBaseRules& r) {
         EXPECT_TRUE(r.Desc().UseBlockTable);
         EXPECT_EQ(r.Desc().BlockTableIndex, 0);
         EXPECT_EQ(r.Image().MaxBlockTableIndex, 0);
         EXPECT_EQ(r.Image().BlockTable.size(), 1u);
       }},
      {"date run year..hour: checking second gives year..second, unchecking it year..minute",
       [](TOkv33042LKXEprom& e) { Used(e, 0, kBasePeriodic, 4); },
       [](TBaseRules& r) {
         // The checked fields form one unbroken run, so only its ends can be taken off: hour (3)
         // is open, month and day up to it are not. Unchecking field 2 would tear a hole in the
         // run.
         EXPECT_TRUE(r.DateEnabled(3));
         EXPECT_FALSE(r.DateEnabled(2));
         // Checking second pulls minute in with it to keep the run unbroken. Minute is then an
         // inner field, so the click on it below changes nothing.
         r.ClickDateField(5);
         EXPECT_EQ(r.Desc().DateFieldCount, 6);
         EXPECT_FALSE(r.DateEnabled(4));
         r.ClickDateField(4);  // greyed: nothing
         EXPECT_EQ(r.Desc().DateFieldCount, 6);
         r.ClickDateField(5);
       },
       [](TBaseRules& r) {
         EXPECT_EQ(r.Desc().FirstDateField, 0);
         EXPECT_EQ(r.Desc().DateFieldCount, 5);
         EXPECT_TRUE(r.DateChecked(4));
         EXPECT_TRUE(r.DateEnabled(4));
         EXPECT_FALSE(r.DateChecked(5));
         // The click itself updates the record size: one date byte fewer than year..second, so 8
         // instead of 9.
         EXPECT_EQ(r.Desc().RecordLength, 5 + 2 + 1);
       }},
      {"priority only for periodic, alarm and on change; blocking by period only for archive",
       [](TOkv33042LKXEprom& e) {
         Used(e, 0, kBaseArchive).Priority = 1;
         Used(e, 1, kBasePeriodic);
       },
       [](TBaseRules& r) {
         r.SetPriority(0);
         // An archive base keeps the priority stored in the image but shows 0, and setting it has
         // no effect.
         EXPECT_EQ(r.Desc().Priority, 1);
         EXPECT_EQ(r.ShownPriority(), 0);
         r.SetBlockByPeriod(true);
         EXPECT_EQ(r.Desc().BlockPeriod, 3);
         r.SetBlockPeriodIndex(0);
         // List index 0 is stored as 1, since a stored 0 means no blocking, as the periodic base
         // shows at the end. Switching the blocking on starts with 3.
         EXPECT_EQ(r.Desc().BlockPeriod, 1);
         r.SelectBase(1);
         r.SetPriority(1);
         r.SetBlockByPeriod(true);
       },
       [](TBaseRules& r) {
         EXPECT_EQ(r.Desc().Priority, 1);
         EXPECT_EQ(r.Desc().BlockPeriod, 0);
       }},
  };
  for (const TRuleCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A fresh image per case, filled before the rules object is made: that object works on a copy,
    // so later changes to e would not reach it.
    TOkv33042LKXEprom e;
    c.Setup(e);
    TBaseRules rules(e);
    c.Act(rules);
    c.Check(rules);
  }
}

TEST(BaseRules, WorksOnACopyOfTheSourcesEdition) {
  TOkv33042LKXEprom e;
  AddAdapters(e, 1);
  Used(e, 0, kBasePeriodic);
  TBaseRules rules(e);
  // Image() returns the base class, so the cast checks that the copy kept the source's edition. A
  // copy cut down to the base class would fail here; the 128-byte mask is checked on top of that.
  ASSERT_NE(dynamic_cast<TOkv33042LKXEprom*>(&rules.Image()), nullptr);
  EXPECT_EQ(rules.Desc().AdapterMask.size(), 128u);
  rules.SetMaskBit(0, true);
  rules.SetBaseType(kBaseArchive);
  // The edits above changed both type and mask in the copy; the source must still hold its old
  // values.
  EXPECT_EQ(e.Bases[0].DatabaseType, kBasePeriodic);
  EXPECT_EQ(e.Bases[0].AdapterMask[0], 0);
}

TEST(BaseRules, ABaseTakenIntoUseGivesBackAStaleBlockTableEntry) {
  TOkv33042LKXEprom e;
  e.Bases[0].UseBlockTable = true;  // unused, but still holding entry 0
  e.Bases[0].BlockTableIndex = 0;
  Used(e, 1, kBasePeriodic);
  e.Bases[1].UseBlockTable = true;
  e.Bases[1].BlockTableIndex = 1;
  e.BlockTable.resize(2);
  e.MaxBlockTableIndex = 1;
  TBaseRules rules(e);
  // The new use starts without blocking, so entry 0 is removed first. Base 2 then has to follow
  // its entry from index 1 to 0, and the table shrinks to one.
  rules.SetBaseType(kBasePeriodic);
  EXPECT_EQ(rules.Image().Bases[1].BlockTableIndex, 0);
  EXPECT_EQ(rules.Image().MaxBlockTableIndex, 0);
  EXPECT_EQ(rules.Image().BlockTable.size(), 1u);
}

// Image built "OK" and read back: what the read gives.
std::unique_ptr<TOkv33042LKX> BuiltAndRead(const TOkv33042LKEprom& Image) {
  // Two separate devices are used, so what comes back can only have travelled through the built
  // text. The EXPECTs record a failed build or read but still return the device to the caller.
  TOkv33042LKX device;
  device.Eprom()->Assign(Image);
  std::string text;
  device.BuildImage(text);
  EXPECT_EQ(device.LastResult().Text, "OK");
  auto back = std::make_unique<TOkv33042LKX>();
  back->ParseImage(text, 0);
  EXPECT_EQ(back->LastResult().Text, "OK");
  return back;
}

// Unticking "Блокировка по времени" of base 1 leaves the other bases' entries
// as they were and an image that writes: on an image whose base 1 uses entry 2
// while no base uses entry 1 (as a read gives it), and on one whose bases 1
// and 2 share entry 1.
TEST(BaseRules, UntickingTimeBlockingLeavesAnImageThatWrites) {
  const TBlockTableEntry mine{1, 10, 1, 20, 1}, theirs{3, 0, 8, 0, 18};
  struct Case {
    const char* Name;
    // Indexes count from 0, so the "entry 2" of the case names is 1 here.
    std::vector<int> Indexes;  // of bases 1, 2, 3; -1 without blocking
    TBlockTable Table;
  };
  const Case cases[] = {
      {"base 1 on entry 2, entry 1 used by no base", {1, -1, -1}, {theirs, mine}},
      {"bases 1 and 2 share entry 1", {0, 0, -1}, {theirs}},
      {"bases 1 and 2 share entry 1, base 3 on entry 2", {0, 0, 1}, {theirs, mine}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TOkv33042LKXEprom e;
    for (int b = 0; b < 3; ++b) {
      TDatabaseDesc& d = Used(e, b, kBasePeriodic);
      d.UseBlockTable = c.Indexes[static_cast<size_t>(b)] >= 0;
      d.BlockTableIndex = c.Indexes[static_cast<size_t>(b)];
    }
    e.BlockTable = c.Table;
    e.MaxBlockTableIndex = static_cast<int>(c.Table.size()) - 1;
    // Building and reading once before the edit gives the rules an image in the state a read
    // leaves it in, instead of one put together by hand.
    const auto read = BuiltAndRead(e);  // as a read gives it
    TBaseRules rules(*read->Eprom());
    rules.SelectBase(0);
    rules.SetBlockByTable(false);
    const auto back = BuiltAndRead(rules.Image());
    const TOkv33042LKXEprom& b = *back->Eprom();
    EXPECT_FALSE(b.Bases[0].UseBlockTable);
    for (int other = 1; other < 3; ++other) {
      const int index = c.Indexes[static_cast<size_t>(other)];
      ASSERT_EQ(b.Bases[static_cast<size_t>(other)].UseBlockTable, index >= 0);
      if (index < 0) continue;
      // The entry is compared by content, because its index may change when another is removed.
      // With bases 1 and 2 sharing entry 1, for example, base 2 must still find that entry after
      // base 1 lets go of it.
      const int now = b.Bases[static_cast<size_t>(other)].BlockTableIndex;
      ASSERT_LT(now, static_cast<int>(b.BlockTable.size()));
      EXPECT_EQ(b.BlockTable[static_cast<size_t>(now)], c.Table[static_cast<size_t>(index)]);
    }
  }
}

// Base 1 set to "Не используется" while base 2 polls by its table: the build
// moves base 2 up, and its poll-time range and its sender row with it.
TEST(BaseRules, ABaseTakenOutOfUseLeavesTheNextOneItsTables) {
  TOkv33042LKXEprom e;
  Used(e, 0, kBasePeriodic);
  Used(e, 1, kBasePeriodic).PeriodCode = kPollByTable;
  e.PollTimes[0] = 0.25;
  e.PollTimes[1] = 0.75;
  e.PerBasePollTimes = true;
  // Base 2's tables sit at index 1, and its values differ from those of row 0: 500 and 900 against
  // 1 and 10 in the schedules. A row left behind by the move would therefore show.
  e.PollTimeRanges[1] = {0, 2};
  TOkvSender& s = e.Sender;
  s.PeriodCount = 1;
  s.CircleFirst = s.CircleLast = s.DataFrame = 0x40;
  s.SendFrames.push_back(TOkvSenderFrame{.Timeout = 20, .Request = "41", .Answer = "42"});
  s.FramesAddress = kLKXAdapterListAddress;
  s.Schedules[0] = {1, 10, 0, 0};
  s.Schedules[1] = {500, 900, 22 / 24.0, 6 / 24.0};
  s.AgeLimits[1] = {3, 9};
  TBaseRules rules(e);
  rules.SetBaseType(kBaseUnused);
  // The rules only mark base 1 as unused; the working copy still has base 2 at index 1. Packing
  // happens in the build, so the image read back has it at index 0.
  const auto back = BuiltAndRead(rules.Image());
  const TOkv33042LKXEprom& b = *back->Eprom();
  EXPECT_EQ(b.Bases[0].PeriodCode, kPollByTable);
  EXPECT_EQ(b.GetPollTimeCount(0), 2);
  EXPECT_EQ(b.Sender.Schedules[0].MinCount, 500);
  EXPECT_EQ(b.Sender.Schedules[0].MaxCount, 900);
  EXPECT_EQ(b.Sender.AgeLimits[0], (TOkvSenderAgeLimit{3, 9}));

  // "Подтвердить" numbers the base as the build packs it: the configuration
  // itself has it first, with the same tables, and builds the same image.
  EXPECT_EQ(rules.PendingMoves(), "база 2 станет базой 1");
  std::string packed, gapped;
  TOkv33042LKX a, g;
  g.Eprom()->Assign(rules.Image());
  // Has to be built before Confirm, which renumbers the bases in the working copy and would leave
  // no gap to compare with.
  g.BuildImage(gapped);
  rules.Confirm();
  EXPECT_EQ(rules.Base(), 1);  // the shown base, unused, follows to its place
  EXPECT_EQ(rules.PendingMoves(), "");
  const TOkv33042LKEprom& m = rules.Image();
  EXPECT_TRUE(m.BasesPacked());
  EXPECT_EQ(m.Bases[0].PeriodCode, kPollByTable);
  EXPECT_EQ(m.GetPollTimeCount(0), 2);
  EXPECT_EQ(m.Sender.Schedules[0].MinCount, 500);
  EXPECT_EQ(m.Sender.AgeLimits[0], (TOkvSenderAgeLimit{3, 9}));
  EXPECT_EQ(m.Bases[1].DatabaseType, kBaseUnused);
  a.Eprom()->Assign(m);
  a.BuildImage(packed);
  // Equal texts mean that Confirm and the build pack the bases the same way, so confirming changes
  // the numbering on screen but not the image written.
  EXPECT_EQ(packed, gapped);
}

// The shell's image check and the dialog use one minimum.
TEST(BaseRules, TheImageCheckSharesTheMinimum) {
  TOkv33042LKXEprom e;
  AddAdapters(e, 10, 3);
  SetSelectedBytes(e, 0, 5);
  SetSelectedBytes(e, 9, 7);
  TDatabaseDesc& d = Used(e, 0, kBasePeriodic, 5);
  SetMask(d, {0, 9});
  EXPECT_EQ(e.GetBaseMinRecordSize(0), 21);
  // The list has ten adapters, so bit 40 refers to none and adds neither data nor length: the
  // minimum stays 21.
  SetMask(d, {40});  // beyond the list: not a member
  EXPECT_EQ(e.GetBaseMinRecordSize(0), 21);
  d.DatabaseType = kBaseArchive;
  // An archive base has no minimum of its own, so the check gets 0 even though the mask still has
  // members.
  EXPECT_EQ(e.GetBaseMinRecordSize(0), 0);
}

}  // namespace
