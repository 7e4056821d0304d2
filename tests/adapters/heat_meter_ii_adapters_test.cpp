// Heat meters II: Malahit TC8 and VTD, Dymetic 4412 and TERM-02, the ECL and
// KSUB-40 heating controllers, US800, TMK-N, SF-UPC, the heating-system
// controller and the TV7 classes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "adapters/adapter_registry.h"
#include "adapters/sf_upc_adapters.h"
#include "adapters/tv7_adapters.h"
#include "adapters/us800_adapters.h"
#include "mercury_test_support.h"

namespace {

// The tests create heat-meter and controller adapters by device code or class and check their row
// tables, the settings block kept as hex text, poll times and decoded answers. Selected rows lead
// through the group map to request groups, and WriteMask puts those groups into the settings from
// byte 16 on. Several tests therefore fill the block with a marker first and then look at which
// bytes were rewritten. In the other direction ParseAnswer yields one value per row, unscaled, and
// the tests apply the row's Scale themselves.
TEST(HeatMetersII, EveryCodeIsDescribedWithItsArchiveFlagAndMaskWidth) {
  struct Case {
    int code;
    int rows;
    bool archive;
    bool longMask;  // a group above 23: the mask takes bytes 16..20
  };
  const Case cases[] = {
      {28, 16, false, false}, {34, 17, false, false}, {53, 39, false, false},  {71, 23, false, false},
      {76, 19, false, false}, {109, 39, false, false}, {117, 8, false, false},  {191, 17, false, false},
      {204, 37, false, false}, {218, 18, false, false}, {231, 39, false, false}, {232, 38, true, true},
      {233, 27, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    auto a = NewAdapter(FindAdapterClass(c.code));
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->IsDescribed());
    EXPECT_EQ(a->ParamCount, c.rows);
    EXPECT_EQ(a->IsArchive(), c.archive);
    EXPECT_EQ(static_cast<int>(a->GetGroupMap().size()), a->ParamCount) << "one group per row";
    // A new adapter of these classes requests nothing until rows are selected.
    for (int i = 0; i < a->ParamCount; ++i) EXPECT_EQ(a->Parameters[static_cast<size_t>(i)].Selected, 0) << i;
    // Forty characters fill bytes 0 to 19, so 7Fh lands in byte 20 as a marker. With the selection
    // cleared, a five-byte mask overwrites it with 00h, and a three-byte mask ends at byte 18 and
    // never reaches it.
    ASSERT_TRUE(a->SetSettings(std::string(40, '0') + "7F"));
    a->ClearSelection();
    a->WriteMask();
    EXPECT_EQ(SettingsBytes(*a, 20, 1), c.longMask ? "00" : "7F");
  }
  EXPECT_EQ(CreateAdapter(&TTermotronicBaseClass, nullptr), nullptr) << "the TV7 base is abstract";
  for (int code : {231, 232, 233}) EXPECT_TRUE(ClassInheritsFrom(FindAdapterClass(code), &TTermotronicBaseClass));
}

TEST(HeatMetersII, MalahitSystemsTwoAndThreeRepeatSystemOne) {
  auto a = NewAdapter(&TMalahitTC8AdapterClass);
  const std::string map = a->GetGroupMap();
  for (int system = 2; system <= 3; ++system) {
    for (int k = 0; k < 12; ++k) {
      SCOPED_TRACE(testing::Message() << "system " << system << " row " << k);
      const TAdapterParameter& one = a->Parameters[static_cast<size_t>(3 + k)];
      // Three common rows come first, then twelve for each system: row 11 of system 3 is 3 + 24 +
      // 11 = 38, the last of the table.
      const TAdapterParameter& other = a->Parameters[static_cast<size_t>(3 + 12 * (system - 1) + k)];
      // A copy of the system 1 row with just its offset and name adjusted is compared as a whole,
      // so a difference in another compared field fails too.
      TAdapterParameter expected = one;
      expected.Offset = one.Offset + 54 * (system - 1);
      // The system is the first digit of the name's suffix.
      const size_t digit = expected.Name.find_last_of(' ') + 1;
      // Also covers a name without a space: find_last_of then gives npos, adding one wraps to 0,
      // and the first character is no '1'. Digit and space are single bytes in UTF-8, so replacing
      // one byte can't split a Cyrillic letter.
      ASSERT_EQ(expected.Name[digit], '1');
      expected.Name[digit] = static_cast<char>('0' + system);
      EXPECT_EQ(other, expected);
      // The systems share their groups: selecting the same row in all three adds no further group
      // to the request.
      EXPECT_EQ(map[static_cast<size_t>(3 + 12 * (system - 1) + k)], map[static_cast<size_t>(3 + k)]);
    }
  }
  EXPECT_EQ(a->Parameters[13].Name, "Время наработки 1");
  // Row 14 of system 1 moved by 2 x 54 = 108 bytes, so that row is at 57.
  EXPECT_EQ(a->Parameters[38].Offset, 165);
  // The map contains zero bytes, so the length must be passed for the literal to be taken whole.
  EXPECT_EQ(map.substr(0, 15), std::string("\2\3\3\0\0\0\0\0\0\0\0\1\1\0\1", 15));
}

TEST(HeatMetersII, VtdRowsAsTheCalculatorNamesThem) {
  auto a = NewAdapter(&TVtdClass);
  EXPECT_EQ(a->Parameters[0].Code, "SN");
  EXPECT_EQ(a->Parameters[1].Code, "SN") << "both first rows carry SN";
  EXPECT_EQ(a->Parameters[1].Name, "Режим работы");
  for (int r : {20, 25, 30, 35, 38}) {
    const TAdapterParameter& p = a->Parameters[static_cast<size_t>(r)];
    // Two Cyrillic letters are four bytes in UTF-8.
    EXPECT_EQ(p.Name.substr(0, 4), "НС");
    // A short way to ask for three zeros at once: these rows have no quantity and no units. It
    // relies on the codes not being negative.
    EXPECT_EQ(p.Quantity + p.UnitShown + p.UnitDevice, 0) << r;
  }
}

TEST(HeatMetersII, PollTimeCountsRequestGroups) {
  struct Case {
    int code;
    std::vector<int> rows;
    int ms;
  };
  // Leaves out rows 0, 1, 4, 6 and 11, which the last case polls by themselves: the 34 rows here
  // cost one group, those five cost three.
  std::vector<int> vtdMeasured = {2, 3, 5, 7, 8, 9, 10};
  for (int r = 12; r <= 38; ++r) vtdMeasured.push_back(r);
  std::vector<int> all16(16), all8(8);
  for (int i = 0; i < 16; ++i) all16[static_cast<size_t>(i)] = i;
  for (int i = 0; i < 8; ++i) all8[static_cast<size_t>(i)] = i;
  // The time is 200 plus a fixed cost per group, so it depends on the groups touched and not on
  // the number of rows. Dymetic: 200 + 3 x 6600 = 20000; US800: 200 + 8 x 900 = 7400.
  const Case cases[] = {
      {109, vtdMeasured, 15200},   // one group: 200 + 100 x 3 x 50
      {71, {0, 5, 22}, 3800},      // TERM-02: always one group
      {34, {0, 1, 3}, 20000},      // Dymetic "SN", "Tm", "E ": three groups
      {28, all16, 9800},           // ECL: one group per row
      {76, {1, 7, 18}, 6200},      // KSUB: one group
      {117, all8, 7400},           // US800: one group per row
      {109, {0, 1, 4, 6, 11}, 200 + 3 * 100 * 3 * 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    auto a = NewAdapter(FindAdapterClass(c.code));
    uint64_t mask = 0;
    // The one must be 64 bits wide: rows go up to 38, and shifting a 32-bit int that far is
    // undefined.
    for (int r : c.rows) mask |= uint64_t{1} << r;
    EXPECT_EQ(a->PollTime(mask), c.ms);
  }
}

TEST(HeatMetersII, SixteenBitAddressesInTheSettingsBlock) {
  for (TAdapterClass cls : {&TDymetic4412DAdapterClass, &TTERM02AdapterClass}) {
    SCOPED_TRACE(cls->Name);
    auto a = NewAdapter(cls);
    // Taken before an address is set. The later checks compare with it, so a second SetAddress
    // must replace the number in the caption, not add another.
    const std::string bare = a->Caption();
    EXPECT_EQ(a->GetAddress(), 0u);
    EXPECT_EQ(a->Settings(), kZeroSettings);
    a->SetAddress(65535);
    EXPECT_EQ(a->Settings(), "FFFF" + std::string(38, '0'));
    EXPECT_EQ(a->GetAddress(), 65535u);
    EXPECT_EQ(a->NetAddr, 1);
    EXPECT_EQ(a->Caption(), bare + " №65535");
    // 258 is 0102h and shows the byte order, low byte first, which FFFFh can't.
    a->SetAddress(258);
    EXPECT_EQ(a->Settings().substr(0, 4), "0201");
    EXPECT_EQ(a->Caption(), bare + " №258");
    // Cut to 16 bits, 70000 would become 4464 and name another device; address and caption stay as
    // they were.
    a->SetAddress(70000);
    EXPECT_EQ(a->Settings().substr(0, 4), "0201") << "wider than the word: refused";
    EXPECT_EQ(a->Caption(), bare + " №258");
    EXPECT_EQ(a->NetAddr, 1);
  }
  // TERM-02 names mix scripts: "tхв" starts with a Latin t, "М1" is Cyrillic.
  auto term = NewAdapter(&TTERM02AdapterClass);
  // The bytes are written out because Latin and Cyrillic letters look alike in an editor.
  EXPECT_EQ(term->Parameters[9].Name, "t\xD1\x85\xD0\xB2");
  // The literal is split since a hex escape takes every hex digit that follows: "\x9C1" would be
  // read as one escape.
  EXPECT_EQ(term->Parameters[16].Name, "\xD0\x9C" "1");
  EXPECT_EQ(term->Parameters[22].Name, "\xD0\xA2\xD0\xBE\xD1\x88");
}

TEST(HeatMetersII, ControllerChannels) {
  auto ksub = NewAdapter(&TKSUBClass);
  EXPECT_EQ(ksub->Channel, 6) << "the additional port";
  EXPECT_EQ(ksub->InterfaceKind, 2);
  EXPECT_EQ(NewAdapter(&TECLComfort300Class)->Channel, 0);
  // A record's channel wins over the constructor's: a clone keeps it.
  ksub->Channel = 2;
  auto copy = CreateAdapter(&TKSUBClass, nullptr);
  // The new adapter starts with the channel 6 set at construction, and Assign has to replace it
  // with the 2 of its source.
  copy->Assign(*ksub);
  EXPECT_EQ(copy->Channel, 2);
}

TEST(HeatMetersII, US800UnitWeightIsASixByteDeviceFloat) {
  auto a = NewAdapter<TUS800>(&TUS800Class);
  ASSERT_TRUE(a);
  // A new adapter already has a unit weight of 0.001 in bytes 0 to 5; the remaining 15 bytes are
  // zero.
  EXPECT_EQ(a->Settings(), "00000000017E" + std::string(30, '0'));
  EXPECT_DOUBLE_EQ(a->GetUnitWeight(), 0.001);
  ASSERT_TRUE(a->SetSettings(kZeroSettings));
  EXPECT_EQ(a->GetUnitWeight(), 0) << "an exponent byte 0 reads as 0";
  struct Case {
    double value;
    std::string bytes;
  };
  // The last byte is the power of ten plus 80h, and the digits before it read as a fraction,
  // lowest byte first. 1 is 0.1 x 10^1, so 81h; 0.01 is 0.1 x 10^-1, so 7Fh; 0.001 is 0.1 x 10^-2,
  // so 7Eh.
  const Case cases[] = {{0.01, "00000000017F"}, {1, "000000000181"}, {0.001, "00000000017E"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // Clears the weight left by the previous case and fills the rest with a character
    // SetUnitWeight must not touch.
    ASSERT_TRUE(a->SetSettings(std::string(12, '0') + std::string(30, 'A')));
    a->SetUnitWeight(c.value);
    EXPECT_EQ(SettingsBytes(*a, 0, 6), c.bytes);
    EXPECT_EQ(a->Settings().substr(12), std::string(30, 'A')) << "other bytes keep their characters";
    EXPECT_DOUBLE_EQ(a->GetUnitWeight(), c.value);
  }
}

TEST(HeatMetersII, SFUPCGroupAndType) {
  auto a = NewAdapter<TSafitSF_UPC>(&TSafitSF_UPCClass);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->GetGroupNumber(), 0);
  EXPECT_EQ(a->GetDeviceType(), 0);
  EXPECT_EQ(a->FrameFormat, 2);
  a->SetGroupNumber(0x12);
  a->SetDeviceType(0xAB);
  // Group number in byte 0 and device type in byte 1, both as plain binary: 12h is 18, which BCD
  // would have stored as 18h.
  EXPECT_EQ(a->Settings(), "12AB" + std::string(38, '0'));
  EXPECT_EQ(a->GetGroupNumber(), 0x12);
  EXPECT_EQ(a->GetDeviceType(), 0xAB);

  auto tmk = NewAdapter(&TTMK_HClass);
  EXPECT_EQ(tmk->Retries, 10);
  // Timeout holds 60 here; it counts in steps of 50.
  EXPECT_EQ(tmk->Timeout * 50, 3000);
  EXPECT_EQ(tmk->Speed, 2);  // 38400
  EXPECT_EQ(tmk->InterfaceKind, 1);
}

TEST(HeatMetersII, TV7SystemPeriodAndMasks) {
  for (int code : {231, 232, 233}) {
    SCOPED_TRACE(code);
    auto a = NewAdapter<TTermotronicBase>(FindAdapterClass(code));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->Settings(), kZeroSettings);
    a->SetSystemNumber(1);
    EXPECT_EQ(a->Settings(), "01" + std::string(40, '0'));
    EXPECT_EQ(a->GetSystemNumber(), 1);
    // Code 233 is an archive as well, but it doesn't descend from TTermotronicArch and so has no
    // period accessors.
    EXPECT_EQ(dynamic_cast<TTermotronicArch*>(a.get()) != nullptr, code == 232) << "the period is the archive's alone";
  }
  auto arch = NewAdapter<TTermotronicArch>(&TTermotronicArchClass);
  arch->SetArchivePeriod(2);
  // The period is byte 1, behind the system number in byte 0.
  EXPECT_EQ(arch->Settings(), "0002" + std::string(38, '0'));
  EXPECT_EQ(arch->GetArchivePeriod(), 2);

  // Only "Дата" of the archive: group 37 alone, written over ten characters.
  SelectRows(*arch, {36});
  // Selection and settings are separate: loading a block here leaves the selected row in place for
  // WriteMask. The ten ones fill bytes 16 to 20.
  ASSERT_TRUE(arch->SetSettings(std::string(32, '0') + std::string(10, '1')));
  arch->WriteMask();
  // The mask computed from row numbers and the one written from the selection must be the same
  // text.
  EXPECT_EQ(arch->MaskToHex(RowMask({36})), arch->Settings().substr(32, 10));
  EXPECT_EQ(arch->Settings().substr(32, 10), "0000000020");
  // Two rows of one group count as one request.
  EXPECT_EQ(arch->RequestGroupCount(RowMask({36, 37})), 1);

  // Only "Серийный номер" of the current values: group 0, six characters.
  auto now = NewAdapter(&TTermotronicClass);
  SelectRows(*now, {0});
  ASSERT_TRUE(now->SetSettings(std::string(32, '0') + std::string(10, '1')));
  now->WriteMask();
  // The three-byte mask rewrites six characters, with group 0 as bit 0 of the first byte; the last
  // four keep their ones.
  EXPECT_EQ(now->Settings().substr(32, 10), "0100001111");
}

// One hand-built answer per class: each value in its row's variant type.
TEST(HeatMetersII, AnswersDecodeIntoTheRowsTypes) {
  struct Expect {
    int row;
    // Only its type is compared, never its number, which is why the ECL rows can give 0.0 here.
    TVariant raw;     // as decoded, in the row's variant type
    double shown;     // raw x scale
  };
  struct Case {
    TAdapterClass cls;
    std::vector<std::pair<unsigned, std::string>> put;
    std::vector<Expect> expect;
  };
  // Bytes are low first throughout. ECL temperatures are in 1/128 degree: -256 / 128 = -2 and
  // 0C80h = 3200, / 128 = 25. The TV7 date and time, 241214123456, doesn't fit 32 bits and so
  // needs Int64.
  const Case cases[] = {
      // ECL "Тн": FF00h is -256, i.e. -2 degrees; "Тп1": 0C80h is 25 degrees.
      {&TECLComfort300Class, {{28, "00FF"}, {16, "800C"}, {0, "0112"}},
       {{15, 0.0, -2}, {9, 0.0, 25}, {0, int32_t{1201}, 1201}}},
      // KSUB: F6h is -10 in the signed "Тнв" and 246 in "Твых".
      {&TKSUBClass, {{1, "F6"}, {2, "F6"}}, {{1, int32_t{-10}, -10}, {2, int32_t{246}, 246}}},
      // Heating-system controller: F6 FF is -10 half degrees.
      {&TCSHClass, {{0, "F6FF"}, {24, "3412"}}, {{0, -10.0, -5}, {12, int32_t{0x1234}, 0x1234}}},
      // TMK-N: 64-bit counters, one above 2^32 kept exactly.
      {&TTMK_HClass, {{16, "4E61BC0000000000"}, {140, "D204"}, {24, "8967452301000000"}},
       {{5, 12345678.0, 1.2345678}, {22, 1234.0, 123.4}, {6, 4886718345.0, 488.6718345}}},
      // US800: device float 00 00 50 24 01 81 = 0.1245 x 10^1; a status byte.
      {&TUS800Class, {{0, "000050240181"}, {37, "05"}}, {{0, 1.245, 1.245}, {7, int32_t{5}, 5}}},
      // Dymetic: BCD serial number and date; float energy 0.5 (00 00 00 00 05 80).
      {&TDymetic4412DAdapterClass, {{0, "78563412"}, {7, "140312"}, {10, "0000000580"}},
       {{0, int32_t{12345678}, 12345678}, {2, int32_t{120314}, 120314}, {3, 0.5, 0.5}}},
      // TV7: a 4-byte serial number as an unsigned word, a BCD date/time as Int64.
      {&TTermotronicClass, {{0, "FFFFFFFF"}, {4, "563412141224"}},
       {{0, uint32_t{0xFFFFFFFF}, 4294967295.0}, {1, int64_t{241214123456}, 241214123456.0}}},
      // TV7 totals archive: a long word of minutes.
      {&TTermotronicArchItogClass, {{102, "10270000"}}, {{18, uint32_t{10000}, 10000}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cls->Name);
    auto a = NewAdapter(c.cls);
    // The answer has to be long enough for the whole table, since a value is expected for every
    // row and not just for those filled in below.
    TAnswer answer(AnswerSize(*a), 0);
    for (const auto& [at, bytes] : c.put) answer.Put(at, bytes);
    TResultCode result{0, ""};
    const auto block = a->ParseAnswer(answer.Text, result);
    ASSERT_TRUE(block);
    ASSERT_EQ(static_cast<int>(block->Values.size()), a->ParamCount);
    for (const Expect& e : c.expect) {
      SCOPED_TRACE(e.row);
      const TVariant& got = block->Values[static_cast<size_t>(e.row)].Value;
      // Compares which alternative the variant holds. An int32_t and a double of equal value would
      // pass the numeric check below, so the type needs one of its own.
      EXPECT_EQ(got.v.index(), e.raw.v.index()) << "variant type";
      // The allowed error is 1e-9 for values up to 1 and grows in proportion above that, because
      // scaling by a factor such as 0.1 isn't exact in binary.
      EXPECT_NEAR(static_cast<double>(got.AsNumber()) * a->Parameters[static_cast<size_t>(e.row)].Scale, e.shown,
                  1e-9 * std::max(1.0, std::fabs(e.shown)));
    }
  }
}

}  // namespace
