// A whole firmware update of a 64 KiB image against the simulated controller
// and its boot loader over a pseudo-terminal, the simulator pacing the line at
// 115200 baud. "wire ratio" is the time from the start command to the finish
// command's answer over the pure wire time of the bytes exchanged meanwhile
// (10 bits a byte, both directions); "whole run" adds the switch into the
// loader, its version, the way back and the controller's restart pause.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <unistd.h>

#include "common/file_io.h"
#include "controller/user_interface.h"
#include "service/lk_updater.h"
#include "sim/okv_simulator.h"
#include "sim_line.h"
#include "sim/sim_binary_framing.h"
#include "sim/sim_boot_loader.h"
#include "sim/sim_lk_service.h"

namespace {

void BM_FirmwareUpdate(benchmark::State& state) {
  const int baud = static_cast<int>(state.range(0));
  sim::TOkvSimulator simulator;
  simulator.SetVersionText("24.L05");
  sim::RegisterLKServiceCommands(simulator);
  auto loader = std::make_shared<sim::TSimBootLoaderState>();
  loader->FirmwareBinary = true;
  sim::RegisterBootLoader(simulator, loader);
  simulator.SetFraming(std::make_unique<sim::TSimBinaryFraming>());
  TSimLine line(simulator, baud);
  TPort& port = line.port;
  std::atomic<uint64_t>& sent = line.sent;
  TOkv33042LK device;
  device.SetPort(&port);
  device.SetBinaryProtocol(true);
  device.SetDeviceId(1);
  device.SetTimeOutMs(3000);

  std::string image(65536, '\0');
  std::mt19937 rng(5);
  for (auto& c : image) c = static_cast<char>(rng());
  const std::string file =
      (std::filesystem::temp_directory_path() / ("fw-bench-" + std::to_string(::getpid()) + ".fw")).string();
  if (!WriteFileAtomic(file, image + "24")) state.SkipWithError("cannot write the firmware file");

  TLKUpdater updater(device);
  using Clock = std::chrono::steady_clock;
  Clock::time_point from, to;
  uint64_t bytesFrom = 0, bytesTo = 0;
  updater.OnAction = [&](TCustomDevice*, uint8_t, const std::string& Text, int, uint8_t) {
    if (Text == "Начало обновления") {
      from = Clock::now();
      bytesFrom = sent + simulator.BytesSent();
    } else if (Text == "Выход из режима обновления") {
      to = Clock::now();
      bytesTo = sent + simulator.BytesSent();
    }
  };
  double phase = 0, whole = 0;
  uint64_t exchanged = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    if (!updater.UpdateFromFile(file, 0x1234, false, 0)) state.SkipWithError(updater.LastResult().Text.c_str());
    whole += std::chrono::duration<double>(Clock::now() - start).count();
    phase += std::chrono::duration<double>(to - from).count();
    exchanged += bytesTo - bytesFrom;
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["E0..E2 s"] = phase / runs;
  state.counters["whole run s"] = whole / runs;
  state.counters["wire bytes"] = static_cast<double>(exchanged) / runs;
  if (baud > 0) state.counters["wire ratio"] = phase / (static_cast<double>(exchanged) * 10.0 / baud);
  std::filesystem::remove(file);
  updater.SetPort(nullptr);
  device.SetPort(nullptr);
}
BENCHMARK(BM_FirmwareUpdate)->ArgNames({"baud"})->Arg(115200)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_FirmwareUpdate)->ArgNames({"baud"})->Arg(0)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
