// ПСЧ-3/4 family, СЭБ-2Б and СЭО-1 meters.
#include "adapters/psc_adapters.h"

#include <gtest/gtest.h>

#include "adapters/adapter_registry.h"
#include "mercury_test_support.h"

namespace {

// The loop runs one set of checks over all the listed classes; SCOPED_TRACE adds the class name to
// a failure, which would otherwise not show which entry broke.
TEST(PSCMeters, EveryCodeIsDescribedWithItsArchiveFlagAndNetNumber) {
  PasswordsReset reset;
  struct Case {
    TAdapterClass cls;
    bool archive;
  };
  const Case cases[] = {
      {OlderAdapterClass(2), false}, {OlderAdapterClass(8), false}, {FindAdapterClass(3), false},
      {FindAdapterClass(4), false},  {FindAdapterClass(2), false},  {FindAdapterClass(84), false},
      {FindAdapterClass(59), false}, {FindAdapterClass(52), true},  {FindAdapterClass(87), true},
      {FindAdapterClass(54), true},  {FindAdapterClass(64), true},  {FindAdapterClass(66), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cls->Name);
    auto a = NewAdapter<TPSC3_4Adapter>(c.cls);
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->IsDescribed());
    EXPECT_EQ(a->IsArchive(), c.archive);
    // Sixteen hex digits cover settings bytes 0 to 7: 30 30 31 is the ASCII number "001" in bytes
    // 0 to 2, and 34 38 31 35 37 is the password in bytes 3 to 7. The address is therefore read
    // from the block, and NetAddr stays 0.
    EXPECT_EQ(a->Settings().substr(0, 16), "3030313438313537") << "\"001\" then the shipped 48157";
    EXPECT_EQ(a->GetAddress(), 1u);
    EXPECT_EQ(a->GetPassword(), "48157");
    EXPECT_EQ(a->NetAddr, 0);
  }
  auto seb = NewAdapter(OlderAdapterClass(3));
  EXPECT_EQ(SettingsBytes(*seb, 0, 8), "0100000000000000");
  EXPECT_EQ(seb->GetAddress(), 1u);
  // This class keeps its number as BCD pairs, lowest pair first, so 12345678 becomes 78 56 34 12,
  // not ASCII digits as in the loop above.
  seb->SetAddress(12345678);
  EXPECT_EQ(SettingsBytes(*seb, 0, 8), "7856341200000000");
  EXPECT_NE(seb->Caption().find("12345678"), std::string::npos) << seb->Caption();
  auto seo = NewAdapter(OlderAdapterClass(9));
  EXPECT_EQ(seo->GetGroupMap().size(), 8u);
  EXPECT_EQ(seo->Parameters[0].UnitShown, 8);
  EXPECT_EQ(seo->Parameters[0].UnitDevice, 9);
}

TEST(PSCMeters, NetNumberPasswordAndWritePassword) {
  PasswordsReset reset;
  auto a = NewAdapter<TPSC3_4Adapter>(&TPSC3AdapterClass);
  // 1234 % 1000 leaves 234, stored as the ASCII digits 32 33 34.
  a->SetNetNumber(1234);
  EXPECT_EQ(SettingsBytes(*a, 0, 3), "323334") << "modulo 1000";
  EXPECT_EQ(a->GetNetNumber(), 234);
  // SetAddress writes the same three bytes and pads with zeros: 7 becomes "007", which is 30 30
  // 37.
  a->SetAddress(7);
  EXPECT_EQ(SettingsBytes(*a, 0, 3), "303037");
  EXPECT_EQ(a->NetAddr, 0) << "the address is the network number";
  // The offset counts hex digits. 41 turns byte 0 into the letter A, so the text "A07" no longer
  // reads as a number.
  ASSERT_TRUE(a->SetSettingsDigits(0, "41"));
  EXPECT_EQ(a->GetNetNumber(), 0) << "no number";

  struct PasswordCase {
    const char* text;
    bool stored;
    const char* bytes;  // bytes 3..7 and 8 afterwards
  };
  // The rows run in order on one adapter, so each result builds on the one before. "ab" replaces
  // the first two bytes of 48157 and leaves 31 35 37; "Пар" goes in as its Windows-1251 bytes CF
  // E0 F0 and leaves the 34 35 of the longer text. Moving a row changes the expected bytes.
  const PasswordCase passwords[] = {
      {"ab", true, "616231353700"},        // a shorter text keeps the later bytes
      {"1234567", true, "313233343500"},   // never past byte 7
      {"Пар", true, "CFE0F0343500"},
      {"日", false, "CFE0F0343500"},       // no code: refused
  };
  for (const PasswordCase& c : passwords) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(a->SetPassword(c.text), c.stored);
    EXPECT_EQ(SettingsBytes(*a, 3, 6), c.bytes);
  }
  // The default has to be set before the adapter is made, since creation is what copies it into
  // the settings.
  SetMeterDefaultPassword(PSCPassword, "12345678");
  auto arch = NewAdapter<TPSC3_4Arch30mAdapter>(&TPSC3_4Arch30mAdapterClass);
  EXPECT_EQ(SettingsBytes(*arch, 3, 6), "313233343500") << "a long deployment default stops at byte 7";
  EXPECT_FALSE(arch->GetRecordLimit());

  struct WriteCase {
    const char* text;
    bool stored;
    const char* bytes;  // bytes 11..13
    const char* shown;
  };
  // The text is read as up to six hex digits, filled with zeros on the left and stored lowest pair
  // first: "abc" is 000ABC, so the bytes are BC 0A 00. A refused text leaves the previous value in
  // place.
  const WriteCase writes[] = {
      {"abc", true, "BC0A00", "000ABC"},
      {"123456", true, "563412", "123456"},
      {"1234567", true, "563412", "123456"},
      {"12G", false, "563412", "123456"},
      {"", false, "563412", "123456"},
  };
  for (const WriteCase& c : writes) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(a->SetWritePassword(c.text), c.stored);
    EXPECT_EQ(SettingsBytes(*a, 11, 3), c.bytes);
    EXPECT_EQ(a->GetWritePassword(), c.shown);
  }
}

