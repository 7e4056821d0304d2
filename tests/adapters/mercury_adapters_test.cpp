// Mercury meters polled directly: the Mercury 200 of the older series, the
// Mercury 200.02 line and the Mercury 230 of both editions.
#include "adapters/mercury_adapters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "adapters/adapter_registry.h"
#include "mercury_test_support.h"

namespace {

// ---- Mercury 200 of the older series ----------------------------------------

TEST(MercuryAdapters, NewMercury200HoldsNetworkNumberOne) {
  // Type codes are looked up in two separate tables. Code 17 is this Mercury 200 among the older
  // classes, while FindAdapterClass(17) gives the 230 M220.
  auto a = NewAdapter<TMercury>(OlderAdapterClass(17));
  ASSERT_TRUE(a);
  EXPECT_EQ(SettingsBytes(*a, 0, 6), "010000000000");
  EXPECT_EQ(a->GetAddress(), 1u);
  EXPECT_EQ(a->Retries, 30);
  EXPECT_EQ(a->Timeout, 6);
  EXPECT_EQ(a->Speed, 3);
  EXPECT_EQ(a->NetAddr, 0);
  // GetAddress already returns 1 here, yet the caption shows no number, so the default 1 must not
  // appear as if it had been entered.
  EXPECT_EQ(a->Caption(), "Эл. сч. Меркурий 200") << "no number until an address is set";

  a->SetAddress(0x0A0B0C0D);
  // The number is written low byte first over six bytes. The address is 32 bits wide, so the upper
  // two bytes become zero and the default 01 is overwritten as well.
  EXPECT_EQ(SettingsBytes(*a, 0, 6), "0D0C0B0A0000");
  EXPECT_EQ(a->GetAddress(), 0x0A0B0C0Du);
  EXPECT_EQ(a->Caption(), "Эл. сч. Меркурий 200 №168496141");
}

// Rows 2 to 5 are the four tariffs in groups 0 to 3, and row 6 is their sum. Selecting the sum
// turns on all four bits, 01 + 02 + 04 + 08 = 0F, and adding the date or time group 4 (10) makes
// 1F.
TEST(MercuryAdapters, TariffSumAlsoRequestsTheFourTariffGroups) {
  struct Case {
    std::initializer_list<int> rows;
    const char* groups;
  };
  const Case cases[] = {
      {{6}, "0F00000000"},        // the sum: groups 0 (its own) to 3
      {{2}, "0100000000"},        // tariff 1 alone
      {{5}, "0800000000"},        // tariff 4 alone
      {{0, 1}, "1000000000"},     // date and time share group 4
      {{0, 6}, "1F00000000"},
      {{}, "0000000000"},
  };
  auto a = NewAdapter<TMercury>(&TMercuryClass);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.groups);
    EXPECT_EQ(a->MaskToHex(RowMask(c.rows)), c.groups);
  }
  // The image builder goes through the same override; the map stays below 24: three bytes.
  SelectRows(*a, {6});
  a->SetClockSync(true);
  a->WriteMask();
  // Bytes 16 to 18 carry the mask and byte 19 stays zero. The 80 in byte 20 is the clock sync
  // flag, not a request group.
  EXPECT_EQ(SettingsBytes(*a, 16, 5), "0F00000080");
}

TEST(MercuryAdapters, CheckTimeIsBitSixOfByte14) {
  struct Case {
    const char* before;
    bool value;
    const char* after;
  };
  // FF to BF and 81 to C1 show that the neighbouring bits survive: the setter changes bit 6 (40)
  // and nothing else in the byte.
  const Case cases[] = {{"00", true, "40"}, {"40", false, "00"}, {"FF", false, "BF"}, {"81", true, "C1"}};
  for (const Case& c : cases) {
    auto a = NewAdapter<TMercury>(&TMercuryClass);
    std::string settings = a->Settings();
    // Two hex characters make a byte, so byte 14 starts at character 28.
    settings.replace(28, 2, c.before);
    ASSERT_TRUE(a->SetSettings(settings));
    a->SetCheckTime(c.value);
    EXPECT_EQ(SettingsBytes(*a, 14, 1), c.after) << c.before;
    EXPECT_EQ(SettingsBytes(*a, 0, 6), "010000000000") << "the network number stays";
  }
}

// ---- Mercury 200.02 ---------------------------------------------------------

