// The client socket layer on loopback: resolution, connecting with a deadline,
// sending and the receive another thread can end.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "link/client_socket.h"
#include "link/socket_test_server.h"

using namespace sockettest;

namespace {

// Only the two address texts are set here; connecting is left to the test, which can first choose
// a deadline, family, socket type or callbacks.
std::unique_ptr<TTcpClient> TcpClientTo(const std::string& host, const std::string& port) {
  auto client = std::make_unique<TTcpClient>();
  client->SetRemoteHost(host);
  client->SetRemotePort(port);
  return client;
}

int PortOf(const sockaddr_storage& address) {
  return ntohs(reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
}

}  // namespace

TEST(ClientSocketResolve, PortsFromNumbersAndServices) {
  TTcpClient client;
  // A number must fill the whole text and lie in 0 to 65535: "05005" is decimal 5005 despite its
  // leading zero, while "65536" and "50a" give -1. Text that is no number is looked up as a
  // service, so "telnet" gives 23.
  struct Case {
    const char* text;
    int port;
  } cases[] = {{"5000", 5000}, {"05005", 5005}, {"0", 0}, {"65535", 65535}, {"65536", -1},
               {"", -1},       {"-1", -1},      {"50a", -1}, {"no-such-service-here", -1}, {"telnet", 23}};
  for (const auto& c : cases) EXPECT_EQ(client.ResolvePort(c.text), c.port) << '"' << c.text << '"';
}

TEST(ClientSocketResolve, HostsAndAddresses) {
  TTcpClient client;
  EXPECT_EQ(client.ResolveHost(""), "0.0.0.0");
  EXPECT_EQ(client.ResolveHost("0.0.0.0"), "0.0.0.0");
  EXPECT_EQ(client.ResolveHost("127.0.0.1"), "127.0.0.1");
  EXPECT_EQ(client.ResolveHost("localhost"), "127.0.0.1");
  // A malformed name fails in the resolver itself, without asking any server.
  EXPECT_EQ(client.ResolveHost("bad..host"), "");
}

TEST(ClientSocketResolve, ServiceNameGivesTheSameAddressAsItsNumber) {
  TTcpClient client;
  // Both structures start uninitialised and are later compared byte by byte, so MakeAddress has to
  // fill everything within the returned length, padding included, for the comparison to hold.
  sockaddr_storage byNumber, byName;
  socklen_t l1, l2;
  ASSERT_TRUE(client.MakeAddress("127.0.0.1", "80", byNumber, l1));
  ASSERT_TRUE(client.MakeAddress("127.0.0.1", "http", byName, l2));
  // The lengths must agree first, because the comparison below uses l1 for both addresses.
  ASSERT_EQ(l1, l2);
  EXPECT_EQ(0, std::memcmp(&byNumber, &byName, l1));
  EXPECT_EQ(PortOf(byName), 80);

  sockaddr_storage wildcard;
  ASSERT_TRUE(client.MakeAddress("", "5000", wildcard, l1));
  EXPECT_EQ(reinterpret_cast<sockaddr_in*>(&wildcard)->sin_addr.s_addr, htonl(INADDR_ANY));
}

TEST(ClientSocketConnect, FailuresAreErrorsWithAClearText) {
  LoopbackTcpListener closed;  // take a free port, then stop listening on it
  // The number is taken while the listener is still open; after Close nobody listens there, so a
  // connect is refused at once instead of running into the deadline.
  std::string refusedPort = closed.PortText();
  closed.Close();

  // textPart is searched for inside the error text, so the full message may say more around it,
  // such as a system reason.
  struct Case {
    std::string host, port, textPart;
  } cases[] = {
      {"127.0.0.1", refusedPort, "Нет соединения с 127.0.0.1:" + refusedPort},
      {"bad..host", "5000", "Неизвестный узел \"bad..host\""},
      {"127.0.0.1", "no-such-service-here", "Неверный порт \"no-such-service-here\""},
      {"127.0.0.1", "70000", "Неверный порт \"70000\""},
      {"", "5000", "Не указан узел"},
  };
  for (const auto& c : cases) {
    auto client = TcpClientTo(c.host, c.port);
    std::vector<int> errors;
    // Set before Connect, since the failures under test are reported while Connect runs.
    client->OnError = [&](TBaseSocket*, int error) { errors.push_back(error); };
    EXPECT_FALSE(client->Connect()) << c.host << ":" << c.port;
    EXPECT_FALSE(client->Connected());
    EXPECT_NE(client->LastErrorText().find(c.textPart), std::string::npos)
        << c.host << ":" << c.port << " -> " << client->LastErrorText();
    EXPECT_FALSE(errors.empty()) << c.host << ":" << c.port;
    EXPECT_NE(client->LastError(), 0);
    // The handle is looked at only after Close: whatever stage the connect failed at, from an
    // unknown host to a refusal, Close must leave -1 behind.
    client->Close();
    EXPECT_EQ(client->SocketHandle(), -1);
  }
}

// A listener whose accept queue is full drops further connection requests, so
// a connect there hangs like one to a dead host: the deadline must end it.
TEST(ClientSocketConnect, DeadlineEndsAConnectNobodyAnswers) {
  LoopbackTcpListener listener(AF_INET, 0);
  std::vector<std::unique_ptr<TTcpClient>> fillers;
  // Nobody accepts, so the fillers take up the queue. Their results are not checked, because some
  // may connect while others run out their 200 ms.
  for (int i = 0; i < 3; ++i) {
    auto filler = TcpClientTo("127.0.0.1", listener.PortText());
    filler->ConnectTimeOut = 200;
    filler->Connect();
    // Kept to the end of the test, so that no filler closes its socket before the measured
    // connect.
    fillers.push_back(std::move(filler));
  }
  auto client = TcpClientTo("127.0.0.1", listener.PortText());
  // Differs from the fillers' 200, so the 300 in the error text shows that the message carries
  // this client's own deadline.
  client->ConnectTimeOut = 300;
  EXPECT_FALSE(client->Connect());
  EXPECT_EQ(client->LastError(), ETIMEDOUT);
  EXPECT_NE(client->LastErrorText().find("не ответил за 300 мс"), std::string::npos) << client->LastErrorText();
}

TEST(ClientSocketExchange, BytesArriveWholeAndInOrderBothWays) {
  LoopbackTcpListener listener;
  auto client = TcpClientTo("127.0.0.1", listener.PortText());
  std::vector<int> connects;
  client->OnConnect = [&](TBaseSocket*) { connects.push_back(1); };
  ASSERT_TRUE(client->Connect());
  EXPECT_EQ(connects.size(), 1u);
  auto peer = listener.Accept();
  ASSERT_TRUE(peer);

  const std::string payload = AllByteValues();
  EXPECT_EQ(client->SendBuf(payload.data(), static_cast<int>(payload.size())), static_cast<int>(payload.size()));
  EXPECT_EQ(client->BytesSent(), static_cast<int>(payload.size()));
  EXPECT_EQ(peer->ReadExactly(payload.size()), payload);

  ASSERT_TRUE(peer->Send(payload));
  std::string got;
  client->ResetOverlap();
  // A stream keeps no message boundaries, so the payload may come in pieces of any size up to the
  // buffer's 100 bytes and is put together here.
  while (got.size() < payload.size()) {
    char buf[100];
    int n = client->ReceiveOverlapped(buf, sizeof buf);
    // This has to stop the test: a 0 would keep the loop spinning, and a -1 would become a huge
    // length in append.
    ASSERT_GT(n, 0);
    ASSERT_LE(n, 100);
    got.append(buf, n);
  }
  EXPECT_EQ(got, payload);
  EXPECT_EQ(client->BytesReceived(), static_cast<int>(payload.size()));

  // The line end is added by SendLn and counted in its result: two characters plus CR LF make 4.
  EXPECT_EQ(client->SendLn("AT"), 4);
  EXPECT_EQ(peer->ReadExactly(4), "AT\r\n");
}

TEST(ClientSocketExchange, EmptySendWritesNothingAndFiresNoEvent) {
  LoopbackTcpListener listener;
  auto client = TcpClientTo("127.0.0.1", listener.PortText());
  ASSERT_TRUE(client->Connect());
  int sends = 0;
  client->OnSend = [&](TBaseSocket*, const char*, int&) { ++sends; };
  EXPECT_EQ(client->SendBuf("x", 0), 0);
  EXPECT_EQ(sends, 0);
  EXPECT_EQ(client->BytesSent(), 0);
}

TEST(ClientSocketExchange, SendingToAPeerThatLeftFailsWithoutEndingTheProgram) {
  LoopbackTcpListener listener;
  auto client = TcpClientTo("127.0.0.1", listener.PortText());
  ASSERT_TRUE(client->Connect());
  listener.Accept()->Close();
  int rc = 0;
  // The first send after the peer has closed can still succeed, because the kernel accepts the
  // bytes before the peer's reset comes back. Hence up to 50 tries 10 ms apart, about half a
  // second.
  for (int i = 0; i < 50 && rc != -1; ++i) {
    rc = client->SendBuf("ping", 4);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(rc, -1);
  // Which of the two errors appears depends on how the reset meets the send. Writing to a broken
  // connection also raises SIGPIPE by default, which would end the test program before this line.
  EXPECT_TRUE(client->LastError() == EPIPE || client->LastError() == ECONNRESET) << client->LastError();
}

TEST(ClientSocketReceive, PeerCloseEndsTheReceiveWithNothing) {
  LoopbackTcpListener listener;
  auto client = TcpClientTo("127.0.0.1", listener.PortText());
  ASSERT_TRUE(client->Connect());
  auto peer = listener.Accept();
  std::thread closer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    peer->Close();
  });
  client->ResetOverlap();
  char buf[16];
  EXPECT_EQ(client->ReceiveOverlapped(buf, sizeof buf), 0);
  // The receive returns 0 here and a zero error marks it as an orderly end rather than a failure.
  EXPECT_EQ(client->LastReceiveError(), 0);
  closer.join();
}

