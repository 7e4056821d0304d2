// Mercury meters over the mains wiring, their group readers and the Mercury-225
// concentrators.
#include "adapters/mercury_plc_adapters.h"

#include <gtest/gtest.h>

#include <functional>

#include "adapters/adapter_registry.h"
#include "mercury_test_support.h"

namespace {

// ---- One meter per adapter --------------------------------------------------

TEST(MercuryPlcAdapters, NewMeterSitsBehindConcentrator2001) {
  // The classes are looked up by registry code, and NewAdapter gives nullptr when the created
  // object is not a TMercuryPLCBase, so the ASSERT stops the test before a null pointer is used.
  for (int code : {27, 29, 30, 75, 114}) {
    auto a = NewAdapter<TMercuryPLCBase>(FindAdapterClass(code));
    ASSERT_TRUE(a) << code;
    SCOPED_TRACE(a->ClassType()->Name);
    // Words are stored low byte first: bytes 0-1 hold 0120, which is 0x2001 or 8193, the
    // concentrator, and bytes 2-3 hold 0100, which is meter 1. The 34 zeros fill the remaining 17
    // of the 21 settings bytes.
    EXPECT_EQ(a->Settings(), "01200100" + std::string(34, '0'));
    EXPECT_EQ(a->GetConcentratorAddress(), 8193);
    EXPECT_EQ(a->GetMeterAddress(), 1);
    EXPECT_EQ(a->GetAddress(), 1u);
    EXPECT_EQ(a->Speed, 2);
    EXPECT_EQ(a->Timeout, 6);
    EXPECT_EQ(a->InterfaceKind, 2);
    // The default address 1 is not shown: the number sign enters the caption once an address has
    // been set, as the next test does.
    EXPECT_EQ(a->Caption().find("№"), std::string::npos);
  }
}

TEST(MercuryPlcAdapters, MeterAddressIsTheAdapterAddress) {
  auto a = NewAdapter<TMercuryPLCBase>(&TMercury201PLCClass);
  a->SetMeterAddress(300);
  // 300 is 0x012C, so the low byte 2C comes first, at byte 2.
  EXPECT_EQ(SettingsBytes(*a, 2, 2), "2C01");
  EXPECT_EQ(a->Caption(), "Эл. сч. Меркурий 201+PLC №300");
  // SetAddress writes the same bytes 2-3 as SetMeterAddress. The concentrator word 0120 in front
  // of them has to survive, which is why four bytes are compared here.
  a->SetAddress(0x1234);
  EXPECT_EQ(SettingsBytes(*a, 0, 4), "01203412");
  EXPECT_EQ(a->Caption(), "Эл. сч. Меркурий 201+PLC №4660");
  EXPECT_EQ(a->NetAddr, 1) << "NetAddr is not the address here";
}

TEST(MercuryPlcAdapters, EachSettingWritesOnlyItsBytes) {
  using Set = std::function<void(TMercuryPLCBase&)>;
  using Get = std::function<unsigned(const TMercuryPLCBase&)>;
  // One setter with its getter. `value` is what the getter must return, `byte` the first settings
  // byte of the field and `hex` the text expected there; the length of `hex` gives the field's
  // width.
  struct Case {
    const char* what;
    Set set;
    Get get;
    unsigned value;
    unsigned byte;
    const char* hex;
  };
  const Case cases[] = {
      {"concentrator", [](TMercuryPLCBase& a) { a.SetConcentratorAddress(0x2ABC); },
       [](const TMercuryPLCBase& a) { return unsigned{a.GetConcentratorAddress()}; }, 0x2ABC, 0, "BC2A"},
      {"meter", [](TMercuryPLCBase& a) { a.SetMeterAddress(65535); },
       [](const TMercuryPLCBase& a) { return unsigned{a.GetMeterAddress()}; }, 65535, 2, "FFFF"},
      {"alternative", [](TMercuryPLCBase& a) { a.SetAltAddress(0x2002); },
       [](const TMercuryPLCBase& a) { return unsigned{a.GetAltAddress()}; }, 0x2002, 4, "0220"},
      {"single tariff", [](TMercuryPLCBase& a) { a.SetSingleTariff(true); },
       [](const TMercuryPLCBase& a) { return unsigned{a.GetSingleTariff()}; }, 1, 6, "01"},
      {"second alternative", [](TMercuryPLCBase& a) { a.SetAltAddress2(0x2003); },
       [](const TMercuryPLCBase& a) { return unsigned{a.GetAltAddress2()}; }, 0x2003, 8, "0320"},
  };
  for (const Case& c : cases) {
    auto a = NewAdapter<TMercuryPLCBase>(&TMercury200PLCClass);
    // The expected text is the default block with the digits of one field replaced, so a setter
    // that spills into a neighbouring byte fails the comparison. A byte takes two digits: byte 8
    // starts at character 16. A new adapter for each case keeps earlier writes out of the result.
    std::string expected = a->Settings();
    expected.replace(2 * c.byte, std::string_view(c.hex).size(), c.hex);
    c.set(*a);
    EXPECT_EQ(a->Settings(), expected) << c.what;
    EXPECT_EQ(c.get(*a), c.value) << c.what;
  }
}

TEST(MercuryPlcAdapters, Day2TariffCommandLivesInNetAddr) {
  auto a = NewAdapter<TMercury225Day2>(FindAdapterClass(114));
  ASSERT_TRUE(a);
  EXPECT_EQ(a->GetTariffCommand(), 2);
  EXPECT_EQ(a->NetAddr, 2);
  // 6 is binary 110. The command takes the low two bits, so writing 1 gives 101, which is 5: bit 2
  // is not part of the command and must be kept.
  a->NetAddr = 6;
  a->SetTariffCommand(1);
  EXPECT_EQ(a->NetAddr, 5);
  EXPECT_EQ(a->GetTariffCommand(), 1);
  a->SetTariffCommand(7);
  EXPECT_EQ(a->NetAddr, 7) << "two bits only";
  EXPECT_TRUE(a->IsArchive());
  EXPECT_TRUE(NewAdapter(&TMercury225DayClass)->IsArchive());
  EXPECT_FALSE(NewAdapter(&TMercury200PLCClass)->IsArchive());
}

TEST(MercuryPlcAdapters, CurrentReadingBlocksRepeatEveryElevenBytes) {
  // The one-reading table serves as the pattern for the four-reading ones, so a change to a row of
  // the 201 must be followed in the 200 and the 230, or this test fails.
  auto one = NewAdapter(&TMercury201PLCClass);
  for (TAdapterClass cls : {&TMercury200PLCClass, &TMercury230PLCClass}) {
    auto four = NewAdapter(cls);
    ASSERT_EQ(four->ParamCount, 24);
    // All 24 rows are in request group 0, so the four readings share one request. The count is
    // passed to the string constructor because the map consists of zero characters.
    EXPECT_EQ(four->GetGroupMap(), std::string(24, '\0'));
    for (int n = 1; n <= 4; ++n) {
      for (int r = 0; r < 6; ++r) {
        const auto& from = one->Parameters[static_cast<size_t>(r)];
        // Readings count from 1 and rows from 0. Reading 2, row 2 of the pattern, is row 6 × 1 + 2
        // = 8 of the table, and its offset is that of the pattern row plus 11.
        const auto& to = four->Parameters[static_cast<size_t>(6 * (n - 1) + r)];
        EXPECT_EQ(to.Name, from.Name + " " + std::to_string(n));
        EXPECT_EQ(to.Offset, from.Offset + 11 * (n - 1)) << to.Name;
        EXPECT_EQ(to.Size, from.Size) << to.Name;
        EXPECT_EQ(to.Encoding, from.Encoding) << to.Name;
      }
    }
  }
  EXPECT_EQ(NewAdapter(&TMercury230PLCClass)->Caption(), "Эл. сч. Меркурий 230+PLC");
}

TEST(MercuryPlcAdapters, DayRecordsEndInTheTimeStamp) {
  auto day = NewAdapter(&TMercury225DayClass);
  auto day2 = NewAdapter(&TMercury225Day2Class);
  EXPECT_EQ(day2->GetGroupMap(), day->GetGroupMap());
  // The last row belongs to group 37, far above the groups of the readings; this is what makes the
  // mask below longer.
  EXPECT_EQ(day->GetGroupMap().back(), 37);
  EXPECT_EQ(day->Parameters[19].Name, "Минута");
  EXPECT_EQ(day2->Parameters[19].Name, "Минуты");
  EXPECT_EQ(day2->Parameters[20].Name, "Секунды");
  EXPECT_EQ(day2->Parameters[20].Offset, 40);
  EXPECT_EQ(day2->Parameters[12].Name, "Энергия (тариф 4)");
  EXPECT_EQ(day2->Parameters[12].Offset, 28);
  // Tariff 4 starts at byte 28 and the next row at 32, which leaves it four bytes; the row after
  // that starts at 33, one byte further.
  EXPECT_EQ(day2->Parameters[13].Offset, 32);
  EXPECT_EQ(day2->Parameters[14].Offset, 33);
  // Group 37 widens the mask to five bytes.
  SelectRows(*day, {3, 15});
  // WriteMask turns the Selected flags into group bits from settings byte 16 on. The two rows give
  // groups 1 and 37: bit 1 of byte 16 is 02, and bit 37 - 32 = 5 of byte 20 is 20.
  day->WriteMask();
  EXPECT_EQ(SettingsBytes(*day, 16, 5), "0200000020");
}

TEST(MercuryPlcAdapters, DecodesOneMeterBlock) {
  auto a = NewAdapter(&TMercury201PLCClass);
  // Eleven data bytes and a status byte of 0. The status must be 0 here, since a block is expected
  // back.
  TAnswer answer(11, 0);
  answer.Put(0, "3930").Put(2, "05").Put(3, "D204").Put(5, "4B").Put(6, "3012").Put(8, "140624");
  TResultCode result{0, ""};
  auto block = a->ParseAnswer(answer.Text, result);
  ASSERT_TRUE(block);
  ASSERT_EQ(block->Values.size(), 6u);
  // Binary fields are read low byte first: 3930 is 0x3039, which is 12345, and D204 is 0x04D2,
  // which is 1234.
  EXPECT_EQ(block->Values[0].Value, TVariant(int32_t{12345}));
  EXPECT_EQ(block->Values[1].Value, TVariant(int32_t{5}));
  EXPECT_EQ(block->Values[2].Value, TVariant(int32_t{1234}));
  EXPECT_EQ(block->Values[3].Value, TVariant(int32_t{75}));
  // This row and the next are BCD, also low byte first: 3012 reads as 1230, and 140624 as 240614.
  // Read as binary, 3012 would give 4656.
  EXPECT_EQ(block->Values[4].Value, TVariant(int32_t{1230}));
  EXPECT_EQ(block->Values[5].Value, TVariant(int32_t{240614}));
}

// ---- Group readers ----------------------------------------------------------

TEST(MercuryPlcAdapters, GroupReaderKeepsFourMeterAddresses) {
  auto a = NewAdapter<TMercuryPLCGroupBase>(FindAdapterClass(44));
  ASSERT_TRUE(a);
  // Unlike the single-meter classes, a group reader starts with an empty block: no concentrator
  // and no meter address is preset.
  EXPECT_EQ(a->Settings(), std::string(42, '0'));
  EXPECT_EQ(a->Timeout, 20);
  EXPECT_EQ(a->InterfaceKind, 1);
  EXPECT_EQ(a->Speed, 2);

  const std::string before = a->Settings();
  a->SetMeterAddress(3, 0x1234);
  std::string expected = before;
  // The four addresses are words from byte 4 on, so index 3 is at byte 4 + 2 × 3 = 10, character
  // 20 of the text. The index counts from 0, the meters in the caption from 1.
  expected.replace(20, 4, "3412");
  EXPECT_EQ(a->Settings(), expected) << "meter 4 is bytes 10-11 only";
  EXPECT_EQ(a->GetMeterAddress(3), 0x1234);

  // Index 0 is the meter that stands for the whole group: GetAddress and the caption both take
  // their number from it.
  a->SetMeterAddress(0, 77);
  EXPECT_EQ(SettingsBytes(*a, 4, 2), "4D00");
  EXPECT_EQ(a->GetAddress(), 77u);
  EXPECT_EQ(a->Caption(), "Группа Меркурий 200+PLC №77");

  const std::string now = a->Settings();
  // An index outside 0..3 must be ignored. By the same arithmetic index 4 would land on byte 12,
  // the single-tariff flag, and index -1 on byte 2, the concentrator address.
  a->SetMeterAddress(4, 1);
  a->SetMeterAddress(-1, 1);
  EXPECT_EQ(a->Settings(), now);
  EXPECT_EQ(a->GetMeterAddress(4), 0);

  // Not overridden: the series address goes to NetAddr, the caption shows meter 1.
  a->SetAddress(9);
  EXPECT_EQ(a->NetAddr, 9);
  EXPECT_EQ(a->Caption(), "Группа Меркурий 200+PLC №77");

  a->SetSingleTariff(true);
  a->SetAltAddress2(0x2003);
  // The flag is byte 12 and the second alternative address bytes 14-15; byte 13 between them stays
  // 00.
  EXPECT_EQ(SettingsBytes(*a, 12, 4), "01000320");
  EXPECT_TRUE(a->GetSingleTariff());
  EXPECT_EQ(a->GetAltAddress2(), 0x2003);
}

// The concentrator and alternative addresses of a group reader are one stored
// field (bytes 2-3): the last one written wins, bytes 0-1 are never touched.
TEST(MercuryPlcAdapters, GroupConcentratorAndAlternativeShareBytesTwoAndThree) {
  auto a = NewAdapter<TMercuryPLCGroupBase>(&TMercury201PLCGroupClass);
  // The single-meter classes keep the concentrator in bytes 0-1 and the alternative address in
  // bytes 4-5, so those positions must not be carried over to a group reader.
  a->SetConcentratorAddress(0x2001);
  EXPECT_EQ(SettingsBytes(*a, 0, 4), "00000120");
  EXPECT_EQ(a->GetAltAddress(), 0x2001);
  a->SetAltAddress(0x2002);
  EXPECT_EQ(a->GetConcentratorAddress(), 0x2002);
  EXPECT_EQ(SettingsBytes(*a, 0, 2), "0000");
}

TEST(MercuryPlcAdapters, GroupReaderHasOneRequestGroupPerMeter) {
  auto g201 = NewAdapter(&TMercury201PLCGroupClass);
  auto g200 = NewAdapter(&TMercury200PLCGroupClass);
  auto g230 = NewAdapter(&TMercury230PLCGroupClass);
  ASSERT_EQ(g201->ParamCount, 20);
  ASSERT_EQ(g200->ParamCount, 40);
  // Integer division gives the meter's index: five rows for a meter here, so rows 15-19 are group
  // 3. The 200 below has ten rows for a meter, two readings of five.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(g201->GetGroupMap()[static_cast<size_t>(i)], i / 5);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(g200->GetGroupMap()[static_cast<size_t>(i)], i / 10);
  EXPECT_EQ(g201->Parameters[4].Name, "Дата/время");
  EXPECT_EQ(g201->Parameters[19].Offset, 39);
  EXPECT_EQ(g200->Parameters[0].Name, "1 Срез 1");
  EXPECT_EQ(g200->Parameters[5].Name, "1 Срез 2");
  EXPECT_EQ(g200->Parameters[5].Offset, 11);
  EXPECT_EQ(g200->Parameters[39].Name, "4 Дата/время 2");
  // 83 fits blocks of 11 bytes: three meters of two readings take 66, the first reading of meter 4
  // another 11, and the row starts 6 bytes into the last block. With 5 bytes it ends at 88, which
  // is 8 × 11.
  EXPECT_EQ(g200->Parameters[39].Offset, 83);
  EXPECT_EQ(g200->Parameters[39].Size, 5);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(g230->Parameters[static_cast<size_t>(i)], g200->Parameters[static_cast<size_t>(i)]);

  // Meters 1 and 3: two groups of 20 × 3 × 50 ms.
  EXPECT_EQ(g200->PollTime(RowMask({0, 9, 27})), 200 + 2 * 3000);
  // Rows 0 and 9 share group 0 and row 27 is in group 2, so three rows set two bits: 1 + 4 = 05.
  EXPECT_EQ(g200->MaskToHex(RowMask({0, 9, 27})), "0500000000");
}

// ---- Mercury-225 concentrators ----------------------------------------------

TEST(MercuryPlcAdapters, ConcentratorSettings) {
  auto c = NewAdapter<TMercury225>(FindAdapterClass(149));
  ASSERT_TRUE(c);
  c->SetPLCAddress(4660);
  EXPECT_EQ(c->Settings().substr(0, 4), "3412");
  EXPECT_EQ(c->GetPLCAddress(), 4660);
  EXPECT_FALSE(c->GetSeasonTime());
  c->SetSeasonTime(true);
  EXPECT_EQ(c->Settings().substr(4, 2), "01");
  struct Flag {
    const char* stored;
    bool reads;
  };
  // The flag is on for a byte that is not zero, not for bit 0 alone: 10 has bit 0 clear and must
  // still read as true.
  for (const Flag& f : {Flag{"00", false}, Flag{"01", true}, Flag{"10", true}, Flag{"FF", true}}) {
    std::string settings = c->Settings();
    settings.replace(4, 2, f.stored);
    ASSERT_TRUE(c->SetSettings(settings));
    EXPECT_EQ(c->GetSeasonTime(), f.reads) << f.stored;
  }
  EXPECT_FALSE(c->IsArchive());
  // The length 4 has to be given, because a string built from the bare literal would end at its
  // first zero byte. Three rows are in group 0 and the fourth in group 1.
  EXPECT_EQ(c->GetGroupMap(), std::string("\0\0\0\1", 4));
}

TEST(MercuryPlcAdapters, ShortCommandConcentrator) {
  auto c = NewAdapter<TMerc225Short>(FindAdapterClass(236));
  ASSERT_TRUE(c);
  // The concentrator is bytes 0-1 and the meter address bytes 2-3, both low byte first; the zeros
  // after them are the meter type, the command and the argument, one byte each.
  EXPECT_EQ(c->Settings().substr(0, 14), "01200100000000");
  EXPECT_EQ(c->GetConcentratorAddress(), 0x2001);
  EXPECT_EQ(c->GetMeterAddress(), 1);
  EXPECT_EQ(c->NetAddr, 1);

  c->SetMeterType(1);
  c->SetCommand(2);
  c->SetArgument(79);
  c->SetMeterAddress(0x0102);
  // Read byte by byte: 0120 is the untouched concentrator, 0201 the meter address 0x0102, then
  // type 01, command 02 and argument 4F, which is 79. The setters were called in another order
  // than the bytes lie.
  EXPECT_EQ(c->Settings().substr(0, 14), "0120020101024F");
  EXPECT_EQ(c->GetArgument(), 79);
  EXPECT_EQ(c->GetCommand(), 2);
  EXPECT_EQ(c->GetMeterType(), 1);
  EXPECT_EQ(c->Caption(), "Концентратор Меркурий-225 короткие команды") << "no address in the caption";
  c->SetArgument(255);
  EXPECT_EQ(c->Settings().substr(12, 2), "FF");

  // The packet type lies beyond the map: it adds no request group.
  EXPECT_EQ(c->GetGroupMap().size(), 11u);
  // Row 11 has no entry in the 11-character map, so selecting it alone gives an empty mask and the
  // bare 200 ms with no group added. Beside row 3 it changes nothing: the mask holds just group 0.
  EXPECT_EQ(c->MaskToHex(RowMask({11})), "0000000000");
  EXPECT_EQ(c->PollTime(RowMask({11})), 200);
  EXPECT_EQ(c->MaskToHex(RowMask({3, 11})), "0100000000");
}

}  // namespace
