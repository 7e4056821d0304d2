// Heat meters I: Multical (own line, KMP, Modbus), Vzljot, VTE and VG-1, the
// address kept in the settings block and the default meter password.
#include <gtest/gtest.h>

#include "adapters/adapter_registry.h"
#include "adapters/vg1_adapters.h"
#include "adapters/vte_adapters.h"
#include "adapters/vzljot_adapters.h"
#include "mercury_test_support.h"

namespace {

TEST(HeatMeters, EveryCodeIsDescribedWithItsArchiveFlagAndMaskWidth) {
  struct Case {
    int code;
    bool archive;
    bool longMask;  // a group above 23: the mask takes bytes 16..20
  };
  const Case cases[] = {
      {7, false, false},   {8, false, false},   {9, false, false},   {31, false, true},   {33, false, false},
      {81, false, false},  {99, false, false},  {110, false, false}, {124, false, false}, {130, false, false},
      {131, false, false}, {152, false, false}, {175, false, false}, {205, false, false}, {206, true, true},
      {207, false, false}, {212, false, false}, {219, false, false}, {220, true, false},  {221, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    auto a = NewAdapter(FindAdapterClass(c.code));
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->IsDescribed());
    EXPECT_EQ(a->IsArchive(), c.archive);
    EXPECT_EQ(static_cast<int>(a->GetGroupMap().size()), a->ParamCount) << "one group per row";
    // Byte 20 is left alone by a 3-byte mask, rewritten by a 5-byte one.
    ASSERT_TRUE(a->SetSettings(std::string(40, '0') + "7F"));
    a->ClearSelection();
    a->WriteMask();
    EXPECT_EQ(SettingsBytes(*a, 20, 1), c.longMask ? "00" : "7F");
  }
  // The abstract VTE base is never created; its descendants are.
  EXPECT_EQ(CreateAdapter(&TVTEBaseClass, nullptr), nullptr);
  for (int code : {99, 110, 152, 219, 220, 221}) EXPECT_TRUE(ClassInheritsFrom(FindAdapterClass(code), &TVTEBaseClass)) << code;
  EXPECT_TRUE(ClassInheritsFrom(&TVTE1KDayClass, &TVTE1KHourClass));
  EXPECT_TRUE(ClassInheritsFrom(&TCVG1DayClass, &TCVG1Class));
}

// Codes 8, 9 and 221 take their parent's table; they differ only where they say.
TEST(HeatMeters, DerivedClassesDifferFromTheirSourceOnlyWhereTheySay) {
  struct Case {
    int code;
    int source;
    std::vector<int> changedRows;
  };
  const Case cases[] = {{8, 7, {}}, {9, 7, {}}, {221, 220, {14}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    auto a = NewAdapter(FindAdapterClass(c.code));
    auto src = NewAdapter(FindAdapterClass(c.source));
    ASSERT_TRUE(a && src);
    EXPECT_NE(a->Caption(), src->Caption());
    ASSERT_EQ(a->ParamCount, src->ParamCount);
    for (int i = 0; i < a->ParamCount; ++i) {
      const bool changed = std::find(c.changedRows.begin(), c.changedRows.end(), i) != c.changedRows.end();
      EXPECT_EQ(a->Parameters[static_cast<size_t>(i)] == src->Parameters[static_cast<size_t>(i)], !changed) << "row " << i;
    }
    EXPECT_EQ(a->GetGroupMap(), src->GetGroupMap());
    EXPECT_EQ(ClassLink(a->ClassType()), ClassLink(src->ClassType()));
    EXPECT_EQ(a->Settings(), src->Settings());
    EXPECT_EQ(a->IsArchive(), src->IsArchive());
  }
  auto day = NewAdapter(&TVTE1KDayClass);
  const TAdapterParameter& row = day->Parameters[14];
  EXPECT_EQ(row.Name, "Время работы с ошибкой (за день)");
  EXPECT_EQ(row.UnitShown, 2);
  EXPECT_EQ(row.UnitDevice, 2);
  EXPECT_EQ(NewAdapter(&TVTE1KHourClass)->Parameters[14].UnitShown, 1) << "minutes in the hourly archive";
}

TEST(HeatMeters, MaskAndPollTime) {
  struct Case {
    int code;
    std::vector<int> rows;
    const char* mask;  // settings bytes 16.. after WriteMask (3 or 5 bytes)
    int pollTime;
  };
  const Case cases[] = {
      {7, {22}, "080000", 200 + 1 * 120 * 5 * 50},         // "Er": group 3
      {7, {7, 9}, "010000", 30200},                         // "E ", "V1": both group 0
      {8, {0, 15, 22}, "0E0000", 200 + 3 * 120 * 5 * 50},   // C's map
      {31, {37}, "0000000020", 200 + 1 * 12 * 3 * 50},      // "Простой 2": group 37, bit 5 of byte 20
      {31, {0, 8, 36}, "0101000010", 200 + 3 * 12 * 3 * 50},  // groups 0, 8 and 36
      {124, {17, 18}, "000100", 200 + 1 * 10 * 3 * 50},     // heat and mass of channel 2: one group
      {206, {6, 7, 8, 9, 10, 11}, "0000000020", 200 + 1 * 10 * 3 * 50},  // the time stamp alone
      {212, {19}, "010000", 200 + 1 * 10 * 3 * 50},         // "Вход A": group 0 as "Энергия отопления"
      {212, {9, 19}, "010000", 200 + 1 * 10 * 3 * 50},
      {212, {6}, "100000", 200 + 1 * 10 * 3 * 50},          // "Наработка": group 4
      {175, {0, 38}, "010400", 200 + 2 * 36 * 3 * 50},      // groups 0 and 10
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.code << " " << c.mask);
    auto a = NewAdapter(FindAdapterClass(c.code));
    ASSERT_TRUE(a);
    a->ClearSelection();
    for (int r : c.rows) a->Parameters[static_cast<size_t>(r)].Selected = 1;
    a->WriteMask();
    const std::string mask = c.mask;
    EXPECT_EQ(a->Settings().substr(32, mask.size()), mask);
    EXPECT_EQ(a->PollTime(a->GetSelectedParamsMask()), c.pollTime);
  }
}

TEST(HeatMeters, MulticalIdentityIsInTheSettingsAsBcd) {
  auto a = NewAdapter(&TMultical3CAdapterClass);
  a->SetSettingValue(0, 123456);
  EXPECT_EQ(SettingsBytes(*a, 0, 3), "563412");
  a->SetSettingValue(2, 1234);
  EXPECT_EQ(SettingsBytes(*a, 6, 2), "3412");
  EXPECT_EQ(a->GetSettingValue(0), 123456);
  EXPECT_EQ(a->GetSettingValue(2), 1234);
  EXPECT_EQ(a->GetSettingValue(3), -1) << "the date is an answer value";
  const std::string before = a->Settings();
  a->SetSettingValue(3, 5);
  EXPECT_EQ(a->Settings(), before);

  // The names of the temperatures begin with a Cyrillic letter, their codes with a Latin one.
  EXPECT_EQ(a->Parameters[19].Name, "Т1");
  EXPECT_EQ(a->Parameters[19].Code, "t1");
  EXPECT_EQ(a->Parameters[2].Code, "C ");
  EXPECT_EQ(a->Parameters[5].Code, "H ");
  EXPECT_EQ(NewAdapter(&TMultical3_66RAdapterClass)->Parameters[12].Name, "Cчетчик А") << "a Latin C";
}

TEST(HeatMeters, NetAddrCaptionKeepsOneNumberSign) {
  struct Case {
    int code;
    std::vector<uint32_t> addresses;
    const char* caption;
  };
  const Case cases[] = {
      {7, {5, 7}, "Multical-III C №7"},
      {175, {}, "Тепловычислитель Multical-KMP №63"},
      {212, {300}, "Тепловычислитель MULTICAL-Modbus №44"},  // NetAddr keeps the low byte
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    auto a = NewAdapter(FindAdapterClass(c.code));
    for (uint32_t v : c.addresses) a->SetAddress(v);
    a->UpdateCaption();
    EXPECT_EQ(a->Caption(), c.caption);
    EXPECT_EQ(a->GetAddress(), a->NetAddr);
  }
}

// The address kept in the settings block: VTE serial number (bytes 1-2), VG-1
// meter (2-3) and concentrator (0-1).
TEST(HeatMeters, SettingsAddressWritesItsWordAndTheCaption) {
  PasswordsReset reset;
  struct Case {
    int code;
    unsigned at;
    const char* caption;
  };
  const Case cases[] = {
      {99, 1, "Тепловычислитель ВТЭ-1К3"}, {110, 1, "Тепловычислитель ВТЭ-1П"},
      {219, 1, "Тепловычислитель ВТЭ-1К1/К2"}, {221, 1, "Тепловычислитель ВТЭ-1K1/К2 суточный архив"},
      {205, 2, "Счётчик ВГ-1"}, {206, 2, "Счётчик ВГ-1 сут"}, {207, 0, "Концентратор ВГ-1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    auto a = NewAdapter(FindAdapterClass(c.code));
    ASSERT_TRUE(a);
    a->NetAddr = 9;
    EXPECT_EQ(a->GetAddress(), 0u) << "whatever NetAddr holds";
    EXPECT_EQ(a->Caption(), c.caption) << "no number yet";
    std::string expected = a->Settings();
    a->SetAddress(4660);
    expected.replace(2 * c.at, 4, "3412");
    EXPECT_EQ(a->Settings(), expected) << "the word alone, least significant byte first";
    EXPECT_EQ(a->GetAddress(), 4660u);
    EXPECT_EQ(a->NetAddr, 9);
    a->SetAddress(513);
    expected.replace(2 * c.at, 4, "0102");
    EXPECT_EQ(a->Settings(), expected);
    EXPECT_EQ(a->Caption(), std::string(c.caption) + " №513");
    // A number wider than the word would be cut to its leading digits and name
    // another device: nothing is stored and the caption stays.
    for (uint32_t wide : {65536u, 70000u, 0xFFFFFFFFu}) {
      a->SetAddress(wide);
      EXPECT_EQ(a->Settings(), expected) << wide;
      EXPECT_EQ(a->Caption(), std::string(c.caption) + " №513");
    }
    a->SetAddress(65535);
    EXPECT_EQ(a->Caption(), std::string(c.caption) + " №65535");
  }
}

TEST(HeatMeters, VteDeviceTypeAndSettingsRows) {
  struct Case {
    int code;
    const char* settings;
  };
  const Case cases[] = {{99, "E3"}, {110, "E5"}, {152, "EA"}, {219, "E1"}, {220, "E1"}, {221, "E1"}};
  for (const Case& c : cases) {
    auto a = NewAdapter<TVTEBase>(FindAdapterClass(c.code));
    ASSERT_TRUE(a) << c.code;
    EXPECT_EQ(a->Settings(), c.settings + std::string(40, '0')) << c.code;
    EXPECT_EQ(a->GetDeviceType(), std::stoi(c.settings, nullptr, 16));
    EXPECT_EQ(a->Timeout, 20);
    EXPECT_EQ(a->Speed, 5);
  }
  auto vte = NewAdapter<TVTEBase>(&TVTEClass);
  vte->SetAddress(4660);
  vte->SetDeviceType(0x42);
  EXPECT_EQ(SettingsBytes(*vte, 0, 3), "423412") << "type and address side by side";
  EXPECT_EQ(vte->GetAddress(), 4660u);

  // Settings rows at answer offsets: inside the block they reach its bytes;
  // past byte 20 they read -1 and write nothing.
  struct Row {
    int code;
    uint8_t row;
    long double read;
  };
  const Row rows[] = {
      {99, 0, 0x3442},  // bytes 0-1 of the block: the type and the address's low byte
      {110, 6, -1},     // offset 24
      {110, 39, -1},    // offset 155
      {220, 15, -1},    // offset 50
      {175, 37, -1},    // offset 200
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.code << " row " << int(r.row));
    auto a = NewAdapter(FindAdapterClass(r.code));
    if (r.code == 99) {
      ASSERT_TRUE(a->SetSettings(vte->Settings()));
    }
    ASSERT_EQ(a->Parameters[r.row].InSettings, 1);
    EXPECT_EQ(a->GetSettingValue(r.row), r.read);
    const std::string before = a->Settings();
    a->SetSettingValue(r.row, 1);
    if (r.read == -1) {
      EXPECT_EQ(a->Settings(), before);
    } else {
      EXPECT_EQ(a->GetSettingValue(r.row), 1) << "inside the block the row writes";
    }
  }
}

TEST(HeatMeters, AnswersDecodeAtTheRowsOffsets) {
  // ВТЭ-1К1/К2: "Температура 1" 2150 at offset 22 is shown as 21.5; "Код ошибки" at 58.
  auto a = NewAdapter(&TVTE1KClass);
  TResultCode result{0, ""};
  const auto block = a->ParseAnswer(TAnswer(59, 0).Put(22, "6608").Put(58, "05").Text, result);
  ASSERT_TRUE(block);
  ASSERT_EQ(block->Values.size(), 22u);
  EXPECT_EQ(block->Values[12].Value.AsNumber(), 2150);
  EXPECT_DOUBLE_EQ(block->Values[12].Value.AsNumber() * a->Parameters[12].Scale, 21.5) << "scaled where shown";
  EXPECT_EQ(a->Parameters[12].Code, "t1");
  EXPECT_EQ(block->Values[21].Value.AsNumber(), 5);

  // VG-1: the meter's reading, 4 bytes unsigned at offset 16.
  auto vg = NewAdapter(&TCVG1Class);
  const auto vgBlock = vg->ParseAnswer(TAnswer(26, 0).Put(16, "78563412").Text, result);
  ASSERT_TRUE(vgBlock);
  EXPECT_EQ(vgBlock->Values[7].Value.AsNumber(), 0x12345678);
}

TEST(HeatMeters, TSRV024SystemNumber) {
  auto a = NewAdapter<TTSRV024>(&TTSRV024Class);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->GetSystemNumber(), 0);
  a->SetSystemNumber(2);
  EXPECT_EQ(a->Settings(), "02" + std::string(40, '0'));
  EXPECT_EQ(a->GetSystemNumber(), 2);
  // The wiring of ТСРВ-010М is NetAddr: a new one is on RS485 address 1.
  auto tsrv = NewAdapter(&TVzljotTSRVClass);
  EXPECT_EQ(tsrv->NetAddr, 1);
  EXPECT_EQ(tsrv->InterfaceKind, 1);
}

