// Further electricity meters: ПЦ-6806, ЕвроАльфа, EMPS, ЭЭ-8005, САЭ1, СЭО-6005.
#include "adapters/further_meter_adapters.h"

#include <gtest/gtest.h>

#include "adapters/adapter_registry.h"
#include "mercury_test_support.h"

namespace {

// Both registries are walked in one table, so a description has to hold whichever lookup found the
// class. ASSERT_TRUE ends the whole test at a null adapter, since the lines after it dereference
// the pointer.
TEST(FurtherMeters, EveryClassOfBothRegistriesIsDescribedWithItsArchiveFlag) {
  struct Case {
    TAdapterClass cls;
    bool archive;
  };
  const Case cases[] = {
      {FindAdapterClass(22), false}, {OlderAdapterClass(30), false}, {FindAdapterClass(49), false},
      {OlderAdapterClass(37), false}, {FindAdapterClass(67), false}, {FindAdapterClass(69), false},
      {FindAdapterClass(70), false}, {FindAdapterClass(73), false}, {FindAdapterClass(82), true},
      {FindAdapterClass(74), false}, {FindAdapterClass(79), true},  {FindAdapterClass(80), true},
      {FindAdapterClass(83), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cls->Name);
    auto a = NewAdapter(c.cls);
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->IsDescribed());
    EXPECT_EQ(a->IsArchive(), c.archive);
    // The archive classes map group 37 and write the 5-byte mask.
    ASSERT_TRUE(a->SetSettings(std::string(40, '0') + "7F"));
    // Forty zero digits fill bytes 0..19, so the 7F is byte 20. A mask that reaches that byte
    // replaces it, while a shorter mask leaves it standing.
    a->WriteMask();
    if (c.archive)
      EXPECT_NE(SettingsBytes(*a, 20, 1), "7F");
    else
      EXPECT_EQ(SettingsBytes(*a, 20, 1), "7F");
  }
  // The two lookups use different numbers for the same class and must give the same class pointer,
  // not two equal descriptions.
  EXPECT_EQ(FindAdapterClass(22), OlderAdapterClass(30));
  EXPECT_EQ(ClassCaption(&TEMPS_D210S4AdapterClass), "Эл. сч. EMPS D210S4") << "inherited";
  EXPECT_TRUE(ClassInheritsFrom(&TSAE1JourClass, &TSAE1Class));
  EXPECT_TRUE(ClassInheritsFrom(&TEE8005MonthClass, &TEE8005Class));
}

