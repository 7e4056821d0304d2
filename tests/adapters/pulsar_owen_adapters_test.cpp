// Pulsar water meters, modules and heat calculators; Owen instruments.
#include <gtest/gtest.h>

#include <string>

#include "adapters/adapter_registry.h"
#include "adapters/pulsar_adapters.h"
#include "mercury_test_support.h"

namespace {

// The mask bytes WriteMask leaves after selecting exactly `rows`.
std::string MaskBytesOf(TOkv33042SeriesAdapter& a, std::initializer_list<int> rows, unsigned count) {
  SelectRows(a, rows);
  // WriteMask works from the rows' Selected marks, so the selection has to be made first; the
  // groups then land in the settings block from kGroupMaskByte on.
  a.WriteMask();
  return SettingsBytes(a, kGroupMaskByte, count);
}

TEST(PulsarWaterMeters, ChannelCountersFollowTheVolumeRule) {
  struct Case {
    TAdapterClass cls;
    int n;
    int width;
    int volumeFormat;
    int stateOffset;
    int stateSize;
    int recordLength;
    uint8_t speed;
  };
  // The columns depend on each other. Volumes start at byte 7, so stateOffset is 7 + n * width,
  // and stateSize is n / 8 rounded up, one bit for a channel. For ten channels that gives 7 + 10 *
  // 7 = 77, two state bytes and a record of 79 bytes. A new row has to keep these sums.
  const Case cases[] = {
      {&TPulsar2MClass, 2, 7, 1, 21, 1, 22, 5},     {&TPulsar4MClass, 4, 7, 1, 35, 1, 36, 5},
      {&TPulsar6MClass, 6, 7, 1, 49, 1, 50, 5},     {&TPulsar10MClass, 10, 7, 1, 77, 2, 79, 5},
      {&TPulsar16MClass, 16, 7, 1, 119, 2, 121, 5}, {&TPulsar16PMMClass, 16, 5, 1, 87, 2, 89, 4},
      {&TPulsar24MClass, 24, 5, 2, 127, 3, 130, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cls->Name);
    auto a = NewAdapter(c.cls);
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->IsDescribed());
    EXPECT_FALSE(a->IsArchive());
    EXPECT_EQ(a->Settings(), kZeroSettings);
    EXPECT_EQ(a->Speed, c.speed);
    EXPECT_EQ(a->Timeout, 8);
    // The four extra rows are time, date and error code before the volumes and the sensor state
    // after them.
    ASSERT_EQ(a->ParamCount, c.n + 4);
    EXPECT_EQ(a->Parameters[0].Name, "Время");
    EXPECT_EQ(a->Parameters[0].Code, "Tm");
    EXPECT_EQ(a->Parameters[1].Code, "Dt");
    EXPECT_EQ(a->Parameters[2].Name, "Код ошибки");
    EXPECT_EQ(a->Parameters[2].Offset, 6);
    // v counts channels from 1, so channel v is row 2 + v and the last volume is row n + 2.
    for (int v = 1; v <= c.n; ++v) {
      const TAdapterParameter& row = a->Parameters[2 + v];
      EXPECT_EQ(row.Name, "Объем " + std::to_string(v));
      EXPECT_EQ(row.Offset, 7 + (v - 1) * c.width) << row.Name;
      EXPECT_EQ(row.Size, c.width);
      EXPECT_EQ(row.Encoding, 2);
      EXPECT_EQ(row.Format, c.volumeFormat);
      EXPECT_EQ(row.Quantity, 3);
      EXPECT_EQ(row.VarType, var_type::Double);
      EXPECT_EQ(row.InSettings, 1);
    }
    // The state is the last row, and its end must meet the record length exactly.
    const TAdapterParameter& state = a->Parameters[c.n + 3];
    EXPECT_EQ(state.Name, "Состояние датчиков");
    EXPECT_EQ(state.Offset, c.stateOffset);
    EXPECT_EQ(state.Size, c.stateSize);
    EXPECT_EQ(state.Encoding, 1);
    EXPECT_EQ(state.VarType, var_type::Integer);
    EXPECT_EQ(state.Offset + state.Size, c.recordLength);
    // Time and date share group 0 and the error code is group 1. The list form keeps the leading
    // zero characters, where a plain string literal would end at the first one.
    std::string map = {0, 0, 1};
    // All n volumes are in group 2 and the sensor state is in group 3, so asking for one volume
    // requests them all.
    map += std::string(static_cast<size_t>(c.n), '\2') + '\3';
    EXPECT_EQ(a->GetGroupMap(), map);
  }
  auto m16 = NewAdapter(&TPulsar16MClass);
  EXPECT_EQ(m16->Parameters[18].Name, "Объем 16");
  // Channel 16 starts at 7 + 15 * 7 = 112.
  EXPECT_EQ(m16->Parameters[18].Offset, 112);
  auto m24 = NewAdapter(&TPulsar24MClass);
  EXPECT_EQ(m24->Parameters[27].Offset, 127);
  EXPECT_EQ(m24->Parameters[27].Size, 3);
  // Group 3 is bit 3 of the first mask byte, hence 08. Rows 26 and 3 below are both volumes, so
  // together they set just bit 2, hence 04.
  EXPECT_EQ(MaskBytesOf(*m24, {27}, 3), "080000") << "the sensor state alone is group 3";
  EXPECT_EQ(MaskBytesOf(*m24, {26, 3}, 3), "040000") << "every volume is group 2";
}