TEST(MercuryAdapters, Mercury200NetworkNumberFillsEightBytes) {
  auto a = NewAdapter<TMercury200M>(OlderAdapterClass(21));
  ASSERT_TRUE(a);
  a->SetAddress(123456);
  // 123456 is 0x1E240, stored as 40 E2 01. All eight bytes are written, so nothing of an earlier,
  // longer number can stay behind.
  EXPECT_EQ(SettingsBytes(*a, 0, 8), "40E2010000000000");
  EXPECT_EQ(a->Caption(), "Эл. сч. Меркурий 200.02 №123456");
  EXPECT_EQ(a->GetNetNumber(), 123456);

  // Eight different byte values show a swapped or dropped byte at once. They also need more than
  // 32 bits, which GetAddress cannot return.
  a->SetNetNumber(0x0102030405060708);
  EXPECT_EQ(SettingsBytes(*a, 0, 8), "0807060504030201");
  EXPECT_EQ(a->GetNetNumber(), 0x0102030405060708);
  EXPECT_EQ(a->GetAddress(), 0x05060708u) << "the address is the low 32 bits";

  a->SetReadSerialNumber(true);
  // This choice is kept in NetAddr and not in the settings block, so code that copies the settings
  // alone loses it.
  EXPECT_EQ(a->NetAddr, 1);
  a->SetReadSerialNumber(false);
  EXPECT_EQ(a->NetAddr, 0);
}

TEST(MercuryAdapters, LkEditionReadsTheSameAnswerInOtherGroups) {
  auto older = NewAdapter<TMercury200M>(&TMercury200MClass);
  auto lk = NewAdapter<TMercury200M>(FindAdapterClass(13));
  ASSERT_TRUE(older && lk);
  EXPECT_EQ(lk->Speed, 5);
  EXPECT_EQ(older->Speed, 3);
  const std::string olderMap = older->GetGroupMap();
  const std::string lkMap = lk->GetGroupMap();
  ASSERT_EQ(lkMap.size(), 16u);
  ASSERT_EQ(olderMap.size(), 16u);
  EXPECT_EQ(olderMap[0], 9);
  EXPECT_EQ(lkMap[0], 0) << "the serial number comes first";
  // The LK groups are the older ones moved up by one, which frees group 0. Row 0 is the exception:
  // it goes from group 9 down to 0.
  for (size_t i = 1; i < lkMap.size(); ++i) EXPECT_EQ(lkMap[i], olderMap[i] + 1) << "row " << i;

  // Serial number (binary), firmware version (BCD) and the tariff sum (BCD).
  TAnswer answer(43, 0);
  // 40 E2 01 00 is binary 123456. 25 01 is BCD with the low byte first, so it reads as 0125, and
  // 00 36 reads as 3600.
  answer.Put(0, "40E20100").Put(4, "2501").Put(29, "78563412").Put(41, "0036");
  TResultCode r1{0, ""}, r2{0, ""};
  auto b1 = older->ParseAnswer(answer.Text, r1);
  auto b2 = lk->ParseAnswer(answer.Text, r2);
  ASSERT_TRUE(b1 && b2);
  ASSERT_EQ(b1->Values.size(), 16u);
  // Decoding goes by the offsets, which both editions share, so equal values in each row are
  // expected although the request groups differ.
  for (size_t i = 0; i < 16; ++i) EXPECT_EQ(b1->Values[i].Value, b2->Values[i].Value) << "row " << i;
  EXPECT_EQ(b1->Values[0].Value.AsNumber(), 123456);
  EXPECT_EQ(b1->Values[1].Value.AsNumber(), 125);
  EXPECT_EQ(b1->Values[9].Value.AsNumber(), 12345678);
  EXPECT_EQ(b1->Values[9].Name, "Тариф суммарный");
  EXPECT_EQ(b1->Values[15].Value.AsNumber(), 3600);
}

// Four leading rows and 29 four-byte registers make the 33 rows. Register row r lies at 11 + 4 *
// (r - 4), so row 31 is at 119. The first five registers share group 2. After them come two
// tariffs a month, each month in a group of its own: row 31 is in 3 + (31 - 9) / 2 = 14.
TEST(MercuryAdapters, Mercury200WCountsTwentyNineRegisters) {
  auto a = NewAdapter(OlderAdapterClass(29));
  ASSERT_EQ(a->ParamCount, 33);
  const std::string map = a->GetGroupMap();
  struct Row {
    int index;
    const char* name;
    int offset;
    int group;
  };
  const Row rows[] = {{4, "Тариф 1", 11, 2},          {8, "Суммарный", 27, 2},
                      {9, "Тар. 1 тек. мес.", 31, 3}, {10, "Тар. 2 тек. мес.", 35, 3},
                      {11, "Тар. 1 -1 мес.", 39, 4},  {12, "Тар. 2 -1 мес.", 43, 4},
                      {31, "Тар. 1 -11 мес.", 119, 14}, {32, "Тар. 2 -11 мес.", 123, 14}};
  for (const Row& r : rows) {
    const auto& p = a->Parameters[static_cast<size_t>(r.index)];
    EXPECT_EQ(p.Name, r.name);
    EXPECT_EQ(p.Offset, r.offset) << r.name;
    // The map is a string whose characters are group numbers, one for each row. The character is
    // compared as a number with the int beside it.
    EXPECT_EQ(map[static_cast<size_t>(r.index)], r.group) << r.name;
    EXPECT_EQ(p.Quantity, 8) << "power units, unlike the 200.02";
    EXPECT_EQ(p.UnitShown, 1);
  }
}

