// The transit port against the simulated controller over a pseudo-terminal:
// the 7-bit parity emulation on the way out and back, the command each
// setting combination sends, routes opened before the first exchange (and
// tried again after a failure), the controller's own time-out and framing
// given back after every exchange, the settings section of the ini file, and
// an engine that runs its transactions through the port.
#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <string>
#include <vector>

#include "common/hex_text.h"
#include "common/ini_document.h"
#include "editions/okv33042_lkx.h"
#include "editions/transit_port.h"
#include "controller/sim_fixture.h"
#include "link/serial_port.h"
#include "sim/sim_binary_framing.h"
#include "sim/sim_lk_archive.h"
#include "sim/sim_lkx_commands.h"

namespace {

constexpr uint8_t P(TParitys p) { return static_cast<uint8_t>(p); }

// A controller on a pseudo-terminal to the simulator and a transit port
// through it, with a link that records what the port tells.
class TransitSim : public ::testing::Test {
 protected:
  TransitSim() {
    archive = sim::RegisterLKArchiveCommands(bench.sim);
    transit.Settings.DeviceProtocol = 0;  // the simulator speaks ASCII unless a test says otherwise
    link.OnSendData = [this](const std::string& d) { sent.push_back(d); };
    link.OnReceiveData = [this](const std::string& d) { received.push_back(d); };
    link.SetPort(&transit);
    SetAnswer("\x01\x02");
  }

  void SetAnswer(const std::string& answer, uint8_t status = 0) {
    std::lock_guard lock(archive->Mutex);
    archive->TransitStatus = status;
    archive->TransitAnswer = answer;
  }
  void SetRouteReply(const std::string& reply) {
    std::lock_guard lock(archive->Mutex);
    archive->RouteReply = reply;
  }
  // Requests of one command code as hex (code first), in order.
  std::vector<std::string> Requests(uint8_t code) const {
    std::vector<std::string> out;
    for (const sim::TSimRequest& r : bench.sim.Requests())
      if (r.Code() == code) out.push_back(r.CommandHex);
    return out;
  }
  TOkv33042LKX& device() { return bench.device; }

