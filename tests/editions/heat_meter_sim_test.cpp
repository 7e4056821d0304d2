// Heat meters I in a whole LKX configuration written to and read back from the
// simulated controller: Multical, Vzljot, VTE and VG-1.
#include "adapters/vg1_adapters.h"
#include "adapters/vte_adapters.h"
#include "adapters/vzljot_adapters.h"
#include "lkx_family_round_trip.h"

namespace {

// Runs a table of adapter type codes through one shared round trip. Each row pairs a code with an
// optional setter, which edits the adapter through the common base class or, after a cast, through
// its own; nullptr adds no edits. The test body asserts nothing itself: the helper it ends with
// does the checking.
TEST(HeatMeterCycle, EveryCodeComesBackWithItsSettingsSelectionAndCaption) {
  const TFamilyAdapterCase cases[] = {
      {7, [](TOkv33042SeriesAdapter& a) {
         // Three different values, so settings that changed places would not match; the first two
         // also need more than 16 bits.
         a.SetSettingValue(0, 123456);
         a.SetSettingValue(1, 654321);
         a.SetSettingValue(2, 1234);
         a.SetAddress(5);
       }},
      {8, [](TOkv33042SeriesAdapter& a) { a.SetSettingValue(0, 42); }},
      {9, [](TOkv33042SeriesAdapter& a) { a.SetAddress(9); }},
      {31, [](TOkv33042SeriesAdapter& a) { a.SetAddress(255); }},  // read over RS232
      {33, [](TOkv33042SeriesAdapter& a) { a.SetSettingValue(2, 9999); }},
      {81, [](TOkv33042SeriesAdapter& a) { a.SetSettingValue(1, 777); }},
      {99, [](TOkv33042SeriesAdapter& a) { a.SetAddress(4660); }},
      {110, [](TOkv33042SeriesAdapter& a) { a.SetAddress(65535); }},
      {124, [](TOkv33042SeriesAdapter& a) { dynamic_cast<TTSRV024&>(a).SetSystemNumber(2); }},
      {130, [](TOkv33042SeriesAdapter& a) { a.SetAddress(17); }},
      {131, nullptr},
      {152, [](TOkv33042SeriesAdapter& a) {
         // 300 is 0x012C, so an address cut to one byte would come back as 44.
         a.SetAddress(300);
         // A cast to a reference throws std::bad_cast on a mismatch, so the row also ties code 152
         // to this class.
         dynamic_cast<TVTEBase&>(a).SetDeviceType(0xEB);
       }},
      {175, nullptr},
      {205, [](TOkv33042SeriesAdapter& a) {
         // The same 0x2001 that row 207 takes as its own address.
         dynamic_cast<TCVG1&>(a).SetConcentratorAddress(0x2001);
         a.SetAddress(513);
       }},
      {206, [](TOkv33042SeriesAdapter& a) {
         dynamic_cast<TCVG1&>(a).SetConcentratorAddress(0x2001);
         a.SetAddress(514);
       }},
      {207, [](TOkv33042SeriesAdapter& a) {
         a.SetAddress(0x2001);
         // Four different bytes with the top bit set: swapped byte order or a signed 32-bit limit
         // would change the value.
         dynamic_cast<TCVG1Concentrator&>(a).SetPassword(0xA1B2C3D4);
       }},
      {212, [](TOkv33042SeriesAdapter& a) { a.SetAddress(3); }},
      {219, [](TOkv33042SeriesAdapter& a) { a.SetAddress(1); }},
      {220, [](TOkv33042SeriesAdapter& a) { a.SetAddress(2); }},
      {221, [](TOkv33042SeriesAdapter& a) { a.SetAddress(3); }},
  };
  ExpectLKXFamilyRoundTrip(cases);
}

}  // namespace