// The password fills settings bytes 8..15 with one Windows-1251 code per character and zeros after
// the last one. The text passed in is UTF-8, so a Cyrillic letter takes two bytes in the source
// but one in the settings.
TEST(FurtherMeters, EMPSPasswordIsEightCharacterCodes) {
  PasswordsReset reset;
  auto a = NewAdapter<TEMPSD210S4Adapter>(&TEMPSD210S4AdapterClass);
  EXPECT_EQ(a->GetPassword(), "52846307") << "the shipped default";
  EXPECT_EQ(SettingsBytes(*a, 8, 8), "3532383436333037");
  struct Case {
    const char* text;
    bool stored;
    const char* bytes;  // settings bytes 8..15 afterwards
  };
  const Case cases[] = {
      {"abcde", true, "6162636465000000"},      // bytes 13..15 become 0
      {"Пароль12", true, "CFE0F0EEEBFC3132"},   // Windows-1251 codes
      {"123456789", true, "3132333435363738"},  // cut to 8
      {"ab密码", false, nullptr},                // no Windows-1251 code: refused
      {"", true, "0000000000000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Bytes 8..15 start as FF so that leftovers would show: "abcde" must clear the last three
    // bytes, and a refused text must leave all eight FF.
    ASSERT_TRUE(a->SetSettings("0000000000000000FFFFFFFFFFFFFFFF"));
    const std::string before = a->Settings();
    EXPECT_EQ(a->SetPassword(c.text), c.stored);
    // Settings() is hex text with two digits per byte, so byte 8 begins at character 16 and eight
    // bytes take 16 characters.
    EXPECT_EQ(SettingsBytes(*a, 8, 8), c.stored ? std::string(c.bytes) : before.substr(16, 16));
  }
  a->SetPassword("Пароль");
  // Reading converts the codes back to UTF-8 and drops the two padding zeros behind the six
  // letters.
  EXPECT_EQ(a->GetPassword(), "Пароль");

  auto x = NewAdapter<TEMPS_X_4XXX1Adapter>(FindAdapterClass(70));
  ASSERT_TRUE(x);
  EXPECT_EQ(x->GetPassword(), "52846307");
  EXPECT_TRUE(x->SetPassword("xy"));
  // In this class the password starts at byte 0 instead of byte 8; "xy" gives 78 79 and six zeros.
  EXPECT_EQ(SettingsBytes(*x, 0, 8), "7879000000000000");
}

// Byte 0 holds the identifier's length, and its characters then stand directly as hex digits from
// character 2 on. Eight digits fill bytes 1..4, which is why longer text is cut there: the modem
// settings begin at byte 5.
TEST(FurtherMeters, EMPSIdentifierIsKeptAsTyped) {
  auto a = NewAdapter<TEMPS_D210S4Adapter>(FindAdapterClass(67));
  ASSERT_TRUE(a);
  EXPECT_EQ(a->GetAddress(), 0u) << "empty identifier";
  EXPECT_EQ(a->Speed, 5);
  EXPECT_FALSE(a->GetUseRadioModem());
  a->SetAddress(12345);
  EXPECT_EQ(SettingsBytes(*a, 0, 1), "05");
  // Five digits end in the middle of byte 3, so the text is compared by characters and not through
  // SettingsBytes.
  EXPECT_EQ(a->Settings().substr(2, 5), "12345");
  EXPECT_EQ(a->GetIdentifier(), "12345");
  EXPECT_EQ(a->GetAddress(), 12345u);
  EXPECT_EQ(a->Caption(), "Эл. сч. EMPS D210S4 №12345");

  const std::string before = a->Settings();
  EXPECT_FALSE(a->SetIdentifier("12G4")) << "refused whole, length byte included";
  EXPECT_EQ(a->Settings(), before);
  // SetAddress refuses a number that is too long, whereas SetIdentifier below shortens its text.
  // Cutting a number would address another meter.
  a->SetAddress(123456789);
  EXPECT_EQ(a->Settings(), before) << "nine digits do not fit the identifier";

  EXPECT_TRUE(a->SetIdentifier("1A2B3C4D5E"));
  EXPECT_EQ(a->GetIdentifier(), "1A2B3C4D") << "cut to 8";
  // Zero is returned both for an empty identifier and for one with hex letters, so a caller cannot
  // tell the two apart by the address.
  EXPECT_EQ(a->GetAddress(), 0u) << "not a decimal number";

  a->SetUseRadioModem(true);
  a->SetModemAddress(0xA5);
  a->SetRouteNumber(7);
  // Byte 5 is the modem switch, byte 6 the modem address and byte 7 the route number.
  EXPECT_EQ(SettingsBytes(*a, 5, 3), "01A507");
  EXPECT_TRUE(a->GetUseRadioModem());
  EXPECT_EQ(a->GetModemAddress(), 0xA5);
  EXPECT_EQ(a->GetRouteNumber(), 7);

  // The older class keeps the series SetAddress.
  auto older = NewAdapter<TEMPSD210S4Adapter>(OlderAdapterClass(37));
  // Here the address goes to NetAddr and the settings stay zero, unlike the class above, which
  // writes it as identifier text.
  older->SetAddress(3);
  EXPECT_EQ(older->NetAddr, 3);
  EXPECT_EQ(SettingsBytes(*older, 0, 1), "00");
  // Rows 9 and 10 have no group.
  EXPECT_EQ(older->MaskToHex(RowMask({9, 10})), "0000000000");
}

// Address, read password and write password lie in bytes 0..2, 3..5 and 6..8. Each is packed two
// decimal digits to a byte with the lowest pair first, so 123456 becomes 56 34 12 and the range is
// 0..999999.
TEST(FurtherMeters, EE8005FieldsAreSixBcdDigits) {
  PasswordsReset reset;
  auto a = NewAdapter<TEE8005>(FindAdapterClass(73));
  ASSERT_TRUE(a);
  EXPECT_EQ(a->GetWritePassword(), 281937);
  EXPECT_EQ(a->GetReadPassword(), 0) << "no shipped read password";
  EXPECT_TRUE(a->SetWritePassword(123456));
  EXPECT_EQ(SettingsBytes(*a, 6, 3), "563412") << "in the order of value type 0";
  EXPECT_EQ(a->GetWritePassword(), 123456);
  EXPECT_TRUE(a->SetReadPassword(42));
  EXPECT_EQ(SettingsBytes(*a, 3, 3), "420000");
  const std::string before = a->Settings();
  // Seven digits and a negative number are both outside the three bytes; the setters return false
  // and must not have written part of the value.
  EXPECT_FALSE(a->SetWritePassword(1000000));
  EXPECT_FALSE(a->SetReadPassword(-1));
  EXPECT_EQ(a->Settings(), before);

  a->SetAddress(654321);
  EXPECT_EQ(SettingsBytes(*a, 0, 3), "214365");
  EXPECT_EQ(a->GetAddress(), 654321u);
  EXPECT_EQ(a->Caption(), "Эл. сч. ЭЭ-8005 №654321");

  // A read password set for the program reaches new adapters; one that is no number does not.
  SetMeterDefaultPassword(EE8005ReadPassword, "777");
  SetMeterDefaultPassword(EE8005WritePassword, "12a");
  // Code 82 gives an archive class, so this also shows that it takes its password defaults the
  // same way. The text "12a" is not converted up to the letter but counts as 0.
  auto b = NewAdapter<TEE8005>(FindAdapterClass(82));
  EXPECT_EQ(b->GetReadPassword(), 777);
  EXPECT_EQ(b->GetWritePassword(), 0);
}

// The hex mask has its lowest byte first, and bit n stands for group n: 8001000000 is bit 7 of
// byte 0 and bit 0 of byte 1, so groups 7 and 8.
TEST(FurtherMeters, TotalsRequestTheTariffGroupsOfTheirPeriod) {
  struct Case {
    TAdapterClass cls;
    std::initializer_list<int> rows;
    const char* groups;
    int pollTime;  // Timeout 10, Retries 3: the added groups cost nothing
  };
  const Case cases[] = {
      {&TEE8005Class, {26}, "1800000000", 1700},  // groups 3 and 4
      {&TEE8005Class, {27}, "6000000000", 1700},
      {&TEE8005Class, {28}, "8001000000", 1700},
      {&TEE8005Class, {29}, "0006000000", 1700},
      {&TEE8005Class, {10}, "0800000000", 1700},
      {&TEE8005MonthClass, {4}, "0F00000000", 1700},  // groups 0..3
      {&TEE8005MonthClass, {4, 5}, "0F00000020", 3200},
      {&TEE8005MonthClass, {1}, "0200000000", 1700},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cls->Name << " " << c.groups);
    auto a = NewAdapter(c.cls);
    EXPECT_EQ(a->MaskToHex(RowMask(c.rows)), c.groups);
    a->Timeout = 10;
    a->Retries = 3;
    // The time is 200 + requests × Timeout × Retries × 50. One row gives 200 + 10 × 3 × 50 = 1700
    // even when it sets four group bits; rows 4 and 5 together count as two requests, 3200.
    EXPECT_EQ(a->PollTime(RowMask(c.rows)), c.pollTime);
  }
}

