// Heat meters III: Elf, Magika, the ОКВ 3304.5 ZHP classes, SonoSelect and
// Пульс СТК with their M-Bus secondary address, and STU-1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adapters/adapter_registry.h"
#include "adapters/elf_adapters.h"
#include "adapters/magika_adapters.h"
#include "adapters/stu1_adapters.h"
#include "adapters/zhr_adapters.h"
#include "mercury_test_support.h"

namespace {

// Guard that restores the default passwords on entry and again on exit. Default passwords are
// shared by the whole program, so a test that changes one would otherwise affect adapters made by
// later tests. The destructor also runs when an ASSERT leaves the test early.
struct PasswordsReset {
  PasswordsReset() { ResetMeterDefaultPasswords(); }
  ~PasswordsReset() { ResetMeterDefaultPasswords(); }
};

// Sets one bit per row, so 18 rows give 0x3FFFF. ParamCount must stay below 64, because a shift by
// the full width of the type is undefined. The largest table here has 38 rows.
uint64_t AllRows(const TOkv33042SeriesAdapter& a) { return (uint64_t{1} << a.ParamCount) - 1; }

// The request-group mask a selection gives, as WriteMask stores it.
std::string MaskOf(TOkv33042SeriesAdapter& a, uint64_t rows) {
  // Some archive classes start with row 0 selected. Without this call its group would slip into
  // the mask being checked.
  a.ClearSelection();
  // Bits of rows at or above ParamCount are ignored, so a mask can't index past Parameters.
  for (int r = 0; r < a.ParamCount; ++r)
    if ((rows >> r & 1) != 0) a.Parameters[static_cast<size_t>(r)].Selected = 1;
  a.WriteMask();
  // Two hex digits stand for one settings byte, hence the doubled index. The tail runs to the end
  // of the settings, so for a class with a three-byte mask the last four digits are whatever the
  // settings held before, not something WriteMask produced.
  return a.Settings().substr(2 * kGroupMaskByte);
}

TEST(HeatMetersIII, EveryCodeIsDescribedWithItsRecordAndMask) {
  struct Case {
    int code;
    int rows;
    int record;  // bytes of the answer record
    bool archive;
    bool longMask;       // a group above 23: the mask takes bytes 16..20
    int selectedRow;     // the row selected from the start, -1 none
  };
  // Being an archive and starting with row 0 selected are separate properties: code 243 is an
  // archive with nothing selected. Mask width is separate too, since 154 needs the long mask
  // without being an archive.
  const Case cases[] = {
      {153, 24, 149, false, false, -1}, {154, 38, 208, false, true, -1}, {162, 16, 75, false, false, -1},
      {163, 17, 52, true, true, 0},     {164, 19, 58, true, true, 0},     {165, 32, 99, true, true, 0},
      {223, 20, 56, false, false, -1},  {224, 18, 38, true, true, 0},     {225, 18, 40, true, true, 0},
      {226, 15, 34, true, true, 0},     {227, 9, 13, true, true, 0},      {242, 38, 222, false, false, -1},
      {243, 31, 126, true, false, -1},  {244, 19, 79, false, false, -1},  {254, 14, 54, false, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    auto a = NewAdapter(FindAdapterClass(c.code));
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->IsDescribed());
    EXPECT_EQ(a->ParamCount, c.rows);
    EXPECT_EQ(a->DataSize(false), c.record);
    // The rows follow one another without gaps.
    int next = 0;
    // Each row must begin where the previous one ended, so a wrong size in one row shows up as a
    // wrong offset in the next.
    for (int i = 0; i < a->ParamCount; ++i) {
      const TAdapterParameter& p = a->Parameters[static_cast<size_t>(i)];
      EXPECT_EQ(p.Offset, next) << "row " << i;
      next = p.Offset + p.Size;
      EXPECT_EQ(p.Selected, i == c.selectedRow ? 1 : 0) << "row " << i;
    }
    EXPECT_EQ(a->IsArchive(), c.archive);
    // Byte 20 is preset to 7F as a marker. With nothing selected, a long mask overwrites it with
    // 00, while a three-byte mask ends at byte 18 and leaves the marker in place.
    ASSERT_TRUE(a->SetSettings(std::string(40, '0') + "7F"));
    a->ClearSelection();
    a->WriteMask();
    EXPECT_EQ(SettingsBytes(*a, 20, 1), c.longMask ? "00" : "7F");
  }
  EXPECT_EQ(CreateAdapter(&TOkvZHRBaseClass, nullptr), nullptr) << "abstract";
  EXPECT_EQ(CreateAdapter(&TOkvZHRArhClass, nullptr), nullptr) << "abstract";
  for (int code = 223; code <= 227; ++code) EXPECT_TRUE(ClassInheritsFrom(FindAdapterClass(code), &TOkvZHRBaseClass));
  for (int code = 224; code <= 227; ++code) EXPECT_TRUE(ClassInheritsFrom(FindAdapterClass(code), &TOkvZHRArhClass));
  // This inheritance is what lets the cycle archive test below hold a 3/4 adapter through the 1/2
  // type.
  EXPECT_TRUE(ClassInheritsFrom(&TElfCircle34Class, &TElfCircle12Class));
}

// ---- Elf ---------------------------------------------------------------------

TEST(HeatMetersIII, NewElfHasTheWildcardSecondaryAddress) {
  auto a = NewAdapter<TElf>(&TElfClass);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->GetBreakLength(), 300);
  EXPECT_EQ(a->GetBreakPause(), 100);
  EXPECT_EQ(a->GetSerialNumber(), 0u);
  // All-ones values in the manufacturer, version and medium fields match any device in M-Bus
  // secondary selection.
  EXPECT_EQ(a->GetManufacturerCode(), 0xFFFF);
  EXPECT_EQ(a->GetDeviceVersion(), 0xFF);
  EXPECT_EQ(a->GetMediumCode(), 0xFF);
  EXPECT_EQ(a->GetMeterInterface(), 0) << "M-Bus";
  EXPECT_FALSE(a->GetSecondaryAddressing());
  // Together with the next check this confines the non-zero defaults to bytes 2..13, where the
  // break times and the secondary address are kept.
  EXPECT_EQ(SettingsBytes(*a, 0, 2), "0000");
  EXPECT_EQ(SettingsBytes(*a, 14, 7), std::string(14, '0'));
  // Timeout is counted in steps of 50 ms, so 1200 ms is stored as 24.
  EXPECT_EQ(a->Timeout * 50, 1200);
  EXPECT_EQ(a->FrameFormat, 2);
  EXPECT_EQ(a->Caption(), "Тепловычислитель Elf") << "no number suffix from the constructor";