TEST(HeatMeters, VG1AddressesAndConcentratorPassword) {
  PasswordsReset reset;
  auto meter = NewAdapter<TCVG1>(&TCVG1DayClass);
  ASSERT_TRUE(meter) << "the daily archive inherits the meter's accessors";
  EXPECT_EQ(meter->Timeout, 10);
  EXPECT_EQ(meter->Speed, 5);
  EXPECT_EQ(meter->Parameters[0].Selected, 1) << "its record number is selected from the start";
  EXPECT_EQ(meter->Parameters[3].Name, "Счетчик защиты");
  EXPECT_EQ(NewAdapter(&TCVG1Class)->Parameters[8].Name, "Счётчик защиты");
  meter->SetConcentratorAddress(0x2001);
  meter->SetAddress(7);
  EXPECT_EQ(SettingsBytes(*meter, 0, 4), "01200700");
  EXPECT_EQ(meter->GetConcentratorAddress(), 0x2001u);
  meter->SetConcentratorAddress(0x12001);
  EXPECT_EQ(SettingsBytes(*meter, 0, 4), "01200700") << "wider than 16 bits: refused";

  auto c = NewAdapter<TCVG1Concentrator>(&TCVG1ConcentratorClass);
  ASSERT_TRUE(c);
  EXPECT_EQ(SettingsBytes(*c, 2, 4), "03070402") << "the shipped default meter password";
  EXPECT_EQ(c->GetPassword(), 0x02040703u);
  c->SetAddress(7);
  EXPECT_EQ(SettingsBytes(*c, 0, 6), "070003070402") << "the address leaves the password";
  c->SetPassword(0xA1B2C3D4);
  EXPECT_EQ(SettingsBytes(*c, 0, 6), "0700D4C3B2A1");
  EXPECT_EQ(c->GetAddress(), 7u);
}

