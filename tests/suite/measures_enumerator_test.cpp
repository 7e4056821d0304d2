// The measures handed to the suite at once: rows per unit, factors relative
// to the unit the value comes in, rows numbered across groups.
#include <gtest/gtest.h>

#include <array>

#include "suite/measures_enumerator.h"

namespace {

// Kind 0 with one unit; kind 1 with units 1.0 and 0.001; kind 2 full of units.
std::array<TMeasureGroup, 3> SmallCatalogue() {
  std::array<TMeasureGroup, 3> c{};
  for (auto& g : c)
    for (auto& m : g.Measures) m = TMeasure{};
  c[0].Measures[0] = {"Нет", "", 1.0};
  c[1].Measures[0] = {"м", "", 1.0};
  c[1].Measures[1] = {"мм", "", 0.001};
  for (int u = 0; u < kMeasuresPerKind; ++u) c[2].Measures[static_cast<size_t>(u)] = {"u", "", double(u + 1)};
  return c;
}

TEST(MeasuresEnumerator, FactorsAreRelativeToTheDeviceUnit) {
  const auto cat = SmallCatalogue();
  TCreateMeasuresEnumerator2 e(cat);
  e.AddMeasure(1, 1, 77);
  ASSERT_EQ(e.GetCount(), 2);
  EXPECT_DOUBLE_EQ(e.GetFactor(0), 1000.0);
  EXPECT_DOUBLE_EQ(e.GetFactor(1), 1.0);
  EXPECT_EQ(e.IsDeviceUnit(0), 0);
  EXPECT_EQ(e.IsDeviceUnit(1), -1);
  EXPECT_EQ(e.GetUnitName(1), "мм");
  EXPECT_EQ(e.GetValue(0), 77);
  EXPECT_FALSE(e.GetReservedFlag(0));
  EXPECT_EQ(e.GetReservedIndex(1), -1);
}

TEST(MeasuresEnumerator, KindWithoutUnitsGivesOneRowOfFactorOne) {
  const auto cat = SmallCatalogue();
  TCreateMeasuresEnumerator2 e(cat);
  e.AddMeasure(0, 0, 5);
  ASSERT_EQ(e.GetCount(), 1);
  EXPECT_DOUBLE_EQ(e.GetFactor(0), 1.0);
  EXPECT_EQ(e.GetUnitName(0), "Нет");
}

TEST(MeasuresEnumerator, GroupsFollowEachOtherAndUnitIndicesRestart) {
  const auto cat = SmallCatalogue();
  TCreateMeasuresEnumerator2 e(cat);
  e.AddMeasure(1, 0, 10);
  e.AddMeasure(2, 3, 20);  // a full kind stops after 16 units
  e.AddMeasure(9, 0, 30);  // an unknown kind adds no rows
  e.AddMeasure(1, 0, 40);
  ASSERT_EQ(e.GetCount(), 2 + 16 + 2);
  EXPECT_EQ(e.GetValue(1), 10);
  EXPECT_EQ(e.GetValue(2), 20);
  EXPECT_EQ(e.GetUnitIndex(2), 0);
  EXPECT_EQ(e.GetUnitIndex(17), 15);
  EXPECT_DOUBLE_EQ(e.GetFactor(17), 16.0 / 4.0);
  EXPECT_EQ(e.IsDeviceUnit(5), -1);
  EXPECT_EQ(e.GetValue(18), 40);
  EXPECT_EQ(e.GetUnitIndex(19), 1);
}

TEST(MeasuresEnumerator, ADeviceUnitTheKindLacksLeavesTheUnitsOwnFactors) {
  const auto cat = SmallCatalogue();
  TCreateMeasuresEnumerator2 e(cat);
  e.AddMeasure(1, 7, 1);  // the kind has no unit 7: a parameter table may name one
  ASSERT_EQ(e.GetCount(), 2);
  EXPECT_DOUBLE_EQ(e.GetFactor(0), 1.0);
  EXPECT_DOUBLE_EQ(e.GetFactor(1), 0.001);
  EXPECT_EQ(e.IsDeviceUnit(0), 0);
  EXPECT_EQ(e.IsDeviceUnit(1), 0);
  EXPECT_EQ(e.GetUnitName(0), "м");
}

TEST(MeasuresEnumerator, RowsOutsideTheSetFailTheCall) {
  const auto cat = SmallCatalogue();
  TCreateMeasuresEnumerator2 e(cat);
  e.AddMeasure(1, 0, 1);
  EXPECT_THROW(e.GetValue(2), ESuiteError);
  EXPECT_THROW(e.GetFactor(2), ESuiteError);
  EXPECT_THROW(e.GetUnitName(-1), ESuiteError);
}

TEST(MeasuresEnumerator, TheProgramCatalogueGivesEnergyInGigacalories) {
  TCreateMeasuresEnumerator2 e;
  e.AddMeasure(2, 7, 1);  // energy delivered in "ГКал"
  ASSERT_GT(e.GetCount(), 9);
  EXPECT_EQ(e.GetUnitName(7), "ГКал");
  EXPECT_EQ(e.IsDeviceUnit(7), -1);
  EXPECT_DOUBLE_EQ(e.GetFactor(9), 3.6E6 / 4.1868E9);  // "КВтч"
}

}  // namespace
