#include "service/pipe_thread.h"
#include "common/file_io.h"
#include "common/system_error_text.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

#include "link/port.h"

extern char** environ;

namespace {

std::string SystemText(int Code) { return SystemErrorText(Code); }

// The private folder's name and the socket's within it, past the root:
// "/tunedesk-XXXXXX/tunedesk" and the process id.
constexpr size_t kSocketTail = 25 + 10;

// Where the private socket folder goes: the user's runtime folder when it is
// theirs, else the temporary folder named by TMPDIR, else /tmp. A folder too
// deep for the socket's name to fit in its address is passed over.
std::string TempRoot() {
  const auto usable = [](const char* Root, bool Own) {
    struct stat st{};
    return Root != nullptr && *Root == '/' && std::strlen(Root) + kSocketTail < sizeof(sockaddr_un::sun_path) &&
           stat(Root, &st) == 0 && S_ISDIR(st.st_mode) && (!Own || st.st_uid == getuid());
  };
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); usable(runtime, true)) return runtime;
  if (const char* temp = std::getenv("TMPDIR"); usable(temp, false)) return temp;
  return "/tmp";
}

void Signal(int Fd) {
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = write(Fd, &one, sizeof one);
}

void Drain(int Fd) {
  uint64_t value = 0;
  [[maybe_unused]] const ssize_t n = read(Fd, &value, sizeof value);
}

// Whether the other end of the connection Fd has closed it.
bool PeerLeft(int Fd) {
  pollfd other{Fd, POLLRDHUP, 0};
  return poll(&other, 1, 0) > 0 && (other.revents & (POLLRDHUP | POLLHUP)) != 0;
}

// Whether the process Pid has ended or is ending. Its end closes its
// connections before it can be waited for, so a connection closed just now
// may be its end and not its leaving: the kernel marks the process as
// exiting before it closes anything. Unknown is taken as ending.
bool ProcessEnding(pid_t Pid) {
  siginfo_t info{};
  // A child of this program that has ended and waits to be collected.
  if (waitid(P_PID, static_cast<id_t>(Pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == Pid)
    return true;
  const std::string stat = ReadWholeFile("/proc/" + std::to_string(Pid) + "/stat").value_or(std::string());
  const size_t name = stat.rfind(')');
  if (name == std::string::npos) return true;
  // Past the name: state, parent, group, session, terminal, its group, flags.
  std::istringstream fields(stat.substr(name + 1));
  std::string state, field;
  unsigned long flags = 0;
  fields >> state;
  for (int k = 0; k < 5; ++k) fields >> field;
  if (!(fields >> flags) || state == "Z" || state == "X") return true;
  constexpr unsigned long kExiting = 0x4;
  return (flags & kExiting) != 0;
}

// The next message waiting on the connection Fd, without waiting: its length
// (the part that fit in Buffer), 0 when the other end has left and nothing
// waits, -1 with errno (EAGAIN: nothing waits yet). Flags gets the message's
// flags (MSG_TRUNC: it did not fit).
ssize_t ReceiveMessage(int Fd, std::vector<char>& Buffer, int& Flags) {
  iovec io{Buffer.data(), Buffer.size()};
  msghdr message{};
  message.msg_iov = &io;
  message.msg_iovlen = 1;
  bool reset = false;
  for (;;) {
    const ssize_t n = recvmsg(Fd, &message, MSG_DONTWAIT);
    Flags = message.msg_flags;
    if (n >= 0 || errno == EAGAIN) return n;
    if (errno == EINTR) continue;
    // A configurator that left with answers of ours unread is told once as
    // a reset, ahead of the messages it wrote before leaving: those still
    // wait, and go out.
    if (errno == ECONNRESET && !reset) {
      reset = true;
      continue;
    }
    return n;
  }
}

}  // namespace

TPipeThread::TPipeThread(TCustomPort& Port) : port_(Port) {
  std::string pattern = TempRoot() + "/tunedesk-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) {
    error_ = SystemText(errno);
    return;
  }
  folder_ = buffer.data();
  pipeName_ = folder_ + "/tunedesk" + std::to_string(getpid());
  if (pipeName_.size() >= sizeof(sockaddr_un::sun_path)) {
    error_ = SystemText(ENAMETOOLONG);
    return;
  }
  if (!Listen(&error_)) return;
  stop_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (stop_ < 0 || wake_ < 0) {
    error_ = SystemText(errno);
    return;
  }
  ok_ = true;
  thread_ = std::thread([this] { Execute(); });
}