// ---- Mercury 230: tables ----------------------------------------------------

bool SameColumns(const TAdapterParameter& a, const TAdapterParameter& b) {
  return a.Name == b.Name && a.Code == b.Code && a.Format == b.Format && a.Encoding == b.Encoding &&
         a.Size == b.Size && a.InSettings == b.InSettings && a.Selected == b.Selected && a.Quantity == b.Quantity &&
         a.UnitShown == b.UnitShown && a.UnitDevice == b.UnitDevice && a.VarType == b.VarType && a.Scale == b.Scale;
}

TEST(MercuryAdapters, Mercury230ARRowsRunEndToEnd) {
  auto ar = NewAdapter(FindAdapterClass(24));
  ASSERT_EQ(ar->ParamCount, 38);
  int offset = 0;
  for (int i = 0; i < ar->ParamCount; ++i) {
    const auto& p = ar->Parameters[static_cast<size_t>(i)];
    // The running sum of the sizes must hit each offset, so a gap or an overlap shows up at the
    // first row behind it.
    EXPECT_EQ(p.Offset, offset) << p.Name;
    EXPECT_EQ(p.InSettings, 1) << p.Name;
    offset += p.Size;
  }
  // The rows fill 123 bytes without a hole. The M220 table puts its additional row at exactly this
  // offset, so a longer AR table would collide with it.
  EXPECT_EQ(offset, 123);
  EXPECT_EQ(ar->Parameters[1].Code, "A");
  EXPECT_EQ(ar->Parameters[3].Code, "A") << "address and active energy share the tag";
  // A Latin K is one byte in UTF-8 and the Cyrillic letter that looks the same is two. Taking one
  // byte of the name is enough to tell them apart.
  EXPECT_EQ(ar->Parameters[33].Name.substr(0, 1), "K") << "a Latin K";
}

// The ART table puts time and date in front, seven bytes in group 1. Each AR row therefore moves
// down two places, its offset grows by 7 and its group by 1.
TEST(MercuryAdapters, ArtTablesAreTheArTableShifted) {
  auto ar = NewAdapter(&TMercury230ARClass);
  auto art = NewAdapter(&TMercury230ART_LKClass);
  auto m220 = NewAdapter(&TMercury230M220Class);
  const std::string arMap = ar->GetGroupMap();
  const std::string artMap = art->GetGroupMap();
  ASSERT_EQ(art->ParamCount, 40);
  EXPECT_EQ(art->Parameters[0].Name, "Время");
  EXPECT_EQ(art->Parameters[1].Name, "Дата");
  EXPECT_EQ(artMap.substr(0, 2), std::string("\x01\x01"));
  for (size_t i = 0; i < 38; ++i) {
    const auto& from = ar->Parameters[i];
    const auto& to = art->Parameters[i + 2];
    EXPECT_TRUE(SameColumns(from, to)) << from.Name;
    EXPECT_EQ(to.Offset, from.Offset + 7) << from.Name;
    EXPECT_EQ(artMap[i + 2], arMap[i] + 1) << from.Name;
    // This comparison takes in the whole row, offset included, because the M220 adds its own row
    // at the end and moves nothing.
    EXPECT_EQ(m220->Parameters[i], from) << "the M220 keeps the AR rows";
  }
  // The last AR row starts at 120, and 120 + 7 = 127.
  EXPECT_EQ(art->Parameters[39].Offset, 127);
  ASSERT_EQ(m220->ParamCount, 39);
  EXPECT_EQ(m220->Parameters[38].Name, "Флаги приема");
  EXPECT_EQ(m220->Parameters[38].Offset, 123);
  // The zero character is built by count, since appending the literal "\0" would add an empty
  // string. The additional M220 row belongs to group 0.
  EXPECT_EQ(m220->GetGroupMap(), arMap + std::string(1, '\0'));
}

