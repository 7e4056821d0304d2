// СЭТ-4ТМ family archives: slices, journals, day and month energies.
#include "adapters/set4tm_archive_adapters.h"

#include <gtest/gtest.h>

#include "adapters/adapter_registry.h"
#include "mercury_test_support.h"

namespace {

// Pins the tables and the settings bytes of the archive classes. They share the family password in
// bytes 4 to 9 and a five-byte group mask that ends in byte 20, while bytes 1 and 10 to 12 take a
// meaning that depends on the class. Accessors write straight into that block, so the tests set a
// value, read the raw bytes, and check that the neighbours stay.
TEST(SET4TMArchives, EveryCodeIsAnArchiveWithItsMapAndArchiveBytes) {
  ResetMeterDefaultPasswords();
  struct Case {
    int code;
    int rows;
    const char* bytes0to1;
    const char* bytes10to12;
  };
  // The same byte serves different accessors. For code 55, byte 11 starts as 01, which
  // GetMemory64K reads as true; for code 56, byte 10 starts as 01, which is journal code 1.
  const Case cases[] = {
      {55, 11, "0100", "000100"}, {56, 13, "0100", "010000"}, {62, 26, "0100", "000000"},
      {63, 26, "0100", "000000"}, {127, 38, "0100", "000000"}, {128, 38, "0100", "000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    auto a = NewAdapter<TSET4TMArchBaseAdapter>(FindAdapterClass(c.code));
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->IsDescribed());
    EXPECT_TRUE(a->IsArchive());
    EXPECT_EQ(a->ParamCount, c.rows);
    const std::string map = a->GetGroupMap();
    ASSERT_EQ(map.size(), static_cast<size_t>(c.rows));
    EXPECT_EQ(static_cast<int>(map.back()), 37) << "the time stamp is in group 37";
    EXPECT_EQ(SettingsBytes(*a, 0, 2), c.bytes0to1);
    EXPECT_EQ(SettingsBytes(*a, 4, 6), "373339313436") << "the family password";
    EXPECT_EQ(SettingsBytes(*a, 10, 3), c.bytes10to12);
    EXPECT_EQ(a->GetArchiveDepth(), 0);
    EXPECT_FALSE(a->GetRecordLimit());
    EXPECT_NE(OlderAdapterClass(c.code), a->ClassType()) << "not in the older registry";
    // Archive adapters write the 5-byte mask: group 37 reaches byte 20.
    ASSERT_TRUE(a->SetSettings(a->Settings().substr(0, 40) + "80"));
    SelectRows(*a, {c.rows - 1});
    a->WriteMask();
    EXPECT_EQ(SettingsBytes(*a, 20, 1), "A0") << "group 37 set, clock bit kept";
  }
}

TEST(SET4TMArchives, SliceRowsAndAccessors) {
  auto a = NewAdapter<TSET4TMArch30mAdapter>(&TSET4TMArch30mAdapterClass);
  // A new slice adapter starts with row 10 selected and the others off.
  for (int i = 0; i < a->ParamCount; ++i) EXPECT_EQ(a->Parameters[i].Selected, i == 10 ? 1 : 0) << i;
  EXPECT_EQ(a->Parameters[10].Name, "Адрес памяти");
  EXPECT_EQ(a->Parameters[10].Size, 2);
  EXPECT_EQ(a->Parameters[0].Format, 2) << "slice energies are increments";
  EXPECT_TRUE(a->GetMemory64K());

  EXPECT_TRUE(a->SetArchiveNumber(3));
  EXPECT_EQ(SettingsBytes(*a, 10, 1), "03");
  EXPECT_EQ(a->GetArchiveNumber(), 3);
  // The number has one byte. Cut to eight bits, 256 would become 0 and -1 would become 255, so
  // both are refused instead of naming another array.
  EXPECT_FALSE(a->SetArchiveNumber(256));
  EXPECT_FALSE(a->SetArchiveNumber(-1));
  EXPECT_EQ(SettingsBytes(*a, 10, 1), "03") << "refused numbers store nothing";

  // A flag byte reads true for anything but "00".
  for (const char* byte11 : {"01", "10", "FF", "00"}) {
    // The position counts hex digits, two to a byte: digit 22 is the start of byte 11.
    ASSERT_TRUE(a->SetSettingsDigits(22, byte11));
    // The std::string is needed because comparing two char pointers would compare addresses.
    EXPECT_EQ(a->GetMemory64K(), std::string(byte11) != "00") << byte11;
  }
  a->SetMemory64K(true);
  a->SetRecordLimit(true);
  // Number 3, then the two flags: each setter left the other bytes as they were.
  EXPECT_EQ(SettingsBytes(*a, 10, 3), "030101");
  EXPECT_EQ(SettingsBytes(*a, 0, 1), "01") << "byte 0 untouched";

  auto j = NewAdapter<TSET4TMJournalArchAdapter>(&TSET4TMJournalArchAdapterClass);
  EXPECT_EQ(j->GetJournalCode(), 1);
  // 81 is 0x51, the first byte of the pair expected below; the extended query flag is the second.
  EXPECT_TRUE(j->SetJournalCode(81));
  j->SetExtendedQuery(true);
  EXPECT_EQ(SettingsBytes(*j, 10, 2), "5101");
  EXPECT_TRUE(j->GetExtendedQuery());
}

TEST(SET4TMArchives, DayAndMonthRowsAndIncrements) {
  auto set = NewAdapter<TPSC4TMArchDayAdapter>(&TSET4TMArchDayAdapterClass);
  ASSERT_TRUE(set);
  // This class is built on the same adapter type as the PSC one but must not inherit its date
  // rows; the PSC month table below does have a "Год" row.
  for (int i = 0; i < set->ParamCount; ++i) EXPECT_NE(set->Parameters[i].Name, "Год") << "no date rows of the base";
  EXPECT_EQ(set->Parameters[35].Name, "Реактивная 8 -");
  // The offset fits four bytes per energy row: 35 * 4 = 140. In the PSC month table, row 20 at 80
  // follows the same step.
  EXPECT_EQ(set->Parameters[35].Offset, 140);
  EXPECT_EQ(set->Parameters[36].Code, "Tm");
  EXPECT_EQ(set->Parameters[36].InSettings, 0);
  EXPECT_EQ(set->Parameters[37].Offset, 147);
  EXPECT_EQ(set->Parameters[37].InSettings, 0);
  EXPECT_EQ(static_cast<int>(set->GetGroupMap()[35]), 9);

  auto psc = NewAdapter<TPSC4TMArchMonthAdapter>(&TPSC4TMArchMonthAdapterClass);
  EXPECT_EQ(psc->Parameters[20].Name, "Год");
  EXPECT_EQ(psc->Parameters[20].Offset, 80);
  auto month = NewAdapter<TPSC4TMArchMonthAdapter>(&TSET4TMArchMonthAdapterClass);
  ASSERT_TRUE(month);
  // Borrowed pointers: psc and month keep ownership and outlive the loop.
  for (TPSC4TMArchMonthAdapter* m : {psc.get(), month.get()}) {
    EXPECT_FALSE(m->GetIncrements());
    m->SetIncrements(true);
    // The flag is byte 1, and byte 0 must keep the 01 it was created with.
    EXPECT_EQ(SettingsBytes(*m, 0, 2), "0101");
    EXPECT_TRUE(m->GetIncrements());
  }
  set->SetIncrements(true);
  EXPECT_EQ(SettingsBytes(*set, 1, 1), "01");
}

}  // namespace
