#pragma once
// Small loopback peers for the socket tests: a TCP listener whose accepted
// connections can be driven from the test or from a script thread, a UDP peer,
// and a collector of the blocks a port delivers. Loopback addresses only.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "link/socket_port.h"

namespace sockettest {

inline constexpr int kWaitMs = 20000;  // generous: only a failing test waits this long

inline bool WaitReadable(int fd, int timeoutMs) {
  pollfd pfd{fd, POLLIN, 0};
  return ::poll(&pfd, 1, timeoutMs) > 0;
}

// One accepted (or connected) stream socket of the test's side.
class TestPeer {
 public:
  explicit TestPeer(int fd) : fd_(fd) {}
  ~TestPeer() { Close(); }
  TestPeer(const TestPeer&) = delete;
  TestPeer& operator=(const TestPeer&) = delete;

  int Fd() const { return fd_; }
  bool Send(const std::string& data) {
    return ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(data.size());
  }
  // Exactly n bytes, or what came before the time-out or the end.
  std::string ReadExactly(size_t n, int timeoutMs = kWaitMs) {
    std::string out;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (out.size() < n) {
      int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                      deadline - std::chrono::steady_clock::now())
                                      .count());
      if (left <= 0 || !WaitReadable(fd_, left)) break;
      char buf[4096];
      ssize_t got = ::recv(fd_, buf, std::min(sizeof buf, n - out.size()), 0);
      if (got <= 0) break;
      out.append(buf, static_cast<size_t>(got));
    }
    return out;
  }
  // Whatever arrives within timeoutMs ("" when nothing came).
  std::string ReadAvailable(int timeoutMs) {
    if (!WaitReadable(fd_, timeoutMs)) return {};
    char buf[4096];
    ssize_t got = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
    return got > 0 ? std::string(buf, static_cast<size_t>(got)) : std::string();
  }
  // True when the other side closed within timeoutMs (reads and drops any data first).
  bool WaitClosed(int timeoutMs = kWaitMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                      deadline - std::chrono::steady_clock::now())
                                      .count());
      if (left <= 0 || !WaitReadable(fd_, left)) return false;
      char buf[256];
      ssize_t got = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
      if (got == 0) return true;
      if (got < 0 && errno != EAGAIN) return true;
    }
  }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// A TCP listener on an ephemeral loopback port.
class LoopbackTcpListener {
 public:
  explicit LoopbackTcpListener(int family = AF_INET, int backlog = 8) {
    fd_ = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_storage address{};
    socklen_t length;
    if (family == AF_INET6) {
      auto* a = reinterpret_cast<sockaddr_in6*>(&address);
      a->sin6_family = AF_INET6;
      a->sin6_addr = in6addr_loopback;
      length = sizeof *a;
    } else {
      auto* a = reinterpret_cast<sockaddr_in*>(&address);
      a->sin_family = AF_INET;
      a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      length = sizeof *a;
    }
    ok_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) == 0 && ::listen(fd_, backlog) == 0;
    socklen_t size = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                                     : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
  }
  ~LoopbackTcpListener() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Ok() const { return ok_; }
  int Port() const { return port_; }
  std::string PortText() const { return std::to_string(port_); }
  std::unique_ptr<TestPeer> Accept(int timeoutMs = kWaitMs) {
    if (!WaitReadable(fd_, timeoutMs)) return nullptr;
    int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    return fd < 0 ? nullptr : std::make_unique<TestPeer>(fd);
  }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
  bool ok_ = false;
};

// A socket port connected to a loopback listener, and the test's side of
// that connection.
struct LoopbackSocketLine {
  LoopbackTcpListener listener;
  TSocketPort port;
  std::unique_ptr<TestPeer> peer;
  // True once the port is open and its connection accepted.
  bool Connect() {
    port.Settings().SetPortName("127.0.0.1:" + listener.PortText());
    if (port.Open() == -1) return false;
    peer = listener.Accept();
    return peer != nullptr;
  }
};

