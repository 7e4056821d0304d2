// Гран-Электро, СЭТ-4ТМ2-Q2, СОЭ-04-К, the СЭБ-2А and Гамма day archives, МИР
// С-03, Пума-103, Отан, РиМ МКС, ЭСО Бетар, Миртек, Нева-MT, Милур-104,
// Арбитр-Т and Lumetra EE-1 in a whole LKX configuration written to, verified
// in and read back from the simulated controller.
#include "adapters/betar_mirtek_adapters.h"
#include "adapters/gamma_bars_rim_adapters.h"
#include "adapters/gran_electro_adapters.h"
#include "adapters/milur_arbitr_adapters.h"
#include "adapters/mir_puma_adapters.h"
#include "adapters/neva_mt_adapters.h"
#include "adapters/otan_rim_mks_adapters.h"
#include "adapters/psc_adapters.h"
#include "adapters/set4tm_adapters.h"
#include "adapters/single_meter_adapters.h"
#include "lkx_family_round_trip.h"

namespace {

// Holds one table of meter adapter cases, each pairing a type code with a callback that changes
// settings on an adapter, and passes it to the shared LKX round trip. A callback gets the series
// base class: the address is set through it directly, while passwords, levels and flags need a
// cast to the concrete class. The cast is to a reference, so a code that yields an adapter of
// another class throws std::bad_cast instead of skipping the edit.
TEST(OtherMeterCycle, EveryCodeComesBackWithItsAddressPasswordAndOptions) {
  const TFamilyAdapterCase cases[] = {
      {89, [](TOkv33042SeriesAdapter& a) { dynamic_cast<TGranElectroBase&>(a).SetPassword("ABCDEF0123456789"); }},
      {90, [](TOkv33042SeriesAdapter& a) { dynamic_cast<TGranElectroBase&>(a).SetTimeCorrection(false); }},
      {91, [](TOkv33042SeriesAdapter& a) { a.SetAddress(91); }},
      {118, [](TOkv33042SeriesAdapter& a) { dynamic_cast<TGranElectroHH&>(a).SetRecordLimit(true); }},
      {132, [](TOkv33042SeriesAdapter& a) {
         a.SetAddress(132);
         dynamic_cast<TSETBaseAdapter&>(a).SetPassword("000000");
       }},
      {161, [](TOkv33042SeriesAdapter& a) {
         // Needs three bytes, and they all differ (FE, DC, BA), so a lost or swapped byte changes
         // the address.
         a.SetAddress(0xFEDCBA);
         dynamic_cast<TSET3&>(a).SetPassword(0x01020304);
       }},
      {167, [](TOkv33042SeriesAdapter& a) { a.SetAddress(167); }},
      {190, [](TOkv33042SeriesAdapter& a) {
         // 190190 is 0x2E6EE, which does not fit in 16 bits.
         a.SetAddress(190190);
         dynamic_cast<TGamma3&>(a).SetPassword(0xCAFE);
       }},
      {140, [](TOkv33042SeriesAdapter& a) {
         dynamic_cast<TMirC03Base&>(a).SetPassword("1A");
         dynamic_cast<TMirC03Base&>(a).SetPasswordLevel(1);
       }},
      {141, [](TOkv33042SeriesAdapter& a) { a.SetAddress(141); }},
      {148, [](TOkv33042SeriesAdapter& a) { dynamic_cast<TPuma103&>(a).SetPassword("ABC"); }},
      {151, [](TOkv33042SeriesAdapter& a) {
         // One cast serves several setters, and the reference still names the adapter that was
         // passed in, so the edits land on the same object.
         auto& o = dynamic_cast<TOtan&>(a);
         o.SetAccessLevel(3);
         o.SetPassword("12");
         o.SetRequestLength(128);
       }},
      {159, [](TOkv33042SeriesAdapter& a) {
         auto& r = dynamic_cast<TRIM_MKS&>(a);
         // Above 65535 on purpose of range: cut to 16 bits, this address would come back as 4464.
         r.SetAddress(70000);
         r.SetTypeCode(5);
         r.SetTariff(2);
         r.SetValueType(6);
         r.SetPhase(2);
         r.SetPassword("123456789ABC");
       }},
      {187, [](TOkv33042SeriesAdapter& a) {
         // The largest unsigned 16-bit value; read as signed 16-bit it would turn into -1.
         a.SetAddress(65535);
         dynamic_cast<TBetarESO&>(a).SetPassword(1000);
       }},
      {208, [](TOkv33042SeriesAdapter& a) {
         a.SetAddress(208);
         // All 32 bits are set, so a narrower or signed step on the way would show as a different
         // value.
         dynamic_cast<TMirtekAR&>(a).SetPassword(0xFFFFFFFF);
       }},
      {209, [](TOkv33042SeriesAdapter& a) { a.SetAddress(4096); }},
      {189, [](TOkv33042SeriesAdapter& a) {
         auto& n = dynamic_cast<TNevaMTBase&>(a);
         n.SetAddress(1234);
         n.SetPassword("abc");
         n.SetSendPassword(false);
       }},
      {237, [](TOkv33042SeriesAdapter& a) { dynamic_cast<TNevaMTBase&>(a).SetSerialNumber("12AB5678"); }},
      {199, [](TOkv33042SeriesAdapter& a) {
         dynamic_cast<TMilur104&>(a).SetPassword("1A2B");
         dynamic_cast<TMilur104&>(a).SetPasswordLevel(1);
       }},
      {200, [](TOkv33042SeriesAdapter& a) {
         auto& t = dynamic_cast<TArbitrT&>(a);
         // In hex this is 0x12345678: four different bytes, so a change of byte order is visible.
         t.SetAddress(305419896);
         t.SetIdType(1);
         t.SetAccessLevel(1);
         t.SetPassword("0123456789ABCDEF");
       }},
      {201, [](TOkv33042SeriesAdapter& a) { a.SetAddress(201); }},
      {202, [](TOkv33042SeriesAdapter& a) { dynamic_cast<TMilur104&>(a).SetPasswordLevel(2); }},
      {203, [](TOkv33042SeriesAdapter& a) { dynamic_cast<TMilur104Srezy&>(a).SetRecordLimit(true); }},
      {261, [](TOkv33042SeriesAdapter& a) { a.SetAddress(247); }},
  };
  ExpectLKXFamilyRoundTrip(cases);
}

}  // namespace
