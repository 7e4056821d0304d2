// Live values and stored parameters without windows: the families read as
// another type, the retyped record and its checksum, the value texts (HEX
// characters 11-14 for offset 3, size 2), the record date, the controller's
// type code; the reading against the simulated controller (2D with the record,
// 2C once 2D is refused and from then on, the serial-mismatch status, the
// record date from RAM 1008, the type check); the fixed lines, the byte count
// and the table given to the adapters of one type.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "adapters/adapter_registry.h"
#include "adapters/custom_adapter.h"
#include "common/hex_text.h"
#include "controller/sim_fixture.h"
#include "editions/image_text.h"
#include "editions/okv33042_lkx.h"
#include "scheme/adapter_values.h"
#include "scheme_test_support.h"
#include "sim/sim_lkx_commands.h"

namespace {

using scheme_test::AddAdapter;

// Codes 177 and 181 share one family of four, and each gets the other three; 92 and 0 belong to
// none and get an empty list.
TEST(ReadAsType, FamiliesLeaveOutTheAdaptersOwnCode) {
  const std::vector<std::pair<int, std::vector<int>>> cases = {
      {181, {177, 180, 182}}, {177, {180, 181, 182}}, {183, {193, 194, 197, 198}},
      {198, {183, 193, 194, 197}}, {92, {}}, {0, {}}};
  for (const auto& [code, family] : cases) EXPECT_EQ(ReadAsTypeFamily(code), family) << code;
  const std::vector<std::string> kinds = CE30XLogKinds();
  ASSERT_EQ(kinds.size(), 10u);
  EXPECT_EQ(kinds.front(), "Журнал программирования счетчика");
  EXPECT_EQ(kinds.back(), "Журнал наступления событий и состояния счетчика");
}

TEST(ReadAsType, RetypedRecordParsesAsTheNewTypeWithItsChecksumRight) {
  TOkv33042LKX device;
  for (int i = 0; i < 3; ++i) AddAdapter(*device.Eprom(), {181, 0});
  std::string text;
  device.BuildImage(text);
  const std::string before = text;
  // The record count goes in because the checksum byte lies behind the last record, at 3 x 32 = 96
  // bytes from the list's start, and has to be recomputed with the new type.
  RetypeAdapterRecord(text, 1, 180, 3);
  const int at = kLKXAdapterListAddress + 32;
  EXPECT_EQ(image_text::ByteAt(text, at), 180);
  for (int k = 27; k < 32; ++k) EXPECT_EQ(image_text::ByteAt(text, at + k), 0xFF) << k;
  EXPECT_TRUE(image_text::BlockHolds(text, kLKXAdapterListAddress, 3 * 32 + 1));
  // Only the record and the checksum changed.
  for (int k = 0; k < image_text::ByteCount(text); ++k) {
    if ((k < at || k >= at + 32) && k != kLKXAdapterListAddress + 96) {
      EXPECT_EQ(image_text::ByteAt(text, k), image_text::ByteAt(before, k)) << k;
    }
  }
  device.ParseImage(text, 0);
  ASSERT_EQ(device.Eprom()->Adapters.size(), 3u);
  EXPECT_EQ(device.Eprom()->GetAdapter(1)->TypeCode(), 180);
  EXPECT_EQ(device.Eprom()->GetAdapter(2)->TypeCode(), 181);
  EXPECT_EQ(AdapterRecordHex(text, 1).substr(0, 2), "B4");
  // A record outside the text changes nothing.
  const std::string kept = text;
  RetypeAdapterRecord(text, 4000, 177, 3);
  EXPECT_EQ(text, kept);
  EXPECT_EQ(AdapterRecordHex(text, 4000), "");
}

TAdapterParameter Parameter(int Offset, int Size, int Encoding, double Scale, int VarType = var_type::Int64) {
  TAdapterParameter p;
  p.Name = "P";
  p.Offset = Offset;
  p.Size = static_cast<uint8_t>(Size);
  p.Encoding = static_cast<uint8_t>(Encoding);
  p.Scale = Scale;
  p.VarType = VarType;
  p.Selected = 1;
  return p;
}

TEST(ValueTexts, HexAndBitsComeFromTheReplyPastItsFirstTwoBytes) {
  // Characters 1-based: 11 to 14 are "C0DE".
  const std::string reply = "0001" "AABBCC" "C0DE" "FF";
  const TAdapterParameter p = Parameter(3, 2, 0, 1);
  EXPECT_EQ(ParameterValueText(p, nullptr, reply, TValueView::Hex), "C0DE");
  EXPECT_EQ(ParameterValueText(p, nullptr, reply, TValueView::Bin), HexToBitString("C0DE"));
  // A field past the reply's end shows what there is.
  EXPECT_EQ(ParameterValueText(Parameter(6, 2, 0, 1), nullptr, reply, TValueView::Hex), "");
}

TEST(ValueTexts, DecimalByEncodingAndScale) {
  struct TCase {
    TAdapterParameter P;
    TVariant Value;
    std::string Text;
  };
  // Each row gives the parameter, its value and the text expected. For encoding 0, -9 x 0.5 = -4.5
  // loses its fraction toward zero, and the sign stands before the four padded digits: -0004.
  // Encoding 3 drops the fraction of 1234.5 too but is not padded to eight digits, while encoding
  // 2 keeps it, as in 123.45. An empty variant gives dashes.
  const std::vector<TCase> cases = {
      {Parameter(0, 2, 0, 1), TVariant(int64_t{42}), "0042"},        // zero-padded to 2 x Size
      {Parameter(0, 1, 0, 10), TVariant(int64_t{7}), "70"},
      {Parameter(0, 2, 0, 0.5), TVariant(int64_t{-9}), "-0004"},
      {Parameter(0, 4, 3, 0.1), TVariant(int64_t{12345}), "1234"},  // the integer part
      {Parameter(0, 4, 2, 0.01), TVariant(int64_t{12345}), TVariant(123.45).AsString()},
      {Parameter(0, 4, 1, 1, var_type::Double), TVariant(2.5), TVariant(2.5).AsString()},
      {Parameter(0, 2, 0, 1), TVariant(), "-----"},
  };
  for (const TCase& c : cases) {
    const TDataValue value{c.Value, "P"};
    EXPECT_EQ(ParameterValueText(c.P, &value, "", TValueView::Dec), c.Text) << c.Text;
  }
  EXPECT_EQ(ParameterValueText(Parameter(0, 2, 0, 1), nullptr, "", TValueView::Dec), "-----");
}

TEST(ValueTexts, RecordDateAndRowCaption) {
  // The twelve digits run year, month, day, hour, minute, second. Text that does not form a date
  // that way is put under the heading as received, so the raw digits stay visible.
  EXPECT_EQ(RecordDateText("241231235958"), "Дата записи:\r\n31.12.2024 23:59:58");
  EXPECT_EQ(RecordDateText("241331000000"), "Дата записи:\r\n241331000000");  // month 13
  EXPECT_EQ(RecordDateText("2A0101000000"), "Дата записи:\r\n2A0101000000");  // no BCD
  EXPECT_EQ(RecordDateText("2401"), "Дата записи:\r\n2401");
  TAdapterParameter p = Parameter(0, 2, 0, 1);
  p.Name = "Энергия";
  EXPECT_EQ(ParameterRowCaption(p), "Энергия");
  p.Selected = 0;
  EXPECT_EQ(ParameterRowCaption(p), "Энергия (не используется)");
  // The type is the first byte, 0xB5 = 181, except that FD does not mean 253: with all seven bytes
  // it gives 259 here, and cut to two bytes it gives -1.
  EXPECT_EQ(ControllerAdapterType("B5000000000000"), 0xB5);
  EXPECT_EQ(ControllerAdapterType("FD000000000007"), 259);
  EXPECT_EQ(ControllerAdapterType("FD00"), -1);
}

// ------------------------------------------------------------ simulated controller

class ReadingSim : public ::testing::Test {
 protected:
  // Sets up a meter that records what it was asked and answers with a zero byte, 64 data bytes
  // counting up from 0x10 and a status byte. Because each data byte differs from the rest, a value
  // taken from the wrong offset shows. The status is read at each poll, so a test can change it
  // between two reads.
  void SetUp() override {
    controller = sim::RegisterLKXController(bench.sim);
    std::lock_guard lock(controller.LKX->Mutex);
    controller.LKX->PollDevice = [this](int Adapter, const std::string& Record) {
      seen.push_back({Adapter, Record});
      std::string data(1, '\0');
      for (int k = 0; k < 64; ++k) data += static_cast<char>(0x10 + k);
      return data + static_cast<char>(meterStatus);
    };
    controller.LKX->RecordDate = std::string("\x24\x05\x17\x12\x30\x45", 6);
  }
  TOkv33042LKXEprom& e() { return *bench.device.Eprom(); }
  std::string ImageText() {
    std::string text;
    bench.device.BuildImage(text);
    return text;
  }
  // The controller's configuration memory holds the image.
  void Store() { bench.sim.WriteMemory(sim::TSimMemory::Config, 0, *hex::ToBytes(ImageText())); }
  size_t Sent(uint8_t Code) {
    size_t n = 0;
    for (const auto& r : bench.sim.Requests()) n += r.Code() == Code;
    return n;
  }

