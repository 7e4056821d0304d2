/*
 * Wraps system sockets in four layers: the descriptor with its error state, then host and port
 * resolution, then connecting within a time limit, then a receive that can be woken from outside.
 * Changing the mode, type, protocol or an address closes an open socket, so these come first, then
 * Open() or Connect(), then transfers. Failures mostly go to the stored error and OnError, while
 * the caller sees false, -1 or 0. fdMutex_ keeps closing apart from a running send.
 * StopReceiveWaiting() sets a flag and an eventfd that end waits until ResetOverlap() clears both.
 */
#include "link/client_socket.h"
#include "common/system_error_text.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "common/debug_log.h"

namespace {

std::string Hex(long value, int digits) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%0*lX", digits, value);
  return buf;
}

std::string SystemText(int error) { return SystemErrorText(error); }

// getaddrinfo's reasons, whose own texts follow the desktop's language.
std::string ResolverText(int rc) {
  switch (rc) {
    case EAI_NONAME: return "имя не найдено";
    case EAI_AGAIN: return "служба имён временно недоступна";
    case EAI_FAIL: return "служба имён не ответила";
    case EAI_SYSTEM: return SystemErrorText(errno);
    default: return "ошибка поиска имени " + std::to_string(rc);
  }
}

bool ReadsAsPortNumber(const std::string& text, int& number) {
  // Five characters keep the value below 100000, so it cannot overflow; "00080" reads as 80 and
  // "65536" is refused at the end. number may be overwritten even when the answer is false.
  if (text.empty() || text.size() > 5) return false;
  number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
  }
  return number <= 65535;
}

