#pragma once
// The measures of parameters as one set for the suite's measures interface:
// each AddMeasure is one parameter, and gives one row per unit of its
// quantity kind, with the unit's factor relative to the unit the parameter's
// value is delivered in.
#include <span>
#include <vector>

#include "adapters/unit_catalogue.h"
#include "suite/suite_api.h"

// The factor of unit Unit (an existing unit of the kind) relative to the
// device unit. Parameter tables name device units that their kind does not
// have (a count kind has only unit 0); the factor is then the unit's own,
// relative to the kind's unit 0, and never the negative of a free entry.
double DeviceRelativeFactor(const TMeasureGroup& Kind, int Unit, int DeviceUnit);

class TCreateMeasuresEnumerator2 : public IMeasuresEnumerator {
 public:
  explicit TCreateMeasuresEnumerator2(std::span<const TMeasureGroup> Catalogue = UnitCatalogue);

  // A group for one parameter: its kind, the unit its value comes in and its
  // suite ID; rows for the kind's units 0, 1, ... up to the first free one.
  // An unknown kind adds a group without rows.
  void AddMeasure(int Kind, int DeviceUnit, TSuiteId Value);

  int GetCount() override { return Count; }
  TSuiteId GetValue(int Row) override;
  int GetUnitIndex(int Row) override;
  std::string GetUnitName(int Row) override;
  double GetFactor(int Row) override;
  bool GetReservedFlag(int Row) override;
  std::int16_t IsDeviceUnit(int Row) override;
  int GetReservedIndex(int Row) override;

  int Count = 0;

 private:
  struct TGroup {
    int Kind = 0;
    int DeviceUnit = 0;
    TSuiteId Value = 0;
    int FirstRow = 0;
  };
  const TGroup& GroupOf(int Row) const;
  const TMeasure& UnitOf(int Kind, int Unit) const;

  std::span<const TMeasureGroup> catalogue_;
  std::vector<TGroup> groups_;
  std::vector<int> rowGroup_;
};
