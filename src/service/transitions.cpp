/*
 * Computes the standard moments of the summer and winter time changes, checks a chosen pair
 * against the years the controller can store, and reads or writes the table of early transitions.
 * Moments are day numbers with the time of day as the fraction, which is why the Sunday search
 * works on the whole part and the time is added back afterwards. Both table commands share one
 * routine, which passes the controller gate before any transfer and reports the result after it.
 */
#include "service/transitions.h"

#include <cmath>
#include <cstdio>

#include "app/app_context.h"
#include "app/config_write.h"
#include "controller/failure_text.h"
#include "controller/user_interface.h"
#include "editions/okv33042_lkx.h"

namespace {

// A date or time that does not exist counts as 0 instead of failing.
TDateTime At(int Year, int Month, int Day, int Hour) {
  return TryEncodeDate(Year, Month, Day).value_or(0) + TryEncodeTime(Hour, 0, 0, 0).value_or(0);
}

// Returns false without a message when there is no device or no image; the table address comes
// from the image.
bool RunTableCommand(TAppContext& Context, bool Write) {
  TOkv33042LKX* device = Context.CurrentDevice();
  if (device == nullptr || device->Eprom() == nullptr) return false;
  const int address = device->Eprom()->EarlyTransitionsAddress();
  {
    TProgressScope progress(Context.Progress, device, "", 0, 2, 0);
    // The table is the configuration's: what is read goes into it, what is
    // written comes from it, so only its own controller is asked.
    TControllerIdentity controller;
    // A refusal leaves before any transfer, so neither the table nor the controller is changed by
    // this command.
    if (!PassControllerGate(Context, *device, [&] { progress.Hide(); },
                            Write ? kEarlyTransitionsWriteRefused : kEarlyTransitionsReadRefused, controller))
      return false;
    if (Write)
      device->WriteEarlyTransitions(address);
    else
      device->ReadEarlyTransitions(address);
  }
  // The controller refuses the write outside its technological mode with a
  // status whose own text does not say which mode is wanted.
  const bool modeRefused = Write && device->LastResult().Code == 103;
  // Called after success as well; the codes 0 and 6 in the list keep it silent. Code 6 therefore
  // yields false with no message.
  ShowLedError(*device, Write ? kEarlyTransitionsWriteRefused : kEarlyTransitionsReadRefused, "Ошибка",
               modeRefused ? "Ранние даты переходов записываются только в технологическом режиме регистратора" : "",
               mb::Ok | mb::IconError, {0, 6});
  return device->LastResult().Code == 0;
}

}  // namespace

// Drops the time of day, and a Sunday is its own answer. 25 March 2024 is day 45376, which gives
// dayOfWeek 2, so 6 days are added: 31 March.
TDateTime NextSundayFrom(TDateTime Day) {
  const double day = std::floor(Day);
  // Day 0 (30 December 1899) was a Saturday; Sunday counts 1, Saturday 7.
  const long long days = static_cast<long long>(day);
  // The second modulo keeps days before day 0 in range: day -8 gives 5, plus 1 is 6, a Friday.
  const int dayOfWeek = static_cast<int>(((days + 6) % 7 + 7) % 7) + 1;
  return dayOfWeek == 1 ? day : day + (8 - dayOfWeek);
}

// In a month of 31 days the last Sunday falls on the 25th at the earliest, so these are the
// starting days for the search in YearStandardMoments.
TTransitionMoments EarlyStandardMoments(int Year) { return {At(Year, 3, 25, 2), At(Year, 10, 25, 3)}; }

// For 2024 this gives 31 March 02:00 and 27 October 03:00.
TTransitionMoments YearStandardMoments(int Year) {
  const TTransitionMoments early = EarlyStandardMoments(Year);
  return {NextSundayFrom(early.Summer) + (early.Summer - std::floor(early.Summer)),
          NextSundayFrom(early.Winter) + (early.Winter - std::floor(early.Winter))};
}

int YearOf(TDateTime Moment) { return DecodeDateTime(Moment).Year; }

// An empty result means the pair can be stored. One year serves both moments: the summer one's, or
// CurrentYear when summer is off, and it is checked even if both are off.
std::string YearTransitionsRefusal(bool SummerOn, bool WinterOn, TDateTime Summer, TDateTime Winter,
                                   int CurrentYear) {
  const auto date = [](TDateTime Moment) {
    const TDateParts p = DecodeDateTime(Moment);
    char text[16];
    std::snprintf(text, sizeof text, "%02d.%02d.%04d", p.Day, p.Month, p.Year);
    return std::string(text);
  };
  const int year = SummerOn ? YearOf(Summer) : CurrentYear;
  if (year < 2000 || year > 2099) {
    if (SummerOn)
      return "Дата перехода на летнее время " + date(Summer) +
             " не может быть записана: регистратор хранит годы с 2000 по 2099";
    return "Текущий год " + std::to_string(year) +
           " не может быть записан в регистратор: он хранит годы с 2000 по 2099";
  }
  // With summer off and CurrentYear 2025, a winter date in 2026 is refused. The year has passed
  // the range check by now, so a matching winter date is in range too.
  if (WinterOn && YearOf(Winter) != year)
    return "Дата перехода на зимнее время " + date(Winter) +
           " не может быть записана: регистратор хранит один год для обоих переходов, " + std::to_string(year) +
           (SummerOn ? " (год перехода на летнее время)" : " (текущий год, так как переход на летнее время не задан)");
  return "";
}

bool ReadEarlyTransitionTable(TAppContext& Context) { return RunTableCommand(Context, false); }

bool WriteEarlyTransitionTable(TAppContext& Context) { return RunTableCommand(Context, true); }