  // Every value has distinct bytes, so a swapped order or overlapping fields would show. Two-byte
  // fields are stored low byte first: 0x1234 becomes 3412. The serial number isn't set, so its
  // four bytes stay zero between the pause and the manufacturer code.
  a->SetBreakLength(0x1234);
  a->SetBreakPause(0x5678);
  a->SetManufacturerCode(0x2C2D);
  a->SetDeviceVersion(0x1A);
  a->SetMediumCode(0x04);
  EXPECT_EQ(SettingsBytes(*a, 2, 12), "34127856000000002D2C1A04");
}

TEST(HeatMetersIII, ElfIsKnownByItsIdentifierOnlyAsAPlainMBusMeter) {
  struct Case {
    TAdapterClass cls;
    int meterInterface;
    bool secondary;
    uint32_t address;
  };
  // Only the first case meets all three conditions: the plain Elf class, interface 0 and secondary
  // addressing on. Each other case breaks one of them and must fall back to the network address 7.
  const Case cases[] = {
      {&TElfClass, 0, true, 12345678},     {&TElfClass, 1, true, 7},         {&TElfClass, 0, false, 7},
      {&TElfJourClass, 0, true, 7},        {&TElfCircle12Class, 0, true, 7}, {&TElfCircle34Class, 0, true, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cls->Name << " interface " << c.meterInterface << " secondary " << c.secondary);
    auto a = NewAdapter<TElf>(c.cls);
    ASSERT_TRUE(a);
    // Taken before any address is set, so the later comparison checks just the number suffix.
    const std::string bare = a->Caption();
    a->NetAddr = 7;
    a->SetMeterInterface(c.meterInterface);
    a->SetSecondaryAddressing(c.secondary);
    a->SetSerialNumber(12345678);
    // The serial number is stored as BCD with the lowest pair first, and it is stored even in the
    // cases where GetAddress doesn't use it.
    EXPECT_EQ(SettingsBytes(*a, 6, 4), "78563412");
    EXPECT_EQ(a->GetAddress(), c.address);
    EXPECT_EQ(a->Caption(), bare + " №" + std::to_string(c.address)) << "the caption follows the address";
  }
}

