// The transaction engine on the socket port against the simulated controller:
// TCP, UDP, through the relay and behind the password prompt, all on loopback
// with ports the system picks.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "controller/sim_fixture.h"
#include "link/port_advice.h"
#include "link/socket_port.h"

using namespace testsim;

namespace {

template <class Condition>
bool WaitUntil(Condition condition, int ms = 20000) {  // the bound only ends a failing test
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// A device on a socket port; the port is opened by the test.
struct TSocketBench {
  TSocketBench() {
    device.SetPort(&port);
    device.SetDeviceId(1);
    device.SetTimeOutMs(sim::kReplyTimeOutMs);
    device.Transactions = 2;
  }
  ~TSocketBench() {
    device.SetPort(nullptr);
    port.Close();
  }
  int Open(const std::string& name) {
    port.Settings().SetPortName(name);
    return port.Open();
  }
  // The reader has passed any password exchange and receives the device's bytes.
  bool ReaderReceiving() { return WaitUntil([&] { return port.ReaderStep() >= 5; }); }

  TLoopbackSocketPort port;
  TTestOkv device;
};

std::string Loopback(int port) { return "127.0.0.1:" + std::to_string(port); }

// Version, then a memory round trip: the engine's whole exchange works on the channel.
void ExpectWorkingExchange(sim::TOkvSimulator& sim, TSocketBench& b, const std::string& what) {
  sim.SetVersionText("24.10b");
  b.device.Execute("0A", 1, 2);
  EXPECT_EQ(b.device.LastResult(), (TResultCode{0, "OK"})) << what;
  EXPECT_EQ(b.device.ReplyText(), "00" + hex::FromBytes("24.10b")) << what;
  const std::string bytes = "0102A0FF";
  b.device.WriteBlock(0x100, bytes, 1, 4);
  EXPECT_EQ(b.device.LastResult().Code, 0) << what;
  std::string back;
  b.device.ReadBlock(0x100, 4, back, 1);
  EXPECT_EQ(back, bytes) << what;
  EXPECT_EQ(sim.ReadMemory(sim::TSimMemory::Config, 0x100, 4), std::string("\x01\x02\xA0\xFF", 4)) << what;
}

TEST(SimSocket, TransactionsRunOverTcpAndUdp) {
  struct Case {
    const char* what;
    bool udp;
    const char* prefix;
  };
  for (const Case& c : {Case{"tcp, no prefix", false, ""}, Case{"tcp prefix", false, "TCP:\\\\"},
                        Case{"udp prefix", true, "udp:\\\\"}}) {
    sim::TOkvSimulator sim;
    const int port = c.udp ? sim.StartUdp() : sim.StartTcp();
    TSocketBench b;
    ASSERT_NE(b.Open(c.prefix + Loopback(port)), -1) << c.what << ": " << b.port.LastErrorText();
    ExpectWorkingExchange(sim, b, c.what);
    EXPECT_EQ(sim.Requests().size(), 3u) << c.what;
  }
}

TEST(SimSocket, UdpAnswersWhoeverSentLast) {
  sim::TOkvSimulator sim;
  const int port = sim.StartUdp();
  TSocketBench first;
  TSocketBench second;
  ASSERT_NE(first.Open("udp:\\\\" + Loopback(port)), -1) << first.port.LastErrorText();
  ASSERT_NE(second.Open("udp:\\\\" + Loopback(port)), -1) << second.port.LastErrorText();
  for (TSocketBench* b : {&first, &second, &first}) {
    b->device.Execute("0A", 1, 1);
    EXPECT_EQ(b->device.LastResult().Code, 0);
  }
  EXPECT_EQ(sim.Requests().size(), 3u);
}

TEST(SimSocket, RelayConnectsTheNumberedDevice) {
  sim::TOkvSimulator sim;
  sim.SetRelayGreeting("HELLO RELAY\n");  // the longest greeting the port takes in one piece
  const int relay = sim.StartRelay(123);
  TSocketBench b;
  b.port.SetRelayPort(relay);
  b.port.UseProxy = true;
  ASSERT_NE(b.Open("127.0.0.1:123"), -1) << b.port.LastErrorText();
  EXPECT_EQ(sim.RelayRequests(), std::vector<std::string>{"OPEN 0000123"});
  ExpectWorkingExchange(sim, b, "relay");
}

TEST(SimSocket, RelayRefusesAnotherNumberAndTheNextRightOneStillConnects) {
  sim::TOkvSimulator sim;
  const int relay = sim.StartRelay(123);
  {
    TSocketBench b;
    b.port.SetRelayPort(relay);
    b.port.ConnectTimeOut = 2000;
    b.port.UseProxy = true;
    EXPECT_EQ(b.Open("127.0.0.1:9123"), -1);
    EXPECT_FALSE(b.port.Active());
    EXPECT_NE(b.port.LastErrorText().find("не соединил с устройством 9123"), std::string::npos)
        << b.port.LastErrorText();
  }
  EXPECT_EQ(sim.RelayRequests(), std::vector<std::string>{"OPEN 0009123"});
  EXPECT_TRUE(sim.Requests().empty());

  TSocketBench b;
  b.port.SetRelayPort(relay);
  b.port.UseProxy = true;
  ASSERT_NE(b.Open("127.0.0.1:0000123"), -1) << b.port.LastErrorText();
  b.device.Execute("0A", 1, 1);
  EXPECT_EQ(b.device.LastResult().Code, 0);
}

TEST(SimSocket, PasswordPromptAnsweredBeforeTheFirstRequest) {
  struct Case {
    const char* what;
    bool relay;
  };
  for (const Case& c : {Case{"direct", false}, Case{"behind the relay", true}}) {
    sim::TOkvSimulator sim;
    sim.SetLinkGreeting("Password: ", "kx-2291");
    const int port = c.relay ? sim.StartRelay(7) : sim.StartTcp();
    TSocketBench b;
    b.port.Password = "kx-2291";
    b.port.SetRelayPort(port);
    b.port.UseProxy = c.relay;
    ASSERT_NE(b.Open(c.relay ? "127.0.0.1:7" : Loopback(port)), -1) << c.what << ": " << b.port.LastErrorText();
    ASSERT_TRUE(b.ReaderReceiving()) << c.what;
    EXPECT_EQ(sim.LinkPasswordsAccepted(), 1) << c.what;
    // The prompt and the device's acceptance stay with the port: every reply is the request's own.
    ExpectWorkingExchange(sim, b, c.what);
    EXPECT_EQ(sim.Requests().size(), 3u) << c.what;
  }
}

TEST(SimSocket, FirstRequestRightAfterOpenWaitsForThePasswordExchange) {
  sim::TOkvSimulator sim;
  sim.SetLinkGreeting("Password: ", "kx-2291");
  const int port = sim.StartTcp();
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    TSocketBench b;
    b.port.Password = "kx-2291";
    ASSERT_NE(b.Open(Loopback(port)), -1) << b.port.LastErrorText();
    // No waiting for the reader here: the program sends its first request at once.
    ExpectWorkingExchange(sim, b, "at once");
  }
  EXPECT_EQ(sim.LinkPasswordsAccepted(), 5);
  EXPECT_EQ(sim.LinkPasswordsRefused(), 0);
}

TEST(SimSocket, WrongPasswordClosesTheChannelAndNoRequestGetsThrough) {
  sim::TOkvSimulator sim;
  sim.SetLinkGreeting("Password: ", "kx-2291");
  const int port = sim.StartTcp();
  TSocketBench b;
  b.port.Password = "kx-2290";
  ASSERT_NE(b.Open(Loopback(port)), -1) << b.port.LastErrorText();
  EXPECT_TRUE(WaitUntil([&] { return sim.LinkPasswordsRefused() == 1; }));
  EXPECT_TRUE(WaitUntil([&] { return !b.port.Active(); })) << "the port closes when the device hangs up";
  // Nothing can be sent: the transaction finds no answer (or the broken
  // channel, when the port's last word arrives while it waits).
  b.device.Execute("0A", 1, 1);
  const int code = b.device.LastResult().Code;
  EXPECT_TRUE(code == 2 || code == 26) << code << " " << b.device.LastResult().Text;
  EXPECT_TRUE(sim.Requests().empty());
  EXPECT_EQ(sim.LinkPasswordsAccepted(), 0);
}

// A command on a port that has closed, because the controller's side dropped
// the connection or the user closed it, says so at once: nothing is sent and
// nothing is waited for.
TEST(SimSocket, ACommandOnAClosedPortSaysSoAtOnce) {
  for (const bool dropped : {true, false}) {
    SCOPED_TRACE(dropped ? "dropped by the peer" : "closed by the user");
    sim::TOkvSimulator sim;
    const int port = sim.StartTcp();
    TSocketBench b;
    ASSERT_NE(b.Open(Loopback(port)), -1) << b.port.LastErrorText();
    ASSERT_TRUE(b.ReaderReceiving());
    b.device.Execute("0A", 1, 1);
    ASSERT_EQ(b.device.LastResult().Code, 0);
    if (dropped)
      sim.CloseChannel();
    else
      b.port.Close();
    ASSERT_TRUE(WaitUntil([&] { return !b.port.Active(); }));
    sim.ClearRequests();
    // Any wait for a reply is a fault; it ends at its first slice.
    int waits = 0;
    b.device.ExternalWaitProc2 = [&](TCustomDevice*, const TExtWaitProcParams&) {
      ++waits;
      b.device.Abort();
    };
    b.device.SetTimeOutMs(60000);
    b.device.Execute("0A", 1, 3);
    EXPECT_EQ(waits, 0);
    EXPECT_EQ(b.device.LastResult().Code, 26);
    EXPECT_EQ(b.device.LastResult().Text,
              std::string("ошибка канала передачи данных: порт закрыт. Откройте порт: ") + kOpenPortAdvice + ".");
    EXPECT_TRUE(sim.Requests().empty());
  }
}

}  // namespace