  testsim::TSimBench<TOkv33042LKX> bench;
  std::shared_ptr<sim::TSimArchiveState> archive;
  TTransitPort transit{&bench.device};
  TPortLink link;
  std::vector<std::string> sent, received;
};

// ------------------------------------------------------------ parity

TEST(TransitParity, SevenBitBytesGetTheParityTheyAsk) {
  for (int b = 0; b < 128; ++b) {
    const auto byte = static_cast<uint8_t>(b);
    const auto odd = TTransitPort::AddParityBit(byte, P(TParitys::Odd));
    const auto even = TTransitPort::AddParityBit(byte, P(TParitys::Even));
    EXPECT_EQ(odd & 0x7F, b);
    EXPECT_EQ(even & 0x7F, b);
    EXPECT_EQ(std::popcount(odd) % 2, 1) << b;
    EXPECT_EQ(std::popcount(even) % 2, 0) << b;
    EXPECT_EQ(TTransitPort::AddParityBit(byte, P(TParitys::Mark)), b | 0x80);
    EXPECT_EQ(TTransitPort::AddParityBit(byte, P(TParitys::Space)), b);
    EXPECT_EQ(TTransitPort::AddParityBit(byte, P(TParitys::None)), b);
  }
}

TEST_F(TransitSim, ParityOnTheWayOutAndBack) {
  struct Row {
    const char* Name;
    int DataBits;
    TParitys Parity;
    uint8_t Out, Wire;       // the byte given to Send and the byte the controller gets
    uint8_t Mode;            // the mode byte: interval 1 * 4 + the parity passed on
    uint8_t Answer, Delivered;
  } rows[] = {
      {"7E three ones", 7, TParitys::Even, 0x31, 0xB1, 0x04, 0xB1, 0x31},
      {"7E two ones", 7, TParitys::Even, 0x30, 0x30, 0x04, 0x30, 0x30},
      {"7O three ones", 7, TParitys::Odd, 0x31, 0x31, 0x04, 0xB1, 0x31},
      {"7O two ones", 7, TParitys::Odd, 0x30, 0xB0, 0x04, 0xB0, 0x30},
      {"7M", 7, TParitys::Mark, 0x31, 0xB1, 0x04, 0xB1, 0x31},
      {"7S", 7, TParitys::Space, 0x31, 0x31, 0x04, 0xB1, 0x31},
      {"7N", 7, TParitys::None, 0x31, 0x31, 0x04, 0xB1, 0x31},
      // Bit 7 from the caller is the parity position, not data.
      {"7E bit 7 given, two ones", 7, TParitys::Even, 0xB3, 0x33, 0x04, 0x33, 0x33},
      {"7S bit 7 given", 7, TParitys::Space, 0xB1, 0x31, 0x04, 0x31, 0x31},
      {"7N bit 7 given", 7, TParitys::None, 0xB1, 0xB1, 0x04, 0x31, 0x31},
      // Eight data bits: the controller makes the parity.
      {"8E", 8, TParitys::Even, 0x31, 0x31, 0x06, 0xB1, 0xB1},
      {"8O", 8, TParitys::Odd, 0x31, 0x31, 0x05, 0xB1, 0xB1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    transit.DataBits = r.DataBits;
    transit.Parity = P(r.Parity);
    SetAnswer(std::string(1, static_cast<char>(r.Answer)));
    sent.clear();
    received.clear();
    const std::string out(1, static_cast<char>(r.Out));
    transit.Send(out);
    ASSERT_EQ(transit.Result.Result.Code, 0) << transit.Result.Result.Text;
    // The links see the request as given, before any rewriting.
    EXPECT_EQ(sent, std::vector<std::string>{out});
    // channel 01, rates 9600 (05 05), mode, time-out 500 ms (0A), no separator, 249, one byte
    EXPECT_EQ(Requests(0x19).back(), "19010505" + hex::Byte(r.Mode) + "0AFFF901" + hex::Byte(r.Wire));
    EXPECT_EQ(received, std::vector<std::string>{std::string(1, static_cast<char>(r.Delivered))});
    EXPECT_EQ(transit.Result.Data, received.at(0));
  }
}

TEST_F(TransitSim, EmptyOrFailedExchangeDeliversNothing) {
  SetAnswer("", 0x85);
  transit.Send("AT\r");
  EXPECT_EQ(sent, std::vector<std::string>{"AT\r"});
  EXPECT_TRUE(received.empty());
  EXPECT_EQ(transit.Result.Result.Code, 0);
  EXPECT_EQ(transit.Result.Status, 0x05);

  // The controller refuses the command: its result stays in both places.
  SetAnswer("late");
  auto faults = bench.sim.Faults();
  faults.Status = 0x02;
  bench.sim.SetFaults(faults);
  transit.Send("AT\r");
  EXPECT_EQ(sent.size(), 2u);
  EXPECT_TRUE(received.empty());
  EXPECT_NE(transit.Result.Result.Code, 0);
  EXPECT_EQ(transit.Result.Result, device().LastResult());
  EXPECT_EQ(transit.CarrierResult(), device().LastResult());
}

// ------------------------------------------------------------ command variants

TEST(TransitVariants, EachSettingCombinationSendsItsCommand) {
  struct Row {
    const char* Name;
    bool UseLK, UseLKX, ExtRoute, LKXSim;
    const char* Expected;  // the request as hex
  } rows[] = {
      // channel, base speed codes of 9600, parity, 500 ms / 50, separator, 249, length, data
      {"base", false, false, false, false, "19010303000AFFF90141"},
      {"base ignores ExtRoute", false, false, true, false, "19010303000AFFF90141"},
      // LK speed codes, mode = interface 1 * 64 + interval 1 * 4
      {"LK", true, false, false, false, "19010505440AFFF90141"},
      {"LK extended", true, false, true, false, "1A02FF0141"},
      {"LKX", false, true, false, true, "19010505440AFFF90141"},
      {"LKX extended", true, true, true, true, "1A0200FF0141"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    testsim::TSimBench<TOkv33042LKX> bench;
    auto archive = sim::RegisterLKArchiveCommands(bench.sim);
    std::shared_ptr<sim::TSimLKXState> lkx;
    if (r.LKXSim) {
      lkx = sim::RegisterLKXCommands(bench.sim);
      std::lock_guard lock(lkx->Mutex);
      lkx->TransitAnswer = "ok";
    }
    {
      std::lock_guard lock(archive->Mutex);
      archive->TransitAnswer = "ok";
    }
    auto transit = TTransitPort::CreateWithDevice(&bench.device);
    transit->Settings.DeviceProtocol = 0;
    transit->Settings.UseLK = r.UseLK;
    transit->Settings.UseLKX = r.UseLKX;
    transit->Settings.ExtRoute = r.ExtRoute;
    transit->Settings.RouteAdapterNum = 3;
    transit->Settings.InterfaceType = 1;
    transit->Send("A");
    EXPECT_EQ(transit->Result.Result.Code, 0) << transit->Result.Result.Text;
    EXPECT_EQ(transit->Result.Data, "ok");
    const auto requests = bench.sim.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].CommandHex, r.Expected);
  }
}

// ------------------------------------------------------------ routes

TEST_F(TransitSim, FailedRouteIsTriedAgainOnEverySend) {
  transit.Settings.UseRoute = true;
  transit.Settings.RouteAdapterNum = 3;
  transit.Settings.InterfaceType = 1;
  SetRouteReply(std::string("\x01\x05\x02", 3));  // not opened, frame 5, variant 2 reached
  for (int i = 1; i <= 2; ++i) {
    transit.Send("A");
    EXPECT_EQ(Requests(0x25).size(), static_cast<size_t>(i));
    EXPECT_FALSE(transit.RouteOpened);
    EXPECT_EQ(transit.Result.Result, (TResultCode{1, "ошибка открытия маршрута (фрейм: 7, вариант: 2)"}));
    EXPECT_EQ(device().LastResult(), transit.Result.Result);
  }
  EXPECT_TRUE(Requests(0x19).empty());
  EXPECT_TRUE(received.empty());
  EXPECT_EQ(sent.size(), 2u);  // the links still saw every request

  // Route 2, variant 255, open, interface as the coprocessor field.
  EXPECT_EQ(Requests(0x25).back(), "2502FF0040");
  SetRouteReply(std::string(3, '\0'));
  transit.Send("A");
  transit.Send("B");
  EXPECT_TRUE(transit.RouteOpened);
  EXPECT_EQ(Requests(0x25).size(), 3u);  // opened once, kept across sends
  EXPECT_EQ(Requests(0x19).size(), 2u);
  EXPECT_EQ(received.size(), 2u);

  // Closing the port closes the route first.
  transit.SetActive(false);
  EXPECT_EQ(Requests(0x25).back(), "2502FF0140");
  EXPECT_FALSE(transit.RouteOpened);
  EXPECT_FALSE(transit.Active());
  EXPECT_FALSE(bench.port.Active());
  transit.SetActive(true);
  EXPECT_TRUE(bench.port.Active());
  EXPECT_TRUE(transit.Active());
}

TEST_F(TransitSim, RouteThatCannotBeClosedStaysOpen) {
  transit.Settings.UseRoute = true;
  transit.Settings.RouteAdapterNum = 1;
  transit.Send("A");
  ASSERT_TRUE(transit.RouteOpened);
  SetRouteReply(std::string("\x01\x00\x04", 3));
  transit.SetActive(false);
  EXPECT_TRUE(transit.RouteOpened);
  EXPECT_EQ(device().LastResult(), (TResultCode{1, "ошибка закрытия маршрута (фрейм: 2, вариант: 4)"}));
  EXPECT_FALSE(bench.port.Active());
}

TEST_F(TransitSim, SilentControllerLeavesItsOwnResult) {
  device().Transactions = 1;
  transit.Settings.UseRoute = true;
  transit.Settings.RouteAdapterNum = 1;
  auto faults = bench.sim.Faults();
  faults.Silent = true;
  bench.sim.SetFaults(faults);
  transit.Send("A");
  EXPECT_FALSE(transit.RouteOpened);
  EXPECT_EQ(transit.Result.Result.Code, 2);
  EXPECT_EQ(device().LastResult().Code, 2);
  EXPECT_TRUE(received.empty());
}

TEST_F(TransitSim, ExtendedTransitOpensNoRoute) {
  transit.Settings.UseRoute = true;
  transit.Settings.ExtRoute = true;
  transit.Settings.RouteAdapterNum = 1;
  transit.Send("A");
  EXPECT_TRUE(Requests(0x25).empty());
  EXPECT_EQ(Requests(0x1A), std::vector<std::string>{"1A00FF0141"});
  EXPECT_EQ(received.size(), 1u);
}

TEST(TransitRoutes, LKXRouteNumbersAreTwoBytes) {
  testsim::TSimBench<TOkv33042LKX> bench;
  auto archive = sim::RegisterLKArchiveCommands(bench.sim);
  auto lkx = sim::RegisterLKXCommands(bench.sim);
  {
    std::lock_guard lock(lkx->Mutex);
    lkx->RouteAnswer = std::string(3, '\0');
  }
  TTransitPort transit(&bench.device);
  transit.Settings.DeviceProtocol = 0;
  transit.Settings.UseLKX = true;
  transit.Settings.UseRoute = true;
  transit.Settings.RouteAdapterNum = 300;
  transit.Send("A");
  EXPECT_TRUE(transit.RouteOpened);
  transit.SetActive(false);
  std::vector<std::string> routes;
  for (const auto& r : bench.sim.Requests())
    if (r.Code() == 0x25) routes.push_back(r.CommandHex);
  EXPECT_EQ(routes, (std::vector<std::string>{"252B01FF0000", "252B01FF0100"}));
  EXPECT_FALSE(transit.RouteOpened);
}

// ------------------------------------------------------------ the borrowed controller

TEST_F(TransitSim, ControllerGetsItsOwnTimeOutAndFramingBack) {
  struct Row {
    const char* Name;
    bool OwnBinary;
    int TransitProtocol;  // also the simulator's framing: the exchange only works in it
    bool RouteFails;
  } rows[] = {
      {"binary controller, ASCII transit", true, 0, false},
      {"ASCII controller, binary transit", false, 1, false},
      {"route refused", true, 0, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    bench.sim.SetFraming(r.TransitProtocol == 1 ? std::unique_ptr<sim::TSimFraming>(new sim::TSimBinaryFraming())
                                                : std::make_unique<sim::TSimAsciiFraming>());
    device().SetBinaryProtocol(r.OwnBinary);
    device().SetTimeOutMs(3000);
    transit.Settings.DeviceProtocol = r.TransitProtocol;
    transit.Settings.DeviceTimeOut = 1;
    transit.Settings.UseRoute = r.RouteFails;
    transit.Settings.RouteAdapterNum = 1;
    transit.RouteOpened = false;
    SetRouteReply(r.RouteFails ? std::string("\x01\x00\x00", 3) : std::string(3, '\0'));
    transit.Send("A");
    EXPECT_EQ(transit.Result.Result.Code, r.RouteFails ? 1 : 0) << transit.Result.Result.Text;
    // The exchange waited one second plus the meter's 500 ms; the route one second.
    EXPECT_EQ(device().WaitTime(), r.RouteFails ? 1000 : 1500);
    EXPECT_EQ(device().BinaryProtocol(), r.OwnBinary);
    EXPECT_EQ(device().TimeOutMs(), 3000);
  }
}

TEST_F(TransitSim, RouteIsClosedWithTheTransitSettings) {
  device().SetBinaryProtocol(true);  // the simulator speaks ASCII: only the transit framing gets through
  device().SetTimeOutMs(3000);
  transit.Settings.UseRoute = true;
  transit.Settings.RouteAdapterNum = 1;
  transit.Send("A");
  ASSERT_TRUE(transit.RouteOpened);
  transit.SetActive(false);
  EXPECT_FALSE(transit.RouteOpened);
  EXPECT_EQ(device().LastResult().Code, 0);
  EXPECT_TRUE(device().BinaryProtocol());
  EXPECT_EQ(device().TimeOutMs(), 3000);
}

// ------------------------------------------------------------ construction and settings

TEST(TransitPortSettings, DefaultsAndConstructors) {
  TTransitPortSettings s;
  EXPECT_EQ(s.DeviceAddress, 255);
  EXPECT_EQ(s.Channel, 1);
  EXPECT_EQ(s.TimeOut, 500);
  EXPECT_EQ(s.MaxBufSize, 249);
  EXPECT_EQ(s.DeviceProtocol, 1);
  EXPECT_EQ(s.RouteAdapterNum, -1);
  EXPECT_FALSE(s.UseLK);
  s.SetBaudRate(4800);
  EXPECT_EQ(s.TxBaudRate, 4800);
  EXPECT_EQ(s.RxBaudRate, 4800);

  auto own = TTransitPort::Create();
  ASSERT_NE(own->Device(), nullptr);
  EXPECT_TRUE(own->OwnsDevice());
  EXPECT_EQ(own->Device()->DeviceId(), 255);
  EXPECT_EQ(own->Device()->Transactions, 1);
  EXPECT_TRUE(own->Settings.UseLK);
  EXPECT_FALSE(own->Active());  // its controller has no port yet
  EXPECT_EQ(own->DataBits, 8);
  EXPECT_EQ(own->Parity, 0);

  TOkv33042LKX device;
  auto lent = TTransitPort::CreateWithDevice(&device);
  EXPECT_EQ(lent->Device(), &device);
  EXPECT_FALSE(lent->OwnsDevice());
  EXPECT_TRUE(lent->Settings.UseLK);
  EXPECT_FALSE(lent->RouteOpened);
}

TEST(TransitPortSettings, IniRoundTripKeepsMissingKeys) {
  TTransitPortSettings s;
  s.DeviceAddress = 7;
  s.Channel = 2;
  s.TxBaudRate = 19200;
  s.RxBaudRate = 4800;
  s.Protocol = 3;
  s.TimeOut = 2500;
  s.Separator = 13;
  s.MaxBufSize = 100;
  s.DeviceTimeOut = 9;
  s.DeviceProtocol = 0;
  s.InterfaceType = 2;
  s.UseLK = true;
  s.UseRoute = true;
  s.RouteAdapterNum = 12;
  s.ByteInterval = 5;
  s.ExtRoute = true;
  s.UseLKX = true;

  IniDocument ini;
  ini.Parse("[OTHER]\r\nA=1\r\n[TRANSIT_SETTINGS]\r\nUNKNOWN=x\r\n");
  s.SaveToIni(ini);
  const std::vector<std::string> keys = ini.Keys("TRANSIT_SETTINGS");
  EXPECT_EQ(keys, (std::vector<std::string>{
                      "UNKNOWN", "TRANSIT_CHANNEL", "TRANSIT_TX_RATE", "TRANSIT_RX_RATE", "TRANSIT_PROTOCOL",
                      "TRANSIT_TIMEOUT", "TRANSIT_SEPARATOR", "TRANSIT_MAXBUFSIZE", "TRANSIT_OKVADDRESS",
                      "TRANSIT_OKVPROTOCOL", "TRANSIT_LKINTERFACETYPE", "TRANSIT_USE_LK", "TRANSIT_USE_ROUTE",
                      "TRANSIT_ROUTE_ADPTER_NUM", "TRANSIT_BYTE_INTERVAL", "EXT_ROUTE", "TRANSIT_USE_LKX"}));
  EXPECT_EQ(ini.ReadString("TRANSIT_SETTINGS", "TRANSIT_USE_LK"), "1");
  EXPECT_EQ(ini.ReadString("TRANSIT_SETTINGS", "TRANSIT_ROUTE_ADPTER_NUM"), "12");
  EXPECT_EQ(ini.ReadString("OTHER", "A"), "1");

  // Through the text and back: every saved field returns; the controller
  // time-out is not saved and keeps what the object held.
  IniDocument reread;
  reread.Parse(ini.Serialize());
  TTransitPortSettings back;
  back.LoadFromIni(reread);
  TTransitPortSettings expected = s;
  expected.DeviceTimeOut = back.DeviceTimeOut;
  EXPECT_EQ(back, expected);
  EXPECT_EQ(back.DeviceTimeOut, 1);

  // A section without some keys, or with values that are not numbers, keeps
  // what was there.
  IniDocument partial;
  partial.Parse("[transit_settings]\r\nTRANSIT_CHANNEL=3\r\nTRANSIT_SEPARATOR=none\r\nEXT_ROUTE=0\r\n");
  TTransitPortSettings kept = s;
  kept.LoadFromIni(partial);
  TTransitPortSettings want = s;
  want.Channel = 3;
  want.ExtRoute = false;
  EXPECT_EQ(kept, want);
  EXPECT_EQ(kept.TimeOut, 2500);

  IniDocument empty;
  TTransitPortSettings untouched = s;
  untouched.LoadFromIni(empty);
  EXPECT_EQ(untouched, s);
}

// ------------------------------------------------------------ an engine over the port

// A meter's engine as a script emulator would run it: the command text goes
// out as it is, and an answer is complete at its line end.
class TLineMeter : public TDevice {
 public:
  ~TLineMeter() override { SetPort(nullptr); }
  void ReadBlock(int, int, std::string&, uint8_t) override {}
  void WriteBlock(int, const std::string&, uint8_t, int) override {}
  void MakeCommand(const std::string& Command, std::string& Frame) override { Frame = Command; }
  void MakeData(const std::string& Buffer, std::string& Data) override { Data = Buffer; }
  void CheckReceivedData(std::string& Buffer) override {
    if (!Buffer.empty() && Buffer.back() == '\n') SetLastResult(TResultCode{0, ""});
  }
};

class TransitEngine : public TransitSim {
 protected:
  TransitEngine() {
    meter.SetPort(&transit);
    meter.SetTimeOutMs(60000);  // a waited reply would show as a hanging test
  }
  TLineMeter meter;
};

TEST_F(TransitEngine, TransactionCompletesWithTheDeliveredReply) {
  SetAnswer("+CSQ: 17,0\r\n");
  meter.Execute("AT+CSQ\r", 1, 3);
  EXPECT_EQ(meter.LastResult().Code, 0) << meter.LastResult().Text;
  EXPECT_EQ(meter.ReplyData(), "+CSQ: 17,0\r\n");
  EXPECT_EQ(Requests(0x19).size(), 1u);
  EXPECT_EQ(meter.LastAttempt(), 0);
  EXPECT_FALSE(meter.Busy());
}

TEST_F(TransitEngine, IncompleteReplyIsAskedAgainThenNoAnswer) {
  SetAnswer("+CSQ: 17");  // never complete
  meter.Execute("AT+CSQ\r", 1, 3);
  EXPECT_EQ(Requests(0x19).size(), 3u);  // one exchange per attempt
  EXPECT_EQ(meter.LastResult().Code, 2);
  EXPECT_EQ(meter.LastResult().Text.rfind("транзит: ", 0), 0u) << meter.LastResult().Text;
}

TEST_F(TransitEngine, RefusedRouteEndsTheTransactionWithItsText) {
  transit.Settings.UseRoute = true;
  transit.Settings.RouteAdapterNum = 1;
  SetRouteReply(std::string("\x01\x01\x03", 3));
  meter.Execute("AT\r", 1, 3);
  EXPECT_EQ(Requests(0x25).size(), 1u);  // the carrier's failure ends it at once
  EXPECT_TRUE(Requests(0x19).empty());
  EXPECT_EQ(meter.LastResult(), (TResultCode{1, "транзит: ошибка открытия маршрута (фрейм: 3, вариант: 3)"}));
}

}  // namespace
