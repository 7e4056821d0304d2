// Mercury archive and journal records.
#include "adapters/mercury_archive_adapters.h"

#include <gtest/gtest.h>

#include "adapters/adapter_registry.h"
#include "mercury_test_support.h"

namespace {

// Every archive code of the family: its time stamp is the last six rows, one
// BCD byte each, in request group 37.
TEST(MercuryArchiveAdapters, EveryRecordEndsInItsTimeStamp) {
  // The expectations differ by record type in two ways: where the stamp starts in the answer, and
  // whether minutes and seconds are named in the plural.
  struct Case {
    int code;
    int firstStampOffset;
    bool pluralMinutes;
  };
  const Case cases[] = {{57, 9, false},  {58, 6, false},  {60, 80, false}, {65, 6, false}, {75, 25, false},
                        {114, 35, true}, {123, 20, true}, {129, 80, false}, {150, 9, false}, {246, 20, true},
                        {251, 6, false}};
  for (const Case& c : cases) {
    auto a = NewAdapter(FindAdapterClass(c.code));
    ASSERT_TRUE(a);
    SCOPED_TRACE(a->ClassType()->Name);
    EXPECT_TRUE(a->IsArchive());
    const std::string map = a->GetGroupMap();
    const char* names[] = {"Год", "Месяц", "День", "Час", c.pluralMinutes ? "Минуты" : "Минута",
                           c.pluralMinutes ? "Секунды" : "Секунда"};
    // The 30-minute slices keep their memory address after the stamp.
    const int last = a->ParamCount - (c.code == 57 || c.code == 150 ? 2 : 1);
    for (int k = 0; k < 6; ++k) {
      // Counts back from the last stamp row, so k = 0 is the year and k = 5 the seconds. With 26
      // rows, last is 25 and the stamp takes rows 20 to 25.
      const int row = last - 5 + k;
      const auto& p = a->Parameters[static_cast<size_t>(row)];
      EXPECT_EQ(p.Name, names[k]);
      EXPECT_EQ(p.Offset, c.firstStampOffset + k) << p.Name;
      EXPECT_EQ(p.Size, 1);
      EXPECT_EQ(p.Format, 3);
      EXPECT_EQ(p.Encoding, 0);
      EXPECT_EQ(p.InSettings, 1);
      // The stamp is one request group for all six rows, whichever of them are selected.
      EXPECT_EQ(map[static_cast<size_t>(row)], 37) << p.Name;
    }
  }
}

// ---- Mercury 230 slices and journals ----------------------------------------

TEST(MercuryArchiveAdapters, NewSliceArchiveSelectsTheMemoryAddress) {
  for (int code : {57, 150}) {
    auto a = NewAdapter<TMercury230ARTArch30m>(FindAdapterClass(code));
    ASSERT_TRUE(a) << code;
    SCOPED_TRACE(a->ClassType()->Name);
    // Byte 11 is the archive type, 1 when new, and byte 12 the record limit, off when new. They
    // follow directly on the password in bytes 5 to 10.
    EXPECT_EQ(SettingsBytes(*a, 11, 2), "0100");
    EXPECT_EQ(a->GetArchiveType(), 1);
    EXPECT_FALSE(a->GetRecordLimit());
    EXPECT_EQ(a->GetAccessLevel(), 1);
    EXPECT_EQ(a->GetPassword(), "070309040608");
    // Row 11 is selected from the start, without a call to SelectRows. Code that sets its own
    // selection replaces it.
    EXPECT_EQ(a->GetSelectedParamsMask(), RowMask({11}));
    EXPECT_EQ(a->Parameters[11].Name, "Адрес памяти");
    EXPECT_EQ(a->GetArchiveDepth(), 0);
  }
  EXPECT_EQ(NewAdapter(&TMercury233ARTArch30mClass)->Caption(), "Эл. сч. Меркурий 233ART срезы v.7.1");
}

TEST(MercuryArchiveAdapters, MemoryAddressAddsNoRequestGroup) {
  auto a = NewAdapter<TMercury230ARTArch30m>(&TMercury230ARTArch30mClass);
  // The map has 11 entries for rows 0 to 10. Row 11 lies beyond it and so sets no bit. Anything
  // that indexes the map by row has to check its length first.
  EXPECT_EQ(a->GetGroupMap().size(), 11u);
  EXPECT_EQ(a->MaskToHex(RowMask({11})), "0000000000");
  EXPECT_EQ(a->MaskToHex(RowMask({4})), "0000000020");
  // Rows 0 and 3 share group 1, which is the single bit 02.
  EXPECT_EQ(a->MaskToHex(RowMask({0, 3, 11})), "0200000000");

  // Group 37 makes the mask five bytes: the radio-modem fields go, clock sync stays.
  a->SetRadioModemControllerNumber(0x5A);
  a->SetClockSync(true);
  SelectRows(*a, {0, 4, 11});
  a->WriteMask();
  // The last byte combines two things: 20 is group 37 from row 4, and 80 is the clock sync flag.
  // Written as a plain mask byte, it would lose the flag.
  EXPECT_EQ(SettingsBytes(*a, 16, 5), "02000000A0");
  EXPECT_TRUE(a->GetClockSync());
  // The session requests count here as well.
  EXPECT_EQ(a->PollTime(RowMask({0})), 200 + 900 + 1800);
}

TEST(MercuryArchiveAdapters, SliceAndJournalSettings) {
  auto a = NewAdapter<TMercury230ARTArch30m>(&TMercury230ARTArch30mClass);
  a->SetArchiveType(2);
  a->SetRecordLimit(true);
  // The archive type goes to byte 11 and the limit to byte 12 as 01, so switching the limit off
  // again clears that byte alone.
  EXPECT_EQ(SettingsBytes(*a, 11, 2), "0201");
  EXPECT_TRUE(a->GetRecordLimit());
  a->SetRecordLimit(false);
  EXPECT_EQ(SettingsBytes(*a, 12, 1), "00");
  EXPECT_EQ(a->GetPassword(), "070309040608");

  auto j = NewAdapter<TMercury230ARTJournalArch>(FindAdapterClass(58));
  ASSERT_TRUE(j);
  EXPECT_EQ(j->GetJournalCode(), 1);
  j->SetJournalCode(32);
  // 32 is 20 in hex. The code is stored as a binary byte, not as BCD.
  EXPECT_EQ(SettingsBytes(*j, 11, 1), "20");
  EXPECT_EQ(j->GetJournalCode(), 32);
  // '\45' is octal for 37, the group of the time stamp. The six rows in front of it share group 1.
  EXPECT_EQ(j->GetGroupMap(), std::string(6, '\1') + std::string(6, '\45'));
}

// ---- Mercury 23x day and month records --------------------------------------

TEST(MercuryArchiveAdapters, DataTypeAndReadTypeShareByteZeroWithTheClockFlag) {
  auto a = NewAdapter<TMercury230ARTDayArch>(FindAdapterClass(60));
  ASSERT_TRUE(a);
  std::string settings = a->Settings();
  settings.replace(0, 2, "80");
  ASSERT_TRUE(a->SetSettings(settings));
  // Bit 1 of byte 0 is set when the data is not read from memory, so a cleared bit means true. Bit
  // 0 stands for increments and bit 7 is the clock flag. From 80 the steps give 81, then 83, then
  // 80 again.
  EXPECT_TRUE(a->GetReadFromMemory());
  EXPECT_FALSE(a->GetIncrements());
  a->SetIncrements(true);
  EXPECT_EQ(SettingsBytes(*a, 0, 1), "81");
  a->SetReadFromMemory(false);
  EXPECT_EQ(SettingsBytes(*a, 0, 1), "83");
  EXPECT_FALSE(a->GetReadFromMemory());
  EXPECT_TRUE(a->GetIncrements());
  EXPECT_TRUE(a->GetTimeSetting());
  a->SetReadFromMemory(true);
  a->SetIncrements(false);
  EXPECT_EQ(SettingsBytes(*a, 0, 1), "80");
}

TEST(MercuryArchiveAdapters, DayAndMonthRecordsDifferInCaptionAndGroups) {
  auto day = NewAdapter<TMercury230ARTDayArch>(&TMercury230ARTDayArchClass);
  auto month = NewAdapter<TMercury230ARTDayArch>(FindAdapterClass(129));
  ASSERT_TRUE(month);
  EXPECT_EQ(SettingsBytes(*day, 11, 5), "1106A60000");
  // Both record types start from identical settings, so the settings alone do not tell day from
  // month. The class does.
  EXPECT_EQ(month->Settings(), day->Settings());
  EXPECT_EQ(month->Caption(), "Эл. сч. Меркурий 23X ART месяцы");
  ASSERT_EQ(month->ParamCount, 26);
  const std::string dayMap = day->GetGroupMap();
  const std::string monthMap = month->GetGroupMap();
  for (size_t i = 0; i < 26; ++i) {
    EXPECT_EQ(month->Parameters[i], day->Parameters[i]);
    // Twenty values of four bytes fill offsets 0 to 79. The six stamp rows take one byte each, so
    // row 20 is at 60 + 20 = 80 and row 25 at 85.
    EXPECT_EQ(day->Parameters[i].Offset, i < 20 ? static_cast<int>(4 * i) : static_cast<int>(60 + i));
    if (i < 20) {
      // Four rows make one request group: 0 to 4 for the day record and 1 to 5 for the month
      // record, which is one higher throughout.
      EXPECT_EQ(dayMap[i], static_cast<char>(i / 4)) << i;
      EXPECT_EQ(monthMap[i], static_cast<char>(i / 4 + 1)) << i;
    }
  }
  EXPECT_EQ(day->Parameters[6].Name, "Реактивная 1 +");
  EXPECT_EQ(day->Parameters[6].UnitShown, 13);
}

TEST(MercuryArchiveAdapters, M220DayRecordModemAddresses) {
  auto a = NewAdapter<TMercury230M220DayArch>(FindAdapterClass(65));
  ASSERT_TRUE(a);
  EXPECT_EQ(a->Timeout, 160);
  EXPECT_EQ(a->Speed, 5);
  const std::string before = a->Settings();
  a->SetModemAddress(1, 7);
  std::string expected = before;
  // Modem 1 is byte 2 of the settings, which starts at character 4. Comparing the whole block
  // shows that nothing else was written.
  expected.replace(4, 2, "07");
  EXPECT_EQ(a->Settings(), expected);
  EXPECT_EQ(a->GetModemAddress(1), 7);
  // Index 2 is one past the second modem and leaves the block as it is.
  a->SetModemAddress(2, 7);
  EXPECT_EQ(a->Settings(), expected);
}

// ---- Mercury 20x ------------------------------------------------------------

TEST(MercuryArchiveAdapters, Mercury20xArchivesKeepTheNetworkNumber) {
  struct Case {
    int code;
    int depth;
    int rows;
  };
  for (const Case& c : {Case{123, 12, 11}, Case{246, 30, 11}, Case{251, 1488, 8}}) {
    auto a = NewAdapter<TMercury200M>(FindAdapterClass(c.code));
    ASSERT_TRUE(a) << c.code;
    SCOPED_TRACE(a->ClassType()->Name);
    EXPECT_EQ(a->GetArchiveDepth(), c.depth);
    EXPECT_EQ(a->ParamCount, c.rows);
    EXPECT_EQ(a->Timeout, 6);
    EXPECT_EQ(a->Speed, 5);
    EXPECT_EQ(a->NetAddr, 0);
    EXPECT_EQ(a->GetNetNumber(), 0);
    a->SetAddress(123456);
    EXPECT_EQ(a->GetAddress(), 123456u);
    // The depth is asked again after the address is set, because setting a network number must not
    // disturb it.
    EXPECT_EQ(a->GetArchiveDepth(), c.depth);
    EXPECT_NE(a->Caption().find("№123456"), std::string::npos);
  }
  // The common base is created directly from its class, not by a code. It already counts as an
  // archive and has 16 rows, while the record types above bring their own tables.
  auto base = NewAdapter<TMercury200M>(&TMercury20x_ArchBaseClass);
  EXPECT_TRUE(base->IsArchive());
  EXPECT_EQ(base->ParamCount, 16);
  EXPECT_EQ(base->Timeout, 6);
}

// The software choice of a Mercury 203 slice archive lies in byte 5, inside the
// eight-byte network number: neither may undo the other.
TEST(MercuryArchiveAdapters, Mercury203SoftwareChoiceSurvivesANewAddress) {
  auto a = NewAdapter<TMercury203_Srez>(FindAdapterClass(251));
  ASSERT_TRUE(a);
  a->SetSoftwareVersion(2);
  EXPECT_EQ(SettingsBytes(*a, 5, 1), "02");
  a->SetAddress(0x0A0B0C0D);
  // Setting an address writes zeros above its four bytes but has to step over byte 5, where the
  // choice 02 stays.
  EXPECT_EQ(SettingsBytes(*a, 0, 8), "0D0C0B0A00020000");
  EXPECT_EQ(a->GetSoftwareVersion(), 2);
  EXPECT_EQ(a->GetNetNumber(), 0x0A0B0C0D) << "byte 5 is not part of the number";
  EXPECT_EQ(a->GetAddress(), 0x0A0B0C0Du);
  a->SetNetNumber(0x0102030405060708);
  // The number would put 03 into byte 5, but the choice 02 is kept. The bytes on both sides, 04
  // and 02 01, are written normally.
  EXPECT_EQ(SettingsBytes(*a, 0, 8), "0807060504020201");
  // Reading leaves byte 5 out as zero, so the 03 of the given number is gone. A number that needs
  // this byte does not come back as it was set.
  EXPECT_EQ(a->GetNetNumber(), 0x0102000405060708);
  a->SetSoftwareVersion(1);
  EXPECT_EQ(a->GetAddress(), 0x05060708u);
  EXPECT_EQ(a->GetArchiveDepth(), 1488);

  auto copy = NewAdapter<TMercury203_Srez>(FindAdapterClass(251));
  copy->Assign(*a);
  // Choice and number share the settings bytes, so Assign must bring over both and keep them apart
  // in the copy.
  EXPECT_EQ(copy->GetSoftwareVersion(), 1);
  EXPECT_EQ(copy->GetNetNumber(), a->GetNetNumber());
}

TEST(MercuryArchiveAdapters, DecodesAPackedMonthRecord) {
  auto a = NewAdapter(FindAdapterClass(123));
  // The packed text holds the selected rows alone, four bytes for row 4 and one for each of the
  // six stamp rows, ten in all.
  SelectRows(*a, {4, 5, 6, 7, 8, 9, 10});
  // Tariff sum 123456.78 kWh (BCD, least significant byte first), then 24-06-14 10:30:00.
  auto block = a->ParseSelected("78563412" "24" "06" "14" "10" "30" "00");
  ASSERT_TRUE(block);
  ASSERT_EQ(block->Values.size(), 11u);
  EXPECT_EQ(block->Values[4].Name, "Тариф суммарный");
  // The block holds the digits as an unscaled number. The factor 0.01 checked below belongs to the
  // row and turns 12345678 into 123456.78.
  EXPECT_EQ(block->Values[4].Value, TVariant(12345678.0));
  EXPECT_EQ(block->Values[5].Value, TVariant(int32_t{24}));
  EXPECT_EQ(block->Values[8].Value, TVariant(int32_t{10}));
  EXPECT_EQ(block->Values[9].Value, TVariant(int32_t{30}));
  // Row 0 was not selected, so it has an empty value while the block still counts 11 entries.
  EXPECT_TRUE(block->Values[0].Value.IsEmpty());
  EXPECT_EQ(a->Parameters[4].Scale, 0.01);

  // The 203 slice: a BCD float of five bytes, then its validity byte.
  auto srez = NewAdapter(&TMercury203_SrezClass);
  EXPECT_EQ(srez->Parameters[0].Encoding, 2);
  EXPECT_EQ(srez->Parameters[0].Size, 5);
  // The length 2 is needed because a string built from "\0\0" alone would stop at the first zero
  // and be empty. The two data rows are in group 0.
  EXPECT_EQ(srez->GetGroupMap(), std::string("\0\0", 2) + std::string(6, '\45'));
}

}  // namespace
