// Pulsar water meters and heat calculators and the Owen instruments in whole
// LKX configurations: written to and read back from the simulated controller,
// and the archive base that holds a Pulsar heat archive.
#include <gtest/gtest.h>

#include "adapters/adapter_registry.h"
#include "adapters/pulsar_adapters.h"
#include "editions/okv33042_lkx_eprom.h"
#include "lkx_family_round_trip.h"

namespace {

// Checks Pulsar and Owen adapters in two ways. The first test passes a table of type codes and
// setting edits to the shared LKX round trip. The second builds a small configuration by hand and
// checks how record size, record count and adapter mask combine into the memory an archive base
// takes.
TEST(PulsarOwenCycle, EveryCodeComesBackWithItsSettingsSelectionAndCaption) {
  const TFamilyAdapterCase cases[] = {
      {168, [](TOkv33042SeriesAdapter& a) { a.SetAddress(12345678); }},
      {169, [](TOkv33042SeriesAdapter& a) { a.SetAddress(99999999); }},
      {170, [](TOkv33042SeriesAdapter& a) { a.SetAddress(5); }},
      {171, nullptr},
      {172, [](TOkv33042SeriesAdapter& a) { a.SetAddress(10203040); }},
      {173, nullptr},
      {174, [](TOkv33042SeriesAdapter& a) { a.SetAddress(174); }},
      {120, [](TOkv33042SeriesAdapter& a) { a.SetAddress(120120); }},
      {238, [](TOkv33042SeriesAdapter& a) { a.SetAddress(238); }},
      {248, [](TOkv33042SeriesAdapter& a) {
         a.SetAddress(248);
         dynamic_cast<TPulsarTeploBase&>(a).SetVersion(2);
       }},
      {250, [](TOkv33042SeriesAdapter& a) {
         auto& arch = dynamic_cast<TPulsarTeploArch&>(a);
         // 87654321 is 0x05397FB1, so all four bytes carry data and differ from each other.
         arch.SetAddress(87654321);
         arch.SetVersion(0);
         arch.SetArchiveType(1);
         arch.SetRecordLimit(true);
       }},
      {228, [](TOkv33042SeriesAdapter& a) { a.SetAddress(16); }},
      {247, [](TOkv33042SeriesAdapter& a) { a.SetAddress(247); }},
  };
  ExpectLKXFamilyRoundTrip(cases);
}

TEST(PulsarOwenBases, HeatArchiveSizesItsBaseFromItsOwnDepth) {
  TOkv33042LKXEprom e;
  auto arch = CreateAdapterOfType(250, &e);
  ASSERT_TRUE(arch);
  arch->Parameters[2].Selected = 1;  // Энергия, 5 bytes
  arch->Parameters[14].Selected = 1;  // Секунда, 1 byte
  auto water = CreateAdapterOfType(170, &e);
  water->Parameters[3].Selected = 1;  // Объем 1, 7 bytes
  // Both sizes are taken here because the pointers are moved into the configuration below and are
  // null afterwards.
  const int archSize = arch->DataSize(true);
  const int waterSize = water->DataSize(true);
  ASSERT_EQ(archSize, 6);
  ASSERT_EQ(waterSize, 7);
  e.Adapters.push_back(std::move(arch));
  e.Adapters.push_back(std::move(water));
  // The count is set by hand to match the two adapters just added.
  e.AdapterCount = 2;

  TDatabaseDesc& base = e.Bases[1];
  base.DatabaseType = kBaseArchive;
  base.DateFieldCount = 4;
  base.MaxRecords = 10;
  base.MaxAdapters = 8;
  // Bit 0 stands for the adapter at index 0, the heat archive, so the water meter is left out at
  // first.
  base.AdapterMask[0] = 0b01;
  // The count comes from the archive adapter and not from MaxRecords, which is only 10.
  EXPECT_EQ(e.GetBaseRecordCount(1, 0), 1488);
  // 11 bytes a record, of which 6 are the selected parameters: 11 * 1488 = 16368.
  EXPECT_EQ(e.GetBaseMemorySize(1), int64_t{4 + 1 + 6} * 1488);
  base.AdapterMask[0] = 0b11;
  // The water meter adds 12 * 10 = 120 bytes, giving 16488.
  EXPECT_EQ(e.GetBaseMemorySize(1), int64_t{4 + 1 + 6} * 1488 + int64_t{4 + 1 + 7} * 10)
      << "a water meter is no archive: the base's own record count";
}

}  // namespace