bool AllDigits(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

int SystemSocketType(int socketTypeIndex) {
  static constexpr int kTypes[] = {SOCK_STREAM, SOCK_DGRAM, SOCK_RAW, SOCK_RDM, SOCK_SEQPACKET};
  if (socketTypeIndex < 0 || socketTypeIndex >= static_cast<int>(std::size(kTypes))) return -1;
  return kTypes[socketTypeIndex];
}

// ---------------------------------------------------------------- TBaseSocket

TBaseSocket::TBaseSocket() {
  waitEvent_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (waitEvent_ < 0) throw ESocketError("eventfd: " + SystemText(errno));
}

TBaseSocket::~TBaseSocket() {
  // Close() is virtual; by now only this class's part is left, which is what
  // must go: the descriptor and the wake-up.
  TBaseSocket::Close();
  if (waitEvent_ >= 0) ::close(waitEvent_);
}

// The mode is applied only by Open(), so a change closes the socket first, while the same value
// leaves an open one alone. The other setters that call Close() work the same way.
void TBaseSocket::SetBlockMode(TSocketBlockMode value) {
  if (value == blockMode_) return;
  Close();
  blockMode_ = value;
}

void TBaseSocket::SetSocketType(int value) {
  if (value == socketType_) return;
  Close();
  socketType_ = value;
}

void TBaseSocket::SetProtocol(int value) {
  if (value == protocol_) return;
  Close();
  protocol_ = value;
}

void TBaseSocket::DoReceive(const char* buf, int& dataLen) {
  // The handler gets the length by reference and its change counts: lowering 10 to 4 adds 4 to the
  // total, and the receiving method returns 4.
  if (OnReceive) OnReceive(this, buf, dataLen);
  bytesReceived_ += dataLen;
}

void TBaseSocket::DoSend(const char* buf, int& dataLen) {
  if (OnSend) OnSend(this, buf, dataLen);
}

int TBaseSocket::CheckResult(int rc) {
  if (rc == -1) {
    int error = errno;
    ReportError(error, SystemText(error));
  }
  return rc;
}

void TBaseSocket::SetError(int error, std::string text) {
  std::lock_guard lock(errorMutex_);
  lastError_ = error;
  lastErrorText_ = std::move(text);
}

void TBaseSocket::ClearError() { SetError(0, {}); }

void TBaseSocket::ReportError(int error, std::string text) {
  SetError(error, std::move(text));
  // Called after SetError() has released its lock, so the handler can read LastError() and
  // LastErrorText().
  if (OnError) OnError(this, error);
}

int TBaseSocket::LastError() const {
  std::lock_guard lock(errorMutex_);
  return lastError_;
}

std::string TBaseSocket::LastErrorText() const {
  std::lock_guard lock(errorMutex_);
  return lastErrorText_;
}

void TBaseSocket::Open() {
  if (active_) return;
  int type = SystemSocketType(socketType_);
  int fd = CheckResult(::socket(Family, (type < 0 ? 0 : type) | SOCK_CLOEXEC, protocol_));
  socket_ = fd;
  active_ = fd != -1;
  if (active_ && blockMode_ == TSocketBlockMode::bmNonBlocking) {
    int flags = fcntl(fd, F_GETFL);
    CheckResult(fcntl(fd, F_SETFL, flags | O_NONBLOCK));
  }
  bytesReceived_ = 0;
  bytesSent_ = 0;
  if (active_ && OnCreateHandle) OnCreateHandle(this);
}

void TBaseSocket::Close() {
  {
    // Waits for a send in progress, so its descriptor is not closed, and perhaps reused by the
    // system, under it. The handler below runs without the lock and once per open socket, since a
    // second Close() returns early.
    std::lock_guard lock(fdMutex_);
    if (!active_) return;
    CheckResult(::close(socket_));
    socket_ = -1;
    active_ = false;
  }
  if (OnDestroyHandle) OnDestroyHandle(this);
}

// Takes over an open descriptor, which Close() will then close; -1 leaves the object inactive. A
// socket already held is not closed here, and the block mode and counters stay as they are, so the
// object should be closed before.
void TBaseSocket::AdoptSocket(int fd) {
  std::lock_guard lock(fdMutex_);
  socket_ = fd;
  active_ = fd != -1;
}

int TBaseSocket::PeekBuf(void* buf, int size) {
  return CheckResult(static_cast<int>(::recv(socket_, buf, size, MSG_PEEK)));
}

int TBaseSocket::ReceiveBuf(void* buf, int size, int flags) {
  int rc;
  do {
    rc = static_cast<int>(::recv(socket_, buf, size, flags));
  } while (rc == -1 && errno == EINTR);
  // On a non-blocking socket, having no data also arrives here as -1 and is reported as an error.
  // A return of 0 from a stream means the peer has closed.
  CheckResult(rc);
  if (rc != -1) DoReceive(static_cast<const char*>(buf), rc);
  return rc;
}

int TBaseSocket::SendBuf(const void* buf, int size, int flags) {
  if (size <= 0) return 0;
  DoSend(static_cast<const char*>(buf), size);
  if (size <= 0) return 0;
  std::lock_guard lock(fdMutex_);
  int rc;
  do {
    // A peer that has gone must give an error here, not a signal that ends the program.
    rc = static_cast<int>(::send(socket_, buf, size, flags | MSG_NOSIGNAL));
  } while (rc == -1 && errno == EINTR);
  CheckResult(rc);
  // The system may take fewer bytes than asked for; the return value tells how many, and the
  // caller has to send the rest.
  if (rc != -1) bytesSent_ += rc;
  return rc;
}

int TBaseSocket::SendLn(const std::string& s, const std::string& lineEnd) {
  std::string line = s + lineEnd;
  return SendBuf(line.data(), static_cast<int>(line.size()));
}

bool TBaseSocket::Select(bool* readReady, bool* writeReady, bool* exceptFlag, int timeOut) {
  if (!active_) return false;
  pollfd pfd{socket_, 0, 0};
  if (readReady) pfd.events |= POLLIN;
  if (writeReady) pfd.events |= POLLOUT;
  if (exceptFlag) pfd.events |= POLLPRI;
  int64_t deadline = timeOut < 0 ? 0 : NowMs() + timeOut;
  int rc;
  for (;;) {
    // After a signal only the remaining time is waited: with 500 ms and a signal after 200, the
    // next wait is 300. A negative time-out waits without limit, 0 only looks.
    int wait = timeOut < 0 ? -1 : static_cast<int>(std::max<int64_t>(0, deadline - NowMs()));
    rc = ::poll(&pfd, 1, wait);
    if (rc == -1 && errno == EINTR) continue;
    break;
  }
  bool ok = CheckResult(rc) > 0;
  // A hang-up or an error counts as readable: the next receive reports it.
  if (readReady) *readReady = ok && (pfd.revents & (POLLIN | POLLHUP | POLLERR));
  if (writeReady) *writeReady = ok && (pfd.revents & (POLLOUT | POLLERR));
  if (exceptFlag) *exceptFlag = ok && (pfd.revents & (POLLPRI | POLLERR | POLLNVAL));
  return ok;
}

bool TBaseSocket::WaitForData(int timeOut) {
  bool readable = false, exceptional = false;
  if (!Select(&readable, nullptr, &exceptional, timeOut)) return false;
  if (!readable || exceptional) return false;
  char c;
  // A closed connection also reads as ready, but the peek then gets 0 bytes, so true means a byte
  // is really there; it stays queued for the next receive.
  return PeekBuf(&c, 1) == 1;
}

// ---------------------------------------------------------------- TIpSocket

TIpSocket::TIpSocket() {
  Family = AF_INET;
  SetProtocol(0);
}

void TIpSocket::SetLocalHost(const std::string& value) {
  if (value == localHost_) return;
  Close();
  localHost_ = value;
}

void TIpSocket::SetLocalPort(const std::string& value) {
  if (value == localPort_) return;
  Close();
  localPort_ = value;
}

void TIpSocket::SetRemoteHost(const std::string& value) {
  if (value == remoteHost_) return;
  Close();
  remoteHost_ = value;
}

void TIpSocket::SetRemotePort(const std::string& value) {
  if (value == remotePort_) return;
  Close();
  remotePort_ = value;
}

int TIpSocket::ResolvePort(const std::string& port) {
  int number;
  // "502" gives 502 and a service name is looked up, while "70000" is all digits but out of range
  // and fails without a lookup.
  if (ReadsAsPortNumber(port, number)) return number;
  if (port.empty() || AllDigits(port)) return -1;
  servent entry;
  servent* found = nullptr;
  char buf[1024];
  if (getservbyname_r(port.c_str(), nullptr, &entry, buf, sizeof buf, &found) != 0 || !found) return -1;
  return ntohs(static_cast<uint16_t>(found->s_port));
}

bool TIpSocket::MakeAddress(const std::string& host, const std::string& port, sockaddr_storage& address,
                            socklen_t& length) {
  int number = ResolvePort(port);
  if (number < 0) {
    ReportError(EINVAL, "Неверный порт \"" + port + "\": не число от 0 до 65535 и не имя службы");
    return false;
  }
  addrinfo hints{};
  hints.ai_family = Family;
  int type = SystemSocketType(SocketType());
  hints.ai_socktype = type < 0 ? 0 : type;
  // An empty host gives the wildcard address, which Bind() uses for any local interface; the
  // client's Open() refuses an empty remote host before it comes here.
  hints.ai_flags = AI_NUMERICSERV | (host.empty() ? AI_PASSIVE : 0);
  addrinfo* found = nullptr;
  std::string service = std::to_string(number);
  int rc = getaddrinfo(host.empty() ? nullptr : host.c_str(), service.c_str(), &hints, &found);
  if (rc != 0 || !found) {
    // Resolver codes are not errno values, so apart from EAI_SYSTEM they are stored as
    // EHOSTUNREACH; the text carries the real reason.
    int error = rc == EAI_SYSTEM ? errno : EHOSTUNREACH;
    ReportError(error, "Неизвестный узел \"" + host + "\": " + ResolverText(rc));
    return false;
  }
  std::memset(&address, 0, sizeof address);
  std::memcpy(&address, found->ai_addr, found->ai_addrlen);
  length = found->ai_addrlen;
  freeaddrinfo(found);
  return true;
}

std::string TIpSocket::ResolveHost(const std::string& host) {
  if (host.empty()) return "0.0.0.0";
  addrinfo hints{};
  hints.ai_family = Family;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return {};
  char text[INET6_ADDRSTRLEN] = {};
  const void* raw = found->ai_family == AF_INET6
                        ? static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(found->ai_addr)->sin6_addr)
                        : static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr);
  inet_ntop(found->ai_family, raw, text, sizeof text);
  freeaddrinfo(found);
  return text;
}