TEST(FurtherMeters, EE8005ParseAnswerOfAHandBuiltAnswer) {
  auto a = NewAdapter<TEE8005>(&TEE8005Class);
  TAnswer answer(100, 2);
  // Put takes a byte offset and hex bytes, lowest first. E803 is binary 0x03E8 = 1000, while 5012
  // is packed decimal digits and reads 1250.
  answer.Put(0, "563412").Put(7, "04").Put(10, "E803").Put(12, "5012").Put(84, "78563412");
  TResultCode result{0, "OK"};
  auto block = a->ParseAnswer(answer.Text, result);
  ASSERT_TRUE(block);
  EXPECT_EQ(block->Status, 2);
  ASSERT_EQ(block->Values.size(), 30u);
  EXPECT_EQ(block->Values[0].Name, "Время");
  EXPECT_EQ(block->Values[0].Value, TVariant(int32_t{123456}));
  EXPECT_EQ(block->Values[3].Value, TVariant(int32_t{4}));
  EXPECT_EQ(block->Values[5].Value, TVariant(int32_t{1000})) << "value type 1";
  // The block keeps the unscaled 1250; the factor 0.01 is left to whoever displays the value.
  EXPECT_EQ(block->Values[6].Value, TVariant(1250.0)) << "P, shown × 0.01";
  EXPECT_EQ(block->Values[26].Name, "T мес");
  EXPECT_EQ(block->Values[26].Value, TVariant(12345678.0));

  TResultCode bad{0, "OK"};
  // With 1 in place of 2 as the second argument no block comes back, and the code passed in as 0
  // is overwritten with 105.
  EXPECT_FALSE(a->ParseAnswer(TAnswer(100, 1).Text, bad));
  EXPECT_EQ(bad.Code, 105);
}

