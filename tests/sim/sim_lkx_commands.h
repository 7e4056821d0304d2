#pragma once
// The 3304.2LKX edition for the simulated controller: the LK memory commands
// and batches over the 65536-byte configuration memory, a record of every
// configuration-memory write, the commands whose adapter and route numbers
// are two bytes wide here ("06", "2A", "93", "95", "9C", "9D", "25", "1A"),
// the polls with the adapter record sent along ("2C", "2D"; "2D" may be
// refused as an older firmware does), the record date a poll leaves in RAM,
// and the current-state command "E0".
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "sim/okv_simulator.h"
#include "sim/sim_avr.h"
#include "sim/sim_lk_archive.h"
#include "sim/sim_lk_commands.h"
#include "sim/sim_lk_service.h"
#include "sim/sim_transit_lines.h"

namespace sim {

struct TSimWrite {
  uint32_t Address = 0;
  uint32_t Count = 0;
};

// Lock Mutex to read or change it while the simulator runs.
struct TSimLKXState {
  std::mutex Mutex;
  std::shared_ptr<TSimLKState> LK;  // reads, batches and their faults

  std::vector<TSimWrite> ConfigWrites;  // every "08", in order
  std::string StateBlock = std::string(178, '\0');  // what "E0" reports
  std::map<int, std::string> PollAnswers;           // data after the status, by adapter
  // "06", "2A": the reply's status byte by adapter (5 "not now", 6 "hardware
  // fault"); an adapter without an answer is one that did not answer (105).
  std::map<int, uint8_t> PollStatus;
  uint8_t RawPollStatus = 0;                        // "2C": status byte (1: unknown command); answers a working adapter
  // A device behind the controller for "06", "2A", "2C" and "2D" where no
  // answer above is set: the data after the status (the meter's status byte
  // last; 2: its serial number differs) from the adapter's number (-1 for a
  // poll by the record sent) and the record sent (empty for "06", "2A").
  std::function<std::string(int Adapter, const std::string& Record)> PollDevice;
  // "2D" refused as an unknown command (status 1), as an older firmware does.
  bool RefuseExternalPoll = false;
  // Written to RAM 1008 (the archive record date, six BCD bytes from the
  // year on) by every answered poll; RecordDateNow writes the clock's time.
  std::string RecordDate;
  bool RecordDateNow = false;
  std::map<int, uint16_t> CurrentRecords;           // "93" by adapter
  std::map<std::pair<int, int>, std::string> Records;  // "95" by adapter and record
  uint16_t FoundRecord = 0;                         // "9D"
  uint8_t InfoMemoryKind = 2;                       // "9C": kind, then 8 bytes per adapter
  std::string RouteAnswer = std::string("\x00\x03\x01", 3);  // "25": outcome, frame, variant
  std::map<int, std::string> RouteAnswers;          // "25" by route, before RouteAnswer
  // "25": the reply's status byte by route, a controller's refusal (3 "not in
  // this mode", 5 "not now", 6 "hardware fault"); a route without one answers as above.
  std::map<int, uint8_t> RouteStatus;
  std::string TransitAnswer;                        // "1A": the meter's bytes
  std::vector<std::string> Commands;                // the parameters of the commands above, as hex, by code first
};

std::shared_ptr<TSimLKXState> RegisterLKXCommands(TOkvSimulator& sim);

// The whole 3304.2LKX command set over the base commands already registered:
// the LK service, clock-mode and archive commands, then this edition's, and
// the lines behind its ports for the transit command (none open at first),
// and its communication coprocessor.
struct TSimLKXController {
  std::shared_ptr<TSimLKServiceState> Service;
  std::shared_ptr<TSimArchiveState> Archive;
  std::shared_ptr<TSimLKXState> LKX;
  std::shared_ptr<TSimTransitLines> Transit;
  std::shared_ptr<TSimAvrState> Avr;  // the communication coprocessor
};
TSimLKXController RegisterLKXController(TOkvSimulator& sim);

}  // namespace sim