TEST(PulsarWaterMeters, SingleChannelAndLitreCounterRows) {
  auto p = NewAdapter(&TPulsarClass);
  ASSERT_EQ(p->ParamCount, 3);
  EXPECT_EQ(p->Parameters[2].Name, "Объем");
  EXPECT_EQ(p->Parameters[2].Offset, 6);
  EXPECT_EQ(p->Parameters[2].Size, 7);
  EXPECT_EQ(p->GetGroupMap(), std::string({0, 0, 1}));

  auto m = NewAdapter(&TPulsarMClass);
  ASSERT_EQ(m->ParamCount, 6);
  EXPECT_EQ(m->Speed, 5);
  const TAdapterParameter& volume = m->Parameters[3];
  EXPECT_EQ(volume.Encoding, 3) << "signed";
  EXPECT_EQ(volume.Size, 4);
  EXPECT_DOUBLE_EQ(volume.Scale, 0.001);
  EXPECT_EQ(m->Parameters[4].Name, "Напряжение батареи");
  EXPECT_EQ(m->Parameters[4].Quantity, 11);
  EXPECT_EQ(m->Parameters[5].Name, "Температура прибора");
  EXPECT_EQ(m->Parameters[5].InSettings, 0);
  EXPECT_EQ(m->GetGroupMap(), std::string({0, 0, 1, 2, 3, 4}));

  // The record is 19 bytes long; the four FF bytes fill the volume field at byte 7, which reads as
  // -1 because its encoding is signed.
  TAnswer answer(19, 0);
  answer.Put(7, "FFFFFFFF");
  TResultCode result{0, "OK"};
  auto block = m->ParseAnswer(answer.Text, result);
  ASSERT_TRUE(block);
  // ParseAnswer leaves the device count unscaled. Scale is applied afterwards, so -1 becomes
  // -0.001.
  EXPECT_EQ(block->Values[3].Value, TVariant(-1.0)) << "a signed litre count";
  EXPECT_DOUBLE_EQ(block->Values[3].Value.AsNumber() * volume.Scale, -0.001);
}

TEST(PulsarWaterMeters, AddressIsEightBcdDigitsInTheSettings) {
  auto a = NewAdapter(&TPulsar2MClass);
  struct Step {
    uint32_t value;
    const char* bytes;
    uint32_t address;
  };
  // A number with more than eight digits loses digits at its end: 123456789 is stored as 12345678,
  // and 4294967295 as 42949672, in bytes 72 96 94 42. A class that states an Address field, as in
  // series_adapter_test.cpp, refuses such a number instead.
  const Step steps[] = {
      {12345678, "78563412", 12345678},
      {5, "05000000", 5},
      {123456789, "78563412", 12345678},  // more than 8 digits: the leading 8
      {4294967295u, "72969442", 42949672},
      {0, "00000000", 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.value);
    a->SetAddress(s.value);
    EXPECT_EQ(SettingsBytes(*a, 0, 4), s.bytes);
    EXPECT_EQ(a->GetAddress(), s.address);
    EXPECT_EQ(a->Caption(), "Счетчик воды Пульсар-2М №" + std::to_string(s.address));
    EXPECT_EQ(a->NetAddr, 1) << "NetAddr plays no part";
    // Four bytes hold the address, so all settings from byte 4 on must be unchanged.
    EXPECT_EQ(a->Settings().substr(8), kZeroSettings.substr(8));
  }
  auto heat = NewAdapter<TPulsarTeploBase>(&TPulsarTeploClass);
  heat->SetAddress(87654321);
  // 87654321 fills bytes 0 to 3 as 21 43 65 87, and byte 4 still holds the default version 1.
  EXPECT_EQ(SettingsBytes(*heat, 0, 5), "2143658701") << "the version byte stays";
}