TEST(PSCMeters, WinterHourAndTariffSumGroups) {
  auto a = NewAdapter<TPSC3_4_07Arch30mAdapter>(&TPSC3_4_07Arch30mAdapterClass);
  EXPECT_EQ(a->GetWinterTimeHour(), 2);
  struct Case {
    int value;
    int stored;
  };
  // The case -1 comes right after a stored 4 and still gives 2, so a value out of range resets the
  // hour to 2 and does not keep the old one.
  for (const Case c : {Case{0, 2}, Case{5, 2}, Case{1, 1}, Case{4, 4}, Case{-1, 2}}) {
    a->SetWinterTimeHour(c.value);
    EXPECT_EQ(a->GetWinterTimeHour(), c.stored) << c.value;
  }
  EXPECT_EQ(a->GetGroupMap().size(), 7u);
  EXPECT_EQ(a->MaskToHex(RowMask({7})), "0000000000") << "row 7 has no group";

  struct MaskCase {
    TAdapterClass cls;
    uint64_t mask;
    const char* groups;
  };
  // Group g is bit g % 8 of mask byte g / 8, and the text starts with byte 0. So 0F in the first
  // byte means groups 0 to 3, 20 there means group 5, and 20 in the fifth byte means 4 * 8 + 5 =
  // 37.
  const MaskCase masks[] = {
      {&TPSC3AdapterClass, RowMask({6}), "0F00000000"},         // the sum asks for the four tariffs
      {&TSEB2AAdapterClass, RowMask({6}), "0F00000000"},
      {&TPSC3AdapterClass, RowMask({7}), "2000000000"},
      {&TPSC3_4Arch30mAdapterClass, RowMask({6}), "0000000020"},  // "Секунда": group 37 only
      {&TPSC3_4ArchMonthAdapterClass, RowMask({0}), "0100000000"},
      {&TPSC3_4ArchMonthPAdapterClass, RowMask({4}), "0F00000000"},
      {&TSEB2A100AMonthAdapterClass, RowMask({4, 5}), "0F00000020"},
  };
  for (const MaskCase& c : masks) {
    SCOPED_TRACE(c.cls->Name);
    EXPECT_EQ(NewAdapter(c.cls)->MaskToHex(c.mask), c.groups);
  }
}

TEST(PSCMeters, ParseAnswerOfAHandBuiltAnswer) {
  auto a = NewAdapter(&TPSC3AdapterClass);
  TAnswer answer(41, 0);
  answer.Put(0, "140626").Put(6, "123456789012");
  TResultCode result{0, ""};
  auto block = a->ParseAnswer(answer.Text, result);
  ASSERT_TRUE(block);
  ASSERT_EQ(block->Values.size(), 8u);
  EXPECT_EQ(block->Values[2].Name, "Тариф 1");
  EXPECT_FALSE(block->Values[2].Value.IsEmpty());
  TResultCode bad{0, ""};
  // With 1 in place of 0 as the second argument the answer is refused and no block comes back.
  EXPECT_FALSE(a->ParseAnswer(TAnswer(41, 1).Text, bad));
}

}  // namespace
