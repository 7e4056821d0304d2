// CE208 family, ЦЭ2726А and ЦЭ2727А.
#include <gtest/gtest.h>

#include "adapters/adapter_registry.h"
#include "adapters/ce208_adapters.h"
#include "adapters/ce2726_adapters.h"
#include "controller/value_codec.h"
#include "mercury_test_support.h"

namespace {

TEST(CE208, EveryCodeIsACE208ReaderWithItsOptions) {
  struct Case {
    int code;
    bool archive;
    bool month;  // the clock-driven short read
  };
  // 180 and 181 are both archive readers and TCE208Month objects, while 179 and 182 are archive
  // readers of another type; the archive flag therefore does not tell the type.
  const Case cases[] = {{177, false, false}, {179, true, false}, {180, true, true}, {181, true, true}, {182, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    auto a = NewAdapter<TCE208Base>(FindAdapterClass(c.code));
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->IsDescribed());
    EXPECT_EQ(a->IsArchive(), c.archive);
    EXPECT_EQ(dynamic_cast<TCE208Month*>(a.get()) != nullptr, c.month);
    EXPECT_EQ(a->NetAddr, 1);
    EXPECT_TRUE(a->GetRecordLimit()) << "bit 0 of the new NetAddr";
    // A new settings block holds zero in the level byte, and zero stands for level 2.
    EXPECT_EQ(a->GetPasswordLevel(), 2);
    EXPECT_EQ(a->GetPassword(), 0u);
    EXPECT_EQ(a->GetNetAddress(), 0u);
  }
  EXPECT_EQ(CreateAdapter(&TCE208BaseClass, nullptr), nullptr) << "abstract";
  auto month = NewAdapter<TCE208Month>(&TCE208DayClass);
  month->SetShortRead(true);
  month->SetRecordLimit(false);
  // The record limit is bit 0 and the short read bit 1, so NetAddr goes from 1 to 3 and then to 2.
  EXPECT_EQ(month->NetAddr, 2);
  auto log = NewAdapter<TCE208Log>(&TCE208LogClass);
  log->SetLogType(0x102);  // its low byte
  // 0x102 is wider than the one byte kept at offset 9, and the upper part is dropped.
  EXPECT_EQ(SettingsBytes(*log, 9, 1), "02");
  EXPECT_EQ(log->GetLogType(), 2);
  // Reactive energy in total is in kWh, its tariffs in kvarh.
  auto a = NewAdapter(&TCE208Class);
  EXPECT_EQ(a->Parameters[9].UnitShown, 9);
  EXPECT_EQ(a->Parameters[10].UnitShown, 13);
  EXPECT_EQ(a->Parameters[13].Offset, 55);
  // Row 0 carries a number of up to twelve digits, such as 123456789012, which does not fit 32
  // bits.
  EXPECT_EQ(a->Parameters[0].VarType, var_type::Int64);
}

TEST(CE208, AddressReadsTheDigitsOfItsNibbles) {
  struct Case {
    uint64_t netAddress;
    uint32_t address;
  };
  // The walk starts at the lowest nibble and gathers decimal digits, nine at the most, until it
  // meets a nibble A to F. If the lowest nibble is itself A to F, its value is the address: 0x7B
  // gives 11 and a run of F gives 15. For 0x1A5 the 5 is taken and A stops the walk.
  const Case cases[] = {
      {0x123456789012, 456789012},  // the last nine digits
      {0x12345678901A, 10},         // a last digit A..F is the address
      {0x1A5, 5},                   // A ends the walk
      {0x7B, 11},                   // B ends it after the 7
      {0x100, 100},
      {0, 0},
      {0xFFFFFFFFFFFF, 15},
  };
  auto a = NewAdapter<TCE208Base>(&TCE208Class);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.netAddress);
    ASSERT_TRUE(a->SetNetAddress(c.netAddress));
    EXPECT_EQ(a->GetNetAddress(), c.netAddress);
    EXPECT_EQ(a->GetAddress(), c.address);
    EXPECT_EQ(a->Caption(), "Эл. сч. CE208 №" + std::to_string(c.address));
  }
  ASSERT_TRUE(a->SetNetAddress(0x123456789012));
  // Six bytes, lowest first.
  EXPECT_EQ(SettingsBytes(*a, 0, 6), "129078563412");
  // 2 to the power 48 is the first value that six bytes cannot hold; the setter returns false and
  // the earlier number stays.
  EXPECT_FALSE(a->SetNetAddress(uint64_t{1} << 48));
  EXPECT_EQ(a->GetNetAddress(), 0x123456789012u);

  // SetAddress types the number's digits into the nibbles, as the page does.
  a->SetAddress(123);
  // The decimal digits become hex digits, so 123 is stored as 0x123 and not as 0x7B, which would
  // read back as 11.
  EXPECT_EQ(a->GetNetAddress(), 0x123u);
  EXPECT_EQ(a->GetAddress(), 123u);
  EXPECT_EQ(a->Caption(), "Эл. сч. CE208 №123");
  // The ten digits of the largest uint32_t fit the twelve nibbles and are all stored, but reading
  // stops after nine. Such an address does not come back unchanged.
  a->SetAddress(4294967295u);
  EXPECT_EQ(a->GetNetAddress(), 0x4294967295u);
  EXPECT_EQ(a->GetAddress(), 294967295u) << "nine digits shown";
}