TEST(HeatMeters, DefaultMeterPasswordReachesNewConcentratorsOnly) {
  PasswordsReset reset;
  const auto& settings = MeterPasswordSettings();
  EXPECT_NE(std::find(settings.begin(), settings.end(), &DefaultMeterPassword), settings.end());
  EXPECT_EQ(DefaultMeterPassword.Key, "DefaultMeterPassword");

  auto old = NewAdapter<TCVG1Concentrator>(&TCVG1ConcentratorClass);
  struct Case {
    const char* value;
    const char* bytes;  // settings bytes 2..5 of a new concentrator
  };
  const Case cases[] = {
      {"A1B2C3D4", "D4C3B2A1"},
      {"ff", "FF000000"},                  // fewer digits: a smaller number
      {"0", "00000000"},
      {"123456789", "03070402"},           // nine digits: the shipped value
      {"", "03070402"},
      {"12 34", "03070402"},
      {"0x12", "03070402"},
      {"Пароль", "03070402"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    SetMeterDefaultPassword(DefaultMeterPassword, c.value);
    auto fresh = NewAdapter<TCVG1Concentrator>(&TCVG1ConcentratorClass);
    EXPECT_EQ(SettingsBytes(*fresh, 2, 4), c.bytes);
  }
  EXPECT_EQ(SettingsBytes(*old, 2, 4), "03070402") << "an existing adapter keeps its password";
  // The meter adapters have no password.
  SetMeterDefaultPassword(DefaultMeterPassword, "A1B2C3D4");
  EXPECT_EQ(NewAdapter(&TCVG1Class)->Settings(), kZeroSettings);
}

}  // namespace
