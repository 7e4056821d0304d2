// Windows during a long read. A whole 1023-adapter configuration is read from
// the simulated controller over a pseudo-terminal while the progress window
// shows and the program's pump handles its events (offscreen):
// - "longest gap": the longest time between the starts of two pump runs (the
//   read's start and end count as runs), with the controller answering at once or each
//   reply 20 ms after its request;
// - "wire ratio": with the line paced at 115200 baud, the time taken over the
//   pure wire time of the bytes exchanged, to set beside lkx_bench's figure of
//   the same read without windows.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>

#include "common/hex_text.h"
#include "controller/ui/okv_progress_form.h"
#include "editions/lkx_image_generator.h"
#include "sim/okv_simulator.h"
#include "sim_line.h"
#include "sim/sim_lkx_commands.h"

namespace {

using Clock = std::chrono::steady_clock;

// range(0): delay of every reply in ms; range(1): baud rate of the pacing (0: none).
void BM_PumpDuringFullRead(benchmark::State& state) {
  sim::TOkvSimulator simulator;
  auto lkx = sim::RegisterLKXCommands(simulator);
  simulator.WriteMemory(sim::TSimMemory::Config, 0, *hex::ToBytes(lkx_images::FullLKXImageText()));
  sim::TSimFaults faults;
  faults.LateReplyMs = static_cast<int>(state.range(0));
  faults.BaudRate = static_cast<int>(state.range(1));
  simulator.SetFaults(faults);

  TSimLine line(simulator);
  TPort& port = line.port;
  std::atomic<uint64_t>& sent = line.sent;
  TOkv33042LKX device;
  device.SetPort(&port);
  device.SetDeviceId(1);
  device.SetTimeOutMs(3000);

  TOkvProgressForm form;
  form.Prepare(&device);

  Clock::time_point last;
  Clock::duration longest{};
  int64_t pumps = 0;
  // What the program's pump does, with the gap measured first.
  SetTransactionPumpHook([&] {
    const Clock::time_point now = Clock::now();
    longest = std::max(longest, now - last);
    last = now;
    ++pumps;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  });

  double seconds = 0;
  uint64_t exchanged = 0;
  for (auto _ : state) {
    form.ShowProgress(QStringLiteral("Работа с регистратором"), 0, 0, 2);
    const uint64_t before = sent + simulator.BytesSent();
    const Clock::time_point start = Clock::now();
    last = start;
    device.ReadConfiguration();
    const Clock::time_point end = Clock::now();
    longest = std::max(longest, end - last);  // the read's end counts as a pump too
    seconds += std::chrono::duration<double>(end - start).count();
    exchanged += sent + simulator.BytesSent() - before;
    form.HideProgress();
    if (device.LastResult().Code != 0) state.SkipWithError(device.LastResult().Text.c_str());
  }
  SetTransactionPumpHook({});
  const double runs = static_cast<double>(state.iterations());
  state.counters["round trips"] = static_cast<double>(simulator.Requests().size()) / runs;
  state.counters["pumps"] = static_cast<double>(pumps) / runs;
  state.counters["longest gap ms"] = std::chrono::duration<double, std::milli>(longest).count();
  if (state.range(1) > 0)
    state.counters["wire ratio"] = seconds / (static_cast<double>(exchanged) * 10.0 / static_cast<double>(state.range(1)));
  device.SetPort(nullptr);
}
BENCHMARK(BM_PumpDuringFullRead)
    ->ArgNames({"reply_ms", "baud"})
    ->Args({0, 0})
    ->Args({20, 0})
    ->Args({0, 115200})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The windows need no screen.
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