TEST(MercuryAdapters, Art2CountsBothDirections) {
  auto art = NewAdapter(&TMercury230ART_LKClass);
  auto art2 = NewAdapter(FindAdapterClass(40));
  ASSERT_EQ(art2->ParamCount, 38);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(art2->Parameters[i], art->Parameters[i]);
  struct Row {
    int index;
    const char* code;
    int offset;
  };
  // From row 5 on, the four-byte energies follow 17 + 4 * (row - 5): row 17 is at 65 and row 20 at
  // 77. Rows 18 and 19 break the rule. They would be at 69 and 73 but are swapped, because the
  // answer sends R+ of tariff 3 before A-. Sorting the rows by offset would attach the wrong
  // names.
  const Row rows[] = {{5, "A+", 17},  {8, "R-", 29},  {9, "A+", 33},   {12, "R-", 45},  {17, "A+", 65},
                      {18, "A-", 73}, {19, "R+", 69}, {20, "R-", 77},  {24, "R-", 93},  {25, "V", 97},
                      {26, "", 100},  {29, "S", 107}, {36, "K", 128},  {37, "f", 131}};
  for (const Row& r : rows) {
    const auto& p = art2->Parameters[static_cast<size_t>(r.index)];
    EXPECT_EQ(p.Code, r.code) << p.Name;
    EXPECT_EQ(p.Offset, r.offset) << p.Name;
  }
  // The blank before the comma belongs to the name and is compared with it. Row 18 is spelled
  // without it.
  EXPECT_EQ(art2->Parameters[12].Name, "Реактивная энергия - , тариф 1");
  EXPECT_EQ(art2->Parameters[19].UnitShown, 13);
  EXPECT_EQ(art2->GetGroupMap()[18], 8);
}

TEST(MercuryAdapters, OlderMercury230TablesFollowTheLkTable) {
  auto lk = NewAdapter(&TMercury230ART_LKClass);
  auto art2 = NewAdapter(OlderAdapterClass(31));
  auto art = NewAdapter(OlderAdapterClass(27));
  auto m230 = NewAdapter(OlderAdapterClass(26));
  const std::string lkMap = lk->GetGroupMap();
  struct Older {
    // A borrowed pointer: the adapters are owned by the local variables above, which have to
    // outlive the table.
    TOkv33042SeriesAdapter* a;
    int addressOffset;
    int statusSize;
    int shift;
  };
  // The shift sums up what is shorter in front of row 5. A status of four bytes instead of five
  // moves the later rows by 1, and an address at 10 instead of 11 moves them by one more.
  const Older olders[] = {{art2.get(), 11, 5, 0}, {art.get(), 11, 4, 1}, {m230.get(), 10, 4, 2}};
  for (const Older& o : olders) {
    SCOPED_TRACE(o.a->ClassType()->Name);
    ASSERT_EQ(o.a->ParamCount, 40);
    EXPECT_EQ(o.a->Parameters[0].Name, "Серийный номер");
    EXPECT_EQ(o.a->Parameters[3].Offset, o.addressOffset);
    EXPECT_EQ(o.a->Parameters[4].Size, o.statusSize);
    // Five status bytes do not fit a 32-bit Integer, so the row type has to follow the size.
    EXPECT_EQ(o.a->Parameters[4].VarType, o.statusSize == 5 ? var_type::Int64 : var_type::Integer);
    for (size_t i = 5; i < 40; ++i) {
      const auto& p = o.a->Parameters[i];
      EXPECT_EQ(p.Offset, lk->Parameters[i].Offset - o.shift) << p.Name;
      // Skips the unit check alone. The offset of this row has already been compared above.
      if (o.a == m230.get() && i == 25) continue;  // its own device unit, below
      EXPECT_EQ(p.UnitDevice, lk->Parameters[i].UnitDevice) << p.Name;
    }
  }
  EXPECT_EQ(m230->Parameters[25].Name, "Полная мощность");
  EXPECT_EQ(m230->Parameters[25].UnitShown, 8);
  EXPECT_EQ(m230->Parameters[25].UnitDevice, 0);
  EXPECT_EQ(m230->Parameters[2].Name, "Версия ПО");
  EXPECT_EQ(m230->Parameters[2].Scale, 0.01);
  EXPECT_EQ(m230->GetGroupMap(), lkMap);
  // The older tables have other rows at the top, so the first three groups are spelled out. From
  // row 3 on, the groups are those of the LK table.
  EXPECT_EQ(art->GetGroupMap(), std::string("\x01\x02\x02") + lkMap.substr(3));
  EXPECT_EQ(art2->GetGroupMap(), art->GetGroupMap());
}

// ---- Mercury 230: settings --------------------------------------------------

