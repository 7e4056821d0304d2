// The serial port on pseudo-terminals: bytes both ways, who hears what and
// when, and how the reader starts and ends with the port.
#include "link/serial_port.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/debug_log.h"
#include "link/pty_pair.h"
#include "link/thread_count.h"

namespace {

using namespace std::chrono_literals;
using Log = std::vector<std::string>;

// Received bytes and events from the reader thread, with a wait for them.
class Collector {
 public:
  // One call counts as one block however few bytes it carries, so an empty notification raises
  // blocks_ and leaves bytes_ as it was.
  void Add(const std::string& data) {
    std::lock_guard lock(m_);
    bytes_ += data;
    ++blocks_;
    cv_.notify_all();
  }
  void Event(const std::string& e) {
    std::lock_guard lock(m_);
    events_.push_back(e);
    cv_.notify_all();
  }
  // Waits (generously; only a fault makes it run out) for `count` bytes.
  std::string WaitBytes(std::size_t count) {
    std::unique_lock lock(m_);
    // The predicate is tested before sleeping, so bytes that came before the call are not missed.
    // On a timeout whatever has arrived is returned and the caller's comparison shows the
    // shortfall; a last block that overshoots `count` is returned whole.
    cv_.wait_for(lock, 30s, [&] { return bytes_.size() >= count; });
    return bytes_;
  }
  // Returns the whole log, not only the first `count` entries, so an event too many also fails a
  // comparison with the expected list.
  Log WaitEvents(std::size_t count) {
    std::unique_lock lock(m_);
    cv_.wait_for(lock, 30s, [&] { return events_.size() >= count; });
    return events_;
  }
  Log Events() {
    std::lock_guard lock(m_);
    return events_;
  }
  int Blocks() {
    std::lock_guard lock(m_);
    return blocks_;
  }

