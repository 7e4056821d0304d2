#pragma once
// A Hayes modem between the program's serial line (a pseudo-terminal) and a
// controller on another line (the simulator's): it answers AT commands with
// OK, a dial with CONNECT, and then carries the bytes both ways until it has
// carried DropAfter bytes from the controller; there the call drops, it says
// NO CARRIER, and nothing more passes.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "link/pty_pair.h"

class TModemRelay {
 public:
  TModemRelay(const std::string& ControllerLine, size_t DropAfter) : dropAfter_(DropAfter) {
    controller_ = ::open(ControllerLine.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (controller_ >= 0) {
      termios t{};
      tcgetattr(controller_, &t);
      cfmakeraw(&t);
      tcsetattr(controller_, TCSANOW, &t);
    }
    thread_ = std::thread([this] { Run(); });
  }
  ~TModemRelay() {
    stop_ = true;
    thread_.join();
    if (controller_ >= 0) ::close(controller_);
  }
  TModemRelay(const TModemRelay&) = delete;
  TModemRelay& operator=(const TModemRelay&) = delete;

  // The program's end, as a port name.
  const std::string& Path() const { return line_.Path(); }
  bool Dropped() const { return dropped_; }

 private:
  static void Write(int Fd, const std::string& Data) {
    size_t done = 0;
    while (done < Data.size()) {
      const ssize_t n = ::write(Fd, Data.data() + done, Data.size() - done);
      if (n > 0) {
        done += static_cast<size_t>(n);
      } else {
        pollfd p{Fd, POLLOUT, 0};
        if (::poll(&p, 1, 1000) < 0) return;
      }
    }
  }

  void Run() {
    bool online = false;
    std::string command;
    while (!stop_) {
      pollfd p[2] = {{line_.Master(), POLLIN, 0}, {controller_, POLLIN, 0}};
      if (::poll(p, controller_ >= 0 ? 2 : 1, 20) <= 0) continue;
      char buf[512];
      if (p[0].revents & POLLIN) {
        const ssize_t n = ::read(line_.Master(), buf, sizeof buf);
        for (ssize_t i = 0; i < n; ++i) {
          if (online) continue;
          if (buf[i] != '\r') {
            command += buf[i];
            continue;
          }
          if (command.rfind("ATD", 0) == 0) {
            Write(line_.Master(), "\r\nCONNECT 9600\r\n");
            online = !dropped_;
          } else if (command.rfind("AT", 0) == 0) {
            Write(line_.Master(), "\r\nOK\r\n");
          }
          command.clear();
        }
        if (online && n > 0) Write(controller_, std::string(buf, static_cast<size_t>(n)));
      }
      if (controller_ >= 0 && (p[1].revents & POLLIN)) {
        const ssize_t n = ::read(controller_, buf, sizeof buf);
        if (!online || n <= 0) continue;
        carried_ += static_cast<size_t>(n);
        if (carried_ < dropAfter_) {
          Write(line_.Master(), std::string(buf, static_cast<size_t>(n)));
          continue;
        }
        online = false;
        dropped_ = true;
        Write(line_.Master(), "\r\nNO CARRIER\r\n");
      }
    }
  }

  PtyPair line_;
  int controller_ = -1;
  const size_t dropAfter_;
  size_t carried_ = 0;
  std::atomic<bool> dropped_{false};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};
