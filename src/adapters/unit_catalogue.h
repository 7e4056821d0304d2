#pragma once
// Quantity kinds and their units. A parameter row names its kind in Quantity
// and its units in UnitShown and UnitDevice. A unit's Factor is its size in the
// kind's unit 0, so value(a) * Factor(a) / Factor(b) = value(b). A free entry
// has empty names and Factor -1.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

struct TMeasure {
  std::string_view Name;
  std::string_view ShortName;  // mostly right-aligned to four characters, as stored
  double Factor = -1;
};

inline constexpr int kMeasuresPerKind = 16;
inline constexpr int kQuantityKindCount = 21;
using TMeasures = std::array<TMeasure, kMeasuresPerKind>;

struct TMeasureGroup {
  uint8_t Id = 0;
  std::string_view Name;
  TMeasures Measures{};
};

// Indexed by quantity kind; kind 0 is no quantity, kind 1 a count without unit.
extern const std::array<TMeasureGroup, kQuantityKindCount> UnitCatalogue;

// The unit's name; empty for kind 0 (no unit is shown) and for unknown or free entries.
std::string_view UnitName(int quantity, int unit);
// The kind's name; empty for an unknown kind.
std::string_view QuantityName(int quantity);
// The kind's units: entries 0, 1, ... up to the first free one.
std::span<const TMeasure> QuantityUnits(int quantity);
// Factor(from) / Factor(to) within one kind; nullopt for a unit that does not exist.
std::optional<double> UnitConversionRatio(int quantity, int from, int to);
