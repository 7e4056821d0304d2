#pragma once
// A scripted device at the far end of a line that speaks bytes, not lines
// (meters, modems in binary modes, a controller's binary framing). What the
// program sends collects in a pending buffer; as soon as the buffer holds the
// request of a rule, the rule's reply goes back after its delay and the
// buffer is emptied. Requests no rule knows get no answer.
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class BytePeer {
 public:
  explicit BytePeer(int fd) : fd_(fd) {
    thread_ = std::thread([this] { Run(); });
  }
  ~BytePeer() { Stop(); }
  BytePeer(const BytePeer&) = delete;
  BytePeer& operator=(const BytePeer&) = delete;

  // Answers `request` with `reply` (sent as it is, possibly in pieces of
  // `pieceBytes` with a pause between them), `delayMs` after it arrived.
  void On(const std::string& request, const std::string& reply, int delayMs = 0, size_t pieceBytes = 0) {
    std::lock_guard lock(mutex_);
    rules_.push_back({request, reply, delayMs, pieceBytes});
  }
  void ClearRules() {
    std::lock_guard lock(mutex_);
    rules_.clear();
  }
  // Sends bytes unasked.
  void Say(const std::string& bytes) { WriteAll(bytes); }

  std::string Received() const {
    std::lock_guard lock(mutex_);
    return received_;
  }
  // How often a request was answered.
  int Answered(const std::string& request) const {
    std::lock_guard lock(mutex_);
    auto it = answered_.find(request);
    return it == answered_.end() ? 0 : it->second;
  }
  // True when the received bytes hold `bytes` `times` times within waitMs.
  bool WaitReceived(const std::string& bytes, int times = 1, int waitMs = 20000) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(waitMs), [&] { return Count(received_, bytes) >= times; });
  }

  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }

  static int Count(const std::string& s, const std::string& what) {
    int n = 0;
    for (size_t at = s.find(what); at != std::string::npos && !what.empty(); at = s.find(what, at + what.size())) ++n;
    return n;
  }

 private:
  struct Rule {
    std::string request;
    std::string reply;
    int delayMs;
    size_t pieceBytes;
  };

  void WriteAll(const std::string& data) {
    std::size_t done = 0;
    while (done < data.size() && !stop_) {
      const ssize_t n = ::write(fd_, data.data() + done, data.size() - done);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
      } else {
        pollfd p{fd_, POLLOUT, 0};
        if (::poll(&p, 1, 1000) < 0) return;
      }
    }
  }

  void Run() {
    std::string pending;
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      char buf[512];
      const ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n <= 0) {
        if ((p.revents & (POLLHUP | POLLERR)) != 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        continue;
      }
      Rule rule;
      bool found = false;
      {
        std::lock_guard lock(mutex_);
        received_.append(buf, static_cast<std::size_t>(n));
        pending.append(buf, static_cast<std::size_t>(n));
        for (const Rule& r : rules_) {
          if (pending.find(r.request) != std::string::npos) {
            rule = r;
            found = true;
            ++answered_[r.request];
            pending.clear();
            break;
          }
        }
      }
      changed_.notify_all();
      if (!found) continue;
      if (rule.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(rule.delayMs));
      if (rule.pieceBytes == 0) {
        WriteAll(rule.reply);
      } else {
        for (size_t k = 0; k < rule.reply.size(); k += rule.pieceBytes) {
          WriteAll(rule.reply.substr(k, rule.pieceBytes));
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
      }
    }
  }

  int fd_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Rule> rules_;
  std::map<std::string, int> answered_;
  std::string received_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};
