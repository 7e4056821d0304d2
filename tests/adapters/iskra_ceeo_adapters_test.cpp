// CE102R5.1, CE301M, ISKRAEMECO ME163, СЭЭО and СЭА meters.
#include <gtest/gtest.h>

#include "adapters/adapter_registry.h"
#include "adapters/ceeo_cea_adapters.h"
#include "adapters/iskra_adapters.h"
#include "controller/value_codec.h"
#include "mercury_test_support.h"

namespace {

// The settings begin with a length byte, then the typed characters, two to a byte. "12345678"
// gives 08 12 34 56 78, and "123" then overwrites three characters and sets the length to 03.
// Reading back depends on that length, since the tail of a longer text stays in the block.
TEST(IskraAddress, TextIsKeptAsTypedAfterItsLength) {
  struct Case {
    const char* text;
    const char* settingsStart;  // characters 0.. of the settings after it
    const char* readBack;
    uint32_t address;
  };
  // One adapter, in this order: each text lands on what the one before left.
  const Case cases[] = {
      {"12345678", "0812345678000000", "12345678", 12345678},
      {"123", "0312345678000000", "123", 123},  // 4..8 stay behind
      {"42", "0242345678000000", "42", 42},
      {"12345678901234567890", "0E12345678901234", "12345678901234", 0},  // 14 kept; too wide for a number
      {"", "0012345678901234", "", 0},
      {"1A", "021A345678901234", "1A", 0},  // not a decimal number
  };
  auto a = NewAdapter<TISKRABase>(&TCEEOClass);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->GetAddressText(), "");
  EXPECT_EQ(a->GetAddress(), 0u);
  // The shared adapter makes the order of cases part of the expectations. The 14-digit text fills
  // the block, so the two cases after it show its digits behind their own.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_TRUE(a->SetAddressText(c.text));
    EXPECT_EQ(a->Settings().substr(0, 16), c.settingsStart);
    EXPECT_EQ(a->GetAddressText(), c.readBack);
    EXPECT_EQ(a->GetAddress(), c.address);
    EXPECT_EQ(a->Caption(), "Эл. сч. СЭЭО1/СЭЭТx №" + std::to_string(c.address));
  }
  // Anything but hex digits is refused whole, the length byte included.
  const std::string settings = a->Settings();
  for (const char* bad : {"12-3", "12 3", "№1", "12345G"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(a->SetAddressText(bad));
    EXPECT_EQ(a->Settings(), settings);
  }
  // SetAddress stays the series one.
  a->SetAddress(300);
  // 300 does not fit the one-byte network address, so 44 (300 - 256) is left. The typed text in
  // the settings is not touched by this call.
  EXPECT_EQ(a->NetAddr, 44);
  EXPECT_EQ(a->Settings(), settings);
}

TEST(IskraAddress, NewMetersAndTheirDefaults) {
  auto me = NewAdapter<TISKRABase>(FindAdapterClass(135));
  ASSERT_TRUE(me);
  EXPECT_EQ(me->GetAddressText(), "");
  EXPECT_EQ(me->GetAddress(), 0u);
  EXPECT_EQ(me->Timeout, 100);
  // Its last row is in group 37: the five-byte mask whatever is selected.
  ASSERT_TRUE(me->SetSettings(std::string(38, '0') + "ABCD"));
  me->WriteMask();
  // The text puts AB in byte 19 and CD in byte 20. The five-byte mask clears AB, and of CD (1100
  // 1101) just bit 7 is left, which gives 80.
  EXPECT_EQ(SettingsBytes(*me, 16, 5), "0000000080") << "clock sync kept";
  SelectRows(*me, {10});
  // Group 37 is bit 5 of mask byte 4 (4 * 8 + 5), hence 20 in the last byte.
  EXPECT_EQ(me->MaskToHex(me->GetSelectedParamsMask()), "0000000020");

  auto eo = NewAdapter<TCEEO>(FindAdapterClass(137));
  ASSERT_TRUE(eo);
  EXPECT_EQ(eo->Timeout, 200);
  EXPECT_EQ(eo->Speed, 10);
  EXPECT_FALSE(eo->GetStartSpeed());
  ASSERT_TRUE(eo->SetAddressText("12345678901234"));
  eo->SetStartSpeed(true);
  // Byte 8 holds the flag. The length byte and 14 packed characters take bytes 0 to 7, so even the
  // longest address text stops just before it.
  EXPECT_EQ(eo->Settings().substr(16, 2), "01");
  EXPECT_EQ(eo->GetAddressText(), "12345678901234") << "the flag lies behind the longest text";
  eo->SetStartSpeed(false);
  EXPECT_EQ(eo->Settings().substr(16, 2), "00");
  SelectRows(*eo, {0, 14, 15, 16});
  // Four rows set three bits: group 1 (02 in byte 0), group 15 (80 in byte 1) and group 37 (20 in
  // byte 4).
  EXPECT_EQ(eo->MaskToHex(eo->GetSelectedParamsMask()), "0280000020");
  // This name has a long dash and the one of row 7 a plain hyphen. The texts are compared byte for
  // byte, so making the dashes uniform breaks the test.
  EXPECT_EQ(eo->Parameters[8].Name, "Энергия – Тариф B");
  EXPECT_EQ(eo->Parameters[7].Name, "Энергия - Тариф A");

  auto r5 = NewAdapter<TCE102R5_1>(FindAdapterClass(262));
  ASSERT_TRUE(r5);
  EXPECT_EQ(r5->Settings(), "0A" + std::string(40, '0'));
  EXPECT_EQ(r5->Timeout, 0);
  EXPECT_EQ(r5->Speed, 5);
  r5->SetAddress(65525);
  r5->SetPassword(0x12345678);
  // Both numbers lie low byte first behind the leading 0A: 65525 is FFF5 and becomes F5 FF in
  // bytes 1 and 2, and the password follows in bytes 3 to 6.
  EXPECT_EQ(SettingsBytes(*r5, 0, 7), "0AF5FF78563412");
  EXPECT_EQ(r5->Caption(), "Эл. сч. CE102R5.1 №65525");
  r5->SetAddress(65536);
  EXPECT_EQ(r5->GetAddress(), 65525u) << "wider than the 16-bit field: refused";

  auto m = NewAdapter<TCE102>(FindAdapterClass(134));
  ASSERT_TRUE(m);
  EXPECT_EQ(m->Caption(), "Эл. сч. CE301M");
  // Comparing the data pointers proves that both classes use one and the same row table, not two
  // equal copies. An edit to the rows of one therefore changes the other.
  EXPECT_EQ(ClassRows(&TCE301MClass).data(), ClassRows(&TCE102Class).data());
  EXPECT_EQ(m->Timeout, 12);
  EXPECT_EQ(m->Speed, 7);
}

