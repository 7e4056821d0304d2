// Heat meters II in a whole LKX configuration written to and read back from
// the simulated controller: Malahit, VTD, Dymetic, TERM-02, ECL, KSUB-40,
// US800, the heating-system controller, TMK-N, SF-UPC and TV7.
#include "adapters/sf_upc_adapters.h"
#include "adapters/tv7_adapters.h"
#include "adapters/us800_adapters.h"
#include "lkx_family_round_trip.h"

namespace {

TEST(HeatMeterIICycle, EveryCodeComesBackWithItsSettingsSelectionAndCaption) {
  const TFamilyAdapterCase cases[] = {
      {28, nullptr},
      {34, [](TOkv33042SeriesAdapter& a) { a.SetAddress(65535); }},
      {53, nullptr},
      {71, [](TOkv33042SeriesAdapter& a) { a.SetAddress(258); }},
      // A stored channel is the record's, not the constructor's 6.
      {76, [](TOkv33042SeriesAdapter& a) { a.Channel = 2; }},
      {109, nullptr},
      {117, [](TOkv33042SeriesAdapter& a) { dynamic_cast<TUS800&>(a).SetUnitWeight(0.25); }},
      {191, nullptr},
      {204, nullptr},
      {218, [](TOkv33042SeriesAdapter& a) {
         auto& sf = dynamic_cast<TSafitSF_UPC&>(a);
         sf.SetGroupNumber(3);
         sf.SetDeviceType(7);
       }},
      {231, [](TOkv33042SeriesAdapter& a) { dynamic_cast<TTermotronicBase&>(a).SetSystemNumber(1); }},
      {232, [](TOkv33042SeriesAdapter& a) {
         auto& arch = dynamic_cast<TTermotronicArch&>(a);
         arch.SetSystemNumber(1);
         arch.SetArchivePeriod(2);
       }},
      {233, nullptr},
  };
  ExpectLKXFamilyRoundTrip(cases);
}

}  // namespace
