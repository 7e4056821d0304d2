/*
 * Checks the way from an adapter's type code to its settings page and what that page shows and
 * writes. A code picks a row of the page table, and the page is given out only if the adapter's
 * class passes that row's guard. The plain page builds its fields from the adapter's own parameter
 * rows, and each field reads or writes the settings through Get and Set.
 */
#include "scheme/adapter_pages.h"

#include <gtest/gtest.h>

#include <map>

#include "scheme/scheme_test_support.h"

using namespace scheme_test;

namespace {

TEST(AdapterPages, EveryCodeHasExactlyOnePage) {
  std::map<int, int> seen;
  for (const TPageTableRow& row : AdapterPageTable())
    for (int code : row.Codes) ++seen[code];
  // Looking up seen[code] adds a zero entry for a code no row lists, so the size check after the
  // loop can fail only on codes outside 1 to kAdapterTypeCount.
  for (int code = 1; code <= kAdapterTypeCount; ++code) EXPECT_EQ(seen[code], 1) << "code " << code;
  EXPECT_EQ(seen.size(), static_cast<size_t>(kAdapterTypeCount));
  EXPECT_EQ(AdapterPageTable().size(), 74u);
  EXPECT_EQ(PageRowOfCode(7).Name, "Standart");
  EXPECT_EQ(PageRowOfCode(184).Name, "СЕ68**");
  EXPECT_EQ(PageRowOfCode(263).Name, "Standart");
}

// Every code belongs to its page's guard class, once its family has its class
// chain (a type still without its family is a plain series adapter).
TEST(AdapterPages, EveryCodeIsOfItsPagesGuardClass) {
  TOkv33042LKXEprom image;
  for (int code = 1; code <= kAdapterTypeCount; ++code) {
    const TPageTableRow& row = PageRowOfCode(code);
    auto adapter = CreateAdapterOfType(code, &image);
    ASSERT_TRUE(adapter) << code;
    if (!adapter->IsDescribed()) continue;
    EXPECT_TRUE(PassesGuard(row, *adapter)) << "code " << code << " (" << adapter->ClassType()->Name << ") on "
                                             << row.Name;
  }
}

TEST(AdapterPages, AGuardThatFailsLoadsNothing) {
  TOkv33042LKXEprom image;
  auto adapter = CreateAdapterOfType(76, &image);
  EXPECT_EQ(PageForAdapter(*adapter), &EmptyLM24x3Page());
  adapter->Attributes.TypeCode = 28;  // an adapter of another class under code 28
  // The row follows the changed code, but the object is still of the class made for 76, so the
  // guard of row 28 refuses it.
  EXPECT_EQ(PageForAdapter(*adapter), nullptr);
  EXPECT_EQ(PageChangeFor(*adapter), nullptr);
}

// A series adapter with settings rows: (name, encoding, offset, size).
TOkv33042SeriesAdapter& WithSettingsRows(TOkv33042LKEprom& image,
                                         std::initializer_list<std::tuple<const char*, int, int, int>> rows) {
  TOkv33042SeriesAdapter& a = AddAdapter(image, {.Type = 7});
  a.ParamCount = 0;
  for (auto [name, encoding, offset, size] : rows) {
    TAdapterParameter& p = a.Parameters[static_cast<size_t>(a.ParamCount++)];
    p = {};
    p.Name = name;
    p.Encoding = static_cast<uint8_t>(encoding);
    p.Offset = offset;
    p.Size = static_cast<uint8_t>(size);
    p.InSettings = std::string_view(name).starts_with("-") ? 0 : 1;
  }
  return a;
}

TEST(AdapterPages, StandartShowsTheFirstThreeSettingsRows) {
  TOkv33042LKXEprom image;
  TOkv33042SeriesAdapter& a =
      WithSettingsRows(image, {{"A", 0, 0, 1}, {"-value", 0, 0, 4}, {"B", 1, 1, 2}, {"C", 5, 3, 1}, {"D", 0, 4, 1}});
  a.WriteSetting(0, 0, 1, 42);  // packed BCD
  a.WriteSetting(1, 1, 2, 0x0A);
  const auto fields = StandartPage().FieldsOf(a);
  // The row "-value" is skipped and D would be the fourth, which leaves A, B and C.
  ASSERT_EQ(fields.size(), 3u);
  EXPECT_EQ(fields[0].Name, "Param1");
  EXPECT_EQ(fields[0].Caption, "A");
  EXPECT_EQ(fields[0].Rule, TTextRule::Decimal);
  EXPECT_EQ(fields[0].Get(a).Text, "42");
  EXPECT_EQ(fields[1].Caption, "B");
  EXPECT_EQ(fields[1].Rule, TTextRule::Hex);
  EXPECT_EQ(fields[1].MaxLength, 4);
  EXPECT_EQ(fields[1].Get(a).Text, "0A");
  EXPECT_EQ(fields[2].Rule, TTextRule::None);
  EXPECT_EQ(fields[2].Get(a).Text, "");

  TOkv33042SeriesAdapter& none = WithSettingsRows(image, {{"-value", 0, 0, 4}});
  EXPECT_TRUE(StandartPage().FieldsOf(none).empty());
}

TEST(AdapterPages, StandartWritesNumbersAndIgnoresEmptyOrBadText) {
  TOkv33042LKXEprom image;
  TOkv33042SeriesAdapter& a = WithSettingsRows(image, {{"A", 0, 0, 1}, {"B", 1, 1, 2}});
  const auto fields = StandartPage().FieldsOf(a);
  ASSERT_EQ(fields.size(), 2u);
  EXPECT_TRUE(fields[0].Set(a, {0, "17"}));
  EXPECT_TRUE(fields[1].Set(a, {0, "beef"}));
  // Byte 0 holds 17; bytes 1 and 2 hold 0xBEEF with the low byte first, hence EFBE.
  EXPECT_EQ(a.Settings().substr(0, 6), "17EFBE");  // 17 as packed BCD
  const std::string before = a.Settings();
  for (const char* text : {"", "x1", "1 "}) {
    // Set returns true for ignored text as well, so only the comparison with the earlier settings
    // shows that nothing was written.
    EXPECT_TRUE(fields[0].Set(a, {0, text}));
    EXPECT_TRUE(fields[1].Set(a, {0, text}));
    EXPECT_EQ(a.Settings(), before) << '"' << text << '"';
  }
}

TEST(AdapterPages, SpinRangeZeroToZeroIsTheStoredFieldsRange) {
  TPageField f;
  f.Kind = TFieldKind::HexSpin;
  f.FieldBytes = 2;
  // Max is still 0 here, so the width decides: two bytes give 2^16 - 1 = 65535. Eight bytes stop
  // at the signed 64-bit limit, and a Max of 31 then wins over the width.
  EXPECT_EQ(FieldMaximum(f), 65535);
  f.FieldBytes = 8;
  EXPECT_EQ(FieldMaximum(f), INT64_MAX);
  f.Max = 31;
  EXPECT_EQ(FieldMaximum(f), 31);
}

}  // namespace