TEST(HeatMetersIII, ElfInterfaceAndAddressingBitsShareByteOne) {
  auto a = NewAdapter<TElf>(&TElfClass);
  SelectRows(*a, {});
  // The position counts hex digits, not bytes, so digit 2 is the start of byte 1. Bit 7 of that
  // byte is secondary addressing and bit 0 is the interface; each setter must leave the other's
  // bit alone.
  ASSERT_TRUE(a->SetSettingsDigits(2, "80"));
  EXPECT_TRUE(a->GetSecondaryAddressing());
  a->SetMeterInterface(1);
  EXPECT_EQ(SettingsBytes(*a, 1, 1), "81");
  a->SetSecondaryAddressing(false);
  EXPECT_EQ(SettingsBytes(*a, 1, 1), "01");
  EXPECT_EQ(a->GetMeterInterface(), 1);
  // 7E has bits 1..6 set and both used bits clear. Setting the two gives FF, and clearing bit 0
  // again gives FE, so a setter that rewrote the whole byte would fail here.
  ASSERT_TRUE(a->SetSettingsDigits(2, "7E"));
  a->SetMeterInterface(1);
  a->SetSecondaryAddressing(true);
  EXPECT_EQ(SettingsBytes(*a, 1, 1), "FF") << "bits 1..6 stay";
  a->SetMeterInterface(0);
  EXPECT_EQ(SettingsBytes(*a, 1, 1), "FE");
}

TEST(HeatMetersIII, ElfCycleArchives) {
  auto c34 = NewAdapter<TElfCircle12>(&TElfCircle34Class);
  ASSERT_TRUE(c34) << "3/4 is a 1/2 with its own rows";
  EXPECT_TRUE(c34->IsArchive());
  EXPECT_EQ(c34->GetCycle(), 0);
  c34->SetCycle(1);
  EXPECT_EQ(SettingsBytes(*c34, 0, 2), "0100") << "byte 0 holds the cycle, byte 1 stays";
  EXPECT_EQ(c34->GetCycle(), 1);

  // The 3/4 map has 15 entries: rows 9..14 are in group 37, rows 15.. in none.
  EXPECT_EQ(c34->GetGroupMap().size(), 15u);
  // A row past the end of the group map adds no group and no request, so the poll time stays at
  // its fixed part of 200 ms.
  EXPECT_EQ(MaskOf(*c34, RowMask({15})), "0000000000");
  EXPECT_EQ(c34->PollTime(RowMask({15})), 200);
  // Group g is bit g % 8 of mask byte g / 8. Group 37 is therefore bit 5 of the fifth byte, which
  // reads 20.
  EXPECT_EQ(MaskOf(*c34, RowMask({9})), "0000000020");
  EXPECT_EQ(MaskOf(*c34, RowMask({0, 31})), "0100000000");
  EXPECT_EQ(c34->Parameters[15].Name, "Максимальная температура обратной");
  EXPECT_EQ(c34->Parameters[26].Offset, 93);
  EXPECT_EQ(c34->Parameters[31].Name, "Секунды");

  auto c12 = NewAdapter<TElfCircle12>(&TElfCircle12Class);
  EXPECT_EQ(MaskOf(*c12, RowMask({18})), "0000000020") << "the time stamp: group 37";
  EXPECT_DOUBLE_EQ(c12->Parameters[11].Scale, 0.01);
}