TEST(PulsarHeatCalculators, NewAdaptersAndTheirSettings) {
  auto teplo = NewAdapter<TPulsarTeploBase>(&TPulsarTeploClass);
  ASSERT_TRUE(teplo);
  EXPECT_EQ(teplo->Settings(), "000000000100000000000000000000000000000000");
  EXPECT_EQ(teplo->GetVersion(), 1);
  EXPECT_FALSE(teplo->IsArchive());
  EXPECT_EQ(teplo->ParamCount, 16);
  EXPECT_EQ(teplo->Parameters[8].Name, "Мощность");
  EXPECT_EQ(teplo->Parameters[8].UnitShown, 13);
  EXPECT_EQ(teplo->Parameters[8].InSettings, 0);
  // Rows 5 to 15 share group 4, so selecting any of them requests the whole set.
  EXPECT_EQ(teplo->GetGroupMap(), std::string({0, 0, 1, 2, 3, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4}));
  EXPECT_TRUE(teplo->SetVersion(2));
  EXPECT_EQ(SettingsBytes(*teplo, 4, 1), "02");
  // The version has a single byte, so 256 and -1 do not fit; they must be refused, not cut down to
  // 0 or 255.
  EXPECT_FALSE(teplo->SetVersion(256));
  EXPECT_FALSE(teplo->SetVersion(-1));
  EXPECT_EQ(teplo->GetVersion(), 2) << "refused values store nothing";

  auto arch = NewAdapter<TPulsarTeploArch>(&TPulsarTeploArchClass);
  ASSERT_TRUE(arch);
  // Byte 4 is the version. Bytes 14 and 15 hold the archive depth, low byte first: D0 05 is 0x05D0
  // = 1488.
  EXPECT_EQ(arch->Settings(), "0000000001000000000000000000D0050000000000");
  EXPECT_TRUE(arch->IsArchive());
  EXPECT_EQ(arch->GetArchiveDepth(), 1488);
  EXPECT_EQ(arch->GetVersion(), 1);
  EXPECT_EQ(arch->GetArchiveType(), 0);
  EXPECT_FALSE(arch->GetRecordLimit());

  // Archive type (byte 6) and record limit (byte 5) are separate.
  EXPECT_TRUE(arch->SetArchiveType(2));
  EXPECT_FALSE(arch->GetRecordLimit());
  // The three bytes are version 01, record limit 00 and archive type 02, so setting the type must
  // not turn the limit on.
  EXPECT_EQ(SettingsBytes(*arch, 4, 3), "010002");
  arch->SetRecordLimit(true);
  EXPECT_EQ(arch->GetArchiveType(), 2);
  EXPECT_EQ(SettingsBytes(*arch, 4, 3), "010102");
  arch->SetRecordLimit(false);
  EXPECT_EQ(SettingsBytes(*arch, 4, 3), "010002");
  // Digit offset 10 is byte 5, the record limit. Writing 02 there directly gives a value other
  // than the 01 that SetRecordLimit stores.
  ASSERT_TRUE(arch->SetSettingsDigits(10, "02"));
  EXPECT_TRUE(arch->GetRecordLimit()) << "any pair but 00 is on";
  EXPECT_FALSE(arch->SetArchiveType(300));
  EXPECT_EQ(arch->GetArchiveType(), 2);
}

TEST(PulsarHeatCalculators, ArchiveRequestGroups) {
  auto arch = NewAdapter(&TPulsarTeploArchClass);
  ASSERT_EQ(arch->ParamCount, 15);
  EXPECT_EQ(arch->Parameters[14].Name, "Секунда");
  EXPECT_EQ(arch->ParamMaskToGroupHex(RowMask({14})), "0000000020") << "group 37 alone";
  EXPECT_EQ(MaskBytesOf(*arch, {14}, 5), "0000000020") << "a 5-byte mask";
  // Groups 2 and 3 are bits 2 and 3 of the first byte, 04 + 08 = 0C.
  EXPECT_EQ(MaskBytesOf(*arch, {2, 3}, 5), "0C00000000") << "Энергия and Объем: groups 2 and 3";
  // The depth in bytes 14 and 15 lies right before the mask, so a mask written too early would
  // destroy it.
  EXPECT_EQ(SettingsBytes(*arch, 14, 2), "D005") << "the depth stays";
}

