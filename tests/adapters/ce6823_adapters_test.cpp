// ЦЭ6823 line, CE102 and the CE30X readers of current values.
#include <gtest/gtest.h>

#include "adapters/adapter_registry.h"
#include "adapters/ce30x_adapters.h"
#include "adapters/ce6823_adapters.h"
#include "mercury_test_support.h"

namespace {

// Six character codes in hex, the form in which the settings hold them. The password field has
// eight bytes, so a comparison with the whole field adds two zero bytes.
constexpr const char* kShippedPasswordCodes = "363135383230";  // "615820"

TEST(CE6823Line, EveryCodeIsDescribedAndBuiltAsItsFamilyType) {
  struct Case {
    TAdapterClass cls;
    bool serialNumberAddress;  // the TC6823Adapter branch
  };
  // A code names a class only together with its lookup: 23 appears under both FindAdapterClass and
  // OlderAdapterClass, and the older 18 is the same class as 14.
  const Case cases[] = {
      {FindAdapterClass(14), true},  {FindAdapterClass(15), true},  {FindAdapterClass(16), true},
      {FindAdapterClass(23), true},  {FindAdapterClass(38), false}, {FindAdapterClass(51), false},
      {OlderAdapterClass(18), true}, {OlderAdapterClass(23), true}, {OlderAdapterClass(24), true},
      {OlderAdapterClass(32), true}, {OlderAdapterClass(33), true}, {OlderAdapterClass(36), false},
      {FindAdapterClass(92), false}, {FindAdapterClass(93), true},  {FindAdapterClass(94), true},
      {FindAdapterClass(95), true},  {FindAdapterClass(96), true},  {FindAdapterClass(97), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cls->Name);
    auto a = NewAdapter(c.cls);
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->IsDescribed());
    EXPECT_FALSE(a->IsArchive());
    EXPECT_EQ(dynamic_cast<TC6823Adapter*>(a.get()) != nullptr, c.serialNumberAddress);
    // No map reaches group 24: the 3-byte mask, byte 19 and 20 untouched.
    ASSERT_TRUE(a->SetSettings(std::string(38, '0') + "ABCD"));
    a->WriteMask();
    EXPECT_EQ(SettingsBytes(*a, 19, 2), "ABCD");
  }
  EXPECT_EQ(FindAdapterClass(14), OlderAdapterClass(18));
  EXPECT_TRUE(ClassInheritsFrom(&TCE303Class, &TCE30X_BaseClass));
  // This parentage is why the CE30X codes pass the dynamic_cast to TC6823Adapter above.
  EXPECT_TRUE(ClassInheritsFrom(&TCE30X_BaseClass, &TC6823AdapterClass));
  // A class that cannot be instantiated yields a null pointer.
  EXPECT_EQ(CreateAdapter(&TCE30X_BaseClass, nullptr), nullptr) << "abstract";
}

