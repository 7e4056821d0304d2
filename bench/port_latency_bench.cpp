// Latency from bytes written at the far end of a line to the link's callback:
// the reader's wake-up, its read and the fan-out, measured on a pseudo-terminal.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "link/pty_pair.h"
#include "link/serial_port.h"

namespace {

void BM_WriteToLinkCallback(benchmark::State& state) {
  PtyPair pty;
  TPort port;
  port.Settings().SetPortName(pty.Path());
  port.Settings().SetBaudRate(115200);
  std::atomic<std::size_t> received{0};
  TPortLink link;
  // A block may arrive split over several calls, so bytes are counted, not calls. The wait below
  // does nothing but spin, so this must run on another thread, hence the atomic.
  link.OnReceiveData = [&](const std::string& d) {
    received.fetch_add(d.size(), std::memory_order_release);
  };
  link.SetPort(&port);
  if (port.Open() == -1) {
    state.SkipWithError("cannot open the pseudo-terminal");
    return;
  }
  const std::string block(static_cast<std::size_t>(state.range(0)), '\x55');
  std::vector<double> samples;
  std::size_t expected = 0;
  for (auto _ : state) {
    // The received count is never reset, so the target grows too: with 64-byte blocks the third
    // pass waits for 192.
    expected += block.size();
    const auto start = std::chrono::steady_clock::now();
    pty.Write(block);
    // Spinning keeps this thread's own wake-up out of the sample.
    while (received.load(std::memory_order_acquire) < expected) {
    }
    const auto end = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(end - start).count();
    // UseManualTime makes this the reported time, leaving out the bookkeeping around it.
    state.SetIterationTime(seconds);
    samples.push_back(seconds * 1e6);
  }
  port.Close();
  if (!samples.empty()) {
    // Only the middle element needs its sorted place; of four samples, index 2, the upper middle,
    // is taken.
    std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end());
    state.counters["median_us"] = samples[samples.size() / 2];
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(expected));
}
BENCHMARK(BM_WriteToLinkCallback)->Arg(1)->Arg(64)->Arg(1024)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