TEST(OwenInstruments, RowsMapsAndCaption) {
  auto trm = NewAdapter(&TOwenTRM200Class);
  ASSERT_TRUE(trm);
  EXPECT_TRUE(trm->IsDescribed());
  EXPECT_EQ(trm->NetAddr, 0);
  EXPECT_EQ(trm->Settings(), kZeroSettings);
  // No address has been set here, so the number reaches the caption through this direct call.
  trm->UpdateCaption();
  EXPECT_EQ(trm->Caption(), "Измеритель ОВЕН ТРМ200 №0");
  EXPECT_EQ(trm->Parameters[5].Name, "Показания вх. 1");
  EXPECT_EQ(MaskBytesOf(*trm, {5}, 3), "020000") << "group 1 only";
  EXPECT_EQ(MaskBytesOf(*trm, {0}, 3), "010000") << "group 0";
  EXPECT_EQ(trm->Parameters[1].Encoding, 3) << "the codes are signed";

  auto sb = NewAdapter(&TOwenSB01Class);
  ASSERT_TRUE(sb);
  EXPECT_EQ(sb->NetAddr, 1);
  EXPECT_EQ(sb->GetGroupMap(), std::string({0, 1, 2}));
  // Rows 0 and 2 map to groups 0 and 2, bits 01 + 04 = 05.
  EXPECT_EQ(MaskBytesOf(*sb, {0, 2}, 3), "050000");
  EXPECT_EQ(sb->Parameters[0].Quantity, 14);
}

// Device floats (value type 2): mantissa digits with the least significant
// pair first, the last byte the decimal exponent + 128.
TEST(PulsarOwenAnswers, ParseAnswerOfAHandBuiltAnswerPerClass) {
  // Each case gives the record length, the bytes placed at their offsets and the values expected
  // by row index. Take 0000250182: the pairs reversed read 01 25 00 00, the digits after the
  // leading zero are the fraction 0.125, and 0x82 - 128 = 2, so the value is 0.125 * 100 = 12.5.
  // Integers come low byte first, so 0201 is 0x0102 = 258. Time and date are BCD, so 563412 reads
  // as 123456.
  const TAnswerCase cases[] = {
      {&TPulsarClass, 13, {{0, "563412"}, {3, "140626"}, {6, "00000000500181"}},
       {{0, TVariant(int32_t{123456})}, {1, TVariant(int32_t{260614})}, {2, TVariant(1.5)}}},
      {&TPulsar2MClass, 22, {{6, "04"}, {14, "00000000250182"}, {21, "03"}},
       {{2, TVariant(int32_t{4})}, {4, TVariant(12.5)}, {5, TVariant(int32_t{3})}}},
      {&TPulsar4MClass, 36, {{28, "00000000500181"}, {35, "0F"}},
       {{6, TVariant(1.5)}, {7, TVariant(int32_t{15})}}},
      {&TPulsar6MClass, 50, {{42, "00000000250182"}, {49, "01"}},
       {{8, TVariant(12.5)}, {9, TVariant(int32_t{1})}}},
      {&TPulsar10MClass, 79, {{70, "00000000500181"}, {77, "0201"}},
       {{12, TVariant(1.5)}, {13, TVariant(int32_t{258})}}},
      {&TPulsar16MClass, 121, {{112, "00000000250182"}, {119, "FFFF"}},
       {{18, TVariant(12.5)}, {19, TVariant(int32_t{65535})}}},
      {&TPulsar16PMMClass, 89, {{82, "0000500181"}, {87, "0100"}},
       {{18, TVariant(1.5)}, {19, TVariant(int32_t{1})}}},
      {&TPulsar24MClass, 130, {{7, "0000250182"}, {122, "0000500181"}, {127, "010203"}},
       {{3, TVariant(12.5)}, {26, TVariant(1.5)}, {27, TVariant(int32_t{0x030201})}}},
      {&TPulsarMClass, 19, {{7, "E8030000"}, {11, "00600381"}},
       {{3, TVariant(1000.0)}, {4, TVariant(3.6)}}},
      {&TPulsarTeploClass, 69, {{6, "0301"}, {8, "10000000"}, {14, "0000550782"}, {34, "0000250182"}},
       {{2, TVariant(uint32_t{0x0103})}, {3, TVariant(int32_t{16})}, {5, TVariant(75.5)}, {9, TVariant(12.5)}}},
      {&TPulsarTeploArchClass, 50, {{10, "0000250182"}, {40, "64000000"}, {44, "26"}, {49, "59"}},
       {{2, TVariant(12.5)}, {8, TVariant(int32_t{100})}, {9, TVariant(int32_t{26})}, {14, TVariant(int32_t{59})}}},
      {&TOwenTRM200Class, 30, {{0, "0100"}, {2, "FEFF"}, {10, "0000250182"}},
       {{0, TVariant(uint32_t{1})}, {1, TVariant(int32_t{-2})}, {5, TVariant(12.5)}}},
      {&TOwenSB01Class, 10, {{0, "10270000"}, {4, "05000000"}},
       {{0, TVariant(uint32_t{10000})}, {1, TVariant(uint32_t{5})}}},
  };
  ExpectAnswerValues(cases);
}

}  // namespace
