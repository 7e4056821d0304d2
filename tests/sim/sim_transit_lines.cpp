/*
 * Plays a transit command over a pseudo-terminal pair and builds the reply from the bytes the far
 * end writes back. Once OpenLine has made the pair for a channel, the handler from
 * RegisterTransitLines takes that channel's commands to Exchange. The mutex covers the maps and
 * settings, but Exchange releases it before the terminal I/O, so Sent and LastMode do not block
 * while an answer is awaited. Both descriptors of a pair stay open until the destructor closes
 * them.
 */
#include "sim/sim_transit_lines.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace sim {

namespace {

using Clock = std::chrono::steady_clock;

// Left in its default mode, a terminal would echo, translate line ends and hold input until a
// newline, which breaks binary frames.
void MakeRaw(int fd) {
  termios t{};
  tcgetattr(fd, &t);
  cfmakeraw(&t);
  tcsetattr(fd, TCSANOW, &t);
}

// The byte-interval codes 0..3: 0, 10, 50 and 100 ms (0: no pause ends an answer).
int IntervalMs(int code) {
  static const int kIntervals[] = {0, 10, 50, 100};
  // Exchange passes four bits of the mode byte, so the mask keeps the index inside the table.
  return kIntervals[code & 3];
}

// The time-out byte: 50 ms units, or with bit 7 whole seconds.
int TimeOutMs(uint8_t b) { return (b & 0x80) != 0 ? (b & 0x7F) * 1000 : b * 50; }

}  // namespace

TSimTransitLines::~TSimTransitLines() {
  for (auto& [channel, line] : lines_) {
    if (line.Near >= 0) close(line.Near);
    if (line.Far >= 0) close(line.Far);
  }
}

int TSimTransitLines::OpenLine(int Channel) {
  std::lock_guard lock(mutex_);
  // Opening a channel again returns the same far end, so a peer already on it stays connected.
  if (const auto it = lines_.find(Channel); it != lines_.end()) return it->second.Far;
  TLine line;
  char name[256] = {};
  if (openpty(&line.Near, &line.Far, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
  MakeRaw(line.Near);
  MakeRaw(line.Far);
  // The drain loop in Exchange relies on this: on an empty line read must fail at once instead of
  // blocking.
  fcntl(line.Near, F_SETFL, fcntl(line.Near, F_GETFL) | O_NONBLOCK);
  fcntl(line.Near, F_SETFD, FD_CLOEXEC);
  fcntl(line.Far, F_SETFD, FD_CLOEXEC);
  line.Path = name;
  lines_[Channel] = line;
  return line.Far;
}

std::string TSimTransitLines::LinePath(int Channel) const {
  std::lock_guard lock(mutex_);
  const auto it = lines_.find(Channel);
  return it == lines_.end() ? std::string() : it->second.Path;
}

void TSimTransitLines::SetMaxWaitMs(int Ms) {
  std::lock_guard lock(mutex_);
  maxWaitMs_ = Ms;
}

std::vector<std::string> TSimTransitLines::Sent(int Channel) const {
  std::lock_guard lock(mutex_);
  const auto it = sent_.find(Channel);
  return it == sent_.end() ? std::vector<std::string>() : it->second;
}

int TSimTransitLines::LastMode() const {
  std::lock_guard lock(mutex_);
  return lastMode_;
}

TSimReply TSimTransitLines::Exchange(const TSimRequest& Request) {
  // Channel, two speed codes, mode, time-out, separator, maximum, length, data.
  const std::string& p = Request.Command;
  // Byte 8 counts the data after the 9-byte header, so 3 data bytes need a command of exactly 12.
  // The size is tested first because p[8] may not exist.
  if (p.size() < 9 || p.size() != 9u + static_cast<uint8_t>(p[8])) return TSimReply{1, {}, false};
  const int channel = static_cast<uint8_t>(p[1]) & 0x3F;
  int near = -1;
  int waitMs = 0;
  {
    std::lock_guard lock(mutex_);
    const auto it = lines_.find(channel);
    if (it != lines_.end()) {
      near = it->second.Near;
      sent_[channel].push_back(p.substr(9));
      lastMode_ = static_cast<uint8_t>(p[4]);
    }
    // A byte of 0x0A gives 500 ms and 0x83 gives 3000 ms, before the cut to maxWaitMs_.
    waitMs = TimeOutMs(static_cast<uint8_t>(p[5]));
    if (maxWaitMs_ > 0 && waitMs > maxWaitMs_) waitMs = maxWaitMs_;
  }
  if (near < 0) return TSimReply{1, {}, false};
  const int separator = static_cast<uint8_t>(p[6]);
  const size_t maximum = static_cast<uint8_t>(p[7]);
  const int gapMs = IntervalMs((static_cast<uint8_t>(p[4]) >> 2) & 15);

  // What the line held before belongs to no answer.
  char buffer[512];
  while (read(near, buffer, sizeof buffer) > 0) {
  }
  const std::string data = p.substr(9);
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = write(near, data.data() + done, data.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else {
      pollfd out{near, POLLOUT, 0};
      // With the terminal's buffer full, waits up to a second for room, then drops the unsent rest
      // and still listens for an answer.
      if (poll(&out, 1, 1000) <= 0) break;
    }
  }
  std::string answer;
  const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
  auto last = Clock::now();
  for (;;) {
    const auto now = Clock::now();
    if (now >= deadline || (maximum > 0 && answer.size() >= maximum)) break;
    // 255 switches the separator off.
    if (separator != 255 && !answer.empty() && static_cast<uint8_t>(answer.back()) == separator) break;
    auto until = deadline;
    if (gapMs > 0 && !answer.empty()) {
      const auto gapEnd = last + std::chrono::milliseconds(gapMs);
      if (now >= gapEnd) break;
      until = std::min(until, gapEnd);
    }
    pollfd in{near, POLLIN, 0};
    // The cast rounds down; the extra millisecond keeps poll from spinning with a zero wait just
    // before the end.
    const int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count()) + 1;
    if (poll(&in, 1, left) <= 0) continue;
    const ssize_t n = read(near, buffer, sizeof buffer);
    if (n > 0) {
      answer.append(buffer, static_cast<size_t>(n));
      last = Clock::now();
    }
  }
  // One read can overshoot the maximum: with 10 allowed and 14 received, the last 4 are cut.
  if (maximum > 0 && answer.size() > maximum) answer.resize(maximum);
  // Status, transit status, length, the device's bytes.
  return TSimReply{0, std::string(1, '\0') + static_cast<char>(answer.size()) + answer, false};
}

std::shared_ptr<TSimTransitLines> RegisterTransitLines(TOkvSimulator& sim) {
  auto lines = std::make_shared<TSimTransitLines>();
  // Fetched before the registration below, as afterwards the lookup would give the new handler,
  // which would then call itself.
  TOkvSimulator::THandler before = sim.Handler(0x19);
  sim.RegisterCommand(0x19, [lines, before](TOkvSimulator& s, const TSimRequest& r) {
    if (r.Command.size() >= 2 && lines->LinePath(static_cast<uint8_t>(r.Command[1]) & 0x3F).empty())
      return before ? before(s, r) : TSimReply{1, {}, false};
    return lines->Exchange(r);
  });
  return lines;
}

}  // namespace sim
