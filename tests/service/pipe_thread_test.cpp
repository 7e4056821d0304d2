// The external configurator bridge with a stand-in configurator and a
// pseudo-terminal as the port: messages go out as single sends, port bytes
// reach the configurator, its end is noticed and reaped, oversized messages
// drop the client, and the private folder goes with the bridge.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/app_test_support.h"
#include "common/file_io.h"
#include "common/system_error_text.h"
#include "link/port.h"
#include "link/pty_pair.h"
#include "link/serial_port.h"
#include "service/bridge_runs.h"
#include "service/pipe_thread.h"

namespace {

using bridgetest::RaceRuns;
using bridgetest::TRecordingPort;

// The port on the pty, and every send and the configurator's end as events to wait for.
struct TBridgeBench {
  TBridgeBench() {
    port.Settings().SetPortName(pty.Path());
    port.SetActive(true);
    link.OnSendData = [this](const std::string& data) {
      std::lock_guard lock(mutex);
      sends.push_back(data);
      changed.notify_all();
    };
    link.OnReceiveData = [this](const std::string& data) { pipe->WriteToPipe(data); };
    link.SetPort(&port);
  }
  ~TBridgeBench() {
    link.SetPort(nullptr);
    pipe.reset();
    port.SetActive(false);
  }
  bool WaitFor(const std::function<bool()>& Done) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(20), Done);
  }
  void Start(const std::string& Protocol = "BIN") {
    std::string error;
    pid = StartConfigurator(TD_EXT_CFG_CHILD, pipe->PipeName(), Protocol, error);
    ASSERT_GT(pid, 0) << error;
    pipe->SetProcess(pid, [this] {
      std::lock_guard lock(mutex);
      ended = true;
      changed.notify_all();
    });
  }
  // The process is gone and collected: no zombie is left.
  static bool Reaped(pid_t Pid) { return waitpid(Pid, nullptr, WNOHANG) == -1 && errno == ECHILD; }

  PtyPair pty;
  TPort port;
  TPortLink link;
  std::unique_ptr<TPipeThread> pipe = std::make_unique<TPipeThread>(port);
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> sends;
  bool ended = false;
  pid_t pid = -1;
};

// A connection to the bridge's socket: its descriptor, or minus the error.
int Connect(const std::string& Path) {
  const int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, Path.c_str(), sizeof address.sun_path - 1);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
  const int error = errno;
  close(fd);
  return -error;
}

void SendMessage(int Fd, const std::string& Message) {
  ASSERT_EQ(send(Fd, Message.data(), Message.size(), MSG_NOSIGNAL), static_cast<ssize_t>(Message.size()));
}

