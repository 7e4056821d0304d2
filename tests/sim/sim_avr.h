#pragma once
// The controller's communication coprocessor (an AVR) behind the simulated
// controller: "C0" switches programming on (refused outside technological
// mode), "C1" reports the signature, "C2" erases the flash to FF, "C3" writes
// one page (address low byte first, length, data), "C5" switches programming
// off, "C7" takes the two fuse bytes, "C8" reports the version text (no
// programming needed) and the text command "J9ME" locks the chip. "C1".."C7"
// and the lock are refused with status 3 while programming is off.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "sim/okv_simulator.h"

namespace sim {

// Lock Mutex to read or change it while the simulator runs.
struct TSimAvrState {
  std::mutex Mutex;

  std::string Signature = std::string("\x1E\x94\x03", 3);  // ATmega16
  std::string Flash = std::string(16384, '\xFF');          // erased
  std::string Version = "2.07";
  bool Programming = false;
  std::string Fuses;   // the two bytes of the last "C7"
  bool Locked = false;
  int Erases = 0;

  // Faults: the page at this address is answered with status 2.
  int RefusePageAt = -1;

  // A processor of the simulator's table (signature bytes, flash size).
  void SetProcessor(const std::string& SignatureBytes, size_t FlashBytes) {
    Signature = SignatureBytes;
    Flash.assign(FlashBytes, '\xFF');
  }
};

std::shared_ptr<TSimAvrState> RegisterAvr(TOkvSimulator& Sim);

}  // namespace sim