bool TIpSocket::Bind() {
  if (!active_) return false;
  sockaddr_storage address;
  socklen_t length;
  if (!MakeAddress(localHost_, localPort_, address, length)) return false;
  if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), length) == 0) return true;
  int error = errno;
  std::string where = (localHost_.empty() ? std::string("*") : localHost_) + ":" + localPort_;
  // The program's datagram port is fixed: a second copy of the program, or
  // another program, holding it is what stands in the way.
  ReportError(error, error == EADDRINUSE ? "локальный порт " + where +
                                               " занят: его держит другая копия программы или другая программа; "
                                               "закройте её и откройте порт снова"
                                         : "не удалось занять локальный адрес " + where + ": " + SystemText(error));
  return false;
}

// ---------------------------------------------------------------- TCustomIpClient

bool TCustomIpClient::ConnectWithDeadline(const sockaddr_storage& address, socklen_t length) {
  int fd = socket_;
  int flags = fcntl(fd, F_GETFL);
  // A blocking connect() could wait far longer than ConnectTimeOut, so it is started non-blocking
  // and poll() does the waiting, in either block mode.
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  int error = 0;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
    error = errno;
    // An interrupted connect goes on in the background, so it is waited for like one in progress
    // and not called again.
    if (error == EINPROGRESS || error == EINTR) {
      int64_t deadline = NowMs() + ConnectTimeOut;
      for (;;) {
        pollfd pfd{fd, POLLOUT, 0};
        int wait = ConnectTimeOut < 0 ? -1 : static_cast<int>(std::max<int64_t>(0, deadline - NowMs()));
        int rc = ::poll(&pfd, 1, wait);
        if (rc == -1 && errno == EINTR) continue;
        if (rc == -1) {
          error = errno;
        } else if (rc == 0) {
          error = ETIMEDOUT;
        } else {
          // The socket becomes writable on failure as well as on success; SO_ERROR holds the
          // outcome, 0 meaning connected.
          socklen_t size = sizeof error;
          if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
        }
        break;
      }
    }
  }
  if (BlockMode() == TSocketBlockMode::bmBlocking) fcntl(fd, F_SETFL, flags);
  if (error == 0) return true;
  std::string where = RemoteHost() + ":" + RemotePort();
  if (error == ETIMEDOUT)
    ReportError(error, "Узел " + where + " не ответил за " + std::to_string(ConnectTimeOut) + " мс");
  else
    ReportError(error, "Нет соединения с " + where + ": " + SystemText(error));
  return false;
}