TEST(CE6823Line, ANewAdapterAndItsSerialNumberAddress) {
  PasswordsReset reset;
  auto a = NewAdapter<TC6823Adapter>(&TC6823AdapterClass);
  ASSERT_TRUE(a);
  // Bit 7 is clock correction. Bit 2 works the other way round, since it is set when two
  // directions are off; 0x80 thus turns both options on.
  EXPECT_EQ(a->NetAddr, 0x80);
  EXPECT_EQ(a->Timeout, 20);
  EXPECT_EQ(a->Speed, 0);
  EXPECT_EQ(SettingsBytes(*a, 0, 8), "0000000000000000");
  // Bytes 0 to 7 are the serial number, 8 to 15 the password and 16 to 20 the request mask.
  EXPECT_EQ(SettingsBytes(*a, 8, 8), std::string(kShippedPasswordCodes) + "0000");
  EXPECT_EQ(a->GetPassword(), "615820");
  EXPECT_EQ(a->GetAddress(), 0u);
  EXPECT_TRUE(a->GetTwoDirections());
  EXPECT_TRUE(a->GetTimeCorrection());

  struct Case {
    const char* serial;
    const char* bytes;  // settings bytes 0..7 afterwards
    uint32_t address;
    const char* caption;
  };
  // Short text is filled up on the right with zero bytes, and a serial number with a letter is
  // kept although its address is 0. The cases run on one adapter, so the empty text after the nine
  // digits also shows that the old characters are cleared.
  const Case cases[] = {
      {"12345", "3132333435000000", 12345, "Эл. сч. ЦЭ6823 №12345"},
      {"12A45", "3132413435000000", 0, "Эл. сч. ЦЭ6823 №0"},
      {"123456789", "3132333435363738", 12345678, "Эл. сч. ЦЭ6823 №12345678"},  // cut to 8
      {"", "0000000000000000", 0, "Эл. сч. ЦЭ6823 №0"},
      {"7", "3700000000000000", 7, "Эл. сч. ЦЭ6823 №7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.serial);
    ASSERT_TRUE(a->SetSerialNumber(c.serial));
    EXPECT_EQ(SettingsBytes(*a, 0, 8), c.bytes);
    EXPECT_EQ(a->GetAddress(), c.address);
    EXPECT_EQ(a->Caption(), c.caption);
  }
  // Nine digits given as a number are cut to the first eight, just as in the text setter.
  a->SetAddress(123456789);
  EXPECT_EQ(a->GetSerialNumber(), "12345678");
  EXPECT_EQ(a->GetAddress(), 12345678u);

  // A character without a Windows-1251 code refuses the whole text.
  const std::string before = a->Settings();
  const std::string caption = a->Caption();
  EXPECT_FALSE(a->SetSerialNumber("12密"));
  EXPECT_FALSE(a->SetPassword("密码"));
  // Both refused texts must leave no trace: neither the leading 12 nor a partly cleared field.
  EXPECT_EQ(a->Settings(), before);
  EXPECT_EQ(a->Caption(), caption);
  EXPECT_EQ(SettingsBytes(*a, 16, 5), "0000000000") << "the fields never reach the mask";
}

TEST(CE6823Line, PasswordsAndOptionBits) {
  auto a = NewAdapter<TC6823Adapter>(FindAdapterClass(14));
  struct Case {
    const char* password;
    const char* bytes;  // settings bytes 8..15
    const char* readBack;
  };
  // One byte is stored for each character in Windows-1251, so the six Cyrillic letters take six
  // bytes, though they are twelve in UTF-8. The limit is eight characters, and zero bytes at the
  // end are dropped on reading.
  const Case cases[] = {
      {"ab", "6162000000000000", "ab"},
      {"Пароль", "CFE0F0EEEBFC0000", "Пароль"},
      {"123456789", "3132333435363738", "12345678"},
      {"", "0000000000000000", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.password);
    ASSERT_TRUE(a->SetPassword(c.password));
    EXPECT_EQ(SettingsBytes(*a, 8, 8), c.bytes);
    EXPECT_EQ(a->GetPassword(), c.readBack);
    // The serial number lies directly in front of the password and must not change with it.
    EXPECT_EQ(SettingsBytes(*a, 0, 8), "0000000000000000");
  }
  // Switching two directions off sets bit 2: 0x80 becomes 0x84. Clearing bit 7 then leaves 0x04,
  // so the two options do not disturb each other.
  a->SetTwoDirections(false);
  EXPECT_EQ(a->NetAddr, 0x84);
  a->SetTimeCorrection(false);
  EXPECT_EQ(a->NetAddr, 0x04);
  a->SetTwoDirections(true);
  a->SetTimeCorrection(true);
  EXPECT_EQ(a->NetAddr, 0x80);

  auto ce = NewAdapter<TCE30X_Base>(FindAdapterClass(93));
  ASSERT_TRUE(ce);
  // Bit 0, next to the options above: 128 + 1 = 129.
  ce->SetPasswordSend(true);
  EXPECT_EQ(ce->NetAddr, 129);
  EXPECT_TRUE(ce->GetPasswordSend());
  ce->SetPasswordSend(false);
  EXPECT_EQ(ce->NetAddr, 128);
}

TEST(CE6823Line, KiAndKuComeWithTheEnergyRows) {
  struct Case {
    TAdapterClass cls;
    std::initializer_list<int> rows;
    const char* groups;
  };
  // In the ЦЭ6823 class a row from 5 to 15 also requests groups 3 and 4: row 7 gives 0x08 + 0x10 +
  // 0x80 = 0x98. How far this reaches depends on the class: row 36 of TC6850QAdapter brings only
  // its own group, while rows 20 and 28 of TC6850Adapter still add the pair. A row without a
  // group, such as row 3 of TC6827Adapter, sets no bit.
  const Case cases[] = {
      {&TC6823AdapterClass, {7}, "9800000000"},      // 3, 4 and 7
      {&TC6823AdapterClass, {15}, "1880000000"},     // 3, 4 and 15
      {&TC6823AdapterClass, {0, 4}, "1100000000"},   // rows 0..4 bring nothing more
      {&TC6823AdapterClass, {}, "0000000000"},
      {&TC6823MAdapterClass, {7}, "2000000000"},     // the plain rule
      {&TC6850QAdapterClass, {9}, "1802000000"},     // 3, 4 and 9
      {&TC6850QAdapterClass, {36}, "0000080000"},    // past row 15: group 19 alone
      {&TC6850AdapterClass, {20}, "9800000000"},     // rows up to 28 count too
      {&TC6850AdapterClass, {28}, "1801000000"},
      {&TC6827AdapterClass, {3}, "0000000000"},      // no group; nothing added
      {&TC6827AdapterClass, {0, 5}, "0100000000"},
      {&TCE303Class, {5}, "2000000000"},             // CE30X: no Ki/Ku
      {&TCE301Class, {33}, "0040000000"},
      {&TCE304_1Class, {34}, "0000040000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cls->Name << " " << c.groups);
    auto a = NewAdapter(c.cls);
    EXPECT_EQ(a->MaskToHex(RowMask(c.rows)), c.groups);
  }
}

TEST(CE6823Line, PollTimeCountsTheSelectedGroups) {
  struct Case {
    TAdapterClass cls;
    int timeout;
    int retries;
    std::initializer_list<int> rows;
    int ms;
  };
  // The time is 200 ms plus groups × retries × (550 + 50 × timeout): with timeout 20 one try costs
  // 1550 ms, with timeout 0 it costs 550. The selected rows' own groups count, not the pair the
  // request adds for Ki and Ku: rows 5 and 6 make two groups here, not four. Without groups or
  // retries the 200 ms remain. CE102 follows a different rule.
  const Case cases[] = {
      {&TC6823AdapterClass, 20, 3, {5, 6}, 9500},  // 200 + 2 × 3 × 1550
      {&TC6823AdapterClass, 20, 3, {}, 200},
      {&TC6823AdapterClass, 0, 3, {5, 6}, 3500},   // the 550 ms stay
      {&TC6823AdapterClass, 20, 0, {5, 6}, 200},
      {&TC6827AdapterClass, 20, 1, {1, 2, 3}, 200},   // rows without a group
      {&TCE304_2Class, 20, 3, {6, 7, 8, 9}, 4850},    // one group (6)
      {&TCE102Class, 12, 3, {3, 4, 5}, 2000},         // the series rule
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cls->Name << " " << c.ms);
    auto a = NewAdapter(c.cls);
    a->Timeout = c.timeout;
    a->Retries = static_cast<uint8_t>(c.retries);
    EXPECT_EQ(a->PollTime(RowMask(c.rows)), c.ms);
  }
  auto ce304 = NewAdapter(&TCE304_2Class);
  // Four rows share group 6, bit 0x40, which is why the time above contains one group.
  EXPECT_EQ(ce304->MaskToHex(RowMask({6, 7, 8, 9})), "4000000000");
}

TEST(CE6823Line, C6827M1PasswordAndVersion) {
  auto a = NewAdapter<TC6827M1Adapter>(OlderAdapterClass(36));
  ASSERT_TRUE(a);
  EXPECT_EQ(a->NetAddr, 1);
  EXPECT_EQ(a->Timeout, 16);
  EXPECT_EQ(a->Speed, 7);
  a->SetPassword(200);
  a->SetVersion6(true);
  // 200 is 0xC8 in byte 0, and byte 1 is the version flag.
  EXPECT_EQ(SettingsBytes(*a, 0, 2), "C801");
  EXPECT_EQ(a->GetPassword(), 200);
  // The setter writes 1 or 0, but a loaded block may hold another number; 02 must still count as
  // set.
  ASSERT_TRUE(a->SetSettings("0002"));
  EXPECT_TRUE(a->GetVersion6()) << "any value but 0";
  a->SetVersion6(false);
  EXPECT_EQ(SettingsBytes(*a, 1, 1), "00");
  EXPECT_FALSE(a->GetVersion6());
  // Series address.
  a->SetAddress(17);
  EXPECT_EQ(a->NetAddr, 17);
  EXPECT_EQ(a->Caption(), "Эл. сч. ЦЭ6827М1 №17");
}

TEST(CE6823Line, C6822ReadsOtherCharactersOfTheSerialNumberAsZero) {
  auto a = NewAdapter<TC6822Adapter>(FindAdapterClass(51));
  auto m1 = NewAdapter<TC6827M1Adapter>(FindAdapterClass(38));
  ASSERT_TRUE(a);
  TAnswer answer(38, 0);
  // The same eight characters go into rows 0 and 1, at bytes 0 and 4, so that a difference in
  // decoding can come from the row number alone.
  answer.Put(0, "12A4567B").Put(4, "12A4567B").Put(20, "78563412");
  TResultCode result{0, "OK"};
  auto block = a->ParseAnswer(answer.Text, result);
  ASSERT_TRUE(block);
  EXPECT_EQ(block->Values[0].Name, "Сер.номер");
  // As if the answer began 12045670: packed decimal, least significant byte first.
  EXPECT_EQ(block->Values[0].Value, TVariant(int32_t{70560412}));
  // Once the letters are zeros, decoding is the same as in TC6827M1Adapter.
  EXPECT_EQ(a->DecodeValue("12045670", 0, 0).AsNumber(), m1->DecodeValue("12045670", 0, 0).AsNumber());
  EXPECT_EQ(block->Values[10].Value, TVariant(12345678.0)) << "other rows as they stand";
  // Only the serial number is filtered; the same characters in row 1 are not.
  EXPECT_NE(a->DecodeValue(answer.Text, 1, 4).AsNumber(), a->DecodeValue("12045670", 1, 0).AsNumber());
}

TEST(CE6823Line, ParseAnswerOfHandBuiltAnswers) {
  {
    auto a = NewAdapter<TC6823Adapter>(&TC6823AdapterClass);
    TAnswer answer(79, 0);
    // Date and time are packed decimal, lowest pair first: 14 12 06 23 reads 23061214. The next
    // rows are binary: 34 12 is 0x1234 = 4660, 0A 00 is 10 and 64 00 is 100.
    answer.Put(0, "14120623").Put(4, "593012").Put(7, "3412").Put(9, "0A00").Put(11, "6400");
    // These rows carry numbers as text of a fixed width. The last one has six bytes from offset 73
    // and so ends exactly at 79, the length of the answer.
    answer.Put(13, FormatImageValue(2, 6, 1234.5)).Put(73, FormatImageValue(2, 6, 7.25));
    TResultCode result{0, "OK"};
    auto block = a->ParseAnswer(answer.Text, result);
    ASSERT_TRUE(block);
    ASSERT_EQ(block->Values.size(), 16u);
    EXPECT_EQ(block->Values[0].Name, "Дата");
    EXPECT_EQ(block->Values[0].Value, TVariant(int32_t{23061214}));
    EXPECT_EQ(block->Values[1].Value, TVariant(int32_t{123059}));
    EXPECT_EQ(block->Values[2].Value, TVariant(int32_t{0x1234}));
    EXPECT_EQ(block->Values[3].Value, TVariant(int32_t{10}));
    EXPECT_EQ(block->Values[4].Value, TVariant(int32_t{100}));
    EXPECT_EQ(block->Values[5].Value, TVariant(1234.5));
    EXPECT_EQ(block->Values[15].Name, "Энергия прошл. месяц 4");
    EXPECT_EQ(block->Values[15].Value, TVariant(7.25));
    TResultCode bad{0, "OK"};
    // Status 3 gives no block and puts 105 into the result, although the data has the right
    // length.
    EXPECT_FALSE(a->ParseAnswer(TAnswer(79, 3).Text, bad));
    EXPECT_EQ(bad.Code, 105);
  }
  {
    auto a = NewAdapter(&TCE303Class);
    // Status 2, unlike 3 above, is accepted, and the block carries it on.
    TAnswer answer(239, 2);
    // FE FF is 0xFFFE = 65534; a signed 16-bit read would give -2.
    answer.Put(7, "FEFF").Put(13, FormatImageValue(2, 8, 98765.4321)).Put(205, FormatImageValue(2, 5, 230.5));
    answer.Put(235, FormatImageValue(2, 4, 50));
    TResultCode result{0, "OK"};
    auto block = a->ParseAnswer(answer.Text, result);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->Status, 2);
    ASSERT_EQ(block->Values.size(), 36u);
    EXPECT_EQ(block->Values[2].Value, TVariant(uint32_t{0xFFFE})) << "LongWord";
    EXPECT_EQ(block->Values[5].Name, "Активная потребленная");
    EXPECT_EQ(block->Values[5].Value, TVariant(98765.4321));
    EXPECT_EQ(block->Values[29].Value, TVariant(230.5));
    EXPECT_EQ(block->Values[35].Name, "Частота");
    EXPECT_EQ(block->Values[35].Value, TVariant(50.0));
    EXPECT_EQ(a->Parameters[6].Code, "AE") << "the tag AE1 keeps two characters";
  }
}