// Runs a script against the first connection a listener accepts, on its own
// thread, so the test can block in Open() meanwhile.
class ScriptedServer {
 public:
  using Script = std::function<void(TestPeer& peer)>;
  explicit ScriptedServer(Script script) {
    thread_ = std::thread([this, script = std::move(script)] {
      peer_ = listener_.Accept();
      if (peer_) script(*peer_);
      done_ = true;
    });
  }
  ~ScriptedServer() { Join(); }
  void Join() {
    if (thread_.joinable()) thread_.join();
  }
  int Port() const { return listener_.Port(); }
  std::string PortText() const { return listener_.PortText(); }
  // The accepted connection; valid after Join().
  TestPeer* Peer() { return peer_.get(); }

 private:
  LoopbackTcpListener listener_;
  std::unique_ptr<TestPeer> peer_;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// A UDP socket on an ephemeral loopback port that answers whoever wrote last.
class LoopbackUdpPeer {
 public:
  LoopbackUdpPeer() {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ok_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    socklen_t size = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &size);
    port_ = ntohs(a.sin_port);
  }
  ~LoopbackUdpPeer() { ::close(fd_); }
  bool Ok() const { return ok_; }
  int Port() const { return port_; }
  std::string PortText() const { return std::to_string(port_); }
  // One datagram ("" on time-out); remembers the sender.
  std::string Receive(int timeoutMs = kWaitMs) {
    if (!WaitReadable(fd_, timeoutMs)) return {};
    char buf[65536];
    fromLength_ = sizeof from_;
    ssize_t got = ::recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from_), &fromLength_);
    return got > 0 ? std::string(buf, static_cast<size_t>(got)) : std::string();
  }
  int SenderPort() const { return ntohs(reinterpret_cast<const sockaddr_in*>(&from_)->sin_port); }
  bool Reply(const std::string& data) {
    return ::sendto(fd_, data.data(), data.size(), 0, reinterpret_cast<const sockaddr*>(&from_), fromLength_) ==
           static_cast<ssize_t>(data.size());
  }

 private:
  int fd_ = -1;
  int port_ = 0;
  bool ok_ = false;
  sockaddr_storage from_{};
  socklen_t fromLength_ = 0;
};

// Collects the blocks a port delivers (from its reader thread) for the test to wait on.
class BlockCollector {
 public:
  void Add(const std::string& block) {
    std::lock_guard lock(mutex_);
    blocks_.push_back(block);
    changed_.notify_all();
  }
  std::function<void(const std::string&)> Sink() {
    return [this](const std::string& block) { Add(block); };
  }
  // Waits until the non-empty blocks hold at least n bytes; returns them joined.
  std::string WaitBytes(size_t n, int timeoutMs = kWaitMs) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return JoinedLocked().size() >= n; });
    return JoinedLocked();
  }
  // Waits for an empty block (the end of the channel).
  bool WaitEmptyBlock(int timeoutMs = kWaitMs) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return EmptyCountLocked() > 0; });
  }
  std::vector<std::string> Blocks() {
    std::lock_guard lock(mutex_);
    return blocks_;
  }
  int EmptyCount() {
    std::lock_guard lock(mutex_);
    return EmptyCountLocked();
  }

 private:
  std::string JoinedLocked() const {
    std::string all;
    for (const auto& b : blocks_) all += b;
    return all;
  }
  int EmptyCountLocked() const {
    int n = 0;
    for (const auto& b : blocks_) n += b.empty();
    return n;
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> blocks_;
};

// All 256 byte values, twice, in a scrambled order: zero bytes and escapes included.
inline std::string AllByteValues() {
  std::string s;
  for (int i = 0; i < 512; ++i) s.push_back(static_cast<char>((i * 167 + 13) & 0xFF));
  s += std::string("\x00\x1B\x00\x1B\r\n", 6);
  return s;
}

}  // namespace sockettest
