// Driver families against the simulated LKX controller over a
// pseudo-terminal: their adapters written and read back with edits made
// through the accessors, the whole catalogue of meters, instruments, modules
// and drivers in one configuration, and a poll of a luminaire controller
// whose temperature byte 80 means "no temperature".
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "adapters/driver_plc_adapters.h"
#include "adapters/io_driver_adapters.h"
#include "adapters/module_catalogue_codes.h"
#include "adapters/radio_network_adapters.h"
#include "adapters/service_driver_adapters.h"
#include "common/hex_text.h"
#include "lkx_family_round_trip.h"

namespace {

// Serves the edit functions, which take a mutable adapter. A class that does not match the code
// ends in std::bad_cast, not in a null pointer to be tested.
template <class T>
T& As(TOkv33042SeriesAdapter& a) {
  return dynamic_cast<T&>(a);
}
// Chosen by overload resolution when the argument is const, as in the check functions; a check can
// thus call only const members and cannot alter what it examines.
template <class T>
const T& As(const TOkv33042SeriesAdapter& a) {
  return dynamic_cast<const T&>(a);
}

// A row holds a code, an optional edit and an optional check. The check reads single values back
// through the getters or compares the caption and the settings text, which pins their exact form.
TEST(DriverCycle, EveryCodeComesBackWithItsSettingsSelectionAndCaption) {
  const TFamilyAdapterCase cases[] = {
      {46,
       [](TOkv33042SeriesAdapter& a) {
         // The first concentrator's address is the number in the caption below: 0x1234 is 4660.
         // The last one set, 0xFFFF, is the largest 16-bit value.
         As<TPLCComutatorAdapter>(a).SetConcentratorAddress(0, 0x1234);
         As<TPLCComutatorAdapter>(a).SetConcentratorAddress(3, 0xFFFF);
         As<TPLCComutatorAdapter>(a).SetAutoShiftFlag(false);
       },
       [](const TOkv33042SeriesAdapter& a) {
         EXPECT_EQ(As<TPLCComutatorAdapter>(a).GetConcentratorAddress(3), 0xFFFF);
         EXPECT_FALSE(As<TPLCComutatorAdapter>(a).GetAutoShiftFlag());
         EXPECT_EQ(a.Caption(), "Коммутатор PLC №4660");
       }},
      {47, [](TOkv33042SeriesAdapter& a) { As<TPLCTimerAdapter>(a).SetIntervalMask(0x800000000001); },
       [](const TOkv33042SeriesAdapter& a) { EXPECT_EQ(As<TPLCTimerAdapter>(a).GetIntervalMask(), 0x800000000001u); }},
      {77, [](TOkv33042SeriesAdapter& a) { As<TVB33>(a).SetChannelFlags(16, 255, 17, 255); },
       [](const TOkv33042SeriesAdapter& a) { EXPECT_EQ(As<TVB33>(a).GetChannelCode(3), 17); }},
      {78, [](TOkv33042SeriesAdapter& a) { As<TIUVV>(a).SetInputAdapters(0, 1, 254, -1); },
       [](const TOkv33042SeriesAdapter& a) {
         // The getter counts inputs from 1, so the third argument, 254, is input 3 and the fourth,
         // -1, is input 4. The -1 must come back negative, not as a positive byte value.
         EXPECT_EQ(As<TIUVV>(a).GetInputAdapter(3), 254);
         EXPECT_EQ(As<TIUVV>(a).GetInputAdapter(4), -1);
       }},
      {86, [](TOkv33042SeriesAdapter& a) { As<TJV>(a).SetOutputAdapter(3); }},
      {100, [](TOkv33042SeriesAdapter& a) { As<TJVT>(a).SetOffThreshold(0xFFFFFFFF); }},
      {155, [](TOkv33042SeriesAdapter& a) { As<TGSMModem>(a).SetUssdCommand("*102*1#"); },
       [](const TOkv33042SeriesAdapter& a) { EXPECT_EQ(As<TGSMModem>(a).GetUssdCommand(), "*102*1#"); }},
      {158, [](TOkv33042SeriesAdapter& a) { a.SetAddress(40000); }},
      {166, nullptr},
      {176, [](TOkv33042SeriesAdapter& a) { a.SetAddress(12); }},
      {188, nullptr},
      {211, [](TOkv33042SeriesAdapter& a) { a.SetAddress(65535); }},
      {213, [](TOkv33042SeriesAdapter& a) { As<TSIMCOMTime>(a).SetTimeZone(-5); },
       [](const TOkv33042SeriesAdapter& a) { EXPECT_EQ(As<TSIMCOMTime>(a).GetTimeZone(), -5); }},
      {216, [](TOkv33042SeriesAdapter& a) { As<TZTK4Switch>(a).SetMask(0xF0); }},
      {234, [](TOkv33042SeriesAdapter& a) { As<TDriverSum>(a).SetSourceAdapter(700); }},
      {235, nullptr},
      // Stored as 253 and an extension byte: the sub-driver digit survives the edits.
      {259,
       [](TOkv33042SeriesAdapter& a) {
         a.SetAddress(513);
         As<TZTK4ASUNO>(a).SetPassword(0x11223344);
       },
       [](const TOkv33042SeriesAdapter& a) {
         // Seven bytes in hex: 07 comes first, then 513 (0x0201) low byte first as 01 02, then the
         // password 0x11223344 as 44 33 22 11. Code 260 follows the same order: 08, then address 9
         // as 09 00.
         EXPECT_EQ(a.Settings().substr(0, 14), "07010244332211");
         EXPECT_EQ(a.Caption(), "Контроллер сети ZTK4-АСУНО №513");
       }},
      {260, [](TOkv33042SeriesAdapter& a) { a.SetAddress(9); },
       [](const TOkv33042SeriesAdapter& a) { EXPECT_EQ(a.Settings().substr(0, 10), "0809000100"); }},
  };
  ExpectLKXFamilyRoundTrip(cases);
}

// Every code of the catalogue, as a new adapter, in one configuration.
TEST(ModuleCatalogueCycle, EveryCodeComesBackAsItsClass) {
  // A vector, since the number of rows comes from the list of codes; the null edit leaves each
  // adapter as created.
  std::vector<TFamilyAdapterCase> cases;
  for (int code : kModuleCatalogueCodes) cases.push_back({code, nullptr});
  ExpectLKXFamilyRoundTrip(cases, 116);
}

// One luminaire controller on the simulated controller: its answer record is
// time, date, status and the signed temperature.
TEST(LuminairePoll, TemperatureByte80ComesOutAsNoValue) {
  // The locals are destroyed in reverse order: the device goes before the port it uses, and the
  // port before the simulator.
  sim::TOkvSimulator sim;
  const std::shared_ptr<sim::TSimLKXState> state = sim::RegisterLKXCommands(sim);
  std::unique_ptr<TPort> port = testsim::OpenSimChannel(sim, testsim::TLink::Pty);
  TOkv33042LKX device;
  testsim::AttachToSim(device, port.get());
  TOkv33042LKXEprom& e = *device.Eprom();
  std::unique_ptr<TOkv33042SeriesAdapter> a = CreateAdapterOfType(260, &e);
  a->UpdateCaption();
  e.Adapters.push_back(std::move(a));
  // Set by hand, because push_back on the vector does not touch this separate count.
  e.AdapterCount = 1;

  struct Case {
    const char* temperature;
    TVariant value;
  };
  // The neighbours of 80 show that only that byte is special: 7F is 127, and 81 is 129 - 256 =
  // -127. Read as a plain signed byte, 80 would give -128.
  const Case cases[] = {{"80", TVariant()}, {"7F", TVariant(127)}, {"81", TVariant(-127)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.temperature);
    {
      // The inner braces release the mutex before PollAdapter, so it is not held while the
      // simulator answers. The answer is ten bytes: 1 leading, 3 of time, 3 of date, 1 of status,
      // 1 of temperature and 1 of adapter status.
      std::lock_guard lock(state->Mutex);
      // A leading byte, the record, the adapter's status 00.
      state->PollAnswers[0] = *hex::ToBytes(std::string("00") + "123456" "140324" "01" + c.temperature + "00");
    }
    const auto block = device.PollAdapter(0);
    ASSERT_EQ(device.LastResult().Code, 0) << device.LastResult().Text;
    ASSERT_TRUE(block);
    // Asserted before the indexing below, which would run past the end of a shorter list. An
    // absent temperature still takes its place as an empty value, so there are four in every case.
    ASSERT_EQ(block->Values.size(), 4u);
    EXPECT_EQ(block->Values[3].Value, c.value);
    // Status and time must be unaffected by the temperature byte, even when that byte yields no
    // value.
    EXPECT_EQ(block->Values[2].Value, TVariant(1));
    EXPECT_FALSE(block->Values[0].Value.IsEmpty());
  }
  // The device was given only a raw pointer; the unique_ptr still owns the port and closes its
  // lifetime after this detachment.
  device.SetPort(nullptr);
}

}  // namespace
