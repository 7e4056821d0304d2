// СОЭТ.М-3/1, СЭТАМ-М3, СЭТ1-4А, СЭТ3 and Лейне Электро-01М.
#include "adapters/single_meter_adapters.h"

#include <gtest/gtest.h>

#include <string>

#include "adapters/adapter_registry.h"
#include "mercury_test_support.h"

namespace {

// Covers five unrelated meter codes through the same steps: create, set address and password,
// write the mask, decode an answer. What differs is where the address lives. The СОЭТ.М pair keeps
// it in NetAddr, the others at the start of the settings block, directly followed by the password,
// so a write of the wrong width to one would damage the other. Several tests therefore check both
// fields after each write.
TEST(SingleMeters, NewAdaptersAreDescribedAndWriteNothingIntoTheirSettings) {
  struct Case {
    int code;
    uint32_t address;  // NetAddr for the СОЭТ.М pair, the settings field for the rest
  };
  const Case cases[] = {{37, 1}, {48, 1}, {103, 0}, {104, 0}, {121, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    auto a = NewAdapter(FindAdapterClass(c.code));
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->IsDescribed());
    EXPECT_FALSE(a->IsArchive());
    EXPECT_EQ(a->Settings(), kZeroSettings);
    EXPECT_EQ(a->GetAddress(), c.address);
    EXPECT_EQ(a->GetSelectedParamsMask(), 0u);
  }
  // These are read from an all-zero block: a numeric password gives 0, and the text one gives an
  // empty string.
  EXPECT_EQ(NewAdapter<TSET3>(&TSET3Class)->GetPassword(), 0u);
  EXPECT_EQ(NewAdapter<TSET1_4A>(&TSET1_4AClass)->GetPassword(), 0u);
  EXPECT_EQ(NewAdapter<TLeineEl>(&TLeineElClass)->GetPassword(), "");

  // СЭТАМ-М3 is СОЭТ.М-3/1 under another caption.
  auto soet = NewAdapter(&TSOET_MAdapterClass);
  auto setam = NewAdapter(&TSETAM_MAdapterClass);
  EXPECT_EQ(setam->Caption(), "Эл. сч. СЭТАМ-М3");
  EXPECT_EQ(setam->GetGroupMap(), soet->GetGroupMap());
  // Fatal on purpose: the loop below indexes nine rows in both adapters.
  ASSERT_EQ(setam->ParamCount, 9);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(setam->Parameters[i].Name, soet->Parameters[i].Name);
  EXPECT_EQ(setam->Speed, 6);
  EXPECT_EQ(setam->Timeout, 12);
}

TEST(SingleMeters, LeineRowsAndMap) {
  auto a = NewAdapter(&TLeineElClass);
  ASSERT_EQ(a->ParamCount, 12);
  const TAdapterParameter& month = a->Parameters[10];
  EXPECT_EQ(month.Name, "Энергия по 4 тарифу за месяц");
  EXPECT_EQ(month.Format, 2);
  // The energies start at byte 7 in row 3 and take four bytes each, so row 10 is at 7 + 7 * 4 =
  // 35, and the three-byte power follows at 39.
  EXPECT_EQ(month.Offset, 35);
  EXPECT_EQ(month.UnitShown, 9);
  EXPECT_DOUBLE_EQ(month.Scale, 0.01);
  const TAdapterParameter& power = a->Parameters[11];
  EXPECT_EQ(power.Name, "Текущая средняя мощность");
  EXPECT_EQ(power.Size, 3);
  EXPECT_EQ(power.Quantity, 8);
  EXPECT_EQ(power.UnitShown, 0);
  EXPECT_EQ(a->Parameters[0].Code, "Tm");
  EXPECT_EQ(a->Parameters[0].InSettings, 0);
  EXPECT_EQ(a->Parameters[2].InSettings, 1);
  // Built from a list because the map begins with zero bytes: a string literal passed as a C
  // string would end at the first one.
  EXPECT_EQ(a->GetGroupMap(), std::string({0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2}));

  SelectRows(*a, {11});
  a->WriteMask();
  // Group 2 is bit 2 of the first mask byte, 1 << 2 = 04.
  EXPECT_EQ(SettingsBytes(*a, kGroupMaskByte, 3), "040000") << "the power alone is group 2";
}

TEST(SingleMeters, AddressInTheSettingsBlock) {
  struct Case {
    TAdapterClass cls;
    uint32_t value;
    bool stored;
    const char* bytes;  // settings bytes 0..3 afterwards
  };
  // The address is stored low byte first: 70000 is 0x011170, so 70 11 01. TSET3 and TLeineEl have
  // three bytes for it, up to 16777215, because their password begins in byte 3. TSET1_4A has
  // four, so 16777216 fits as 00 00 00 01.
  const Case cases[] = {
      {&TSET3Class, 70000, true, "70110100"},
      {&TSET3Class, 16777215, true, "FFFFFF00"},
      {&TSET3Class, 16777216, false, "00000000"},  // wider than the field: refused whole
      {&TLeineElClass, 70000, true, "70110100"},
      {&TLeineElClass, 16777216, false, "00000000"},
      {&TSET1_4AClass, 16777216, true, "00000001"},
      {&TSET1_4AClass, 4000000000u, true, "00286BEE"},  // all four bytes kept
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cls->Name << " " << c.value);
    auto a = NewAdapter(c.cls);
    a->SetAddress(c.value);
    EXPECT_EQ(SettingsBytes(*a, 0, 4), c.bytes);
    EXPECT_EQ(a->GetAddress(), c.stored ? c.value : 0u);
    EXPECT_EQ(a->NetAddr, 1) << "NetAddr is not the address";
    // The caption must follow the stored address: a refused number may not appear in it.
    const bool captioned = a->Caption().find("№" + std::to_string(c.value)) != std::string::npos;
    EXPECT_EQ(captioned, c.stored) << a->Caption();
  }
  auto soet = NewAdapter(&TSOET_MAdapterClass);
  soet->SetAddress(300);
  // 300 - 256 = 44.
  EXPECT_EQ(soet->NetAddr, 44) << "СОЭТ.М keeps its address in NetAddr (low 8 bits)";
  EXPECT_EQ(soet->Settings(), kZeroSettings);
}