// When a step fails after the socket was created, it stays open with connected_ false, so success
// has to be read from Connect() or connected_, not from active_. Another call then tries again on
// the same socket.
void TCustomIpClient::Open() {
  ClearError();
  TIpSocket::Open();
  if (!active_ || connected_) return;
  if (!LocalHost().empty() || !LocalPort().empty()) {
    // A local end is taken before connecting: afterwards the system has already
    // chosen one.
    if (!Bind()) return;
  }
  if (RemoteHost().empty()) {
    ReportError(EDESTADDRREQ, "Не указан узел");
    return;
  }
  sockaddr_storage address;
  socklen_t length;
  if (!MakeAddress(RemoteHost(), RemotePort(), address, length)) return;
  if (!ConnectWithDeadline(address, length)) return;
  connected_ = true;
  DoConnect();
}

void TCustomIpClient::Close() {
  if (connected_) {
    {
      std::lock_guard lock(fdMutex_);
      // Shutting down first wakes a receive that is waiting on this socket, which close() alone
      // would not do. ENOTCONN is accepted because the peer may already have ended the connection.
      CheckResult(::shutdown(socket_, SHUT_RDWR) == 0 || errno == ENOTCONN ? 0 : -1);
      connected_ = false;
    }
    DoDisconnect();
  }
  TIpSocket::Close();
}

bool TCustomIpClient::Connect() {
  Open();
  return connected_;
}

void TCustomIpClient::DoConnect() {
  if (OnConnect) OnConnect(this);
}

void TCustomIpClient::DoDisconnect() {
  if (OnDisconnect) OnDisconnect(this);
}

// ---------------------------------------------------------------- TTcpClient

TTcpClient::TTcpClient() = default;

