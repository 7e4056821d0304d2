// Instruments with their own mask or value rules against the simulated LKX
// controller over a pseudo-terminal: a whole configuration of the twelve
// types written and read back, the request masks the controller receives,
// and the AT-WMBUS answer whose all-FF values come out empty.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "adapters/analyser_adapters.h"
#include "adapters/at_wmbus_adapters.h"
#include "adapters/vist_modbus_adapters.h"
#include "adapters/vitotronic_adapters.h"
#include "common/hex_text.h"
#include "lkx_family_round_trip.h"

namespace {

std::string MaskBytes(const TOkv33042SeriesAdapter& a) { return a.Settings().substr(32, 10); }

void Select(TOkv33042SeriesAdapter& a, std::initializer_list<int> rows) {
  a.ClearSelection();
  for (int r : rows) a.Parameters[static_cast<size_t>(r)].Selected = 1;
}

TEST(InstrumentCycle, EveryCodeComesBackWithItsSettingsSelectionAndCaption) {
  // Clock synchronisation is on for the cases at even positions.
  const TFamilyAdapterCase cases[] = {
      {136, [](TOkv33042SeriesAdapter& a) { dynamic_cast<TVitotronicBase&>(a).SetProtocol(1); }},
      // Clock off, then the request flags selected: their group is the clock bit.
      {111,
       [](TOkv33042SeriesAdapter& a) {
         dynamic_cast<TVitotronicBase&>(a).SetProtocol(1);
         Select(a, {26});
       },
       [](const TOkv33042SeriesAdapter& a) {
         EXPECT_EQ(MaskBytes(a), "0000000080");
         EXPECT_TRUE(a.GetClockSync());
         EXPECT_EQ(dynamic_cast<const TVitotronicBase&>(a).GetProtocol(), 1);
       }},
      {112, [](TOkv33042SeriesAdapter& a) { Select(a, {36, 37}); },
       [](const TOkv33042SeriesAdapter& a) { EXPECT_EQ(MaskBytes(a), "00000000BF") << "3F and the clock bit"; }},
      {214, [](TOkv33042SeriesAdapter& a) { Select(a, {2}); },
       [](const TOkv33042SeriesAdapter& a) { EXPECT_EQ(MaskBytes(a), "0C00000000"); }},
      {215, [](TOkv33042SeriesAdapter& a) { a.SetAddress(113); }},
      {217, [](TOkv33042SeriesAdapter& a) { dynamic_cast<TEmisVihr&>(a).SetFlowPrescaler(12.5); },
       [](const TOkv33042SeriesAdapter& a) { EXPECT_DOUBLE_EQ(dynamic_cast<const TEmisVihr&>(a).GetFlowPrescaler(), 12.5); }},
      {222, nullptr},
      {229, nullptr},
      {245,
       [](TOkv33042SeriesAdapter& a) {
         auto& meter = dynamic_cast<TAT_WMBUS&>(a);
         meter.SetSerialNumber(305419896);
         meter.SetConcentratorIndex(1599);
       },
       [](const TOkv33042SeriesAdapter& a) {
         EXPECT_EQ(a.GetAddress(), 305419896u);
         EXPECT_EQ(dynamic_cast<const TAT_WMBUS&>(a).GetConcentratorIndex(), 1599);
       }},
      {249, [](TOkv33042SeriesAdapter& a) { Select(a, {1}); },
       [](const TOkv33042SeriesAdapter& a) { EXPECT_EQ(MaskBytes(a).substr(0, 6), "030000"); }},
      {252, nullptr},
      // Stored as 253 and an extension byte: the sub-driver digit survives the edits.
      {253,
       [](TOkv33042SeriesAdapter& a) {
         auto& vist = dynamic_cast<TVISTModbus&>(a);
         vist.SetPassword(0xABCDEF);
         vist.SetSystemNumber(2);
         Select(a, {2});
       },
       [](const TOkv33042SeriesAdapter& a) {
         EXPECT_EQ(a.Settings().substr(0, 10), "01EFCDAB02");
         EXPECT_EQ(MaskBytes(a).substr(0, 6), "020700");
       }},
  };
  ExpectLKXFamilyRoundTrip(cases);
}

// An LKX controller on the simulator's pseudo-terminal with a configuration
// of the instruments that rebuild their masks or values.
struct InstrumentPolls : ::testing::Test {
  InstrumentPolls() {
    state = sim::RegisterLKXCommands(sim);
    port = testsim::OpenSimChannel(sim, testsim::TLink::Pty);
    testsim::AttachToSim(device, port.get());
    TOkv33042LKXEprom& e = *device.Eprom();
    for (int code : {245, 253, 112, 214, 249}) {
      std::unique_ptr<TOkv33042SeriesAdapter> a = CreateAdapterOfType(code, &e);
      a->UpdateCaption();
      e.Adapters.push_back(std::move(a));
    }
    e.AdapterCount = static_cast<int>(e.Adapters.size());
  }
  ~InstrumentPolls() override { device.SetPort(nullptr); }