 private:
  // Guards the bytes, the block count and the events: the reader thread adds to them while the
  // test thread waits or reads. The getters hand out copies, so nothing is looked at outside the
  // lock.
  std::mutex m_;
  std::condition_variable cv_;
  std::string bytes_;
  int blocks_ = 0;
  Log events_;
};

// F_GETFD changes nothing and fails for a number that is not open. A number already given to
// another file would read as open, so ask before anything else is opened.
bool DescriptorIsOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

// Gives each test a fresh pair and a port that is named but still closed, so a test can change
// settings or attach links before it calls Open.
class SerialPortTest : public ::testing::Test {
 protected:
  SerialPortTest() { port.Settings().SetPortName(pty.Path()); }
  // Declared before the port, so it is destroyed after it: the port closes its descriptor while
  // the pair still exists.
  PtyPair pty;
  TPort port;
};

TEST_F(SerialPortTest, BytesArriveWholeAndInOrderAcrossManyBlocks) {
  TPortLink link;
  Collector got;
  link.OnReceiveData = [&](const std::string& d) { got.Add(d); };
  link.SetPort(&port);
  ASSERT_NE(port.Open(), -1);

  // Every byte value, the flow-control and line-end bytes among them, in
  // pieces of uneven size with pauses so the reader sees many blocks.
  std::string expected;
  // The length is given because the text starts with a zero byte; taken as a plain C string it
  // would be empty. The twelve bytes include XON (0x11) and XOFF (0x13), which a line with
  // software flow control would swallow.
  const std::string special("\x00\x11\x13\x1B\r\n\r\r\n\n\x7F\xFF", 12);
  // A fixed seed yields the same pieces on each run, so a failure can be repeated.
  std::mt19937 rng(7);
  for (int i = 0; i < 400; ++i) {
    std::string piece = special;
    // n is drawn once, in the loop's initialiser, and lies between 0 and 199. A piece is therefore
    // 12 to 211 bytes long, and the 400 of them make at least 4800 bytes.
    for (int k = 0, n = static_cast<int>(rng() % 200); k < n; ++k) piece += static_cast<char>(rng());
    expected += piece;
    pty.Write(piece);
    if (i % 20 == 0) std::this_thread::sleep_for(2ms);
  }
  EXPECT_EQ(got.WaitBytes(expected.size()), expected);
  // With a single block the comparison above would say nothing about bytes at the borders between
  // blocks.
  EXPECT_GT(got.Blocks(), 1);
}

TEST_F(SerialPortTest, SentBytesLeaveUnchanged) {
  ASSERT_NE(port.Open(), -1);
  std::string all;
  // 40 rounds of 256 values make 10240 bytes, so the far end needs at least three reads of its
  // 4096-byte buffer to collect them.
  for (int round = 0; round < 40; ++round)
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  port.Send(all);
  EXPECT_TRUE(port.LastSendOk());
  EXPECT_EQ(pty.Read(all.size()), all);
}

TEST_F(SerialPortTest, NotificationOrderOnAPort) {
  Collector log;
  port.OnReceiveData = [&](const std::string& d) { log.Event("port.recv " + d); };
  port.OnSendData = [&](const std::string& d) { log.Event("port.send " + d); };
  port.OnChangeStatus = [&](TCustomPort*, const TPortStatus& s) {
    log.Event(std::string("port.status dtr=") + (s.DTR ? "1" : "0"));
  };
  TPortLink a, b;
  for (auto [link, name] : {std::pair{&a, "a"}, std::pair{&b, "b"}}) {
    // The callbacks outlive this turn of the loop, so each keeps its own copy of the name; only
    // the log is held by reference.
    std::string n = name;
    link->OnReceiveData = [&log, n](const std::string& d) { log.Event(n + ".recv " + d); };
    link->OnSendData = [&log, n](const std::string& d) { log.Event(n + ".send " + d); };
    link->OnOpen = [&log, n](TCustomPort*) { log.Event(n + ".open"); };
    link->OnClose = [&log, n](TCustomPort*) { log.Event(n + ".close"); };
    link->OnChangeStatus = [&log, n](TCustomPort*, const TPortStatus&) { log.Event(n + ".status"); };
  }
  // The order of attaching matters to the expected log: a is attached first and is told first of
  // each event.
  a.SetPort(&port);
  b.SetPort(&port);

  ASSERT_NE(port.Open(), -1);
  port.Send("q");
  pty.Write("r");
  // Two opens, three status lines, three sends and three receives make 11. Waiting for them before
  // Close keeps the reader from being ended before "r" is delivered; the two closes then bring the
  // log to 13.
  log.WaitEvents(11);
  port.Close();
  // The driver's modem lines are not there on a pseudo-terminal; the DTR the
  // port holds enabled still changes from its initial off once opened.
  EXPECT_EQ(log.Events(), (Log{"a.open", "b.open", "port.status dtr=1", "a.status", "b.status",
                               "port.send q", "a.send q", "b.send q",  //
                               "port.recv r", "a.recv r", "b.recv r",  //
                               "a.close", "b.close"}));
  // Read after Close: closing does not put the remembered DTR back to off, and the log above shows
  // no status event for it either.
  EXPECT_TRUE(port.LineStatus().DTR);
}

TEST_F(SerialPortTest, ALinkThatIsNotAPortLinkHearsOnlyBytes) {
  // Derives from the base link directly and overrides the two byte hooks alone, so opening,
  // closing and status changes have nowhere to be recorded.
  struct TEngineLike : TCustomPortLink {
    Collector* log;
    // Detaches while the overrides still exist. Once this destructor has finished, a call from the
    // port would no longer reach them.
    ~TEngineLike() override { SetPort(nullptr); }
    void DoReceiveData(const std::string& d) override { log->Event("recv " + d); }
    void DoSendData(const std::string& d) override { log->Event("send " + d); }
  };
  Collector log;
  TEngineLike engine;
  // Set before the link is attached, because both hooks use the pointer without testing it.
  engine.log = &log;
  engine.SetPort(&port);
  ASSERT_NE(port.Open(), -1);
  port.Send("1");
  pty.Write("2");
  log.WaitEvents(2);
  port.Close();
  EXPECT_EQ(log.Events(), (Log{"send 1", "recv 2"}));
}

TEST_F(SerialPortTest, SendIsToldAlsoWhenClosedOrEmpty) {
  Log sends;
  TPortLink link;
  link.OnSendData = [&](const std::string& d) { sends.push_back(d); };
  link.SetPort(&port);
  port.Send("closed");
  ASSERT_NE(port.Open(), -1);
  port.Send("");
  EXPECT_EQ(sends, (Log{"closed", ""}));
  // A wait of 100 ms brings nothing: the text sent while the port was closed was not kept and
  // written after Open, although the link was told of it.
  EXPECT_EQ(pty.Read(1, 100), "");
}

TEST_F(SerialPortTest, ClosingAClosedPortSucceedsAndStillTellsTheLinks) {
  int closes = 0;
  // Starts as true so that the false expected below can only come from the nested call.
  bool nestedClose = true;
  TPortLink link;
  link.OnClose = [&](TCustomPort* p) {
    EXPECT_EQ(p, &port);
    ++closes;
    nestedClose = port.Close();  // a close while one runs is refused at once
  };
  link.SetPort(&port);
  EXPECT_TRUE(port.Close());
  // One notification for one Close, even on a port that was never opened. The refused nested call
  // tells nobody, or the count would be higher.
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(nestedClose);
  ASSERT_NE(port.Open(), -1);
  EXPECT_TRUE(port.Close());
  EXPECT_EQ(closes, 2);
}

TEST_F(SerialPortTest, ASendTheLineHoldsBackFailsInBoundedTimeAndIsStillTold) {
  // Turns on the line's own handling of XOFF for output; without it the 0x13 written below would
  // arrive as data and hold nothing back.
  port.Settings().SetOutX(true);
  Collector got;
  TPortLink reader;
  reader.OnReceiveData = [&](const std::string& d) { got.Add(d); };
  reader.SetPort(&port);
  ASSERT_NE(port.Open(), -1);
  // XOFF from the far end: the device may not send. The line takes input in
  // order, so once the byte after it has arrived the XOFF is in force.
  pty.Write("\x13m");
  // Only "m" is delivered, because the line takes the XOFF for itself.
  ASSERT_EQ(got.WaitBytes(1), "m");
  std::vector<std::string> lines;
  std::mutex linesMutex;
  // Installed after Open, so the lines collected start with those of the held send. The send runs
  // on another thread, hence the mutex.
  SetDebugSink([&](std::string_view line) {
    std::lock_guard lock(linesMutex);
    lines.emplace_back(line);
  });
  Log sends;
  TPortLink link;
  link.OnSendData = [&](const std::string& d) { sends.push_back(d); };
  link.SetPort(&port);
  auto sending = std::async(std::launch::async, [&] { port.Send("held"); });
  const bool done = sending.wait_for(20s) == std::future_status::ready;
  // Taken off before the first assertion that may leave the test, since the sink refers to local
  // variables. It must also be gone before the lock below, which lasts to the end: a line logged
  // by the second Send would try to lock the same mutex again on this thread.
  SetDebugSink({});
  ASSERT_TRUE(done) << "Send blocks while the line is held";
  EXPECT_FALSE(port.LastSendOk());
  EXPECT_EQ(sends, (Log{"held"}));
  std::lock_guard lock(linesMutex);
  ASSERT_FALSE(lines.empty());
  // rfind with position 0 tests for a prefix only. The last line is the one checked, as others may
  // come before it.
  EXPECT_EQ(lines.back().rfind(pty.Path() + " write timed out", 0), 0u) << lines.back();
  pty.Write("\x11");  // XON: the line moves again
  // LastSendOk speaks of the latest send alone, so a send that gets through clears the earlier
  // failure.
  port.Send("ok");
  EXPECT_TRUE(port.LastSendOk());
}

TEST_F(SerialPortTest, CloseEndsABlockedReaderPromptlyAndLeavesNoThread) {
  const int before = ThreadCount();
  ASSERT_NE(port.Open(), -1);
  // An open port has exactly one thread more, its reader; the count after Close has to drop by
  // that one again.
  EXPECT_EQ(ThreadCount(), before + 1);
  std::this_thread::sleep_for(20ms);  // the reader is most likely waiting in poll by now
  // Closed from a thread joined before counting: a std::async helper may
  // still be ending after its result is in, and would be counted.
  std::promise<bool> closed;
  auto closing = closed.get_future();
  std::thread closer([&] { closed.set_value(port.Close()); });
  if (closing.wait_for(30s) != std::future_status::ready) {
    // If Close hangs, joining would hang the test too, and destroying a joinable std::thread ends
    // the whole program. Detaching lets FAIL report and return.
    closer.detach();
    FAIL() << "Close hangs";
  }
  closer.join();
  EXPECT_TRUE(closing.get());
  EXPECT_FALSE(port.Active());
  EXPECT_EQ(ThreadCount(), before);
}

TEST_F(SerialPortTest, ReopensAfterCloseAndByReopen) {
  Collector got;
  TPortLink link;
  link.OnReceiveData = [&](const std::string& d) { got.Add(d); };
  link.SetPort(&port);
  ASSERT_NE(port.Open(), -1);
  ASSERT_TRUE(port.Close());
  ASSERT_NE(port.Open(), -1);
  pty.Write("one");
  EXPECT_EQ(got.WaitBytes(3), "one");
  // Reopen starts reading again with the link still attached. The collector keeps its bytes over
  // all the opens, so the next wait is for 3 + 3 = 6.
  ASSERT_TRUE(port.Reopen());
  EXPECT_TRUE(port.Active());
  pty.Write("two");
  EXPECT_EQ(got.WaitBytes(6), "onetwo");
  port.SetActive(false);
  EXPECT_FALSE(port.Active());
  port.SetActive(true);
  EXPECT_TRUE(port.Active());
}

TEST_F(SerialPortTest, ReopenRefusesSpeedZeroAndLeavesThePortAsItIs) {
  ASSERT_NE(port.Open(), -1);
  // Changing a setting does not touch the open line. The zero is met by Reopen, which has to
  // refuse it before it closes anything, or Active would be false below.
  port.Settings().SetBaudRate(0);
  EXPECT_FALSE(port.Reopen());
  EXPECT_TRUE(port.Active());
}

TEST_F(SerialPortTest, OpenFailsWithoutTellingAnyone) {
  struct Case {
    const char* what;
    std::string name;
    int baud;
    std::uint8_t dataBits;
  };
  // The first three rows fail by their name; the last three name a device that would open, so
  // there it is the setting that is refused.
  const std::vector<Case> cases = {
      {"missing device", "/dev/tunedesk-no-such-device", 19200, 8},
      {"not a terminal", "/dev/null", 19200, 8},
      {"not a serial name", "COM0", 19200, 8},
      {"speed 0", pty.Path(), 0, 8},
      {"negative speed", pty.Path(), -9600, 8},
      {"nine data bits", pty.Path(), 19200, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TPort p;
    int opens = 0;
    TPortLink link;
    link.OnOpen = [&](TCustomPort*) { ++opens; };
    link.SetPort(&p);
    p.Settings().SetPortName(c.name);
    p.Settings().SetBaudRate(c.baud);
    p.Settings().SetDataBits(c.dataBits);
    // Counted anew for each case: a failed Open must not leave a reader behind.
    const int before = ThreadCount();
    std::vector<std::string> lines;
    SetDebugSink([&](std::string_view line) { lines.emplace_back(line); });
    EXPECT_EQ(p.Open(), -1);
    // Removed before `lines` goes out of scope at the end of this turn, because the sink holds a
    // reference to it.
    SetDebugSink({});
    EXPECT_FALSE(p.Active());
    EXPECT_EQ(opens, 0);
    EXPECT_EQ(ThreadCount(), before);
    // The reason goes to the diagnostics, under the port's name.
    ASSERT_EQ(lines.size(), 1u);
    // The space after the name is part of the prefix, so a longer name that merely begins the same
    // does not pass.
    EXPECT_EQ(lines[0].rfind(c.name + " ", 0), 0u) << lines[0];
  }
}

// The pair itself holds the device end open all along, so being open somewhere is not what refuses
// the second port; the first port's claim on the device is, and it ends with Close.
TEST_F(SerialPortTest, ASecondPortCannotTakeAnOpenDevice) {
  ASSERT_NE(port.Open(), -1);
  TPort second;
  second.Settings().SetPortName(pty.Path());
  EXPECT_EQ(second.Open(), -1);
  port.Close();
  EXPECT_NE(second.Open(), -1);
}

TEST_F(SerialPortTest, LineSettingsReachTheDevice) {
  // A pseudo-terminal keeps 8 data bits and drops the parity enable whatever
  // it is asked, so those two are checked through the rest of the frame only.
  constexpr tcflag_t kPtyOwned = CSIZE | PARENB;
  struct Case {
    int baud;
    speed_t standard;  // B-constant the driver reports, 0 for a rate of its own
    TParitys parity;
    TStopBits stop;
    std::uint8_t bits;
    // Flags that must be on, and below them flags that must be off. Mark parity is PARODD with
    // CMSPAR, Space is CMSPAR alone, and one and a half stop bits share CSTOPB with two.
    tcflag_t set;
    tcflag_t clear;
  };
  const std::vector<Case> cases = {
      {9600, B9600, TParitys::None, TStopBits::One, 8, 0, PARODD | CMSPAR | CSTOPB},
      {19200, B19200, TParitys::Even, TStopBits::Two, 7, CSTOPB, PARODD | CMSPAR},
      {250000, 0, TParitys::Odd, TStopBits::One, 8, PARODD, CMSPAR | CSTOPB},
      {31250, 0, TParitys::Mark, TStopBits::OneAndHalf, 5, PARODD | CMSPAR | CSTOPB, 0},
      {1200, B1200, TParitys::Space, TStopBits::One, 6, CMSPAR, PARODD | CSTOPB},
  };
  ASSERT_NE(port.Open(), -1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.baud);
    port.Settings().SetBaudRate(c.baud);
    port.Settings().SetParity(c.parity);
    port.Settings().SetStopBits(c.stop);
    port.Settings().SetDataBits(c.bits);
    ASSERT_TRUE(port.ApplySettings());
    termios t{};
    // Line settings belong to the terminal and not to a descriptor, so the pair's own descriptor
    // shows what the port set through its own.
    ASSERT_EQ(tcgetattr(pty.Device(), &t), 0);
    // One comparison checks both lists. For 19200 the mask is CSTOPB, PARODD and CMSPAR, and the
    // result must be CSTOPB alone: a missing stop bit or a stray parity flag fails alike.
    EXPECT_EQ(t.c_cflag & ~kPtyOwned & (c.set | c.clear), c.set);
    if (c.standard != 0) {
      EXPECT_EQ(cfgetospeed(&t), c.standard);
    }
    // No line editing, echo or signal characters, and below no translation of line ends or
    // stripping of bits; any of these would alter or hold back binary data.
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(t.c_iflag & (ICRNL | IXON | ISTRIP | INPCK), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
  }
  port.Settings().SetOutX(true);
  port.Settings().SetInX(true);
  port.Settings().SetOutXCTSFlow(true);
  ASSERT_TRUE(port.ApplySettings());
  termios t{};
  ASSERT_EQ(tcgetattr(pty.Device(), &t), 0);
  // OutX shows as IXON, which obeys a received XOFF, and InX as IXOFF, which sends one when input
  // piles up. CTS flow is a control flag and is checked separately.
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF), tcflag_t{IXON | IXOFF});
  EXPECT_EQ(t.c_cflag & CRTSCTS, tcflag_t{CRTSCTS});

