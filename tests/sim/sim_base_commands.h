#pragma once
// The base series' command set for the simulated controller: clock, archive
// records, adapter polls, self-test, record search, transit and the "FE"
// command. Memory, version, login and mode commands are the simulator's own.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sim/okv_simulator.h"

namespace sim {

// What the base commands answer and what they were sent. Lock Mutex to read
// or change it while the simulator runs.
struct TSimBaseState {
  std::mutex Mutex;
  // Seconds, minutes, hours, day, month, year (BCD), as command 01 answers.
  std::string Clock = std::string("\x00\x30\x12\x15\x06\x24", 6);
  // With ClockRuns the clock goes on from what was last set (or from Clock
  // when the switch was turned on), second by second, as a controller's does.
  bool ClockRuns = false;
  std::chrono::steady_clock::time_point ClockSetAt = std::chrono::steady_clock::now();
  uint16_t CurrentRecord = 0;
  uint16_t MaxRecords = 0;
  std::map<int, std::string> Records;      // archive record bytes by number
  uint8_t SelfTestByte = 0;
  int SelfTestsStarted = 0;
  std::map<int, std::string> PollAnswers;  // data after the status byte, by adapter index
  std::string RawPollAnswer;               // answer of "2C"
  std::string LastRawPoll;                 // bytes "2C" carried
  std::string LastSelection;               // selection bytes "2A" carried
  uint16_t FoundRecord = 0;
  std::string LastSearch;                  // parameters "0D" carried
  uint8_t TransitStatus = 0;
  std::string TransitAnswer;               // meter bytes "19" answers with
  std::string LastTransit;                 // parameters "19" carried
  int FeCount = 0;
};

// Registers the commands; the returned state belongs to them.
std::shared_ptr<TSimBaseState> RegisterBaseCommands(TOkvSimulator& sim);

}  // namespace sim
