// The emulation window's log model under a stream of received pieces, and
// what a frame's pause costs the processor while it waits (it sleeps on the
// abort signal in slices; the figure to watch is CPU time against 10 s wall).
#include <benchmark/benchmark.h>

#include <string>

#include "scripts/emulation_rules.h"
#include "scripts/emulators.h"

namespace {

// 100,000 pieces of 16 bytes, as received data continuing its line, in
// text form with the line ends shown, then in hex.
void BM_EmulationLog100k(benchmark::State& state) {
  const bool hex = state.range(0) != 0;
  std::string piece = "0123456789ABCD\r\n";
  for (auto _ : state) {
    TEmulationLog log;
    for (int k = 0; k < 100000; ++k) {
      log.Append(PortDataText(piece, hex, false), 0x008000, (k % 50) == 0, true);
    }
    benchmark::DoNotOptimize(log.Lines().size());
  }
}
BENCHMARK(BM_EmulationLog100k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One sender frame that awaits nothing, with a 10 s pause, run with no port
// traffic to speak of: a pseudo-port that takes the bytes.
class TSinkPort : public TCustomPort {
 public:
  void SetActive(bool) override {}
  bool GetActive() const override { return true; }
  void Flush() override {}
  void SetHandle(int) override {}
};

void BM_Pause10s(benchmark::State& state) {
  TSinkPort port;
  TOkvSender sender;
  sender.SendFrames.resize(1);
  sender.SendFrames[0].Request = "41";
  sender.SendFrames[0].Limiter = 255;
  sender.SendFrames[0].Pause = 200;  // 10 s
  TSenderEmulator emulator(&port, nullptr, nullptr);
  emulator.Sender = &sender;
  for (auto _ : state) emulator.Run(1, 0);
}
BENCHMARK(BM_Pause10s)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
