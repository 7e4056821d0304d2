// A configuration read of 1023 adapters and at once its full write, over UDP
// and over TCP to the same simulated controller on the same path (each
// answer a few milliseconds late), in one run: "first" is that sequence on a
// fresh link, "again" the same sequence repeated at once on that link (its
// ids of a write's answer still held from the first); "udp s" and "tcp s"
// are the times, "ratio" the first over the second. Over datagrams the
// first sequence shares the sender ids between read and write and never
// waits for one; the repeated one goes at the pace while ids come back.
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

// A controller over a new channel, datagrams or a connection.
struct TChannel {
  TChannel(bool Datagrams, int PathMs) {
    lkx = sim::RegisterLKXCommands(simulator);
    simulator.SetFraming(std::make_unique<sim::TSimBinaryFraming>());
    simulator.WriteMemory(sim::TSimMemory::Config, 0, *hex::ToBytes(lkx_images::FullLKXImageText()));
    sim::TSimFaults path;
    path.LateReplyMs = PathMs;
    simulator.SetFaults(path);
    port.Settings().SetPortName(Datagrams ? "udp:\\\\127.0.0.1:" + std::to_string(simulator.StartUdp())
                                          : "127.0.0.1:" + std::to_string(simulator.StartTcp()));
    port.SetActive(true);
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
  }
  ~TChannel() { device.SetPort(nullptr); }
  // Seconds for a read and then a full write, or a negative number when
  // either failed (Why says why).
  double ReadThenWrite(std::string& Why) {
    const auto start = std::chrono::steady_clock::now();
    device.ReadConfiguration();
    if (device.LastResult().Code == 0) device.WriteConfiguration();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (device.LastResult().Code == 0) return seconds;
    Why = device.LastResult().Text;
    return -1;
  }

  sim::TOkvSimulator simulator;
  std::shared_ptr<sim::TSimLKXState> lkx;
  // Any free local datagram port.
  struct TLoopbackPort : TSocketPort {
    TLoopbackPort() { DatagramLocalPort = "0"; }
  } port;
  TOkv33042LKX device;
};

// range(0): how late each answer comes, in ms.
void BM_ReadThenWriteUdpAgainstTcp(benchmark::State& state) {
  const int pathMs = static_cast<int>(state.range(0));
  double udp = 0, tcp = 0, udpAgain = 0, tcpAgain = 0;
  for (auto _ : state) {
    std::string why;
    {
      TChannel channel(true, pathMs);
      udp = channel.ReadThenWrite(why);
      if (udp >= 0) udpAgain = channel.ReadThenWrite(why);
    }
    {
      TChannel channel(false, pathMs);
      tcp = channel.ReadThenWrite(why);
      if (tcp >= 0) tcpAgain = channel.ReadThenWrite(why);
    }
    if (udp < 0 || tcp < 0 || udpAgain < 0 || tcpAgain < 0) state.SkipWithError(why.c_str());
  }
  state.counters["first udp s"] = udp;
  state.counters["first tcp s"] = tcp;
  state.counters["first ratio"] = tcp > 0 ? udp / tcp : 0;
  state.counters["again udp s"] = udpAgain;
  state.counters["again tcp s"] = tcpAgain;
  state.counters["again ratio"] = tcpAgain > 0 ? udpAgain / tcpAgain : 0;
}
BENCHMARK(BM_ReadThenWriteUdpAgainstTcp)->ArgName("path ms")->Arg(0)->Arg(5)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