  port.Settings().SetDataBits(4);
  EXPECT_FALSE(port.ApplySettings());
  port.Close();
  EXPECT_FALSE(port.ApplySettings());
}

TEST_F(SerialPortTest, LinePauseHoldsASendBackAfterAReceivedBlock) {
  Collector got;
  TPortLink link;
  link.OnReceiveData = [&](const std::string& d) { got.Add(d); };
  link.SetPort(&port);
  port.Settings().LinePause = 150;
  ASSERT_NE(port.Open(), -1);
  // The block cannot have come before it was written: the send ends at least
  // the whole pause after this moment, however late this thread runs.
  const auto written = std::chrono::steady_clock::now();
  pty.Write("x");
  // The pause runs from a received block, so the block has to be in before the send; otherwise
  // Send could go out first with nothing to wait for.
  got.WaitBytes(1);
  // For example, a block received at 1000.9 ms counts as tick 1000 and lets the send go at 1150.0,
  // which is 149.1 ms later.
  port.Send("y");
  // The pause is counted in whole milliseconds of the tick: up to one less.
  EXPECT_GE(std::chrono::steady_clock::now() - written, 149ms);
  EXPECT_EQ(pty.Read(1), "y");
}

TEST_F(SerialPortTest, GivingUpTheHandleKeepsTheDeviceOpenForItsNextOwner) {
  Collector got;
  TPortLink link;
  int opens = 0;
  link.OnOpen = [&](TCustomPort*) { ++opens; };
  link.OnReceiveData = [&](const std::string& d) { got.Add(d); };
  link.SetPort(&port);
  const int before = ThreadCount();
  const int fd = port.Open();
  ASSERT_NE(fd, -1);
  // Gives the descriptor up without closing it and ends the reader, as the thread count shows.
  // From here until another port takes it, nobody would close it.
  port.SetHandle(-1);
  EXPECT_FALSE(port.Active());
  EXPECT_TRUE(DescriptorIsOpen(fd));
  EXPECT_EQ(ThreadCount(), before);

  TPort other;
  // Taking a descriptor makes the port active without Open, and makes it the owner: its Close is
  // what finally closes the number.
  other.SetHandle(fd);
  TPortLink otherLink;
  otherLink.OnReceiveData = [&](const std::string& d) { got.Add(d); };
  otherLink.SetPort(&other);
  EXPECT_TRUE(other.Active());
  pty.Write("moved");
  EXPECT_EQ(got.WaitBytes(5), "moved");
  EXPECT_EQ(opens, 1);
  other.Close();
  EXPECT_FALSE(DescriptorIsOpen(fd));
}

