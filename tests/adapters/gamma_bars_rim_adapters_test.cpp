// Гамма, МС1000, Барс and РиМ (PLC) meters.
#include <gtest/gtest.h>

#include "adapters/adapter_registry.h"
#include "adapters/gamma_bars_rim_adapters.h"
#include "controller/value_codec.h"
#include "mercury_test_support.h"

namespace {

// Each row carries a captureless lambda as a plain function pointer, which lets one loop test for
// different C++ types with dynamic_cast. Codes 105 and 119 share a type and a row count.
TEST(GammaBarsRim, EveryCodeIsDescribedAsItsFamilyType) {
  struct Case {
    int code;
    bool (*isFamily)(TOkv33042SeriesAdapter&);
    int rows;
  };
  const Case cases[] = {
      {105, [](TOkv33042SeriesAdapter& a) { return dynamic_cast<TGamma3*>(&a) != nullptr; }, 40},
      {119, [](TOkv33042SeriesAdapter& a) { return dynamic_cast<TGamma3*>(&a) != nullptr; }, 40},
      {106, [](TOkv33042SeriesAdapter& a) { return dynamic_cast<TMS1000*>(&a) != nullptr; }, 23},
      {107, [](TOkv33042SeriesAdapter& a) { return dynamic_cast<TBars*>(&a) != nullptr; }, 17},
      {126, [](TOkv33042SeriesAdapter& a) { return dynamic_cast<TBars*>(&a) != nullptr; }, 36},
      {108, [](TOkv33042SeriesAdapter& a) { return dynamic_cast<TRimLK*>(&a) != nullptr; }, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    auto a = CreateAdapterOfType(c.code, nullptr);
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->IsDescribed());
    EXPECT_TRUE(c.isFamily(*a));
    EXPECT_EQ(a->ParamCount, c.rows);
    EXPECT_FALSE(a->IsArchive());
    // The block is 42 hex digits, 21 bytes. Defaults such as the timeout live in the adapter's
    // fields and must not leak into it.
    EXPECT_EQ(a->Settings(), std::string(42, '0')) << "no defaults in the block";
  }
  // Гамма-1 is Гамма-3 under its own caption.
  EXPECT_EQ(ClassRows(&TGamma1Class).data(), ClassRows(&TGamma3Class).data());
  // Comparing data() pointers demands one shared table, so a change to the rows or groups of one
  // class reaches the other.
  EXPECT_EQ(ClassGroups(&TGamma1Class).data(), ClassGroups(&TGamma3Class).data());
  // Барс and Барс 3 are the same C++ type with different class descriptions; the description
  // supplies the rows, offsets and scales tested here.
  auto bars3 = NewAdapter<TBars>(&TBars3Class);
  EXPECT_EQ(bars3->Parameters[34].Name, "Интервал записи графика");
  EXPECT_EQ(bars3->Parameters[34].Quantity, 14);
  EXPECT_EQ(bars3->Parameters[34].UnitShown, 1);
  EXPECT_EQ(bars3->Parameters[30].Offset, 104);
  EXPECT_DOUBLE_EQ(bars3->Parameters[30].Scale, 0.1);
}

// Several rows can lie in one group, and a group is requested once. Rows 3, 12 and 16 of Барс give
// mask 03, groups 0 and 1, hence a count of 2 for three rows.
TEST(GammaBarsRim, RequestGroupsOfSelections) {
  struct Case {
    TAdapterClass cls;
    std::initializer_list<int> rows;
    const char* groups;  // MaskToHex
    int count;
  };
  const Case cases[] = {
      {&TGamma3Class, {0, 1, 2}, "0100000000", 1},
      {&TGamma3Class, {30, 34}, "0001000000", 1},  // both in group 8
      {&TGamma3Class, {6, 10, 39}, "0C01000000", 3},
      {&TMS1000Class, {0}, "0200000000", 1},  // the groups start at 1
      {&TMS1000Class, {22}, "0000800000", 1},
      {&TBarsClass, {0, 5, 11}, "0100000000", 1},
      {&TBarsClass, {3, 12, 16}, "0300000000", 2},
      {&TBars3Class, {6, 11, 16, 21}, "2400000000", 2},
      {&TRimLKClass, {29}, "0000000800", 1},  // group 27
      {&TRimLKClass, {0, 26}, "0100000100", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cls->Name);
    auto a = NewAdapter(c.cls);
    SelectRows(*a, c.rows);
    const uint64_t mask = a->GetSelectedParamsMask();
    EXPECT_EQ(a->MaskToHex(mask), c.groups);
    EXPECT_EQ(a->RequestGroupCount(mask), c.count);
    // Here the time grows with the number of groups: a second group adds another Timeout × Retries
    // × 50 to the fixed 200.
    EXPECT_EQ(a->PollTime(mask), 200 + c.count * a->Timeout * a->Retries * 50);
  }
  // РиМ's groups reach 27: its mask takes five bytes, the others' three.
  for (TAdapterClass cls : {&TRimLKClass, &TGamma3Class, &TMS1000Class, &TBarsClass, &TBars3Class}) {
    SCOPED_TRACE(cls->Name);
    auto a = NewAdapter(cls);
    // The 38 zeros fill bytes 0..18, which puts AB and CD in bytes 19 and 20, beyond a three-byte
    // mask but within a five-byte one.
    ASSERT_TRUE(a->SetSettings(std::string(38, '0') + "ABCD"));
    a->WriteMask();
    // The comparison yields a bool that must equal the right side: the marker survives for every
    // class in the list except РиМ.
    EXPECT_EQ(SettingsBytes(*a, 19, 2) == "ABCD", cls != &TRimLKClass);
  }
}

// Гамма stores a 24-bit address in bytes 0..2 and a 32-bit password in bytes 3..6, both binary
// with the lowest byte first. The caption prints the address in decimal, so 0x123456 appears as
// 1193046.
TEST(GammaBarsRim, AddressesAndPasswords) {
  auto gamma = NewAdapter<TGamma3>(&TGamma1Class);
  ASSERT_TRUE(gamma);
  EXPECT_EQ(gamma->Timeout, 2);
  EXPECT_EQ(gamma->FrameFormat, 2);
  gamma->SetAddress(0x123456);
  gamma->SetPassword(0xA1B2C3D4);
  EXPECT_EQ(SettingsBytes(*gamma, 0, 7), "563412D4C3B2A1");
  EXPECT_EQ(gamma->GetAddress(), 0x123456u);
  EXPECT_EQ(gamma->GetPassword(), 0xA1B2C3D4u);
  EXPECT_EQ(gamma->Caption(), "Эл. сч. Гамма-1 №1193046");
  EXPECT_EQ(gamma->NetAddr, 1) << "unused";
  gamma->SetAddress(0x1000000);  // wider than 24 bits: refused
  EXPECT_EQ(gamma->GetAddress(), 0x123456u);

  // Барс keeps six BCD digits, Барс 3 a 24-bit number in the same bytes.
  auto bars = NewAdapter<TBars>(&TBarsClass);
  auto bars3 = NewAdapter<TBars>(&TBars3Class);
  bars->SetAddress(123456);
  bars3->SetAddress(123456);
  EXPECT_EQ(SettingsBytes(*bars, 0, 3), "563412");
  // 123456 is 0x01E240, hence 40 E2 01, where Барс stores the digit pairs 56 34 12.
  EXPECT_EQ(SettingsBytes(*bars3, 0, 3), "40E201");
  EXPECT_EQ(bars->Caption(), "Эл. сч. Барс №123456");
  EXPECT_EQ(bars3->Caption(), "Эл. сч. Барс 3 №123456");
  // Settings are not portable between the two classes: the bytes 56 34 12 mean 123456 to one and
  // 0x123456, or 1193046, to the other.
  ASSERT_TRUE(bars3->SetSettings(bars->Settings()));
  EXPECT_EQ(bars3->GetAddress(), 0x123456u) << "Барс 3 reads Барс's digits as a number";
  bars->SetAddress(1000000);  // seven digits: refused
  EXPECT_EQ(bars->GetAddress(), 123456u);
  bars->SetPassword(0xABCDEF);
  EXPECT_EQ(SettingsBytes(*bars, 3, 3), "EFCDAB");
  EXPECT_EQ(bars->GetPassword(), 0xABCDEFu);
  bars->SetPassword(0x1000000);
  EXPECT_EQ(bars->GetPassword(), 0xABCDEFu) << "wider than 24 bits: refused";
}

// The identifier takes twelve decimal digits, packed in bytes 0..5 with the lowest pair first, and
// the 64-bit binary password follows in bytes 6..13.
TEST(GammaBarsRim, MS1000IdentifierPasswordAndFlags) {
  auto a = NewAdapter<TMS1000>(&TMS1000Class);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->NetAddr, 1);
  EXPECT_TRUE(a->GetUseWritePassword());
  EXPECT_FALSE(a->GetClosedPassword());
  EXPECT_EQ(a->GetIdentifier(), 0u);

