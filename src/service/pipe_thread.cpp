#include "service/pipe_thread.h"
#include "common/file_io.h"
#include "common/system_error_text.h"

#include <fcntl.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/unix_diag.h>
#include <poll.h>
#include <spawn.h>
#include <sys/epoll.h>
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

// What the bridge waits on, in the low byte of an event's tag; a
// connection's events carry its serial above it, so that an event of a
// connection already let go is known as such.
enum TTag : uint64_t { kStopTag = 1, kWakeTag, kProcessTag, kListenTag, kDataTag, kHupTag };

uint64_t Tagged(TTag Tag, uint64_t Serial = 0) { return Serial << 8 | Tag; }

bool Watch(int Events, int Fd, uint32_t What, uint64_t Tag) {
  epoll_event event{};
  event.events = What;
  event.data.u64 = Tag;
  return epoll_ctl(Events, EPOLL_CTL_ADD, Fd, &event) == 0;
}

void Unwatch(int Events, int Fd) {
  if (Fd >= 0) epoll_ctl(Events, EPOLL_CTL_DEL, Fd, nullptr);
}

// Whether the program that made the connection waiting first on the
// listening socket Listen has closed its end already, asked of the system
// (Diag, a socket inquiry): false when it has not or when that cannot be
// told. A closed end is listed without its number.
bool WaitingOneClosed(int Diag, int Listen) {
  struct stat st{};
  if (Diag < 0 || fstat(Listen, &st) != 0) return false;
  struct {
    nlmsghdr Header;
    unix_diag_req Request;
  } ask{};
  ask.Header.nlmsg_len = sizeof ask;
  ask.Header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  ask.Header.nlmsg_flags = NLM_F_REQUEST;
  ask.Request.sdiag_family = AF_UNIX;
  ask.Request.udiag_states = ~0u;
  ask.Request.udiag_ino = static_cast<uint32_t>(st.st_ino);
  ask.Request.udiag_show = UDIAG_SHOW_ICONS;
  ask.Request.udiag_cookie[0] = ask.Request.udiag_cookie[1] = ~0u;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (sendto(Diag, &ask, sizeof ask, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0) return false;
  alignas(nlmsghdr) char answer[8192];
  ssize_t left = recv(Diag, answer, sizeof answer, 0);
  if (left <= 0) return false;
  for (auto* h = reinterpret_cast<nlmsghdr*>(answer); NLMSG_OK(h, left); h = NLMSG_NEXT(h, left)) {
    if (h->nlmsg_type != SOCK_DIAG_BY_FAMILY) return false;
    const auto* socket = static_cast<const unix_diag_msg*>(NLMSG_DATA(h));
    int size = static_cast<int>(h->nlmsg_len - NLMSG_LENGTH(sizeof *socket));
    for (auto* a = reinterpret_cast<const rtattr*>(socket + 1); RTA_OK(a, size); a = RTA_NEXT(a, size)) {
      if (a->rta_type != UNIX_DIAG_ICONS || RTA_PAYLOAD(a) < sizeof(uint32_t)) continue;
      uint32_t first = 0;
      std::memcpy(&first, RTA_DATA(a), sizeof first);
      return first == 0;
    }
  }
  return false;
}

// The next message waiting on the connection Fd, without waiting: its whole
// length (the part that fit is in Buffer), 0 when the other end has left and
// nothing waits, -1 with errno (EAGAIN: nothing waits yet). Flags gets the
// message's flags (MSG_TRUNC: it did not fit).
ssize_t ReceiveMessage(int Fd, std::vector<char>& Buffer, int& Flags) {
  iovec io{Buffer.data(), Buffer.size()};
  msghdr message{};
  message.msg_iov = &io;
  message.msg_iovlen = 1;
  bool reset = false;
  for (;;) {
    const ssize_t n = recvmsg(Fd, &message, MSG_DONTWAIT | MSG_TRUNC);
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

TPipeThread::TPipeThread(TCustomPort& Port) : port_(Port), buffer_(kPipeBufferSize) {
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
  events_ = epoll_create1(EPOLL_CLOEXEC);
  // The socket is watched edge by edge: each arrival takes its own place
  // in the order, after whatever happened before it.
  if (stop_ < 0 || wake_ < 0 || events_ < 0 || !Watch(events_, stop_, EPOLLIN, kStopTag) ||
      !Watch(events_, wake_, EPOLLIN, kWakeTag) || !Watch(events_, listen_, EPOLLIN | EPOLLET, kListenTag)) {
    error_ = SystemText(errno);
    return;
  }
  // Asks whether a waiting connection is closed already; without it the
  // bridge still works, placing fewer of the connections that leave while
  // it takes them.
  diag_ = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  ok_ = true;
  thread_ = std::thread([this] { Execute(); });
}

TPipeThread::~TPipeThread() {
  Stop();
  for (int fd : {listen_, stop_, wake_, events_, diag_})
    if (fd >= 0) close(fd);
  if (!pipeName_.empty()) unlink(pipeName_.c_str());
  if (!folder_.empty()) rmdir(folder_.c_str());
}

bool TPipeThread::Connected() const { return Client() >= 0; }

int TPipeThread::Client() const {
  std::lock_guard lock(mutex_);
  return client_;
}

pid_t TPipeThread::Process() const {
  std::lock_guard lock(mutex_);
  return process_;
}

std::vector<TPipeThread::TLostMessage> TPipeThread::UnsureMessageList() const {
  std::lock_guard lock(mutex_);
  return unsureList_;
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

void TPipeThread::WatchProcess() {
  Drain(wake_);
  int pidfd = -1;
  {
    std::lock_guard lock(mutex_);
    pidfd = pidfd_;
  }
  // Its end is seen after every connection it closed in ending.
  if (pidfd >= 0 && pidfd != watchedPidfd_ && Watch(events_, pidfd, EPOLLIN, kProcessTag)) watchedPidfd_ = pidfd;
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

void TPipeThread::Forget(TConnection& Connection) {
  Unwatch(events_, Connection.Fd);
  Unwatch(events_, Connection.Hup);
  for (int fd : {Connection.Fd, Connection.Hup})
    if (fd >= 0) close(fd);
  Connection = TConnection{};
}

void TPipeThread::Refuse(TConnection& Connection, std::atomic<int>& Connections, std::atomic<int>& Messages,
                         std::vector<TLostMessage>* Kept) {
  // Its later sends fail; what it sent before is still read, to be counted.
  shutdown(Connection.Fd, SHUT_RD);
  int messages = 0;
  int flags = 0;
  std::vector<TLostMessage> lost;
  for (ssize_t n = 0; (n = ReceiveMessage(Connection.Fd, buffer_, flags)) > 0; ++messages) {
    if (Kept == nullptr) continue;
    const size_t size = static_cast<size_t>(n);
    lost.push_back({size, std::string(buffer_.data(), std::min({size, buffer_.size(), kLostHeadSize}))});
  }
  Forget(Connection);
  if (Kept != nullptr) {
    std::lock_guard lock(mutex_);
    Kept->insert(Kept->end(), lost.begin(), lost.end());
  }
  Messages += messages;
  Tell(Connections);
}

void TPipeThread::DropClient() {
  {
    std::lock_guard lock(mutex_);
    client_ = -1;
  }
  Forget(clientConnection_);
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

void TPipeThread::ServeClient() {
  const int client = clientConnection_.Fd;
  int said = 0;
  for (int flags = 0; client >= 0; ++said) {
    const ssize_t n = ReceiveMessage(client, buffer_, flags);
    // Its end read says nothing of when it left: that comes in turn.
    if (n <= 0) break;
    // A cut message must not reach the controller; the client's next ones may.
    if ((flags & MSG_TRUNC) != 0)
      Tell(tooLong_);
    // A closed port would swallow the message without a word.
    else if (port_.Active())
      port_.Send(std::string(buffer_.data(), static_cast<size_t>(n)));
    else
      Tell(dropped_);
  }
  if (said > 0) {
    clientConnection_.SpokeRound = round_;
    // The waiting connection was there before these words: it came beside
    // the client.
    if (waiter_.Fd >= 0) Refuse(waiter_, refusedConnections_, refusedMessages_);
  }
}

void TPipeThread::ClientLeft() {
  // Whatever it wrote came before it left, and before anything that came
  // after that.
  while (clientConnection_.Fd >= 0) {
    ServeClient();
    DropClient();
    if (waiter_.Fd < 0) return;
    // It said nothing since the waiting one came: that one is served now, in turn.
    clientConnection_ = waiter_;
    waiter_ = TConnection{};
    {
      std::lock_guard lock(mutex_);
      client_ = clientConnection_.Fd;
    }
    Watch(events_, clientConnection_.Fd, EPOLLIN, Tagged(kDataTag, clientConnection_.Serial));
    // Left already while it waited: all it wrote waits, and goes out now.
    if (!clientConnection_.Left) return;
  }
}

bool TPipeThread::Accept(TConnection& Connection) {
  // Asked just before it is taken: while it waits, no other connection can
  // arrive, so a connection already closed then closed before any later one.
  const bool closedBefore = WaitingOneClosed(diag_, listen_);
  Connection.Fd = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
  if (Connection.Fd < 0) return false;
  Connection.Serial = ++serials_;
  // Watched from now on, its leaving takes its place among the events; one
  // that happened before takes the place of this moment. Watched at once:
  // whatever arrives before that cannot be placed against its leaving.
  if (!Watch(events_, Connection.Fd, EPOLLRDHUP | EPOLLET, Tagged(kHupTag, Connection.Serial)) ||
      (Connection.Hup = fcntl(Connection.Fd, F_DUPFD_CLOEXEC, 0)) < 0) {
    // Unwatched, its leaving could be taken for any moment: it is let go.
    Forget(Connection);
    return false;
  }
  // The watch stays with the first descriptor; the second reads.
  std::swap(Connection.Fd, Connection.Hup);
  ucred peer{};
  socklen_t size = sizeof peer;
  // Only a program of this user may speak on the port.
  if (getsockopt(Connection.Fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != getuid()) {
    Forget(Connection);
    return false;
  }
  // Open when asked and closed once watched: it left in that moment. A
  // program that is not ending closed it itself, and a connection of it
  // that arrived in the same moment is taken to have come after, as the
  // connection of a configurator that left and connected again; only when
  // the program's end may have closed it does the order stay unknown.
  const bool leftMeanwhile = !closedBefore && PeerLeft(Connection.Fd);
  Connection.Left = closedBefore || (leftMeanwhile && !ProcessEnding(peer.pid));
  Connection.LeftWhileTaken = leftMeanwhile && !Connection.Left;
  return true;
}

void TPipeThread::TakeNewcomer() {
  // What the client wrote before it went out first.
  ServeClient();
  TConnection newcomer;
  if (!Accept(newcomer)) return;
  if (clientConnection_.Fd < 0) {
    // The last client's leaving, if there was one, came before: served now.
    clientConnection_ = newcomer;
    {
      std::lock_guard lock(mutex_);
      client_ = clientConnection_.Fd;
    }
    Watch(events_, clientConnection_.Fd, EPOLLIN, Tagged(kDataTag, clientConnection_.Serial));
    if (clientConnection_.Left) ClientLeft();
    return;
  }
  // The client's leaving has not come yet: the newcomer arrived before it.
  if (clientConnection_.LeftWhileTaken) {
    // Unless it came as the client was being taken, the client leaving in
    // that same moment: which was first nobody can tell.
    Refuse(newcomer, unsureConnections_, unsureMessages_, &unsureList_);
    return;
  }
  // Beside the client. Words the client said since the last round of
  // events may have come after it arrived: it is refused at once; so is a
  // third beside the one that waits. Else it waits, unread, for the
  // client's next move.
  const uint64_t spoke = clientConnection_.SpokeRound;
  if (waiter_.Fd >= 0 || (spoke != 0 && spoke + 1 >= round_)) {
    Refuse(newcomer, refusedConnections_, refusedMessages_);
    return;
  }
  waiter_ = newcomer;
}

void TPipeThread::ConfiguratorEnded() {
  std::function<void()> ended;
  pid_t pid = -1;
  {
    std::lock_guard lock(mutex_);
    pid = process_;
    Unwatch(events_, pidfd_);
    close(pidfd_);
    pidfd_ = -1;
    process_ = -1;
    ended = std::move(processEnded_);
    processEnded_ = nullptr;
  }
  watchedPidfd_ = -1;
  if (pid > 0) waitpid(pid, nullptr, 0);
  // Every connection it closed in ending has come in turn before its end;
  // what the client still holds goes out first.
  ServeClient();
  // A client still connected is not its own: one still waiting stands
  // beside a client of another program.
  if (waiter_.Fd >= 0) Refuse(waiter_, refusedConnections_, refusedMessages_);
  // The connection goes first, so whoever hears of the end finds the bridge
  // already waiting for the next client.
  DropClient();
  if (ended) ended();
}

void TPipeThread::Execute() {
  epoll_event events[16];
  while (!terminated_) {
    const int count = epoll_wait(events_, events, 16, -1);
    if (count < 0) {
      if (errno == EINTR) continue;
      break;
    }
    ++round_;
    // In the order the system saw them: a leaving before an arrival was
    // before it.
    for (int k = 0; k < count; ++k) {
      const uint64_t serial = events[k].data.u64 >> 8;
      switch (static_cast<TTag>(events[k].data.u64 & 0xFF)) {
        case kStopTag:
          terminated_ = true;
          break;
        case kWakeTag:
          WatchProcess();
          break;
        case kProcessTag:
          ConfiguratorEnded();
          break;
        case kListenTag:
          TakeNewcomer();
          break;
        case kDataTag:
          if (serial == clientConnection_.Serial) ServeClient();
          break;
        case kHupTag:
          if (serial == waiter_.Serial) waiter_.Left = true;
          if (serial == clientConnection_.Serial) ClientLeft();
          break;
      }
      if (terminated_) break;
    }
  }
  DropClient();
  if (waiter_.Fd >= 0) Forget(waiter_);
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
