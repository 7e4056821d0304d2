#pragma once
// A simulated controller that holds a device's configuration as the device
// builds it, and a device that knows it, as after a write: base commands go
// out with no reads to check what the controller holds. The configuration
// object itself is left as it is.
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
  bool agrees = false;
  if (!D.ProbeHeldImage(text, agrees)) return "not read: " + D.LastResult().Text;
  if (!agrees) return "the controller gives back another image";
  Sim.ClearRequests();
  return {};
}