TEST_F(SerialPortTest, ClosingFromInsideASendNotificationDoesNotHang) {
  TPortLink closer;
  // Close runs while Send is still on the stack of the same thread, and the reader may be inside a
  // delivery at that moment, so neither may wait for the other.
  closer.OnSendData = [&](const std::string&) { port.Close(); };
  closer.SetPort(&port);
  ASSERT_NE(port.Open(), -1);
  // Keep the reader busy delivering while the send notification closes the port.
  std::atomic<bool> stop{false};
  std::thread feeder([&] {
    while (!stop) {
      // Writes to the master directly because nobody reads once the port is closed. The master
      // does not block, so a full line gives an error and a short sleep; pty.Write would throw
      // after its 5 s wait, and an exception leaving a thread ends the program.
      if (write(pty.Master(), "data", 4) < 0) std::this_thread::sleep_for(1ms);
    }
  });
  std::this_thread::sleep_for(20ms);
  auto sending = std::async(std::launch::async, [&] { port.Send("bye"); });
  const bool done = sending.wait_for(30s) == std::future_status::ready;
  stop = true;
  // Joined before the assertion, which may return: a thread still joinable when destroyed ends the
  // program.
  feeder.join();
  ASSERT_TRUE(done) << "Close inside a send notification hangs";
  EXPECT_FALSE(port.Active());
}

