// Network channels of the simulated controller: datagrams, the relay in front
// of the controller and the password prompt a networked controller may show.
// The service loop reads and writes through these and hands every received
// byte here first, so a handshake can sit between the socket and the framing.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>

#include "sim/okv_simulator.h"

namespace sim {

namespace {

// A password line longer than this is not a password.
constexpr size_t kMaxGreetingAnswer = 256;
constexpr size_t kMaxRelayGreeting = 12;
const char* const kRelayConnected = "CONNECT\r\n";
const char* const kRefused = "ERROR\r\n";
const char* const kGreetingAccepted = "OK\r\n";

std::string RelayRequestText(int id) {
  char text[32];
  std::snprintf(text, sizeof text, "OPEN %.07d", id);
  return text;
}

}  // namespace

int TOkvSimulator::StartUdp(int port) {
  std::lock_guard lock(mutex_);
  if (running_) throw std::logic_error("simulator already started");
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    throw std::runtime_error("bind failed");
  }
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  connFd_ = fd;
  datagram_ = true;
  peerLength_ = 0;
  running_ = true;
  thread_ = std::thread([this] { ServiceLoop(); });
  return ntohs(addr.sin_port);
}

int TOkvSimulator::StartRelay(int relayId, int port) {
  {
    std::lock_guard lock(mutex_);
    if (running_) throw std::logic_error("simulator already started");
    relay_ = true;
    relayId_ = relayId;
  }
  return StartTcp(port);
}

void TOkvSimulator::SetRelayGreeting(const std::string& text) {
  std::lock_guard lock(mutex_);
  relayGreeting_ = text.substr(0, kMaxRelayGreeting);
}

void TOkvSimulator::SetLinkGreeting(const std::string& prompt, const std::string& password) {
  std::lock_guard lock(mutex_);
  linkPrompt_ = prompt;
  linkPassword_ = password;
}

std::vector<std::string> TOkvSimulator::RelayRequests() const {
  std::lock_guard lock(mutex_);
  return relayRequests_;
}

int TOkvSimulator::LinkPasswordsAccepted() const {
  std::lock_guard lock(mutex_);
  return linkAccepted_;
}

int TOkvSimulator::LinkPasswordsRefused() const {
  std::lock_guard lock(mutex_);
  return linkRefused_;
}

void TOkvSimulator::OnAcceptedLocked() {
  handshake_.clear();
  if (relay_) {
    stage_ = TLinkStage::Relay;
    QueueTextLocked(relayGreeting_, false);
  } else {
    StartLinkGreetingLocked();
  }
}

void TOkvSimulator::StartLinkGreetingLocked() {
  if (linkPassword_.empty()) {
    stage_ = TLinkStage::Serving;
    return;
  }
  stage_ = TLinkStage::Greeting;
  QueueTextLocked(linkPrompt_, false);
}

void TOkvSimulator::QueueTextLocked(const std::string& text, bool closeAfter) {
  Queue({NowLocked(), text, std::chrono::nanoseconds(0), closeAfter});
}

void TOkvSimulator::RefuseLocked() {
  stage_ = TLinkStage::Refused;
  handshake_.clear();
  QueueTextLocked(kRefused, true);
}

void TOkvSimulator::OnChannelBytesLocked(const std::string& bytes) {
  switch (stage_) {
    case TLinkStage::Serving:
      OnBytes(bytes);
      return;
    case TLinkStage::Refused:
      return;  // the channel closes as soon as the refusal is out
    case TLinkStage::Relay: {
      handshake_ += bytes;
      // No line end follows the request: it is complete when it is as long
      // as this relay's own request, and wrong from its first differing byte.
      const std::string expected = RelayRequestText(relayId_);
      const size_t n = std::min(handshake_.size(), expected.size());
      if (handshake_.compare(0, n, expected, 0, n) != 0) {
        relayRequests_.push_back(handshake_.substr(0, expected.size()));
        RefuseLocked();
        return;
      }
      if (handshake_.size() < expected.size()) return;
      relayRequests_.push_back(expected);
      const std::string rest = handshake_.substr(expected.size());
      handshake_.clear();
      QueueTextLocked(kRelayConnected, false);
      StartLinkGreetingLocked();
      if (!rest.empty()) OnChannelBytesLocked(rest);
      return;
    }
    case TLinkStage::Greeting: {
      handshake_ += bytes;
      const size_t end = handshake_.find("\r\n");
      if (end == std::string::npos) {
        if (handshake_.size() > kMaxGreetingAnswer) {
          ++linkRefused_;
          RefuseLocked();
        }
        return;
      }
      const bool right = handshake_.compare(0, end, linkPassword_) == 0;
      const std::string rest = handshake_.substr(end + 2);
      handshake_.assign(handshake_.size(), '\0');
      handshake_.clear();
      if (!right) {
        ++linkRefused_;
        RefuseLocked();
        return;
      }
      ++linkAccepted_;
      stage_ = TLinkStage::Serving;
      QueueTextLocked(kGreetingAccepted, false);
      if (!rest.empty()) OnBytes(rest);
      return;
    }
  }
}

ssize_t TOkvSimulator::ReadChannelLocked(char* buffer, size_t size) {
  if (!datagram_) return read(connFd_, buffer, size);
  sockaddr_storage from{};
  socklen_t length = sizeof from;
  const ssize_t n = recvfrom(connFd_, buffer, size, 0, reinterpret_cast<sockaddr*>(&from), &length);
  if (n <= 0) {
    // An empty datagram, or the error a vanished sender leaves behind, ends
    // nothing: the socket serves whoever sends next.
    errno = EAGAIN;
    return -1;
  }
  peer_ = from;
  peerLength_ = length;
  return n;
}

ssize_t TOkvSimulator::WriteChannelLocked(const char* bytes, size_t size) {
  if (!datagram_) return write(connFd_, bytes, size);
  if (peerLength_ == 0) return static_cast<ssize_t>(size);  // nobody to answer
  const ssize_t n = sendto(connFd_, bytes, size, 0, reinterpret_cast<const sockaddr*>(&peer_), peerLength_);
  if (n < 0 && errno != EAGAIN && errno != EINTR) return static_cast<ssize_t>(size);  // a lost datagram
  return n;
}

}  // namespace sim
