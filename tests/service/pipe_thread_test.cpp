// The external configurator bridge with a stand-in configurator and a
// pseudo-terminal as the port: messages go out as single sends, port bytes
// reach the configurator, its end is noticed and reaped, oversized messages
// drop the client, and the private folder goes with the bridge.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "app/app_test_support.h"
#include "link/port.h"
#include "link/pty_pair.h"
#include "link/serial_port.h"
#include "service/pipe_thread.h"

namespace {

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
  EXPECT_FALSE(error.empty());
}

TEST(ExtCfgBridge, AMessageOverTheBufferDropsTheClientAndSendsNothing) {
  TBridgeBench b;
  const int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, b.pipe->PipeName().c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const std::string big(kPipeBufferSize + 1, 'x');
  ASSERT_EQ(send(fd, big.data(), big.size(), 0), static_cast<ssize_t>(big.size()));
  char byte = 0;
  EXPECT_EQ(recv(fd, &byte, 1, 0), 0) << "the bridge hung up";
  close(fd);
  // The bridge takes the next client, and a message that fits goes out whole.
  const int again = socket(AF_UNIX, SOCK_SEQPACKET, 0);
  ASSERT_EQ(connect(again, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const std::string fits(kPipeBufferSize, 'y');
  ASSERT_EQ(send(again, fits.data(), fits.size(), 0), static_cast<ssize_t>(fits.size()));
  ASSERT_TRUE(b.WaitFor([&] { return !b.sends.empty(); }));
  std::lock_guard lock(b.mutex);
  EXPECT_EQ(b.sends, std::vector<std::string>{fits});
  close(again);
}

}  // namespace
