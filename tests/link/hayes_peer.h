#pragma once
// A scripted Hayes modem at the far end of a line (a pseudo-terminal's master
// end or a connected socket). It collects what the program sends, cuts it into
// command lines at CR, and answers each line with the reply of the first rule
// whose key occurs in it, after the rule's delay. Lines no rule knows get no
// answer, as a modem that stays silent.
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class HayesPeer {
 public:
  explicit HayesPeer(int fd) : fd_(fd) {
    thread_ = std::thread([this] { Run(); });
  }
  ~HayesPeer() { Stop(); }
  HayesPeer(const HayesPeer&) = delete;
  HayesPeer& operator=(const HayesPeer&) = delete;

  // Answers a line containing `key` with `reply`, `delayMs` after the line ended.
  void On(const std::string& key, const std::string& reply, int delayMs = 0) {
    std::lock_guard lock(mutex_);
    rules_.push_back({key, reply, delayMs});
  }
  // Sends text unasked.
  void Say(const std::string& text) { WriteAll(text); }

  // Every byte received so far.
  std::string Received() const {
    std::lock_guard lock(mutex_);
    return received_;
  }
  // The complete lines so far, CR removed.
  std::vector<std::string> Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  // True when `text` arrived within waitMs.
  bool WaitReceived(const std::string& text, int waitMs = 20000) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(waitMs),
                             [&] { return received_.find(text) != std::string::npos; });
  }

  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }

 private:
  struct Rule {
    std::string key;
    std::string reply;
    int delayMs;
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
    std::string line;
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      char buf[512];
      const ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n <= 0) {
        if ((p.revents & (POLLHUP | POLLERR)) != 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        continue;
      }
      std::vector<std::string> complete;
      {
        std::lock_guard lock(mutex_);
        received_.append(buf, static_cast<std::size_t>(n));
        for (ssize_t i = 0; i < n; ++i) {
          if (buf[i] == '\r') {
            lines_.push_back(line);
            complete.push_back(line);
            line.clear();
          } else {
            line.push_back(buf[i]);
          }
        }
      }
      changed_.notify_all();
      for (const std::string& l : complete) Answer(l);
    }
  }

  void Answer(const std::string& line) {
    Rule rule;
    {
      std::lock_guard lock(mutex_);
      auto it = rules_.begin();
      while (it != rules_.end() && line.find(it->key) == std::string::npos) ++it;
      if (it == rules_.end()) return;
      rule = *it;
    }
    if (rule.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(rule.delayMs));
    WriteAll(rule.reply);
  }

  int fd_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Rule> rules_;
  std::string received_;
  std::vector<std::string> lines_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};