// Waits (bounded) until Done holds.
bool WaitUntil(const std::function<bool()>& Done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!Done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// A bridge on a recording port that runs the burst configurator: what the
// port had been asked to send when the bridge told of the configurator's end.
struct TBurstBench {
  explicit TBurstBench(TRecordingPort& Port) : pipe(Port), port(Port) {}
  ~TBurstBench() { port.Open(); }  // before the bridge's thread is joined
  // Burst is "messages:pause": how many messages, and the milliseconds
  // before the configurator exits.
  pid_t Start(const std::string& Burst) {
    std::string error;
    const pid_t pid = StartConfigurator(TD_EXT_CFG_BURST, pipe.PipeName(), Burst, error);
    EXPECT_GT(pid, 0) << error;
    if (pid > 0)
      pipe.SetProcess(pid, [this] {
        std::lock_guard lock(mutex);
        told.push_back(port.Sends());
        changed.notify_all();
      });
    return pid;
  }
  // What was sent when the end of run N (counted from 1) was told.
  std::vector<std::string> WhenEnded(size_t Run) {
    std::unique_lock lock(mutex);
    if (!changed.wait_for(lock, std::chrono::seconds(20), [&] { return told.size() >= Run; })) return {"(no end)"};
    return told[Run - 1];
  }

  TPipeThread pipe;
  TRecordingPort& port;
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::vector<std::string>> told;
};

std::vector<std::string> BurstMessages(int Count) {
  if (Count == 1) return {"/01500A!5B\r\n"};
  std::vector<std::string> messages;
  for (int k = 0; k < Count; ++k) messages.emplace_back(4000, static_cast<char>('a' + k));
  return messages;
}

// Messages in short: each one's length and first byte.
std::string Shown(const std::vector<std::string>& Messages) {
  std::string text;
  for (const std::string& m : Messages) text += std::to_string(m.size()) + (m.empty() ? "" : "x" + m.substr(0, 1)) + " ";
  return text;
}

// The races: the stand-in configurator started in a mode, run after run, on
// a recording port whose controller answers every message ("R:" and the
// message), each run writing its report.
struct TBurstRaces {
  TBurstRaces() { port.OnSent = [this](const std::string& Sent) { b.pipe.WriteToPipe(bridgetest::AnswerTo(Sent)); }; }
  // Messages the bridge counted as not passed on, for whatever reason.
  int Counted() const {
    return b.pipe.RefusedMessages() + b.pipe.TooLong() + b.pipe.Dropped() + b.pipe.UnsureMessages();
  }
  struct TRun {
    bool Started = false;
    std::vector<std::string> Sent;      // on the line when its end was told
    std::optional<std::string> Report;  // what the configurator wrote of its messages
    int Counted = 0;                    // counted by the bridge in the run
    int Unsure = 0;                     // connections refused as too close to tell, in the run
  };
  TRun Run(const std::string& Mode) {
    TRun r;
    port.Clear();
    unlink(reportFile.c_str());
    const int before = Counted();
    const int unsureBefore = b.pipe.UnsureConnections();
    if (b.Start(Mode) <= 0) return r;
    r.Started = true;
    r.Sent = b.WhenEnded(++runs);
    r.Report = ReadWholeFile(reportFile);
    r.Counted = Counted() - before;
    r.Unsure = b.pipe.UnsureConnections() - unsureBefore;
    return r;
  }

  apptest::TTempDir dir;
  const std::string reportFile = dir.File("report");
  apptest::TScopedEnv reportEnv{"TD_BURST_REPORT", reportFile.c_str()};
  TRecordingPort port;
  TBurstBench b{port};
  size_t runs = 0;
};

// A configurator that writes and ends at once: everything it wrote is on the
// port before its end is told, so that the window, which closes then, loses
// nothing. One message (the return to work mode) or three of 4000 bytes,
// with and without a pause before the exit, many times over: a message caught
// between the configurator's last write and its end must never be lost.
TEST(ExtCfgBridge, EverythingAConfiguratorWroteGoesOutBeforeItsEndIsTold) {
  constexpr int kRuns = 50;
  TRecordingPort port;
  TBurstBench b(port);
  ASSERT_TRUE(b.pipe.Ok()) << b.pipe.Error();
  size_t run = 0;
  for (const char* burst : {"1:0", "1:10", "3:0", "3:10"}) {
    SCOPED_TRACE(burst);
    const auto expected = BurstMessages(burst[0] - '0');
    int lost = 0;
    std::string first;
    for (int k = 0; k < kRuns; ++k) {
      port.Clear();
      if (b.Start(burst) <= 0) return;
      const auto sent = b.WhenEnded(++run);
      if (sent != expected && lost++ == 0) first = "run " + std::to_string(k) + " sent: " + Shown(sent);
    }
    EXPECT_EQ(lost, 0) << first;
  }
}

// The bridge is still busy on a slow line when the configurator has written
// and ended, its first message on the line and the rest waiting in its
// connection. What waits goes out too, before the end is told, and the
// configurator is collected.
TEST(ExtCfgBridge, MessagesWaitingBehindASlowLineOutliveTheConfigurator) {
  TRecordingPort port;
  port.Close();
  TBurstBench b(port);
  const pid_t pid = b.Start("3:0");
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(port.WaitSends(1));
  // Ended: either not yet collected, or the bridge saw its end before it
  // took the connection and collected it already; the messages wait either way.
  siginfo_t info{};
  const int waited = waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
  ASSERT_TRUE(waited == 0 || errno == ECHILD) << std::strerror(errno);
  port.Open();
  EXPECT_EQ(Shown(b.WhenEnded(1)), Shown(BurstMessages(3)));
  EXPECT_EQ(b.pipe.Process(), -1);
  EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1) << "collected by the bridge";
}

