// Heat meters III in a whole LKX configuration written to and read back from
// the simulated controller (Elf, Magika, ОКВ 3304.5 ZHP, STU-1, SonoSelect,
// Пульс СТК), and an archive base sized by a ZHP hourly archive's depth.
#include "adapters/elf_adapters.h"
#include "adapters/magika_adapters.h"
#include "adapters/stu1_adapters.h"
#include "adapters/zhr_adapters.h"
#include "lkx_family_round_trip.h"

namespace {

void SecondaryAddress(TOkv33042SeriesAdapter& a, uint32_t serial) {
  auto& mbus = dynamic_cast<TMBusSecondaryAddressAdapter&>(a);
  mbus.SetSecondaryAddressing(true);
  mbus.SetSerialNumber(serial);
  mbus.SetManufacturerCode(0x2C2D);
}

TEST(HeatMeterIIICycle, EveryCodeComesBackWithItsSettingsSelectionAndCaption) {
  const TFamilyAdapterCase cases[] = {
      {153, [](TOkv33042SeriesAdapter& a) { EXPECT_TRUE(dynamic_cast<TMagikaD2&>(a).SetIdentifier("Щит 1")); }},
      {154, [](TOkv33042SeriesAdapter& a) {
         auto& m = dynamic_cast<TMagika232&>(a);
         m.SetSystemNumber(2);
         m.SetPipeNumber(4, 9);
       }},
      // Known by its identification number, which the caption shows.
      {162, [](TOkv33042SeriesAdapter& a) { SecondaryAddress(a, 12345678); }},
      {163, [](TOkv33042SeriesAdapter& a) { SecondaryAddress(a, 87654321); }},
      {164, [](TOkv33042SeriesAdapter& a) {
         auto& elf = dynamic_cast<TElfCircle12&>(a);
         elf.SetCycle(1);
         elf.SetMeterInterface(1);
         elf.SetBreakLength(500);
       }},
      {165, [](TOkv33042SeriesAdapter& a) { dynamic_cast<TElfCircle12&>(a).SetCycle(1); }},
      {223, [](TOkv33042SeriesAdapter& a) {
         auto& zhr = dynamic_cast<TOkvZHRBase&>(a);
         zhr.SetInletNumber(2);
         zhr.SetPassword(0xA1B2C3D4);
       }},
      {224, [](TOkv33042SeriesAdapter& a) { dynamic_cast<TOkvZHRBase&>(a).SetRecordLimit(true); }},
      {225, nullptr},
      {226, nullptr},
      {227, [](TOkv33042SeriesAdapter& a) { dynamic_cast<TOkvZHRBase&>(a).SetRecordLimit(true); }},
      {242, nullptr},
      {243, [](TOkv33042SeriesAdapter& a) { dynamic_cast<TSTU1Arch&>(a).SetArchiveType(3); }},
      {244, [](TOkv33042SeriesAdapter& a) { SecondaryAddress(a, 11223344); }},
      // Travels as type 253 with its digit in settings byte 0.
      {254, [](TOkv33042SeriesAdapter& a) { SecondaryAddress(a, 55667788); }},
  };
  ExpectLKXFamilyRoundTrip(cases);
}

TEST(HeatMeterIIIBase, AnArchiveBaseHoldsTheHourlyArchiveToItsDepth) {
  TOkv33042LKXEprom e;
  e.Adapters.push_back(CreateAdapterOfType(224, &e));
  e.Adapters.push_back(CreateAdapterOfType(223, &e));
  e.AdapterCount = 2;
  TOkv33042SeriesAdapter& hour = *e.GetSeriesAdapter(0);
  TOkv33042SeriesAdapter& current = *e.GetSeriesAdapter(1);
  ASSERT_EQ(hour.GetArchiveDepth(), 960);
  hour.Parameters[4].Selected = 1;  // the energy, with the record index selected from the start
  current.Parameters[9].Selected = 1;
  ASSERT_EQ(hour.DataSize(true), 2 + 4);
  ASSERT_EQ(current.DataSize(true), 4);

  TDatabaseDesc& base = e.Bases[1];
  base.DatabaseType = kBaseArchive;
  base.DateFieldCount = 4;
  base.MaxRecords = 10;
  base.MaxAdapters = 8;
  base.AdapterMask[0] = 0b01;
  EXPECT_EQ(e.GetBaseMemorySize(1), (4 + 1 + 6) * 960);
  // A current-values adapter in the same base takes the base's own record count.
  base.AdapterMask[0] = 0b11;
  EXPECT_EQ(e.GetBaseMemorySize(1), (4 + 1 + 6) * 960 + (4 + 1 + 4) * 10);
  hour.SetArchiveDepth(24);
  EXPECT_EQ(e.GetBaseMemorySize(1), (4 + 1 + 6) * 24 + (4 + 1 + 4) * 10) << "the depth as edited";
}

}  // namespace