// ---- Magika ------------------------------------------------------------------

TEST(HeatMetersIII, MagikaIdentifierIsEightCharacterBytes) {
  auto a = NewAdapter<TMagikaD2>(&TMagikaD2Class);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->GetIdentifier(), std::string(8, '\0'));
  EXPECT_EQ(a->InterfaceKind, 1);
  EXPECT_EQ(a->Speed, 4);
  struct Case {
    std::string text;
    bool stored;
    std::string bytes;       // settings bytes 0..7 afterwards
    std::string identifier;  // read back
  };
  // Non-zero filler in all 21 bytes makes both the zero padding of a short identifier and the
  // untouched tail visible.
  const std::string abcd = "41424344454647483132333435";
  // Text is stored in Windows-1251, one byte per character, padded with zeros and cut after eight.
  // "Щит №1" takes six bytes there but more in the UTF-8 source, so its expected text is built
  // from size() plus two zeros. A character outside the code page is refused, and so is a zero
  // followed by more text; trailing zeros are accepted.
  const Case cases[] = {
      {"AB12", true, "4142313200000000", std::string("AB12\0\0\0\0", 8)},
      {"ABCDEFGH12", true, "4142434445464748", "ABCDEFGH"},
      {"Щит №1", true, "D9E8F220B9310000", std::string("Щит №1\0\0", std::string("Щит №1").size() + 2)},
      {std::string("AB\0\0", 4), true, "4142000000000000", std::string("AB\0\0\0\0\0\0", 8)},
      {"", true, "0000000000000000", std::string(8, '\0')},
      {"AB中", false, "", ""},
      {std::string("A\0B", 3), false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_TRUE(a->SetSettings(abcd + std::string(42 - abcd.size(), 'A')));
    const std::string before = a->Settings();
    EXPECT_EQ(a->SetIdentifier(c.text), c.stored);
    if (!c.stored) {
      EXPECT_EQ(a->Settings(), before) << "refused whole";
      continue;
    }
    EXPECT_EQ(SettingsBytes(*a, 0, 8), c.bytes);
    EXPECT_EQ(a->Settings().substr(16), before.substr(16)) << "bytes 8.. untouched";
    EXPECT_EQ(a->GetIdentifier(), c.identifier);
    // GetIdentifier returns the padding zeros as well, so this round trip depends on SetIdentifier
    // accepting trailing zeros.
    EXPECT_TRUE(a->SetIdentifier(a->GetIdentifier())) << "what it reads it takes back";
    EXPECT_EQ(SettingsBytes(*a, 0, 8), c.bytes);
  }
  // Row 23 is past the map: it asks for no group.
  ASSERT_TRUE(a->SetSettings(kZeroSettings));
  EXPECT_EQ(a->GetGroupMap().size(), 23u);
  EXPECT_EQ(MaskOf(*a, RowMask({23})), "0000000000");
  EXPECT_EQ(MaskOf(*a, RowMask({0, 9})), "0600000000");
}

