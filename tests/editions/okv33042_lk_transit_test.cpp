// The LK controller's transit exchanges, route command and external poll
// against the simulated controller: the request bytes they send (rate codes,
// time-out byte, buffer limits), how replies are decoded, short replies, and
// the route's opening wait added to the transaction's wait.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "adapters/series_adapter.h"
#include "common/hex_text.h"
#include "editions/okv33042_lk.h"
#include "editions/okv33042_lk_eprom.h"
#include "editions/okv33042_lk_transit.h"
#include "controller/routes.h"
#include "controller/sim_fixture.h"
#include "controller/value_codec.h"
#include "sim/sim_lk_archive.h"

namespace {

// Runs the device class against a simulated controller held by the bench. A test first puts a
// canned answer into the shared state, then calls a device method, and finally compares the
// recorded request and the decoded result with fixed values. The state is also what the simulated
// commands work from, so each access from the tests takes its Mutex. Google Test builds a new
// fixture for each test, so adapters, routes, faults and answers set in one do not reach the next.
class LKTransitSim : public ::testing::Test {
 protected:
  // Registering the archive commands yields the state through which the tests script replies and
  // read requests. The device's EPROM copy then gets the simulator's own serial number, so both
  // sides refer to the same controller.
  LKTransitSim() {
    state = sim::RegisterLKArchiveCommands(bench.sim);
    device().SetTimeOutMs(sim::kReplyTimeOutMs);
    device().Eprom()->SerialNumber = bench.sim.SerialNumber();
  }
  // UseOldTimeouts lives outside the fixture and would outlast it, so it is cleared here even when
  // a test ends early.
  ~LKTransitSim() override { UseOldTimeouts = false; }
  TOkv33042LK& device() { return bench.device; }
  TOkv33042LKEprom& e() { return *device().Eprom(); }
  // Gives the parameters of the latest request with this command code as hex text, without the
  // code itself. An empty result can mean no request or one without parameters, so tests that must
  // prove nothing was sent compare SentCount before and after.
  std::string LastSent(uint8_t code) {
    std::lock_guard lock(state->Mutex);
    const auto& sent = state->Received[code];
    return sent.empty() ? std::string() : hex::FromBytes(sent.back());
  }
  size_t SentCount(uint8_t code) {
    std::lock_guard lock(state->Mutex);
    return state->Received[code].size();
  }

