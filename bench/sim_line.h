#pragma once
// A pseudo-terminal to the simulated controller at 115200 baud, counting the
// bytes the program sends on it (for wire-time figures); with PaceBaud the
// simulator paces both directions at that rate.
#include <atomic>
#include <cstdint>
#include <string>

#include "link/serial_port.h"
#include "sim/okv_simulator.h"

struct TSimLine {
  explicit TSimLine(sim::TOkvSimulator& Sim, int PaceBaud = 0) {
    if (PaceBaud > 0) {
      sim::TSimFaults pacing;
      pacing.BaudRate = PaceBaud;
      Sim.SetFaults(pacing);
    }
    port.Settings().SetPortName(Sim.StartPty());
    port.Settings().SetBaudRate(115200);
    port.SetActive(true);
    counter.OnSendData = [this](const std::string& data) { sent += data.size(); };
    counter.SetPort(&port);
  }
  ~TSimLine() { counter.SetPort(nullptr); }

  TPort port;
  std::atomic<uint64_t> sent{0};
  TPortLink counter;
};