TPipeThread::~TPipeThread() {
  Stop();
  for (int fd : {listen_, stop_, wake_})
    if (fd >= 0) close(fd);
  if (!pipeName_.empty()) unlink(pipeName_.c_str());
  if (!folder_.empty()) rmdir(folder_.c_str());
}

bool TPipeThread::Connected() const { return Client() >= 0; }

int TPipeThread::Client() const {
  std::lock_guard lock(mutex_);
  return client_;
}

void TPipeThread::SetClient(int Client, pid_t Peer) {
  {
    std::lock_guard lock(mutex_);
    client_ = Client;
  }
  clientPeer_ = Peer;
}

pid_t TPipeThread::Process() const {
  std::lock_guard lock(mutex_);
  return process_;
}

void TPipeThread::Wake() {
  if (wake_ >= 0) Signal(wake_);
}

void TPipeThread::WriteToPipe(const std::string& Bytes) {
  std::lock_guard lock(mutex_);
  if (client_ < 0 || Bytes.empty()) return;
  [[maybe_unused]] const ssize_t n = send(client_, Bytes.data(), Bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
}

void TPipeThread::SetProcess(pid_t Pid, std::function<void()> ProcessEnded) {
  {
    std::lock_guard lock(mutex_);
    process_ = Pid;
    processEnded_ = std::move(ProcessEnded);
    pidfd_ = Pid > 0 ? static_cast<int>(syscall(SYS_pidfd_open, Pid, 0)) : -1;
    if (pidfd_ >= 0) fcntl(pidfd_, F_SETFD, FD_CLOEXEC);
  }
  Wake();
}

void TPipeThread::Stop() {
  if (!thread_.joinable()) return;
  terminated_ = true;
  Signal(stop_);
  thread_.join();
  std::lock_guard lock(mutex_);
  if (process_ > 0) {
    // The configurator outlives the window: someone has to collect its end.
    std::thread([pid = process_] { waitpid(pid, nullptr, 0); }).detach();
  }
  if (pidfd_ >= 0) close(pidfd_);
  pidfd_ = -1;
  process_ = -1;
}

bool TPipeThread::Listen(std::string* Error) {
  // One connection at most waits on the socket to be taken; a second
  // connect is held back (refused at once when it does not wait) until the
  // first is taken, which the bridge does as soon as it sees it.
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, pipeName_.c_str(), pipeName_.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 0) != 0) {
    const int code = errno;
    if (fd >= 0) close(fd);
    if (Error != nullptr) *Error = SystemText(code);
    return false;
  }
  listen_ = fd;
  return true;
}

bool TPipeThread::NewcomerWaits() const {
  pollfd listening{listen_, POLLIN, 0};
  return listen_ >= 0 && poll(&listening, 1, 0) > 0 && (listening.revents & POLLIN) != 0;
}

void TPipeThread::Refuse(int Connection, std::vector<char>& Buffer, std::atomic<int>& Connections,
                         std::atomic<int>& Messages) {
  // Its later sends fail; what it sent before is still read, to be counted.
  shutdown(Connection, SHUT_RD);
  int messages = 0;
  int flags = 0;
  while (ReceiveMessage(Connection, Buffer, flags) > 0) ++messages;
  close(Connection);
  Messages += messages;
  Tell(Connections);
}

void TPipeThread::DropClient() {
  std::lock_guard lock(mutex_);
  if (client_ >= 0) close(client_);
  client_ = -1;
}

