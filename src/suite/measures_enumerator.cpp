/*
 * Lays the units of several parameters out as one flat run of rows. AddMeasure appends a group and
 * one rowGroup_ entry per unit; the getters go from a row back to its group through GroupOf, and
 * the unit is the row less the group's FirstRow. With three units for the first parameter and two
 * for the second, rowGroup_ is 0, 0, 0, 1, 1, and row 4 is unit 1 of the second, whose FirstRow is
 * 3.
 */
#include "suite/measures_enumerator.h"

#include <string>

TCreateMeasuresEnumerator2::TCreateMeasuresEnumerator2(std::span<const TMeasureGroup> Catalogue)
    : catalogue_(Catalogue) {}

void TCreateMeasuresEnumerator2::AddMeasure(int Kind, int DeviceUnit, TSuiteId Value) {
  // Count goes in as FirstRow before the loop raises it, so the group starts at the next row to be
  // added.
  groups_.push_back({Kind, DeviceUnit, Value, Count});
  if (Kind < 0 || Kind >= static_cast<int>(catalogue_.size())) return;
  const int group = static_cast<int>(groups_.size()) - 1;
  for (const TMeasure& m : catalogue_[static_cast<size_t>(Kind)].Measures) {
    if (m.Factor == -1) break;
    rowGroup_.push_back(group);
    ++Count;
  }
}

const TCreateMeasuresEnumerator2::TGroup& TCreateMeasuresEnumerator2::GroupOf(int Row) const {
  if (Row < 0 || Row >= Count)
    throw ESuiteError("Нет строки единиц измерения " + std::to_string(Row));
  return groups_[static_cast<size_t>(rowGroup_[static_cast<size_t>(Row)])];
}

const TMeasure& TCreateMeasuresEnumerator2::UnitOf(int Kind, int Unit) const {
  const auto& units = catalogue_[static_cast<size_t>(Kind)].Measures;
  if (Unit < 0 || Unit >= static_cast<int>(units.size()) || units[static_cast<size_t>(Unit)].Factor == -1)
    throw ESuiteError("Нет единицы измерения " + std::to_string(Unit) + " вида " + std::to_string(Kind));
  return units[static_cast<size_t>(Unit)];
}

double DeviceRelativeFactor(const TMeasureGroup& Kind, int Unit, int DeviceUnit) {
  const auto& units = Kind.Measures;
  const double factor = units[static_cast<size_t>(Unit)].Factor;
  // Asking for a factor above zero also rules out a division by zero. With factors 1 and 1000 and
  // device unit 1, unit 0 gives 0.001.
  const bool known = DeviceUnit >= 0 && DeviceUnit < static_cast<int>(units.size()) &&
                     units[static_cast<size_t>(DeviceUnit)].Factor > 0;
  return known ? factor / units[static_cast<size_t>(DeviceUnit)].Factor : factor;
}

TSuiteId TCreateMeasuresEnumerator2::GetValue(int Row) { return GroupOf(Row).Value; }

int TCreateMeasuresEnumerator2::GetUnitIndex(int Row) { return Row - GroupOf(Row).FirstRow; }

std::string TCreateMeasuresEnumerator2::GetUnitName(int Row) {
  const TGroup& g = GroupOf(Row);
  return std::string(UnitOf(g.Kind, Row - g.FirstRow).Name);
}

double TCreateMeasuresEnumerator2::GetFactor(int Row) {
  const TGroup& g = GroupOf(Row);
  return DeviceRelativeFactor(catalogue_[static_cast<size_t>(g.Kind)], Row - g.FirstRow, g.DeviceUnit);
}

bool TCreateMeasuresEnumerator2::GetReservedFlag(int Row) {
  // Called for its range check only: a bad row throws here as in the other getters.
  GroupOf(Row);
  return false;
}

std::int16_t TCreateMeasuresEnumerator2::IsDeviceUnit(int Row) {
  const TGroup& g = GroupOf(Row);
  return Row - g.FirstRow == g.DeviceUnit ? -1 : 0;
}

int TCreateMeasuresEnumerator2::GetReservedIndex(int Row) {
  GroupOf(Row);
  return -1;
}
