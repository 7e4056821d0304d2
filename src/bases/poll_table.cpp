/*
 * Edits the poll moments of an image and keeps typed values within the limits of their period. A
 * grid row is first mapped to an index in the one array of entries; typed text is then split into
 * two numbers, clamped and encoded as a fraction of a day. With separate tables the bases' ranges
 * share that array, so adding or deleting a moment shifts the entries behind it and the first
 * index of the ranges there by the same one place. Time-block entries are clamped by a similar
 * table of limits.
 */
#include "bases/poll_table.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace {

// Indexed by period unit; the last row also serves units outside 0..4. The 31 days in the first
// row are only an upper bound that MinorMax narrows by month.
constexpr std::array<TMomentLimits, 5> kMomentLimits = {{
    {"месяц.день", 1, 12, 1, 31, "00.00", false},
    {"день.час", 1, 31, 0, 23, "00.00", false},
    {"час:мин", 0, 23, 0, 59, "00:00", true},
    {"мин:сек", 0, 59, 0, 59, "00:00", true},
    {"?", 0, 23, 0, 59, "00.00", false},
}};

// Indexed by period. The 28 days in the first row are replaced by the month's real length in
// BlockMinorMax, while those in the second row apply as they stand.
constexpr std::array<TBlockLimits, 4> kBlockLimits = {{
    {"месяц", 1, 12, "день", 1, 28},
    {"день", 1, 28, "час", 0, 23},
    {"час", 0, 23, "минута", 0, 59},
    {"минута", 0, 59, "секунда", 0, 59},
}};

double& Entry(TOkv33042LKEprom& Image, int K) { return Image.PollTimes[static_cast<size_t>(K)]; }
TPollTimeRange& RangeOf(TOkv33042LKEprom& Image, int B) { return Image.PollTimeRanges[static_cast<size_t>(B)]; }
bool ValidBase(int B) { return B >= 0 && B < kLKBaseCount; }

// Two characters from At as a number; -1 when they are no number.
int Number(const std::string& Text, size_t At) {
  // One character at At is enough, so "5" reads as 5. The test also keeps substr from throwing on
  // a text that ends before At.
  if (Text.size() < At + 1) return -1;
  std::string part = Text.substr(At, 2);
  while (!part.empty() && part.front() == ' ') part.erase(part.begin());
  while (!part.empty() && part.back() == ' ') part.pop_back();
  // Signs, separators and letters are refused here, so stoi sees one or two digits and cannot
  // throw.
  if (part.empty() || !std::all_of(part.begin(), part.end(), [](unsigned char c) { return std::isdigit(c); }))
    return -1;
  return std::stoi(part);
}

int MinorMax(int Unit, int Major) {
  const TMomentLimits& l = MomentLimits(Unit);
  return Unit == 0 ? MomentMonthDays(Major) : l.MinorMax;
}

}  // namespace

const TMomentLimits& MomentLimits(int Unit) {
  return kMomentLimits[static_cast<size_t>(Unit >= 0 && Unit < 5 ? Unit : 4)];
}

int MomentMonthDays(int Month) {
  switch (Month) {
    case 2:
      return 29;
    case 4:
    case 6:
    case 9:
    case 11:
      return 30;
    default:
      return 31;
  }
}

double EncodeMoment(int Major, int Minor) {
  if (Major == 0 && Minor == 0) return 0.0;
  // The small addend keeps rounding from leaving the product just under a whole number, which
  // DecodeMoment would truncate to one minute less. 13:30 is 810 / 1440 = 0.5625 plus the addend.
  // Day 31, hour 23 gives 1883 / 1440, so a stored value can exceed 1.
  return (Major * 60 + Minor) / 1440.0 + 1e-9;
}

void DecodeMoment(double Value, int& Major, int& Minor) {
  // 0.5625 gives 810, hence 13 and 30. An empty entry of -1.0 would give -24 and 0, so callers
  // have to test for a negative value first, as FormatMoment does.
  const auto s = static_cast<int64_t>(std::trunc(Value * 1440));
  Major = static_cast<int>(s / 60);
  Minor = static_cast<int>(s % 60);
}