  std::vector<std::string> Commands() {
    std::lock_guard lock(state->Mutex);
    return state->Commands;
  }
  // The answer "06" and "2A" give for adapter `index`: a leading byte, the
  // record, the adapter's status 00.
  void Answer(int index, const std::string& recordHex) {
    std::lock_guard lock(state->Mutex);
    state->PollAnswers[index] = *hex::ToBytes("00" + recordHex + "00");
  }

  sim::TOkvSimulator sim;
  std::shared_ptr<sim::TSimLKXState> state;
  std::unique_ptr<TPort> port;
  TOkv33042LKX device;
};

TEST_F(InstrumentPolls, AllFFVolumeOfTheWirelessMeterIsEmpty) {
  std::string record(2 * 138, '0');
  auto put = [&record](int offset, const std::string& hexBytes) { record.replace(2 * offset, hexBytes.size(), hexBytes); };
  put(0, "78563412");      // the add-on's serial number
  put(8, "FFFFFFFF");      // "Объем": the meter has not reported it
  put(26, "10270000");     // "Объем 1": 10000
  put(30, "FFFFFFFE");     // "Объем 2": a number despite three FF bytes
  put(132, "FFFFFFFFFFFF");  // "Дата/Время приема пакета": none
  Answer(0, record);

  const auto block = device.PollAdapter(0);
  ASSERT_EQ(device.LastResult().Code, 0) << device.LastResult().Text;
  ASSERT_TRUE(block);
  ASSERT_EQ(block->Values.size(), 37u);
  EXPECT_TRUE(block->Values[4].Value.IsEmpty());
  EXPECT_TRUE(block->Values[36].Value.IsEmpty());
  EXPECT_EQ(block->Values[0].Value, TVariant(uint32_t{305419896}));
  EXPECT_EQ(block->Values[10].Value, TVariant(uint32_t{10000}));
  EXPECT_EQ(block->Values[11].Value, TVariant(uint32_t{0xFEFFFFFF}));
  for (size_t i = 0; i < block->Values.size(); ++i) {
    if (i == 4 || i == 36) continue;
    EXPECT_FALSE(block->Values[i].Value.IsEmpty()) << block->Values[i].Name;
  }
  EXPECT_EQ(Commands(), std::vector<std::string>{"060000"});
}

TEST_F(InstrumentPolls, SelectionsReachTheControllerAsTheClassesRebuildThem) {
  struct Case {
    int index;
    uint64_t mask;
    const char* sent;  // "2A", the adapter number, the mask text
  };
  const Case cases[] = {
      {1, uint64_t{1} << 2, "2A0100" "0207000000"},                          // VIST "Тепловая энергия"
      {2, uint64_t{1} << 36 | uint64_t{1} << 37, "2A0200" "000000003F"},     // Vitotronic-333 pumps
      {3, uint64_t{1} << 2, "2A0300" "0C00000000"},                          // Mark-409 service word
      {4, uint64_t{1} << 1, "2A0400" "0300000000"},                          // E900 register
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    Answer(c.index, std::string(2 * 200, '0'));
    device.PollAdapterParameters(c.index, "", c.mask);
    EXPECT_EQ(device.LastResult().Code, 0) << device.LastResult().Text;
    const auto commands = Commands();
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back(), c.sent);
  }
}

}  // namespace