  testsim::TSimBench<TOkv33042LK> bench;
  std::shared_ptr<sim::TSimArchiveState> state;
};

// A rate missing from the table gives index 0, the same as 115200, so the index alone cannot tell
// the two apart.
TEST(LKBaudRates, PositionInTheTable) {
  EXPECT_EQ(LKBaudRateIndex(115200), 0);
  EXPECT_EQ(LKBaudRateIndex(38400), 2);
  EXPECT_EQ(LKBaudRateIndex(9600), 5);
  EXPECT_EQ(LKBaudRateIndex(100), 13);
  EXPECT_EQ(LKBaudRateIndex(75), 0);
  EXPECT_EQ(LKBaudRateIndex(0), 0);
}

TEST_F(LKTransitSim, TransitRequestBytes) {
  struct Row {
    const char* Name;
    // The rates travel as table positions: 9600 becomes 05, 19200 becomes 04, and the unknown 75
    // becomes 00.
    int TxRate, RxRate;
    // These three share one byte. In the first row 1 * 64 + 2 + 1 * 4 = 70, sent as 46. In the
    // "unknown rate" row parity 7 keeps just its low two bits: 2 * 64 + 3 = 131, sent as 83.
    uint8_t Protocol, Parity, Interface;
    // Milliseconds, rounded up to a step the byte can hold. Up to 6350 it counts 50 ms steps: 125
    // gives 03, 6350 gives 7F. Beyond that the high bit marks whole seconds: 6400 becomes 7 s,
    // sent as 87, and 10000 becomes 8A.
    int Timeout;
    // With old time-outs the whole byte counts 50 ms steps and stops at its maximum: 1000 gives
    // 20, sent as 14, while 20000 would need 400 and is sent as FF.
    bool OldTimeouts;
    // The request keeps this between 1 and 249: 0 goes out as 01 and 300 as F9.
    int MaxBufSize;
    const char* Expected;  // parameters after "19"
  } rows[] = {
      // channel 02, rates, mode = interface * 64 + parity + protocol * 4, time-out, separator 0D, max, length, data
      {"seconds", 9600, 19200, 1, 2, 1, 10000, false, 64, "020504468A0D4002ABCD"},
      {"last 50 ms count", 9600, 9600, 0, 0, 0, 6350, false, 64, "020505007F0D4002ABCD"},
      {"between 6350 and 7000: the longer", 9600, 9600, 0, 0, 0, 6400, false, 64, "02050500870D4002ABCD"},
      {"between two 50 ms steps: the longer", 9600, 9600, 0, 0, 0, 125, false, 64, "02050500030D4002ABCD"},
      {"old time-outs", 9600, 9600, 0, 0, 0, 20000, true, 64, "02050500FF0D4002ABCD"},
      {"old time-outs short", 9600, 9600, 0, 0, 0, 1000, true, 64, "02050500140D4002ABCD"},
      {"unknown rate", 75, 115200, 0, 7, 2, 500, false, 64, "020000830A0D4002ABCD"},
      {"buffer 0", 9600, 9600, 0, 0, 0, 500, false, 0, "020505000A0D0102ABCD"},
      {"buffer 300", 9600, 9600, 0, 0, 0, 500, false, 300, "020505000A0DF902ABCD"},
  };
  {
    // The braces release the lock before the exchanges start, since LastSent takes the same Mutex.
    std::lock_guard lock(state->Mutex);
    // The high bit is set on purpose: the decoded Status must come out as 05, without it.
    state->TransitStatus = 0x85;
    state->TransitAnswer = "\x01\x02\x03";
  }
  for (const Row& r : rows) {
    UseOldTimeouts = r.OldTimeouts;
    TTransitCmdResult result;
    device().TransitExchange(2, r.TxRate, r.RxRate, r.Protocol, r.Parity, r.Interface, r.Timeout, 0x0D, r.MaxBufSize,
                             "\xAB\xCD", result);
    EXPECT_EQ(LastSent(0x19), r.Expected) << r.Name;
    EXPECT_EQ(result.Result.Code, 0) << r.Name << ": " << result.Result.Text;
    EXPECT_EQ(result.Status, 0x05) << r.Name;
    EXPECT_EQ(result.Data, "\x01\x02\x03") << r.Name;
  }
  UseOldTimeouts = false;
  EXPECT_EQ(device().ActionText, "Транзитная команда");
  // The device's own time-out must be unchanged after exchanges that carried quite different
  // transit time-outs.
  EXPECT_EQ(device().TimeOutMs(), sim::kReplyTimeOutMs);
}

TEST_F(LKTransitSim, TransitRepliesShortOfTheirLength) {
  {
    std::lock_guard lock(state->Mutex);
    state->TransitAnswer = std::string(5, 'x');
    state->CutReplies[0x19] = 4;  // transit status, length 5, two of the bytes
  }
  TTransitCmdResult result;
  device().TransitExchange(0, 9600, 9600, 0, 0, 0, 100, 0, 64, "?", result);
  // The length byte promises five bytes and two arrive, so the exchange fails and the partial data
  // is not handed out.
  EXPECT_EQ(result.Result.Code, 25);
  EXPECT_TRUE(result.Data.empty());
  {
    std::lock_guard lock(state->Mutex);
    state->CutReplies[0x19] = 1;  // status and transit status only: no data
  }
  device().TransitExchange(0, 9600, 9600, 0, 0, 0, 100, 0, 64, "?", result);
  // A reply that ends before the length byte counts as a success with no data, unlike one that
  // breaks off inside the data.
  EXPECT_EQ(result.Result.Code, 0);
  EXPECT_TRUE(result.Data.empty());
  // More than a length byte can say is not sent.
  const size_t before = SentCount(0x19);
  device().TransitExchange(0, 9600, 9600, 0, 0, 0, 100, 0, 64, std::string(256, 'x'), result);
  EXPECT_EQ(result.Result.Code, 10);
  EXPECT_EQ(SentCount(0x19), before);
}

TEST_F(LKTransitSim, ExtendedTransitThroughAnAdapter) {
  auto adapter = std::make_unique<TOkv33042SeriesAdapter>(&e());
  adapter->Timeout = 200;  // ten seconds: far beyond the late reply below
  e().Adapters.push_back(std::move(adapter));
  {
    std::lock_guard lock(state->Mutex);
    state->TransitAnswer = "OK";
  }
  TTransitCmdResult result;
  device().ExtendedTransitExchange(0, 255, result, "\x10\x20");
  // Adapter 00, the second argument 255 as FF, the length 02, then the two data bytes.
  EXPECT_EQ(LastSent(0x1A), "00FF021020");
  EXPECT_EQ(result.Result.Code, 0);
  EXPECT_EQ(result.Data, "OK");
  EXPECT_EQ(device().ActionText, "Расширенная транзитная команда");
  EXPECT_EQ(device().TimeOutMs(), sim::kReplyTimeOutMs);

  // The adapter's time-out is waited for on top of the device's, which
  // alone is too short for the late reply.
  device().SetTimeOutMs(300);
  device().Transactions = 1;
  sim::TSimFaults late;
  // The reply comes after 700 ms, later than the device's 300 ms but well inside 300 ms plus the
  // adapter's 200 * 50 ms. The fault stays set for the second call, which names adapter 5 and so
  // has just the 300 ms.
  late.LateReplyMs = 700;
  bench.sim.SetFaults(late);
  device().ExtendedTransitExchange(0, 255, result, "\x10");
  EXPECT_EQ(result.Result.Code, 0) << result.Result.Text;
  device().ExtendedTransitExchange(5, 255, result, "\x10");  // no such adapter: no extra time
  EXPECT_NE(result.Result.Code, 0);
}

TEST_F(LKTransitSim, RouteReplies) {
  struct Row {
    const char* Name;
    // Built with explicit lengths because a plain literal would end at its first zero byte. The
    // row names count the status byte too, so "three bytes" has two here.
    std::string Reply;  // data after the status
    bool Executed;
    // Frame and variant are filled in even when the route failed, as they tell where it stopped. A
    // reply of the wrong length leaves both alone, which the starting value -7 makes visible.
    int Frame, Variant;  // -7: left as they were
  } rows[] = {
      {"opened", std::string("\x00\x03\x01", 3), true, 3, 1},
      {"failed at a frame", std::string("\x01\x05\x02", 3), false, 5, 2},
      {"three bytes", std::string("\x00\x05", 2), false, -7, -7},
      {"five bytes", std::string("\x00\x05\x02\x09", 4), false, -7, -7},
  };
  for (const Row& r : rows) {
    {
      std::lock_guard lock(state->Mutex);
      state->RouteReply = r.Reply;
    }
    int frame = -7, variant = -7;
    EXPECT_EQ(device().ExecuteRoute(4, 255, 0, 2, frame, variant), r.Executed) << r.Name;
    // The last argument goes into the top two bits of the final byte: 2 * 64 = 128, sent as 80.
    EXPECT_EQ(LastSent(0x25), "04FF0080") << r.Name;
    EXPECT_EQ(frame, r.Frame) << r.Name;
    EXPECT_EQ(variant, r.Variant) << r.Name;
  }
  int frame = 0, variant = 0;
  device().ExecuteRoute(1, 2, 1, 0, frame, variant);
  EXPECT_EQ(LastSent(0x25), "01020100");
}

TEST_F(LKTransitSim, RouteOpeningWaitLengthensTheWait) {
  e().Routes = std::make_unique<TOkvRoutes>();
  TOkvRouteFrame connect;
  connect.Timeout = 100;  // 5 s, twice: ten seconds to open, far beyond the late reply below
  connect.Repeats = 2;
  // The variant refers to its connect frame by the index AddFrame returns, so the frame has to be
  // added first.
  const int index = e().Routes->Frames.AddFrame(connect);
  TOkvRouteWithVariants route;
  route.Variants.emplace_back();
  route.Variants.back().Connect = {index};
  e().Routes->Routes.push_back(route);
  // 100 steps of 50 ms, repeated twice: 100 * 50 * 2 = 10000 ms. Checked first, because the late
  // reply below proves nothing if the route has no opening wait.
  ASSERT_EQ(e().Routes->OpeningWaitTime(0), 10000);

  int frame = 0, variant = 0;
  // Done before the fault is set, so that the login does not have to get through with late
  // replies.
  ASSERT_TRUE(device().ExecuteRoute(0, 255, 0, 0, frame, variant));  // logs in first
  // The device's own wait alone is too short for the late reply.
  device().SetTimeOutMs(300);
  device().Transactions = 1;
  sim::TSimFaults late;
  late.LateReplyMs = 700;
  bench.sim.SetFaults(late);
  EXPECT_TRUE(device().ExecuteRoute(0, 255, 0, 0, frame, variant)) << device().LastResult().Text;
  EXPECT_EQ(device().TimeOutMs(), 300);
  e().Routes.reset();
  // Without routes there is no opening wait to add, so the same 700 ms reply is now too late. The
  // time-out must still read 300 after this failure.
  EXPECT_FALSE(device().ExecuteRoute(0, 255, 0, 0, frame, variant));
  EXPECT_EQ(device().TimeOutMs(), 300);
}

TEST_F(LKTransitSim, ExternalPollDecodesWithTheAdapter) {
  auto adapter = std::make_unique<TOkv33042SeriesAdapter>(&e());
  // Parameter "a" takes two bytes from offset 0 and "b" one byte from offset 2.
  TParametersAdapter::AddParameter("a", "A", 0, 1, 0, 2, 0, 1, 0, 0, 0, var_type::Int64, 1, 0, adapter->Parameters[0]);
  TParametersAdapter::AddParameter("b", "B", 0, 1, 2, 1, 0, 1, 0, 0, 0, var_type::Int64, 1, 0, adapter->Parameters[1]);
  adapter->ParamCount = 2;
  adapter->Attributes.Caption = "Счетчик";
  e().Adapters.push_back(std::move(adapter));
  {
    std::lock_guard lock(state->Mutex);
    // The offsets count from the second byte: 34 12 is read low byte first as 0x1234, and 07 is
    // the value of "b".
    state->PollAnswer = std::string("\x00\x34\x12\x07\x00", 5);  // the adapter status last
  }
  std::vector<std::string> details;
  device().OnDetailedInfo = [&details](const TCustomDevice*, TDeviceDetailMode mode, const std::string& text, int) {
    if (mode == dmStart) details.push_back(text);
  };
  std::vector<std::string> actions;
  device().OnAction = [&actions](TCustomDevice*, uint8_t, const std::string& text, int, uint8_t) {
    actions.push_back(text);
  };
  // 64 hex digits stand for 32 bytes of AA. Upper case matters, as LastSent is compared with this
  // same text.
  const std::string record(64, 'A');
  auto block = device().PollExternalDevice(0, record);
  ASSERT_TRUE(block) << device().LastResult().Text;
  EXPECT_EQ(LastSent(0x2D), record);
  EXPECT_EQ(static_cast<int64_t>(block->Values[0].Value.AsNumber()), 0x1234);
  EXPECT_EQ(static_cast<int64_t>(block->Values[1].Value.AsNumber()), 7);
  EXPECT_NE(std::find(details.begin(), details.end(), "Опрос прибора #0 (Счетчик)"), details.end());
  // Comparing the whole list also proves that the poll reports its action just once.
  EXPECT_EQ(actions, std::vector<std::string>{"Опрос внешнего устройства"});

  // No adapter there: the poll goes out, nothing is decoded.
  EXPECT_EQ(device().PollExternalDevice(3, record), nullptr);
  EXPECT_NE(std::find(details.begin(), details.end(), "Опрос прибора #3 ()"), details.end());
  // A request that is not hex text never reaches the command.
  const size_t before = SentCount(0x2D);
  EXPECT_EQ(device().PollExternalDevice(0, "12!\r\n"), nullptr);
  EXPECT_EQ(device().LastResult().Code, 10);
  EXPECT_EQ(SentCount(0x2D), before);
}

}  // namespace