TEST_F(SerialPortTest, ClosingFromInsideAReceiveNotificationEndsTheReader) {
  std::promise<void> closed;
  Collector got;
  TPortLink closer;
  closer.OnReceiveData = [&](const std::string& d) {
    got.Add(d);
    // Only the first block closes the port. "yz" after the second Open does not match, which also
    // matters to the promise: setting it twice would throw.
    if (d == "x") {
      port.Close();
      // Set after Close has returned, so the test thread does not look at the port or open it
      // again while the close is still running. Close is called on the reader's own thread here,
      // which cannot join itself.
      closed.set_value();
    }
  };
  closer.SetPort(&port);
  ASSERT_NE(port.Open(), -1);
  pty.Write("x");
  ASSERT_EQ(closed.get_future().wait_for(10s), std::future_status::ready);
  EXPECT_FALSE(port.Active());
  // Opening again at once collects the old reader and starts a new one.
  ASSERT_NE(port.Open(), -1);
  pty.Write("yz");
  EXPECT_EQ(got.WaitBytes(3), "xyz");
  EXPECT_TRUE(port.Close());
}

// A line whose other end closes (a USB adapter pulled out) does not come
// back under the descriptor the port holds: the port closes by itself, tells
// its links it closed and then that the channel broke (one empty block), and
// holds the device no more, so that the adapter may come back under its name.
TEST_F(SerialPortTest, AHungUpLineClosesThePortAndFreesItsDevice) {
  struct THangupPort : TPort {
    using TPort::Handle;
    std::promise<void> finished;
    // The hook marks the end of the reader, and the test waits for it before looking at the port's
    // state. The promise takes one value, so this port may be opened only once.
    void ReaderFinished() override { finished.set_value(); }
  } hangup;
  hangup.Settings().SetPortName(pty.Path());
  Collector seen;
  TPortLink link;
  link.OnClose = [&](TCustomPort*) { seen.Event("close"); };
  link.OnReceiveData = [&](const std::string& data) { seen.Event(data.empty() ? "empty block" : "bytes"); };
  link.SetPort(&hangup);
  ASSERT_NE(hangup.Open(), -1);
  char held[64] = {};
  const std::string fd = "/proc/self/fd/" + std::to_string(hangup.Handle());
  // readlink does not end its text with a zero byte; the cleared array and the size less one leave
  // room for it.
  ASSERT_GT(readlink(fd.c_str(), held, sizeof held - 1), 0);
  pty.CloseMaster();
  EXPECT_EQ(hangup.finished.get_future().wait_for(10s), std::future_status::ready);
  EXPECT_EQ(seen.WaitEvents(2), (Log{"close", "empty block"}));
  EXPECT_FALSE(hangup.Active());
  EXPECT_EQ(hangup.Handle(), -1);
  // No descriptor of the program is left on the device.
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    char target[64] = {};
    if (readlink(entry.path().c_str(), target, sizeof target - 1) > 0) EXPECT_STRNE(target, held);
  }
  // Closing a port that has already closed by itself still succeeds.
  EXPECT_TRUE(hangup.Close());
  link.SetPort(nullptr);
}

