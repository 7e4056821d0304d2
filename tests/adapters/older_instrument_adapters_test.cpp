// Older-series instruments and modules: the counter modules, the heat
// calculators, the flow meters and the supply-unit controller.
#include "adapters/older_instrument_adapters.h"

#include <gtest/gtest.h>

#include "adapters/adapter_registry.h"
#include "mercury_test_support.h"

namespace {

// Both classes are handled as a TLM1, so one body checks the two of them; the caption is the one
// thing that differs between the cases.
TEST(OlderInstruments, PulseCounterAddressIsTheNetworkNumberOfBytes0To3) {
  struct Case {
    TAdapterClass cls;
    const char* caption;
  };
  for (const Case c : {Case{&TLM1Class, "Имп. сч. ЛМ1"}, Case{&TLM2Class, "Имп. сч. ЛМ2"}}) {
    SCOPED_TRACE(c.caption);
    auto a = NewAdapter<TLM1>(c.cls);
    ASSERT_TRUE(a);
    ASSERT_TRUE(a->SetSettings("78563412"));
    // The settings text is in byte order, low byte first: 78 56 34 12 is 0x12345678, which is
    // 305419896.
    EXPECT_EQ(a->GetAddress(), 305419896u);
    EXPECT_EQ(a->GetNetNumber(), 305419896u);
    a->UpdateCaption();
    EXPECT_EQ(a->Caption(), std::string(c.caption) + " №305419896");
    // SetAddress writes the number back into bytes 0 to 3, low byte first, and renews the caption
    // itself: there is no UpdateCaption call between here and the caption check.
    a->SetAddress(1);
    EXPECT_EQ(SettingsBytes(*a, 0, 4), "01000000");
    EXPECT_EQ(a->Caption(), std::string(c.caption) + " №1");
    EXPECT_EQ(a->NetAddr, 0) << "NetAddr is not the address";
  }
}

TEST(OlderInstruments, KVR82SerialNumberIsFourBcdDigitsOfRow0) {
  // LK code 6 and older code 14 are one class.
  ASSERT_EQ(FindAdapterClass(6), OlderAdapterClass(14));
  auto a = NewAdapter<TKVR8_2Adapter>(FindAdapterClass(6));
  ASSERT_TRUE(a);
  EXPECT_TRUE(a->SetSerialNumber(1234));
  // The digits 1234 are packed two to a byte and the low pair goes first, so byte 0 holds 34 and
  // byte 1 holds 12.
  EXPECT_EQ(SettingsBytes(*a, 0, 2), "3412") << "packed BCD in the order of value type 0";
  EXPECT_EQ(a->GetSerialNumber(), 1234);
  EXPECT_EQ(a->GetSettingValue(0), 1234) << "the row reads the same bytes";

  // The copy shows that a refused number leaves the settings as they were, with no part of 12345
  // written.
  const std::string before = a->Settings();
  EXPECT_FALSE(a->SetSerialNumber(12345)) << "five digits do not fit";
  EXPECT_EQ(a->Settings(), before);

  // Row 0 is read at its own place whatever its InSettings flag.
  a->Parameters[0].InSettings = 0;
  EXPECT_EQ(a->GetSerialNumber(), 1234);
  // GetSettingValue does respect the flag and answers -1 for a row that is not a settings row,
  // while GetSerialNumber above still finds the number.
  EXPECT_EQ(a->GetSettingValue(0), -1);
}

TEST(OlderInstruments, RequestGroupMasksOfTheEdgeCases) {
  struct Case {
    TAdapterClass cls;
    std::initializer_list<int> rows;
    const char* mask;  // settings bytes 16..20 after WriteMask
    // The expected times follow 200 + 1500 for each request group: none gives 200, one gives 1700,
    // two give 3200.
    int pollTime;      // Timeout 10, Retries 3
  };
  // A group is one bit of the mask, counted from the lowest bit of byte 16: groups 2 and 3 give
  // 0C, groups 0 and 6 give 41. Rows that share a group set the same bit, so the three rows of
  // TLM24AdapterClass cost a single request.
  const Case cases[] = {
      {&TLM2Class, {1}, "0000000000", 200},              // row 1 has no map entry
      {&TLM2Class, {0, 1}, "0100000000", 1700},
      {&TMultical3CDEAdapterClass, {0, 22}, "0C00000000", 3200},  // groups 2 and 3
      {&TMultical3CDEAdapterClass, {7, 15}, "0300000000", 3200},
      {&TRSCClass, {0, 6}, "4100000000", 3200},
      {&TUPSCClass, {2, 3}, "0300000000", 3200},
      {&TLM24AdapterClass, {0, 12, 24}, "0100000000", 1700},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cls->Name << " " << c.mask);
    auto a = NewAdapter(c.cls);
    ASSERT_TRUE(a);
    // The 32 zeros fill bytes 0 to 15, and bytes 16 to 20 start as FF. WriteMask therefore has to
    // clear bits as well as set them, and a byte it does not touch stays visible.
    ASSERT_TRUE(a->SetSettings(std::string(32, '0') + "FFFFFFFFFF"));
    SelectRows(*a, c.rows);
    a->WriteMask();
    // Every map of this family stays below 24: bytes 19 and 20 keep what they held.
    EXPECT_EQ(SettingsBytes(*a, 16, 5), std::string(c.mask).substr(0, 6) + "FFFF");
    a->Timeout = 10;
    a->Retries = 3;
    EXPECT_EQ(a->PollTime(a->GetSelectedParamsMask()), c.pollTime);
  }
}

