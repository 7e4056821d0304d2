// "Память" of the whole EPROM (64 KiB but one byte, blocks of 247 bytes) as
// the memory window reads it, against the simulated controller over loopback
// UDP and TCP, binary framing with one try, at time-outs of 1 and 3 s: the
// datagram path must be as quick as the stream, with no pause for the ids of
// the reads before.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>
#include <string>

#include "editions/okv33042_lkx.h"
#include "link/socket_port.h"
#include "sim/okv_simulator.h"
#include "sim/sim_binary_framing.h"
#include "sim/sim_lkx_commands.h"

namespace {

constexpr uint32_t kWhole = 0xFFFF;

// The datagram end bound to any local port: several runs at once never meet.
class TLoopbackPort : public TSocketPort {
 public:
  TLoopbackPort() { DatagramLocalPort = "0"; }
};

// range(0): 1 datagrams, 0 a TCP stream; range(1): the time-out in seconds.
void BM_MemoryWindowWholeEprom(benchmark::State& state) {
  const bool datagrams = state.range(0) != 0;
  sim::TOkvSimulator simulator;
  sim::RegisterLKXCommands(simulator);
  simulator.SetFraming(std::make_unique<sim::TSimBinaryFraming>());
  std::mt19937 rng(131);
  std::string bytes(0x10000, '\0');
  for (char& c : bytes) c = static_cast<char>(rng());
  simulator.WriteMemory(sim::TSimMemory::Config, 0, bytes);
  TLoopbackPort port;
  port.Settings().SetPortName(datagrams ? "udp:\\\\127.0.0.1:" + std::to_string(simulator.StartUdp())
                                        : "127.0.0.1:" + std::to_string(simulator.StartTcp()));
  port.SetActive(true);
  if (!port.Active()) {
    state.SkipWithError("cannot reach the simulator");
    return;
  }
  TOkv33042LKX device;
  device.SetPort(&port);
  device.SetDeviceId(1);
  device.SetBinaryProtocol(true);
  device.Transactions = 1;
  device.SetTimeOutMs(static_cast<int>(state.range(1)) * 1000);
  device.SetBlockSize(247);
  size_t frames = 0;
  int failed = 0;
  std::string failure;
  for (auto _ : state) {
    simulator.ClearRequests();
    std::string data;
    device.ReadData(0, kWhole, 2, data);
    frames = simulator.Requests().size();
    // A failed read is timed too: how long the window takes to say so.
    if (device.LastResult().Code != 0 || data.size() != 2 * kWhole) {
      ++failed;
      failure = device.LastResult().Text;
    }
  }
  state.counters["frames"] = static_cast<double>(frames);
  state.counters["failed"] = failed;
  if (failed > 0) state.SetLabel(failure);
  device.SetPort(nullptr);
}
BENCHMARK(BM_MemoryWindowWholeEprom)
    ->ArgNames({"udp", "timeout_s"})
    ->ArgsProduct({{1, 0}, {1, 3}})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