TEST(MercuryAdapters, NewMercury230HasLevelOneAndTheDefaultPassword) {
  auto a = NewAdapter<TMercury230BaseLK>(FindAdapterClass(24));
  ASSERT_TRUE(a);
  EXPECT_EQ(SettingsBytes(*a, 0, 4), "00000000");
  EXPECT_EQ(SettingsBytes(*a, 4, 1), "01");
  // The password is stored in the order it is typed, unlike the numbers, which go low byte first.
  EXPECT_EQ(SettingsBytes(*a, 5, 6), "070309040608");
  EXPECT_EQ(SettingsBytes(*a, 11, 10), std::string(20, '0'));
  EXPECT_EQ(a->GetPassword(), "070309040608");
  EXPECT_EQ(a->GetAccessLevel(), 1);
  EXPECT_FALSE(a->GetTimeSetting());

  auto older = NewAdapter<TMercury230Base>(OlderAdapterClass(26));
  ASSERT_TRUE(older);
  // In the older layout the password starts at byte 4, where the LK layout keeps the access level,
  // so settings of one layout cannot be read with the other.
  EXPECT_EQ(SettingsBytes(*older, 4, 6), "070309040608");
  EXPECT_EQ(SettingsBytes(*older, 10, 1), "00");
}

// Byte 4 holds the access level in its two low bits, 20 for tariffs in one query, 40 for not
// opening the session and 80 for not closing it. Each setter has to leave the other bits as they
// are.
TEST(MercuryAdapters, FlagsAndLevelShareByteFour) {
  using Step = std::function<void(TMercury230BaseLK&)>;
  struct Case {
    const char* what;
    Step step;
    const char* byte4;
  };
  // The steps build on one another, starting from 01: 41, 42, 02, 82, A2, A3, 23. Level 7 is cut
  // to its two low bits, 3, so it cannot spill into the flags. Moving a step changes the bytes
  // expected after it.
  const Case steps[] = {
      {"не открывать", [](TMercury230BaseLK& a) { a.SetNoSessionOpen(true); }, "41"},
      {"level 2", [](TMercury230BaseLK& a) { a.SetAccessLevel(2); }, "42"},
      {"open again", [](TMercury230BaseLK& a) { a.SetNoSessionOpen(false); }, "02"},
      {"не закрывать", [](TMercury230BaseLK& a) { a.SetNoSessionClose(true); }, "82"},
      {"one query", [](TMercury230BaseLK& a) { a.SetTariffsInOneQuery(true); }, "A2"},
      {"level 7 keeps two bits", [](TMercury230BaseLK& a) { a.SetAccessLevel(7); }, "A3"},
      {"close again", [](TMercury230BaseLK& a) { a.SetNoSessionClose(false); }, "23"},
  };
  auto a = NewAdapter<TMercury230BaseLK>(&TMercury230ARClass);
  const std::string password = a->GetPassword();
  for (const Case& c : steps) {
    c.step(*a);
    EXPECT_EQ(SettingsBytes(*a, 4, 1), c.byte4) << c.what;
    // The password begins in the very next byte, so this catches a setter that writes too far.
    EXPECT_EQ(a->GetPassword(), password) << c.what;
  }
  // The last byte, 23, is level 3 plus the one-query bit 20, with both session flags off.
  EXPECT_EQ(a->GetAccessLevel(), 3);
  EXPECT_TRUE(a->GetTariffsInOneQuery());
  EXPECT_FALSE(a->GetNoSessionOpen());
  EXPECT_FALSE(a->GetNoSessionClose());
}

TEST(MercuryAdapters, ClockFlagIsBitSevenOfByteZero) {
  struct Case {
    const char* before;
    bool value;
    const char* after;
  };
  // 83 to 03 and 01 to 81 show that the low bits stay. Other classes of the family keep the modem
  // type or the archive choices there.
  const Case cases[] = {{"01", true, "81"}, {"81", false, "01"}, {"83", false, "03"}, {"00", true, "80"}};
  for (const Case& c : cases) {
    auto a = NewAdapter<TMercury230BaseLK>(&TMercury230ART_LKClass);
    std::string settings = a->Settings();
    settings.replace(0, 2, c.before);
    ASSERT_TRUE(a->SetSettings(settings));
    a->SetTimeSetting(c.value);
    EXPECT_EQ(SettingsBytes(*a, 0, 1), c.after) << c.before;
    EXPECT_EQ(a->GetTimeSetting(), c.value);
  }
}