void TTcpClient::SetActive(bool value) {
  if (value == Active()) return;
  if (value)
    Open();
  else
    Close();
}

// Returns the byte count, or 0 when the socket is not open, the peer has closed, the wait was
// stopped or an error came up; lastReceiveError_ is nonzero only for an error. It tries to read
// first and waits only when nothing is queued, so data already there is delivered even after a
// stop.
int TTcpClient::ReceiveOverlapped(void* buf, int size, int flags) {
  receiveStep_ = 1;
  lastReceiveError_ = 0;
  int fd = socket_;
  if (fd < 0) {
    DebugOutput("ReceiveOverlapped on closed socket");
    return 0;
  }
  bool datagram = SocketType() == kSocketTypeDatagram;
  for (;;) {
    receiveStep_ = 2;
    int n = static_cast<int>(::recv(fd, buf, size, flags | MSG_DONTWAIT));
    if (n > 0) {
      receiveStep_ = 10;
      DoReceive(static_cast<const char*>(buf), n);
      return n;
    }
    if (n == 0) {
      // An empty datagram is valid and does not end anything, so the wait goes on.
      if (datagram && !stopWaiting_) continue;
      return 0;  // the peer closed the connection
    }
    int error = errno;
    if (error == EINTR) continue;
    if (error != EAGAIN && error != EWOULDBLOCK) {
      receiveStep_ = 5;
      lastReceiveError_ = error;
      DebugOutput("Receive error " + std::to_string(error) + " socket 0x" + Hex(fd, 8));
      ReportError(error, SystemText(error));
      return 0;
    }
    receiveStep_ = 6;
    if (stopWaiting_) return 0;
    // The eventfd stays readable until ResetOverlap(), so a stop that comes between the check
    // above and poll() still ends the wait.
    pollfd pfd[2] = {{fd, POLLIN, 0}, {waitEvent_, POLLIN, 0}};
    int rc = ::poll(pfd, 2, -1);
    receiveStep_ = 7;
    if (rc == -1) {
      if (errno == EINTR) continue;
      lastReceiveError_ = errno;
      DebugOutput("0 received, wait: " + std::to_string(errno) + " 0x" + Hex(fd, 8));
      return 0;
    }
    if (pfd[1].revents & POLLIN) return 0;  // StopReceiveWaiting
    if (pfd[0].revents & POLLNVAL) {
      lastReceiveError_ = EBADF;
      return 0;
    }
    receiveStep_ = 8;
  }
}

bool TTcpClient::WaitForReceive(int timeOut) {
  int fd = socket_;
  if (fd < 0) return false;
  int64_t deadline = NowMs() + timeOut;
  for (;;) {
    if (stopWaiting_) return false;
    pollfd pfd[2] = {{fd, POLLIN, 0}, {waitEvent_, POLLIN, 0}};
    int wait = timeOut < 0 ? -1 : static_cast<int>(std::max<int64_t>(0, deadline - NowMs()));
    int rc = ::poll(pfd, 2, wait);
    if (rc == -1 && errno == EINTR) continue;
    if (rc <= 0 || (pfd[1].revents & POLLIN)) return false;
    return pfd[0].revents != 0;
  }
}

void TTcpClient::StopReceiveWaiting() {
  stopWaiting_ = true;
  uint64_t one = 1;
  // EAGAIN means the counter is full and so already readable: the waiter wakes anyway.
  if (::write(waitEvent_, &one, sizeof one) != sizeof one && errno != EAGAIN)
    DebugOutput("StopReceiveWaiting: eventfd write error " + std::to_string(errno));
}

// Has to follow a stop before the next wait, or WaitForReceive() returns false at once. One read
// takes the whole counter, however many stops there were, and the next one fails and ends the
// loop.
void TTcpClient::ResetOverlap() {
  stopWaiting_ = false;
  uint64_t count;
  while (::read(waitEvent_, &count, sizeof count) == sizeof count) {
  }
  if (socket_ < 0) DebugOutput("ResetOverlap on closed");
}

// Marks the descriptor as connected without calling OnConnect; a later Close() still shuts it down
// and calls OnDisconnect.
void TTcpClient::AdoptConnected(int fd) {
  AdoptSocket(fd);
  connected_ = fd != -1;
}