// One configurator at a time, its messages in the order it wrote them. A
// second connection while the first is kept waits unread: the first's words
// after it, or its own before the first has left, make it one beside the
// first, refused with what it sent counted (were it served, its message would
// reach the line behind the first connection's later ones, or after the
// configurator had given up on it or ended); the first's leaving makes a
// silent one the next client, its messages following the first's. Told
// in steps, and, as a configurator would, the return to work mode answered,
// the second connection with its command, the return again, and the end.
TEST(ExtCfgBridge, ASecondConnectionIsRefusedAndNothingGoesOutOfOrder) {
  {
    TRecordingPort port;
    TPipeThread pipe(port);
    ASSERT_TRUE(pipe.Ok()) << pipe.Error();
    const int first = Connect(pipe.PipeName());
    ASSERT_GE(first, 0) << std::strerror(-first);
    SendMessage(first, "X1");
    ASSERT_TRUE(port.WaitSends(1));
    // Let in, and refused once the first speaks again, or at once when the
    // bridge cannot tell that the first was silent since it came: what it
    // got to send is counted, never put on the line.
    const int second = Connect(pipe.PipeName());
    ASSERT_GE(second, 0) << std::strerror(-second);
    const bool secondSent = send(second, "X2", 2, MSG_NOSIGNAL) == 2;
    SendMessage(first, "X3");
    ASSERT_TRUE(port.WaitSends(2));
    // Refused as X3 is read; or, where the bridge could not tell X3 from the
    // second's arrival, as the first leaves.
    close(first);
    ASSERT_TRUE(WaitUntil([&] { return pipe.RefusedConnections() + pipe.UnsureConnections() == 1; }));
    EXPECT_EQ(pipe.RefusedMessages() + pipe.UnsureMessages(), secondSent ? 1 : 0);
    close(second);
    // The next configurator is served once the first has left.
    ASSERT_TRUE(WaitUntil([&] { return !pipe.Connected(); }));
    const int next = Connect(pipe.PipeName());
    ASSERT_GE(next, 0) << std::strerror(-next);
    SendMessage(next, "X4");
    ASSERT_TRUE(port.WaitSends(3));
    close(next);
    EXPECT_EQ(port.Sends(), (std::vector<std::string>{"X1", "X3", "X4"}));
    EXPECT_EQ(pipe.RefusedConnections() + pipe.UnsureConnections(), 1);
  }
  {
    // The first says nothing while the second speaks: the second is refused
    // at once, its sender finding the connection ended while it waits for
    // the answer and the first is still open (held, its message would go
    // out whenever the first left, however long after its sender had given
    // up on it). Its message never reaches the line and is kept to be named.
    TRecordingPort port;
    TPipeThread pipe(port);
    const int first = Connect(pipe.PipeName());
    ASSERT_GE(first, 0) << std::strerror(-first);
    ASSERT_TRUE(WaitUntil([&] { return pipe.Connected(); }));
    const int second = Connect(pipe.PipeName());
    ASSERT_GE(second, 0) << std::strerror(-second);
    SendMessage(second, "/01502B!7C\r\n");
    pollfd ended{second, POLLIN, 0};
    ASSERT_EQ(poll(&ended, 1, 20000), 1) << "still held";
    char answer[16];
    EXPECT_EQ(recv(second, answer, sizeof answer, 0), 0);
    EXPECT_EQ(send(second, "Y2", 2, MSG_NOSIGNAL), -1) << "its later sends fail";
    EXPECT_EQ(pipe.RefusedConnections(), 1);
    const auto lost = pipe.RefusedMessageList();
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0].Size, 12u);
    EXPECT_EQ(lost[0].Head, "/01502B!7C\r\n");
    // The first is still the client, and its leaving brings nothing out.
    SendMessage(first, "Y3");
    ASSERT_TRUE(port.WaitSends(1));
    close(first);
    close(second);
    ASSERT_TRUE(WaitUntil([&] { return !pipe.Connected(); }));
    EXPECT_EQ(port.Sends(), (std::vector<std::string>{"Y3"}));
  }
  {
    TRecordingPort port;
    TBurstBench b(port);
    // The controller answers the first command; the configurator goes on only then.
    port.OnSent = [&b](const std::string& Sent) {
      if (Sent == "/01500A!5B\r\n") b.pipe.WriteToPipe("/01500A00\r\n");
    };
    ASSERT_GT(b.Start("two"), 0);
    EXPECT_EQ(Shown(b.WhenEnded(1)), Shown({"/01500A!5B\r\n", "/01500A!5B\r\n"}));
    EXPECT_EQ(port.Sends(), (std::vector<std::string>{"/01500A!5B\r\n", "/01500A!5B\r\n"}))
        << "nothing after the configurator's end";
  }
}