void TPipeThread::SetMessageDropped(std::function<void(int Dropped)> Dropped) {
  std::lock_guard lock(mutex_);
  messageDropped_ = std::move(Dropped);
}

void TPipeThread::Tell(std::atomic<int>& Counter, int Count) {
  Counter += Count;
  std::function<void(int)> told;
  {
    std::lock_guard lock(mutex_);
    told = messageDropped_;
  }
  if (told) told(dropped_);
}

TPipeThread::TRelay TPipeThread::RelayMessage(int Client, std::vector<char>& Buffer) {
  int flags = 0;
  const ssize_t n = ReceiveMessage(Client, Buffer, flags);
  if (n < 0 && errno == EAGAIN) return TRelay::Nothing;
  if (n <= 0) return TRelay::Gone;
  // A cut message must not reach the controller; the client's next ones may.
  if ((flags & MSG_TRUNC) != 0)
    Tell(tooLong_);
  // A closed port would swallow the message without a word.
  else if (port_.Active())
    port_.Send(std::string(Buffer.data(), static_cast<size_t>(n)));
  else
    Tell(dropped_);
  return TRelay::Taken;
}

void TPipeThread::ServeClient(std::vector<char>& Buffer) {
  for (int client = Client(); client >= 0; client = Client()) {
    TRelay relay = TRelay::Nothing;
    int said = 0;
    while ((relay = RelayMessage(client, Buffer)) == TRelay::Taken) ++said;
    if (said > 0) {
      spoken_ = true;
      // The connection waiting behind the client was there before these
      // words: it came beside the client.
      if (waiter_ >= 0) {
        Refuse(waiter_, Buffer, refusedConnections_, refusedMessages_);
        waiter_ = -1;
      }
    }
    if (relay == TRelay::Nothing) return;
    DropClient();
    if (waiter_ < 0) {
      // A connection completed from now on came after the client had left:
      // so any, once the socket is seen with none waiting after the client's
      // end was read. One waiting already may have come before its last
      // words; only the configurator's own closing of the connection tells
      // that it had left before it connected again.
      const bool first = !spoken_ || clientLeftFirst_ || !NewcomerWaits();
      left_ = first ? TLeft::Clean : ending_ || ProcessEnding(clientPeer_) ? TLeft::AtEnd : TLeft::Closed;
      return;
    }
    // The client said nothing since it came: it is served now, in turn.
    SetClient(waiter_, waiterPeer_);
    waiter_ = -1;
    clientLeftFirst_ = false;
    spoken_ = false;
  }
}

void TPipeThread::TakeNewcomers(std::vector<char>& Buffer) {
  while (NewcomerWaits()) {
    // What the client wrote before the newcomer was seen goes out first,
    // the newcomer still waiting on the socket meanwhile.
    ServeClient(Buffer);
    pid_t peer = 0;
    bool leftFirst = false;
    const int newcomer = AcceptClient(&peer, &leftFirst);
    if (newcomer == -1) break;
    if (newcomer < 0) continue;
    if (Client() >= 0) {
      // Beside the client. Its words since the socket was last seen empty
      // may have come after the newcomer, which is then refused at once;
      // else the newcomer waits, unread, for the client's next move.
      if (spoken_ || waiter_ >= 0) {
        Refuse(newcomer, Buffer, refusedConnections_, refusedMessages_);
      } else {
        waiter_ = newcomer;
        waiterPeer_ = peer;
      }
    } else if (left_ == TLeft::AtEnd) {
      // Made before or after the last client's last words: nobody can tell.
      Refuse(newcomer, Buffer, unsureConnections_, unsureMessages_);
    } else {
      SetClient(newcomer, peer);
      clientLeftFirst_ = leftFirst;
      spoken_ = false;
    }
  }
}

