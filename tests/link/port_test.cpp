// The observer contract shared by all ports: who is told, in which order, and
// what a link's or a port's end does to the other side.
#include "link/port.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// A port whose notifications the test fires by hand.
class TTestPort : public TCustomPort {
 public:
  // The flag changes before the notification, so a handler that asks GetActive sees the new state.
  // Each call notifies, even when the value stays the same.
  void SetActive(bool value) override {
    active = value;
    if (value)
      NotifyOpen();
    else
      NotifyClose();
  }
  bool GetActive() const override { return active; }
  void Flush() override {}
  void Send(const std::string& data) override {
    // Counted before the base class passes the block on, so a Send made from inside a handler is
    // counted as well.
    ++writes;
    TCustomPort::Send(data);
  }
  void SetHandle(int) override {}
  void Status(const TPortStatus& s) { NotifyChangeStatus(s); }

  bool active = false;
  int writes = 0;
};

// A link that is not a TPortLink, as the transaction engine is.
class TRawLink : public TCustomPortLink {
 public:
  TRawLink(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) {}
  // Detaches while this class's overrides and members still exist. Once this body ends, name_ is
  // destroyed and a notification could no longer build its log entry.
  ~TRawLink() override { SetPort(nullptr); }
  void DoReceiveData(const std::string& data) override { log_.push_back(name_ + ".recv " + data); }
  void DoSendData(const std::string& data) override { log_.push_back(name_ + ".send " + data); }

 private:
  // Held by reference, so the log has to outlive the link; the tests declare the log first.
  std::vector<std::string>& log_;
  std::string name_;
};

// The handlers outlive this call, so they copy the name, which is often a temporary made from a
// literal, but refer to the caller's log, which must outlive the link.
std::unique_ptr<TPortLink> LoggingLink(std::vector<std::string>& log, const std::string& name) {
  auto link = std::make_unique<TPortLink>();
  link->OnReceiveData = [&log, name](const std::string& d) { log.push_back(name + ".recv " + d); };
  link->OnSendData = [&log, name](const std::string& d) { log.push_back(name + ".send " + d); };
  link->OnOpen = [&log, name](TCustomPort*) { log.push_back(name + ".open"); };
  link->OnClose = [&log, name](TCustomPort*) { log.push_back(name + ".close"); };
  link->OnChangeStatus = [&log, name](TCustomPort*, const TPortStatus& s) {
    log.push_back(name + ".status " + (s.CTS ? "cts" : "-"));
  };
  return link;
}

using Log = std::vector<std::string>;

TEST(PortLinks, PortEventFirstThenLinksInAttachOrderAndOnlyPortLinksHearOfLineChanges) {
  Log log;
  TTestPort port;
  port.OnSendData = [&](const std::string& d) { log.push_back("port.send " + d); };
  port.OnReceiveData = [&](const std::string& d) { log.push_back("port.recv " + d); };
  port.OnChangeStatus = [&](TCustomPort* p, const TPortStatus&) {
    EXPECT_EQ(p, &port);
    log.push_back("port.status");
  };
  auto a = LoggingLink(log, "a");
  // Attached between a and b, so its place in the data entries shows the attach order, while its
  // absence from the open, status and close entries shows that it isn't told of those.
  TRawLink engine(log, "engine");
  auto b = LoggingLink(log, "b");
  a->SetPort(&port);
  engine.SetPort(&port);
  b->SetPort(&port);

  port.SetActive(true);
  port.Send("x");
  port.DoReceive("y");
  TPortStatus status;
  status.CTS = true;
  port.Status(status);
  port.SetActive(false);

  EXPECT_EQ(log, (Log{"a.open", "b.open",                                       //
                      "port.send x", "a.send x", "engine.send x", "b.send x",  //
                      "port.recv y", "a.recv y", "engine.recv y", "b.recv y",  //
                      "port.status", "a.status cts", "b.status cts",           //
                      "a.close", "b.close"}));
}

TEST(PortLinks, EveryLinkGetsTheBlockAsSentEvenWhenAnEarlierOneChangesItsCopy) {
  TTestPort port;
  TPortLink first, second;
  std::string seen;
  // Taking the string by value gives this handler its own copy to spoil; the second link must
  // still see 'A' as the first byte.
  first.OnReceiveData = [](std::string d) { d[0] = 'Z'; };
  second.OnReceiveData = [&](const std::string& d) { seen = d; };
  first.SetPort(&port);
  second.SetPort(&port);
  // The explicit length 3 keeps the zero byte and the B; built from the bare literal, the string
  // would end after "A".
  port.DoReceive(std::string("A\0B", 3));
  EXPECT_EQ(seen, std::string("A\0B", 3));
}

TEST(PortLinks, SettingTheSamePortAgainKeepsTheLinkWhereItWas) {
  Log log;
  TTestPort port;
  auto a = LoggingLink(log, "a");
  auto b = LoggingLink(log, "b");
  a->SetPort(&port);
  b->SetPort(&port);
  // Detaching and appending again would give the order b, a.
  a->SetPort(&port);
  EXPECT_EQ(port.Links(), (std::vector<TCustomPortLink*>{a.get(), b.get()}));
  port.DoReceive("1");
  EXPECT_EQ(log, (Log{"a.recv 1", "b.recv 1"}));
}