// The bridge learns of the configurator's process only once it has started,
// and may see its connections only after its end: a configurator that opened
// a second connection beside the first, spoke on it, spoke again on the
// first and ended before the bridge heard of any of it. The first's end may
// be the process's own, after the second came: the second is refused and
// counted, never put on the line after the first's last message. Held here
// by a line that takes the first message only once everything has happened.
TEST(ExtCfgBridge, ASecondConnectionSeenAfterTheEndIsNeverPutOnTheLineAfterTheFirst) {
  TRecordingPort port;
  TPipeThread pipe(port);
  port.Close();
  std::string error;
  const pid_t pid = StartConfigurator(TD_EXT_CFG_BURST, pipe.PipeName(), "two", error);
  ASSERT_GT(pid, 0) << error;
  ASSERT_TRUE(port.WaitSends(1));
  pipe.WriteToPipe("/01500A00\r\n");
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  port.Open();
  ASSERT_TRUE(WaitUntil([&] { return pipe.UnsureConnections() + pipe.RefusedConnections() == 1; }));
  EXPECT_EQ(pipe.UnsureMessages() + pipe.RefusedMessages(), 1) << "its command counted";
  EXPECT_EQ(port.Sends(), (std::vector<std::string>{"/01500A!5B\r\n", "/01500A!5B\r\n"}));
}

// A configurator that leaves, connects again at once and ends right after its
// next message, seen by a bridge held up in its first send meanwhile: the
// bridge finds the leaving, the new connection and (when it watches the
// process) the end all waiting at once. The system saw the leaving before
// the new connection, and says so: the new connection is served, its
// message on the line after the first. The same when the controller
// answered the first message before the configurator left (so that the
// bridge had surely taken the first connection by then), and whether the
// bridge watches the configurator's process or not.
TEST(ExtCfgBridge, AReconnectAfterLeavingIsServedThoughSeenOnlyOnceTheConfiguratorEnded) {
  const struct {
    const char* Mode;
    bool Watched;
  } cases[] = {{"again", false}, {"again", true}, {"answered", false}, {"answered", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Mode) + (c.Watched ? ", its process watched" : ", its process not watched"));
    TRecordingPort port;
    port.Close();
    TBurstBench b(port);
    ASSERT_TRUE(b.pipe.Ok()) << b.pipe.Error();
    pid_t pid = -1;
    std::string error;
    if (c.Watched)
      pid = b.Start(std::string(c.Mode) + ":0");
    else
      pid = StartConfigurator(TD_EXT_CFG_BURST, b.pipe.PipeName(), std::string(c.Mode) + ":0", error);
    ASSERT_GT(pid, 0) << error;
    ASSERT_TRUE(port.WaitSends(1));
    if (std::string(c.Mode) == "answered") b.pipe.WriteToPipe(bridgetest::AnswerTo("A0-1"));
    siginfo_t info{};
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT), 0) << std::strerror(errno);
    ASSERT_EQ(info.si_status, 0);
    port.Open();
    std::vector<std::string> sent;
    if (c.Watched) {
      sent = b.WhenEnded(1);
    } else {
      ASSERT_TRUE(WaitUntil([&] {
        return port.Sends().size() >= 2 || b.pipe.UnsureConnections() + b.pipe.RefusedConnections() > 0;
      }));
      sent = port.Sends();
      EXPECT_EQ(waitpid(pid, nullptr, 0), pid);
    }
    EXPECT_EQ(sent, (std::vector<std::string>{"A0-1", "A0-2"}));
    EXPECT_EQ(b.pipe.UnsureConnections() + b.pipe.RefusedConnections(), 0);
  }
}

