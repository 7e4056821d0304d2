#pragma once
// Lines behind the simulated controller's ports for the transit command "19":
// a channel with a line sends the command's data on it and answers what
// comes back, as a controller does: the answer ends at the separator byte,
// at the maximum size, after a pause of the byte interval once something
// came, or at the time-out. Each line is a pseudo-terminal; the simulator
// keeps one end, the far end stands for the device on the port (a modem,
// a meter) and is what a test puts its peer on. Channels without a line go
// to the "19" handler registered before.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sim/okv_simulator.h"

namespace sim {

class TSimTransitLines {
 public:
  TSimTransitLines() = default;
  ~TSimTransitLines();
  TSimTransitLines(const TSimTransitLines&) = delete;
  TSimTransitLines& operator=(const TSimTransitLines&) = delete;

  // Opens the line of a channel code (7 main, 6 extra, 0..2 channels 1..3)
  // and returns its far end: a raw descriptor the object keeps open.
  int OpenLine(int Channel);
  // The far end's path (for a program on the line in manual trials).
  std::string LinePath(int Channel) const;
  // Time-outs longer than this are cut to it (0: as sent), so that a test of
  // a silent device need not wait the full time-out.
  void SetMaxWaitMs(int Ms);
  // The data of every exchange on a line, by channel, in order.
  std::vector<std::string> Sent(int Channel) const;
  // The mode byte of the last exchange (interface, interval code, parity).
  int LastMode() const;

  // The exchange on a channel that has a line (with the simulator's lock held).
  TSimReply Exchange(const TSimRequest& Request);

 private:
  struct TLine {
    int Near = -1;
    int Far = -1;
    std::string Path;
  };
  mutable std::mutex mutex_;
  std::map<int, TLine> lines_;
  std::map<int, std::vector<std::string>> sent_;
  int maxWaitMs_ = 0;
  int lastMode_ = -1;
};

// Registers "19" over the handler already there and returns the lines.
std::shared_ptr<TSimTransitLines> RegisterTransitLines(TOkvSimulator& sim);

}  // namespace sim
