#pragma once
// The LK edition's archive, transit, route and poll commands for the
// simulated controller: record numbers, counts and searches, block reads of
// base records ("85") and of adapter records of archive bases ("95"), base
// information ("9B", "9C"), the presence map ("92"), limits and selective
// collection ("9F", "15"), clearing ("B2", "B3") with a configurable erase
// time, transit ("19", "1A"), routes ("25") and the external poll ("2D").
// Replies can be cut short per command to show how the client copes.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "sim/okv_simulator.h"

namespace sim {

// One base, or one adapter's area of an archive base.
struct TSimArchive {
  std::vector<std::string> Records;  // record bytes by number, checksum included
  uint16_t CurrentRecord = 0;
  uint16_t MaxRecords = 0;           // as "84" answers it
  // What "9B" and "9C" report for an adapter's area.
  uint8_t RecordSize = 0;
  uint8_t MemoryKind = 0;
  uint32_t StartAddress = 0;
  uint16_t RecordCount = 0;
  std::vector<bool> Present;         // "92": one flag per record
};

// Lock Mutex to read or change it while the simulator runs.
struct TSimArchiveState {
  std::mutex Mutex;
  std::map<int, TSimArchive> Bases;                      // by base
  std::map<std::pair<int, int>, TSimArchive> Adapters;   // by base and adapter
  uint8_t GroupMemoryKind = 1;                           // byte 0 of every "9C" reply
  // Data bytes kept of the replies of a command code (its status always goes out).
  std::map<uint8_t, size_t> CutReplies;
  // Milliseconds "B2" and "B3" take before they answer.
  int ClearDelayMs = 0;
  // What the commands carried (parameters after the code), by command code, last first out.
  std::map<uint8_t, std::vector<std::string>> Received;

  // "19": transit status and the meter's answer; "1A" answers the same bytes.
  uint8_t TransitStatus = 0;
  std::string TransitAnswer;
  // A scripted device behind "19" and "1A": given the bytes carried, its
  // answer (empty: silence). Replaces TransitAnswer while set. Called with
  // Mutex held.
  std::function<std::string(const std::string& Data)> TransitDevice;
  // "F9": the sender's live state, the reply's data after its status.
  std::string SenderState = std::string(52, '\0');
  // "F9" answered as an unknown command, as firmware without a sender does.
  bool RefuseSenderState = false;
  // "25": the reply's data after its status (outcome, frame, variant).
  std::string RouteReply = std::string(3, '\0');
  // "2D": the reply's data after its status.
  std::string PollAnswer;
};

std::shared_ptr<TSimArchiveState> RegisterLKArchiveCommands(TOkvSimulator& sim);

}  // namespace sim
