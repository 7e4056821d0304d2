// The module families in a whole LKX configuration written to and read back
// from the simulated controller: discrete I/O, analog and temperature, KVR
// counters, outside input modules and the GPS receiver. Codes 255 and 258
// travel as 253 with their sub-driver digit.
#include "adapters/analog_module_adapters.h"
#include "adapters/discrete_io_adapters.h"
#include "adapters/kvr_counter_adapters.h"
#include "adapters/older_instrument_adapters.h"
#include "adapters/outside_module_adapters.h"
#include "lkx_family_round_trip.h"

namespace {

// A dynamic_cast to a reference throws std::bad_cast when the adapter is of another class, so a
// wrong class behind a code ends the test there instead of letting an edit or check run on the
// wrong fields.
template <class T>
T& As(TOkv33042SeriesAdapter& a) {
  return dynamic_cast<T&>(a);
}
// The overload for the Check lambdas, which receive the adapter read back as a const reference.
template <class T>
const T& As(const TOkv33042SeriesAdapter& a) {
  return dynamic_cast<const T&>(a);
}

TEST(ModuleCycle, EveryCodeComesBackWithItsSettingsSelectionAndCaption) {
  // A row's position matters as well as its code: before the edit runs, the harness derives the
  // channel (i % 3), the selected rows, the clock sync flag and the archive depth from the index.
  // A row with a null edit therefore still carries values of its own, and inserting a row shifts
  // those of the rows after it. The lambdas capture nothing, because the table holds plain
  // function pointers.
  const TFamilyAdapterCase cases[] = {
      {19, nullptr},
      {20, [](TOkv33042SeriesAdapter& a) { As<TRO1>(a).SetBufferAddress(0x1100); },
       [](const TOkv33042SeriesAdapter& a) { EXPECT_EQ(As<TRO1>(a).GetBufferAddress(), 0x1100u); }},
      {26, nullptr},
      {35, [](TOkv33042SeriesAdapter& a) {
         // A negative threshold beside a positive one shows that the sign survives the trip and
         // that the two values are not exchanged.
         As<TMZQ_TAdapter>(a).SetLowThreshold(-5);
         As<TMZQ_TAdapter>(a).SetHighThreshold(40);
       },
       [](const TOkv33042SeriesAdapter& a) {
         EXPECT_EQ(As<TMZQ_TAdapter>(a).GetLowThreshold(), -5);
         EXPECT_EQ(As<TMZQ_TAdapter>(a).GetHighThreshold(), 40);
       }},
      {36, [](TOkv33042SeriesAdapter& a) { As<TMZQ_DIAdapter>(a).SetMask(0x0F); },
       [](const TOkv33042SeriesAdapter& a) { EXPECT_EQ(As<TMZQ_DIAdapter>(a).GetMask(), 0x0F); }},
      {39, [](TOkv33042SeriesAdapter& a) {
         As<TMZQ_DOAdapter>(a).SetMask(0x81);
         As<TMZQ_DOAdapter>(a).SetBufferAddress(0x1010);
       },
       [](const TOkv33042SeriesAdapter& a) {
         EXPECT_EQ(As<TMZQ_DOAdapter>(a).GetMask(), 0x81);
         EXPECT_EQ(As<TMZQ_DOAdapter>(a).GetBufferAddress(), 0x1010);
       }},
      {61, [](TOkv33042SeriesAdapter& a) { ASSERT_TRUE(SetSerialNumber(a, 77)); },
       [](const TOkv33042SeriesAdapter& a) { EXPECT_EQ(GetSerialNumber(a), 77); }},
      {68, [](TOkv33042SeriesAdapter& a) { ASSERT_TRUE(As<TKVR8_2Adapter>(a).SetSerialNumber(4321)); },
       [](const TOkv33042SeriesAdapter& a) { EXPECT_EQ(As<TKVR8_2Adapter>(a).GetSerialNumber(), 4321); }},
      {72, nullptr},
      {85, [](TOkv33042SeriesAdapter& a) {
         auto& d = As<TMZQ_DIO16>(a);
         // The outermost bits, 15 and 0, show that both ends of the 16-bit mask are kept.
         d.SetOutputMask(0x8001);
         d.SetTriggerMask(0x0006);
         d.SetTriggerTimeout(4);
         d.SetUsedMask(0xFFFF);
         d.SetInversionMask(0x0100);
       },
       [](const TOkv33042SeriesAdapter& a) {
         const auto& d = As<TMZQ_DIO16>(a);
         EXPECT_EQ(d.GetOutputMask(), 0x8001);
         // The edit sets no buffer address, so 0x2000 is what the adapter carries without a call
         // to SetBufferAddress; the row with code 113 covers an address that is set.
         EXPECT_EQ(d.GetBufferAddress(), 0x2000);
         EXPECT_EQ(d.GetTriggerTimeout(), 4);
         EXPECT_EQ(d.GetInversionMask(), 0x0100);
       }},
      {88, [](TOkv33042SeriesAdapter& a) {
         auto& g = As<TGPS_NMEA>(a);
         g.SetTimeZone(5);
         g.SetReadOnRequest(true);
         g.SetReceiverType(0);
         g.SetSaveToLog(true);
       },
       [](const TOkv33042SeriesAdapter& a) {
         const auto& g = As<TGPS_NMEA>(a);
         EXPECT_EQ(g.GetTimeZone(), 5);
         EXPECT_TRUE(g.GetReadOnRequest());
         EXPECT_EQ(g.GetReceiverType(), 0);
         EXPECT_TRUE(g.GetSaveToLog());
       }},
      {98, nullptr},
      {101, nullptr},
      {102, nullptr},
      {113, [](TOkv33042SeriesAdapter& a) { As<TMZQ_DIO16>(a).SetBufferAddress(0x3000); },
       [](const TOkv33042SeriesAdapter& a) { EXPECT_EQ(As<TMZQ_DIO16>(a).GetBufferAddress(), 0x3000); }},
      {115, nullptr},
      {116, nullptr},
      {125, [](TOkv33042SeriesAdapter& a) { As<TMZQ_CTArch>(a).SetRecordLimit(true); },
       [](const TOkv33042SeriesAdapter& a) {
         EXPECT_TRUE(As<TMZQ_CTArch>(a).GetRecordLimit());
         // The harness gives an archive adapter a depth of 100 + i before the edit. This row has
         // index 17, so 117 is sent; the lower bound keeps the check valid if the row moves.
         EXPECT_GE(a.GetArchiveDepth(), 100);
       }},
      {133, nullptr},
      {156, nullptr},
      {157, nullptr},
      {210, [](TOkv33042SeriesAdapter& a) {
         auto& d = As<TAdam4000>(a);
         d.SetChannelCount(5);
         d.SetDataFormat(3);
         d.SetUseChecksum(true);
       },
       [](const TOkv33042SeriesAdapter& a) {
         const auto& d = As<TAdam4000>(a);
         EXPECT_EQ(d.GetChannelCount(), 5);
         EXPECT_EQ(d.GetDataFormat(), 3);
         EXPECT_TRUE(d.GetUseChecksum());
       }},
      {230, [](TOkv33042SeriesAdapter& a) {
         auto& d = As<TKVR8_2DIAdapter>(a);
         // Three different values, so that a mask read from another mask's place is noticed.
         d.SetInputMask(0xF0);
         d.SetInversionMask(0x11);
         d.SetStatusBitMask(0x02);
       },
       [](const TOkv33042SeriesAdapter& a) {
         const auto& d = As<TKVR8_2DIAdapter>(a);
         EXPECT_EQ(d.GetInputMask(), 0xF0);
         EXPECT_EQ(d.GetInversionMask(), 0x11);
         EXPECT_EQ(d.GetStatusBitMask(), 0x02);
       }},
      {255, [](TOkv33042SeriesAdapter& a) {
         // 300 does not fit in one byte, so an address cut to its low byte would come back as 44.
         a.SetAddress(300);
         // Four different bytes, so a changed byte order would show.
         As<TKVR_U>(a).SetPassword(0x11223344);
       },
       [](const TOkv33042SeriesAdapter& a) {
         EXPECT_EQ(a.GetAddress(), 300u);
         EXPECT_EQ(As<TKVR_U>(a).GetPassword(), 0x11223344u);
         // The harness updates the caption after the edit, so it must name the new address.
         EXPECT_EQ(a.Caption(), "ОКВ 3304.5 KVR U №300");
       }},
      {258, [](TOkv33042SeriesAdapter& a) {
         // The set bits straddle the byte boundary: losing or swapping a byte changes the value.
         As<TDI_NL16>(a).SetMask(0x0FF0);
         As<TDI_NL16>(a).SetUseChecksum(true);
       },
       [](const TOkv33042SeriesAdapter& a) {
         EXPECT_EQ(As<TDI_NL16>(a).GetMask(), 0x0FF0);
         EXPECT_TRUE(As<TDI_NL16>(a).GetUseChecksum());
       }},
  };
  ExpectLKXFamilyRoundTrip(cases);
}

}  // namespace
