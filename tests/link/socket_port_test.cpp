// The socket port on loopback: choosing serial or network by name, TCP and UDP
// exchange, the relay handshake, the password greeting, the end of the channel,
// closing and handing the socket over.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "common/debug_log.h"
#include "link/socket_port.h"
#include "link/socket_test_server.h"
#include "link/thread_count.h"

using namespace sockettest;
using namespace std::chrono_literals;

namespace {

// The fixed local and relay ports move to free ones, so tests may run side by side.
class TestSocketPort : public TSocketPort {
 public:
  // Local port 0 lets the system choose a free one for each datagram socket.
  TestSocketPort() { DatagramLocalPort = "0"; }
  void SetDatagramLocalPort(const std::string& port) { DatagramLocalPort = port; }
  void SetRelayPort(const std::string& port) { RelayPort = port; }
};

// A link that records everything the port tells it.
struct Recorder {
  TPortLink link;
  BlockCollector received;
  // Guards only sent, which the sending callback fills and Sent() copies.
  std::mutex mutex;
  std::vector<std::string> sent;
  // Atomic because a close can be reported from the port's reader thread while the test thread
  // reads the counts.
  std::atomic<int> opens{0}, closes{0};

  explicit Recorder(TCustomPort& port) {
    link.OnReceiveData = received.Sink();
    link.OnSendData = [this](const std::string& d) {
      std::lock_guard lock(mutex);
      sent.push_back(d);
    };
    link.OnOpen = [this](TCustomPort*) { ++opens; };
    link.OnClose = [this](TCustomPort*) { ++closes; };
    // Attached last, when the callbacks are in place, so that no notification meets a half-filled
    // link.
    link.SetPort(&port);
  }
  // Leaves the port before the members the reader writes into go.
  ~Recorder() { link.SetPort(nullptr); }
  // Returns a copy made under the lock, so the caller can go through it while further sends are
  // recorded.
  std::vector<std::string> Sent() {
    std::lock_guard lock(mutex);
    return sent;
  }
};

// Collects the diagnostics while alive.
struct DebugCapture {
  std::mutex mutex;
  std::string all;
  DebugCapture() {
    SetDebugSink([this](std::string_view line) {
      std::lock_guard lock(mutex);
      all.append(line).append("\n");
    });
  }
  // Takes the sink away before the mutex and the text it refers to are destroyed.
  ~DebugCapture() { SetDebugSink({}); }
  std::string Text() {
    std::lock_guard lock(mutex);
    return all;
  }
};

// For what another thread finishes after the peer already saw its effect.
bool Eventually(const std::function<bool()>& condition) {
  // Looks every 5 ms for about kWaitMs in all; the check after the loop catches a condition that
  // came true during the last sleep.
  for (int i = 0; i < kWaitMs / 5; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(5ms);
  }
  return condition();
}

// Has no transport prefix, so it also relies on TCP being the choice for a bare address.
std::string Name(const LoopbackTcpListener& l) { return "127.0.0.1:" + l.PortText(); }

}  // namespace