TEST_F(SerialPortTest, CarrierDetectIsFalseWithoutModemLines) {
  // Both ways of having no carrier are covered: a closed port with no line to ask, and an open
  // line that has no modem lines.
  EXPECT_FALSE(port.CarrierDetect());
  ASSERT_NE(port.Open(), -1);
  EXPECT_FALSE(port.CarrierDetect());
}

TEST_F(SerialPortTest, DestroyingAnOpenPortEndsTheReaderAndDetachesTheLinks) {
  const int before = ThreadCount();
  TPortLink link;
  int closes = 0;
  link.OnClose = [&](TCustomPort*) { ++closes; };
  {
    // The inner scope destroys the port while the link lives on, so the link can be asked
    // afterwards: it was told of one close and no longer points to the port.
    TPort p;
    p.Settings().SetPortName(pty.Path());
    link.SetPort(&p);
    ASSERT_NE(p.Open(), -1);
  }
  EXPECT_EQ(link.Port(), nullptr);
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(ThreadCount(), before);
}

// ---------------------------------------------------------------------------
// Settings and names

TEST(PortSettings, NewSettingsHoldTheDefaultsAndFlagWord0x13) {
  TPortSettings s;
  // 0x13 is 0x3 plus 1 << 4, the DTR field at its default of enabled; the RTS field from bit 12 up
  // is zero.
  EXPECT_EQ(s.Flags(), 0x13u);
  EXPECT_EQ(s.PortName(), "COM1");
  EXPECT_EQ(s.BaudRate(), 19200);
  EXPECT_EQ(s.DataBits(), 8);
  EXPECT_EQ(s.StopBits(), TStopBits::One);
  EXPECT_EQ(s.Parity(), TParitys::None);
  EXPECT_EQ(s.DTRControl(), TDTRControl::DTR_ENABLE);
  EXPECT_EQ(s.RTSControl(), TRTSControl::RTS_DISABLE);
  EXPECT_EQ(s.LinePause, 0u);
}