  ASSERT_TRUE(a->SetIdentifier(123456789012));
  EXPECT_EQ(SettingsBytes(*a, 0, 6), "129078563412");
  EXPECT_EQ(a->GetIdentifier(), 123456789012u);
  EXPECT_EQ(a->Caption(), "Эл. сч. МС1000 №123456789012") << "the whole identifier";
  // The address getter returns 0 rather than the low 32 bits, which would look like a different
  // meter. GetIdentifier gives the full number.
  EXPECT_EQ(a->GetAddress(), 0u) << "wider than the 32-bit address";
  EXPECT_FALSE(a->SetIdentifier(1000000000000));  // 13 digits
  EXPECT_EQ(a->GetIdentifier(), 123456789012u);
  // This is the largest 32-bit value, so it passes through both the address and the identifier
  // unchanged.
  a->SetAddress(4294967295u);
  EXPECT_EQ(a->GetIdentifier(), 4294967295u);
  EXPECT_EQ(a->GetAddress(), 4294967295u);

  a->SetPassword(0xFEDCBA9876543210);
  EXPECT_EQ(SettingsBytes(*a, 6, 8), "1032547698BADCFE");
  EXPECT_EQ(a->GetPassword(), 0xFEDCBA9876543210u);
  EXPECT_EQ(a->GetIdentifier(), 4294967295u) << "untouched";

