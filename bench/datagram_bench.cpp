// A configuration read of 1023 adapters and at once its full write, over UDP
// and over TCP to the same simulated controller on the same path (each
// answer a few milliseconds late), in one run: "udp s" and "tcp s" are the
// times of the two, "ratio" the first over the second. Over datagrams the
// write shares the sender ids with the read and none waits for a lifetime.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "common/hex_text.h"
#include "editions/lkx_image_generator.h"
#include "link/socket_port.h"
#include "sim/okv_simulator.h"
#include "sim/sim_binary_framing.h"
#include "sim/sim_lkx_commands.h"

namespace {

// Seconds for a read and then a full write over a new channel, datagrams
// or a connection, or a negative number when either failed (Why says why).
double ReadThenWrite(bool Datagrams, int PathMs, std::string& Why) {
  sim::TOkvSimulator simulator;
  auto lkx = sim::RegisterLKXCommands(simulator);
  simulator.SetFraming(std::make_unique<sim::TSimBinaryFraming>());
  simulator.WriteMemory(sim::TSimMemory::Config, 0, *hex::ToBytes(lkx_images::FullLKXImageText()));
  sim::TSimFaults path;
  path.LateReplyMs = PathMs;
  simulator.SetFaults(path);
  // Any free local datagram port.
  struct TLoopbackPort : TSocketPort {
    TLoopbackPort() { DatagramLocalPort = "0"; }
  } port;
  port.Settings().SetPortName(Datagrams ? "udp:\\\\127.0.0.1:" + std::to_string(simulator.StartUdp())
                                        : "127.0.0.1:" + std::to_string(simulator.StartTcp()));
  port.SetActive(true);
  TOkv33042LKX device;
  device.SetPort(&port);
  device.SetBinaryProtocol(true);
  device.SetDeviceId(1);
  device.SetTimeOutMs(1000);
  device.Transactions = 1;
  device.SetBlockSize(248);
  device.UseComplexCommand = true;
  // The socket's reader is up once a first exchange went through.
  for (int k = 0; k < 50; ++k) {
    int mode = 0;
    if (device.ReadWorkMode(mode)) break;
  }
  const auto start = std::chrono::steady_clock::now();
  device.ReadConfiguration();
  if (device.LastResult().Code == 0) device.WriteConfiguration();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const bool ok = device.LastResult().Code == 0;
  if (!ok) Why = device.LastResult().Text;
  device.SetPort(nullptr);
  return ok ? seconds : -1;
}

// range(0): how late each answer comes, in ms.
void BM_ReadThenWriteUdpAgainstTcp(benchmark::State& state) {
  const int pathMs = static_cast<int>(state.range(0));
  double udp = 0, tcp = 0;
  for (auto _ : state) {
    std::string why;
    udp = ReadThenWrite(true, pathMs, why);
    tcp = ReadThenWrite(false, pathMs, why);
    if (udp < 0 || tcp < 0) state.SkipWithError(why.c_str());
  }
  state.counters["udp s"] = udp;
  state.counters["tcp s"] = tcp;
  state.counters["ratio"] = tcp > 0 ? udp / tcp : 0;
}
BENCHMARK(BM_ReadThenWriteUdpAgainstTcp)->ArgName("path ms")->Arg(0)->Arg(5)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
