#pragma once
// The moments the daylight-saving dialogs offer as standard, and the
// yearly table's read and write as the yearly dialog runs them.
#include "controller/date_time.h"

class TAppContext;

struct TTransitionMoments {
  TDateTime Summer = 0;
  TDateTime Winter = 0;
};

// The first Sunday on or after Day (Day itself when it is a Sunday); the
// time of day is dropped.
TDateTime NextSundayFrom(TDateTime Day);
// The yearly table's standard: 25 March 02:00 and 25 October 03:00 of Year.
TTransitionMoments EarlyStandardMoments(int Year);
// This year's standard: the first Sundays on or after 25 March (02:00) and
// 25 October (03:00) of Year.
TTransitionMoments YearStandardMoments(int Year);
// The year of a moment.
int YearOf(TDateTime Moment);

// "Прочитать" and "Записать" of the yearly dialog on the current controller:
// the table goes into or out of the current image's two moments; a failure
// shows the device's result. True on success.
bool ReadEarlyTransitionTable(TAppContext& Context);
bool WriteEarlyTransitionTable(TAppContext& Context);
