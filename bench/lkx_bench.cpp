// The 3304.2LKX configuration: building and parsing a full image of 1023
// adapters, and reading a whole configuration from the simulated controller
// over a pseudo-terminal in blocks of 32 or 255 bytes or in batches; once with
// the simulator answering at once, once pacing the line at 115200 baud, where
// "wire ratio" is the time taken over the pure wire time of the bytes
// exchanged (10 bits a byte, both directions).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <random>

#include "adapters/adapter_registry.h"
#include "adapters/module_catalogue_codes.h"
#include "common/hex_text.h"
#include "editions/lkx_image_generator.h"
#include "sim/okv_simulator.h"
#include "sim_line.h"
#include "sim/sim_binary_framing.h"
#include "sim/sim_lkx_commands.h"

namespace {

void BM_BuildFullLKXImage(benchmark::State& state) {
  TOkv33042LKX device;
  device.ParseImage(lkx_images::FullLKXImageText(), 0);
  std::string text;
  for (auto _ : state) {
    device.BuildImage(text);
    benchmark::DoNotOptimize(text);
  }
  state.counters["bytes"] = static_cast<double>(text.size() / 2);
}
BENCHMARK(BM_BuildFullLKXImage)->Unit(benchmark::kMillisecond);

void BM_ParseFullLKXImage(benchmark::State& state) {
  const std::string text = lkx_images::FullLKXImageText();
  TOkv33042LKX device;
  for (auto _ : state) {
    device.ParseImage(text, 0);
    if (device.LastResult().Code != 0) state.SkipWithError(device.LastResult().Text.c_str());
  }
  state.counters["adapters"] = device.Eprom()->AdapterCount;
}
BENCHMARK(BM_ParseFullLKXImage)->Unit(benchmark::kMillisecond);

// 1023 adapters cycling over the catalogue of meters, instruments, modules and
// drivers (codes 253 to 260 through the extension byte), every third row selected.
std::string CatalogueImageText() {
  std::mt19937 rng(116);
  lkx_images::TLKXImageShape shape;
  shape.Adapters = 0;
  shape.Routes = 0;
  TOkv33042LKX device;
  TOkv33042LKXEprom& e = *device.Eprom();
  lkx_images::FillRandomLKX(e, rng, shape);
  for (int i = 0; i < 1023; ++i) {
    const int code = kModuleCatalogueCodes[static_cast<size_t>(i) % kModuleCatalogueCodes.size()];
    std::unique_ptr<TOkv33042SeriesAdapter> a = CreateAdapterOfType(code, &e);
    for (int r = 0; r < a->ParamCount; ++r)
      if ((r + i) % 3 == 0) a->Parameters[static_cast<size_t>(r)].Selected = 1;
    a->WriteMask();
    a->UpdateCaption();
    e.Adapters.push_back(std::move(a));
  }
  e.AdapterCount = 1023;
  std::string text;
  device.BuildImage(text);
  return text;
}

void BM_BuildCatalogueLKXImage(benchmark::State& state) {
  TOkv33042LKX device;
  device.ParseImage(CatalogueImageText(), 0);
  std::string text;
  for (auto _ : state) {
    device.BuildImage(text);
    benchmark::DoNotOptimize(text);
  }
  state.counters["adapters"] = device.Eprom()->AdapterCount;
}
BENCHMARK(BM_BuildCatalogueLKXImage)->Unit(benchmark::kMillisecond);

void BM_ParseCatalogueLKXImage(benchmark::State& state) {
  const std::string text = CatalogueImageText();
  TOkv33042LKX device;
  for (auto _ : state) {
    device.ParseImage(text, 0);
    if (device.LastResult().Code != 0) state.SkipWithError(device.LastResult().Text.c_str());
  }
  state.counters["adapters"] = device.Eprom()->AdapterCount;
}
BENCHMARK(BM_ParseCatalogueLKXImage)->Unit(benchmark::kMillisecond);

// range(0): block size (0: batches of "AA" at the default block size);
// range(1): 1 binary framing; range(2): baud rate of the simulator's pacing (0: none).
void BM_ReadFullConfiguration(benchmark::State& state) {
  sim::TOkvSimulator simulator;
  auto lkx = sim::RegisterLKXCommands(simulator);
  const bool binary = state.range(1) != 0;
  if (binary) simulator.SetFraming(std::make_unique<sim::TSimBinaryFraming>());
  simulator.WriteMemory(sim::TSimMemory::Config, 0, *hex::ToBytes(lkx_images::FullLKXImageText()));
  const int baud = static_cast<int>(state.range(2));
  TSimLine line(simulator, baud);
  TPort& port = line.port;
  std::atomic<uint64_t>& sent = line.sent;
  TOkv33042LKX device;
  device.SetPort(&port);
  device.SetBinaryProtocol(binary);
  device.SetDeviceId(1);
  device.SetTimeOutMs(3000);
  if (state.range(0) == 0)
    device.UseComplexCommand = true;
  else
    device.SetBlockSize(static_cast<int>(state.range(0)));

  double seconds = 0;
  uint64_t exchanged = 0;
  size_t trips = 0;
  for (auto _ : state) {
    simulator.ClearRequests();
    const uint64_t before = sent + simulator.BytesSent();
    const auto start = std::chrono::steady_clock::now();
    device.ReadConfiguration();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    exchanged += sent + simulator.BytesSent() - before;
    trips = simulator.Requests().size();
    if (device.LastResult().Code != 0) state.SkipWithError(device.LastResult().Text.c_str());
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["round trips"] = static_cast<double>(trips);
  state.counters["wire bytes"] = static_cast<double>(exchanged) / runs;
  if (baud > 0) state.counters["wire ratio"] = seconds / (static_cast<double>(exchanged) * 10.0 / baud);
  device.SetPort(nullptr);
}
BENCHMARK(BM_ReadFullConfiguration)
    ->ArgNames({"block", "binary", "baud"})
    ->ArgsProduct({{32, 255, 0}, {0, 1}, {0}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFullConfiguration)
    ->ArgNames({"block", "binary", "baud"})
    ->ArgsProduct({{32, 255, 0}, {0, 1}, {115200}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
