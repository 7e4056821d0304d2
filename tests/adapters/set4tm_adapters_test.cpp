// СЭТ-4ТМ family meters: current-value members.
#include "adapters/set4tm_adapters.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "adapters/adapter_registry.h"
#include "mercury_test_support.h"

namespace {

// Pins the parameter tables and the settings layout of the current-value classes. An adapter is
// made from its class, then its rows, group map and settings bytes are compared with literals;
// SettingsBytes takes a first byte and a count and gives hex digits. The tests share one picture
// of the block: flags in byte 0, the password in bytes 4 to 9. Row numbers are the common index of
// the parameter table, the group map and the decoded values. The default password is taken from a
// family setting when an adapter is made, so tests that depend on it begin with a reset.
TEST(SET4TMMeters, EveryCodeIsDescribedWithItsMapAndDefaults) {
  PasswordsReset reset;
  struct Case {
    TAdapterClass cls;
    int rows;
    const char* byte0;
  };
  // The table holds classes, not codes, because codes 10 and 11 lead to different classes in the
  // two registries: byte 0 starts as 00 through the older one and as 01 through the other, with
  // equal row counts.
  const Case cases[] = {
      {OlderAdapterClass(10), 40, "00"}, {OlderAdapterClass(11), 24, "00"}, {FindAdapterClass(10), 40, "01"},
      {FindAdapterClass(11), 24, "01"},  {FindAdapterClass(12), 36, "01"},  {FindAdapterClass(42), 39, "01"},
      {FindAdapterClass(122), 25, "01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cls->Name);
    auto a = NewAdapter<TSETBaseAdapter>(c.cls);
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->IsDescribed());
    EXPECT_FALSE(a->IsArchive());
    EXPECT_EQ(a->ParamCount, c.rows);
    EXPECT_EQ(a->GetGroupMap().size(), static_cast<size_t>(c.rows)) << "one group byte per row";
    EXPECT_EQ(SettingsBytes(*a, 0, 1), c.byte0) << "CRC only below TSET2BaseAdapter";
    // Digits are stored as characters: '7' is 0x37, '3' is 0x33 and so on to '6', 0x36.
    EXPECT_EQ(SettingsBytes(*a, 4, 6), "373339313436") << "the shipped 739146 as character codes";
    EXPECT_EQ(a->GetPassword(), "739146");
    EXPECT_EQ(a->Speed, 5);
    EXPECT_EQ(a->Timeout, 4);
    EXPECT_EQ(a->FrameFormat, 1);
    EXPECT_EQ(a->NetAddr, 1);
  }
  // The registries number the same class differently: what the older one has under 15 and 20 is
  // found under 10 and 12 in the other.
  EXPECT_EQ(OlderAdapterClass(15), FindAdapterClass(10));
  EXPECT_EQ(OlderAdapterClass(20), FindAdapterClass(12));
  // This ancestry is what decides byte 0 in the table above, so moving a class to another base
  // changes the settings of new adapters.
  EXPECT_TRUE(ClassInheritsFrom(&TPSC_4TMClass, &TSET2BaseAdapterClass));
  EXPECT_FALSE(ClassInheritsFrom(&TSETAdapterClass, &TSET2BaseAdapterClass));
}

TEST(SET4TMMeters, TellingRowsOfTheQMemberAndTheOthers) {
  auto q = NewAdapter(&TSet2AdapterQClass);
  const TAdapterParameter& s = q->Parameters[12];
  EXPECT_EQ(s.Name, "S");
  EXPECT_EQ(s.Offset, 40);
  EXPECT_EQ(s.Size, 4);
  EXPECT_EQ(s.Quantity, 8);
  EXPECT_EQ(s.UnitDevice, 9);
  EXPECT_EQ(q->Parameters[26].Code, "f");
  EXPECT_DOUBLE_EQ(q->Parameters[26].Scale, 0.01);
  // In the 122-byte answer used by the decoding test below, a last row at 117 has at most five
  // bytes left, 117 to 121, although its type is Int64.
  EXPECT_EQ(q->Parameters[35].Offset, 117);
  EXPECT_EQ(q->Parameters[35].VarType, var_type::Int64);
  // Group numbers are not row numbers and may skip: row 31 is in group 32, row 35 in group 37. The
  // cast makes a failure print a number instead of a control character.
  EXPECT_EQ(static_cast<int>(q->GetGroupMap()[35]), 37);
  EXPECT_EQ(static_cast<int>(q->GetGroupMap()[31]), 32);

  // The two 40-row members differ in offsets, row 3 and the energy quantities.
  auto older = NewAdapter(&TSETAdapterClass);
  auto newer = NewAdapter(&TSET2AdapterClass);
  EXPECT_EQ(older->Parameters[39].Name, "R8-");
  EXPECT_EQ(older->Parameters[39].Offset, 155);
  EXPECT_EQ(newer->Parameters[39].Offset, 156);
  EXPECT_EQ(older->Parameters[7].UnitDevice, 13);
  EXPECT_EQ(newer->Parameters[7].Quantity, 0);
  EXPECT_EQ(older->Parameters[3].VarType, var_type::LongWord);
  // Five bytes here fit the shift seen in the last row, 156 against 155 in the older member.
  EXPECT_EQ(newer->Parameters[3].Size, 5);
  EXPECT_EQ(static_cast<int>(newer->GetGroupMap()[39]), 12);

  auto seb = NewAdapter(&TSEB_1TMClass);
  EXPECT_EQ(static_cast<int>(seb->GetGroupMap()[19]), 20) << "group 19 is not used";
  auto psc = NewAdapter(&TPSC_4TMClass);
  EXPECT_DOUBLE_EQ(psc->Parameters[34].Scale, 0.0001);
  EXPECT_EQ(static_cast<int>(psc->GetGroupMap()[27]), 12) << "group 11 is not used";
}

// The cases run in order on one adapter, so the refused third text must still show the bytes that
// "ab" left behind. Length counts characters, not UTF-8 bytes: the six Cyrillic letters take
// twelve bytes in this source but fill the six-byte field exactly.
TEST(SET4TMMeters, PasswordIsSixCharacterCodes) {
  PasswordsReset reset;
  auto a = NewAdapter<TSETBaseAdapter>(&TSETAdapterClass);
  struct Case {
    const char* text;
    bool stored;
    const char* bytes;  // settings bytes 4..9 afterwards
  };
  const Case cases[] = {
      {"1234567", true, "313233343536"},  // the first six characters
      {"ab", true, "616200000000"},       // padded with zero bytes
      {"日本", false, "616200000000"},    // no code: refused, nothing stored
      {"Пароль", true, "CFE0F0EEEBFC"},   // Windows-1251 codes
      {"", true, "000000000000"},
  };
  // Marks both ends of the 21-byte block, AB in byte 0 and 85 in byte 20, so a password written
  // too far either way would show.
  ASSERT_TRUE(a->SetSettings("AB0000000000000000000000000000000000000085"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(a->SetPassword(c.text), c.stored);
    EXPECT_EQ(SettingsBytes(*a, 4, 6), c.bytes);
    EXPECT_EQ(SettingsBytes(*a, 0, 4), "AB000000") << "bytes before the password untouched";
    EXPECT_EQ(SettingsBytes(*a, 10, 11), "0000000000000000000085") << "bytes after it untouched";
  }

  // The family setting acts on adapters made after it is changed, hence the new adapter in the
  // next statement.
  SetMeterDefaultPassword(SET4TMPassword, "qwerty");
  EXPECT_EQ(NewAdapter<TSETBaseAdapter>(&TSET4TMArch30mAdapterClass)->GetPassword(), "qwerty")
      << "archive members take the family setting too";
  const auto keys = MeterPasswordSettings();
  // The list holds pointers, so this looks for the setting object itself and not for an equal
  // text.
  EXPECT_NE(std::find(keys.begin(), keys.end(), &SET4TMPassword), keys.end()) << "listed for \"DefaultPasswords\"";
}

// Checks each getter and setter pair through member pointers, so the flag's bit number is the
// single thing that varies. From 0x70, setting bit 7 must give 0xF0 and clearing it 0x70 again.
TEST(SET4TMMeters, EachByteZeroFlagKeepsTheOtherBits) {
  using Getter = bool (TSET2BaseAdapter::*)() const;
  using Setter = void (TSET2BaseAdapter::*)(bool);
  struct Case {
    Getter get;
    Setter set;
    int bit;
  };
  const Case cases[] = {
      {&TSET2BaseAdapter::GetProtocol, &TSET2BaseAdapter::SetProtocol, 0},
      {&TSET2BaseAdapter::GetNoChannelOpen, &TSET2BaseAdapter::SetNoChannelOpen, 1},
      {&TSET2BaseAdapter::GetNoChannelClose, &TSET2BaseAdapter::SetNoChannelClose, 2},
      {&TSET2BaseAdapter::GetNoFixCommand, &TSET2BaseAdapter::SetNoFixCommand, 3},
      {&TSET2BaseAdapter::GetTimeSetting, &TSET2BaseAdapter::SetTimeSetting, 7},
  };
  auto a = NewAdapter<TSET2BaseAdapter>(&TSet2AdapterQClass);
  // 0x70 fills bits 4 to 6, which no accessor in the table covers; 0xFF exposes a setter that
  // clears a neighbour, 0x00 one that sets a neighbour.
  for (const uint8_t start : {uint8_t{0x70}, uint8_t{0xFF}, uint8_t{0x00}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "bit " << c.bit << " from " << hex::Byte(start));
      a->SetSettingsByte(0, start);
      ((*a).*c.set)(true);
      EXPECT_TRUE(((*a).*c.get)());
      EXPECT_EQ(a->GetSettingsByte(0), start | (1u << c.bit));
      ((*a).*c.set)(false);
      EXPECT_FALSE(((*a).*c.get)());
      // The expected byte is the start with this bit cleared, not the start itself: 0xFF with bit
      // 3 ends as 0xF7.
      EXPECT_EQ(a->GetSettingsByte(0), start & ~(1u << c.bit) & 0xFF);
    }
  }
}

TEST(SET4TMMeters, QDecodesFullPowersAsThreeBytes) {
  auto a = NewAdapter<TSet2AdapterQ>(&TSet2AdapterQClass);
  // Whole answer: the fourth byte of each S field is not part of the number.
  TAnswer answer(122, 0);
  // Numbers lie low byte first. 15CD5B07 is 0x075BCD15, or 123456789; 102700 is 0x002710, or
  // 10000. The FF and EE are bait: counted as a high byte, the FF would turn 10000 into
  // 4278200080.
  answer.Put(0, "15CD5B07").Put(40, "102700FF").Put(44, "0A0000EE").Put(101, "40420F00");
  TResultCode result{0, ""};
  auto block = a->ParseAnswer(answer.Text, result);
  ASSERT_TRUE(block);
  ASSERT_EQ(block->Values.size(), 36u);
  EXPECT_EQ(block->Values[0].Value, TVariant(int32_t{123456789}));
  EXPECT_EQ(block->Values[12].Name, "S");
  EXPECT_EQ(block->Values[12].Value, TVariant(10000.0));
  EXPECT_EQ(block->Values[13].Value, TVariant(10.0));
  EXPECT_EQ(block->Values[31].Value, TVariant(1000000.0)) << "A+ stays 4 bytes";
  TResultCode bad{0, ""};
  // Same length, but with 1 as the second constructor argument: such an answer must give no block.
  EXPECT_FALSE(a->ParseAnswer(TAnswer(122, 1).Text, bad));

  // Packed selection of the S rows only: S at 0-2, S1 at 4-6.
  SelectRows(*a, {12, 13, 14, 15});
  // A packed answer holds the selected rows back to back, so S begins at 0 here and not at its
  // table offset 40, yet it still takes four bytes with the last ignored. 030201 is 0x010203, or
  // 66051; 0C0B0A at byte 12 is 0x0A0B0C, or 658188. The two literals join into one string of 16
  // bytes.
  auto packed = a->ParseSelected("030201FF060504FF09080700" "0C0B0AFF");
  ASSERT_TRUE(packed);
  // Values keep their table index even when few rows were sent, so callers can look up row 12 in
  // either kind of answer.
  EXPECT_TRUE(packed->Values[11].Value.IsEmpty()) << "unselected rows are empty";
  EXPECT_EQ(packed->Values[12].Value, TVariant(66051.0));
  EXPECT_EQ(packed->Values[13].Value, TVariant(263430.0));
  EXPECT_EQ(packed->Values[15].Value, TVariant(658188.0));
}

}  // namespace