TEST(HeatMetersIII, MagikaGatewaySystemAndPipes) {
  auto a = NewAdapter<TMagika232>(&TMagika232Class);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->GetSystemNumber(), 1);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(a->GetPipeNumber(i), 0);
  a->SetPipeNumber(4, 0x17);
  // Byte 0 is the system number and pipe index i is byte i + 1.
  EXPECT_EQ(a->Settings(), "010000000017" + std::string(30, '0')) << "pipe 5 is byte 5 alone";
  EXPECT_EQ(a->GetPipeNumber(4), 0x17);
  a->SetPipeNumber(0, 3);
  a->SetSystemNumber(2);
  EXPECT_EQ(a->Settings().substr(0, 12), "020300000017");
  // Without a range check these indexes would reach other settings: -1 the system number in byte
  // 0, and 15 the first mask byte, 16.
  for (int index : {-1, 5, 15}) {
    SCOPED_TRACE(index);
    const std::string before = a->Settings();
    a->SetPipeNumber(index, 9);
    EXPECT_EQ(a->Settings(), before) << "no pipe there: nothing stored";
    EXPECT_EQ(a->GetPipeNumber(index), 0);
  }
  // The two running times share group 7.
  EXPECT_EQ(a->RequestGroupCount(RowMask({11, 12})), 1);
  EXPECT_EQ(a->RequestGroupCount(RowMask({13, 37})), 2);
}

// ---- ОКВ 3304.5 ZHP ----------------------------------------------------------

TEST(HeatMetersIII, ZHRSettings) {
  PasswordsReset reset;
  auto a = NewAdapter<TOkvZHRBase>(&TOkvZHRClass);
  ASSERT_TRUE(a);
  // Byte 0 is the inlet number and bytes 1..4 are the password, low byte first, so 03070402 reads
  // back as 0x02040703.
  EXPECT_EQ(a->Settings(), "00" "03070402" + std::string(32, '0'));
  EXPECT_EQ(a->GetPassword(), 0x02040703u);
  EXPECT_EQ(a->GetInletNumber(), 0);
  EXPECT_EQ(a->Timeout * 50, 300);
  EXPECT_EQ(a->Speed, 5);

  a->SetInletNumber(2);
  EXPECT_EQ(a->Settings(), "02" "03070402" + std::string(32, '0'));
  EXPECT_EQ(a->GetInletNumber(), 2);
  a->SetPassword(0xA1B2C3D4);
  EXPECT_EQ(SettingsBytes(*a, 1, 4), "D4C3B2A1");
  EXPECT_EQ(a->GetPassword(), 0xA1B2C3D4u);

  auto hour = NewAdapter<TOkvZHRBase>(&TOkvZHRHourClass);
  EXPECT_FALSE(hour->GetRecordLimit());
  hour->SetRecordLimit(true);
  EXPECT_EQ(hour->Settings().substr(10, 2), "01");
  EXPECT_TRUE(hour->GetRecordLimit());
  // Any non-zero value in byte 5 reads as a set limit, not just the 01 that SetRecordLimit writes.
  for (const char* pair : {"10", "FF", "02"}) {
    ASSERT_TRUE(hour->SetSettingsDigits(10, pair));
    EXPECT_TRUE(hour->GetRecordLimit()) << pair;
  }
  hour->SetRecordLimit(false);
  EXPECT_EQ(hour->Settings().substr(10, 2), "00");
  EXPECT_EQ(hour->GetArchiveDepth(), 960);

  // The program's default meter password reaches adapters made afterwards.
  SetMeterDefaultPassword(DefaultMeterPassword, "A1B2C3D4");
  // The default is copied into the settings when an adapter is created, which is why the older
  // hour adapter below still has the former password.
  EXPECT_EQ(SettingsBytes(*NewAdapter(&TOkvZHRJourClass), 1, 4), "D4C3B2A1");
  EXPECT_EQ(SettingsBytes(*hour, 1, 4), "03070402") << "an existing adapter keeps its password";
}

