#pragma once
// A pseudo-terminal pair standing in for a serial line: the port opens the
// device end by its path; the test talks through the other end. Both ends are
// raw, so every byte value passes unchanged.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>

class PtyPair {
 public:
  PtyPair() {
    char name[256] = {};
    if (openpty(&master_, &device_, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
    path_ = name;
    MakeRaw(master_);
    MakeRaw(device_);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(device_, F_SETFD, FD_CLOEXEC);
  }
  ~PtyPair() {
    CloseMaster();
    if (device_ >= 0) close(device_);
  }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  // The device's path, as a port name.
  const std::string& Path() const { return path_; }
  int Master() const { return master_; }
  int Device() const { return device_; }
  void CloseMaster() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }

  // Writes everything from the line's far end.
  void Write(const std::string& data) const {
    std::size_t done = 0;
    while (done < data.size()) {
      const ssize_t n = write(master_, data.data() + done, data.size() - done);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
      } else {
        pollfd p{master_, POLLOUT, 0};
        if (poll(&p, 1, 5000) <= 0) throw std::runtime_error("pty write stalled");
      }
    }
  }

  // Reads at the far end until `count` bytes came or `waitMs` passed.
  std::string Read(std::size_t count, int waitMs = 20000) const {
    std::string out;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (out.size() < count) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
      if (left <= 0) break;
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left)) <= 0) break;
      char buf[4096];
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n > 0) out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
  }

 private:
  static void MakeRaw(int fd) {
    termios t{};
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
  }

  int master_ = -1;
  int device_ = -1;
  std::string path_;
};