TEST(SocketPortName, ChoosesTransportHostAndPortFromTheName) {
  // The names point at ports where nobody listens (or at a closed relay), so
  // each open fails quickly; what the port made of the name stays visible.
  LoopbackTcpListener spare;
  const std::string closed = spare.PortText();
  spare.Close();
  struct Case {
    std::string name;
    bool useProxy;
    int socketType;
    std::string host, port;
    bool useProxyAfter;
    int proxyId;
  } cases[] = {
      {"127.0.0.1", false, kSocketTypeStream, "127.0.0.1", "5000", false, 0},
      {"tcp:\\\\127.0.0.1:" + closed, false, kSocketTypeStream, "127.0.0.1", closed, false, 0},
      {"TCP:\\\\localhost:http", false, kSocketTypeStream, "localhost", "http", false, 0},
      {"Udp:\\\\127.0.0.1:7000", false, kSocketTypeDatagram, "127.0.0.1", "7000", false, 0},
      {"127.0.0.1:123", true, kSocketTypeStream, "127.0.0.1", closed, true, 123},
      {"127.0.0.1:telnet", true, kSocketTypeStream, "127.0.0.1", "telnet", false, 0},
  };
  for (const auto& c : cases) {
    TestSocketPort port;
    port.SetRelayPort(closed);
    port.ConnectTimeOut = 300;
    port.Settings().SetPortName(c.name);
    port.UseProxy = c.useProxy;
    // The result is ignored: the UDP case can open with nobody listening, the TCP ones depend on
    // the machine, and only the choices left in the client are compared.
    port.Open();
    port.Close();
    ASSERT_NE(port.Client(), nullptr) << c.name;
    EXPECT_FALSE(port.SerialMode());
    EXPECT_EQ(port.Client()->SocketType(), c.socketType) << c.name;
    EXPECT_EQ(port.Client()->RemoteHost(), c.host) << c.name;
    EXPECT_EQ(port.Client()->RemotePort(), c.port) << c.name;
    EXPECT_EQ(port.UseProxy, c.useProxyAfter) << c.name;
    if (c.useProxyAfter) {
      EXPECT_EQ(port.ProxyId(), c.proxyId) << c.name;
    }
    // Only datagram sockets get a fixed local port; a stream leaves it empty.
    EXPECT_EQ(port.Client()->LocalPort(), c.socketType == kSocketTypeDatagram ? "0" : "") << c.name;
  }
}

TEST(SocketPortName, TheDatagramLocalPortIs5000ByDefault) {
  // Uses the plain class, because TestSocketPort replaces the very default checked here.
  TSocketPort port;
  port.Settings().SetPortName("udp:\\\\127.0.0.1:7000");
  port.Open();  // may fail when 5000 is taken on this machine; the choice is what counts
  port.Close();
  ASSERT_NE(port.Client(), nullptr);
  EXPECT_EQ(port.Client()->LocalPort(), "5000");
  EXPECT_EQ(port.Client()->LocalHost(), "");
}

TEST(SocketPortName, BadNamesFailWithAReasonAndTellNoLink) {
  LoopbackTcpListener spare;
  const std::string closed = spare.PortText();
  spare.Close();
  // An empty name and a bare "tcp:\\" both lack an address, while ":" with a port has an address
  // but no host, which gives a different reason.
  struct Case {
    std::string name, reason;
  } cases[] = {
      {"", "Не указан адрес"},
      {"tcp:\\\\", "Не указан адрес"},
      {"bad..host:5000", "Неизвестный узел \"bad..host\""},
      {"127.0.0.1:no-such-service-here", "Неверный порт \"no-such-service-here\""},
      {"127.0.0.1:" + closed, "Нет соединения с 127.0.0.1:" + closed},
      {":" + closed, "Не указан узел"},
  };
  for (const auto& c : cases) {
    TestSocketPort port;
    // Listens from before Open, so a notification sent for a failed open would be counted.
    Recorder rec(port);
    port.Settings().SetPortName(c.name);
    EXPECT_EQ(port.Open(), -1) << c.name;
    EXPECT_FALSE(port.Active()) << c.name;
    EXPECT_EQ(rec.opens, 0) << c.name;
    EXPECT_NE(port.LastErrorText().find(c.reason), std::string::npos) << c.name << " -> " << port.LastErrorText();
  }
}

TEST(SocketPortName, AConnectNobodyAnswersEndsAtTheDeadline) {
  LoopbackTcpListener listener(AF_INET, 0);  // its full accept queue drops new requests
  std::vector<std::unique_ptr<TestSocketPort>> fillers;
  for (int i = 0; i < 3; ++i) {
    auto filler = std::make_unique<TestSocketPort>();
    filler->ConnectTimeOut = 200;
    filler->Settings().SetPortName(Name(listener));
    // Whether a filler connects or runs out its 200 ms does not matter; together they only have to
    // fill the queue.
    filler->Open();
    fillers.push_back(std::move(filler));
  }
  TestSocketPort port;
  port.ConnectTimeOut = 300;
  port.Settings().SetPortName(Name(listener));
  EXPECT_EQ(port.Open(), -1);
  EXPECT_FALSE(port.Active());
  EXPECT_NE(port.LastErrorText().find("не ответил за 300 мс"), std::string::npos) << port.LastErrorText();
}