std::string FormatMoment(double Value, int Unit) {
  if (Value < 0) return "-----";
  int major = 0, minor = 0;
  DecodeMoment(Value, major, minor);
  char text[32];
  std::snprintf(text, sizeof text, MomentLimits(Unit).Colon ? "%.2d:%.2d" : "%.2d.%.2d", major, minor);
  return text;
}

void ParseMoment(const std::string& Text, int& Major, int& Minor) {
  // The character between the two numbers is not looked at, so "12:30" and "12.30" read the same.
  Major = Number(Text, 0);
  Minor = Number(Text, 3);
}

bool ClampMoment(int Unit, int& Major, int& Minor) {
  const TMomentLimits& l = MomentLimits(Unit);
  // Validity is judged on the numbers as given, before they are changed below.
  const bool valid = Major >= l.MajorMin && Major <= l.MajorMax && Minor >= l.MinorMin &&
                     Minor <= MinorMax(Unit, Major);
  Major = std::clamp(Major, l.MajorMin, l.MajorMax);
  // The major number has to be clamped first, since the minor limit depends on it: month 2, day 31
  // becomes 2 and 29.
  Minor = std::clamp(Minor, l.MinorMin, MinorMax(Unit, Major));
  return valid;
}

int PollTableRowCount(const TOkv33042LKEprom& Image, int B) {
  if (!Image.PerBasePollTimes) return kLKPollTimeCount;
  if (!ValidBase(B)) return 0;
  const TPollTimeRange& r = Image.PollTimeRanges[static_cast<size_t>(B)];
  // Guards against a range that runs past the table: first entry 100 with a count of 20 yields 12
  // rows. A negative count yields 0.
  return std::clamp(std::min(r.Count, kLKPollTimeCount - r.First), 0, kLKPollTimeCount);
}

int PollTableEntry(const TOkv33042LKEprom& Image, int B, int Row) {
  if (Row < 0 || Row >= PollTableRowCount(Image, B)) return -1;
  return Image.PerBasePollTimes ? Image.PollTimeRanges[static_cast<size_t>(B)].First + Row : Row;
}

TMomentEntry SetPollMomentText(TOkv33042LKEprom& Image, int B, int Unit, int Row, const std::string& Text) {
  const int k = PollTableEntry(Image, B, Row);
  // A row outside the table also reports Emptied, though nothing is changed.
  if (k < 0) return TMomentEntry::Emptied;
  int major = 0, minor = 0;
  ParseMoment(Text, major, minor);
  // One unreadable part is enough to empty the entry; the readable one is not kept.
  if (major < 0 || minor < 0) {
    Entry(Image, k) = kEmptyMoment;
    return TMomentEntry::Emptied;
  }
  const bool valid = ClampMoment(Unit, major, minor);
  Entry(Image, k) = EncodeMoment(major, minor);
  return valid ? TMomentEntry::Stored : TMomentEntry::Corrected;
}

bool DeletePollMoment(TOkv33042LKEprom& Image, int B, int Row) {
  const int k = PollTableEntry(Image, B, Row);
  if (k < 0) return false;
  if (!Image.PerBasePollTimes) {
    Entry(Image, k) = kEmptyMoment;
    return true;
  }
  // The whole tail moves down, other bases' entries included, so their ranges must follow. With a
  // range of 5 from entry 10, deleting row 2 removes entry 12, and a range that began at 15 begins
  // at 14 afterwards. The base's own first entry stays, since the deleted one lies at or behind
  // it.
  for (int i = k; i < kLKPollTimeCount - 1; ++i) Entry(Image, i) = Entry(Image, i + 1);
  Entry(Image, kLKPollTimeCount - 1) = kEmptyMoment;
  --RangeOf(Image, B).Count;
  for (int b = 0; b < kLKBaseCount; ++b) {
    TPollTimeRange& r = RangeOf(Image, b);
    if (b != B && r.Count > 0 && r.First > k) --r.First;
  }
  return true;
}

