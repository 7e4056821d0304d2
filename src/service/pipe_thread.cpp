#include "service/pipe_thread.h"
#include "common/system_error_text.h"

#include <fcntl.h>
#include <linux/netlink.h>
#include <linux/sockios.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/unix_diag.h>
#include <poll.h>
#include <spawn.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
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

// What the system says of a connection waiting to be taken: whether the
// program that made it has closed its end already, and whether messages it
// wrote wait in it. Neither when that cannot be told.
struct TWaitingOne {
  bool Closed = false;
  bool Written = false;
};

// One inquiry through Diag (the system's socket inquiry) about the socket
// numbered Inode, Show saying what to tell: each attribute of the answer goes
// to Take.
void Inquire(int Diag, uint32_t Inode, uint32_t Show, const std::function<void(const rtattr&)>& Take) {
  struct {
    nlmsghdr Header;
    unix_diag_req Request;
  } ask{};
  ask.Header.nlmsg_len = sizeof ask;
  ask.Header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  ask.Header.nlmsg_flags = NLM_F_REQUEST;
  ask.Request.sdiag_family = AF_UNIX;
  ask.Request.udiag_states = ~0u;
  ask.Request.udiag_ino = Inode;
  ask.Request.udiag_show = Show;
  ask.Request.udiag_cookie[0] = ask.Request.udiag_cookie[1] = ~0u;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (sendto(Diag, &ask, sizeof ask, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0) return;
  alignas(nlmsghdr) char answer[8192];
  ssize_t left = recv(Diag, answer, sizeof answer, 0);
  if (left <= 0) return;
  for (auto* h = reinterpret_cast<nlmsghdr*>(answer); NLMSG_OK(h, left); h = NLMSG_NEXT(h, left)) {
    if (h->nlmsg_type != SOCK_DIAG_BY_FAMILY) return;
    const auto* socket = static_cast<const unix_diag_msg*>(NLMSG_DATA(h));
    int size = static_cast<int>(h->nlmsg_len - NLMSG_LENGTH(sizeof *socket));
    for (auto* a = reinterpret_cast<const rtattr*>(socket + 1); RTA_OK(a, size); a = RTA_NEXT(a, size)) Take(*a);
  }
}

// The connection waiting first on the listening socket Listen. A closed end
// is listed without its number; what the writer sent and nobody has read yet
// is still charged to it.
TWaitingOne WaitingOne(int Diag, int Listen) {
  TWaitingOne waiting;
  struct stat st{};
  if (Diag < 0 || fstat(Listen, &st) != 0) return waiting;
  // The writer's end of the waiting connection, by its number.
  std::optional<uint32_t> writer;
  Inquire(Diag, static_cast<uint32_t>(st.st_ino), UDIAG_SHOW_ICONS, [&](const rtattr& a) {
    if (a.rta_type != UNIX_DIAG_ICONS || RTA_PAYLOAD(&a) < sizeof(uint32_t) || writer) return;
    uint32_t first = 0;
    std::memcpy(&first, RTA_DATA(&a), sizeof first);
    writer = first;
  });
  if (!writer) return waiting;
  waiting.Closed = *writer == 0;
  if (waiting.Closed) return waiting;
  Inquire(Diag, *writer, UDIAG_SHOW_RQLEN, [&](const rtattr& a) {
    if (a.rta_type != UNIX_DIAG_RQLEN || RTA_PAYLOAD(&a) < sizeof(unix_diag_rqlen)) return;
    unix_diag_rqlen length{};
    std::memcpy(&length, RTA_DATA(&a), sizeof length);
    waiting.Written = length.udiag_wqueue > 0;
  });
  return waiting;
}

// Bytes waiting to be read on the connection Fd; 0 when that cannot be told.
size_t Waiting(int Fd) {
  int bytes = 0;
  return ioctl(Fd, SIOCINQ, &bytes) == 0 && bytes > 0 ? static_cast<size_t>(bytes) : 0;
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

std::vector<TPipeThread::TLostMessage> TPipeThread::RefusedMessageList() const {
  std::lock_guard lock(mutex_);
  return refused_.List;
}

std::vector<TPipeThread::TLostMessage> TPipeThread::UnsureMessageList() const {
  std::lock_guard lock(mutex_);
  return unsure_.List;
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

void TPipeThread::Refuse(TConnection& Connection, TRefusals& Why) {
  // Its later sends fail; what it sent before is still read, to be named.
  shutdown(Connection.Fd, SHUT_RD);
  int flags = 0;
  std::vector<TLostMessage> lost;
  for (ssize_t n = 0; (n = ReceiveMessage(Connection.Fd, buffer_, flags)) > 0;) {
    const size_t size = static_cast<size_t>(n);
    lost.push_back({size, std::string(buffer_.data(), std::min({size, buffer_.size(), kLostHeadSize}))});
  }
  {
    std::lock_guard lock(mutex_);
    Why.List.insert(Why.List.end(), lost.begin(), lost.end());
  }
  Why.Messages += static_cast<int>(lost.size());
  Tell(Why.Connections);
  // Its sender learns of the refusal only once it is counted and named.
  Forget(Connection);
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

void TPipeThread::Arm(TConnection& c) {
  Unwatch(events_, c.Fd);
  c.Armed = 0;
  c.ArmRead = c.Read;
  c.ArmWaiting = Waiting(c.Fd);
  // Without a watch, words that wait now or come later have no place in the
  // order: they may be of any time.
  c.ArmQueued = std::numeric_limits<size_t>::max();
  // A client that has left writes no more: its leaving comes in turn, and a
  // watch on its end would be raised over and over.
  if (PeerLeft(c.Fd)) return;
  const uint64_t tag = Tagged(kDataTag, ++armings_);
  if (!Watch(events_, c.Fd, EPOLLIN | EPOLLONESHOT, tag)) return;
  c.Armed = tag;
  // Raised by the words that wait when it is set, else by the next word that
  // comes: whatever comes after this count came after the watch was raised.
  c.ArmQueued = Waiting(c.Fd);
}

void TPipeThread::PlaceClientWords() {
  TConnection& c = clientConnection_;
  if (c.Fd < 0) return;
  const size_t waiting = Waiting(c.Fd);
  pollfd socket{listen_, POLLIN, 0};
  if (poll(&socket, 1, 0) == 0) c.Known = std::max(c.Known, c.Read + waiting);
}

void TPipeThread::ServeClient(bool Raised) {
  TConnection& c = clientConnection_;
  if (c.Fd < 0) return;
  // What waited when the watch was raised, its first word at least, came
  // before every connection whose arrival comes after that event.
  const size_t raisedBy = Raised ? c.ArmRead + c.ArmWaiting : 0;
  bool first = Raised;
  for (int flags = 0;;) {
    const ssize_t n = ReceiveMessage(c.Fd, buffer_, flags);
    // Its end read says nothing of when it left: that comes in turn.
    if (n <= 0) break;
    const size_t size = static_cast<size_t>(n);
    c.Read += size;
    if (first || c.Read <= raisedBy) c.Known = std::max(c.Known, c.Read);
    first = false;
    // A cut message must not reach the controller; the client's next ones may.
    if ((flags & MSG_TRUNC) != 0)
      Tell(tooLong_);
    // A closed port would swallow the message without a word.
    else if (port_.Active())
      port_.Send(std::string(buffer_.data(), size));
    else
      Tell(dropped_);
    if (waiter_.Fd < 0) continue;
    // The client speaks again after the waiting connection came: served, that
    // one's messages would follow a word written after them. A word that may
    // have come before it or after leaves the order unknown.
    if (c.Read > std::max(waiter_.ClientKnown, waiter_.ClientUnplaced))
      Refuse(waiter_, refused_);
    else if (c.Read > waiter_.ClientKnown)
      waiter_.Unplaced = true;
  }
  if (Raised) Arm(c);
  PlaceClientWords();
}

void TPipeThread::BecomeClient(TConnection& Connection) {
  clientConnection_ = Connection;
  Connection = TConnection{};
  {
    std::lock_guard lock(mutex_);
    client_ = clientConnection_.Fd;
  }
  // Watched since it was taken, or from now on: what it wrote waits for the
  // watch's event, in turn.
  if (clientConnection_.Armed == 0) Arm(clientConnection_);
  PlaceClientWords();
}

void TPipeThread::ClientLeft() {
  // Whatever it wrote came before it left, and before anything that came
  // after that.
  while (clientConnection_.Fd >= 0) {
    ServeClient();
    DropClient();
    if (waiter_.Fd < 0) return;
    // Words of the client read after it came, or before without being
    // placed, may have come after it: its messages cannot be put in order.
    if (waiter_.Unplaced) {
      Refuse(waiter_, unsure_);
      return;
    }
    // Nothing the client said came after it: it is served now, in turn.
    const bool left = waiter_.Left;
    BecomeClient(waiter_);
    // Left already while it waited: all it wrote goes out now.
    if (!left) return;
  }
}

bool TPipeThread::Accept(TConnection& Connection) {
  // Asked just before it is taken: while it waits, no other connection can
  // arrive, so what it holds then came before any later connection.
  const TWaitingOne before = WaitingOne(diag_, listen_);
  Connection.Fd = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
  if (Connection.Fd < 0) return false;
  Connection.Serial = ++serials_;
  // One closed already is not asked what it holds: it may have written any
  // time before.
  Connection.WroteUnwatched = before.Written || before.Closed;
  // Its words are watched at once: a client's take their place before the
  // next arrival or after it, one beside the client's before the client's
  // leaving or after it.
  Arm(Connection);
  // Watched from now on, its leaving takes its place among the events; one
  // that happened before takes the place of this moment.
  if ((Connection.Hup = fcntl(Connection.Fd, F_DUPFD_CLOEXEC, 0)) < 0 ||
      !Watch(events_, Connection.Hup, EPOLLRDHUP | EPOLLET, Tagged(kHupTag, Connection.Serial))) {
    // Unwatched, its leaving would never be seen: it is let go.
    Forget(Connection);
    return false;
  }
  ucred peer{};
  socklen_t size = sizeof peer;
  // Only a program of this user may speak on the port.
  if (getsockopt(Connection.Fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != getuid()) {
    Forget(Connection);
    return false;
  }
  Connection.Left = before.Closed;
  if (before.Closed) {
    Connection.Known = std::numeric_limits<size_t>::max();
  } else if (before.Written) {
    // Its first message, at least, by its length.
    const ssize_t first = recv(Connection.Fd, nullptr, 0, MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT);
    if (first > 0) Connection.Known = static_cast<size_t>(first);
  }
  return true;
}

void TPipeThread::TakeNewcomer() {
  TConnection& c = clientConnection_;
  TConnection newcomer;
  // Asked before the newcomer's words are: words found after this leaving
  // came after it.
  const bool clientGone = c.Fd >= 0 && PeerLeft(c.Fd);
  if (!Accept(newcomer)) return;
  if (c.Fd < 0) {
    // The last client's leaving, if there was one, came before: served now.
    const bool left = newcomer.Left;
    BecomeClient(newcomer);
    if (left) ClientLeft();
    return;
  }
  // Beside the client: it waits, unread, for the client's leaving. A third
  // beside the one that waits is refused.
  if (waiter_.Fd >= 0) {
    Refuse(newcomer, refused_);
    return;
  }
  // Words it wrote before it was watched: while the client is still there
  // they came beside it; once the client has left, only those written after
  // it left are known to have come in turn.
  if (newcomer.WroteUnwatched || Waiting(newcomer.Fd) > 0) {
    if (!PeerLeft(c.Fd)) {
      Refuse(newcomer, refused_);
      return;
    }
    if (!clientGone || newcomer.WroteUnwatched) {
      Refuse(newcomer, unsure_);
      return;
    }
  }
  // The client's words read so far came before it when they are known to
  // have come before every connection not yet taken; the words its watch
  // waits with may have come before it or after; any later one came after.
  newcomer.ClientKnown = c.Known;
  newcomer.ClientUnplaced =
      c.ArmQueued == std::numeric_limits<size_t>::max() ? c.ArmQueued : c.ArmRead + c.ArmQueued;
  newcomer.Unplaced = c.Read > c.Known;
  waiter_ = newcomer;
}

void TPipeThread::WaiterSpoke() {
  // Only its leaving raised the watch: that comes in turn.
  if (Waiting(waiter_.Fd) == 0) return;
  // It spoke while the client was still there. Held, its words would go out
  // only at the client's leaving, however late that comes: after the
  // configurator has given up on them, or been stopped, and reported them
  // failed. Refused now, its sender finds the connection ended while it
  // waits for the answer, and its words are named.
  Refuse(waiter_, refused_);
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
  // Every connection it closed in ending has come in turn before its end,
  // unless it closed before its leaving was watched: that leaving is taken
  // now. What a client still there holds goes out first.
  while (clientConnection_.Fd >= 0 && PeerLeft(clientConnection_.Fd)) ClientLeft();
  ServeClient();
  // A client still connected is not its own: one still waiting stands
  // beside a client of another program.
  if (waiter_.Fd >= 0) Refuse(waiter_, refused_);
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
    // In the order the system saw them: a leaving, or a message that raised
    // its watch, before an arrival came before it.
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
          // A watch set again since this event was raised: its messages are read.
          if (events[k].data.u64 == clientConnection_.Armed) {
            clientConnection_.Armed = 0;
            ServeClient(true);
          } else if (events[k].data.u64 == waiter_.Armed) {
            waiter_.Armed = 0;
            WaiterSpoke();
          }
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