// The address is a 32-bit binary number in bytes 0..3, lowest byte first, followed by eight bytes
// of password characters padded with zeros. The main, month and journal classes must agree on this
// layout.
TEST(FurtherMeters, SAE1AddressAndPassword) {
  for (TAdapterClass cls : {&TSAE1Class, &TSAE1MonthClass, &TSAE1JourClass}) {
    SCOPED_TRACE(cls->Name);
    auto a = NewAdapter<TSAE1>(cls);
    ASSERT_TRUE(a);
    a->SetAddress(0x01020304);
    EXPECT_EQ(SettingsBytes(*a, 0, 4), "04030201");
    EXPECT_EQ(a->GetAddress(), 0x01020304u);
    EXPECT_TRUE(a->SetPassword("qwerty"));
    EXPECT_EQ(SettingsBytes(*a, 4, 8), "7177657274790000");
    EXPECT_EQ(a->GetPassword(), "qwerty");
    EXPECT_EQ(SettingsBytes(*a, 0, 4), "04030201") << "the address stays";
  }
  auto month = NewAdapter(&TSAE1MonthClass);
  EXPECT_EQ(month->Parameters[11].Name, "Индекс");
  EXPECT_EQ(month->GetSelectedParamsMask(), RowMask({11})) << "the index is selected from the start";
}

// The first 12 characters of the settings text are the address in reading order, without the byte
// reversal of the other meters, and the next 16 are the password.
TEST(FurtherMeters, SEO6605AddressAndPasswordAreDigitsInTheText) {
  auto a = NewAdapter<TSEO6605>(FindAdapterClass(83));
  ASSERT_TRUE(a);
  a->SetAddress(42);
  EXPECT_EQ(a->Settings().substr(0, 12), "000000000042");
  EXPECT_EQ(a->GetAddress(), 42u);
  EXPECT_EQ(a->Caption(), "Эл. сч. СЭО-6005 №42");

  struct Case {
    const char* text;
    bool stored;
    const char* digits;
  };
  const Case cases[] = {
      {"0123456789ABCDEF", true, "0123456789ABCDEF"},
      {"12ab", true, "12AB000000000000"},  // padded on the right
      {"0123456789ABCDEF99", true, "0123456789ABCDEF"},
      {"12345G", false, nullptr},
      {"", true, "0000000000000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_TRUE(a->SetSettings("000000000042FFFFFFFFFFFFFFFF"));
    const std::string before = a->Settings();
    EXPECT_EQ(a->SetPassword(c.text), c.stored);
    // The password is read back with its padding and in upper case, so "12ab" returns as 12AB and
    // twelve zeros. After a refusal the sixteen F digits are still there.
    EXPECT_EQ(a->GetPassword(), c.stored ? std::string(c.digits) : before.substr(12, 16));
    EXPECT_EQ(a->GetAddress(), 42u);
  }
  ASSERT_TRUE(a->SetSettings("00000000004A"));
  // The A is a valid hex digit, so SetSettings accepts it, but the address field only makes sense
  // as decimal digits and the getter reports -1.
  EXPECT_EQ(a->GetNetNumber(), -1) << "not a decimal number";
}

// Compatibility mode is kept in NetAddr, where switching it on gives 0. The address therefore has
// to go into settings bytes 0..3: 70000 is 0x00011170, stored as 70 11 01 00.
TEST(FurtherMeters, PC6806AddressAndCompatibilityMode) {
  auto a = NewAdapter<TPC6806>(OlderAdapterClass(30));
  ASSERT_TRUE(a);
  EXPECT_FALSE(a->GetCompatibilityMode());
  a->SetCompatibilityMode(true);
  EXPECT_EQ(a->NetAddr, 0);
  a->SetAddress(70000);
  EXPECT_EQ(SettingsBytes(*a, 0, 4), "70110100");
  EXPECT_EQ(a->GetAddress(), 70000u);
  EXPECT_TRUE(a->GetCompatibilityMode()) << "the network number is not NetAddr";
}

// The search compares pointers, so the list must contain these very objects and not copies with
// the same key.
TEST(FurtherMeters, PasswordSettingsAreListedForTheProgram) {
  const auto settings = MeterPasswordSettings();
  for (const TMeterPasswordSetting* s : {&EMPSPassword, &EE8005WritePassword, &EE8005ReadPassword})
    EXPECT_NE(std::find(settings.begin(), settings.end(), s), settings.end()) << s->Key;
  EXPECT_EQ(EMPSPassword.ShippedValue, "52846307");
  EXPECT_EQ(EE8005WritePassword.ShippedValue, "281937");
  EXPECT_EQ(EE8005ReadPassword.ShippedValue, "");
}

}  // namespace