TEST(CEA, PasswordIsThreeBytesFromTheSetting) {
  // Held for the whole test, because the default password changed further down is shared by
  // adapters created later.
  PasswordsReset reset;
  auto a = NewAdapter<TCEA_102>(FindAdapterClass(139));
  ASSERT_TRUE(a);
  EXPECT_EQ(a->Caption(), "Эл. сч. СЭА-32");
  EXPECT_EQ(a->ParamCount, 16);
  EXPECT_EQ(a->Timeout, 40);
  EXPECT_EQ(a->Speed, 10);
  EXPECT_EQ(a->Settings(), std::string(42, '0')) << "no password shipped";
  a->SetPassword(0x123456);
  EXPECT_EQ(a->Settings().substr(0, 6), "563412");
  EXPECT_EQ(a->GetPassword(), 0x123456u);
  a->SetPassword(0x1000000);
  EXPECT_EQ(a->GetPassword(), 0x123456u) << "wider than 24 bits: refused";

  // The default is read as a decimal number: 777 is 0x309, stored as 09 03 00.
  SetMeterDefaultPassword(CEA102Password, "777");
  EXPECT_EQ(NewAdapter(FindAdapterClass(138))->Settings().substr(0, 6), "090300");
  // 16777216 is 2^24, one more than three bytes can hold, so the new adapter starts with a zero
  // password.
  SetMeterDefaultPassword(CEA102Password, "16777216");
  EXPECT_EQ(NewAdapter(FindAdapterClass(138))->Settings().substr(0, 6), "000000");
}

TEST(IskraCEA, ParseAnswerOfHandBuiltAnswers) {
  {
    auto a = NewAdapter(&TISKRAEMECO_ME163Class);
    TAnswer answer(64, 0);
    // The serial number is BCD, low byte first: 59 30 12 reads as 123059. The last two bytes are
    // binary, so 34 12 is 0x1234.
    answer.Put(0, "593012").Put(6, FormatImageValue(2, 8, 1234.5)).Put(52, FormatImageValue(2, 6, 230.1)).Put(62, "3412");
    auto block = Parse(*a, answer);
    ASSERT_TRUE(block);
    ASSERT_EQ(block->Values.size(), 11u);
    EXPECT_EQ(block->Values[0].Value, TVariant(int32_t{123059}));
    EXPECT_DOUBLE_EQ(Number(*block, 2), 1234.5);
    EXPECT_DOUBLE_EQ(Number(*block, 8), 230.1);
    EXPECT_EQ(block->Values[10].Value, TVariant(int32_t{0x1234}));
  }
  {
    auto a = NewAdapter(&TCEEOClass);
    TAnswer answer(73, 0);
    // Offsets 0 and 62 are BCD in this table, so 56 34 12 at 62 reads as 123456.
    answer.Put(0, "78563412").Put(16, FormatImageValue(2, 6, 98765.25)).Put(62, "563412");
    auto block = Parse(*a, answer);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->Values[0].Value, TVariant(int32_t{12345678}));
    EXPECT_DOUBLE_EQ(Number(*block, 6), 98765.25);
    EXPECT_DOUBLE_EQ(Number(*block, 14), 123456);
  }
  {
    auto a = NewAdapter(&TCE102R5_1Class);
    TAnswer answer(57, 0);
    // Here BCD and binary are mixed: the serial number is BCD, while 0A is 10 and E8 03 00 00 is
    // 0x3E8, or 1000.
    answer.Put(0, "78563412").Put(8, "0A").Put(33, "E8030000");
    auto block = Parse(*a, answer);
    ASSERT_TRUE(block);
    ASSERT_EQ(block->Values.size(), 29u);
    EXPECT_EQ(block->Values[0].Value, TVariant(int32_t{12345678}));
    EXPECT_EQ(block->Values[2].Value, TVariant(int32_t{10}));
    EXPECT_DOUBLE_EQ(Number(*block, 23), 1000);
  }
  {
    auto a = NewAdapter(&TCEA_102Class);
    TAnswer answer(58, 0);
    // This serial number is binary, unlike the three above: 40 E2 01 is 0x01E240, or 123456.
    answer.Put(0, "40E201").Put(14, FormatImageValue(2, 5, 321.5));
    auto block = Parse(*a, answer);
    ASSERT_TRUE(block);
    ASSERT_EQ(block->Values.size(), 16u);
    EXPECT_EQ(block->Values[0].Value, TVariant(int32_t{123456}));
    EXPECT_DOUBLE_EQ(Number(*block, 7), 321.5);
  }
}

}  // namespace
