/*
 * Checks the lookups of the adapter registries, the unit catalogue and the meter password settings
 * against fixed expected values. The case tables mix valid codes with ones just outside the range,
 * while loops over the registries check rules that must hold for each entry. The password test
 * changes state that outlives a single adapter, so it resets the settings before it starts and
 * again before its last checks.
 */
#include "adapters/adapter_registry.h"

#include <gtest/gtest.h>

#include <set>

#include "adapter_test_support.h"
#include "adapters/meter_passwords.h"
#include "adapters/unit_catalogue.h"

namespace {

// Gives a null class a printable name, so that codes without a class fit in the same case tables.
std::string_view NameOf(TAdapterClass cls) { return cls != nullptr ? cls->Name : "nil"; }

// Codes run from 1 to 262, so 0, -1 and 263 find nothing; 252 and 253 lie on either side of the
// step to extended codes.
TEST(AdapterRegistry, FindAdapterClassByCode) {
  struct Case {
    int code;
    const char* name;
  } cases[] = {{1, "TLM24Adapter"}, {262, "TCE102R5_1"}, {0, "nil"},      {263, "nil"},
               {-1, "nil"},         {50, "TRSC"},       {253, "TVISTModbus"}, {252, "TE854"}};
  for (const auto& c : cases) EXPECT_EQ(NameOf(FindAdapterClass(c.code)), c.name) << c.code;
}

// The older series has its own numbering, 1 to 37: TRSC is 22 here and 50 in the other registry.
TEST(AdapterRegistry, OlderAdapterClassByCode) {
  struct Case {
    int code;
    const char* name;
  } cases[] = {{12, "TQF7Adapter"}, {38, "nil"}, {0, "nil"}, {1, "TLM24Adapter"}, {37, "TEMPSD210S4Adapter"},
               {22, "TRSC"}};
  for (const auto& c : cases) EXPECT_EQ(NameOf(OlderAdapterClass(c.code)), c.name) << c.code;
  // A class both series know is one class.
  EXPECT_EQ(OlderAdapterClass(22), FindAdapterClass(50));
}

TEST(AdapterRegistry, EveryClassHasOneCodeAndDerivesFromTheSeriesAdapter) {
  std::set<TAdapterClass> seen;
  for (const auto& entry : AdapterRegistry) {
    // insert reports false for a class already seen, so a class under two codes fails here; the
    // reverse lookup below needs that to have a single answer.
    EXPECT_TRUE(seen.insert(entry.AdapterClass).second) << entry.Code;
    EXPECT_TRUE(ClassInheritsFrom(entry.AdapterClass, &TOkv33042SeriesAdapterClass)) << entry.Code;
    EXPECT_EQ(RegistryCodeOfClass(entry.AdapterClass), entry.Code);
  }
  for (const auto& entry : OlderAdapterRegistry)
    EXPECT_TRUE(ClassInheritsFrom(entry.AdapterClass, &TOkv33042SeriesAdapterClass)) << entry.Code;
  EXPECT_EQ(RegistryCodeOfClass(OlderAdapterClass(17)), 0) << "an older-only class has no LK code";
  EXPECT_EQ(RegistryCodeOfClass(nullptr), 0);
}

TEST(AdapterRegistry, CategoryAndImageOfEveryCode) {
  struct Case {
    int code;
    uint8_t category;
    uint8_t image;
  } cases[] = {
      {2, type_category::kElectricity, type_image::kElectricityMeterImage},
      {7, type_category::kHeat, type_image::kHeatCalculatorImage},
      {41, type_category::kHeat, type_image::kFlowMeterImage},
      {19, type_category::kOther, type_image::kModuleImage},
      {234, type_category::kOther, type_image::kServiceImage},
      {0, 0, 0},
      {263, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AdapterTypeCategory(c.code), c.category) << c.code;
    EXPECT_EQ(AdapterTypeImageIndex(c.code), c.image) << c.code;
  }
  for (int code = 1; code <= kAdapterTypeCount; ++code) {
    EXPECT_LE(AdapterTypeCategory(code), 2) << code;
    EXPECT_LE(AdapterTypeImageIndex(code), 5) << code << ": indexes from 10 are the tree's own";
    // Every meter caption of the electricity kind is in the electricity filter.
    if (AdapterTypeCaption(code).starts_with("Эл. сч.")) {
      // The rule is checked in one direction only: a code of this category may carry a caption
      // with another beginning.
      EXPECT_EQ(AdapterTypeCategory(code), 1) << code;
    }
  }
  EXPECT_EQ(AdapterTypeCaption(0), "");
  EXPECT_EQ(AdapterTypeCaption(2), "Эл. сч. СЭБ-2А");
}

TEST(AdapterRegistry, ExtendedCodesCarryTheirRestInSettingsByteZero) {
  for (int code = 253; code <= kAdapterTypeCount; ++code) {
    auto a = CreateAdapterOfType(code, nullptr);
    EXPECT_EQ(a->GetSettingsByte(0), code - 252) << code;
  }
  // The same remainder read as hex text: 256 - 252 = 4 gives "04" and 262 - 252 = 10 gives "0A",
  // while 252, the last plain code, leaves the byte at zero.
  EXPECT_EQ(CreateAdapterOfType(256, nullptr)->Settings().substr(0, 2), "04");
  EXPECT_EQ(CreateAdapterOfType(262, nullptr)->Settings().substr(0, 2), "0A");
  EXPECT_EQ(CreateAdapterOfType(252, nullptr)->Settings().substr(0, 2), "00");
}

// Kind 3 has units 0 and 1, kind 2 has 0 to 15, and the kinds end at 20, so 3/2, 2/16, 21/0 and
// -1/0 yield an empty name. 0/0 does exist, but its name is empty.
TEST(UnitCatalogue, LookUps) {
  struct Unit {
    int quantity;
    int unit;
    const char* name;
  } units[] = {{3, 0, "куб.м"}, {3, 1, "л"}, {3, 2, ""}, {2, 9, "КВтч"}, {0, 0, ""},
               {8, 14, "ГКал/сек"}, {21, 0, ""}, {-1, 0, ""}, {2, 16, ""}};
  for (const auto& u : units) EXPECT_EQ(UnitName(u.quantity, u.unit), u.name) << u.quantity << "/" << u.unit;
  EXPECT_EQ(QuantityName(3), "Объем");
  EXPECT_EQ(QuantityName(15), "Уд.об.тепл.сгорания");
  EXPECT_EQ(QuantityName(21), "");
  EXPECT_EQ(UnitCatalogue[0].Measures[0].ShortName, "!   ");
  EXPECT_EQ(UnitCatalogue[2].Measures[13].ShortName, "КВрч");
}

TEST(UnitCatalogue, UnitsOfAKindEndAtTheFirstFreeEntry) {
  const size_t counts[kQuantityKindCount] = {1, 1, 16, 2, 2, 2, 11, 6, 15, 4, 4, 3, 1, 3, 4, 8, 1, 1, 2, 1, 1};
  for (int k = 0; k < kQuantityKindCount; ++k) {
    EXPECT_EQ(UnitCatalogue[static_cast<size_t>(k)].Id, k);
    EXPECT_EQ(QuantityUnits(k).size(), counts[k]) << k;
  }
  // An empty name does not end a list: kind 1 still counts one unit, with both names blank and a
  // factor of 1.
  const auto counting = QuantityUnits(1);
  ASSERT_EQ(counting.size(), 1u);
  EXPECT_EQ(counting[0].Name, "");
  EXPECT_EQ(counting[0].ShortName, "");
  EXPECT_EQ(counting[0].Factor, 1);
  EXPECT_TRUE(QuantityUnits(21).empty());
}

TEST(UnitCatalogue, ConversionRatios) {
  // The ratio multiplies a value in the first unit to give the second: 1 куб.м is 1000 л, so 2.5
  // become 2500.
  EXPECT_DOUBLE_EQ(UnitConversionRatio(3, 0, 1).value(), 1000);
  EXPECT_DOUBLE_EQ(UnitConversionRatio(2, 9, 2).value(), 3.6);
  EXPECT_DOUBLE_EQ(UnitConversionRatio(6, 8, 7).value(), 1 / 4.1868);
  // Kind 3 has no unit 2, and the result is then empty rather than zero.
  EXPECT_FALSE(UnitConversionRatio(3, 0, 2));
  // Calorie units of the calorific value carry the factors of the joule unit in their position.
  const double factors[] = {1, 1000, 1e6, 1e9, 1, 1000, 1e6, 1e9};
  for (int u = 0; u < 8; ++u) EXPECT_EQ(UnitCatalogue[15].Measures[static_cast<size_t>(u)].Factor, factors[u]);
}

constinit const TMeterPasswordSetting kTestPassword{"TestMeterPassword", "111111"};

class TPasswordAdapter : public TOkv33042SeriesAdapter {
 public:
  using TOkv33042SeriesAdapter::TOkv33042SeriesAdapter;
  // A call from the base constructor could not reach this override, so a filled Applied shows that
  // the password is handed over once the object is complete.
  void ApplyDefaultPassword(std::string_view password) override { Applied = std::string(password); }
  std::string Applied;
};

// Passed straight to CreateAdapter, so it needs no registry entry or type code.
constinit const TAdapterClassInfo kPasswordClass = {
    .Name = "TPasswordTest",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TPasswordAdapter>,
    .Caption = "Пароль",
    .Password = &kTestPassword,
};

TEST(MeterPasswords, NewAdaptersTakeTheCurrentSetting) {
  ResetMeterDefaultPasswords();
  auto a = CreateAdapter(&kPasswordClass, nullptr);
  EXPECT_EQ(dynamic_cast<TPasswordAdapter&>(*a).Applied, "111111");
  SetMeterDefaultPassword(kTestPassword, "222222");
  EXPECT_EQ(MeterDefaultPassword(kTestPassword), "222222");
  auto b = CreateAdapter(&kPasswordClass, nullptr);
  EXPECT_EQ(dynamic_cast<TPasswordAdapter&>(*b).Applied, "222222");
  ResetMeterDefaultPasswords();
  EXPECT_EQ(MeterDefaultPassword(kTestPassword), "111111");
  for (const TMeterPasswordSetting* s : MeterPasswordSettings()) EXPECT_FALSE(s->Key.empty());
}

}  // namespace