TEST(HeatMetersIII, ZHRMasksAndPollTimes) {
  struct Case {
    TAdapterClass cls;
    std::vector<int> rows;  // empty: every row
    std::string mask;
    int ms;
  };
  // The times follow the number of distinct groups, not of rows: 200 ms plus 900 ms per group
  // gives 1100, 2000 and 2900 for one, two and three groups.
  const Case cases[] = {
      {&TOkvZHRClass, {}, "0700000000", 2900},
      {&TOkvZHRHourClass, {}, "0100000020", 2000},
      {&TOkvZHRHourClass, {17}, "0000000020", 1100},   // "Секунда" alone: group 37
      {&TOkvZHRDayClass, {11}, "0100000000", 1100},    // "Температура горячей воды": group 0
      {&TOkvZHRMonthClass, {8, 9}, "0100000020", 2000},
      {&TOkvZHRJourClass, {2, 3}, "0100000020", 2000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cls->Name << " " << c.rows.size());
    auto a = NewAdapter(c.cls);
    uint64_t rows = 0;
    for (int r : c.rows) rows |= uint64_t{1} << r;
    if (c.rows.empty()) rows = AllRows(*a);
    EXPECT_EQ(MaskOf(*a, rows), c.mask);
    EXPECT_EQ(a->PollTime(rows), c.ms);
  }
  // Pins the names behind the bare row numbers 17 and 11 used in the table.
  EXPECT_EQ(NewAdapter(&TOkvZHRHourClass)->Parameters[17].Name, "Секунда");
  EXPECT_EQ(NewAdapter(&TOkvZHRDayClass)->Parameters[11].Name, "Температура горячей воды");
}

// ---- SonoSelect and Пульс СТК --------------------------------------------------

TEST(HeatMetersIII, MBusSecondaryAddressOfSonoSelectAndPulsSTK) {
  struct Case {
    TAdapterClass cls;
    std::string settings;
    int pollMs;
  };
  // SonoSelect starts with FF in bytes 10..13 of the settings, while Пульс СТК has zeros there and
  // 02 in byte 0.
  const Case cases[] = {
      {&TSoloSelectClass, std::string(20, '0') + "FFFFFFFF" + std::string(14, '0'), 1700},
      {&TPulsSTKClass, "02" + std::string(40, '0'), 2600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cls->Name);
    auto a = NewAdapter<TMBusSecondaryAddressAdapter>(c.cls);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->Settings(), c.settings);
    EXPECT_EQ(a->Speed, 7);
    EXPECT_EQ(a->FrameFormat, 2);
    EXPECT_EQ(a->NetAddr, 1);
    const std::string bare = a->Caption();
    EXPECT_EQ(bare.find("№"), std::string::npos);

    // The low bits are preset so that switching bit 7 on and off must give 85 and then 05 again.
    ASSERT_TRUE(a->SetSettingsDigits(2, "05"));
    a->SetSecondaryAddressing(true);
    EXPECT_EQ(SettingsBytes(*a, 1, 1), "85");
    a->SetSerialNumber(12345678);
    EXPECT_EQ(SettingsBytes(*a, 6, 4), "78563412");
    EXPECT_EQ(a->GetAddress(), 12345678u);
    EXPECT_EQ(a->Caption(), bare + " №12345678");
    // Four BCD bytes hold eight digits at most. A longer number leaves the stored one and the
    // caption as they were.
    a->SetSerialNumber(100000000);
    EXPECT_EQ(SettingsBytes(*a, 6, 4), "78563412") << "nine digits: refused";
    EXPECT_EQ(a->Caption(), bare + " №12345678");
    // With secondary addressing off the address comes from NetAddr again, and SetAddress writes
    // there.
    a->SetSecondaryAddressing(false);
    EXPECT_EQ(SettingsBytes(*a, 1, 1), "05");
    EXPECT_EQ(a->GetAddress(), 1u) << "NetAddr";
    a->SetAddress(42);
    EXPECT_EQ(a->NetAddr, 42);
    EXPECT_EQ(a->Caption(), bare + " №42");

    // Every row is in group 0: any selection is one request.
    EXPECT_EQ(MaskOf(*a, RowMask({a->ParamCount - 1})), "0100000000");
    EXPECT_EQ(a->PollTime(AllRows(*a)), c.pollMs);
  }
}

// ---- STU-1 -------------------------------------------------------------------

