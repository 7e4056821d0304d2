#pragma once
// The controller's boot loader for the simulated controller.
//
// "F8" with the configured write code restarts the controller into its boot
// loader (no answer, unless AnswerSwitch), which speaks the ASCII framing whatever the firmware
// spoke; a wrong code is refused and the firmware runs on. The loader knows
// "E4" (its version), "E0" (start, with the file's trailer), "E1" (one
// 128-byte block, number low byte first), "E5" (date stamp), "E2" (finish,
// refused unless blocks 0..511 were all written since "F8") and "E3" (no
// answer: back to the firmware and its framing at once). A block is taken
// only after a start since the loader (re)started. Every other command, "F8"
// too, is unknown to the loader (status 1) while it runs. Faults: one block
// refused, the start refused, the channel closed on a given block, the
// controller restarting in its loader on a given block.
// RegisterBootLoader goes after the firmware's own commands, whose handlers
// it wraps; a state with Active set plays a controller that was left in its
// loader before the program started.
#include <bitset>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "sim/okv_simulator.h"

namespace sim {

// Lock Mutex to read or change it while the simulator runs.
struct TSimBootLoaderState {
  std::mutex Mutex;

  uint16_t WriteCode = 0x1234;
  // The firmware's framing, restored by "E3".
  bool FirmwareBinary = false;
  // "E4" answers a length byte and these characters.
  std::string Version = "BL-2.01";

  bool Active = false;
  std::string Firmware = std::string(65536, '\xFF');
  std::string Trailer;        // of the last accepted "E0"
  bool Started = false;       // an "E0" accepted since the loader (re)started
  std::string Stamp;          // digits of the last "E5"
  std::bitset<512> Written;   // since "F8"
  int BlocksReceived = 0;     // "E1" commands accepted in all
  int Finished = 0;           // accepted "E2"
  int Exits = 0;              // "E3"

  // The firmware answers an accepted "F8" (in its own framing) before it
  // restarts into the loader, as some do.
  bool AnswerSwitch = false;

  // Faults.
  int RefuseBlock = -1;       // this block is answered with status 2
  bool RefuseStart = false;   // "E0" answered with status 2
  int CloseAtBlock = -1;      // the channel closes instead of answering this block (once)
  // The controller restarts in its loader instead of answering this block
  // (once): the loader keeps its flash and waits for a new start; with
  // RestartDropsLink the restart takes the channel down too (a socket's
  // connection), otherwise the line stays.
  int RestartAtBlock = -1;
  bool RestartDropsLink = false;
};

void RegisterBootLoader(TOkvSimulator& Sim, std::shared_ptr<TSimBootLoaderState> State);

}  // namespace sim