TEST(SocketPortTcp, ExchangesEveryByteValueInOrder) {
  LoopbackTcpListener listener;
  TestSocketPort port;
  Recorder rec(port);
  port.Settings().SetPortName(Name(listener));
  int fd = port.Open();
  ASSERT_NE(fd, -1) << port.LastErrorText();
  EXPECT_TRUE(port.Active());
  EXPECT_EQ(rec.opens, 1);
  auto peer = listener.Accept();
  ASSERT_TRUE(peer);

  const std::string payload = AllByteValues();
  port.Send(payload);
  EXPECT_EQ(peer->ReadExactly(payload.size()), payload);
  // One Send gives one notification with the whole payload, however the bytes were written to the
  // socket.
  EXPECT_EQ(rec.Sent(), std::vector<std::string>{payload});

  ASSERT_TRUE(peer->Send(payload));
  EXPECT_EQ(rec.received.WaitBytes(payload.size()), payload);

  EXPECT_TRUE(port.Close());
  EXPECT_FALSE(port.Active());
  EXPECT_EQ(rec.closes, 1);
  EXPECT_EQ(rec.received.EmptyCount(), 0);  // our own close is not a broken channel
  EXPECT_TRUE(peer->WaitClosed());
}

TEST(SocketPortTcp, DeliversLargeDataInBlocksOfAtMost4096Bytes) {
  LoopbackTcpListener listener;
  TestSocketPort port;
  Recorder rec(port);
  port.Settings().SetPortName(Name(listener));
  ASSERT_NE(port.Open(), -1);
  auto peer = listener.Accept();
  std::string big;
  // As 7 is odd, the bytes run through all 256 values before repeating; i = 37 gives 259, stored
  // as 3. A lost or shifted byte therefore breaks the comparison.
  for (int i = 0; i < 50000; ++i) big.push_back(static_cast<char>(i * 7));
  ASSERT_TRUE(peer->Send(big));
  EXPECT_EQ(rec.received.WaitBytes(big.size()), big);
  // No block may be empty, because an empty one stands for the end of the channel. With at most
  // 4096 bytes each, 50000 bytes need 13 blocks or more.
  for (const auto& block : rec.received.Blocks()) {
    EXPECT_GE(block.size(), 1u);
    EXPECT_LE(block.size(), 4096u);
  }
}

TEST(SocketPortTcp, PeerCloseClosesThePortAndDeliversOneEmptyBlock) {
  LoopbackTcpListener listener;
  TestSocketPort port;
  Recorder rec(port);
  port.Settings().SetPortName(Name(listener));
  ASSERT_NE(port.Open(), -1);
  auto peer = listener.Accept();
  // Sent just before the close: the text has to reach the links ahead of the empty block that
  // reports the end.
  ASSERT_TRUE(peer->Send("last words"));
  peer->Close();

  // Also the point of synchronisation: the port closes and tells its links before it delivers the
  // empty block, so the state can be checked without further waiting.
  ASSERT_TRUE(rec.received.WaitEmptyBlock());
  auto blocks = rec.received.Blocks();
  EXPECT_EQ(blocks.back(), "");
  EXPECT_EQ(rec.received.EmptyCount(), 1);
  std::string joined;
  for (const auto& b : blocks) joined += b;
  EXPECT_EQ(joined, "last words");
  EXPECT_FALSE(port.Active());
  EXPECT_EQ(rec.closes, 1);  // told before the empty block

  // The connection is gone: a send writes nothing, tells nobody and does not
  // bring the program down.
  port.Send("after the end");
  EXPECT_TRUE(rec.Sent().empty());

  // The port opens again on the same client.
  ASSERT_NE(port.Open(), -1);
  auto again = listener.Accept();
  port.Send("again");
  EXPECT_EQ(again->ReadExactly(5), "again");
  EXPECT_TRUE(port.Close());
  // Still the one block from the peer's close; closing the port ourselves adds none.
  EXPECT_EQ(rec.received.EmptyCount(), 1);
}

