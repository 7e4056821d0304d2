#pragma once
// A moment as the tests write it: its date and, where it matters, its
// time of day.
#include "controller/date_time.h"

inline TDateTime Moment(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  return *TryEncodeDate(year, month, day) + *TryEncodeTime(hour, minute, second, 0);
}