  testsim::TSimBench<TOkv33042LKX> bench;
  sim::TSimLKXController controller;
  std::vector<std::pair<int, std::string>> seen;  // under the state's lock
  int meterStatus = 0;
};

TEST_F(ReadingSim, ParametricReadSendsTheRecordAndDecodesTheValues) {
  AddAdapter(e(), {92, 0});
  AddAdapter(e(), {92, 1});
  TAdapterReading reading(bench.device, 1, false, ImageText());
  TAdapterReadResult r = reading.Read();
  ASSERT_EQ(r.Result.Code, 0) << r.Result.Text;
  ASSERT_TRUE(r.Block);
  // The data starts after two bytes, four characters, so the callback's 0x10 and 0x11 appear as
  // 1011 from the fifth character on.
  EXPECT_EQ(r.Reply.substr(0, 4), "0000");
  EXPECT_EQ(r.Reply.substr(4, 4), "1011");
  EXPECT_FALSE(r.SerialMismatch);
  EXPECT_FALSE(reading.Fallback());
  std::lock_guard lock(controller.LKX->Mutex);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(hex::FromBytes(seen[0].second), AdapterRecordHex(ImageText(), 1));
}

TEST_F(ReadingSim, RefusedExternalPollFallsBackToTheShortCommandForGood) {
  AddAdapter(e(), {92, 0});
  {
    // The lock is released before Read, since the simulated poll works under the same mutex; below
    // it is taken again only once both reads are done.
    std::lock_guard lock(controller.LKX->Mutex);
    controller.LKX->RefuseExternalPoll = true;
  }
  const std::string image = ImageText();
  TAdapterReading reading(bench.device, 0, false, image);
  TAdapterReadResult r = reading.Read();
  ASSERT_EQ(r.Result.Code, 0) << r.Result.Text;
  // The refusal is not reported as an error. The first Read sends 2D and then 2C, and the object
  // remembers it, so the second sends 2C alone: totals of 1 and 2.
  EXPECT_TRUE(reading.Fallback());
  EXPECT_EQ(Sent(0x2D), 1u);
  EXPECT_EQ(Sent(0x2C), 1u);
  ASSERT_TRUE(reading.Read().Block);
  EXPECT_EQ(Sent(0x2D), 1u);  // not asked again
  EXPECT_EQ(Sent(0x2C), 2u);
  std::lock_guard lock(controller.LKX->Mutex);
  // The refused 2D never reached the meter callback, so only the two short polls are listed.
  ASSERT_EQ(seen.size(), 2u);
  // The short command carries 44 characters, the first 22 bytes of the record.
  EXPECT_EQ(hex::FromBytes(seen[1].second), AdapterRecordHex(image, 0).substr(0, 44));
}

TEST_F(ReadingSim, SerialMismatchStatusAndRecordDateOfAnArchiveAdapter) {
  TOkv33042SeriesAdapter& a = AddAdapter(e(), {181, 0});
  ASSERT_TRUE(a.IsArchive());
  // Status 2 raises the mismatch flag but the answer still counts, whereas status 5 further down
  // turns into result 105 without a block.
  meterStatus = 2;
  TAdapterReading reading(bench.device, 0, true);
  TAdapterReadResult r = reading.Read();
  ASSERT_EQ(r.Result.Code, 0) << r.Result.Text;
  EXPECT_TRUE(r.SerialMismatch);
  EXPECT_EQ(r.DateText, "Дата записи:\r\n17.05.2024 12:30:45");
  // Another status is no answer at all.
  meterStatus = 5;
  r = reading.Read();
  EXPECT_EQ(r.Result.Code, 105);
  EXPECT_FALSE(r.Block);
}

TEST_F(ReadingSim, TypeCheckComparesTheControllersRecord) {
  AddAdapter(e(), {92, 0});
  AddAdapter(e(), {181, 0});
  Store();
  EXPECT_EQ(TAdapterReading::CheckType(bench.device, 1, nullptr), "");
  // The controller holds another type there.
  bench.sim.WriteMemory(sim::TSimMemory::Config, kLKXAdapterListAddress + 32, std::string(1, static_cast<char>(177)));
  // 177 and 181 are in the same read-as family, yet the check wants the exact type.
  EXPECT_EQ(TAdapterReading::CheckType(bench.device, 1, nullptr), "Несоответствующий тип прибора");
  // A controller that does not answer: its result text.
  sim::TSimFaults faults;
  faults.Silent = true;
  bench.sim.SetFaults(faults);
  bench.device.SetTimeOutMs(200);
  bench.device.Transactions = 1;
  const std::string failure = TAdapterReading::CheckType(bench.device, 1, nullptr);
  EXPECT_NE(bench.device.LastResult().Code, 0);
  EXPECT_EQ(failure, bench.device.LastResult().Text);
}

// ------------------------------------------------------------ stored parameters

TEST(StoredParameters, FixedLinesByteCountAndTheTableForOneType) {
  TOkv33042LKXEprom image;
  // Each AddAdapter call also appends to the image, so these four become adapters 0 to 3 and the
  // numbers used further down depend on their order: 0 is type 55, 3 is type 92, and the one added
  // last becomes 5.
  EXPECT_EQ(FixedParameterLine(AddAdapter(image, {55, 0})), 10);
  EXPECT_EQ(FixedParameterLine(AddAdapter(image, {57, 0})), 11);
  EXPECT_EQ(FixedParameterLine(AddAdapter(image, {79, 0})), 11);
  EXPECT_EQ(FixedParameterLine(AddAdapter(image, {92, 0})), -1);

  // A 4-byte and a 2-byte parameter of an adapter with none ticked: 6 bytes.
  const auto& meter = dynamic_cast<const TParametersAdapter&>(AddAdapter(image, {92, 0}));
  std::vector<bool> ticked(static_cast<size_t>(meter.ParamCount), false);
  EXPECT_EQ(SelectedByteCount(meter, ticked), 0);
  // The rows are searched by size, not taken by a fixed index. The -1 start values let the
  // assertions stop the test before a missing row is used as an index.
  int four = -1, two = -1;
  for (int i = 0; i < meter.ParamCount; ++i) {
    if (four < 0 && meter.Parameters[static_cast<size_t>(i)].Size == 4) four = i;
    if (two < 0 && meter.Parameters[static_cast<size_t>(i)].Size == 2) two = i;
  }
  ASSERT_GE(four, 0);
  ASSERT_GE(two, 0);
  ticked[static_cast<size_t>(four)] = ticked[static_cast<size_t>(two)] = true;
  EXPECT_EQ(SelectedByteCount(meter, ticked), 6);

  // Adapters 0 and 5 share type 55 with the source, 3 does not.
  AddAdapter(image, {55, 1});
  auto source = CreateAdapterOfType(55, &image);
  source->ClearSelection();
  source->Parameters[0].Selected = 1;
  // A copy, not a reference, so the later comparison is against the table as it was before the
  // call.
  const TAdapterParameters other = dynamic_cast<TParametersAdapter&>(*image.GetAdapter(3)).Parameters;
  // The result counts the adapters that took the table: 0 and 5, with 3 passed over for its type.
  EXPECT_EQ(ApplyParameterTable(image, {0, 3, 5}, *source), 2);
  for (int n : {0, 5}) EXPECT_EQ(dynamic_cast<TParametersAdapter&>(*image.GetAdapter(n)).Parameters, source->Parameters) << n;
  EXPECT_EQ(dynamic_cast<TParametersAdapter&>(*image.GetAdapter(3)).Parameters, other);
}

}  // namespace