TEST(SocketPortTcp, SendAfterThePeerVanishedDoesNotEndTheProgram) {
  LoopbackTcpListener listener;
  TestSocketPort port;
  Recorder rec(port);
  port.Settings().SetPortName(Name(listener));
  ASSERT_NE(port.Open(), -1);
  auto peer = listener.Accept();
  // A reset (not an orderly close) while the program keeps sending.
  linger hard{1, 0};
  // Lingering switched on with a time of zero makes close send a reset and drop the connection at
  // once.
  setsockopt(peer->Fd(), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  peer->Close();
  // The sends spread over about 100 ms, so some may run before the reader notices the reset and
  // others after it. Neither may raise a fatal SIGPIPE.
  for (int i = 0; i < 20; ++i) {
    port.Send("ping");
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_TRUE(rec.received.WaitEmptyBlock());
  EXPECT_FALSE(port.Active());
}

TEST(SocketPortTcp, CloseWhileTheReaderWaitsIsPromptAndLeavesNoThread) {
  LoopbackTcpListener listener;
  // Counted before the port exists, so each later difference comes from the port's own threads.
  const int threadsBefore = ThreadCount();
  {
    TestSocketPort port;
    Recorder rec(port);
    port.Settings().SetPortName(Name(listener));
    for (int round = 0; round < 3; ++round) {
      ASSERT_NE(port.Open(), -1);
      auto peer = listener.Accept();
      // An open port has exactly one extra thread, its reader.
      EXPECT_EQ(ThreadCount(), threadsBefore + 1);
      std::this_thread::sleep_for(20ms);  // the reader is blocked in its wait by now
      EXPECT_TRUE(port.Close());
      EXPECT_FALSE(port.Active());
      // Checked right after Close returns, so Close must have waited for the reader to finish and
      // not merely told it to stop.
      EXPECT_EQ(ThreadCount(), threadsBefore);
      EXPECT_TRUE(peer->WaitClosed());
    }
    EXPECT_EQ(rec.closes, 3);
    EXPECT_EQ(rec.received.EmptyCount(), 0);
    // A second close finds nothing to do but still says the port is closed.
    EXPECT_TRUE(port.Close());
  }
  EXPECT_EQ(ThreadCount(), threadsBefore);
}

TEST(SocketPortTcp, DestroyingAnOpenPortStopsItsReader) {
  LoopbackTcpListener listener;
  const int threadsBefore = ThreadCount();
  // Declared outside the block so that it outlives the port it is attached to.
  TPortLink survivor;
  int closes = 0;
  survivor.OnClose = [&](TCustomPort*) { ++closes; };
  std::unique_ptr<TestPeer> peer;  // outlives the port: the port goes first
  {
    TestSocketPort port;
    survivor.SetPort(&port);
    port.Settings().SetPortName(Name(listener));
    ASSERT_NE(port.Open(), -1);
    peer = listener.Accept();
    ASSERT_TRUE(peer->Send("x"));
  }
  EXPECT_TRUE(peer->WaitClosed());
  EXPECT_EQ(ThreadCount(), threadsBefore);
  // The dying port detaches its links, so the survivor keeps no pointer to a destroyed object.
  EXPECT_EQ(survivor.Port(), nullptr);
  EXPECT_EQ(closes, 1);
}

TEST(SocketPortRelay, AsksTheRelayForTheDeviceAndKeepsWhatFollows) {
  // The relay's answer comes once in one piece and once cut in two with 50 ms between, so the port
  // has to gather it up to the line end.
  for (bool split : {false, true}) {
    std::string request;
    ScriptedServer relay([&](TestPeer& peer) {
      peer.Send("RELAY v1.0\r\n");
      // "OPEN " and the device number padded to seven digits make 12 characters: 123 becomes "OPEN
      // 0000123".
      request = peer.ReadExactly(12);
      if (split) {
        peer.Send("CONN");
        std::this_thread::sleep_for(50ms);
        peer.Send("ECT\r\n");
      } else {
        peer.Send("CONNECT\r\n");
      }
      // Follows the answer at once and may arrive in the same read, so the port must pass on what
      // stands after the line end. The literal is split because the d and a of "data" would
      // otherwise count as hex digits of the escape.
      peer.Send(std::string("\x1B\x00" "data", 6));
      // Waits for "done", which keeps the relay's side of the connection open until the port has
      // received the data.
      peer.ReadExactly(4);
    });
    TestSocketPort port;
    Recorder rec(port);
    port.SetRelayPort(relay.PortText());
    port.UseProxy = true;
    port.Settings().SetPortName("127.0.0.1:123");
    ASSERT_NE(port.Open(), -1) << port.LastErrorText();
    EXPECT_EQ(rec.opens, 1);
    EXPECT_EQ(rec.received.WaitBytes(6), std::string("\x1B\x00" "data", 6)) << "split " << split;
    port.Send("done");
    // The relay thread writes request, so it is read only after the join.
    relay.Join();
    EXPECT_EQ(request, "OPEN 0000123");
    port.Close();
  }
}

TEST(SocketPortRelay, FailuresCloseTheSocketAndTellNoLink) {
  // Each script plays the relay's side of one failed handshake, and reason is the part of the
  // error text that tells that failure from the others.
  struct Case {
    const char* what;
    std::function<void(TestPeer&)> script;
    const char* reason;
  } cases[] = {
      {"wrong answer",
       [](TestPeer& p) {
         p.Send("HELLO");
         p.ReadExactly(12);
         p.Send("ERROR 4\r\n");
         // Holds the relay's end open until the port drops the connection, so the close has to
         // come from the port.
         p.WaitClosed();
       },
       "не соединил с устройством 77"},
      {"silent relay", [](TestPeer& p) { p.WaitClosed(); }, "не ответил за 300 мс"},
      {"no answer to the request",
       [](TestPeer& p) {
         // The greeting arrives but the request stays unanswered, which is reported differently
         // from a relay that never speaks.
         p.Send("HELLO");
         p.WaitClosed();
       },
       "не ответил на запрос устройства 77"},
      {"relay hangs up",
       [](TestPeer& p) {
         p.Send("HELLO");
         p.ReadExactly(12);
         p.Close();
       },
       "закрыл соединение"},
      {"endless line",
       [](TestPeer& p) {
         p.Send("HELLO");
         p.ReadExactly(12);
         // A hundred bytes without a line end must be refused as a wrong answer, not collected
         // until the deadline: the expected reason is not the timeout text.
         p.Send(std::string(100, 'C'));
         p.WaitClosed();
       },
       "не соединил"},
  };
  for (const auto& c : cases) {
    ScriptedServer relay(c.script);
    TestSocketPort port;
    Recorder rec(port);
    port.SetRelayPort(relay.PortText());
    port.ConnectTimeOut = 300;
    port.UseProxy = true;
    port.Settings().SetPortName("127.0.0.1:77");
    EXPECT_EQ(port.Open(), -1) << c.what;
    EXPECT_FALSE(port.Active()) << c.what;
    EXPECT_EQ(rec.opens, 0) << c.what;
    EXPECT_NE(port.LastErrorText().find(c.reason), std::string::npos) << c.what << " -> " << port.LastErrorText();
    relay.Join();  // the relay saw the socket closed
  }
}

TEST(SocketPortPassword, AnswersTheGreetingAndKeepsItFromTheLinks) {
  // Declared first and so destroyed last, which keeps the capture running through the whole life
  // of the port.
  DebugCapture debug;
  std::string answer;
  ScriptedServer device([&](TestPeer& peer) {
    peer.Send("Password:");
    // Nine password characters plus CR LF make 11.
    answer = peer.ReadExactly(11);
    peer.Send("OK\r\n");
    // Keeps the confirmation and the first data apart, as the port swallows the former and the
    // links should see only "hello".
    std::this_thread::sleep_for(50ms);
    peer.Send("hello");
    peer.ReadExactly(3);
  });
  TestSocketPort port;
  Recorder rec(port);
  port.Password = "s3cr3t-pw";
  port.Settings().SetPortName("127.0.0.1:" + device.PortText());
  ASSERT_NE(port.Open(), -1);
  EXPECT_EQ(rec.received.WaitBytes(5), "hello");
  port.Send("bye");
  // Joined before answer is read, since the device's thread writes it.
  device.Join();
  EXPECT_EQ(answer, "s3cr3t-pw\r\n");
  for (const auto& block : rec.received.Blocks()) EXPECT_EQ(block.find("Password"), std::string::npos);
  for (const auto& block : rec.Sent()) EXPECT_EQ(block.find("s3cr3t"), std::string::npos);
  port.Close();
  EXPECT_EQ(debug.Text().find("s3cr3t"), std::string::npos);
}

TEST(SocketPortPassword, ASilentDeviceGetsNoPassword) {
  std::string early;
  ScriptedServer device([&](TestPeer& peer) {
    // Collects whatever the port sends unasked; the result must be empty, because the password
    // goes out only in reply to a greeting.
    early = peer.ReadAvailable(1500);  // longer than the port waits for a greeting
    peer.Send("data");
    peer.ReadExactly(2);
  });
  TestSocketPort port;
  Recorder rec(port);
  port.Password = "s3cr3t-pw";
  port.Settings().SetPortName("127.0.0.1:" + device.PortText());
  ASSERT_NE(port.Open(), -1);
  EXPECT_EQ(rec.received.WaitBytes(4), "data");
  port.Send("ok");
  device.Join();
  EXPECT_EQ(early, "");
  port.Close();
}

TEST(SocketPortPassword, CloseDuringTheGreetingWaitIsPrompt) {
  LoopbackTcpListener listener;
  TestSocketPort port;
  port.Password = "pw";
  port.Settings().SetPortName(Name(listener));
  // Returns before the device has said anything, so the greeting is dealt with afterwards on the
  // reader and Open does not wait for it.
  ASSERT_NE(port.Open(), -1);
  auto peer = listener.Accept();
  ASSERT_TRUE(peer->Send("Password:"));
  // The port answers; the device never confirms, so the reader waits there.
  EXPECT_EQ(peer->ReadExactly(4), "pw\r\n");
  EXPECT_TRUE(port.Close());
  EXPECT_TRUE(peer->WaitClosed());
}

// Every datagram reaches the links whole and as one block: a small one, and
// the large ones a batch's answers come in (several frames, more than a
// stream's receive block), the largest a datagram can be among them.
TEST(SocketPortUdp, ExchangesDatagramsWithItsPeer) {
  LoopbackUdpPeer server;
  TestSocketPort port;
  Recorder rec(port);
  port.Settings().SetPortName("udp:\\\\127.0.0.1:" + server.PortText());
  ASSERT_NE(port.Open(), -1) << port.LastErrorText();
  EXPECT_EQ(rec.opens, 1);
  // The length is given because of the zero bytes: three leading bytes, seven letters and a final
  // zero make 11.
  const std::string frame("\x1B\x00\x01request\x00", 11);
  port.Send(frame);
  EXPECT_EQ(server.Receive(), frame);
  std::vector<std::string> datagrams = {std::string("\x00reply\x1B", 7)};
  // The first two sizes exceed the 4096 bytes of a stream block. The last is the most an IPv4
  // datagram can carry: 65535 less 20 bytes of IP header and 8 of UDP header.
  for (const size_t size : {8374u, 4762u, 65507u}) {
    datagrams.push_back(AllByteValues());
    // Fills the rest with a digit taken from the position in the list, '2', '3' and '4' for these
    // three, so a mixed-up or joined datagram shows.
    datagrams.back().resize(size, static_cast<char>('0' + datagrams.size()));
  }
  size_t total = 0;
  for (const std::string& d : datagrams) {
    ASSERT_TRUE(server.Reply(d));
    total += d.size();
  }
  EXPECT_EQ(rec.received.WaitBytes(total).size(), total);
  // Compares the list of blocks, not just the joined bytes, so a split or merged datagram fails
  // even when the total of 78650 bytes is right.
  EXPECT_EQ(rec.received.Blocks(), datagrams);
  EXPECT_TRUE(port.Close());
}

TEST(SocketPortUdp, ABusyLocalPortIsAClearFailure) {
  LoopbackUdpPeer server;
  LoopbackUdpPeer occupant;
  TestSocketPort port;
  Recorder rec(port);
  port.SetDatagramLocalPort(occupant.PortText());
  port.Settings().SetPortName("udp:\\\\127.0.0.1:" + server.PortText());
  // A taken local port makes the open fail; the port does not quietly move to another one.
  EXPECT_EQ(port.Open(), -1);
  EXPECT_FALSE(port.Active());
  EXPECT_EQ(rec.opens, 0);
  EXPECT_NE(port.LastErrorText().find("занят"), std::string::npos) << port.LastErrorText();
}

TEST(SocketPortHandOver, GivesTheSocketUpOpenAndTakesItBack) {
  LoopbackTcpListener listener;
  TestSocketPort port;
  Recorder rec(port);
  port.Settings().SetPortName(Name(listener));
  const int fd = port.Open();
  ASSERT_NE(fd, -1);
  auto peer = listener.Accept();

  // Passing -1 makes the port let go of its socket without closing it; the test still holds the
  // descriptor in fd.
  port.SetHandle(-1);
  EXPECT_FALSE(port.Active());
  EXPECT_EQ(rec.closes, 0);  // a hand-over is not a close
  // The socket is still open and still connected: its new owner can use it.
  ASSERT_EQ(::send(fd, "direct", 6, MSG_NOSIGNAL), 6);
  EXPECT_EQ(peer->ReadExactly(6), "direct");
  ASSERT_TRUE(peer->Send("unseen"));
  char buf[16];
  ASSERT_TRUE(WaitReadable(fd, kWaitMs));
  ASSERT_EQ(::recv(fd, buf, sizeof buf, 0), 6);  // nobody else read it
  port.Send("nothing");
  EXPECT_TRUE(rec.Sent().empty());

  // Another port adopts it, without a new open notification.
  TestSocketPort other;
  Recorder otherRec(other);
  other.Settings().SetPortName(Name(listener));
  // Takes the place of Open: the port becomes active and starts reading from the given socket, but
  // its links hear of no opening.
  other.SetHandle(fd);
  EXPECT_TRUE(other.Active());
  EXPECT_EQ(otherRec.opens, 0);
  ASSERT_TRUE(peer->Send("adopted"));
  EXPECT_EQ(otherRec.received.WaitBytes(7), "adopted");
  other.Send("back");
  EXPECT_EQ(peer->ReadExactly(4), "back");
  // The adopting port now owns the socket, so its Close ends the connection the peer sees.
  EXPECT_TRUE(other.Close());
  EXPECT_TRUE(peer->WaitClosed());
}

TEST(SocketPortHandOver, RejectsADescriptorThatIsNotASocket) {
  // The ends of a pipe are valid descriptors but not sockets, so a check for an open descriptor
  // alone would let them through.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  TestSocketPort port;
  port.Settings().SetPortName("127.0.0.1:5000");
  port.SetHandle(fds[0]);
  EXPECT_FALSE(port.Active());
  close(fds[0]);
  close(fds[1]);
}

TEST(SocketPortSerial, ASerialNameOpensTheDevice) {
  // A pseudo terminal stands in for a serial line: the test holds the master end, and the port
  // opens the other end by its device name. O_NOCTTY keeps it from becoming the controlling
  // terminal.
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  // The other end cannot be opened until it has been unlocked.
  ASSERT_EQ(unlockpt(master), 0);
  // Copied into a string because ptsname returns a buffer that a later call may overwrite.
  const std::string device = ptsname(master);

  TestSocketPort port;
  Recorder rec(port);
  LoopbackTcpListener listener;
  port.Settings().SetPortName(Name(listener));
  ASSERT_NE(port.Open(), -1);  // a network connection first
  auto peer = listener.Accept();

  // The name changes while the network connection is still open; the Open that follows has to end
  // that connection before it goes over to the device.
  port.Settings().SetPortName(device);
  ASSERT_NE(port.Open(), -1);
  EXPECT_TRUE(port.SerialMode());
  EXPECT_EQ(port.Client(), nullptr);
  EXPECT_TRUE(port.Active());
  EXPECT_TRUE(peer->WaitClosed());  // the connection was closed on the way
  // One opening for the network and one for the device, with a single close between them.
  EXPECT_EQ(rec.opens, 2);
  EXPECT_EQ(rec.closes, 1);
  ASSERT_EQ(::write(master, "tty", 3), 3);
  EXPECT_EQ(rec.received.WaitBytes(3), "tty");
  EXPECT_TRUE(port.Close());
  EXPECT_FALSE(port.Active());
  close(master);
}

TEST(SocketPortReentry, ALinkMayCloseThePortFromInsideAReceiveNotification) {
  LoopbackTcpListener listener;
  TestSocketPort port;
  Recorder rec(port);
  TPortLink closer;
  std::atomic<int> calls{0};
  closer.OnReceiveData = [&](const std::string& data) {
    // Runs on the port's reader thread, where Close cannot wait for that thread to end without
    // blocking forever. The counter lets only the first block that holds data close the port.
    if (!data.empty() && calls++ == 0) port.Close();
  };
  closer.SetPort(&port);
  port.Settings().SetPortName(Name(listener));
  ASSERT_NE(port.Open(), -1);
  auto peer = listener.Accept();
  ASSERT_TRUE(peer->Send("stop"));
  EXPECT_TRUE(peer->WaitClosed());
  // The peer can see the socket closed before the links are told, so the count is polled.
  EXPECT_TRUE(Eventually([&] { return rec.closes == 1; }));
  EXPECT_FALSE(port.Active());
  // A close asked for by a link is still our own close, so no empty block follows it.
  EXPECT_EQ(rec.received.EmptyCount(), 0);
  // Detached while the port and the counter its callback uses still exist.
  closer.SetPort(nullptr);
}

TEST(SocketPortReentry, ALinkMayReconnectWhenTheChannelEnds) {
  LoopbackTcpListener listener;
  TestSocketPort port;
  Recorder rec(port);
  TPortLink reconnector;
  std::atomic<int> reopened{0};
  reconnector.OnReceiveData = [&](const std::string& data) {
    // An empty block means the channel ended, and only the first one reopens the port. Open is
    // called from inside the old reader's notification, yet has to leave a working new reader
    // behind.
    if (data.empty() && reopened++ == 0) port.Open();
  };
  reconnector.SetPort(&port);
  port.Settings().SetPortName(Name(listener));
  ASSERT_NE(port.Open(), -1);
  listener.Accept()->Close();
  // This second connection can only come from the callback, as the test itself opens the port
  // once.
  auto second = listener.Accept();
  ASSERT_TRUE(second);
  ASSERT_TRUE(second->Send("second"));
  EXPECT_EQ(rec.received.WaitBytes(6), "second");
  EXPECT_TRUE(port.Active());
  EXPECT_EQ(rec.opens, 2);
  // Must stop the reader started by the reopening, although the one before it ended inside a
  // notification.
  EXPECT_TRUE(port.Close());
  EXPECT_TRUE(second->WaitClosed());
  reconnector.SetPort(nullptr);
}
