// Гамма, МС1000, Барс, РиМ, CE208, ЦЭ2726А/ЦЭ2727А, CE102R5.1, CE301M,
// ISKRAEMECO ME163, СЭЭО and СЭА meters in a whole LKX configuration written
// to, verified in and read back from the simulated controller.
#include "adapters/ce208_adapters.h"
#include "adapters/ce2726_adapters.h"
#include "adapters/ceeo_cea_adapters.h"
#include "adapters/gamma_bars_rim_adapters.h"
#include "adapters/iskra_adapters.h"
#include "lkx_family_round_trip.h"

namespace {

// The values are picked for the width of each field: most fill their top byte or exceed the next
// smaller integer type, so a field cut short on the way would come back changed.
TEST(FurtherCEMeterCycle, EveryCodeComesBackWithItsAddressPasswordAndOptions) {
  const TFamilyAdapterCase cases[] = {
      {105, [](TOkv33042SeriesAdapter& a) {
         a.SetAddress(0xABCDEF);
         dynamic_cast<TGamma3&>(a).SetPassword(0x12345678);
       }},
      {119, [](TOkv33042SeriesAdapter& a) { a.SetAddress(119); }},
      {106, [](TOkv33042SeriesAdapter& a) {
         auto& m = dynamic_cast<TMS1000&>(a);
         // 987654321098 needs 40 bits, so an identifier kept in 32 bits would not come back.
         m.SetIdentifier(987654321098);
         // All 64 bits are in use and the top one is set; the value does not fit a signed 64-bit
         // integer.
         m.SetPassword(0xFEDCBA9876543210);
         m.SetClosedPassword(true);
       }},
      {107, [](TOkv33042SeriesAdapter& a) {
         a.SetAddress(999999);
         dynamic_cast<TBars&>(a).SetPassword(0xABCDEF);
       }},
      {126, [](TOkv33042SeriesAdapter& a) { a.SetAddress(0xFFFFFF); }},
      {108, [](TOkv33042SeriesAdapter& a) {
         // Here r and a are the same adapter: the address is set through the base class, the rest
         // through TRimLK.
         auto& r = dynamic_cast<TRimLK&>(a);
         a.SetAddress(200);
         r.SetPassword(0xA1A2A3A4A5A6);
         r.SetRetranslatorCount(3);
         // The group, retranslator and converter addresses are 4, 5 and 6, so that two of them
         // exchanged in the record would show.
         r.SetGroupAddress(4);
         r.SetRetranslatorAddress(5);
         r.SetPhase(3);
         r.SetDataType(1);
         r.SetConverterAddress(6);
       }},
      {134, [](TOkv33042SeriesAdapter& a) { a.SetAddress(301); }},
      {135, [](TOkv33042SeriesAdapter& a) { dynamic_cast<TISKRABase&>(a).SetAddressText("12345678901234"); }},
      {137, [](TOkv33042SeriesAdapter& a) {
         // Two characters, against the fourteen digits of code 135: a short address must come back
         // without padding.
         dynamic_cast<TCEEO&>(a).SetAddressText("42");
         dynamic_cast<TCEEO&>(a).SetStartSpeed(true);
       }},
      {138, [](TOkv33042SeriesAdapter& a) { dynamic_cast<TCEA_102&>(a).SetPassword(0xFFFFFF); }},
      {139, [](TOkv33042SeriesAdapter& a) { dynamic_cast<TCEA_102&>(a).SetPassword(777); }},
      {177, [](TOkv33042SeriesAdapter& a) {
         auto& c = dynamic_cast<TCE208Base&>(a);
         // A 48-bit address; the password after it takes 24 bits. Level 0 here is paired with
         // level 1 at code 182.
         c.SetNetAddress(0x123456789012);
         c.SetPassword(0x654321);
         c.SetPasswordLevel(0);
       }},
      {179, [](TOkv33042SeriesAdapter& a) { dynamic_cast<TCE208Log&>(a).SetLogType(2); }},
      {180, [](TOkv33042SeriesAdapter& a) { dynamic_cast<TCE208Month&>(a).SetShortRead(true); }},
      {181, [](TOkv33042SeriesAdapter& a) {
         a.SetAddress(181);
         dynamic_cast<TCE208Base&>(a).SetRecordLimit(false);
       }},
      {182, [](TOkv33042SeriesAdapter& a) { dynamic_cast<TCE208Base&>(a).SetPasswordLevel(1); }},
      {256, [](TOkv33042SeriesAdapter& a) {
         // 70000 is above 65535, so 16 bits are not enough. Code 257 goes on to 4000000000, above
         // the signed 32-bit maximum of 2147483647.
         a.SetAddress(70000);
         dynamic_cast<TCE2726&>(a).SetPassword(123456);
         dynamic_cast<TCE2726&>(a).SetTimeCorrection(true);
       }},
      {257, [](TOkv33042SeriesAdapter& a) { a.SetAddress(4000000000u); }},
      {262, [](TOkv33042SeriesAdapter& a) {
         a.SetAddress(65525);
         dynamic_cast<TCE102R5_1&>(a).SetPassword(0xDEADBEEF);
       }},
  };
  ExpectLKXFamilyRoundTrip(cases);
}

}  // namespace