TEST(ClientSocketReceive, StopFromAnotherThreadEndsAPendingReceive) {
  LoopbackTcpListener listener;
  auto client = TcpClientTo("127.0.0.1", listener.PortText());
  ASSERT_TRUE(client->Connect());
  auto peer = listener.Accept();
  // Must come before the thread starts: a reset after the stop would wipe the stop out, and the
  // receive would wait for data that nobody sends.
  client->ResetOverlap();
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    client->StopReceiveWaiting();
  });
  char buf[16];
  EXPECT_EQ(client->ReceiveOverlapped(buf, sizeof buf), 0);
  stopper.join();
  // The socket is untouched: data sent now still arrives.
  EXPECT_TRUE(client->Connected());
  ASSERT_TRUE(peer->Send("ok"));
  client->ResetOverlap();
  EXPECT_EQ(client->ReceiveOverlapped(buf, sizeof buf), 2);
  EXPECT_EQ(std::string(buf, 2), "ok");
}

TEST(ClientSocketReceive, StopBeforeTheReceiveEndsItAtOnceUntilReset) {
  LoopbackTcpListener listener;
  auto client = TcpClientTo("127.0.0.1", listener.PortText());
  ASSERT_TRUE(client->Connect());
  auto peer = listener.Accept();
  client->ResetOverlap();
  client->StopReceiveWaiting();
  char buf[16];
  EXPECT_EQ(client->ReceiveOverlapped(buf, sizeof buf), 0);
  // The first receive does not use the stop up; it holds for later receives until ResetOverlap.
  EXPECT_EQ(client->ReceiveOverlapped(buf, sizeof buf), 0);
  client->ResetOverlap();
  // The delay lets the receive begin with nothing to read, so it has to wait again after the reset
  // rather than return at once.
  std::thread sender([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    peer->Send("z");
  });
  EXPECT_EQ(client->ReceiveOverlapped(buf, sizeof buf), 1);
  sender.join();
}

