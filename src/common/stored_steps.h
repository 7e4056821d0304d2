#pragma once
// The values a stored number keeps, in the unit its window shows (a time in
// milliseconds): ascending runs of evenly spaced values. A time kept in a
// byte of 50 ms units is one run, 0..12750 by 50; the adapters' time-out
// byte is two, 0..6350 by 50 and 7000..127000 by 1000. The code that stores
// a number describes it once, beside its codec; the edit that offers the
// number, the build and the read-back check all read that description, so
// what the user is offered is what the controller keeps.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

struct TStepRun {
  int64_t From = 0;
  int64_t To = 0;  // the run's last value: From + k * Step
  int64_t Step = 1;
};

class TStoredSteps {
 public:
  TStoredSteps() = default;
  // Runs ascending and apart; a run's To is moved down onto its last step.
  TStoredSteps(std::initializer_list<TStepRun> Runs);
  // Times in units of Unit ms, 0..MaxUnits of them: 0..MaxUnits * Unit by Unit.
  static TStoredSteps Units(int64_t MaxUnits, int64_t Unit = 50);

  const std::vector<TStepRun>& Runs() const { return runs_; }
  bool Empty() const { return runs_.empty(); }
  int64_t Minimum() const;
  int64_t Maximum() const;
  bool Keeps(int64_t Value) const;
  // The kept value nearest to Value (the ends for a value past them); midway
  // between two kept values, the lower one.
  int64_t Nearest(int64_t Value) const;
  // The next kept value above (Up) or below Value; at the end, that end.
  int64_t Next(int64_t Value, bool Up) const;
  // The least kept value at or above Value; the maximum past it. A wait the
  // field cannot keep as given, kept no shorter.
  int64_t AtLeast(int64_t Value) const { return Next(Value - 1, true); }
  // The kept values within Min..Max: the part a control offers of a field
  // that keeps more.
  TStoredSteps Within(int64_t Min, int64_t Max) const;
  // "от 0 до 6350 мс через 50 мс и от 7000 до 127000 мс через 1000 мс" with
  // Unit "мс"; a run of one value is that value.
  std::string Text(std::string_view Unit) const;

 private:
  std::vector<TStepRun> runs_;
};
