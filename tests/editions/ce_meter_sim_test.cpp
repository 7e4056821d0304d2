// The ЦЭ6823 line, CE102 and every CE30X reader in a whole LKX configuration
// written to and read back from the simulated controller.
#include "adapters/ce304_archive_adapters.h"
#include "adapters/ce_archive_adapters.h"
#include "lkx_family_round_trip.h"

namespace {

// The reference form of dynamic_cast throws std::bad_cast when the adapter created for a code is
// of another class, so a code bound to the wrong class fails the test instead of being edited
// through a wrong type.
TC6823Adapter& CE(TOkv33042SeriesAdapter& a) { return dynamic_cast<TC6823Adapter&>(a); }
TCE30X_Base& CE30X(TOkv33042SeriesAdapter& a) { return dynamic_cast<TCE30X_Base&>(a); }

// Each row pairs an adapter type code with an edit made through the setters; nullptr, as for code
// 145, means the adapter has no edit. The edits vary from row to row, so that settings of
// neighbouring adapters differ.
TEST(CEMeterCycle, EveryCodeComesBackWithItsSerialNumberPasswordAndOptions) {
  const TFamilyAdapterCase cases[] = {
      {14, [](TOkv33042SeriesAdapter& a) {
         // The serial number is text: its two leading zeros would be lost if it passed through an
         // integer.
         CE(a).SetSerialNumber("00123456");
         // Cyrillic letters lie outside ASCII, unlike the digits that code 23 uses as its
         // password.
         CE(a).SetPassword("Пароль");
         CE(a).SetTwoDirections(false);
       }},
      {15, [](TOkv33042SeriesAdapter& a) { a.SetAddress(98765432); }},
      {16, [](TOkv33042SeriesAdapter& a) { CE(a).SetTimeCorrection(false); }},
      {23, [](TOkv33042SeriesAdapter& a) { CE(a).SetPassword("12345678"); }},
      {38, [](TOkv33042SeriesAdapter& a) {
         a.SetAddress(77);
         dynamic_cast<TC6827M1Adapter&>(a).SetPassword(201);
         dynamic_cast<TC6827M1Adapter&>(a).SetVersion6(true);
       }},
      {51, [](TOkv33042SeriesAdapter& a) { a.SetAddress(250); }},
      {92, [](TOkv33042SeriesAdapter& a) {
         a.SetAddress(65525);
         // Four different bytes with the top bit set: a swapped byte, a cut to 16 bits or a signed
         // reading would all change the value.
         dynamic_cast<TCE102&>(a).SetPassword(0xA1B2C3D4);
         dynamic_cast<TCE102&>(a).SetFourTariffs(true);
       }},
      {93, [](TOkv33042SeriesAdapter& a) {
         a.SetAddress(303);
         CE30X(a).SetPasswordSend(true);
       }},
      {94, [](TOkv33042SeriesAdapter& a) { a.SetAddress(3041); }},
      {95, [](TOkv33042SeriesAdapter& a) { a.SetAddress(3042); }},
      {96, [](TOkv33042SeriesAdapter& a) { a.SetAddress(3043); }},
      {97, [](TOkv33042SeriesAdapter& a) { CE(a).SetSerialNumber("A301"); }},
      {142, [](TOkv33042SeriesAdapter& a) {
         a.SetAddress(1);
         CE30X(a).SetSkipDates(true);
       }},
      {143, [](TOkv33042SeriesAdapter& a) {
         // Both flags are set on one adapter, so the second setter must leave the first flag in
         // place.
         CE30X(a).SetRecordLimit(true);
         CE30X(a).SetSkipEmptyRecords(true);
       }},
      {144, [](TOkv33042SeriesAdapter& a) { CE(a).SetPassword("abc"); }},
      {145, nullptr},
      {146, [](TOkv33042SeriesAdapter& a) { CE30X(a).SetRecordLimit(true); }},
      {147, [](TOkv33042SeriesAdapter& a) { a.SetAddress(12345678); }},
      {160, [](TOkv33042SeriesAdapter& a) { a.SetAddress(6827); }},
      {178, [](TOkv33042SeriesAdapter& a) { CE(a).SetTwoDirections(false); }},
      {183, [](TOkv33042SeriesAdapter& a) { dynamic_cast<TCE30XLog&>(a).SetLogType(9); }},
      {184, [](TOkv33042SeriesAdapter& a) { dynamic_cast<TCE304Arch_Base&>(a).SetChannel(4); }},
      {185, [](TOkv33042SeriesAdapter& a) { dynamic_cast<TCE304Arch_Base&>(a).SetChannel(5); }},
      {186, [](TOkv33042SeriesAdapter& a) {
         // 15 is 1111 in binary, so all of the low four bits must survive; codes 184 and 185 use 4
         // and 5.
         dynamic_cast<TCE304Arch_Base&>(a).SetChannel(15);
         CE30X(a).SetRecordLimit(true);
       }},
      {192, nullptr},
      {193, [](TOkv33042SeriesAdapter& a) { a.SetAddress(193); }},
      {194, nullptr},
      {195, [](TOkv33042SeriesAdapter& a) { CE30X(a).SetShortRead(true); }},
      {196, nullptr},
      {197, [](TOkv33042SeriesAdapter& a) { CE30X(a).SetShortRead(true); }},
      {198, [](TOkv33042SeriesAdapter& a) { a.SetAddress(198); }},
      {239, [](TOkv33042SeriesAdapter& a) { CE30X(a).SetPasswordSend(true); }},
      {240, [](TOkv33042SeriesAdapter& a) { a.SetAddress(240); }},
      {241, nullptr},
  };
  ExpectLKXFamilyRoundTrip(cases);
}

}  // namespace