TEST(ClientSocketState, ChangingTheAddressOrTypeClosesTheSocket) {
  LoopbackTcpListener listener;
  auto client = TcpClientTo("127.0.0.1", listener.PortText());
  int destroyed = 0, disconnected = 0;
  client->OnDestroyHandle = [&](TBaseSocket*) { ++destroyed; };
  client->OnDisconnect = [&](TBaseSocket*) { ++disconnected; };
  ASSERT_TRUE(client->Connect());
  client->SetRemotePort(listener.PortText());  // the same value: nothing happens
  EXPECT_TRUE(client->Connected());
  client->SetRemotePort("5001");
  EXPECT_FALSE(client->Connected());
  EXPECT_FALSE(client->Active());
  EXPECT_EQ(client->SocketHandle(), -1);
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(disconnected, 1);

  client->SetRemotePort(listener.PortText());
  // The same client object connects again after the address change closed it, which gives the type
  // change below an open socket to close.
  ASSERT_TRUE(client->Connect());
  client->SetSocketType(kSocketTypeDatagram);
  EXPECT_FALSE(client->Active());
}

TEST(ClientSocketDatagram, BindsItsLocalPortBeforeConnectingAndExchanges) {
  LoopbackUdpPeer server;
  LoopbackUdpPeer occupied;  // a port we know is taken
  auto client = TcpClientTo("127.0.0.1", server.PortText());
  client->SetSocketType(kSocketTypeDatagram);
  client->SetProtocol(IPPROTO_UDP);

  client->SetLocalPort(occupied.PortText());
  // Fails although the server's port is fine: the local port is bound first, and the occupied one
  // gives EADDRINUSE.
  EXPECT_FALSE(client->Connect());
  EXPECT_EQ(client->LastError(), EADDRINUSE);
  EXPECT_NE(client->LastErrorText().find("занят"), std::string::npos) << client->LastErrorText();
  client->Close();

  // Port 0 lets the system pick any free local port.
  client->SetLocalPort("0");
  ASSERT_TRUE(client->Connect()) << client->LastErrorText();
  const std::string payload = AllByteValues();
  ASSERT_EQ(client->SendBuf(payload.data(), static_cast<int>(payload.size())), static_cast<int>(payload.size()));
  EXPECT_EQ(server.Receive(), payload);
  // An empty datagram is not the end of anything; the next one is delivered.
  ASSERT_TRUE(server.Reply(""));
  // The explicit length 4 keeps the zero bytes, at which a plain C string would end.
  ASSERT_TRUE(server.Reply(std::string("\x1B\x00x\x00", 4)));
  client->ResetOverlap();
  char buf[64];
  // One call has to pass over the empty datagram and return the four bytes of the next one.
  int n = client->ReceiveOverlapped(buf, sizeof buf);
  // The max turns a -1 into an empty string, so a failed receive shows up as a mismatch instead of
  // a huge length.
  EXPECT_EQ(std::string(buf, std::max(n, 0)), std::string("\x1B\x00x\x00", 4));
}

TEST(ClientSocketFamily, Ipv6Loopback) {
  LoopbackTcpListener listener(AF_INET6);
  // A machine without IPv6 loopback skips the test instead of failing it.
  if (!listener.Ok()) GTEST_SKIP() << "no IPv6 loopback here";
  auto client = TcpClientTo("::1", listener.PortText());
  // Has to be set before Connect, since "::1" is no IPv4 address and resolves only in the IPv6
  // family.
  client->Family = AF_INET6;
  ASSERT_TRUE(client->Connect()) << client->LastErrorText();
  auto peer = listener.Accept();
  ASSERT_TRUE(peer);
  EXPECT_EQ(client->SendBuf("v6", 2), 2);
  EXPECT_EQ(peer->ReadExactly(2), "v6");
}