TEST(HeatMetersIII, STU1ArchiveTypeAndRecordLimitShareByteOne) {
  auto a = NewAdapter<TSTU1Arch>(&TSTU1ArchClass);
  ASSERT_TRUE(a);
  EXPECT_EQ(SettingsBytes(*a, 1, 1), "01");
  EXPECT_EQ(a->GetArchiveType(), 1);
  EXPECT_TRUE(a->GetRecordLimit());
  EXPECT_EQ(a->GetArchiveDepth(), 280);
  // The depth is kept low byte first: 280 is 0x0118, stored as 1801.
  EXPECT_EQ(SettingsBytes(*a, 14, 2), "1801");
  struct Case {
    int type;
    bool limit;
  };
  for (const Case c : {Case{0, false}, Case{1, true}, Case{2, true}, Case{3, true}}) {
    SCOPED_TRACE(c.type);
    a->SetArchiveType(c.type);
    EXPECT_EQ(SettingsBytes(*a, 1, 1), "0" + std::to_string(c.type));
    EXPECT_EQ(a->GetRecordLimit(), c.limit);
  }
  // Both settings live in one byte, and the limit counts as on whenever the type isn't 0. Clearing
  // it therefore loses type 3, and setting it again gives type 1, not the earlier type.
  a->SetRecordLimit(false);
  EXPECT_EQ(a->GetArchiveType(), 0) << "the limit's flag is the type byte";
  a->SetRecordLimit(true);
  EXPECT_EQ(a->GetArchiveType(), 1);
  EXPECT_EQ(SettingsBytes(*a, 0, 1), "00");

  // One request group for the whole record, so three mask bytes.
  EXPECT_EQ(MaskOf(*a, RowMask({30})), "0100000000");
  EXPECT_EQ(MaskOf(*a, AllRows(*a)), "0100000000");

  auto current = NewAdapter(&TSTU1Class);
  EXPECT_EQ(current->Settings(), kZeroSettings);
  EXPECT_EQ(current->GetGroupMap().size(), 38u);
  EXPECT_EQ(current->RequestGroupCount(AllRows(*current)), 5);
  EXPECT_EQ(MaskOf(*current, RowMask({1, 37})), "1800000000") << "groups 3 and 4";
}

// ---- Answers -----------------------------------------------------------------

// One hand-built answer per family: each value in its row's variant type,
// before the row's scale.
TEST(HeatMetersIII, AnswersDecodeIntoTheRowsTypes) {
  // Each case gives the class, the record size, hex bytes by byte offset, and expected values by
  // row number. Numbers arrive low byte first: D204 is 0x04D2 or 1234, F6FF is 0xFFF6 or -10 when
  // signed, and 40420F00 is 1000000. The expected variant type matters as well as the value.
  const TAnswerCase cases[] = {
      // Elf: BCD identification number, a device float energy 0.5.
      {&TElfClass, 75, {{0, "78563412"}, {9, "0000000000000580"}}, {{0, int32_t{12345678}}, {4, 0.5}}},
      // Elf cycle 1/2: temperature 1234 hundredths (shown 12.34).
      {&TElfCircle12Class, 58, {{48, "D204"}}, {{11, 1234.0}}},
      // ZHP: -10 hundredths in a signed word; energy in millionths; an unsigned word.
      {&TOkvZHRClass, 56, {{30, "F6FF"}, {22, "40420F00"}, {3, "FFFF"}},
       {{11, -10.0}, {9, 1000000.0}, {1, uint32_t{0xFFFF}}}},
      // STU-1: the BCD date and time as a 64-bit number.
      {&TSTU1Class, 222, {{4, "563412141224"}}, {{1, int64_t{241214123456}}}},
      // SonoSelect: a BCD identifier as an unsigned word.
      {&TSoloSelectClass, 79, {{0, "99999999"}}, {{0, uint32_t{99999999}}}},
  };
  ExpectAnswerValues(cases);
}

}  // namespace