int TPipeThread::AcceptClient(pid_t* Peer, bool* LeftFirst) {
  if (listen_ < 0) return -1;
  const int accepted = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
  if (accepted < 0) return -1;
  // A connection closed while it waited, with none behind it the moment it
  // is taken: every later connection completes after its close. Asked at
  // once, as one that waited behind it completes as soon as it is taken.
  if (LeftFirst != nullptr) *LeftFirst = PeerLeft(accepted) && !NewcomerWaits();
  ucred peer{};
  socklen_t size = sizeof peer;
  // Only a program of this user may speak on the port.
  if (getsockopt(accepted, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != getuid()) {
    close(accepted);
    return -2;
  }
  if (Peer != nullptr) *Peer = peer.pid;
  return accepted;
}

void TPipeThread::ConfiguratorEnded(std::vector<char>& Buffer) {
  std::function<void()> ended;
  pid_t pid = -1;
  {
    std::lock_guard lock(mutex_);
    pid = process_;
    close(pidfd_);
    pidfd_ = -1;
    process_ = -1;
    ended = std::move(processEnded_);
    processEnded_ = nullptr;
  }
  if (pid > 0) waitpid(pid, nullptr, 0);
  // What the configurator wrote before it ended goes out first, even when
  // its end and its last messages are seen at once: the messages its
  // connection still holds, and those of the connections it made that were
  // not taken yet, in turn. The window closes when it hears of the end.
  ending_ = true;
  ServeClient(Buffer);
  TakeNewcomers(Buffer);
  ServeClient(Buffer);
  ending_ = false;
  // Its connections are closed: one still waiting stands beside a client of another program.
  if (waiter_ >= 0) Refuse(waiter_, Buffer, refusedConnections_, refusedMessages_);
  waiter_ = -1;
  // The connection goes first, so whoever hears of the end finds the bridge
  // already waiting for the next client.
  DropClient();
  spoken_ = false;
  left_ = TLeft::Clean;
  if (ended) ended();
}

void TPipeThread::Execute() {
  std::vector<char> buffer(kPipeBufferSize);
  while (!terminated_) {
    const int client = Client();
    int pidfd = -1;
    {
      std::lock_guard lock(mutex_);
      pidfd = pidfd_;
    }
    // A descriptor of -1 is passed over. The client is looked at before the
    // socket, so its words seen in a pass are never taken for later ones.
    pollfd fds[5] = {{stop_, POLLIN, 0}, {wake_, POLLIN, 0}, {client, POLLIN, 0}, {listen_, POLLIN, 0}, {pidfd, POLLIN, 0}};
    if (poll(fds, 5, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[0].revents != 0) break;
    if (fds[1].revents != 0) Drain(wake_);
    if (fds[4].revents != 0) {
      ConfiguratorEnded(buffer);
      continue;
    }
    if (fds[2].revents != 0) ServeClient(buffer);
    if (fds[3].revents != 0) TakeNewcomers(buffer);
    // Everything read so far was written before any connection made from
    // now on, and the last client left before it.
    if (!NewcomerWaits()) {
      spoken_ = false;
      left_ = TLeft::Clean;
    }
  }
  DropClient();
  if (waiter_ >= 0) close(waiter_);
  waiter_ = -1;
}

pid_t StartConfigurator(const std::string& Executable, const std::string& PipeName, const std::string& Protocol,
                        std::string& Error) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // The configurator's signals start as the defaults, whatever this program blocks.
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  std::vector<char*> argv = {const_cast<char*>(Executable.c_str()), const_cast<char*>(PipeName.c_str()),
                             const_cast<char*>(Protocol.c_str()), nullptr};
  pid_t pid = -1;
  const int code = posix_spawn(&pid, Executable.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (code != 0) {
    Error = SystemText(code);
    return -1;
  }
  // Below the program's own priority, as a background helper.
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, 0);
  if (errno == 0) setpriority(PRIO_PROCESS, static_cast<id_t>(pid), std::min(nice + 5, 19));
  return pid;
}

void KillConfigurator(pid_t Pid) {
  if (Pid > 0) kill(Pid, SIGKILL);
}
