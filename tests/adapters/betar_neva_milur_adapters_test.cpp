// ЭСО Бетар and Миртек; Нева-MT; Милур-104 and Арбитр-Т; Lumetra EE-1.
#include <gtest/gtest.h>

#include "adapters/adapter_registry.h"
#include "adapters/betar_mirtek_adapters.h"
#include "adapters/milur_arbitr_adapters.h"
#include "adapters/neva_mt_adapters.h"
#include "controller/value_codec.h"
#include "mercury_test_support.h"

namespace {

TEST(BetarMirtek, AddressesAndPasswords) {
  auto ar = NewAdapter<TMirtekAR>(&TMirtekARClass);
  ar->SetAddress(65535);
  // Settings is hex text, two characters to a byte, so the address fills bytes 0 and 1.
  EXPECT_EQ(ar->Settings().substr(0, 4), "FFFF");
  EXPECT_EQ(ar->GetAddress(), 65535u);
  EXPECT_EQ(ar->Caption(), "Эл. сч. Миртек AR №65535");
  ar->SetAddress(65536);
  EXPECT_EQ(ar->GetAddress(), 65535u) << "wider than 2 bytes: refused";
  ar->SetPassword(0x12345678);
  // Bytes 2 to 5 hold the password, lowest byte first: 0x12345678 becomes 78 56 34 12.
  EXPECT_EQ(ar->Settings().substr(4, 8), "78563412");
  EXPECT_EQ(ar->GetPassword(), 0x12345678u);

  // Миртек A keeps its base's address: bytes 0 and 1, never NetAddr.
  auto a = NewAdapter<TMirtekAR>(&TMirtekAClass);
  ASSERT_TRUE(a);
  // 258 is 0x0102, stored low byte first as 02 01. The sum gives exactly these bytes because a new
  // adapter's address starts at 0.
  a->SetAddress(a->GetAddress() + 258);
  EXPECT_EQ(SettingsBytes(*a, 0, 2), "0201");
  EXPECT_EQ(a->NetAddr, 1);
  // Bit n % 8 of mask byte n / 8 stands for group n: 0x08 + 0x10 + 0x20 = 0x38.
  EXPECT_EQ(a->MaskToHex(RowMask({11, 12, 13})), "3800000000");  // groups 3, 4, 5

  auto betar = NewAdapter<TBetarESO>(&TBetarESOClass);
  ASSERT_TRUE(betar->SetPassword(1000));
  // 1000 is 0x03E8, so bytes 2 and 3 read E8 03. The next value, 65536, needs a third byte; it
  // returns false and leaves 1000 in place.
  EXPECT_EQ(betar->Settings().substr(4, 4), "E803");
  EXPECT_FALSE(betar->SetPassword(65536));
  EXPECT_EQ(betar->GetPassword(), 1000u);
  betar->SetAddress(513);
  // 513 is 0x0201, written as 01 02; the password behind it must survive the address change.
  EXPECT_EQ(betar->Settings().substr(0, 8), "0102E803");
  EXPECT_EQ(betar->Caption(), "Эл. сч. ЭСО Бетар №513");
}

TEST(BetarMirtek, RowsDecodeFromAnAnswer) {
  auto ar = NewAdapter(&TMirtekARClass);
  EXPECT_EQ(ar->Parameters[31].Name, "Напряжение фазы А");
  EXPECT_EQ(ar->Parameters[28].UnitShown, 5) << "кВар";
  TAnswer answer(197, 0);
  // Put takes a byte offset and hex text. The single byte at 196, the last of the 197, is 0x5A =
  // 90.
  answer.Put(16, FormatImageValue(2, 7, 1234.5)).Put(196, "5A");
  auto block = Parse(*ar, answer);
  ASSERT_TRUE(block);
  EXPECT_DOUBLE_EQ(Number(*block, 7), 1234.5);
  EXPECT_DOUBLE_EQ(Number(*block, 37), 90);
  auto betar = NewAdapter(&TBetarESOClass);
  TAnswer b(55, 0);
  // Binary numbers, lowest byte first: 40 E2 01 is 0x01E240 = 123456 and 39 30 00 is 0x3039 =
  // 12345.
  b.Put(0, "40E201").Put(42, "393000");
  block = Parse(*betar, b);
  ASSERT_TRUE(block);
  EXPECT_DOUBLE_EQ(Number(*block, 0), 123456);
  EXPECT_DOUBLE_EQ(Number(*block, 15), 12345);
}

TEST(NevaMT, SerialNumberIsTheAddress) {
  PasswordsReset reset;
  auto neva = NewAdapter<TNevaMTBase>(&TNevaMT1Class);
  ASSERT_TRUE(neva);
  EXPECT_EQ(neva->GetSerialNumber(), "");
  EXPECT_EQ(neva->GetAddress(), 0u);
  // Characters 16 to 31 are settings bytes 8 to 15, one character code of the password in each
  // byte.
  EXPECT_EQ(neva->Settings().substr(16, 16), "3237353931383436");
  EXPECT_EQ(neva->GetPassword(), "27591846");

  struct Case {
    const char* serial;
    const char* stored;  // characters 0..15
    uint32_t address;
  };
  // A short serial number is padded on the left with the character 0, so 1234 is stored as
  // 00001234. The address is the number these eight characters form, or 0 when one of them is not
  // a digit.
  const Case cases[] = {
      {"1234", "3030303031323334", 1234},
      {"12345678", "3132333435363738", 12345678},
      {"1234567890", "3132333435363738", 12345678},  // the first 8 characters
      {"12AB5678", "3132414235363738", 0},           // kept as typed, no number
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(neva->SetSerialNumber(c.serial)) << c.serial;
    EXPECT_EQ(neva->Settings().substr(0, 16), c.stored) << c.serial;
    EXPECT_EQ(neva->GetAddress(), c.address) << c.serial;
  }
  // The address has no field of its own here: SetAddress writes the padded serial number, and
  // GetAddress reads it back as a number.
  neva->SetAddress(1234);
  EXPECT_EQ(neva->GetSerialNumber(), "00001234");
  EXPECT_EQ(neva->GetAddress(), 1234u);
  EXPECT_EQ(neva->Caption(), "Эл. сч. Нева-MT1 №1234");
  neva->SetAddress(12345678);
  EXPECT_EQ(neva->Settings().substr(0, 16), "3132333435363738");
  // Nine digits are cut to eight when they come through SetSerialNumber, but SetAddress leaves the
  // field as it was.
  neva->SetAddress(123456789);
  EXPECT_EQ(neva->GetAddress(), 12345678u) << "nine digits are refused";
  EXPECT_EQ(neva->Caption(), "Эл. сч. Нева-MT1 №12345678");
  // The refusal covers the whole text; the leading 1 is not stored either.
  EXPECT_FALSE(neva->SetSerialNumber("1😀"));
  EXPECT_EQ(neva->GetSerialNumber(), "12345678");
}

TEST(NevaMT, PasswordAndItsSending) {
  PasswordsReset reset;
  auto neva = NewAdapter<TNevaMTBase>(&TNevaMT3Class);
  ASSERT_TRUE(neva->SetPassword("abc"));
  // Unlike the serial number, a short password is filled up on the right with zero bytes, which
  // GetPassword drops again.
  EXPECT_EQ(neva->Settings().substr(16, 16), "6162630000000000");
  EXPECT_EQ(neva->GetPassword(), "abc");
  ASSERT_TRUE(neva->SetPassword("пароль123"));
  // The limit of 8 counts characters, not UTF-8 bytes: a Cyrillic letter takes two bytes there,
  // and a cut at 8 bytes would leave just four letters.
  EXPECT_EQ(neva->GetPassword(), "пароль12");
  // The sending option is bit 0 of NetAddr. Starting from 6 (binary 110) shows that the two bits
  // above it are kept: 6 becomes 7 and then 6 again.
  neva->NetAddr = 6;
  neva->SetSendPassword(true);
  EXPECT_EQ(neva->NetAddr, 7);
  EXPECT_TRUE(neva->GetSendPassword());
  neva->SetSendPassword(false);
  EXPECT_EQ(neva->NetAddr, 6);
  SetMeterDefaultPassword(NevaMTPassword, "1111");
  // The changed default is checked on an adapter created after the change.
  EXPECT_EQ(NewAdapter<TNevaMTBase>(&TNevaMT1Class)->GetPassword(), "1111");
  // Нева-MT3's map reaches group 24; its tail rows are its own.
  EXPECT_EQ(neva->GetGroupMap()[36], 24);
  EXPECT_EQ(neva->Parameters[36].Offset, 187);
  auto mt1 = NewAdapter(&TNevaMT1Class);
  EXPECT_EQ(mt1->Parameters[7].Name, neva->Parameters[7].Name);
  EXPECT_EQ(mt1->Parameters[8].Name, "Код характера нагрузки");
  TAnswer answer(57, 0);
  // Two decimal digits to a byte, lowest pair first: 56 34 12 00 reads as 00123456.
  answer.Put(41, "56341200");
  auto block = Parse(*mt1, answer);
  ASSERT_TRUE(block);
  EXPECT_DOUBLE_EQ(Number(*block, 10), 123456);  // BCD
}

TEST(MilurArbitr, Passwords) {
  PasswordsReset reset;
  auto milur = NewAdapter<TMilur104>(&TMilur104Class);
  // The password takes the six bytes after byte 0, that is characters 2 to 13.
  EXPECT_EQ(milur->Settings().substr(0, 14), "00A3C81E5B92D4");
  struct Case {
    const char* text;
    const char* milur;
    const char* arbitr;
  };
  // The password is typed as hex digits: 12 fit the Milur field and 16 the Arbitr one. Shorter
  // text is padded with zeros on the left and longer text keeps its first digits, so the 14 digits
  // of the second case are cut for one meter and padded for the other. Lower case is stored as
  // upper case.
  const Case cases[] = {
      {"1a2b", "000000001A2B", "0000000000001A2B"},
      {"0123456789ABCD", "0123456789AB", "000123456789ABCD"},
      {"0123456789ABCDEF4567", "0123456789AB", "0123456789ABCDEF"},
  };
  auto arbitr = NewAdapter<TArbitrT>(&TArbitrTClass);
  for (const Case& c : cases) {
    ASSERT_TRUE(milur->SetPassword(c.text));
    ASSERT_TRUE(arbitr->SetPassword(c.text));
    EXPECT_EQ(milur->Settings().substr(2, 12), c.milur) << c.text;
    EXPECT_EQ(arbitr->Settings().substr(12, 16), c.arbitr) << c.text;
  }
  auto srezy = NewAdapter<TMilur104Srezy>(&TMilur104SrezyClass);
  ASSERT_TRUE(srezy->SetPassword("1A2B"));
  srezy->SetRecordLimit(true);
  // The record limit sits in byte 7, right behind the six password bytes; byte 0 takes the
  // password level.
  EXPECT_EQ(srezy->Settings().substr(2, 14), "000000001A2B01");
  EXPECT_TRUE(srezy->GetRecordLimit());
  srezy->SetPasswordLevel(2);
  EXPECT_EQ(srezy->Settings().substr(0, 2), "02");
  // The password, limit and level written above must not spill into the archive depth.
  EXPECT_EQ(srezy->GetArchiveDepth(), 0);
  SetMeterDefaultPassword(Milur104Password, "FFFF");
  EXPECT_EQ(NewAdapter<TMilur104>(&TMilur104MonthClass)->GetPassword(), "00000000FFFF");
}

TEST(MilurArbitr, ArbitrIdentifierIsTheAddress) {
  auto arbitr = NewAdapter<TArbitrT>(&TArbitrTClass);
  EXPECT_EQ(arbitr->Settings(), std::string(42, '0'));
  arbitr->SetAddress(305419896);
  // 305419896 is 0x12345678, stored lowest byte first in bytes 1 to 4.
  EXPECT_EQ(arbitr->Settings().substr(2, 8), "78563412");
  EXPECT_EQ(arbitr->Caption(), "Эл. сч. Арбитр-Т №305419896");
  arbitr->SetIdType(1);
  arbitr->SetAccessLevel(1);
  // The two ones land in bytes 0 and 5, on either side of the identifier, which stays as it was.
  EXPECT_EQ(arbitr->Settings().substr(0, 12), "017856341201");
  EXPECT_EQ(arbitr->GetAddress(), 305419896u);
  EXPECT_EQ(arbitr->GetIdType(), 1);
  EXPECT_EQ(arbitr->NetAddr, 1);
  // 0x02 + 0x04 + 0x20 = 0x26.
  EXPECT_EQ(arbitr->MaskToHex(RowMask({0, 13, 26})), "2600000000");  // groups 1, 2, 5
  auto milur = NewAdapter(&TMilur104Class);
  EXPECT_EQ(milur->Parameters[3].Code, "КС");
  EXPECT_EQ(milur->Parameters[10].Encoding, 3);
  TAnswer answer(40, 0);
  // Lowest byte first, FE FF FF FF is 0xFFFFFFFE: -2 when signed, 4294967294 if the sign were
  // ignored. 10 27 00 is 0x2710 = 10000.
  answer.Put(30, "FEFFFFFF").Put(37, "102700");
  auto block = Parse(*milur, answer);
  ASSERT_TRUE(block);
  EXPECT_DOUBLE_EQ(Number(*block, 10), -2);  // signed
  EXPECT_DOUBLE_EQ(Number(*block, 12), 10000);
}

TEST(Lumetra, NewAdapterAndRequests) {
  auto a = NewAdapter(&TLumetra_ModbusClass);
  EXPECT_EQ(a->Settings(), "09" + std::string(40, '0'));
  // 0x08 + 0x20 = 0x28.
  EXPECT_EQ(a->MaskToHex(RowMask({16, 26})), "2800000000");  // groups 3 and 5
  a->SetAddress(247);
  // The address is NetAddr itself, not a field of the settings; 247 is the highest address Modbus
  // gives a single device.
  EXPECT_EQ(a->NetAddr, 247);
  EXPECT_EQ(a->GetAddress(), 247u);
  EXPECT_EQ(a->Caption(), "Эл. сч. OKV-3304.5 Lumetra EE-1 №247");
  EXPECT_EQ(a->Parameters[17].Code, "T1");
  EXPECT_EQ(a->Parameters[21].Code, "Es");
  // The settings of the block never change the type: byte 0 is rewritten from the code.
  ASSERT_TRUE(a->SetSettings("01"));
  // The call matters for its side effect too: it puts 09 back over the 01 loaded just before, so
  // byte 0 is checked after it.
  EXPECT_EQ(a->PrepareTypeByte(), 253);
  EXPECT_EQ(SettingsBytes(*a, 0, 1), "09");
  TAnswer answer(118, 0);
  // Both fields get the same bits, so the different results below come from the row descriptions
  // alone.
  answer.Put(32, "FFFF").Put(36, "FFFF");
  auto block = Parse(*a, answer);
  ASSERT_TRUE(block);
  EXPECT_DOUBLE_EQ(Number(*block, 13), -1);  // the signed active power
  EXPECT_DOUBLE_EQ(Number(*block, 15), 65535);
}

}  // namespace
