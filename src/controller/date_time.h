#pragma once
// Calendar arithmetic on TDateTime values (days since 30 December 1899, the
// fraction being the time of day), as the controllers, files and editors use them.
#include <optional>

#include "controller/data_blocks.h"

struct TDateParts {
  int Year = 0, Month = 0, Day = 0;
  int Hour = 0, Minute = 0, Second = 0, MilliSecond = 0;
};

// nullopt for a date that does not exist (month 13, 30 February, year 0 ...).
std::optional<TDateTime> TryEncodeDate(int year, int month, int day);
// nullopt for a time outside 00:00:00.000 .. 23:59:59.999.
std::optional<TDateTime> TryEncodeTime(int hour, int minute, int second, int milliSecond);
// Date and time of day of a value, the time rounded to whole milliseconds.
TDateParts DecodeDateTime(TDateTime value);
// The local wall-clock time.
TDateTime DateTimeNow();
// One second as a TDateTime difference.
inline constexpr TDateTime kOneSecond = 1.0 / 86400.0;