// The password starts right after the address: at byte 4 in TSET1_4A, at byte 3 in TSET3. The
// extra byte read at the end of each block comparison shows that the four-byte write stops in
// time.
TEST(SingleMeters, NumericPasswordsLeaveTheAddressAlone) {
  auto set1 = NewAdapter<TSET1_4A>(&TSET1_4AClass);
  set1->SetAddress(0x0A0B0C0D);
  set1->SetPassword(0x12345678);
  EXPECT_EQ(SettingsBytes(*set1, 0, 9), "0D0C0B0A7856341200");
  EXPECT_EQ(set1->GetPassword(), 0x12345678u);
  EXPECT_EQ(set1->GetAddress(), 0x0A0B0C0Du);

  auto set3 = NewAdapter<TSET3>(&TSET3Class);
  set3->SetAddress(70000);
  set3->SetPassword(0xFFFFFFFF);
  EXPECT_EQ(SettingsBytes(*set3, 0, 8), "701101FFFFFFFF00");
  EXPECT_EQ(set3->GetPassword(), 0xFFFFFFFFu);
  EXPECT_EQ(set3->GetAddress(), 70000u);
  // A small number after FFFFFFFF shows that all four bytes are rewritten, not just the low one.
  set3->SetPassword(0x01);
  EXPECT_EQ(SettingsBytes(*set3, 3, 4), "01000000");
}

// The cases run in order on one adapter. "ab日" is refused whole, although its first two characters
// have codes, so the bytes of the previous password must remain. On reading, the zero padding is
// dropped and the codes turn back into the original text.
TEST(SingleMeters, LeinePasswordIsEightCharacterCodes) {
  auto a = NewAdapter<TLeineEl>(&TLeineElClass);
  a->SetAddress(0x123456);
  struct Case {
    const char* text;
    bool stored;
    const char* bytes;  // bytes 3..10
    const char* shown;
  };
  const Case cases[] = {
      {"abc", true, "6162630000000000", "abc"},  // bytes 6..10 zero
      {"123456789", true, "3132333435363738", "12345678"},  // its first 8
      {"Пароль", true, "CFE0F0EEEBFC0000", "Пароль"},
      {"ab日", false, "CFE0F0EEEBFC0000", "Пароль"},  // no code: nothing stored
      {"", true, "0000000000000000", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(a->SetPassword(c.text), c.stored);
    EXPECT_EQ(SettingsBytes(*a, 3, 8), c.bytes);
    EXPECT_EQ(a->GetPassword(), c.shown);
    EXPECT_EQ(SettingsBytes(*a, 0, 3), "563412") << "the address stays";
    EXPECT_EQ(SettingsBytes(*a, 11, 5), "0000000000");
  }
}

TEST(SingleMeters, ParseAnswerOfAHandBuiltAnswerPerClass) {
  // Equal bytes decode differently by class. 563412 is the binary number 0x123456 in TSOET_M but
  // the decimal digits 123456 in TSET1_4A and TLeineEl; 78563412 likewise reads as digits,
  // 12345678. TSET3 is binary in these rows: 0401 is 0x0104, or 260. The last field placed in each
  // case ends exactly at the answer's length, for example 23 + 4 = 27.
  const TAnswerCase cases[] = {
      {&TSOET_MAdapterClass, 27, {{0, "563412"}, {11, "78563412"}, {23, "01000000"}},
       {{0, TVariant(int32_t{0x123456})}, {5, TVariant(12345678.0)}, {8, TVariant(1.0)}}},
      {&TSET1_4AClass, 20, {{0, "563412"}, {7, "A08601"}, {19, "80"}},
       {{0, TVariant(int32_t{123456})}, {3, TVariant(100000.0)}, {7, TVariant(int32_t{128})}}},
      {&TSET3Class, 45, {{7, "0401"}, {13, "40420F00"}, {41, "01000000"}},
       {{3, TVariant(int32_t{260})}, {6, TVariant(1000000.0)}, {13, TVariant(1.0)}}},
      {&TLeineElClass, 42, {{6, "05"}, {7, "78563412"}, {39, "563412"}},
       {{2, TVariant(int32_t{5})}, {3, TVariant(12345678.0)}, {11, TVariant(123456.0)}}},
  };
  ExpectAnswerValues(cases);
}

}  // namespace
