// Гран-Электро СС301; СЭТ-4ТМ2-Q2, СОЭ-04-К and the day archives over older
// bases; МИР С-03 and Пума-103; Отан and РиМ + РиМ 099.02.
#include <gtest/gtest.h>

#include "adapters/adapter_registry.h"
#include "adapters/gamma_bars_rim_adapters.h"
#include "adapters/gran_electro_adapters.h"
#include "adapters/mir_puma_adapters.h"
#include "adapters/otan_rim_mks_adapters.h"
#include "controller/value_codec.h"
#include "mercury_test_support.h"

namespace {

// The tests create an adapter for a device class, change it through typed accessors and compare
// the hex text of its settings block, or parse a hand-built answer and compare the numbers row by
// row. In that text two characters make one byte, so SettingsBytes counts in bytes while substr on
// Settings() counts in characters, twice the byte position. Other checks turn row indexes into a
// mask of request groups. A changed default password reaches adapters created after the change, so
// each test that changes one declares a PasswordsReset first.
constexpr const char* kGranShipped = "5A17C39E0B6D42F8";

TEST(GranElectro, NewAdaptersCorrectTheClockAndHoldTheDefaultPassword) {
  PasswordsReset reset;
  for (TAdapterClass cls : {&TGranElectroClass, &TGranElectro2Class, &TGranElectroMonthClass, &TGranElectroHHClass}) {
    SCOPED_TRACE(cls->Name);
    auto a = NewAdapter<TGranElectroBase>(cls);
    ASSERT_TRUE(a);
    // Byte 0 is the time correction flag and bytes 1 to 8 are the password, its digits kept in the
    // order they are typed, not reversed.
    EXPECT_EQ(SettingsBytes(*a, 0, 9), std::string("01") + kGranShipped);
    EXPECT_TRUE(a->GetTimeCorrection());
    EXPECT_EQ(a->GetPassword(), kGranShipped);
    EXPECT_EQ(a->IsArchive(), cls == &TGranElectroMonthClass || cls == &TGranElectroHHClass);
  }
  // A deployment's password, and one that is not hexadecimal (the shipped one stays).
  SetMeterDefaultPassword(GranElectroPassword, "c0ffee");
  // Six digits are raised to upper case and filled with zeros on the left up to sixteen.
  EXPECT_EQ(NewAdapter<TGranElectroBase>(&TGranElectroClass)->GetPassword(), "0000000000C0FFEE");
  SetMeterDefaultPassword(GranElectroPassword, "pass");
  EXPECT_EQ(NewAdapter<TGranElectroBase>(&TGranElectroClass)->GetPassword(), kGranShipped);
}

TEST(GranElectro, PasswordAndFlags) {
  struct Case {
    const char* text;
    const char* stored;
  };
  // The order matters: the password of the last case is the one the flag checks below expect to
  // find unchanged.
  const Case cases[] = {
      {"1A2B", "0000000000001A2B"},
      {"123456789ABCDEF01", "123456789ABCDEF0"},  // 17 characters keep 16
      {"fedcba9876543210", "FEDCBA9876543210"},
  };
  auto a = NewAdapter<TGranElectroHH>(&TGranElectroHHClass);
  for (const Case& c : cases) {
    ASSERT_TRUE(a->SetPassword(c.text)) << c.text;
    // Skips the two characters of the flag byte; sixteen characters are the eight password bytes.
    EXPECT_EQ(a->Settings().substr(2, 16), c.stored) << c.text;
    EXPECT_EQ(a->GetPassword(), c.stored);
  }
  a->SetTimeCorrection(false);
  a->SetRecordLimit(true);
  EXPECT_EQ(SettingsBytes(*a, 0, 1), "00");
  // The record limit flag is byte 9, right behind the password in bytes 1 to 8.
  EXPECT_EQ(SettingsBytes(*a, 9, 1), "01");
  EXPECT_FALSE(a->GetTimeCorrection());
  EXPECT_TRUE(a->GetRecordLimit());
  EXPECT_EQ(a->GetPassword(), "FEDCBA9876543210") << "the flags leave the password";
  // A flag byte reads true unless both digits are "0".
  ASSERT_TRUE(a->SetSettings("10" + a->Settings().substr(2)));
  // The digits "10" separate this rule from a test of the second digit alone, which would read
  // false.
  EXPECT_TRUE(a->GetTimeCorrection());
}

TEST(GranElectro, RowsAndMaps) {
  auto month = NewAdapter(&TGranElectroMonthClass);
  const std::string m = month->GetGroupMap();
  ASSERT_EQ(m.size(), 38u);
  // With 38 rows, position 34 starts the last four. 25h is 37, so the last two rows are in group
  // 37.
  EXPECT_EQ(m.substr(34), std::string("\x08\x08\x25\x25", 4));
  EXPECT_EQ(month->Parameters[35].Name, "RH-");
  // The same "RH-" is row 35 at offset 140 here but row 39 at offset 155 in TGranElectroClass, so
  // row numbers and offsets can't be carried from one class to another.
  EXPECT_EQ(month->Parameters[35].Offset, 140);
  // The length 10 has to be given: the map starts with zero bytes, and a string built from the
  // bare literal would end at the first one.
  EXPECT_EQ(NewAdapter(&TGranElectroHHClass)->GetGroupMap(), std::string("\0\0\0\0\x25\x25\x25\x25\x25\x25", 10));
  auto first = NewAdapter(&TGranElectroClass);
  EXPECT_EQ(first->Parameters[39].Name, "RH-");
  EXPECT_EQ(first->Parameters[39].Offset, 155);
  EXPECT_EQ(first->GetGroupMap()[39], 12);
  auto second = NewAdapter(&TGranElectro2Class);
  EXPECT_EQ(second->Caption(), "Эл. сч. Гран-Электро СС301 II");
  EXPECT_EQ(second->Parameters[31].Name, "Частота");
  EXPECT_EQ(second->Parameters[31].Quantity, 13);
  EXPECT_EQ(second->Parameters[10].Format, 4);
  // A whole answer: the serial number (5 BCD bytes), E+ and the frequency.
  TAnswer answer(155, 0);
  // Numbers go in least significant byte first: 90 78 56 34 12 reads as BCD 1234567890, and 40 E2
  // 01 00 is 1E240h, or 123456. The frequency is encoded by the codec itself, so its check is a
  // round trip.
  answer.Put(0, "9078563412").Put(21, "40E20100").Put(142, FormatImageValue(2, 5, 50.25));
  auto block = Parse(*second, answer);
  ASSERT_TRUE(block);
  EXPECT_DOUBLE_EQ(Number(*block, 0), 1234567890);
  EXPECT_DOUBLE_EQ(Number(*block, 6), 123456);
  EXPECT_DOUBLE_EQ(Number(*block, 31), 50.25);
}

TEST(OlderBaseMeters, RequestGroupsAndMasks) {
  struct Case {
    TAdapterClass cls;
    std::initializer_list<int> rows;
    // Five mask bytes, lowest groups first: group g is bit g % 8 of byte g / 8. Group 37 is bit 5
    // of byte 4, hence 20h in the last byte; groups 1, 2 and 5 give 02h + 04h + 20h = 26h in the
    // first.
    const char* groups;
  };
  const Case cases[] = {
      {&TSET4TMQ2Class, {39}, "0000000020"},          // group 37 alone
      {&TSET4TMQ2Class, {35, 38}, "0000000010"},      // energies share group 36
      {&TSET4TMQ2Class, {0, 1, 2, 4}, "2600000000"},  // groups 1, 2, 5; 4 is unused
      {&TSOE04Class, {0, 13}, "0900000000"},
      {&TSEB2ADayClass, {4}, "0F00000000"},  // the tariff sum requests the four tariffs
      {&TSEB2ADayClass, {5}, "0000000020"},
      {&TGammaDayClass, {0, 5, 11}, "0200000020"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cls->Name);
    auto a = NewAdapter(c.cls);
    EXPECT_EQ(a->MaskToHex(RowMask(c.rows)), c.groups);
  }
  // СОЭ-04-К is СЭТ3 under its own caption.
  EXPECT_EQ(ClassRows(&TSOE04Class).data(), ClassRows(&TSET3Class).data());
  EXPECT_EQ(ClassGroups(&TSOE04Class).data(), ClassGroups(&TSET3Class).data());
  EXPECT_EQ(ClassGroups(&TSEB2ADayClass).data(), ClassGroups(&TPSC3_4ArchMonthPAdapterClass).data());
  auto soe = NewAdapter(&TSOE04Class);
  soe->SetAddress(70000);
  // 70000 is 011170h, stored in three bytes with the lowest first.
  EXPECT_EQ(SettingsBytes(*soe, 0, 3), "701101");
  EXPECT_EQ(soe->Caption(), "Эл. сч. СОЭ-04-К №70000");
}

TEST(OlderBaseMeters, RowsDecodeFromAnAnswer) {
  auto q2 = NewAdapter(&TSET4TMQ2Class);
  EXPECT_EQ(q2->Parameters[4].Name, "Uмф12");
  EXPECT_EQ(q2->Parameters[39].VarType, 20);
  // Rows 12..15 are 3-byte values like their neighbours.
  TAnswer answer(130, 0);
  // Row 12 starts at 40, three bytes after row 11, and row 15 at 40 + 3 x 3 = 49. A0 86 01 is
  // 0186A0h, or 100000; its first two bytes alone would give 34464. The five bytes at 125 end the
  // 130-byte answer.
  answer.Put(0, "78563412").Put(37, "102700").Put(40, "A08601").Put(49, "FFFFFF").Put(125, "0102030405");
  auto block = Parse(*q2, answer);
  ASSERT_TRUE(block);
  EXPECT_DOUBLE_EQ(Number(*block, 0), 0x12345678);
  EXPECT_DOUBLE_EQ(Number(*block, 11), 10000);
  EXPECT_DOUBLE_EQ(Number(*block, 12), 100000);
  // All bits set tell an unsigned reading from a signed one, which would give -1.
  EXPECT_DOUBLE_EQ(Number(*block, 15), 0xFFFFFF);
  EXPECT_DOUBLE_EQ(Number(*block, 39), 0x0504030201);
  auto day = NewAdapter<TGamma3>(&TGammaDayClass);
  ASSERT_TRUE(day);
  day->SetPassword(0x12345678);
  // This password is a number and is stored lowest byte first, unlike the digit string of the
  // Gran-Electro classes.
  EXPECT_EQ(SettingsBytes(*day, 3, 4), "78563412");
  EXPECT_EQ(day->Parameters[6].Name, "Год");
  EXPECT_EQ(day->Parameters[6].Offset, 24);
  auto seb = NewAdapter(&TSEB2ADayClass);
  EXPECT_EQ(seb->Parameters[4].Quantity, 0) << "tariffs carry no unit";
  EXPECT_EQ(seb->Parameters[10].Offset, 25);
}

TEST(MirPuma, Passwords) {
  PasswordsReset reset;
  auto mir = NewAdapter<TMirC03Base>(&TMirC03_1Class);
  // Byte 0 is the password level, bytes 1 to 8 the password.
  EXPECT_EQ(mir->Settings().substr(0, 18), "005A17C39E0B6D42F8");
  ASSERT_TRUE(mir->SetPassword("1A"));
  EXPECT_EQ(mir->Settings().substr(2, 16), "000000000000001A");
  EXPECT_EQ(mir->GetPassword(), "000000000000001A");
  // Twenty digits: the first sixteen stay and the rest is dropped.
  ASSERT_TRUE(mir->SetPassword("0123456789ABCDEF4567"));
  EXPECT_EQ(mir->GetPassword(), "0123456789ABCDEF");
  mir->SetPasswordLevel(1);
  EXPECT_EQ(mir->Settings().substr(0, 18), "010123456789ABCDEF");
  EXPECT_EQ(mir->GetPasswordLevel(), 1);
  SetMeterDefaultPassword(MirC03Password, "77");
  EXPECT_EQ(NewAdapter<TMirC03Base>(&TMirC03_2Class)->GetPassword(), "0000000000000077");
  EXPECT_EQ(NewAdapter<TGranElectroBase>(&TGranElectroClass)->GetPassword(), kGranShipped) << "a setting of its own";

  auto puma = NewAdapter<TPuma103>(&TPuma103Class);
  EXPECT_EQ(puma->Settings(), std::string(42, '0')) << "no preset password";
  ASSERT_TRUE(puma->SetPassword("abc"));
  // Six password bytes from byte 1, filled on the left; the closing "00" is byte 7 of the text's
  // pairs only in count, lying just behind the password and left untouched.
  EXPECT_EQ(puma->Settings().substr(0, 14), "000000000ABC00");
  EXPECT_EQ(puma->GetPassword(), "000000000ABC");
}

TEST(MirPuma, PowerRowsShareOneGroup) {
  auto mir = NewAdapter(&TMirC03_2Class);
  // 08h is bit 3, so each of these rows alone asks for group 3.
  for (int row = 2; row < 28; ++row) EXPECT_EQ(mir->MaskToHex(RowMask({row})), "0800000000") << row;
  EXPECT_EQ(mir->MaskToHex(RowMask({0, 1})), "0600000000");
  // One byte is compared, so the letter must be a Latin K; a Cyrillic one takes two bytes in
  // UTF-8.
  EXPECT_EQ(mir->Parameters[22].Name.substr(0, 1), "K");
  EXPECT_EQ(mir->Parameters[6].UnitShown, 4) << "Bар";
  auto energy = NewAdapter(&TMirC03_1Class);
  EXPECT_EQ(energy->Parameters[33].Name, "R8-");
  EXPECT_EQ(energy->Parameters[33].Offset, 133);
  EXPECT_EQ(energy->MaskToHex(RowMask({33, 34})), "000C000000");  // groups 10 and 11
}

TEST(OtanRimMks, OtanSettings) {
  PasswordsReset reset;
  auto otan = NewAdapter<TOtan>(&TOtanClass);
  // Access level, six character codes of the password, then the request length byte.
  EXPECT_EQ(SettingsBytes(*otan, 0, 8), "01343038323633F8");
  EXPECT_EQ(otan->GetPassword(), "408263");
  struct LengthCase {
    int value;
    bool stored;
    const char* byte;
  };
  // 249 is stored as F8h (248) and 255 as FEh (254), while 2 stays 02h. The refused values expect
  // the byte left by the case before them, so the order of the cases matters.
  for (const LengthCase& c : {LengthCase{249, true, "F8"}, LengthCase{255, true, "FE"}, LengthCase{2, true, "02"},
                              LengthCase{256, false, "02"}, LengthCase{-1, false, "02"}}) {
    EXPECT_EQ(otan->SetRequestLength(c.value), c.stored) << c.value;
    EXPECT_EQ(SettingsBytes(*otan, 7, 1), c.byte) << c.value;
  }
  ASSERT_TRUE(otan->SetPassword("12"));
  // Characters are stored as codes, '1' as 31h and '2' as 32h, and the unused bytes on the right
  // are zero.
  EXPECT_EQ(otan->Settings().substr(2, 12), "313200000000");
  EXPECT_EQ(otan->GetPassword(), "12");
  ASSERT_TRUE(otan->SetPassword("пароль7"));
  // Six characters are kept, not six UTF-8 bytes, which would hold just three of these letters.
  EXPECT_EQ(otan->GetPassword(), "пароль");
  // One character that can't be stored refuses the whole text; the "a" before it isn't written
  // either.
  EXPECT_FALSE(otan->SetPassword("a😀"));
  EXPECT_EQ(otan->GetPassword(), "пароль");
  otan->SetAccessLevel(3);
  EXPECT_EQ(SettingsBytes(*otan, 0, 1), "03");
  EXPECT_EQ(otan->GetAccessLevel(), 3);
  // A deployment password without a code page character: the shipped one.
  SetMeterDefaultPassword(OtanPassword, "😀");
  EXPECT_EQ(NewAdapter<TOtan>(&TOtanClass)->GetPassword(), "408263");
  SetMeterDefaultPassword(OtanPassword, "ab");
  EXPECT_EQ(SettingsBytes(*NewAdapter<TOtan>(&TOtanClass), 1, 6), "616200000000");
}

TEST(OtanRimMks, RimMksSettings) {
  auto rim = NewAdapter<TRIM_MKS>(&TRIM_MKSClass);
  rim->SetAddress(70000);
  EXPECT_EQ(SettingsBytes(*rim, 0, 3), "701101");
  EXPECT_EQ(rim->GetAddress(), 70000u);
  EXPECT_EQ(rim->Caption(), "Эл. сч. РиМ + РиМ 099.02 №70000");
  EXPECT_EQ(rim->NetAddr, 1) << "not the meter's address";
  rim->SetAddress(0x1000000);
  EXPECT_EQ(rim->GetAddress(), 70000u) << "wider than 3 bytes: refused";

  rim->SetSettingsByte(5, 0x06);
  rim->SetPhase(2);
  // One byte holds two fields: the value type in the low three bits and the phase, less one, from
  // bit 4. Phase 2 over type 6 gives 10h + 06h = 16h.
  EXPECT_EQ(SettingsBytes(*rim, 5, 1), "16");
  EXPECT_EQ(rim->GetValueType(), 6);
  EXPECT_EQ(rim->GetPhase(), 2);
  rim->SetValueType(9);  // low three bits
  // 9 is 1001 in binary, so its low three bits are 1; the phase bits stay, giving 11h.
  EXPECT_EQ(SettingsBytes(*rim, 5, 1), "11");
  EXPECT_EQ(RimMksValueTypeTexts[6], "энергия потерь");

  EXPECT_TRUE(rim->SetTariff(1));
  // The byte holds the tariff less one: 1 is stored as 00h, 4 as 03h, and 0 is refused.
  EXPECT_EQ(SettingsBytes(*rim, 4, 1), "00");
  EXPECT_TRUE(rim->SetTariff(4));
  EXPECT_FALSE(rim->SetTariff(0));
  EXPECT_EQ(rim->GetTariff(), 4);
  rim->SetTypeCode(0x2A);
  EXPECT_EQ(SettingsBytes(*rim, 3, 1), "2A");

  ASSERT_TRUE(rim->SetPassword("ABC"));
  // Bytes 6 to 11. This password is filled with zeros on the right, where the Gran-Electro one is
  // filled on the left, and it reads back with the zeros.
  EXPECT_EQ(rim->Settings().substr(12, 12), "ABC000000000");
  EXPECT_EQ(rim->GetPassword(), "ABC000000000");
  EXPECT_EQ(SettingsBytes(*rim, 0, 6), "7011012A0311") << "the fields before the password stay";
}

}  // namespace