TEST(MercuryAdapters, M220ModemTypeNeverSetsTheClockBit) {
  auto a = NewAdapter<TMercury230M220>(FindAdapterClass(17));
  ASSERT_TRUE(a);
  a->SetTimeSetting(true);
  EXPECT_EQ(SettingsBytes(*a, 0, 1), "80");
  // The modem type is written as the whole of byte 0, so the clock flag set just before is lost.
  // To have both, set the clock flag after the modem type.
  a->SetModemType(1);
  EXPECT_EQ(SettingsBytes(*a, 0, 1), "01");
  // Bit 7 of the type is dropped, 0x81 becoming 1, so a type cannot switch the clock flag on.
  a->SetModemType(0x81);
  EXPECT_EQ(a->GetModemType(), 1);

  a->SetModemAddress(0, 7);
  a->SetModemAddress(1, 0xC8);
  // Modem 0 uses byte 1 and modem 1 uses byte 2, right behind the type byte.
  EXPECT_EQ(SettingsBytes(*a, 1, 2), "07C8");
  EXPECT_EQ(a->GetModemAddress(1), 0xC8);
  const std::string settings = a->Settings();
  a->SetModemAddress(2, 9);
  a->SetModemAddress(-1, 9);
  EXPECT_EQ(a->Settings(), settings) << "only two modems";
  // An index out of range reads as 0, which cannot be told from a stored address of 0.
  EXPECT_EQ(a->GetModemAddress(2), 0);
}

