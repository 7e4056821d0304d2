// Instruments with their own request-mask or value rules: the Vitotronic
// controllers, the analysers and flow meters, the VIST heat calculator over
// Modbus, the AT-WMBUS water meter and the E900/E854 transducers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "adapters/adapter_registry.h"
#include "adapters/analyser_adapters.h"
#include "adapters/at_wmbus_adapters.h"
#include "adapters/vist_modbus_adapters.h"
#include "adapters/vitotronic_adapters.h"
#include "mercury_test_support.h"

namespace {

TEST(Instruments, EveryCodeIsDescribedWithItsMapAndMaskWidth) {
  struct Case {
    int code;
    int rows;
    int groups;     // length of the group map
    bool longMask;  // a group above 23: the mask takes bytes 16..20
  };
  const Case cases[] = {
      {111, 27, 27, true}, {112, 39, 39, true},  {136, 16, 16, true},  {214, 30, 30, true},
      {215, 1, 1, false},  {217, 6, 6, false},   {222, 38, 38, false}, {229, 15, 14, false},
      {245, 37, 37, false}, {249, 40, 40, false}, {252, 3, 3, false},  {253, 25, 25, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    auto a = NewAdapter(FindAdapterClass(c.code));
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->IsDescribed());
    EXPECT_FALSE(a->IsArchive());
    EXPECT_EQ(a->ParamCount, c.rows);
    EXPECT_EQ(static_cast<int>(a->GetGroupMap().size()), c.groups);
    for (int i = 0; i < a->ParamCount; ++i) EXPECT_EQ(a->Parameters[static_cast<size_t>(i)].Selected, 0) << i;
    // Byte 20 is part of a long mask (nothing selected: 00) or left alone.
    ASSERT_TRUE(a->SetSettings(a->Settings().substr(0, 40) + "7F"));
    a->WriteMask();
    EXPECT_EQ(SettingsBytes(*a, 20, 1), c.longMask ? "00" : "7F");
  }
  EXPECT_EQ(CreateAdapter(&TVitotronicBaseClass, nullptr), nullptr) << "the Vitotronic base is abstract";
  for (int code : {111, 112, 136}) {
    auto a = NewAdapter<TVitotronicBase>(FindAdapterClass(code));
    ASSERT_TRUE(a) << code;
    EXPECT_EQ(a->Timeout, 10);
    EXPECT_EQ(a->Retries, 10);
    EXPECT_EQ(a->Speed, 6) << "4800";
    EXPECT_EQ(a->FrameFormat, 2) << "8E1";
    EXPECT_EQ(a->InterfaceKind, 1) << "RS232";
  }
}

// The tables as the instruments' drivers lay them out: repeated channel
// blocks, Cyrillic letters inside Latin names, the row without a group.
TEST(Instruments, RowsOfTheRepeatedBlocksAndTheOddNames) {
  auto mark = NewAdapter(&TMark409Class);
  for (int k = 0; k < 13; ++k) {
    SCOPED_TRACE(testing::Message() << "channel row " << k);
    TAdapterParameter expected = mark->Parameters[static_cast<size_t>(4 + k)];
    const size_t letter = expected.Name.rfind('A');
    ASSERT_EQ(letter, expected.Name.size() - 1) << "channel A rows end in the Latin A";
    expected.Name[letter] = 'B';
    expected.Offset += 28;
    EXPECT_EQ(mark->Parameters[static_cast<size_t>(17 + k)], expected);
  }
  EXPECT_EQ(mark->Parameters[29].Name, "Крутизна термоканала канала B");
  EXPECT_EQ(mark->Parameters[29].Offset, 59);
  EXPECT_DOUBLE_EQ(mark->Parameters[29].Scale, 0.001);

  auto irga = NewAdapter(&TIrga2Class);
  EXPECT_EQ(irga->Parameters[36].Name, "Параметр 5(4)");
  EXPECT_EQ(irga->Parameters[36].Offset, 147);
  EXPECT_EQ(irga->Parameters[28].Name, "Код нештатной ситуации 4");
  EXPECT_EQ(irga->Parameters[28].Offset, 115);
  EXPECT_EQ(irga->Parameters[0].Encoding, 0) << "the serial number is BCD";

  // The instantaneous flow of version 1 is an integer, as its driver keeps it.
  EXPECT_EQ(NewAdapter(&TEmisVihrClass)->Parameters[5].VarType, var_type::Integer);

  auto e900 = NewAdapter(FindAdapterClass(249));
  EXPECT_EQ(e900->Caption(), "ПИ \u0415900ЭЛ/E849ЭЛ") << "Cyrillic Е, then the Latin E of E849";
  EXPECT_EQ(e900->Parameters[13].Name, "U\u043B");
  EXPECT_EQ(e900->Parameters[31].Name, "W\u0430");
  EXPECT_EQ(e900->Parameters[30].Code, "f");

  // Row 14 of Emis-Vihr 2 lies past its map: selected alone it adds no group.
  auto emis2 = NewAdapter(&TEmisVihr2Class);
  EXPECT_EQ(emis2->MaskToHex(RowMask({14})), "0000000000");
  EXPECT_EQ(emis2->PollTime(RowMask({14})), 200);
  EXPECT_EQ(emis2->MaskToHex(RowMask({13})), "0200000000");
}

// The request-group mask text of each class that rebuilds it.
TEST(Instruments, MaskOverrides) {
  struct Case {
    int code;
    std::vector<int> rows;
    const char* mask;
  };
  const Case cases[] = {
      // Vitotronic-333MW1: the pump states take groups 33..37, with 32 for the frost danger.
      {112, {37}, "000000003E"},
      {112, {36, 37}, "000000003F"},
      {112, {38}, "0000000080"},
      {112, {37, 38}, "000000003E"},
      {112, {36}, "0000000001"},
      {112, {0, 1, 2, 3}, "0200000000"},
      {112, {}, "0000000000"},
      // Mark-409: the master service word brings group 3.
      {214, {2}, "0C00000000"},
      {214, {3}, "1000000000"},
      {214, {2, 3}, "1C00000000"},
      {214, {}, "0000000000"},
      {214, {29}, "0000004000"},  // group 30
      // VIST: A (groups and flow bits), B (register block) replace the first two bytes.
      {253, {2}, "0207000000"},
      {253, {9}, "0204000000"},
      {253, {3}, "0203000000"},
      {253, {10}, "8800000000"},
      {253, {12}, "1800000000"},
      {253, {16}, "2800000000"},
      {253, {22}, "4000000000"},
      {253, {}, "0000000000"},
      {253, {2, 9, 10, 11, 14, 17}, "BE07000000"},  // groups 1, 2, 3 and every flow bit
      // E900: the register brings group 1.
      {249, {1}, "0300000000"},
      {249, {0}, "0100000000"},
      {249, {1, 2}, "0700000000"},
      {249, {2}, "0400000000"},
      {249, {35}, "0200000000"},
      {252, {0, 1, 2}, "0700000000"},
  };
  for (const Case& c : cases) {
    auto a = NewAdapter(FindAdapterClass(c.code));
    uint64_t mask = 0;
    for (int r : c.rows) mask |= uint64_t{1} << r;
    SCOPED_TRACE(testing::Message() << "code " << c.code << " mask " << std::hex << mask);
    EXPECT_EQ(a->MaskToHex(mask), c.mask);
    // WriteMask takes the same text through the virtual operation.
    for (int r : c.rows) a->Parameters[static_cast<size_t>(r)].Selected = 1;
    a->WriteMask();
    const std::string map = a->GetGroupMap();
    const bool wide = std::any_of(map.begin(), map.end(), [](char g) { return static_cast<unsigned char>(g) > 23; });
    EXPECT_EQ(SettingsBytes(*a, 16, 5), wide ? std::string(c.mask) : std::string(c.mask).substr(0, 6) + "0000");
  }
  // The poll time counts the map's groups: rows 0..3 of the 333 share one.
  EXPECT_EQ(NewAdapter(&TVitotronic333Class)->PollTime(RowMask({0, 1, 2, 3})), 200 + 10 * 10 * 50);
  EXPECT_EQ(NewAdapter(&TVISTModbusClass)->PollTime(RowMask({2, 10})), 200 + 2 * 6 * 3 * 50)
      << "the rebuilt bytes do not count";
}

// Group 39 of the Vitotronic-100GC1 is the clock-synchronisation bit: the
// flag wins, and only SetClockSync(false) clears it.
TEST(Instruments, VitotronicRequestFlagsAreTheClockBit) {
  auto a = NewAdapter(&TVitotronic100Class);
  const int requestFlags = 26;
  ASSERT_EQ(a->Parameters[requestFlags].Name, "Флаги запросов");
  a->Parameters[requestFlags].Selected = 1;
  a->WriteMask();
  EXPECT_EQ(SettingsBytes(*a, 16, 5), "0000000080");
  EXPECT_TRUE(a->GetClockSync());

  a->ClearSelection();
  a->WriteMask();
  EXPECT_EQ(SettingsBytes(*a, 20, 1), "80") << "a set flag is kept";
  EXPECT_TRUE(a->GetClockSync());

  a->SetClockSync(false);
  EXPECT_EQ(SettingsBytes(*a, 20, 1), "00");
  a->WriteMask();
  EXPECT_FALSE(a->GetClockSync());

  // The flag set by the user stays while other rows are chosen.
  a->SetClockSync(true);
  SelectRows(*a, {0});
  a->WriteMask();
  EXPECT_EQ(SettingsBytes(*a, 16, 5), "0200000080");
}

TEST(Instruments, SettingsAccessors) {
  for (int code : {111, 112, 136}) {
    SCOPED_TRACE(code);
    auto v = NewAdapter<TVitotronicBase>(FindAdapterClass(code));
    EXPECT_EQ(v->GetProtocol(), 0) << "300";
    v->SetProtocol(1);
    EXPECT_EQ(v->Settings(), "01" + std::string(40, '0'));
    EXPECT_EQ(v->GetProtocol(), 1);
  }

  auto emis = NewAdapter<TEmisVihr>(&TEmisVihrClass);
  EXPECT_EQ(SettingsBytes(*emis, 0, 6), "000000000181");
  EXPECT_DOUBLE_EQ(emis->GetFlowPrescaler(), 1);
  EXPECT_EQ(emis->NetAddr, 36);
  emis->SetFlowPrescaler(0.25);
  EXPECT_DOUBLE_EQ(emis->GetFlowPrescaler(), 0.25);
  EXPECT_EQ(emis->Settings().substr(12), std::string(30, '0'));

  auto amks = NewAdapter(&TAMKS1Class);
  EXPECT_EQ(amks->GetAddress(), 112u);
  EXPECT_EQ(amks->Speed, 8) << "1200 baud";
  EXPECT_EQ(amks->Timeout, 20);

  auto vist = NewAdapter<TVISTModbus>(&TVISTModbusClass);
  EXPECT_EQ(vist->GetPassword(), 0);
  vist->SetPassword(0x123456);
  vist->SetSystemNumber(2);
  EXPECT_EQ(SettingsBytes(*vist, 0, 5), "0156341202") << "the sub-driver digit stays";
  EXPECT_EQ(vist->GetPassword(), 0x123456);
  EXPECT_EQ(vist->GetSystemNumber(), 2);
  EXPECT_EQ(vist->PrepareTypeByte(), 253);
  EXPECT_EQ(SettingsBytes(*vist, 0, 1), "01");

  auto meter = NewAdapter<TAT_WMBUS>(&TAT_WMBUSClass);
  meter->SetSerialNumber(305419896);
  EXPECT_EQ(SettingsBytes(*meter, 2, 4), "78563412");
  EXPECT_EQ(meter->GetSerialNumber(), 305419896);
  EXPECT_EQ(meter->GetAddress(), 305419896u);
  EXPECT_EQ(meter->Caption(), "Расходомер AT-WMBUS №305419896");
  meter->SetConcentratorIndex(1599);
  EXPECT_EQ(SettingsBytes(*meter, 0, 2), "3F06");
  EXPECT_EQ(meter->GetConcentratorIndex(), 1599);
  EXPECT_EQ(SettingsBytes(*meter, 2, 4), "78563412") << "the serial number is untouched";
  // SetAddress keeps NetAddr; the caption still shows the serial number.
  meter->SetAddress(7);
  EXPECT_EQ(meter->NetAddr, 7);
  EXPECT_EQ(meter->GetAddress(), 305419896u);
  EXPECT_EQ(meter->Caption(), "Расходомер AT-WMBUS №305419896");
  meter->SetSerialNumber(4294967295u);
  EXPECT_EQ(meter->GetAddress(), 4294967295u);
  EXPECT_EQ(meter->Caption(), "Расходомер AT-WMBUS №4294967295");
}

// A value whose bytes are all upper-case "FF" is no value, in a whole answer
// and in the packed selected values alike; anything else decodes as usual.
TEST(Instruments, WirelessMeterValuesOfAllFFAreEmpty) {
  auto a = NewAdapter<TAT_WMBUS>(&TAT_WMBUSClass);
  TAnswer answer(138, 0);
  answer.Put(8, "FFFFFFFF")        // "Объем": no value
      .Put(26, "FFFFFFFE")         // "Объем 1": a number
      .Put(30, "ffffffff")         // "Объем 2": lower case is a number
      .Put(18, "FFFFFFFFFFFF")     // "Дата/Время накладки": no value
      .Put(86, "FFFFFFFFFF00")     // the detection date with one byte set
      .Put(124, "FF");             // RSSI: one byte of two
  TResultCode result{0, "OK"};
  const auto block = a->ParseAnswer(answer.Text, result);
  ASSERT_TRUE(block);
  ASSERT_EQ(block->Values.size(), 37u);
  EXPECT_TRUE(block->Values[4].Value.IsEmpty());
  EXPECT_TRUE(a->Parameters[4].Value.IsEmpty()) << "the row keeps no value either";
  EXPECT_TRUE(block->Values[7].Value.IsEmpty());
  EXPECT_EQ(block->Values[10].Value, TVariant(uint32_t{0xFEFFFFFF}));
  EXPECT_EQ(block->Values[11].Value, TVariant(uint32_t{0xFFFFFFFF}));
  EXPECT_FALSE(block->Values[26].Value.IsEmpty());
  EXPECT_EQ(block->Values[33].Value, TVariant(int32_t{0xFF}));
  EXPECT_EQ(block->Values[0].Value, TVariant(uint32_t{0})) << "zeros are a value";
  for (int i = 0; i < 37; ++i) {
    if (i == 4 || i == 7) continue;
    EXPECT_FALSE(block->Values[static_cast<size_t>(i)].Value.IsEmpty()) << i;
  }

  // The packed values of rows 4, 7 and 10, one after another.
  SelectRows(*a, {4, 7, 10});
  auto packed = a->ParseSelected("FFFFFFFF" "FFFFFFFFFFFF" "01000000");
  ASSERT_TRUE(packed);
  EXPECT_TRUE(packed->Values[4].Value.IsEmpty());
  EXPECT_TRUE(packed->Values[7].Value.IsEmpty());
  EXPECT_EQ(packed->Values[10].Value, TVariant(uint32_t{1}));

  // Data that ends inside row 10: its two "FF" bytes are no marker, the value
  // goes the way of any value cut short.
  const std::string shortData = "FFFFFFFF" "FFFFFFFFFFFF" "FFFF";
  packed = a->ParseSelected(shortData);
  ASSERT_TRUE(packed);
  EXPECT_TRUE(packed->Values[4].Value.IsEmpty());
  EXPECT_FALSE(packed->Values[10].Value.IsEmpty());
  EXPECT_EQ(packed->Values[10].Value,
            ConvertParameterValue(TVariant(static_cast<double>(ReadHexValue(shortData, 10, 1, 4))), var_type::LongWord));
}

}  // namespace