  a->SetUseWritePassword(false);
  a->SetClosedPassword(true);
  // NetAddr carries the two password flags here: 1 at the start, with the write password on and
  // the closed one off, and 2 once both are switched over.
  EXPECT_EQ(a->NetAddr, 2);
  EXPECT_FALSE(a->GetUseWritePassword());
  EXPECT_TRUE(a->GetClosedPassword());
}

// The address goes to NetAddr, so the block begins with the 48-bit password in bytes 0..5, lowest
// byte first. Single-byte fields follow, and byte 9 is shared by phase and data type.
TEST(GammaBarsRim, RimBytesAndBitsKeepTheirNeighbours) {
  auto a = NewAdapter<TRimLK>(&TRimLKClass);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->Timeout, 60);
  EXPECT_EQ(a->Speed, 6);
  a->SetAddress(77);
  EXPECT_EQ(a->NetAddr, 77) << "the network address";
  a->SetPassword(0x0102030405A6);
  a->SetRetranslatorCount(255);
  a->SetGroupAddress(7);
  a->SetRetranslatorAddress(8);
  a->SetConverterAddress(10);
  EXPECT_EQ(SettingsBytes(*a, 0, 11), "A60504030201FF0708000A");
  EXPECT_EQ(a->GetPassword(), 0x0102030405A6u);
  a->SetPassword(uint64_t{1} << 48);
  EXPECT_EQ(a->GetPassword(), 0x0102030405A6u) << "wider than 48 bits: refused";

  // Phase occupies bits 4..5 and data type bit 3. Phase 2 adds 0x20 to the 0x08 already there,
  // giving 0x28; data type 0 then clears 0x08 and leaves 0x20.
  a->SetSettingsByte(9, 0x08);
  a->SetPhase(2);
  EXPECT_EQ(a->GetSettingsByte(9), 0x28);
  a->SetDataType(0);
  EXPECT_EQ(a->GetSettingsByte(9), 0x20);
  EXPECT_EQ(a->GetPhase(), 2);
  // C7 sets every bit outside the two fields. Phase 7 is reduced to 3 and adds 0x30, data type 3
  // is reduced to 1 and adds 0x08, so FF proves the other five bits were kept.
  a->SetSettingsByte(9, 0xC7);
  a->SetPhase(7);  // modulo 4
  a->SetDataType(3);  // modulo 2
  EXPECT_EQ(a->GetSettingsByte(9), 0xFF);
  EXPECT_EQ(a->GetPhase(), 3);
  EXPECT_EQ(a->GetDataType(), 1);
  EXPECT_EQ(SettingsBytes(*a, 8, 3), "08FF0A");
}

