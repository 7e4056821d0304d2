// The poll-moment table: typed moments per period unit, the table operations
// on shared and separate tables, and the time-block limits.
#include <gtest/gtest.h>

#include <array>

#include "bases/poll_table.h"

namespace {

// The tests work on an image built in memory: moments are typed in through SetPollMomentText and
// read back through FormatMoment, rows are added, deleted and cleared, and the limits of
// time-block entries are compared with fixed values. The moments sit in one array of 112 entries,
// which serves either as a single shared table or, with PerBasePollTimes set, as ranges of First
// and Count, one for each base. The tests of separate tables start from TwoTablesOfMoments, and
// each test builds its own image, so their order does not matter.
struct TMomentCase {
  int Unit;
  const char* Typed;
  TMomentEntry Result;
  const char* Shown;
};

TEST(PollMoments, TypedMomentsAreStoredOrCorrected) {
  // Each part is brought to its nearest limit on its own, with no carry: "24:60" becomes 23:59,
  // and "00.24" is raised in the day and lowered in the hour to 01.23. February accepts 29 here,
  // unlike the time-block limits tested at the end, which stop at 28.
  const TMomentCase cases[] = {
      {1, "15.08", TMomentEntry::Stored, "15.08"},
      {1, "32.08", TMomentEntry::Corrected, "31.08"},
      {1, "00.24", TMomentEntry::Corrected, "01.23"},
      {0, "02.30", TMomentEntry::Corrected, "02.29"},
      {0, "04.31", TMomentEntry::Corrected, "04.30"},
      {0, "00.00", TMomentEntry::Corrected, "01.01"},
      {0, "12.31", TMomentEntry::Stored, "12.31"},
      {2, "00:00", TMomentEntry::Stored, "00:00"},
      {2, "23:59", TMomentEntry::Stored, "23:59"},
      {2, "24:60", TMomentEntry::Corrected, "23:59"},
      {3, "59:59", TMomentEntry::Stored, "59:59"},
      {4, "23.59", TMomentEntry::Stored, "23.59"},
      {2, "  :  ", TMomentEntry::Emptied, "-----"},
      {2, "1a:05", TMomentEntry::Emptied, "-----"},
      {2, "12", TMomentEntry::Emptied, "-----"},
      {2, " 7: 5", TMomentEntry::Stored, "07:05"},
  };
  for (const TMomentCase& c : cases) {
    SCOPED_TRACE(std::string(c.Typed) + " unit " + std::to_string(c.Unit));
    TOkv33042LKEprom e;
    // The entry starts non-empty, so a case that expects "-----" passes only if the call really
    // overwrites the old moment.
    e.PollTimes[3] = 0.5;
    EXPECT_EQ(SetPollMomentText(e, 0, c.Unit, 3, c.Typed), c.Result);
    EXPECT_EQ(FormatMoment(e.PollTimes[3], c.Unit), c.Shown);
  }
}

TEST(PollMoments, EncodingIsAFractionOfADayWithMidnightExactlyZero) {
  TOkv33042LKEprom e;
  SetPollMomentText(e, 0, 1, 0, "15.08");
  // 15.08 is day 15, hour 8, yet it is stored as minutes of a day: 15 * 60 + 8 = 908, and 908 /
  // 1440 is about 0.6306, plus the small offset. The offset is not added to 00:00, which has to be
  // exactly zero.
  EXPECT_DOUBLE_EQ(e.PollTimes[0], (15 * 60 + 8) / 1440.0 + 1e-9);
  SetPollMomentText(e, 0, 2, 1, "00:00");
  EXPECT_EQ(e.PollTimes[1], 0.0);
  // Every moment of a day reads back as it was typed.
  for (int s = 1; s < 1440; ++s) {
    int major = 0, minor = 0;
    DecodeMoment(EncodeMoment(s / 60, s % 60), major, minor);
    ASSERT_EQ(major * 60 + minor, s);
  }
  EXPECT_STREQ(MomentLimits(0).Header, "месяц.день");
  EXPECT_STREQ(MomentLimits(3).Mask, "00:00");
}

// Separate tables: base 1 (index 0) with entries 0..1, base 3 with 2..4.
void TwoTablesOfMoments(TOkv33042LKEprom& e) {
  // The two ranges touch, so a change to base 1 has to move base 3 as well. Entry k holds k + 1
  // hours, 01:00 to 05:00, which lets the tests tell from a value where it stood before.
  e.PerBasePollTimes = true;
  e.PollTimeRanges[0] = {0, 2};
  e.PollTimeRanges[2] = {2, 3};
  for (int k = 0; k < 5; ++k) e.PollTimes[static_cast<size_t>(k)] = EncodeMoment(k + 1, 0);
}

TEST(PollTable, DeleteInBaseOneMovesBaseThreeDownWithItsMoments) {
  TOkv33042LKEprom e;
  TwoTablesOfMoments(e);
  EXPECT_EQ(PollTableRowCount(e, 0), 2);
  // Entry 0 (01:00) goes and entries 1 to 4 move down by one: 02:00 lands in entry 0 and base 3's
  // 03:00 to 05:00 in entries 1 to 3. Its First must drop from 2 to 1 with them, or its rows would
  // show the wrong moments.
  ASSERT_TRUE(DeletePollMoment(e, 0, 0));
  EXPECT_EQ(e.PollTimeRanges[0].Count, 1);
  EXPECT_EQ(e.PollTimeRanges[2].First, 1);
  EXPECT_EQ(e.PollTimeRanges[2].Count, 3);
  for (int row = 0; row < 3; ++row)
    EXPECT_EQ(FormatMoment(e.PollTimes[static_cast<size_t>(PollTableEntry(e, 2, row))], 2),
              "0" + std::to_string(row + 3) + ":00");
  EXPECT_EQ(FormatMoment(e.PollTimes[0], 2), "02:00");
  EXPECT_EQ(e.PollTimes[111], kEmptyMoment);
  EXPECT_FALSE(DeletePollMoment(e, 1, 0));  // base 2 has no rows
}

TEST(PollTable, AddToBaseTwoOpensAnEntryBetweenBasesOneAndThree) {
  TOkv33042LKEprom e;
  TwoTablesOfMoments(e);
  // An empty range says nothing about its place, so the add has to find it from the neighbours:
  // base 1 ends after entry 1, which gives First = 2 and pushes base 3 up to 3.
  e.PollTimeRanges[1] = {0, 0};
  ASSERT_TRUE(AddPollMoment(e, 1));
  EXPECT_EQ(e.PollTimeRanges[1].First, 2);
  EXPECT_EQ(e.PollTimeRanges[1].Count, 1);
  EXPECT_EQ(e.PollTimeRanges[2].First, 3);
  EXPECT_EQ(e.PollTimeRanges[2].Count, 3);
  EXPECT_EQ(e.PollTimes[2], kEmptyMoment);
  EXPECT_EQ(FormatMoment(e.PollTimes[3], 2), "03:00");
  EXPECT_EQ(FormatMoment(e.PollTimes[5], 2), "05:00");
  // A second moment of base 2 goes behind its first.
  ASSERT_TRUE(SetPollMomentText(e, 1, 2, 0, "10:00") == TMomentEntry::Stored);
  ASSERT_TRUE(AddPollMoment(e, 1));
  EXPECT_EQ(FormatMoment(e.PollTimes[2], 2), "10:00");
  EXPECT_EQ(e.PollTimes[3], kEmptyMoment);
  EXPECT_EQ(e.PollTimeRanges[2].First, 4);
}

TEST(PollTable, AddWithAllEntriesInUseChangesNothing) {
  TOkv33042LKEprom e;
  TwoTablesOfMoments(e);
  // Base 3 now ends at 2 + 110 = 112, the size of the array, so no entry is free. The loop below
  // gives entry k the value of k + 1 minutes, all different, so that any shift shows up in the
  // comparison.
  e.PollTimeRanges[2] = {2, 110};
  for (int k = 0; k < 112; ++k) e.PollTimes[static_cast<size_t>(k)] = EncodeMoment(k / 60, k % 60 + 1);
  const auto before = e.PollTimes;
  const auto ranges = e.PollTimeRanges;
  EXPECT_FALSE(AddPollMoment(e, 0));
  EXPECT_FALSE(AddPollMoment(e, 5));
  EXPECT_EQ(e.PollTimes, before);
  EXPECT_EQ(e.PollTimeRanges, ranges);
  // One entry free at the end: the add succeeds and nothing is lost.
  e.PollTimeRanges[2].Count = 109;
  e.PollTimes[111] = kEmptyMoment;
  // Base 1 grows at entry 2, so entries 2 to 110 move up by one and the last entry receives what
  // entry 110 held.
  EXPECT_TRUE(AddPollMoment(e, 0));
  EXPECT_EQ(e.PollTimes[111], before[110]);
}

TEST(PollTable, SharedTableDeletesInPlaceAndClearsEverything) {
  TOkv33042LKEprom e;
  for (int k = 0; k < 4; ++k) e.PollTimes[static_cast<size_t>(k)] = EncodeMoment(k + 1, 30);
  EXPECT_EQ(PollTableRowCount(e, 6), 112);
  EXPECT_FALSE(AddPollMoment(e, 0));  // only with separate tables
  // In the shared table a delete only empties the entry. The later rows stay where they are, so
  // 03:30 is still in entry 2.
  ASSERT_TRUE(DeletePollMoment(e, 6, 1));
  EXPECT_EQ(e.PollTimes[1], kEmptyMoment);
  EXPECT_EQ(FormatMoment(e.PollTimes[2], 2), "03:30");
  ClearPollTable(e, 6);
  for (int k = 0; k < 112; ++k) ASSERT_EQ(e.PollTimes[static_cast<size_t>(k)], kEmptyMoment);
}

TEST(PollTable, ClearRemovesTheBasesRangeAndKeepsTheTableSeparate) {
  TOkv33042LKEprom e;
  TwoTablesOfMoments(e);
  ClearPollTable(e, 2);
  EXPECT_EQ(e.PollTimeRanges[2].Count, 0);
  EXPECT_EQ(e.PollTimeRanges[0].Count, 2);
  EXPECT_EQ(e.PollTimes[2], kEmptyMoment);
  ClearPollTable(e, 0);
  // Having no moments left is not the same as being shared: the flag stays set and base 1 simply
  // reports no rows.
  EXPECT_TRUE(e.PerBasePollTimes);
  EXPECT_EQ(PollTableRowCount(e, 0), 0);
  EXPECT_EQ(e.PollTimes[0], kEmptyMoment);
}

TEST(PollTable, TableKindSwitches) {
  TOkv33042LKEprom e;
  TwoTablesOfMoments(e);
  SetPollTableKind(e, 0, false);  // "общая (до 16R)"
  EXPECT_FALSE(e.PerBasePollTimes);
  for (int k = 0; k < 112; ++k) ASSERT_EQ(e.PollTimes[static_cast<size_t>(k)], kEmptyMoment);
  for (const TPollTimeRange& r : e.PollTimeRanges) EXPECT_EQ(r.Count, 0);

  TOkv33042LKEprom f;
  TwoTablesOfMoments(f);
  // Only the flag is turned off and the ranges stay filled. This shows that switching to separate
  // tables empties the range of the base it is called for, index 4, and leaves the other ranges
  // and the moments alone.
  f.PerBasePollTimes = false;
  SetPollTableKind(f, 4, true);  // "раздельная"
  EXPECT_TRUE(f.PerBasePollTimes);
  EXPECT_EQ(f.PollTimeRanges[4], (TPollTimeRange{0, 0}));
  EXPECT_EQ(f.PollTimeRanges[2], (TPollTimeRange{2, 3}));
  EXPECT_EQ(FormatMoment(f.PollTimes[4], 2), "05:00");
  EXPECT_EQ(PollTableRowCount(f, 4), 0);
}

TEST(BlockLimits, RangesFollowThePeriodAndTheMonth) {
  struct Case {
    int Period;
    const char* Major;
    int MajorMax;
    const char* Minor;
    int MinorMin, MinorMax;
  };
  // The year row gives 28 as the day limit because no month is known at this point; the limit for
  // a given month comes from BlockMinorMax.
  const Case cases[] = {
      {0, "месяц", 12, "день", 1, 28},
      {1, "день", 28, "час", 0, 23},
      {2, "час", 23, "минута", 0, 59},
      {3, "минута", 59, "секунда", 0, 59},
  };
  for (const Case& c : cases) {
    const TBlockLimits l = BlockEntryLimits(c.Period);
    EXPECT_STREQ(l.MajorLabel, c.Major);
    EXPECT_EQ(l.MajorMax, c.MajorMax);
    EXPECT_STREQ(l.MinorLabel, c.Minor);
    EXPECT_EQ(l.MinorMin, c.MinorMin);
    EXPECT_EQ(l.MinorMax, c.MinorMax);
  }
  const std::array<int, 12> days = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (int m = 1; m <= 12; ++m) EXPECT_EQ(BlockMinorMax(0, m), days[static_cast<size_t>(m - 1)]) << m;
  // With a period of a day the minor part is an hour, so the second argument is no month and does
  // not affect the limit.
  EXPECT_EQ(BlockMinorMax(1, 31), 23);
  // A new entry of zeros becomes 1.1 - 1.1 of a year; a day 31 in February 28.
  EXPECT_EQ(ClampBlockEntry({}), (TBlockTableEntry{0, 1, 1, 1, 1}));
  // The fields are the period, then minor and major of the beginning, then minor and major of the
  // end. The month has to be limited before the day: 14 becomes 12, and only then is day 40
  // lowered to December's 31.
  EXPECT_EQ(ClampBlockEntry({0, 31, 2, 40, 14}), (TBlockTableEntry{0, 28, 2, 31, 12}));
  EXPECT_EQ(ClampBlockEntry({3, 60, 70, 5, 6}), (TBlockTableEntry{3, 59, 59, 5, 6}));
}

}  // namespace
