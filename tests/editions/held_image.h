#pragma once
// A simulated controller that holds a device's configuration as the device
// builds it, as after a write: base commands ask it and find their bases.
// The configuration object itself is left as it is.
#include <string>

#include "common/hex_text.h"
#include "sim/okv_simulator.h"

// "" when done, else why not.
template <class Device>
std::string HoldInController(Device& D, sim::TOkvSimulator& Sim) {
  std::string text;
  D.BuildImage(text);
  if (text.empty()) return "not built: " + D.LastResult().Text;
  Sim.WriteMemory(sim::TSimMemory::Config, 0, HexToBytes(text));
  Sim.ClearRequests();
  return {};
}
