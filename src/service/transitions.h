#pragma once
// The moments the daylight-saving dialogs offer as standard, and the
// yearly table's read and write as the yearly dialog runs them.
#include <string>

#include "controller/date_time.h"
#include "editions/okv33042_eprom.h"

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

// Why this year's record cannot hold the moments ("" when it can). The record
// keeps one year byte (2000 + 00..99), that of the summer date, or the current
// year when summer is off; the winter date is stored as month and day of that
// same year.
std::string YearTransitionsRefusal(bool SummerOn, bool WinterOn, TDateTime Summer, TDateTime Winter,
                                   int CurrentYear);

// How the refusal of the yearly table's read and write begins.
inline constexpr char kEarlyTransitionsReadRefused[] = "Ранние даты переходов не прочитаны: ";
inline constexpr char kEarlyTransitionsWriteRefused[] = "Ранние даты переходов не записаны: ";

// "Прочитать" and "Записать" of the yearly dialog on the current controller:
// the table goes into or out of the current image's two moments; a failure
// shows the device's result. True on success.
bool ReadEarlyTransitionTable(TAppContext& Context);
bool WriteEarlyTransitionTable(TAppContext& Context);