TEST(PortLinks, MovingALinkLeavesTheOldPortAndJoinsTheEndOfTheNew) {
  TTestPort one, two;
  TPortLink a, b, c;
  a.SetPort(&one);
  b.SetPort(&two);
  c.SetPort(&one);
  // Port one goes from a, c to just c, and port two from b to b, a.
  a.SetPort(&two);
  EXPECT_EQ(a.Port(), &two);
  EXPECT_EQ(one.Links(), (std::vector<TCustomPortLink*>{&c}));
  EXPECT_EQ(two.Links(), (std::vector<TCustomPortLink*>{&b, &a}));
  c.SetPort(nullptr);
  EXPECT_TRUE(one.Links().empty());
  EXPECT_EQ(c.Port(), nullptr);
}

TEST(PortLinks, DestroyingAPortLeavesItsLinksDetachedAndSafeToDestroyLater) {
  Log log;
  auto port = std::make_unique<TTestPort>();
  auto a = LoggingLink(log, "a");
  auto b = LoggingLink(log, "b");
  TRawLink c(log, "c");
  a->SetPort(port.get());
  b->SetPort(port.get());
  c.SetPort(port.get());
  port.reset();
  EXPECT_EQ(a->Port(), nullptr);
  EXPECT_EQ(b->Port(), nullptr);
  EXPECT_EQ(c.Port(), nullptr);
  // The links outlive the port; destroying them must not reach it (the address sanitizer watches).
  a.reset();
  b.reset();
  // The port's destruction also sent no close event to the links.
  EXPECT_TRUE(log.empty());
}

TEST(PortLinks, DestroyingALinkTakesItOutOfThePort) {
  TTestPort port;
  Log log;
  auto a = LoggingLink(log, "a");
  auto b = LoggingLink(log, "b");
  a->SetPort(&port);
  b->SetPort(&port);
  // Nothing calls SetPort(nullptr) here, so the link's own destructor has to do the detaching.
  a.reset();
  port.DoReceive("z");
  EXPECT_EQ(port.Links(), (std::vector<TCustomPortLink*>{b.get()}));
  EXPECT_EQ(log, (Log{"b.recv z"}));
}

TEST(PortLinks, SendingWithoutLinksOrEventsOnlyWrites) {
  TTestPort port;
  port.Send("abc");
  port.DoReceive("abc");
  EXPECT_EQ(port.writes, 1);
}

TEST(PortLinks, ALinkDestroyedByAnEarlierLinksNotificationIsNotCalled) {
  TTestPort port;
  Log log;
  auto victim = LoggingLink(log, "victim");
  TPortLink killer;
  // Runs inside the port's delivery, on the same thread, so detaching has to work while the port
  // is still going through its links. The killer is attached first, so the victim's turn has not
  // yet come.
  killer.OnReceiveData = [&](const std::string&) { victim.reset(); };
  killer.SetPort(&port);
  victim->SetPort(&port);
  port.DoReceive("boom");
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(port.Links(), (std::vector<TCustomPortLink*>{&killer}));
}

TEST(PortLinks, ALinkThatSendsFromInsideAReceiveNotificationIsServedAtOnce) {
  TTestPort port;
  Log log;
  TPortLink echo;
  echo.OnReceiveData = [&](const std::string& d) { port.Send("echo " + d); };
  echo.SetPort(&port);
  auto watcher = LoggingLink(log, "w");
  watcher->SetPort(&port);
  port.DoReceive("1");
  // The nested Send finishes before the outer delivery moves on to the second link, so the watcher
  // logs the echo before the "1" that caused it.
  EXPECT_EQ(log, (Log{"w.send echo 1", "w.recv 1"}));
}

// A reader thread keeps delivering while the main thread attaches and destroys
// links: no link may be called once its destruction began.
TEST(PortLinks, LinksComeAndGoWhileAnotherThreadDelivers) {
  TTestPort port;
  std::atomic<bool> stop{false};
  std::atomic<long> delivered{0};
  struct TCheckedLink : TPortLink {
    std::atomic<bool> alive{true};
    ~TCheckedLink() override {
      // Detaching comes before the flag is cleared: a delivery already running in this link must
      // be over when SetPort returns, or it would find alive false and be counted.
      SetPort(nullptr);
      alive = false;
    }
  };
  std::atomic<int> callsIntoDeadLinks{0};
  std::thread reader([&] {
    while (!stop) {
      port.DoReceive("data");
      ++delivered;
    }
  });
  // Goes on until both 2000 links have been made and 1000 deliveries counted, so a reader thread
  // that starts late still overlaps with links coming and going.
  for (int i = 0; i < 2000 || delivered < 1000; ++i) {
    auto link = std::make_unique<TCheckedLink>();
    TCheckedLink* raw = link.get();
    link->OnReceiveData = [raw, &callsIntoDeadLinks](const std::string&) {
      if (!raw->alive) ++callsIntoDeadLinks;
    };
    // Attached only after the handler is set, because the reader thread may call the link from
    // this moment on.
    link->SetPort(&port);
    // Every third link (i = 0, 3, 6) is detached early, so its destructor detaches a link that has
    // no port; the others leave the port during destruction.
    if (i % 3 == 0) link->SetPort(nullptr);
  }
  stop = true;
  // The reader uses the port and both counters, so it must have ended before they are checked and
  // go out of scope.
  reader.join();
  EXPECT_EQ(callsIntoDeadLinks, 0);
  EXPECT_TRUE(port.Links().empty());
  EXPECT_GT(delivered, 0);
}

}  // namespace