TEST(CE6823Line, CE102AddressPasswordAndTariffs) {
  auto a = NewAdapter<TCE102>(FindAdapterClass(92));
  ASSERT_TRUE(a);
  EXPECT_EQ(a->Timeout, 12);
  EXPECT_EQ(a->Speed, 7);
  EXPECT_EQ(a->NetAddr, 1);
  a->SetAddress(12345);
  // 12345 is 0x3039, so the bytes are 39 30. NetAddr does not hold this address.
  EXPECT_EQ(SettingsBytes(*a, 0, 2), "3930");
  EXPECT_EQ(a->GetAddress(), 12345u);
  EXPECT_EQ(a->Caption(), "Эл. сч. CE102 №12345");
  const std::string before = a->Settings();
  a->SetAddress(70000);
  // 70000 needs 17 bits. The setter reports nothing, so the refusal shows in the unchanged
  // settings and caption.
  EXPECT_EQ(a->Settings(), before) << "does not fit two bytes";
  EXPECT_EQ(a->Caption(), "Эл. сч. CE102 №12345");

  a->SetPassword(0x12345678);
  EXPECT_EQ(SettingsBytes(*a, 2, 4), "78563412");
  EXPECT_EQ(a->GetPassword(), 0x12345678u);
  a->SetFourTariffs(true);
  EXPECT_EQ(SettingsBytes(*a, 6, 1), "01");
  // Twelve characters are bytes 0 to 5, so this puts 02 into byte 6. As with the version flag of
  // TC6827M1Adapter, a number other than 1 still reads as set.
  ASSERT_TRUE(a->SetSettings(a->Settings().substr(0, 12) + "02"));
  EXPECT_TRUE(a->GetFourTariffs());
  a->SetFourTariffs(false);
  EXPECT_FALSE(a->GetFourTariffs());
  EXPECT_EQ(a->Parameters[2].VarType, var_type::Int64);
  // Three rows share group 3, so the mask has the single bit 0x08.
  EXPECT_EQ(a->MaskToHex(RowMask({3, 4, 5})), "0800000000");
}

TEST(CE6823Line, ANewCE303) {
  auto a = NewAdapter<TCE30X_Base>(FindAdapterClass(93));
  ASSERT_TRUE(a);
  // No serial number has been set yet and the caption has no №; in the ЦЭ6823 cases even an empty
  // one, once set, gives №0.
  EXPECT_EQ(a->Caption(), "Эл. сч. CE303");
  EXPECT_EQ(a->ParamCount, 36);
  EXPECT_EQ(a->Timeout, 20);
  EXPECT_EQ(a->Speed, 5);
  // Of the option bits just bit 7 is set, which the three getters below report as correction on,
  // two directions on and password sending off.
  EXPECT_EQ(a->NetAddr, 0x80);
  EXPECT_TRUE(a->GetTimeCorrection());
  EXPECT_TRUE(a->GetTwoDirections());
  EXPECT_FALSE(a->GetPasswordSend());
  EXPECT_EQ(a->GetAddress(), 0u);
  EXPECT_EQ(a->GetPassword(), "615820");
  EXPECT_EQ(a->Parameters[35].Offset, 235);
  EXPECT_EQ(a->Parameters[29].InSettings, 1);
}

}  // namespace