TEST(PortSettings, EachFlagPropertyOwnsOnlyItsBits) {
  struct Case {
    const char* name;
    void (*set)(TPortSettings&);
    std::uint32_t bits;
  };
  const std::vector<Case> cases = {
      {"OutXCTSFlow", [](TPortSettings& s) { s.SetOutXCTSFlow(true); }, 1u << 2},
      {"OutXDSRFlow", [](TPortSettings& s) { s.SetOutXDSRFlow(true); }, 1u << 3},
      {"DTR handshake", [](TPortSettings& s) { s.SetDTRControl(TDTRControl::DTR_HANDHSAKE); }, 2u << 4},
      {"DSRSensitivity", [](TPortSettings& s) { s.SetDSRSensitivity(true); }, 1u << 6},
      {"TXConfinueOnXOFF", [](TPortSettings& s) { s.SetTXConfinueOnXOFF(true); }, 1u << 7},
      {"OutX", [](TPortSettings& s) { s.SetOutX(true); }, 1u << 8},
      {"InX", [](TPortSettings& s) { s.SetInX(true); }, 1u << 9},
      {"ErrorCharReplace", [](TPortSettings& s) { s.SetErrorCharReplace(true); }, 1u << 10},
      {"DiscardNulls", [](TPortSettings& s) { s.SetDiscardNulls(true); }, 1u << 11},
      {"RTS toggle", [](TPortSettings& s) { s.SetRTSControl(TRTSControl::RTS_TOGGLE); }, 3u << 12},
      {"AbortOnError", [](TPortSettings& s) { s.SetAbortOnError(true); }, 1u << 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPortSettings s;
    // Clears the DTR default, so that the rest is 0x3 and each row shows its own bits alone: the
    // DTR handshake gives 0x3 | 0x20 = 0x23, the RTS toggle 0x3 | 0x3000 = 0x3003.
    s.SetDTRControl(TDTRControl::DTR_DISABLE);
    c.set(s);
    EXPECT_EQ(s.Flags(), 0x3u | c.bits);
  }
  TPortSettings s;
  s.SetRTSControl(TRTSControl::RTS_HANDHSAKE);
  s.SetOutX(true);
  // Clearing one flag must leave its neighbours: 0x13 with RTS handshake (2 << 12 = 0x2000)
  // remains 0x2013.
  s.SetOutX(false);
  EXPECT_EQ(s.RTSControl(), TRTSControl::RTS_HANDHSAKE);
  EXPECT_EQ(s.Flags(), 0x13u | (2u << 12));
}

TEST(PortSettings, AssignCopiesTheLineButNotTheLinePause) {
  TPortSettings from;
  from.SetPortName("/dev/ttyUSB3");
  from.SetBaudRate(115200);
  from.SetParity(TParitys::Mark);
  from.SetInX(true);
  from.SetXoffChar('\x13');
  from.EscapeRTS = true;
  from.EscapeXON_XOFF = true;
  from.LinePause = 10;
  TPortSettings to;
  // Different from the source's 10, so a copied pause would show.
  to.LinePause = 50;
  to.Assign(from);
  EXPECT_EQ(to.Dcb(), from.Dcb());
  EXPECT_EQ(to.PortName(), "/dev/ttyUSB3");
  EXPECT_TRUE(to.EscapeRTS);
  EXPECT_TRUE(to.EscapeXON_XOFF);
  EXPECT_EQ(to.LinePause, 50u);
}

TEST(PortNames, SerialAndNetworkNames) {
  struct Case {
    const char* name;
    bool network;
    const char* device;
  };
  const std::vector<Case> cases = {
      {"COM1", false, "/dev/ttyS0"},
      {"com3", false, "/dev/ttyS2"},
      {"COM12", false, "/dev/ttyS11"},
      {"\\\\.\\COM12", false, "/dev/ttyS11"},
      {"\\\\.\\COMX", false, ""},
      {"/dev/ttyUSB0", false, "/dev/ttyUSB0"},
      {"/dev/serial/by-id/usb-x-if00", false, "/dev/serial/by-id/usb-x-if00"},
      {"COM0", true, ""},
      {"COMX", true, ""},
      {"COM-1", true, ""},
      {"192.168.0.5:4001", true, ""},
      {"tcp:\\\\host:4001", true, ""},
      {"ttyS0", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPortSettings s;
    s.SetPortName(c.name);
    EXPECT_EQ(IsNetworkPortName(s), c.network);
    EXPECT_EQ(SerialDevicePath(c.name), c.device);
  }
}

TEST(PortNames, ByteTimeFollowsTheSpeed) {
  // The values fit ten bits a byte, rounded up to whole milliseconds: 10000 / 9600 = 1.04 gives 2,
  // 10000 / 300 = 33.3 gives 34, and 10000 / 50 stays at exactly 200.
  const std::vector<std::pair<int, int>> cases = {
      {9600, 2}, {19200, 1}, {115200, 1}, {1200, 9}, {300, 34}, {50, 200}};
  for (auto [baud, ms] : cases) EXPECT_EQ(PortByteTimeMs(baud), ms) << baud;
}

TEST(PortNames, ThreadPoolIsAskedForOnlyByAnUpperCaseY) {
  EXPECT_TRUE(ThreadPoolRequested("Y"));
  // Only the first letter counts, and a null pointer is taken as not asked for.
  EXPECT_TRUE(ThreadPoolRequested("Yes"));
  EXPECT_FALSE(ThreadPoolRequested("yes"));
  EXPECT_FALSE(ThreadPoolRequested(""));
  EXPECT_FALSE(ThreadPoolRequested("1"));
  EXPECT_FALSE(ThreadPoolRequested(nullptr));
}

TEST(PortNames, ListedPortsAreDevices) {
  // The list has to be replaced and not added to: a leftover "stale" would fail the /dev/ check.
  // On a machine without serial ports the loop has nothing to check and the test passes.
  std::vector<std::string> ports{"stale"};
  ListSerialPorts(ports);
  for (const std::string& p : ports) {
    EXPECT_EQ(p.rfind("/dev/", 0), 0u) << p;
    TPortSettings s;
    s.SetPortName(p);
    EXPECT_FALSE(IsNetworkPortName(s)) << p;
  }
}

}  // namespace
