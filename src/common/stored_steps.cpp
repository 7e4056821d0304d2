#include "common/stored_steps.h"

#include <algorithm>

namespace {

// The last value of a run at or below Value (From when Value lies below it).
int64_t StepAtOrBelow(const TStepRun& r, int64_t Value) {
  if (Value <= r.From) return r.From;
  return std::min(r.To, r.From + (Value - r.From) / r.Step * r.Step);
}

// The first value of a run at or above Value (To when Value lies above it).
int64_t StepAtOrAbove(const TStepRun& r, int64_t Value) {
  if (Value <= r.From) return r.From;
  const int64_t below = StepAtOrBelow(r, Value);
  return below == Value || below == r.To ? below : below + r.Step;
}

}  // namespace

TStoredSteps::TStoredSteps(std::initializer_list<TStepRun> Runs) {
  for (TStepRun r : Runs) {
    if (r.Step <= 0) r.Step = 1;
    if (r.To < r.From) continue;
    r.To = r.From + (r.To - r.From) / r.Step * r.Step;
    runs_.push_back(r);
  }
}

TStoredSteps TStoredSteps::Units(int64_t MaxUnits, int64_t Unit) { return {{0, MaxUnits * Unit, Unit}}; }

int64_t TStoredSteps::Minimum() const { return runs_.empty() ? 0 : runs_.front().From; }

int64_t TStoredSteps::Maximum() const { return runs_.empty() ? 0 : runs_.back().To; }

bool TStoredSteps::Keeps(int64_t Value) const {
  for (const TStepRun& r : runs_)
    if (Value >= r.From && Value <= r.To && (Value - r.From) % r.Step == 0) return true;
  return false;
}

int64_t TStoredSteps::Nearest(int64_t Value) const {
  if (runs_.empty()) return Value;
  // Outside the range first: a value from a settings file may lie at the
  // ends of the integers, where a step past it would overflow.
  if (Value >= Maximum()) return Maximum();
  if (Value <= Minimum()) return Minimum();
  const int64_t below = Next(Value + 1, false);
  const int64_t above = Next(Value - 1, true);
  if (Value <= below) return below;
  if (Value >= above) return above;
  return above - Value < Value - below ? above : below;
}

int64_t TStoredSteps::Next(int64_t Value, bool Up) const {
  if (runs_.empty()) return Value;
  if (Up) {
    for (const TStepRun& r : runs_)
      if (r.To > Value) return StepAtOrAbove(r, Value + 1);
    return Maximum();
  }
  for (auto r = runs_.rbegin(); r != runs_.rend(); ++r)
    if (r->From < Value) return StepAtOrBelow(*r, Value - 1);
  return Minimum();
}

TStoredSteps TStoredSteps::Within(int64_t Min, int64_t Max) const {
  TStoredSteps out;
  for (const TStepRun& r : runs_) {
    if (r.To < Min || r.From > Max) continue;
    const int64_t from = StepAtOrAbove(r, Min);
    const int64_t to = StepAtOrBelow(r, Max);
    if (from <= to && from >= Min && to <= Max) out.runs_.push_back({from, to, r.Step});
  }
  return out;
}

std::string TStoredSteps::Text(std::string_view Unit) const {
  const std::string unit = Unit.empty() ? std::string() : " " + std::string(Unit);
  std::string text;
  for (const TStepRun& r : runs_) {
    if (!text.empty()) text += " и ";
    if (r.From == r.To)
      text += std::to_string(r.From) + unit;
    else if (r.Step == 1)
      text += "от " + std::to_string(r.From) + " до " + std::to_string(r.To) + unit;
    else
      text += "от " + std::to_string(r.From) + " до " + std::to_string(r.To) + unit + " через " +
              std::to_string(r.Step) + unit;
  }
  return text;
}