// The password stays hexadecimal: short texts are filled with "0", never blanks.
TEST(MercuryAdapters, PasswordTextIsStoredAsTwelveHexDigits) {
  struct Case {
    const char* text;
    const char* stored;  // nullptr: refused
  };
  // Texts under six digits are first filled with zeros on the left: "12" becomes 000012. The rest
  // up to twelve digits is filled on the right, so "1234567" becomes 123456700000. Longer texts
  // are cut after twelve, and small letters become capitals.
  const Case cases[] = {
      {"12", "000012000000"},
      {"123456", "123456000000"},
      {"1234567", "123456700000"},
      {"070309040608", "070309040608"},
      {"abcdef", "ABCDEF000000"},
      {"1234567890ABCDEF", "1234567890AB"},
      {"", "000000000000"},
      {"12 4", nullptr},
      {"пароль", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto lk = NewAdapter<TMercury230BaseLK>(&TMercury230ARClass);
    auto older = NewAdapter<TMercury230Base>(&TMercury230ARTClass);
    const std::string lkBefore = lk->Settings();
    const std::string olderBefore = older->Settings();
    EXPECT_EQ(lk->SetPassword(c.text), c.stored != nullptr);
    EXPECT_EQ(older->SetPassword(c.text), c.stored != nullptr);
    // A refused text must leave the whole block as it was, not just the password bytes.
    if (c.stored == nullptr) {
      EXPECT_EQ(lk->Settings(), lkBefore);
      EXPECT_EQ(older->Settings(), olderBefore);
      continue;
    }
    EXPECT_EQ(lk->GetPassword(), c.stored);
    // Characters 10 to 21 are password bytes 5 to 10 of the LK layout. What lies on either side,
    // from the flags in front to the bytes behind, has to stay unchanged.
    EXPECT_EQ(lk->Settings().substr(0, 10), lkBefore.substr(0, 10));
    EXPECT_EQ(lk->Settings().substr(22), lkBefore.substr(22));
    // The same twelve digits start at character 8 here, because the older layout keeps them in
    // bytes 4 to 9.
    EXPECT_EQ(older->Settings().substr(8, 12), c.stored);
    EXPECT_EQ(older->Settings().substr(20), olderBefore.substr(20));
  }
}

TEST(MercuryAdapters, DefaultPasswordIsAProgramSetting) {
  const auto settings = MeterPasswordSettings();
  // The setting is looked up by its address and must be listed once: zero would hide it from the
  // list, two would show it twice.
  EXPECT_EQ(std::count(settings.begin(), settings.end(), &Mercury230Password), 1);
  EXPECT_EQ(MeterDefaultPassword(Mercury230Password), "070309040608");

  SetMeterDefaultPassword(Mercury230Password, "111111");
  auto lk = NewAdapter<TMercury230BaseLK>(&TMercury230ART2_LKClass);
  auto older = NewAdapter<TMercury230Base>(&TMercury230Class);
  // The reset comes before the checks on purpose. An adapter takes the default when it is created,
  // so both keep 111111 while the one created afterwards gets the old default again.
  ResetMeterDefaultPasswords();
  // The default passes through the same filling as a typed text, so six digits become twelve.
  EXPECT_EQ(lk->GetPassword(), "111111000000");
  EXPECT_EQ(older->Settings().substr(8, 12), "111111000000");
  EXPECT_EQ(NewAdapter<TMercury230BaseLK>(&TMercury230ARClass)->GetPassword(), "070309040608");
}

TEST(MercuryAdapters, Mercury230PollTimeAddsTheSessionRequests) {
  struct Case {
    TAdapterClass cls;
    int timeout;
    int retries;
    std::initializer_list<int> rows;
    int ms;
  };
  // A poll takes 200 ms plus Timeout * Retries * 50 ms for each request group, and a Mercury 230
  // adds two more such requests for the session. With 6 and 3, one request is 900 ms, so one group
  // costs 200 + 900 + 1800 = 2900. Without rows the session still counts, 200 + 1800 = 2000. Rows
  // of one group are paid for once.
  const Case cases[] = {
      {&TMercury230ARClass, 6, 3, {0}, 200 + 900 + 1800},
      {&TMercury230ARClass, 6, 3, {}, 2000},
      {&TMercury230ARClass, 6, 3, {7, 8}, 2900},           // one group (6)
      {&TMercury230ARClass, 6, 3, {15, 16, 17, 18}, 2900},  // one group (11)
      {&TMercury230ARClass, 6, 3, {0, 1}, 200 + 2 * 900 + 1800},
      {&TMercury230ART2_LKClass, 10, 2, {5, 6, 9}, 200 + 2 * 1000 + 2000},
      {&TMercury230Class, 6, 3, {2}, 2900},                 // older series, same rule
      {&TMercury200MClass, 10, 3, {5}, 200 + 1500},         // no session on a Mercury 200
  };
  for (const Case& c : cases) {
    auto a = NewAdapter(c.cls);
    a->Timeout = c.timeout;
    a->Retries = static_cast<uint8_t>(c.retries);
    EXPECT_EQ(a->PollTime(RowMask(c.rows)), c.ms) << c.cls->Name;
  }
}

TEST(MercuryAdapters, Mercury230RequestGroupsAreSelectedOnce) {
  auto a = NewAdapter(&TMercury230ARClass);
  // Group g is bit g % 8 of byte g / 8: 6 gives 40 in byte 0, 11 gives 08 in byte 1 and 17 gives
  // 02 in byte 2.
  EXPECT_EQ(a->MaskToHex(RowMask({7, 8})), "4000000000");         // group 6
  EXPECT_EQ(a->MaskToHex(RowMask({15, 16, 17, 18})), "0008000000");  // group 11
  EXPECT_EQ(a->MaskToHex(RowMask({37})), "0000020000");             // group 17
}

// ---- Decoding an answer -----------------------------------------------------

TEST(MercuryAdapters, Art2DecodesTariffThreeOutOfOrder) {
  auto a = NewAdapter(&TMercury230ART2_LKClass);
  // 134 data bytes are exactly what the table covers, as its last row starts at 131 and takes
  // three. The second argument is the status that comes back in the block.
  TAnswer answer(134, 0);
  answer.Put(0, "563412")       // time, BCD
      .Put(7, "78563412")       // serial number, BCD
      .Put(12, "0102030405")    // status code, five bytes
      .Put(69, "34120000")      // R+ of tariff 3
      .Put(73, "78560000")      // A- of tariff 3
      .Put(101, "FEFFFF")       // active power, signed
      .Put(131, "881300");      // mains frequency
  TResultCode result{0, ""};
  auto block = a->ParseAnswer(answer.Text, result);
  ASSERT_TRUE(block);
  EXPECT_EQ(result.Code, 0);
  EXPECT_EQ(block->Status, 0);
  ASSERT_EQ(block->Values.size(), 38u);
  EXPECT_EQ(block->Values[0].Value, TVariant(int32_t{123456}));
  EXPECT_EQ(block->Values[2].Value, TVariant(int32_t{12345678}));
  // All five status bytes count, low byte first, which is why a 64-bit value is expected.
  EXPECT_EQ(block->Values[4].Value, TVariant(int64_t{0x0504030201}));
  EXPECT_EQ(block->Values[18].Name, "Активная энергия -, тариф 3");
  // 0x5678 is 22136. Had rows 18 and 19 been read in plain offset order, this row would show 4660
  // (0x1234).
  EXPECT_EQ(block->Values[18].Value, TVariant(22136.0));
  EXPECT_EQ(block->Values[19].Value, TVariant(4660.0));
  // FE FF FF is 0xFFFFFE in three bytes, and the sign has to be extended from bit 23 to get -2.
  EXPECT_EQ(block->Values[27].Value, TVariant(-2.0));
  EXPECT_EQ(block->Values[37].Value, TVariant(5000.0));

  // Packed values of the selected rows follow the row order, not the offsets.
  SelectRows(*a, {18, 19});
  // Row 18 comes first in the packed text although its offset, 73, is higher than the 69 of row
  // 19.
  auto packed = a->ParseSelected("7856000034120000");
  ASSERT_TRUE(packed);
  EXPECT_EQ(packed->Values[18].Value, TVariant(22136.0));
  EXPECT_EQ(packed->Values[19].Value, TVariant(4660.0));
  // A row that was not selected keeps its place in the block with an empty value, so indexes stay
  // equal to row numbers.
  EXPECT_TRUE(packed->Values[17].Value.IsEmpty());

  // Status 2 still yields a block and passes the status on. Status 1 yields no block, and the
  // reason is found in the result code, 105.
  TAnswer busy(134, 2);
  TResultCode ok{0, ""};
  auto accepted = a->ParseAnswer(busy.Text, ok);
  ASSERT_TRUE(accepted);
  EXPECT_EQ(accepted->Status, 2);
  TAnswer silent(134, 1);
  TResultCode failed{0, ""};
  EXPECT_FALSE(a->ParseAnswer(silent.Text, failed));
  EXPECT_EQ(failed.Code, 105);
}

TEST(MercuryAdapters, AssignCopiesPasswordAndFlagsThroughTheSettings) {
  auto a = NewAdapter<TMercury230BaseLK>(&TMercury230ART_LKClass);
  a->SetPassword("A1B2C3");
  a->SetAccessLevel(2);
  a->SetNoSessionClose(true);
  a->SetTimeSetting(true);
  // The selected rows are not part of the password or flags, yet Assign has to carry them too. Row
  // 39 is the last of the 40 rows and tests the top bit of the mask.
  SelectRows(*a, {0, 5, 39});
  auto copy = NewAdapter<TMercury230BaseLK>(&TMercury230ART_LKClass);
  copy->Assign(*a);
  EXPECT_EQ(copy->GetPassword(), "A1B2C3000000");
  EXPECT_EQ(copy->GetAccessLevel(), 2);
  EXPECT_TRUE(copy->GetNoSessionClose());
  EXPECT_TRUE(copy->GetTimeSetting());
  EXPECT_EQ(copy->GetSelectedParamsMask(), RowMask({0, 5, 39}));
}

// ---- Every Mercury code -----------------------------------------------------

// What an image record keeps of an adapter (type byte, settings block after
// WriteMask, 40-bit parameter mask) rebuilds the same adapter, rows beyond the
// request-group map included.
TEST(MercuryAdapters, RecordFieldsRebuildEveryMercuryAdapter) {
  struct Code {
    int code;
    bool older;
  };
  // Codes 17, 27 and 29 occur in both tables, so a code identifies an adapter only together with
  // the older flag.
  const Code codes[] = {{13, false},  {17, false},  {24, false},  {25, false},  {27, false},  {29, false},
                        {30, false},  {40, false},  {43, false},  {44, false},  {45, false},  {57, false},
                        {58, false},  {60, false},  {65, false},  {75, false},  {114, false}, {123, false},
                        {129, false}, {149, false}, {150, false}, {236, false}, {246, false}, {251, false},
                        {17, true},   {21, true},   {26, true},   {27, true},   {29, true},   {31, true}};
  for (const Code& c : codes) {
    auto a = c.older ? CreateOlderAdapterOfType(c.code, nullptr) : CreateAdapterOfType(c.code, nullptr);
    ASSERT_TRUE(a && a->IsDescribed()) << c.code;
    SCOPED_TRACE(a->ClassType()->Name);
    for (int i = 0; i < a->ParamCount; i += 2) a->Parameters[static_cast<size_t>(i)].Selected = 1;
    // The loop above takes every second row and misses the last one when the count is even.
    // Selecting it here covers the highest row of each table.
    a->Parameters[static_cast<size_t>(a->ParamCount - 1)].Selected = 1;
    a->SetClockSync(true);
    a->SetAddress(201);
    const uint8_t typeByte = a->PrepareTypeByte();
    a->WriteMask();
    // The type must come back as the code it was created from, since the second adapter is built
    // from this byte.
    EXPECT_EQ(typeByte, c.code);

    auto b = c.older ? CreateOlderAdapterOfType(typeByte, nullptr) : CreateAdapterOfType(typeByte, nullptr);
    // NetAddr lies outside the settings block and has to be carried over on its own.
    b->NetAddr = a->NetAddr;
    ASSERT_TRUE(b->SetSettings(a->Settings()));
    // The settings hold request groups, and several rows can share a group. The selected rows
    // cannot be recovered from them, so the parameter mask is restored as well.
    b->SetParameterMask(a->GetParameterMask());
    EXPECT_EQ(b->GetSelectedParamsMask(), a->GetSelectedParamsMask());
    EXPECT_EQ(b->GetAddress(), a->GetAddress());
    EXPECT_TRUE(b->GetClockSync());
    // Rebuilding the mask from the restored rows must give the same block again. A row lost on the
    // way could change the groups and show up here.
    b->WriteMask();
    EXPECT_EQ(b->Settings(), a->Settings());
  }
}

}  // namespace