// A configurator started as the program starts it races the bridge: two
// connects at once and a message on each, in turn; a message, leaving and
// connecting again at once, ending at once or staying for the answer; a
// message over the buffer between two that fit. Whatever it wrote is on the
// line in the order it was written, or its connect or send failed at once,
// or it is counted for the window: never lost without a word, never out of
// order. One that left before connecting again is never taken for a second
// connection beside itself, and one that stays is served, but for a new
// connection made before the bridge could look at the one it had just
// taken: that one is refused as too close to tell, and counted.
TEST(ExtCfgBridge, EveryMessageIsOnTheLineInOrderOrRefusedOrCounted) {
  TBurstRaces r;
  ASSERT_TRUE(r.b.pipe.Ok()) << r.b.pipe.Error();
  for (const std::string mode : {"both", "again", "stay", "long"}) {
    SCOPED_TRACE(mode);
    int onLine = 0, refused = 0, countedAll = 0;
    std::string fault;
    const int besideBefore = r.b.pipe.RefusedConnections();
    const int unsureBefore = r.b.pipe.UnsureConnections();
    for (int k = 0; k < RaceRuns(); ++k) {
      const TBurstRaces::TRun run = r.Run(mode + ":" + std::to_string(k));
      if (!run.Started) return;
      ASSERT_TRUE(run.Report.has_value()) << "run " << k;
      const std::string runFault =
          bridgetest::JudgeBurstRun(k, *run.Report, run.Sent, run.Counted, mode == "stay", run.Unsure, &onLine,
                                    &refused);
      if (fault.empty()) fault = runFault;
      countedAll += run.Counted;
    }
    EXPECT_TRUE(fault.empty()) << fault;
    const int beside = r.b.pipe.RefusedConnections() - besideBefore;
    const int unsure = r.b.pipe.UnsureConnections() - unsureBefore;
    std::printf("%s: %d runs, messages on the line %d, refused at once %d, counted %d (connections beside the "
                "client %d, taken too late to tell %d)\n",
                mode.c_str(), RaceRuns(), onLine, refused, countedAll, beside, unsure);
    if (mode == "again" || mode == "stay") {
      EXPECT_EQ(refused, 0) << "a connect after leaving is never refused";
      EXPECT_EQ(beside, 0) << "a connection after leaving is never taken for one beside the client";
    }
    if (mode == "long") EXPECT_EQ(countedAll, RaceRuns()) << "each long message counted";
  }
}

// A configurator that connects again before it leaves, started as the
// program starts it, a fixed number of times beside busy threads: its
// message on the first connection, no pause, 30 ms or a second, the second
// connection, then the first closed before or after its message on the
// second; it ends at once or stays for its answer. It never speaks on the
// first connection once the second is made. Closed first, the second is never
// refused as one beside the client: its message is on the line after the
// first, or, only where the bridge cannot tell the order, kept to be named.
// Written while the first is still open, the second's message never reaches
// the line: it is refused and kept to be named. How many runs were served
// whole is printed.
TEST(ExtCfgBridge, ASecondConnectionMadeBeforeTheFirstClosesIsServedAfterItUnlessItSpokeBeside) {
  TBurstRaces r;
  ASSERT_TRUE(r.b.pipe.Ok()) << r.b.pipe.Error();
  const bridgetest::TBusyLoad load(2);
  for (const bridgetest::TOverlapCase& c : bridgetest::OverlapCases()) {
    SCOPED_TRACE(c.Name());
    int served = 0;
    std::string fault;
    const int besideBefore = r.b.pipe.RefusedConnections();
    for (int k = 0; k < c.Runs(); ++k) {
      const TBurstRaces::TRun run = r.Run(c.Mode(k));
      if (!run.Started) return;
      ASSERT_TRUE(run.Report.has_value()) << "run " << k;
      const std::string runFault = bridgetest::JudgeBurstRun(k, *run.Report, run.Sent, run.Counted, false);
      if (fault.empty()) fault = runFault;
      if (run.Sent.size() == 2) ++served;
    }
    EXPECT_TRUE(fault.empty()) << fault;
    if (std::string(c.Order) == "close")
      EXPECT_EQ(r.b.pipe.RefusedConnections() - besideBefore, 0) << "refused as one beside a client";
    else
      EXPECT_EQ(served, 0) << "a message written beside the client reached the line";
    std::printf("%s: %d runs, served whole %d\n", c.Name().c_str(), c.Runs(), served);
  }
}

