// СЭТ-4ТМ, ПСЧ-3/4, СЭБ, СЭО and single-meter families in whole configurations:
// an LKX image written to and read back from the simulated controller, and the
// older series' image built, parsed and built again.
#include <gtest/gtest.h>

#include <span>

#include "adapters/adapter_registry.h"
#include "adapters/psc_adapters.h"
#include "adapters/set4tm_archive_adapters.h"
#include "adapters/single_meter_adapters.h"
#include "adapters/series_adapter.h"
#include "controller/custom_okv.h"
#include "editions/okv33042_eprom.h"
#include "lkx_family_round_trip.h"

namespace {

// Covers two image formats. LK codes go as a table of edits to the shared LKX round trip, while
// older codes go through a local helper that builds an image text, parses it into a second
// configuration and builds it again. Both tables pair a type code with an optional edit, where
// null leaves the adapter without extra changes. The two numberings are separate: TPSC3_4Adapter
// is edited under codes 3 and 4 in the first table and under code 2 in the second.
TEST(SetPscMeterCycle, EveryLKCodeComesBackWithItsSettingsSelectionAndCaption) {
  const TFamilyAdapterCase cases[] = {
      {10, [](TOkv33042SeriesAdapter& a) { dynamic_cast<TSETBaseAdapter&>(a).SetPassword("Пар0ль"); }},
      {11, [](TOkv33042SeriesAdapter& a) { dynamic_cast<TSET2BaseAdapter&>(a).SetNoChannelOpen(true); }},
      {12, [](TOkv33042SeriesAdapter& a) {
         auto& q = dynamic_cast<TSET2BaseAdapter&>(a);
         q.SetProtocol(false);
         q.SetTimeSetting(true);
         a.SetAddress(200);
       }},
      {42, [](TOkv33042SeriesAdapter& a) { dynamic_cast<TSET2BaseAdapter&>(a).SetNoFixCommand(true); }},
      {122, [](TOkv33042SeriesAdapter& a) { a.SetAddress(77); }},
      {55, [](TOkv33042SeriesAdapter& a) {
         auto& s = dynamic_cast<TSET4TMArch30mAdapter&>(a);
         s.SetArchiveNumber(2);
         s.SetMemory64K(false);
         s.SetRecordLimit(true);
       }},
      {56, [](TOkv33042SeriesAdapter& a) { dynamic_cast<TSET4TMJournalArchAdapter&>(a).SetJournalCode(42); }},
      {62, [](TOkv33042SeriesAdapter& a) { dynamic_cast<TPSC4TMArchDayAdapter&>(a).SetIncrements(true); }},
      {63, nullptr},
      {127, [](TOkv33042SeriesAdapter& a) { dynamic_cast<TSETBaseAdapter&>(a).SetPassword("000000"); }},
      {128, [](TOkv33042SeriesAdapter& a) { dynamic_cast<TPSC4TMArchMonthAdapter&>(a).SetIncrements(true); }},
      {2, [](TOkv33042SeriesAdapter& a) { a.SetAddress(999); }},
      {3, [](TOkv33042SeriesAdapter& a) { dynamic_cast<TPSC3_4Adapter&>(a).SetWritePassword("ABCDEF"); }},
      {4, [](TOkv33042SeriesAdapter& a) { dynamic_cast<TPSC3_4Adapter&>(a).SetPassword("Пв"); }},
      {52, [](TOkv33042SeriesAdapter& a) { dynamic_cast<TPSC3_4Arch30mAdapter&>(a).SetRecordLimit(true); }},
      {54, nullptr},
      {59, [](TOkv33042SeriesAdapter& a) { a.SetAddress(59); }},
      {64, nullptr},
      {66, [](TOkv33042SeriesAdapter& a) { a.SetAddress(66); }},
      {84, nullptr},
      {87, [](TOkv33042SeriesAdapter& a) { dynamic_cast<TPSC3_4_07Arch30mAdapter&>(a).SetWinterTimeHour(4); }},
      {37, [](TOkv33042SeriesAdapter& a) { a.SetAddress(37); }},
      {48, nullptr},
      {103, [](TOkv33042SeriesAdapter& a) {
         // Above 2147483647, so the address survives only if it stays unsigned 32-bit throughout.
         a.SetAddress(4000000000u);
         dynamic_cast<TSET1_4A&>(a).SetPassword(0x89ABCDEF);
       }},
      {104, [](TOkv33042SeriesAdapter& a) {
         a.SetAddress(70000);
         dynamic_cast<TSET3&>(a).SetPassword(0x12345678);
       }},
      {121, [](TOkv33042SeriesAdapter& a) {
         // 16777215 is 0xFFFFFF, the largest value that three bytes hold.
         a.SetAddress(16777215);
         dynamic_cast<TLeineEl&>(a).SetPassword("Лейн");
       }},
  };
  ExpectLKXFamilyRoundTrip(cases);
}

struct TOlderCase {
  int code;
  // A plain function pointer, so a lambda given here must not capture anything.
  void (*edit)(TOkv33042SeriesAdapter&);
};

// Returns void because the ASSERT macros leave the function with a bare return; a failed one ends
// this helper, not the calling test.
void ExpectOlderImageRoundTrip(std::span<const TOlderCase> cases) {
  TOkv33042Eprom original;
  int n = 0;
  for (const TOlderCase& c : cases) {
    auto adapter = CreateOlderAdapterOfType(c.code, &original);
    ASSERT_TRUE(adapter) << c.code;
    ASSERT_TRUE(adapter->IsDescribed()) << c.code;
    // Addresses run 10, 11, 12 and so on, so adapters that changed places in the image would be
    // noticed.
    adapter->SetAddress(static_cast<uint32_t>(10 + n));
    // The mask shifts with the position: 0x0B, 0x16, 0x2C, 0x58, then 0x0B again. Neighbours
    // therefore never share a selection.
    adapter->SetParameterMask(uint64_t{0b1011} << (n % 4));
    // Runs after the defaults so that an edit can replace them: older code 3, at index 6, swaps
    // address 16 for 4000000000.
    if (c.edit != nullptr) c.edit(*adapter);
    original.Adapters.push_back(std::move(adapter));
    ++n;
  }
  const std::string first = original.BuildImageText();
  TOkv33042Eprom parsed;
  TResultCode result;
  ASSERT_TRUE(parsed.ParseImageText(first, result));
  EXPECT_EQ(result.Code, 0) << result.Text;
  // Must stop here on a mismatch, since the loop below indexes both adapter lists by case.
  ASSERT_EQ(parsed.Adapters.size(), cases.size());
  // Equal texts alone are not enough: a setting that the builder leaves out would be missing from
  // both. The loop below compares the adapters themselves for that reason.
  EXPECT_EQ(parsed.BuildImageText(), first);
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "older code " << cases[i].code);
    const auto& a = dynamic_cast<const TOkv33042SeriesAdapter&>(*parsed.Adapters[i]);
    const auto& b = dynamic_cast<const TOkv33042SeriesAdapter&>(*original.Adapters[i]);
    // The expected class comes from the code in the table, not from the original adapter, so a
    // wrong class on both sides would still fail.
    EXPECT_EQ(a.ClassType(), OlderAdapterClass(cases[i].code));
    EXPECT_EQ(a.Settings(), b.Settings());
    EXPECT_EQ(a.GetAddress(), b.GetAddress());
    EXPECT_EQ(a.GetParameterMask(), b.GetParameterMask());
    EXPECT_EQ(a.Caption(), b.Caption());
  }
}

TEST(SetPscMeterBaseImage, OlderCodesComeBackWhole) {
  const TOlderCase cases[] = {
      {10, [](TOkv33042SeriesAdapter& a) { dynamic_cast<TSETBaseAdapter&>(a).SetPassword("abc"); }},
      {11, nullptr},
      {15, [](TOkv33042SeriesAdapter& a) { dynamic_cast<TSET2BaseAdapter&>(a).SetNoChannelClose(true); }},
      {16, nullptr},
      {20, nullptr},
      {2, [](TOkv33042SeriesAdapter& a) { dynamic_cast<TPSC3_4Adapter&>(a).SetWritePassword("123"); }},
      {3, [](TOkv33042SeriesAdapter& a) { a.SetAddress(4000000000u); }},
      {8, nullptr},
      {9, nullptr},
  };
  ExpectOlderImageRoundTrip(cases);
}

}  // namespace
