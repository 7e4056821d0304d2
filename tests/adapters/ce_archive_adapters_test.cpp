// CE30X archive readers, current-value readers of the newer codes, group
// readers and the CE304 archive readers.
#include <gtest/gtest.h>

#include "adapters/adapter_registry.h"
#include "adapters/ce304_archive_adapters.h"
#include "adapters/ce_archive_adapters.h"
#include "mercury_test_support.h"

namespace {

TEST(CEArchives, EveryCodeIsDescribedWithItsArchiveFlagAndMaskWidth) {
  struct Case {
    int code;
    bool archive;
  };
  const Case cases[] = {
      {142, true},  {143, true},  {144, true},  {145, true},  {146, true},  {147, true},  {160, false},
      {178, false}, {183, true},  {184, true},  {185, true},  {186, true},  {192, false}, {193, false},
      {194, false}, {195, true},  {196, true},  {197, true},  {198, true},  {239, false}, {240, true},
      {241, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    auto a = NewAdapter<TC6823Adapter>(FindAdapterClass(c.code));
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->IsDescribed());
    EXPECT_EQ(a->IsArchive(), c.archive);
    // Code 160 alone stands outside the CE30X branch, though it too passes the cast to
    // TC6823Adapter above.
    EXPECT_EQ(dynamic_cast<TCE30X_Base*>(a.get()) != nullptr, c.code != 160);
    // Every archive map holds group 37: the 5-byte mask, even with nothing selected.
    ASSERT_TRUE(a->SetSettings(std::string(38, '0') + "ABCD"));
    a->WriteMask();
    EXPECT_EQ(SettingsBytes(*a, 19, 2) != "ABCD", c.archive);
  }
  EXPECT_EQ(CreateAdapter(&TCE30XBaseArchClass, nullptr), nullptr) << "abstract";
  EXPECT_EQ(CreateAdapter(&TCE304Arch_BaseClass, nullptr), nullptr) << "abstract";
  // The month readers differ from the day readers in caption (and depth) only.
  for (const auto& [month, day] : {std::pair{144, 142}, {147, 145}, {184, 185}, {241, 240}, {195, 196}, {197, 198}}) {
    SCOPED_TRACE(month);
    // The data pointers are compared, so both readers of a pair must use one and the same table;
    // an equal copy would fail.
    EXPECT_EQ(ClassRows(FindAdapterClass(month)).data(), ClassRows(FindAdapterClass(day)).data());
    EXPECT_EQ(ClassGroups(FindAdapterClass(month)).data(), ClassGroups(FindAdapterClass(day)).data());
  }
}

TEST(CEArchives, ArchivePasswordsAreSixCharactersBeforeTheDepth) {
  PasswordsReset reset;
  auto a = NewAdapter<TCE30XBaseArch>(FindAdapterClass(142));
  ASSERT_TRUE(a);
  EXPECT_EQ(a->NetAddr, 0x80);
  EXPECT_EQ(a->GetArchiveDepth(), 0);
  // Six password bytes come first; bytes 14 and 15 are the archive depth, here 0.
  EXPECT_EQ(SettingsBytes(*a, 8, 8), "3631353832300000");
  EXPECT_EQ(NewAdapter(FindAdapterClass(240))->GetArchiveDepth(), 45);
  EXPECT_EQ(NewAdapter(FindAdapterClass(241))->GetArchiveDepth(), 13);
  auto srez = NewAdapter<TCE304Arch_Base>(FindAdapterClass(186));
  EXPECT_EQ(srez->GetPassword(), "615820");

  // Stored as 34 12 in bytes 14 and 15. A value other than zero makes it visible if a password
  // write runs over the depth.
  a->SetArchiveDepth(0x1234);
  struct Case {
    const char* password;
    const char* bytes;  // settings bytes 8..15
    const char* readBack;
  };
  // Seven characters would reach byte 14, so the cut comes at six, not at the eight of the
  // current-value readers. Short text is filled with zero bytes up to byte 13 and no further.
  const Case cases[] = {
      {"1234567", "3132333435363412", "123456"},  // cut to 6; the depth stays
      {"ab", "6162000000003412", "ab"},
      {"Пароль1", "CFE0F0EEEBFC3412", "Пароль"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.password);
    ASSERT_TRUE(a->SetPassword(c.password));
    EXPECT_EQ(SettingsBytes(*a, 8, 8), c.bytes);
    EXPECT_EQ(a->GetPassword(), c.readBack);
    ASSERT_TRUE(srez->SetPassword(c.password));
    // The CE304 archive readers, a separate branch, keep to the same limit of six.
    EXPECT_EQ(srez->GetPassword(), c.readBack);
  }
  EXPECT_EQ(a->GetArchiveDepth(), 0x1234);

  // A program setting reaches the archive readers in their 6-character form.
  SetMeterDefaultPassword(CEMeterPassword, "abcdefgh");
  // One setting of eight characters serves two field widths: reader 240 takes six of them and
  // keeps its depth of 45, while reader 178, which has no archive, takes all eight.
  EXPECT_EQ(NewAdapter<TCE30XBaseArch>(FindAdapterClass(240))->GetPassword(), "abcdef");
  EXPECT_EQ(NewAdapter(FindAdapterClass(240))->GetArchiveDepth(), 45);
  EXPECT_EQ(NewAdapter<TC6823Adapter>(FindAdapterClass(178))->GetPassword(), "abcdefgh");
}

TEST(CEArchives, OptionBitsAndTheJournalType) {
  auto log = NewAdapter<TCE30XLog>(FindAdapterClass(183));
  ASSERT_TRUE(log);
  log->NetAddr = 0x87;
  // The type has four bits, 3 to 6 of NetAddr. 17 is cut to 1, and 1 shifted by three is 0x08:
  // 0x87 becomes 0x8F. Type 9 gives 0x48 and so 0xCF; the old type bits are cleared first.
  log->SetLogType(17);
  EXPECT_EQ(log->GetLogType(), 1);
  EXPECT_EQ(log->NetAddr, 0x8F) << "bits 0..2 and 7 kept";
  log->SetLogType(9);
  EXPECT_EQ(log->NetAddr, 0xCF);
  // The skip options share bits 3 and 4 with the journal type.
  log->SetSkipEmptyRecords(false);
  EXPECT_EQ(log->GetLogType(), 8);

  auto hh = NewAdapter<TCE30X_Base>(FindAdapterClass(143));
  // The record limit and the short read are one bit under two names, and setting either changes
  // both.
  hh->SetRecordLimit(true);
  EXPECT_EQ(hh->NetAddr, 0x82);
  EXPECT_TRUE(hh->GetShortRead()) << "the same bit 1";
  hh->SetSkipEmptyRecords(true);
  hh->SetSkipDates(true);
  hh->SetPasswordSend(true);
  // 0x82 plus 0x08 for empty records, 0x10 for dates and 0x01 for password sending make 0x9B.
  // Clearing bits 1 and 4 afterwards leaves 0x89.
  EXPECT_EQ(hh->NetAddr, 0x9B);
  hh->SetShortRead(false);
  hh->SetSkipDates(false);
  EXPECT_EQ(hh->NetAddr, 0x89);
}

TEST(CEArchives, RequestGroupsOfTheReaders) {
  struct Case {
    int code;
    std::initializer_list<int> rows;
    const char* groups;
  };
  // Row numbers belong to a reader: row 34 is in group 8 for 193, 10 for 192 and 14 for 194. Group
  // 37 is bit 5 of the fifth mask byte, hence 20 at the end. For 239, eighteen rows fall into 13
  // groups: 0, 1 and 5 to 7 give E3, 8 to 15 give FF.
  const Case cases[] = {
      {183, {}, "0100000000"},             // the record pointer always
      {183, {5}, "0100000020"},            // and group 37
      {186, {}, "0100000000"},             // the profile status always
      {186, {1}, "0100000000"},
      {193, {34}, "0001000000"},           // "Частота": group 8
      {192, {34}, "0004000000"},           // group 10
      {194, {34}, "0040000000"},           // group 14
      {194, {17}, "0001000000"},           // total active power with the phases
      {194, {18}, "0002000000"},
      {194, {22, 23}, "0004000000"},
      {198, {0}, "0100000000"},            // the group readers number from 0
      {142, {0}, "0200000000"},
      {142, {24}, "0000000020"},
      {143, {}, "0000000000"},             // no rule adds the status group
      {143, {1}, "0200000000"},            // no Ki/Ku
      {160, {3}, "0100000000"},            // ЦЭ6827И: all in group 0
      {160, {0, 1, 2, 3, 4, 5, 6}, "0100000000"},
      {239, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}, "E3FF000000"},
      {178, {9, 10, 11}, "0002000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.code << " " << c.groups);
    auto a = NewAdapter(FindAdapterClass(c.code));
    EXPECT_EQ(a->MaskToHex(RowMask(c.rows)), c.groups);
  }
  auto i = NewAdapter(FindAdapterClass(160));
  EXPECT_EQ(i->NetAddr, 0);
  EXPECT_EQ(i->Timeout, 100);
  EXPECT_EQ(i->Speed, 10);
}

TEST(CEArchives, CE304ChannelSurvivesTheMask) {
  auto a = NewAdapter<TCE304Arch_Base>(FindAdapterClass(184));
  ASSERT_TRUE(a);
  EXPECT_EQ(a->GetChannel(), 0) << "channel 1";
  EXPECT_EQ(a->NetAddr, 0x80);
  EXPECT_EQ(a->GetArchiveDepth(), 0);
  // The channel lives in the low four bits of byte 20, which is also the last byte of the mask.
  // WriteMask therefore has to merge its group bits into this byte and not replace it.
  a->SetChannel(4);  // channel 5
  a->SetClockSync(true);
  SelectRows(*a, {9, 10, 11, 12, 13, 14});
  a->WriteMask();
  // 0xA4 is 0x80 for clock sync, 0x20 for group 37 and 4 for the channel.
  EXPECT_EQ(SettingsBytes(*a, 16, 5), "00000000A4") << "group 37, clock sync and the channel";
  EXPECT_EQ(a->GetChannel(), 4);

  ASSERT_TRUE(a->SetSettings(std::string(40, '0') + "A3"));
  // 0x1F is wider than four bits and is cut to 0xF; the upper half, A, must stay.
  a->SetChannel(0x1F);
  EXPECT_EQ(SettingsBytes(*a, 20, 1), "AF");
  EXPECT_EQ(a->GetChannel(), 15);

  auto srez = NewAdapter<TCE304Arch_Base>(FindAdapterClass(186));
  srez->SetChannel(15);
  // With no row selected the status group still sets bit 0 of byte 16, and the channel in byte 20
  // survives.
  srez->ClearSelection();
  srez->WriteMask();
  EXPECT_EQ(SettingsBytes(*srez, 16, 5), "010000000F") << "the status group and profile 16";
}

TEST(CEArchives, CE303DayParseAnswerOfAHandBuiltAnswer) {
  auto a = NewAdapter(FindAdapterClass(142));
  TAnswer answer(198, 0);
  // The 24 number rows are eight bytes wide, so row n starts at 8 × n: row 6 at 48 and row 19 at
  // 152. The six one-byte stamp parts follow at 192 and end at 198.
  answer.Put(0, FormatImageValue(2, 8, 1234.5678)).Put(48, FormatImageValue(2, 8, 42.0));
  answer.Put(152, FormatImageValue(2, 8, 0.125)).Put(192, "241231235959");
  TResultCode result{0, "OK"};
  auto block = a->ParseAnswer(answer.Text, result);
  ASSERT_TRUE(block);
  ASSERT_EQ(block->Values.size(), 30u);
  EXPECT_EQ(block->Values[0].Name, "Активная потребленная");
  EXPECT_EQ(block->Values[0].Value, TVariant(1234.5678));
  EXPECT_EQ(block->Values[6].Name, "Реактивная потребленная");
  EXPECT_EQ(block->Values[6].Value, TVariant(42.0));
  EXPECT_EQ(block->Values[19].Value, TVariant(0.125));
  const char* stamp[] = {"Год", "Месяц", "День", "Час", "Минуты", "Секунды"};
  const int values[] = {24, 12, 31, 23, 59, 59};
  // Rows 24 to 29 take the stamp bytes in their order, year first, each as packed decimal.
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(block->Values[static_cast<size_t>(24 + k)].Name, stamp[k]);
    EXPECT_EQ(block->Values[static_cast<size_t>(24 + k)].Value, TVariant(int32_t{values[k]}));
  }
  TResultCode bad{0, "OK"};
  // Status 7 is refused in the same way as status 3 in the ЦЭ6823 case: no block, and 105 in the
  // result.
  EXPECT_FALSE(a->ParseAnswer(TAnswer(198, 7).Text, bad));
  EXPECT_EQ(bad.Code, 105);
}

}  // namespace