TEST(OlderInstruments, RowsBuiltByRule) {
  auto lm24 = NewAdapter(OlderAdapterClass(1));
  ASSERT_EQ(lm24->ParamCount, 25);
  EXPECT_EQ(lm24->Parameters[0].Code, "C1");
  EXPECT_EQ(lm24->Parameters[12].Name, "Счетчик №13");
  EXPECT_EQ(lm24->Parameters[12].Code, "C1") << "the same tag as row 0";
  EXPECT_EQ(lm24->Parameters[23].Code, "C2");
  // Counters lie three bytes apart, so row 23 starts at 23 * 3 = 69 and the state code follows at
  // 72, which makes 73 bytes in all.
  EXPECT_EQ(lm24->Parameters[23].Offset, 69);
  EXPECT_EQ(lm24->Parameters[24].Name, "Код состояния");
  EXPECT_EQ(lm24->Parameters[24].Offset, 72);
  EXPECT_EQ(lm24->DataSize(false), 73);

  auto kvr = NewAdapter(&TKVR8_2AdapterClass);
  EXPECT_EQ(kvr->Parameters[0].Format, 3);
  EXPECT_EQ(kvr->Parameters[8].Offset, 30);
  EXPECT_EQ(kvr->Parameters[9].Code, "КС");
  EXPECT_EQ(kvr->DataSize(false), 36);
  // This class ends with row 8, so it has no counterpart of row 9 above, and its row 0 uses format
  // 1 instead of 3.
  auto kvr8 = NewAdapter(&TKVR8AdapterClass);
  EXPECT_EQ(kvr8->Parameters[0].Format, 1);
  EXPECT_EQ(kvr8->ParamCount, 9);

  auto io = NewAdapter(&TIO10DAdapterClass);
  EXPECT_EQ(io->Parameters[9].Offset, 39);
  EXPECT_EQ(io->Parameters[9].Encoding, 2);
  EXPECT_EQ(io->DataSize(false), 44);
  auto adc = NewAdapter(&TADC35AdapterClass);
  // Here the row index equals the channel number, unlike the counters above, where row 12 is
  // number 13. Channels are two bytes apart: 5 * 2 = 10.
  EXPECT_EQ(adc->Parameters[5].Name, "Канал №5");
  EXPECT_EQ(adc->Parameters[5].Offset, 10);
  EXPECT_EQ(adc->Parameters[6].Offset, 12);
  auto qf7 = NewAdapter(&TQF7AdapterClass);
  EXPECT_EQ(qf7->Parameters[1].Encoding, 3);
  ASSERT_TRUE(qf7->SetSettings("0000F6FF"));
  // Row 1 takes bytes 2 and 3, F6 FF, low byte first: 0xFFF6 is -10 as a signed 16-bit value and
  // would be 65526 if read as unsigned.
  EXPECT_EQ(qf7->GetSettingValue(1), -10) << "the temperature is signed";
}

TEST(OlderInstruments, Multical3CDETellingRows) {
  auto a = NewAdapter(&TMultical3CDEAdapterClass);
  ASSERT_EQ(a->ParamCount, 23);
  const TAdapterParameter& energy = a->Parameters[7];
  EXPECT_EQ(energy.Name, "Энергия");
  EXPECT_EQ(energy.Code, "E ");
  EXPECT_EQ(energy.Encoding, 2);
  EXPECT_EQ(energy.Offset, 20);
  EXPECT_EQ(energy.Size, 5);
  EXPECT_EQ(energy.Quantity, 2);
  EXPECT_EQ(energy.UnitDevice, 3);
  EXPECT_EQ(a->Parameters[22].Name, "Код ошибки MC-3");
  EXPECT_EQ(a->Parameters[22].Offset, 90);
  // The serial number, program and configuration codes are the settings rows the report prints.
  ASSERT_TRUE(a->SetSettings("123456000789"));
  // Bytes 12 34 56 are read as packed decimal with the low byte first, giving 563412. A plain
  // binary reading of the same bytes would give 5649426.
  EXPECT_EQ(a->GetSettingValue(0), 563412);
  auto b = NewAdapter(&TMultical3BClass);
  EXPECT_EQ(b->Parameters[3].VarType, var_type::Date);
  EXPECT_EQ(b->Parameters[0].Format, 1);
}

TEST(OlderInstruments, ParseAnswerOfAFlowMeter) {
  auto a = NewAdapter(&TERSVClass);
  TAnswer answer(35, 0);
  // Put takes an offset and the bytes as hex text. Offset 34 is the last byte of the 35-byte
  // answer, so the final row has just one byte to read.
  answer.Put(0, "78563412").Put(28, "10000000").Put(34, "01");
  TResultCode result{0, "OK"};
  auto block = a->ParseAnswer(answer.Text, result);
  ASSERT_TRUE(block);
  ASSERT_EQ(block->Values.size(), 8u);
  EXPECT_EQ(block->Values[5].Name, "Наработка");
  // The bytes 10 00 00 00 at offset 28 are low byte first, so the value is 0x10 = 16. The expected
  // variants also spell out the integer type: unsigned for this row, signed for the last one.
  EXPECT_EQ(block->Values[5].Value, TVariant(uint32_t{16}));
  EXPECT_EQ(block->Values[7].Value, TVariant(int32_t{1}));
}

}  // namespace