TEST(CE208, PasswordAndItsLevel) {
  auto a = NewAdapter<TCE208Base>(&TCE208ArchClass);
  struct Case {
    int level;
    const char* stored;
  };
  // The stored byte is the level plus one, with 2 wrapping to 0. Writing the level itself would
  // select another one.
  for (const Case& c : {Case{2, "00"}, Case{0, "01"}, Case{1, "02"}}) {
    SCOPED_TRACE(c.level);
    a->SetPasswordLevel(c.level);
    EXPECT_EQ(SettingsBytes(*a, 10, 1), c.stored);
    EXPECT_EQ(a->GetPasswordLevel(), c.level);
  }
  a->SetPassword(0x123456);
  // Three bytes from offset 6, lowest first. The level in byte 10 and the network address in bytes
  // 0 to 5 are separate, as the last check confirms for the address.
  EXPECT_EQ(SettingsBytes(*a, 6, 3), "563412");
  a->SetPassword(0x1000000);
  EXPECT_EQ(a->GetPassword(), 0x123456u) << "wider than 24 bits: refused";
  EXPECT_EQ(SettingsBytes(*a, 0, 6), "000000000000");
}

TEST(CE2726, NewAdaptersAddressPasswordAndClockMode) {
  PasswordsReset reset;
  auto a = NewAdapter<TCE2726>(&TCE2727Class);
  ASSERT_TRUE(a);
  // Byte 0 differs by class (05 here, 04 for ЦЭ2726А), bytes 1 to 4 hold the address 1 and bytes 5
  // to 8 the password.
  EXPECT_EQ(SettingsBytes(*a, 0, 9), "050100000000000000") << "no password shipped";
  EXPECT_EQ(a->NetAddr, 1);
  EXPECT_FALSE(a->GetTimeCorrection());
  EXPECT_EQ(a->Timeout, 6);
  EXPECT_EQ(a->Speed, 5);
  EXPECT_EQ(a->FrameFormat, 2);
  EXPECT_EQ(a->GetAddress(), 1u);
  EXPECT_EQ(NewAdapter(&TCE2726Class)->Settings().substr(0, 4), "0401");

  a->SetAddress(70000);
  // 70000 is 0x11170, lowest byte first 70 11 01 00; NetAddr has no part in this address.
  EXPECT_EQ(SettingsBytes(*a, 1, 4), "70110100");
  EXPECT_EQ(a->Caption(), "Эл. сч. ЦЭ2727А №70000");
  a->SetPassword(123456);
  // 123456 is 0x1E240.
  EXPECT_EQ(SettingsBytes(*a, 5, 4), "40E20100");
  a->SetTimeCorrection(true);
  // Clock correction is bit 7 of NetAddr, added to the 1 already there.
  EXPECT_EQ(a->NetAddr, 0x81);

  // The deployment's password, six decimal digits, reaches new adapters.
  struct Case {
    const char* setting;
    const char* bytes;
  };
  // The setting is decimal text turned into a 32-bit number: 654321 is 0x9FBF1, stored as F1 FB 09
  // 00. Text that does not convert as a whole leaves the field zero; 12ab does not become 12.
  const Case cases[] = {
      {"654321", "F1FB0900"},
      {"4294967295", "FFFFFFFF"},
      {"4294967296", "00000000"},  // wider than the field
      {"12ab", "00000000"},
      {"-1", "00000000"},
      {"", "00000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    SetMeterDefaultPassword(CE2726Password, c.setting);
    auto b = NewAdapter<TCE2726>(&TCE2726Class);
    EXPECT_EQ(SettingsBytes(*b, 5, 4), c.bytes);
    // A setting that cannot be used must still leave the type byte and the address 1 as a new
    // adapter has them.
    EXPECT_EQ(SettingsBytes(*b, 0, 5), "0401000000");
  }
}

TEST(CE2726, RequestGroupsAndAnswer) {
  auto a = NewAdapter(&TCE2727Class);
  SelectRows(*a, {23});  // "Средняя активная мощность"
  EXPECT_EQ(a->Parameters[23].Name, "Средняя активная мощность");
  EXPECT_EQ(a->MaskToHex(a->GetSelectedParamsMask()), "1000000000");
  SelectRows(*a, {26});
  EXPECT_EQ(a->MaskToHex(a->GetSelectedParamsMask()), "1000000000") << "the phase powers share group 4";
  SelectRows(*a, {0, 9, 10, 13, 14, 19, 20, 22});
  // Eight rows fall into groups 0 to 3, giving 0x01 + 0x02 + 0x04 + 0x08 = 0x0F.
  EXPECT_EQ(a->MaskToHex(a->GetSelectedParamsMask()), "0F00000000");
  ASSERT_EQ(ClassRows(&TCE2727Class).size(), 27u);
  // The first 24 row numbers mean the same in both classes; ЦЭ2727А adds its three further rows
  // behind them.
  for (size_t i = 0; i < 24; ++i) EXPECT_EQ(ClassRows(&TCE2727Class)[i], ClassRows(&TCE2726Class)[i]) << i;

  TAnswer answer(76, 0);
  // Two encodings meet in one answer. 59 30 12 is packed decimal, lowest pair first, and reads
  // 123059, whereas 40 E2 01 00 is binary 0x1E240 = 123456.
  answer.Put(0, "FFFFFFFF").Put(24, "593012").Put(32, "40E20100").Put(60, "E8030000").Put(72, "0A000000");
  auto block = Parse(*a, answer);
  ASSERT_TRUE(block);
  ASSERT_EQ(block->Values.size(), 27u);
  // A signed 32-bit read would turn these bytes into -1.
  EXPECT_EQ(block->Values[0].Value, TVariant(uint32_t{0xFFFFFFFF})) << "LongWord";
  EXPECT_EQ(block->Values[10].Value, TVariant(int32_t{123059}));
  EXPECT_DOUBLE_EQ(Number(*block, 14), 123456);
  EXPECT_DOUBLE_EQ(Number(*block, 23), 1000);
  EXPECT_DOUBLE_EQ(Number(*block, 26), 10);
}

TEST(CE208, ParseAnswerOfAHandBuiltAnswer) {
  auto a = NewAdapter(&TCE208Class);
  TAnswer answer(78, 0);
  // Packed decimal throughout, lowest pair first: 45 23 01 00 reads 00012345, 50 23 02 reads
  // 022350 and 50 09 reads 0950.
  answer.Put(0, "1290785634120000").Put(19, "45230100").Put(59, "502302").Put(76, "5009");
  auto block = Parse(*a, answer);
  ASSERT_TRUE(block);
  ASSERT_EQ(block->Values.size(), 21u);
  EXPECT_EQ(block->Values[0].Value, TVariant(int64_t{123456789012}));
  // Raw numbers: the scale is the reader's.
  EXPECT_DOUBLE_EQ(Number(*block, 4), 12345);
  EXPECT_DOUBLE_EQ(Number(*block, 14), 22350);
  EXPECT_DOUBLE_EQ(Number(*block, 20), 950);
  auto arch = NewAdapter(&TCE208ArchClass);
  TAnswer record(12, 0);
  // The stamp at byte 6 runs from year to second, one packed decimal byte for each part: 24 means
  // 24 and not 0x24 = 36.
  record.Put(0, "341200").Put(6, "240614102030");
  block = Parse(*arch, record);
  ASSERT_TRUE(block);
  EXPECT_DOUBLE_EQ(Number(*block, 0), 1234);
  EXPECT_EQ(block->Values[2].Name, "Год");
  EXPECT_EQ(block->Values[2].Value, TVariant(int32_t{24}));
  EXPECT_EQ(block->Values[7].Name, "Секунда");
  EXPECT_EQ(block->Values[7].Value, TVariant(int32_t{30}));
}

}  // namespace