// A configurator that leaves with answers unread (the return to work mode
// sent, its answer never read) is reset by the system, and the bridge is
// told so before the messages it wrote last: those go out all the same.
// The bridge is held in its first send meanwhile, so that all of it waits.
TEST(ExtCfgBridge, AConfiguratorLeavingWithAnswersUnreadLosesNoMessage) {
  TRecordingPort port;
  TPipeThread pipe(port);
  port.Close();
  const int fd = Connect(pipe.PipeName());
  ASSERT_GE(fd, 0) << std::strerror(-fd);
  SendMessage(fd, "M1");
  ASSERT_TRUE(port.WaitSends(1));
  pipe.WriteToPipe("R:M1");
  SendMessage(fd, "M2");
  SendMessage(fd, "M3");
  close(fd);
  port.Open();
  ASSERT_TRUE(port.WaitSends(3));
  EXPECT_EQ(port.Sends(), (std::vector<std::string>{"M1", "M2", "M3"}));
  ASSERT_TRUE(WaitUntil([&] { return !pipe.Connected(); }));
}

// The port closed while the configurator runs: what it writes is dropped,
// and the bridge tells of every message dropped; once the port is open
// again its messages go out as before.
TEST(ExtCfgBridge, WhatTheConfiguratorWritesOnAClosedPortIsToldNotSwallowed) {
  TRecordingPort port;
  TPipeThread pipe(port);
  std::mutex mutex;
  std::vector<int> told;
  pipe.SetMessageDropped([&](int Dropped) {
    std::lock_guard lock(mutex);
    told.push_back(Dropped);
  });
  const int fd = Connect(pipe.PipeName());
  ASSERT_GE(fd, 0);
  SendMessage(fd, "before");
  ASSERT_TRUE(port.WaitSends(1));
  port.SetActive(false);
  SendMessage(fd, "lost 1");
  SendMessage(fd, "lost 2");
  ASSERT_TRUE(WaitUntil([&] { return pipe.Dropped() == 2; }));
  port.SetActive(true);
  SendMessage(fd, "after");
  ASSERT_TRUE(port.WaitSends(2));
  close(fd);
  EXPECT_EQ(port.Sends(), (std::vector<std::string>{"before", "after"}));
  std::lock_guard lock(mutex);
  EXPECT_EQ(told, (std::vector<int>{1, 2}));
}

TEST(ExtCfgBridge, RelaysMessagesBothWaysAndNoticesTheConfiguratorsEnd) {
  TBridgeBench b;
  ASSERT_TRUE(b.pipe->Ok()) << b.pipe->Error();
  const std::string folder = b.pipe->Folder();
  EXPECT_EQ(apptest::Mode(folder), 0700u);
  EXPECT_EQ(b.pipe->PipeName(), folder + "/tunedesk" + std::to_string(getpid()));
  b.Start("ASCII");
  ASSERT_TRUE(b.WaitFor([&] { return b.sends.size() >= 3; }));
  {
    std::lock_guard lock(b.mutex);
    // One message, one send: the 10 bytes are never split or merged.
    EXPECT_EQ(b.sends, (std::vector<std::string>{"0123456789", "FD 0 1 2 3", "PROTO ASCII"}))
        << "only the standard descriptors and the socket";
  }
  EXPECT_EQ(b.pty.Read(29), "0123456789FD 0 1 2 3PROTO ASCII");
  b.pty.Write("X");
  EXPECT_EQ(b.pty.Read(5), "GOT X");
  b.pty.Write("Q");
  ASSERT_TRUE(b.WaitFor([&] { return b.ended; }));
  EXPECT_TRUE(TBridgeBench::Reaped(b.pid));
  EXPECT_FALSE(b.pipe->Connected()) << "back to waiting for a client";
  b.pipe.reset();
  EXPECT_EQ(access(folder.c_str(), F_OK), -1) << "the folder goes with the bridge";
}