// Each answer is filled at chosen offsets and parsed by the class's own description, so a wrong
// row offset or value type shows up as a wrong number.
TEST(GammaBarsRim, ParseAnswerOfHandBuiltAnswers) {
  {
    auto a = NewAdapter(&TGamma3Class);
    TAnswer answer(135, 0);
    // The first field is packed decimal and reads 123456. The others are binary, lowest byte
    // first: 39300000 is 0x3039 = 12345, C95A is 0x5AC9 = 23241, and 40E201 is again 123456.
    answer.Put(0, "563412").Put(13, "39300000").Put(109, "C95A").Put(117, "40E201");
    auto block = Parse(*a, answer);
    ASSERT_TRUE(block);
    ASSERT_EQ(block->Values.size(), 40u);
    EXPECT_EQ(block->Values[0].Value, TVariant(int32_t{123456}));
    // The block carries the meter's raw numbers; the scale is the reader's.
    EXPECT_DOUBLE_EQ(Number(*block, 6), 12345);
    EXPECT_DOUBLE_EQ(Number(*block, 30), 23241);
    EXPECT_DOUBLE_EQ(Number(*block, 34), 123456);
  }
  {
    auto a = NewAdapter(&TMS1000Class);
    TAnswer answer(119, 0);
    // The codec builds these bytes, so the test checks that writing and parsing agree. 4321.5 has
    // an exact binary form and loses nothing on the way.
    answer.Put(0, "78563412").Put(15, FormatImageValue(2, 6, 4321.5));
    auto block = Parse(*a, answer);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->Values[0].Name, "Серийный номер");
    EXPECT_EQ(block->Values[0].Value, TVariant(int32_t{12345678}));
    EXPECT_DOUBLE_EQ(Number(*block, 5), 4321.5);
  }
  {
    auto a = NewAdapter(&TRimLKClass);
    TAnswer answer(135, 2);
    // РиМ's first field is binary, unlike the packed digits in the two answers above: 40E201 is
    // 0x01E240 = 123456. Offset 130 belongs to row 29, the last of its 30 rows.
    answer.Put(0, "40E201").Put(130, FormatImageValue(2, 5, 17.25));
    auto block = Parse(*a, answer);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->Status, 2);
    EXPECT_EQ(block->Values[0].Value, TVariant(int32_t{123456}));
    EXPECT_EQ(block->Values[29].Name, "Полная энергия тариф 8");
    EXPECT_DOUBLE_EQ(Number(*block, 29), 17.25);
  }
}

}  // namespace