void ClearPollTable(TOkv33042LKEprom& Image, int B) {
  if (PollTableRowCount(Image, B) == 0) return;
  if (Image.PerBasePollTimes) {
    Image.DeleteBasePollTimes(B);
    // The table stays separate while it is edited, even with no moments left.
    Image.PerBasePollTimes = true;
    return;
  }
  for (int k = 0; k < kLKPollTimeCount; ++k) Entry(Image, k) = kEmptyMoment;
}

bool AddPollMoment(TOkv33042LKEprom& Image, int B) {
  if (!Image.PerBasePollTimes || !ValidBase(B)) return false;
  // Works on a copy, so a refusal below leaves the image untouched; the copy is written back at
  // the end.
  TPollTimeRange range = RangeOf(Image, B);
  if (range.Count <= 0) {
    range.Count = 0;
    // An empty range has no place of its own, so it goes right behind the nearest lower-numbered
    // base that has moments. If there is none, its present first entry is used.
    for (int b = B - 1; b >= 0; --b) {
      const TPollTimeRange& earlier = RangeOf(Image, b);
      if (earlier.Count > 0) {
        range.First = earlier.First + earlier.Count;
        break;
      }
    }
  }
  const int end = range.First + range.Count;
  // Moving the entries up drops entry 111: refuse when a moment lives there.
  if (end < 0 || end >= kLKPollTimeCount) return false;
  for (int b = 0; b < kLKBaseCount; ++b) {
    const TPollTimeRange& r = RangeOf(Image, b);
    if (b != B && r.Count > 0 && r.First + r.Count >= kLKPollTimeCount) return false;
  }
  // Runs from the top down so that each entry is copied before it is overwritten. With a range of
  // 3 from entry 0 the new entry is 3, and a range that began there moves to 4 along with its
  // moments.
  for (int i = kLKPollTimeCount - 2; i >= end; --i) Entry(Image, i + 1) = Entry(Image, i);
  for (int b = 0; b < kLKBaseCount; ++b) {
    TPollTimeRange& r = RangeOf(Image, b);
    if (b != B && r.Count > 0 && r.First >= end) ++r.First;
  }
  Entry(Image, end) = kEmptyMoment;
  ++range.Count;
  RangeOf(Image, B) = range;
  return true;
}

void SetPollTableKind(TOkv33042LKEprom& Image, int B, bool Separate) {
  if (Separate) {
    Image.PerBasePollTimes = true;
    if (ValidBase(B)) RangeOf(Image, B) = {0, 0};
    return;
  }
  Image.PerBasePollTimes = false;
  // Only the counts decide whether a range is in use, so the first entries can stay as they are.
  for (TPollTimeRange& r : Image.PollTimeRanges) r.Count = 0;
  for (int k = 0; k < kLKPollTimeCount; ++k) Entry(Image, k) = kEmptyMoment;
}

// An invalid period is clamped to the nearest valid one, unlike MomentLimits, which falls back to
// its last row.
TBlockLimits BlockEntryLimits(int Period) { return kBlockLimits[static_cast<size_t>(std::clamp(Period, 0, 3))]; }

int BlockMonthDays(int Month) { return Month == 2 ? 28 : MomentMonthDays(Month); }

int BlockMinorMax(int Period, int Major) {
  // A month outside 1..12 gets the general limit of 28 from the table instead.
  if (Period == 0 && Major >= 1 && Major <= 12) return BlockMonthDays(Major);
  return BlockEntryLimits(Period).MinorMax;
}

TBlockTableEntry ClampBlockEntry(TBlockTableEntry Entry) {
  Entry.Period = std::clamp(Entry.Period, 0, 3);
  const TBlockLimits l = BlockEntryLimits(Entry.Period);
  const auto clampPair = [&](uint8_t& major, uint8_t& minor) {
    major = static_cast<uint8_t>(std::clamp<int>(major, l.MajorMin, l.MajorMax));
    // Uses the major value just clamped: in a year, month 4 with day 31 becomes day 30. Begin and
    // end are clamped separately, so their order is not enforced.
    minor = static_cast<uint8_t>(std::clamp<int>(minor, l.MinorMin, BlockMinorMax(Entry.Period, major)));
  };
  clampPair(Entry.BeginMajor, Entry.BeginMinor);
  clampPair(Entry.EndMajor, Entry.EndMinor);
  return Entry;
}
