#pragma once
// The poll-moment table of an image and the limits of a time-block entry.
//
// A moment is a pair of numbers whose meaning follows the base's period unit
// (month.day within a year, day.hour within a month, hour:minute within a day,
// minute:second within an hour); the table keeps it as a fraction of a day,
// (major * 60 + minor) / 1440 + 1e-9, with 0 for 0.00 and -1.0 for an empty
// entry. The bases share the first 112 entries, or each base has its own
// range of them (first entry and count), later bases' ranges behind earlier ones.
#include <string>

#include "editions/okv33042_lk_eprom.h"

inline constexpr double kEmptyMoment = -1.0;

// Header, ranges and edit mask of the moment column for one period unit.
struct TMomentLimits {
  const char* Header;
  int MajorMin, MajorMax;
  int MinorMin, MinorMax;  // for a year the month's length caps the day
  const char* Mask;
  bool Colon;  // "%.2d:%.2d" rather than "%.2d.%.2d"
};
// Unit 0 year .. 4 minute; any other unit reads as minute.
const TMomentLimits& MomentLimits(int Unit);
// Days of a month in the moment table: February has 29.
int MomentMonthDays(int Month);

double EncodeMoment(int Major, int Minor);
void DecodeMoment(double Value, int& Major, int& Minor);
// "-----" for an empty entry, else the two numbers in the unit's form.
std::string FormatMoment(double Value, int Unit);
// Characters 1-2 and 4-5 of the typed text; -1 for a part that is no number.
void ParseMoment(const std::string& Text, int& Major, int& Minor);
// Brings both numbers into the unit's ranges; true when they already were.
bool ClampMoment(int Unit, int& Major, int& Minor);

// The grid of a base's table: the 112 shared entries, or the base's own range.
int PollTableRowCount(const TOkv33042LKEprom& Image, int B);
// The table entry shown in data row Row (0 = first moment); -1 outside.
int PollTableEntry(const TOkv33042LKEprom& Image, int B, int Row);

enum class TMomentEntry { Stored, Emptied, Corrected };
// A typed moment for data row Row: an unreadable text empties the entry, a
// moment out of its ranges is corrected to the nearest valid one (the caller
// tells the user "Неверные параметры").
TMomentEntry SetPollMomentText(TOkv33042LKEprom& Image, int B, int Unit, int Row, const std::string& Text);

// "Удалить": separate tables lose the row's entry and close the gap; the
// shared table empties it in place. False when there was nothing to delete.
bool DeletePollMoment(TOkv33042LKEprom& Image, int B, int Row);
// "Очистить": the base's range removed, or every shared entry emptied.
void ClearPollTable(TOkv33042LKEprom& Image, int B);
// "Добавить" (separate tables): an empty entry at the end of the base's range,
// later ranges moving up. False, and nothing changed, when all 112 entries
// are in use: the last moment would be lost.
bool AddPollMoment(TOkv33042LKEprom& Image, int B);
// "раздельная" (Separate) gives base B an empty range at entry 0 and keeps the
// rest; "общая (до 16R)" empties the whole table and every range.
void SetPollTableKind(TOkv33042LKEprom& Image, int B, bool Separate);

// The spin limits of a time-block entry for a period (0 "год" .. 3 "час");
// for a year the day follows the month, of the year 2001.
struct TBlockLimits {
  const char* MajorLabel;
  int MajorMin, MajorMax;
  const char* MinorLabel;
  int MinorMin, MinorMax;
};
TBlockLimits BlockEntryLimits(int Period);
// Days of a month of the year 2001 (February has 28).
int BlockMonthDays(int Month);
// The highest minor value for Major under Period.
int BlockMinorMax(int Period, int Major);
// The entry with its period in 0..3 and each number within its range.
TBlockTableEntry ClampBlockEntry(TBlockTableEntry Entry);
