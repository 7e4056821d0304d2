#include "common/stored_steps.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// 50 ms steps up to 6350, whole seconds from 7 to 127: the adapters' time-out byte.
const TStoredSteps kTwoRuns{{0, 6350, 50}, {7000, 127000, 1000}};

TEST(StoredSteps, NearestGoesToTheClosestKeptValueAndTheLowerAtMidway) {
  const struct {
    int64_t typed, kept;
  } cases[] = {
      {0, 0},         {49, 50},         {75, 50},      // midway: the lower
      {76, 100},      {2230, 2250},     {6350, 6350},  {6400, 6350},   {6675, 6350},
      {6676, 7000},   {7500, 7000},     {7501, 8000},  {126999, 127000},
      {999999, 127000}, {-5, 0},
      // What a settings file's figure too long for the integers reads as.
      {INT64_MAX, 127000}, {INT64_MIN, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(kTwoRuns.Nearest(c.typed), c.kept) << c.typed;
}

TEST(StoredSteps, ArrowsStepBetweenKeptValuesAcrossTheGapAndStopAtTheEnds) {
  EXPECT_EQ(kTwoRuns.Next(6300, true), 6350);
  EXPECT_EQ(kTwoRuns.Next(6350, true), 7000);
  EXPECT_EQ(kTwoRuns.Next(7000, false), 6350);
  EXPECT_EQ(kTwoRuns.Next(6400, true), 7000);  // from a value the field does not keep
  EXPECT_EQ(kTwoRuns.Next(6400, false), 6350);
  EXPECT_EQ(kTwoRuns.Next(127000, true), 127000);
  EXPECT_EQ(kTwoRuns.Next(0, false), 0);
}

TEST(StoredSteps, KeepsOnlyTheRunsValues) {
  for (int64_t v : {0, 50, 6350, 7000, 8000, 127000}) EXPECT_TRUE(kTwoRuns.Keeps(v)) << v;
  for (int64_t v : {25, 6400, 7050, 128000, -50}) EXPECT_FALSE(kTwoRuns.Keeps(v)) << v;
  EXPECT_EQ(kTwoRuns.Minimum(), 0);
  EXPECT_EQ(kTwoRuns.Maximum(), 127000);
}

TEST(StoredSteps, WithinOffersThePartOfTheFieldAControlShows) {
  // The gateway time-out: 800 ms steps in twelve bits, offered from 800 to 12000.
  const TStoredSteps offered = TStoredSteps::Units(4095, 800).Within(750, 12700);
  EXPECT_EQ(offered.Minimum(), 800);
  EXPECT_EQ(offered.Maximum(), 12000);
  EXPECT_EQ(offered.Nearest(1000), 800);
  const TStoredSteps pause = TStoredSteps::Units(65535).Within(0, 65535);
  EXPECT_EQ(pause.Maximum(), 65500);
  const TStoredSteps tail = kTwoRuns.Within(6400, 200000);
  EXPECT_EQ(tail.Minimum(), 7000);
  EXPECT_EQ(tail.Runs().size(), 1U);
}

TEST(StoredSteps, TextNamesEveryRunInTheWindowsUnit) {
  EXPECT_EQ(kTwoRuns.Text("мс"), "от 0 до 6350 мс через 50 мс и от 7000 до 127000 мс через 1000 мс");
  EXPECT_EQ(TStoredSteps({{1, 15, 1}}).Text(""), "от 1 до 15");
  EXPECT_EQ(TStoredSteps::Units(255).Text("мс"), "от 0 до 12750 мс через 50 мс");
}

}  // namespace
