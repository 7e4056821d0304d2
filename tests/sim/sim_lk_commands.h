#pragma once
// The LK edition's memory commands for the simulated controller: reads of RAM
// ("09"), Flash ("ED"), the configuration memory that holds the LK image
// ("07") and IRAM ("B0"), with faults of their replies; and the batch command
// "AA" that carries several commands and answers each with a frame of its own,
// in a chosen order and with chosen replies left out. Older firmware does not
// know "AA" and answers it with status 1.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sim/okv_simulator.h"

namespace sim {

struct TSimBatch {
  uint8_t Sequence = 0;
  std::vector<std::string> Commands;  // each command's bytes as upper-case hex
};

// Lock Mutex to read or change it while the simulator runs.
struct TSimLKState {
  std::mutex Mutex;
  // False: "AA" is answered with status 1, as by firmware without it.
  bool BatchKnown = true;
  // Order of the reply indexes of a batch with that many commands; a batch
  // of another size answers in command order.
  std::vector<int> ReplyOrder;
  // Replies left out, by the command's hex text: how many more times (-1: always).
  std::map<std::string, int> DropReplies;
  // The replies left out are not lost but late: they are kept back
  // (TOkvSimulator::HoldBack) until the simulator releases them.
  bool HoldDropped = false;

  // Faults of the plain memory reads (not of those inside a batch).
  int ReadLengthDelta = 0;  // data bytes added (> 0) or left out (< 0)
  int ReadCountDelta = 0;   // added to the count byte of the reply
  uint8_t ReadStatus = 0;   // status of the reply (data kept)
  int ReadFaultCount = -1;  // how many reads get these faults (-1: all)
  int64_t RefuseFrom = -1;  // reads that end above this address get status 2 (-1: none)

  std::vector<TSimBatch> Batches;  // every "AA" received, in order
};

std::shared_ptr<TSimLKState> RegisterLKCommands(TOkvSimulator& sim);

}  // namespace sim
