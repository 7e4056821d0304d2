// Module families: discrete I/O, analog and temperature, KVR counters,
// outside input modules and the GPS receiver.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "adapters/adapter_registry.h"
#include "adapters/analog_module_adapters.h"
#include "adapters/discrete_io_adapters.h"
#include "adapters/kvr_counter_adapters.h"
#include "adapters/meter_passwords.h"
#include "adapters/older_instrument_adapters.h"
#include "adapters/outside_module_adapters.h"
#include "mercury_test_support.h"

namespace {

TEST(ModuleAdapters, EveryCodeIsDescribedWithItsRowsArchiveFlagAndMaskWidth) {
  // What a registry code must give. `rows` is used twice: as the expected row count and to find
  // the last row for the mask check.
  struct Case {
    int code;
    int rows;
    bool archive;
  };
  const Case cases[] = {
      {19, 1, false},  {20, 1, false},  {26, 4, false},   {35, 2, false},  {36, 4, false},
      {39, 1, false},  {61, 2, false},  {68, 17, false},  {72, 33, false}, {85, 4, false},
      {88, 8, false},  {98, 3, false},  {101, 8, false},  {102, 1, false}, {113, 4, false},
      {115, 7, false}, {116, 9, false}, {125, 10, true},  {133, 4, false}, {156, 13, false},
      {157, 17, false}, {210, 8, false}, {230, 1, false}, {255, 8, false}, {258, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    auto a = NewAdapter(FindAdapterClass(c.code));
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->IsDescribed());
    EXPECT_EQ(a->ParamCount, c.rows);
    EXPECT_EQ(a->IsArchive(), c.archive);
    const std::string map = a->GetGroupMap();
    EXPECT_EQ(static_cast<int>(map.size()), a->ParamCount) << "one group per row";
    // The last row alone is still requested (group 0 but for the archive's time stamp).
    const std::string lastOnly = a->MaskToHex(uint64_t{1} << (c.rows - 1));
    // The mask is five bytes, ten digits; all zeros would mean that selecting the row requests
    // nothing. Code 72 has 33 rows, so its last row is bit 32 of the row mask, and the shifted one
    // has to be 64 bits wide.
    EXPECT_NE(lastOnly, Zeros(10));
    if (!c.archive) {
      // The last row of code 255 is in group 3, whose bit is 08; the other classes that are not
      // archives have their last row in group 0, whose bit is 01.
      EXPECT_EQ(lastOnly.substr(0, 2), c.code == 255 ? "08" : "01");
    }
    // Only the archive maps a group above 23: its mask reaches byte 20.
    ASSERT_TRUE(a->SetSettings(std::string(40, '0') + "7F"));
    // A new adapter may already have a selected row, so the selection is cleared first. WriteMask
    // then writes zeros over as many bytes as the mask takes: 7F left in byte 20 shows that the
    // mask ended before it, 00 that it reached that far.
    a->ClearSelection();
    a->WriteMask();
    EXPECT_EQ(SettingsBytes(*a, 20, 1), c.archive ? "00" : "7F");
  }
}

// What a new adapter keeps, read through its own accessors.
TEST(ModuleAdapters, NewAdaptersHoldTheirSettingsDefaults) {
  // `settings` is the whole block as text, and `check` reads the same block through the accessors
  // of the class, so that a layout and its getters cannot drift apart unnoticed.
  struct Case {
    TAdapterClass cls;
    std::string settings;
    std::function<void(const TOkv33042SeriesAdapter&)> check;
  };
  const Case cases[] = {
      {&TMZQ_DIO16Class, "00000020" + Zeros(34),
       [](const TOkv33042SeriesAdapter& a) {
         // A dynamic_cast to a reference throws std::bad_cast when the object is of another class,
         // so an adapter created as the wrong type fails the test instead of being read with a
         // foreign layout.
         const auto& d = dynamic_cast<const TMZQ_DIO16&>(a);
         // The address is the word at bytes 2-3: 0020, low byte first, is 0x2000.
         EXPECT_EQ(d.GetBufferAddress(), 8192);
         // The OR is zero just when all four masks are zero, so one line checks them together; on
         // a failure the printed value shows the bits but not which mask they came from.
         EXPECT_EQ(d.GetOutputMask() | d.GetTriggerMask() | d.GetUsedMask() | d.GetInversionMask(), 0);
         EXPECT_EQ(d.GetTriggerTimeout(), 0);
       }},
      {&TDIO12Class, "00000020" + Zeros(34),
       [](const TOkv33042SeriesAdapter& a) { EXPECT_EQ(dynamic_cast<const TMZQ_DIO16&>(a).GetBufferAddress(), 8192); }},
      {&TMZQ_DOAdapterClass, "FC0010" + Zeros(36),
       [](const TOkv33042SeriesAdapter& a) {
         // The mask is a single byte here, so the buffer address starts at the odd byte 1: 0010 is
         // 0x1000, which is 4096.
         const auto& d = dynamic_cast<const TMZQ_DOAdapter&>(a);
         EXPECT_EQ(d.GetMask(), 0xFC);
         EXPECT_EQ(d.GetBufferAddress(), 4096);
       }},
      {&TRO1Class, "00100000" + Zeros(34),
       [](const TOkv33042SeriesAdapter& a) { EXPECT_EQ(dynamic_cast<const TRO1&>(a).GetBufferAddress(), 4096u); }},
      {&TMZQ_DIAdapterClass, "03" + Zeros(40),
       [](const TOkv33042SeriesAdapter& a) { EXPECT_EQ(dynamic_cast<const TMZQ_DIAdapter&>(a).GetMask(), 3); }},
      {&TKVR8_2DIAdapterClass, kZeroSettings,
       [](const TOkv33042SeriesAdapter& a) {
         const auto& d = dynamic_cast<const TKVR8_2DIAdapter&>(a);
         EXPECT_EQ(d.GetInputMask() | d.GetInversionMask() | d.GetStatusBitMask(), 0);
       }},
      {&TMZQ_TAdapterClass, kZeroSettings,
       [](const TOkv33042SeriesAdapter& a) {
         const auto& t = dynamic_cast<const TMZQ_TAdapter&>(a);
         EXPECT_EQ(t.GetLowThreshold(), 0);
         EXPECT_EQ(t.GetHighThreshold(), 0);
       }},
      // Sub-driver digit 3, address 1, the default meter password LSB first.
      {&TKVR_UClass, "030100" "03070402" + Zeros(28),
       [](const TOkv33042SeriesAdapter& a) {
         // The address is the word at bytes 1-2 and the password the four bytes after it, both low
         // byte first. Byte 0 is neither of them.
         const auto& k = dynamic_cast<const TKVR_U&>(a);
         EXPECT_EQ(k.GetAddress(), 1u);
         EXPECT_EQ(k.GetPassword(), 0x02040703u);
         EXPECT_EQ(k.Caption(), "ОКВ 3304.5 KVR U") << "no number until an address is set";
       }},
      {&TMZQ_CTArchClass, kZeroSettings,
       [](const TOkv33042SeriesAdapter& a) {
         // The row is selected although the block is all zeros: a selection lives in the Selected
         // flags of the rows and reaches the mask bytes when WriteMask runs.
         EXPECT_FALSE(dynamic_cast<const TMZQ_CTArch&>(a).GetRecordLimit());
         EXPECT_EQ(a.GetSelectedParamsMask(), RowMask({3})) << "the record number is selected";
       }},
      // Time zone 3, read on request off, receiver type 1; zeros to byte 19; clock sync on.
      {&TGPS_NMEAClass, "030001" + Zeros(34) + "80",
       [](const TOkv33042SeriesAdapter& a) {
         // Clock sync is in the last byte, byte 20. WriteMask leaves that byte alone for a class
         // whose groups stay below 24, so storing a selection does not switch the clock sync off.
         const auto& g = dynamic_cast<const TGPS_NMEA&>(a);
         EXPECT_EQ(g.GetTimeZone(), 3);
         EXPECT_FALSE(g.GetReadOnRequest());
         EXPECT_EQ(g.GetReceiverType(), 1);
         EXPECT_FALSE(g.GetSaveToLog());
         EXPECT_TRUE(g.GetClockSync());
       }},
      {&TAdam4000Class, kZeroSettings,
       [](const TOkv33042SeriesAdapter& a) {
         const auto& d = dynamic_cast<const TAdam4000&>(a);
         EXPECT_EQ(d.GetChannelCount(), 0);
         EXPECT_EQ(d.GetDataFormat(), 0);
         EXPECT_FALSE(d.GetUseChecksum());
       }},
      {&TDI_NL16Class, "0600FFFF" + Zeros(34),
       [](const TOkv33042SeriesAdapter& a) {
         // The checksum flag is byte 1 and the mask the word at bytes 2-3; with FFFF all 16 inputs
         // are on from the start.
         const auto& n = dynamic_cast<const TDI_NL16&>(a);
         EXPECT_EQ(n.GetMask(), 0xFFFF);
         EXPECT_FALSE(n.GetUseChecksum());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cls->Name);
    auto a = NewAdapter(c.cls);
    ASSERT_TRUE(a);
    // The whole text is compared before the getters run, so a wrong default shows up as a
    // difference in the block as well as in the value read from it.
    EXPECT_EQ(a->Settings(), c.settings);
    c.check(*a);
  }
}

// Each setter writes its own field and nothing else; the getter reads it back.
TEST(ModuleAdapters, SettersWriteOnlyTheirOwnField) {
  // One setter on one class. `first` is the settings byte where the field begins, `bytes` the text
  // it must leave there, and `readsBack` asks the getter of the same class for the value that was
  // set.
  struct Case {
    const char* what;
    TAdapterClass cls;
    std::function<void(TOkv33042SeriesAdapter&)> set;
    unsigned first;
    // Words are low byte first, so 0x8001 is expected as 0180. Signed bytes are two's complement:
    // -5 is 256 - 5 = 251, which is FB, and -128 is 80.
    std::string bytes;
    std::function<bool(const TOkv33042SeriesAdapter&)> readsBack;
  };
  // The return type `auto&` matters: plain deduction would drop the reference and return by value,
  // while the setter has to work on the adapter under test. The const twin below is needed because
  // readsBack receives a const adapter.
  const auto dio = [](auto& a) -> auto& { return dynamic_cast<TMZQ_DIO16&>(a); };
  const auto cdio = [](const auto& a) -> const auto& { return dynamic_cast<const TMZQ_DIO16&>(a); };
  // Some of the lambdas in the table hold `dio` and `cdio` by reference, so the table must not
  // outlive this function, for example by being made static.
  const Case cases[] = {
      // Channels 1 and 16 are outputs.
      {"output mask", &TMZQ_DIO16Class, [&](auto& a) { dio(a).SetOutputMask(0x8001); }, 0, "0180",
       [&](const auto& a) { return cdio(a).GetOutputMask() == 0x8001; }},
      {"buffer address", &TMZQ_DIO16Class, [&](auto& a) { dio(a).SetBufferAddress(0x1234); }, 2, "3412",
       [&](const auto& a) { return cdio(a).GetBufferAddress() == 0x1234; }},
      {"trigger mask", &TMZQ_DIO16Class, [&](auto& a) { dio(a).SetTriggerMask(0xF00F); }, 4, "0FF0",
       [&](const auto& a) { return cdio(a).GetTriggerMask() == 0xF00F; }},
      {"trigger time-out", &TDIO12Class, [&](auto& a) { dio(a).SetTriggerTimeout(200); }, 6, "C8",
       [&](const auto& a) { return cdio(a).GetTriggerTimeout() == 200; }},
      {"used mask", &TDIO12VQSClass, [&](auto& a) { dio(a).SetUsedMask(0x0FFF); }, 8, "FF0F",
       [&](const auto& a) { return cdio(a).GetUsedMask() == 0x0FFF; }},
      {"inversion mask", &TMZQ_DIO16Class, [&](auto& a) { dio(a).SetInversionMask(0x0102); }, 10, "0201",
       [&](const auto& a) { return cdio(a).GetInversionMask() == 0x0102; }},
      {"RO1 buffer address", &TRO1Class, [](auto& a) { dynamic_cast<TRO1&>(a).SetBufferAddress(0x12345678); }, 0,
       "78563412", [](const auto& a) { return dynamic_cast<const TRO1&>(a).GetBufferAddress() == 0x12345678u; }},
      {"DI mask", &TMZQ_DIAdapterClass, [](auto& a) { dynamic_cast<TMZQ_DIAdapter&>(a).SetMask(0x81); }, 0, "81",
       [](const auto& a) { return dynamic_cast<const TMZQ_DIAdapter&>(a).GetMask() == 0x81; }},
      {"DO mask", &TMZQ_DOAdapterClass, [](auto& a) { dynamic_cast<TMZQ_DOAdapter&>(a).SetMask(0x0F); }, 0, "0F",
       [](const auto& a) { return dynamic_cast<const TMZQ_DOAdapter&>(a).GetMask() == 0x0F; }},
      {"DO buffer address", &TMZQ_DOAdapterClass,
       [](auto& a) { dynamic_cast<TMZQ_DOAdapter&>(a).SetBufferAddress(0x2000); }, 1, "0020",
       [](const auto& a) { return dynamic_cast<const TMZQ_DOAdapter&>(a).GetBufferAddress() == 0x2000; }},
      {"KVR8.2DI input mask", &TKVR8_2DIAdapterClass,
       [](auto& a) { dynamic_cast<TKVR8_2DIAdapter&>(a).SetInputMask(0x0F); }, 0, "0F",
       [](const auto& a) { return dynamic_cast<const TKVR8_2DIAdapter&>(a).GetInputMask() == 0x0F; }},
      {"KVR8.2DI inversion mask", &TKVR8_2DIAdapterClass,
       [](auto& a) { dynamic_cast<TKVR8_2DIAdapter&>(a).SetInversionMask(0x80); }, 1, "80",
       [](const auto& a) { return dynamic_cast<const TKVR8_2DIAdapter&>(a).GetInversionMask() == 0x80; }},
      {"KVR8.2DI status-bit mask", &TKVR8_2DIAdapterClass,
       [](auto& a) { dynamic_cast<TKVR8_2DIAdapter&>(a).SetStatusBitMask(0x03); }, 2, "03",
       [](const auto& a) { return dynamic_cast<const TKVR8_2DIAdapter&>(a).GetStatusBitMask() == 0x03; }},
      {"MZQ-T low threshold", &TMZQ_TAdapterClass, [](auto& a) { dynamic_cast<TMZQ_TAdapter&>(a).SetLowThreshold(-5); },
       0, "FB", [](const auto& a) { return dynamic_cast<const TMZQ_TAdapter&>(a).GetLowThreshold() == -5; }},
      {"MZQ-T high threshold", &TMZQ_TAdapterClass,
       [](auto& a) { dynamic_cast<TMZQ_TAdapter&>(a).SetHighThreshold(-128); }, 1, "80",
       [](const auto& a) { return dynamic_cast<const TMZQ_TAdapter&>(a).GetHighThreshold() == -128; }},
      {"KVR U password", &TKVR_UClass, [](auto& a) { dynamic_cast<TKVR_U&>(a).SetPassword(0x12345678); }, 3,
       "78563412", [](const auto& a) { return dynamic_cast<const TKVR_U&>(a).GetPassword() == 0x12345678u; }},
      {"KVR2 record limit", &TMZQ_CTArchClass, [](auto& a) { dynamic_cast<TMZQ_CTArch&>(a).SetRecordLimit(true); }, 0,
       "01", [](const auto& a) { return dynamic_cast<const TMZQ_CTArch&>(a).GetRecordLimit(); }},
      {"GPS time zone", &TGPS_NMEAClass, [](auto& a) { dynamic_cast<TGPS_NMEA&>(a).SetTimeZone(12); }, 0, "0C",
       [](const auto& a) { return dynamic_cast<const TGPS_NMEA&>(a).GetTimeZone() == 12; }},
      {"GPS read on request", &TGPS_NMEAClass, [](auto& a) { dynamic_cast<TGPS_NMEA&>(a).SetReadOnRequest(true); }, 1,
       "01", [](const auto& a) { return dynamic_cast<const TGPS_NMEA&>(a).GetReadOnRequest(); }},
      {"GPS receiver type", &TGPS_NMEAClass, [](auto& a) { dynamic_cast<TGPS_NMEA&>(a).SetReceiverType(0); }, 2, "00",
       [](const auto& a) { return dynamic_cast<const TGPS_NMEA&>(a).GetReceiverType() == 0; }},
      {"GPS save to log", &TGPS_NMEAClass, [](auto& a) { dynamic_cast<TGPS_NMEA&>(a).SetSaveToLog(true); }, 6, "01",
       [](const auto& a) { return dynamic_cast<const TGPS_NMEA&>(a).GetSaveToLog(); }},
      {"NL-16HV checksum", &TDI_NL16Class, [](auto& a) { dynamic_cast<TDI_NL16&>(a).SetUseChecksum(true); }, 1, "01",
       [](const auto& a) { return dynamic_cast<const TDI_NL16&>(a).GetUseChecksum(); }},
      {"NL-16HV mask", &TDI_NL16Class, [](auto& a) { dynamic_cast<TDI_NL16&>(a).SetMask(0x00FF); }, 2, "FF00",
       [](const auto& a) { return dynamic_cast<const TDI_NL16&>(a).GetMask() == 0x00FF; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto a = NewAdapter(c.cls);
    ASSERT_TRUE(a);
    // Filling with 55 instead of zeros makes a stray write visible whether it clears bits or sets
    // them. None of the expected bytes is 55, so a setter that writes nothing fails too.
    const std::string filled(42, '5');
    ASSERT_TRUE(a->SetSettings(filled));
    c.set(*a);
    std::string expected = filled;
    // Byte positions are doubled to get text positions: the KVR U password begins at byte 3, so
    // its eight digits replace characters 6 to 13. The digits around them must stay 5, also for a
    // flag, whose setter replaces the whole byte.
    expected.replace(2 * c.first, c.bytes.size(), c.bytes);
    EXPECT_EQ(a->Settings(), expected);
    EXPECT_TRUE(c.readsBack(*a));
  }
}

TEST(ModuleAdapters, FlagsReadAnyNonZeroValueAsOn) {
  auto gps = NewAdapter<TGPS_NMEA>(&TGPS_NMEAClass);
  // The two flags are read by different rules. Read on request, byte 1, is on for a value that is
  // not zero, so 10 counts. Save to log, byte 6, goes by bit 0, so FE is off although its other
  // seven bits are set.
  ASSERT_TRUE(gps->SetSettings("03" "10" "01" "000000" "FE" + Zeros(26)));
  EXPECT_TRUE(gps->GetReadOnRequest()) << "10 is not 00";
  EXPECT_FALSE(gps->GetSaveToLog()) << "FE: bit 0 clear";
  // Both setters store a plain 00 or 01 and drop the other bits: FE becomes 01 and not FF.
  gps->SetReadOnRequest(false);
  gps->SetSaveToLog(true);
  EXPECT_EQ(SettingsBytes(*gps, 1, 1), "00");
  EXPECT_EQ(SettingsBytes(*gps, 6, 1), "01") << "the setter writes the whole byte";

  auto arch = NewAdapter<TMZQ_CTArch>(&TMZQ_CTArchClass);
  // A0 has bit 0 clear, so the record limit is judged by the whole byte. Switching it off has to
  // clear that whole byte as well: with bit 0 alone cleared, A0 would remain and still read as on.
  ASSERT_TRUE(arch->SetSettings("A0" + Zeros(40)));
  EXPECT_TRUE(arch->GetRecordLimit());
  arch->SetRecordLimit(false);
  EXPECT_EQ(arch->Settings(), kZeroSettings);

  auto nl = NewAdapter<TDI_NL16>(&TDI_NL16Class);
  // Byte 0 is set to 06 as in a new adapter; the flag is the 05 in byte 1.
  ASSERT_TRUE(nl->SetSettings("0605" + Zeros(38)));
  EXPECT_TRUE(nl->GetUseChecksum());
  nl->SetUseChecksum(false);
  EXPECT_EQ(SettingsBytes(*nl, 1, 1), "00");
}

// Byte 0 of the Adam-401X: channels minus 1 in bits 0..2, data format in
// bits 3..4, checksum in bit 5; each setter keeps the other bits.
TEST(ModuleAdapters, AdamBitFieldsKeepEachOther) {
  auto a = NewAdapter<TAdam4000>(&TAdam4000Class);
  ASSERT_TRUE(a);
  // The three fields add up: 7 in bits 0..2, 2 shifted left by three is 10 hex, and the checksum
  // bit is 20 hex, together 37. Taking the checksum away leaves 17, with channels and format as
  // they were.
  a->SetChannelCount(7);
  a->SetUseChecksum(true);
  a->SetDataFormat(2);
  EXPECT_EQ(SettingsBytes(*a, 0, 1), "37");
  a->SetUseChecksum(false);
  EXPECT_EQ(SettingsBytes(*a, 0, 1), "17");
  EXPECT_EQ(a->GetChannelCount(), 7);
  EXPECT_EQ(a->GetDataFormat(), 2);

  // `before` is put into byte 0, one setter runs, and `after` is the whole byte expected. Starting
  // from FF shows bits cleared by mistake, starting from 00 or 40 shows bits set by mistake.
  struct Case {
    uint8_t before;
    std::function<void(TAdam4000&)> set;
    uint8_t after;
  };
  const Case cases[] = {
      {0x00, [](TAdam4000& d) { d.SetDataFormat(4); }, 0x00},  // 4 keeps its two bits: 0, bit 5 untouched
      {0x20, [](TAdam4000& d) { d.SetDataFormat(4); }, 0x20},
      {0x00, [](TAdam4000& d) { d.SetDataFormat(7); }, 0x18},
      {0xFF, [](TAdam4000& d) { d.SetDataFormat(1); }, 0xEF},
      {0xFF, [](TAdam4000& d) { d.SetChannelCount(9); }, 0xF9},  // keeps three bits: 1
      {0xC0, [](TAdam4000& d) { d.SetChannelCount(3); }, 0xC3},
      {0xFF, [](TAdam4000& d) { d.SetUseChecksum(false); }, 0xDF},
      {0x40, [](TAdam4000& d) { d.SetUseChecksum(true); }, 0x60},
  };
  // Format 1 on FF clears bits 3..4, giving E7, and puts 08 there, giving EF. Channel count 9 is
  // cut to 9 - 8 = 1, so FF becomes F8 + 1 = F9 and the format bits are not hit by the overflow.
  // Bits 6 and 7 belong to none of the fields and must survive, as C0 and 40 show.
  for (const Case& c : cases) {
    // The int{} is needed because a uint8_t would be streamed as a character and not as a hex
    // number.
    SCOPED_TRACE(testing::Message() << std::hex << int{c.before} << " -> " << int{c.after});
    // The adapter is shared by all the cases, so byte 0 is written directly each time; otherwise a
    // case would start from the result of the one before it.
    a->SetSettingsByte(0, c.before);
    c.set(*a);
    EXPECT_EQ(a->GetSettingsByte(0), c.after);
    EXPECT_EQ(a->Settings().substr(2), Zeros(40));
  }
  // With all bits set, a getter that forgot to mask its field would return more than 7 or 3.
  a->SetSettingsByte(0, 0xFF);
  EXPECT_EQ(a->GetChannelCount(), 7);
  EXPECT_EQ(a->GetDataFormat(), 3);
  EXPECT_TRUE(a->GetUseChecksum());
}

// Rows built by a rule: name with the number, offset by the number.
TEST(ModuleAdapters, RuleBuiltRows) {
  // The transaction row takes byte 0, so register n is both row n and byte n, with no shift
  // between them: register 32 is the last byte of a 33-byte answer.
  auto di = NewAdapter(&TDI256Class);
  EXPECT_EQ(di->Parameters[0].Name, "Транзакция");
  for (int n = 1; n <= 32; ++n) {
    const TAdapterParameter& p = di->Parameters[static_cast<size_t>(n)];
    EXPECT_EQ(p.Name, "Регистр " + std::to_string(n));
    EXPECT_EQ(p.Offset, n);
    EXPECT_EQ(p.Size, 1);
  }

  // The eight channels of both classes follow one rule; what differs is the width of a value and
  // how it is decoded.
  struct Channels {
    TAdapterClass cls;
    int size;
    uint8_t encoding;
    int varType;
  };
  for (const Channels& c : {Channels{&TAdam4000Class, 4, 2, var_type::Double},
                            Channels{&TI7017Class, 2, 3, var_type::Integer}}) {
    SCOPED_TRACE(c.cls->Name);
    auto a = NewAdapter(c.cls);
    for (int n = 1; n <= 8; ++n) {
      const TAdapterParameter& p = a->Parameters[static_cast<size_t>(n - 1)];
      EXPECT_EQ(p.Name, "Канал " + std::to_string(n));
      // Channels count from 1 and lie without gaps: channel 8 starts at 4 × 7 = 28 with four-byte
      // values and at 2 × 7 = 14 with two-byte values.
      EXPECT_EQ(p.Offset, c.size * (n - 1));
      EXPECT_EQ(p.Size, c.size);
      EXPECT_EQ(p.Encoding, c.encoding);
      EXPECT_EQ(p.VarType, c.varType);
    }
  }
  EXPECT_EQ(NewAdapter(&TI7017Class)->Parameters[7].Offset, 14);

  // KVR15: the serial number, fifteen counters of four bytes, the status word.
  auto kvr = NewAdapter<TKVR8_2Adapter>(&TKVR15AdapterClass);
  ASSERT_TRUE(kvr) << "a KVR8.2 to the program";
  EXPECT_EQ(kvr->ParamCount, 17) << "the parent's ten rows replaced";
  for (int n = 1; n <= 15; ++n) {
    const TAdapterParameter& p = kvr->Parameters[static_cast<size_t>(n)];
    EXPECT_EQ(p.Name, "Счетчик №" + std::to_string(n));
    // Because of the cut, C10 to C15 all become C1, the tag of counter 1. Code is therefore not
    // unique in this table, and a row must not be looked up by it.
    EXPECT_EQ(p.Code, ("C" + std::to_string(n)).substr(0, 2)) << "tags keep two characters";
    // The serial number takes bytes 0-1, so counter 1 starts at 2 and counter 15 at 2 + 4 × 14 =
    // 58. It ends at 62, where the status word begins.
    EXPECT_EQ(p.Offset, 2 + 4 * (n - 1));
    EXPECT_EQ(p.Size, 4);
    EXPECT_EQ(p.Quantity, 1);
    EXPECT_EQ(p.Format, 1);
  }
  EXPECT_EQ(kvr->Parameters[16].Name, "Код состояния");
  EXPECT_EQ(kvr->Parameters[16].Code, "КС");
  EXPECT_EQ(kvr->Parameters[16].Offset, 62);
  // ParamCount is 17, so index 17 is the first entry behind the table. The check relies on
  // Parameters having entries beyond ParamCount, and they must be reset when a derived class
  // replaces its parent's rows.
  EXPECT_EQ(kvr->Parameters[17], TAdapterParameter{}) << "nothing of the parent's past the table";
}

// The three-module editions are the four-module tables cut short; the DIO12
// is the DIO16 with a shorter time-out, the DIO12VQS the DIO12 with its caption.
TEST(ModuleAdapters, DerivedTablesFollowTheirSource) {
  // `cls` must consist of the first `rows` rows of `source`, so a change to one of those rows in
  // the longer table has to show up in the shorter one.
  struct Cut {
    TAdapterClass cls;
    TAdapterClass source;
    int rows;
  };
  for (const Cut& c : {Cut{&TPX1WClass, &TPX1WLKClass, 13}, Cut{&TADC6Class, &TMZQ_ADC8Class, 7},
                       Cut{&TMZQ_CTClass, &TMZQ_CTArchClass, 3}}) {
    SCOPED_TRACE(c.cls->Name);
    auto a = NewAdapter(c.cls);
    auto s = NewAdapter(c.source);
    ASSERT_EQ(a->ParamCount, c.rows);
    for (int i = 0; i < c.rows; ++i)
      EXPECT_EQ(a->Parameters[static_cast<size_t>(i)], s->Parameters[static_cast<size_t>(i)]) << i;
    // The map is as long as the shortened table and holds group 0 alone, whatever groups the
    // source gives to its rows: the archive, one of the sources, also uses group 37.
    EXPECT_EQ(a->GetGroupMap(), std::string(static_cast<size_t>(c.rows), '\0'));
  }
  auto lk = NewAdapter(&TPX1WLKClass);
  // The end of the furthest row gives the answer's length, so dropping the last rows shortens the
  // answer too, here by 6 bytes from 25 to 19.
  EXPECT_EQ(AnswerSize(*lk), 25u);
  EXPECT_EQ(AnswerSize(*NewAdapter(&TPX1WClass)), 19u);

  auto dio16 = NewAdapter(&TMZQ_DIO16Class);
  for (TAdapterClass cls : {&TDIO12Class, &TDIO12VQSClass}) {
    SCOPED_TRACE(cls->Name);
    auto d = NewAdapter<TMZQ_DIO16>(cls);
    ASSERT_TRUE(d);
    ASSERT_EQ(d->ParamCount, dio16->ParamCount);
    for (int i = 0; i < d->ParamCount; ++i)
      EXPECT_EQ(d->Parameters[static_cast<size_t>(i)], dio16->Parameters[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(d->GetGroupMap(), dio16->GetGroupMap());
    EXPECT_EQ(d->Settings(), dio16->Settings());
    EXPECT_EQ(d->Timeout, 6);
    // The time-out is written as 6 on both sides, which takes it out of the comparison and leaves
    // the other nine link fields to decide. The values are assigned by position, so both lists
    // must keep the same order.
    const TLinkDefaults mine{6, d->Retries, d->NetAddr, d->GatewayAddress, d->FrameFormat,
                             d->InterfaceKind, d->Speed, d->GateType, d->Route, d->Coprocessor};
    const TLinkDefaults source{6, dio16->Retries, dio16->NetAddr, dio16->GatewayAddress, dio16->FrameFormat,
                               dio16->InterfaceKind, dio16->Speed, dio16->GateType, dio16->Route, dio16->Coprocessor};
    EXPECT_EQ(mine, source) << "only the time-out differs";
    EXPECT_TRUE(ClassInheritsFrom(cls, &TMZQ_DIO16Class));
  }
  EXPECT_EQ(NewAdapter(&TDIO12VQSClass)->Caption(), "ОКВ 3304.5 DIO12VQS");
}

TEST(ModuleAdapters, KVRModulesDeriveFromTheKVR8_2) {
  for (TAdapterClass cls : {&TKVR15AdapterClass, &TKVR8_2DIAdapterClass}) {
    SCOPED_TRACE(cls->Name);
    // The relation is checked twice, in the class descriptor through Parent and in C++ through the
    // cast inside NewAdapter, because the two are declared separately and both are relied on.
    EXPECT_EQ(cls->Parent, &TKVR8_2AdapterClass);
    EXPECT_TRUE(NewAdapter<TKVR8_2Adapter>(cls));
  }
  // KVR15: the serial number of row 0, four BCD digits at bytes 0..1.
  auto kvr15 = NewAdapter<TKVR8_2Adapter>(&TKVR15AdapterClass);
  // The digits 1234 are stored as BCD with the low pair first, which gives 3412; as a binary word
  // it would be D204.
  EXPECT_TRUE(kvr15->SetSerialNumber(1234));
  EXPECT_EQ(kvr15->Settings(), "3412" + Zeros(38));
  EXPECT_EQ(kvr15->GetSerialNumber(), 1234);
  EXPECT_EQ(kvr15->Speed, 6);
  EXPECT_EQ(kvr15->Timeout, 18);

  // KVR8.2DI: one register row although the parent's constructor added ten.
  auto di = NewAdapter<TKVR8_2DIAdapter>(&TKVR8_2DIAdapterClass);
  ASSERT_TRUE(di);
  EXPECT_EQ(di->ParamCount, 1);
  EXPECT_EQ(di->Parameters[0].Name, "Регистр");
  EXPECT_EQ(di->Parameters[0].Format, 3);
  // The entry after the single row must be empty: a row left from the parent's ten would otherwise
  // still be found there.
  EXPECT_EQ(di->Parameters[1], TAdapterParameter{});
  EXPECT_EQ(di->Speed, 7);
  EXPECT_EQ(di->Timeout, 18);
  EXPECT_EQ(di->NetAddr, 1);
}

// The settings page of the counter modules also edits the MZQ-GD's row 0
// field; the series form of the accessor reaches it without the KVR8.2 class.
TEST(ModuleAdapters, SerialNumberOfRowZeroOnAnySeriesAdapter) {
  auto gd = NewAdapter(&TMZQ_GDAdapterClass);
  ASSERT_TRUE(gd);
  // This is why the free functions are used here: the cast shows that there is no TKVR8_2Adapter
  // whose own accessor could be called.
  EXPECT_EQ(dynamic_cast<TKVR8_2Adapter*>(gd.get()), nullptr);
  EXPECT_EQ(GetSerialNumber(*gd), 0);
  // The number is stored the way row 0 of the adapter describes it. On this class that is one
  // binary byte, 200 being C8; on the KVR8.2 further down it is two BCD bytes.
  EXPECT_TRUE(SetSerialNumber(*gd, 200));
  EXPECT_EQ(gd->Settings(), "C8" + Zeros(40)) << "one plain byte at byte 0";
  EXPECT_EQ(GetSerialNumber(*gd), 200);
  // 300 does not fit a byte, whose limit is 255. It must be refused as a whole: cut to the byte it
  // would become 300 - 256 = 44, a valid-looking wrong number.
  EXPECT_FALSE(SetSerialNumber(*gd, 300)) << "wider than the byte";
  EXPECT_EQ(gd->Settings(), "C8" + Zeros(40));

  auto kvr = NewAdapter(&TKVR8_2AdapterClass);
  // 9999 is the largest number that four BCD digits hold, so 10000 is refused although it would
  // fit a 16-bit binary word. The stored digits must stay as they were.
  EXPECT_TRUE(SetSerialNumber(*kvr, 9999));
  EXPECT_EQ(SettingsBytes(*kvr, 0, 2), "9999");
  EXPECT_FALSE(SetSerialNumber(*kvr, 10000));
  EXPECT_EQ(SettingsBytes(*kvr, 0, 2), "9999");

  // An adapter built without a class description has no rows. Both functions have to notice this
  // before they use row 0: the setter returns false and writes nothing, the getter returns 0.
  TOkv33042SeriesAdapter bare(nullptr);
  EXPECT_FALSE(SetSerialNumber(bare, 1)) << "no row 0";
  EXPECT_EQ(GetSerialNumber(bare), 0);
  EXPECT_EQ(bare.Settings(), kZeroSettings);
}

TEST(ModuleAdapters, KVRUAddressInTheSettingsBlock) {
  auto a = NewAdapter<TKVR_U>(&TKVR_UClass);
  ASSERT_TRUE(a);
  // 300 is 0x012C, stored as 2C01 in bytes 1-2, one byte further than on adapters that keep the
  // address at the start of the block.
  a->SetAddress(300);
  EXPECT_EQ(SettingsBytes(*a, 0, 3), "032C01") << "the sub-driver digit stays";
  EXPECT_EQ(a->GetAddress(), 300u);
  EXPECT_EQ(a->Caption(), "ОКВ 3304.5 KVR U №300");
  // The address lives in the settings block alone; NetAddr keeps its 1 and must not be taken for
  // it.
  EXPECT_EQ(a->NetAddr, 1);
  // 65536 is 0x10000, one more than the word can hold; its low 16 bits are 0, so without the
  // refusal the adapter would silently move to address 0.
  a->SetAddress(65536);
  EXPECT_EQ(SettingsBytes(*a, 0, 3), "032C01") << "wider than the word: refused";
  EXPECT_EQ(a->Caption(), "ОКВ 3304.5 KVR U №300");
  // The type byte comes back as the result, while byte 0 of the block keeps its 03, so the call
  // must not be expected to change the stored settings.
  EXPECT_EQ(a->PrepareTypeByte(), 253);
  EXPECT_EQ(SettingsBytes(*a, 0, 1), "03");
}

TEST(ModuleAdapters, RequestGroupsOfTheSelection) {
  // `rows` are the selected rows and `mask` the five bytes of group bits they must give, lowest
  // group first: group 3 is 08 in the first byte, and group 37 is bit 5 of the fifth, 20.
  struct Case {
    TAdapterClass cls;
    std::vector<int> rows;
    std::string mask;
  };
  const Case cases[] = {
      {&TKVR_UClass, {6}, "0800000000"},     // "Счетчик №3": group 3
      {&TKVR_UClass, {1, 3}, "0600000000"},  // "Время" and "Статус": groups 1 and 2
      {&TKVR_UClass, {0}, "0100000000"},     // the serial number: group 0
      {&TKVR_UClass, {2, 4, 7}, "0A00000000"},  // "Дата" with time, two counters: groups 1 and 3
      {&TMZQ_CTArchClass, {3}, "0100000000"},   // the record number: group 0
      {&TMZQ_CTArchClass, {9}, "0000000020"},   // "Секунды": the time stamp's group 37
      {&TMZQ_CTArchClass, {0, 4}, "0200000020"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cls->Name << " " << testing::PrintToString(c.rows));
    auto a = NewAdapter(c.cls);
    uint64_t mask = 0;
    // RowMask takes an initializer list and cannot be given a vector, so the bits are set here.
    // They stand for rows; MaskToHex maps them to groups, which is how the three rows 2, 4 and 7
    // come to two bits, 02 + 08 = 0A.
    for (int r : c.rows) mask |= uint64_t{1} << r;
    EXPECT_EQ(a->MaskToHex(mask), c.mask);
  }
}

// One hand-built answer per kind of value, each in its row's variant type.
TEST(ModuleAdapters, AnswersDecodeAsTheirRowsSay) {
  // The same bytes mean different things by row. On the GPS 45 is BCD and gives 45, while 80 in
  // the last row is binary and gives 128. On the MZQ-T FB is signed, -5, and FF in the next row
  // unsigned, 255. For the ADC8 0080 is 0x8000, the lowest 16-bit value, -32768.
  const TAnswerCase cases[] = {
      // PX1W: 9C FF is -100 tenths; a status byte; E8 03 is 1000 tenths.
      {&TPX1WLKClass, 25, {{0, "05"}, {1, "9CFF"}, {3, "01"}, {22, "E803"}},
       {{0, TVariant(int32_t{5})}, {1, TVariant(-100.0)}, {2, TVariant(int32_t{1})}, {15, TVariant(1000.0)}}},
      {&TMZQ_ADC8Class, 17, {{1, "9CFF"}, {15, "0080"}},
       {{1, TVariant(int32_t{-100})}, {8, TVariant(int32_t{-32768})}}},
      {&TI7017Class, 16, {{0, "FFFF"}, {14, "3412"}}, {{0, TVariant(int32_t{-1})}, {7, TVariant(int32_t{0x1234})}}},
      {&TMZQ_TAdapterClass, 2, {{0, "FB"}, {1, "FF"}}, {{0, TVariant(int32_t{-5})}, {1, TVariant(uint32_t{255})}}},
      {&TMZQ_RTClass, 1, {{0, "E7"}}, {{0, TVariant(int32_t{-25})}}},
      // GPS: BCD clock bytes; milliseconds in tens.
      {&TGPS_NMEAClass, 8, {{0, "26"}, {5, "59"}, {6, "45"}, {7, "80"}},
       {{0, TVariant(int32_t{26})}, {5, TVariant(int32_t{59})}, {6, TVariant(int32_t{45})}, {7, TVariant(int32_t{128})}}},
      {&TKVR_UClass, 30, {{0, "78563412"}, {10, "01000000"}, {22, "10270000"}},
       {{0, TVariant(int32_t{12345678})}, {3, TVariant(int32_t{1})}, {6, TVariant(10000.0)}}},
      {&TKVR15AdapterClass, 64, {{0, "3412"}, {58, "FFFFFF7F"}, {62, "0100"}},
       {{0, TVariant(int32_t{1234})}, {15, TVariant(int32_t{0x7FFFFFFF})}, {16, TVariant(int32_t{1})}}},
      {&TDI256Class, 33, {{0, "07"}, {32, "AA"}}, {{0, TVariant(int32_t{7})}, {32, TVariant(int32_t{0xAA})}}},
      {&TMZQ_CTArchClass, 15, {{1, "563412"}, {7, "0500"}, {9, "24"}},
       {{1, TVariant(int32_t{123456})}, {3, TVariant(int32_t{5})}, {4, TVariant(int32_t{24})}}},
  };
  // The written size has to equal the end of the furthest row; a shorter answer would leave the
  // last rows without bytes, and a longer one would put the status byte in the wrong place.
  for (const TAnswerCase& c : cases) EXPECT_EQ(AnswerSize(*NewAdapter(c.Class)), c.Size) << c.Class->Name;
  // Beyond the listed values this also sends an answer with status 1 for each class and expects no
  // block and code 105.
  ExpectAnswerValues(cases);
  // Shown with the rows' scales: -10.0 degrees, 450 ms.
  EXPECT_DOUBLE_EQ(-100.0 * NewAdapter(&TPX1WLKClass)->Parameters[1].Scale, -10.0);
  // ParseAnswer returns the number as it came, and Scale is applied by whoever shows it: 45 with a
  // scale of 10 is 450.
  EXPECT_DOUBLE_EQ(45 * NewAdapter(&TGPS_NMEAClass)->Parameters[6].Scale, 450);
}

TEST(ModuleAdapters, KVRUTakesTheDefaultMeterPasswordSetting) {
  // The default is read when an adapter is created, so it must be set before NewAdapter. The text
  // is written high byte first and the block stores the low byte first, hence the reversed order
  // in bytes 3-6.
  SetMeterDefaultPassword(DefaultMeterPassword, "A1B2C3D4");
  auto a = NewAdapter<TKVR_U>(&TKVR_UClass);
  EXPECT_EQ(a->GetPassword(), 0xA1B2C3D4u);
  EXPECT_EQ(SettingsBytes(*a, 3, 4), "D4C3B2A1");
  // Text that is not hex is accepted by the setter call without a check here; the fallback shows
  // in the next adapter created, which gets the shipped value and not the one set before.
  SetMeterDefaultPassword(DefaultMeterPassword, "not hex");
  EXPECT_EQ(NewAdapter<TKVR_U>(&TKVR_UClass)->GetPassword(), 0x02040703u) << "a bad setting gives the shipped value";
  // The setting is shared by the whole program, and the defaults test above expects the shipped
  // value. The EXPECT checks do not leave the function, so this line is reached even when one
  // fails; an ASSERT before it could skip the reset.
  ResetMeterDefaultPasswords();
}

}  // namespace
