#pragma once
// What the configurator bridge tests share: a port that keeps every send,
// and the judgement of one run of the stand-in configurator (ext_cfg_burst)
// from what it reported, what reached the port and what the bridge counted.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/count_text.h"
#include "common/hex_text.h"
#include "link/port.h"

namespace bridgetest {

// A port that keeps every send. While Gate is set a send waits until the
// test opens it: a slow line that keeps the bridge busy.
class TRecordingPort : public TCustomPort {
 public:
  ~TRecordingPort() override { Open(); }
  void SetActive(bool value) override { active_ = value; }
  bool GetActive() const override { return active_; }
  void Flush() override {}
  void SetHandle(int) override {}
  void Send(const std::string& data) override {
    {
      std::unique_lock lock(mutex_);
      sends_.push_back(data);
      changed_.notify_all();
      changed_.wait(lock, [this] { return !gate_; });
    }
    if (OnSent) OnSent(data);
  }
  // The controller's side: called after each send, in the sender's thread.
  std::function<void(const std::string&)> OnSent;
  void Close() {
    std::lock_guard lock(mutex_);
    gate_ = true;
  }
  void Open() {
    std::lock_guard lock(mutex_);
    gate_ = false;
    changed_.notify_all();
  }
  std::vector<std::string> Sends() const {
    std::lock_guard lock(mutex_);
    return sends_;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    sends_.clear();
  }
  bool WaitSends(size_t Count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return sends_.size() >= Count; });
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> sends_;
  bool gate_ = false;
  std::atomic<bool> active_{true};
};

// Runs of each race: a few in the suite, as many as asked by hand
// (TD_BRIDGE_RUNS=100).
inline int RaceRuns() {
  const char* runs = std::getenv("TD_BRIDGE_RUNS");
  return runs != nullptr && std::atoi(runs) > 0 ? std::atoi(runs) : 15;
}

// A configurator that connects again before it leaves (ext_cfg_burst
// "overlap"): its first connection closed before or after its message on the
// second (Order "close" or "send"), the pause in ms between its message on
// the first and the second connection, and whether it ends at once or stays
// for its answer (End "end" or "stay").
struct TOverlapCase {
  const char* Order;
  int GapMs;
  const char* End;
  std::string Mode(int Run) const {
    return "overlap:" + std::to_string(Run) + ":" + Order + ":" + std::to_string(GapMs) + ":" + End;
  }
  std::string Name() const {
    return std::string(Order) + ", " + std::to_string(GapMs) + " ms, " + End;
  }
  // A pause of a second is run fewer times.
  int Runs() const { return GapMs >= 1000 ? std::max(1, RaceRuns() / 8) : RaceRuns(); }
};

inline std::vector<TOverlapCase> OverlapCases() {
  std::vector<TOverlapCase> cases;
  for (const char* order : {"close", "send"})
    for (const int gap : {0, 30, 1000})
      for (const char* end : {"end", "stay"}) cases.push_back({order, gap, end});
  return cases;
}

// The answer of the controller's side in the races: "R:" and the message.
inline std::string AnswerTo(const std::string& Message) { return "R:" + Message; }

// One run of the races: Report is what the configurator wrote to its report
// file (a line per message in the order written, 1 when its connect and its
// send succeeded), Sends what reached the port, Counted how many messages the
// bridge counted as not passed on in the run. A fault ("" for none) when a
// message is on the line out of the order written or never written, or when
// the accepted messages missing from the line are not exactly those counted;
// MustServe: every message must have been accepted and put on the line,
// unless the bridge refused the new connection as one whose order against
// the client's words it could not tell (Unsure such refusals in the run).
// That befalls a configurator that writes, leaves and connects again: held
// back while its first connection waits to be taken, it connects the moment
// the bridge takes that one, and may write on the new connection before the
// bridge has looked at the first. What the bridge sees then is what it sees
// when the first connection was written to after the second was made. Such
// a refusal fails the configurator's send, or its messages are counted as
// checked above, to be named.
inline std::string JudgeBurstRun(int Run, const std::string& Report, const std::vector<std::string>& Sends,
                                 int Counted, bool MustServe, int Unsure = 0, int* OnLine = nullptr,
                                 int* RefusedAtOnce = nullptr) {
  const std::string tag = "A" + std::to_string(Run) + "-";
  const std::string where = "run " + std::to_string(Run) + ": ";
  std::vector<std::string> accepted;
  int refused = 0;
  for (size_t i = 0; i < Report.size() / 2; ++i) {
    if (Report[2 * i] == '1')
      accepted.push_back(tag + std::to_string(i + 1));
    else
      ++refused;
  }
  if (RefusedAtOnce != nullptr) *RefusedAtOnce += refused;
  std::vector<std::string> line;
  for (const std::string& m : Sends) line.push_back(m.substr(0, tag.size() + 1));
  if (OnLine != nullptr) *OnLine += static_cast<int>(line.size());
  // The line holds accepted messages only, in their order.
  size_t at = 0;
  for (const std::string& m : line) {
    while (at < accepted.size() && accepted[at] != m) ++at;
    if (at == accepted.size()) {
      std::string said = where + m + " out of order or never written; the line:";
      for (const std::string& l : line) said += " " + l;
      return said + "; written (1: its connect and send succeeded): " + Report;
    }
    ++at;
  }
  const int missing = static_cast<int>(accepted.size()) - static_cast<int>(line.size());
  if (missing != Counted)
    return where + std::to_string(missing) + " accepted messages not on the line, " + std::to_string(Counted) +
           " counted";
  if (MustServe && Unsure == 0 && (refused > 0 || missing > 0))
    return where + std::to_string(refused) + " refused at once, " + std::to_string(missing) + " not on the line";
  return {};
}

// Threads that keep the processors busy while they live: the races run
// beside load as on a busy machine. What a run must show does not depend on it.
class TBusyLoad {
 public:
  explicit TBusyLoad(int Threads) {
    for (int k = 0; k < Threads; ++k)
      threads_.emplace_back([this] {
        for (volatile unsigned long spin = 0; !stop_; spin = spin + 1) {
        }
      });
  }
  ~TBusyLoad() {
    stop_ = true;
    for (auto& t : threads_) t.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

// How many of run Run's messages (AN-1 ... AN-Count) Box names as the run
// window names a message it could not pass on: its length and its first
// bytes in hexadecimal.
inline int NamedIn(const std::string& Box, int Run, int Count) {
  int named = 0;
  for (int k = 1; k <= Count; ++k) {
    const std::string message = "A" + std::to_string(Run) + "-" + std::to_string(k);
    std::string head;
    for (const char c : hex::FromBytes(message)) head += (head.size() % 3 == 2 ? " " : "") + std::string(1, c);
    if (Box.find(CountOfBytes(static_cast<long long>(message.size())) + ", начало: " + head) != std::string::npos)
      ++named;
  }
  return named;
}

}  // namespace bridgetest