// The private folder goes under the user's own runtime folder, else under the
// temporary folder the environment names, else under /tmp; a folder that is
// not there, not absolute or too deep for a socket's address is passed over.
TEST(ExtCfgBridge, ThePrivateFolderGoesUnderTheRuntimeFolderElseTmpdirElseTmp) {
  apptest::TTempDir runtime, temp;
  const std::string missing = temp.File("missing");
  const std::string deep = temp.File(std::string(80, 'd'));
  ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
  struct {
    const char* Runtime;
    const char* Temp;
    std::string Root;
  } const cases[] = {
      {runtime.Path.c_str(), temp.Path.c_str(), runtime.Path},
      {nullptr, temp.Path.c_str(), temp.Path},
      {"relative", temp.Path.c_str(), temp.Path},
      {missing.c_str(), temp.Path.c_str(), temp.Path},
      {deep.c_str(), temp.Path.c_str(), temp.Path},
      {nullptr, nullptr, "/tmp"},
      {nullptr, "relative", "/tmp"},
      {nullptr, missing.c_str(), "/tmp"},
      {nullptr, deep.c_str(), "/tmp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("XDG_RUNTIME_DIR=") + (c.Runtime ? c.Runtime : "(unset)") +
                 " TMPDIR=" + (c.Temp ? c.Temp : "(unset)"));
    apptest::TScopedEnv runtimeEnv("XDG_RUNTIME_DIR", c.Runtime), tempEnv("TMPDIR", c.Temp);
    TPort port;
    auto pipe = std::make_unique<TPipeThread>(port);
    ASSERT_TRUE(pipe->Ok()) << pipe->Error();
    const std::string folder = pipe->Folder();
    EXPECT_EQ(folder.substr(0, folder.rfind('/')), c.Root);
    EXPECT_EQ(apptest::Mode(folder), 0700u);
    pipe.reset();
    EXPECT_EQ(access(folder.c_str(), F_OK), -1);
  }
}

TEST(ExtCfgBridge, KillingTheConfiguratorLeavesNoZombieAndAMissingOneIsTold) {
  TBridgeBench b;
  b.Start();
  ASSERT_TRUE(b.WaitFor([&] { return !b.sends.empty(); }));
  KillConfigurator(b.pid);
  ASSERT_TRUE(b.WaitFor([&] { return b.ended; }));
  EXPECT_TRUE(TBridgeBench::Reaped(b.pid));
  std::string error;
  EXPECT_EQ(StartConfigurator("/nonexistent/configurator", b.pipe->PipeName(), "BIN", error), -1);
  EXPECT_EQ(error, SystemErrorText(ENOENT));
  // A program still being written cannot start: said in words, not by number.
  apptest::TTempDir dir;
  const std::string busy = dir.File("configurator");
  const int writing = open(busy.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0700);
  ASSERT_GE(writing, 0);
  ASSERT_EQ(write(writing, "#!/bin/sh\n", 10), 10);
  EXPECT_EQ(StartConfigurator(busy, b.pipe->PipeName(), "BIN", error), -1);
  close(writing);
  EXPECT_EQ(error, "файл программы занят: он открыт для записи");
}

TEST(ExtCfgBridge, AMessageOverTheBufferIsCountedAndTheClientStays) {
  TBridgeBench b;
  const int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, b.pipe->PipeName().c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // A cut message must not reach the controller: it is dropped and counted,
  // and the client's next message, which fits, goes out whole.
  const std::string big(kPipeBufferSize + 1, 'x');
  ASSERT_EQ(send(fd, big.data(), big.size(), 0), static_cast<ssize_t>(big.size()));
  const std::string fits(kPipeBufferSize, 'y');
  ASSERT_EQ(send(fd, fits.data(), fits.size(), 0), static_cast<ssize_t>(fits.size()));
  ASSERT_TRUE(b.WaitFor([&] { return !b.sends.empty(); }));
  EXPECT_EQ(b.pipe->TooLong(), 1);
  EXPECT_TRUE(b.pipe->Connected());
  close(fd);
  std::lock_guard lock(b.mutex);
  EXPECT_EQ(b.sends, std::vector<std::string>{fits});
}

}  // namespace
