// The base configuration image and the binary framing: building and parsing a
// full image, checking a long binary reply that arrives a byte at a time, and
// reading a whole configuration from the simulated controller over a
// pseudo-terminal.
#include <benchmark/benchmark.h>

#include "adapters/series_adapter.h"
#include "common/hex_text.h"
#include "controller/binary_framing.h"
#include "editions/okv33042.h"
#include "link/serial_port.h"
#include "sim/okv_simulator.h"
#include "sim/sim_binary_framing.h"

namespace {

void FillImage(TOkv33042Eprom& e, int adapters) {
  for (int i = 0; i < adapters; ++i) {
    auto adapter = CreateOlderAdapterOfType(1 + i % 37, &e);
    adapter->NetAddr = static_cast<uint8_t>(i);
    adapter->SetParameterMask(0x1F1F1F1F1Full);
    e.Adapters.push_back(std::move(adapter));
  }
  for (int i = 0; i < 24; ++i) e.PollTimes[static_cast<size_t>(i)] = (i + 0.5) / 24;
}

void BM_BuildBaseImage(benchmark::State& state) {
  TOkv33042Eprom e;
  FillImage(e, 120);
  for (auto _ : state) benchmark::DoNotOptimize(e.BuildImageText());
}
BENCHMARK(BM_BuildBaseImage);

void BM_ParseBaseImage(benchmark::State& state) {
  TOkv33042Eprom source;
  FillImage(source, 120);
  const std::string image = source.BuildImageText();
  TOkv33042Eprom target;
  TResultCode result;
  for (auto _ : state) benchmark::DoNotOptimize(target.ParseImageText(image, result));
}
BENCHMARK(BM_ParseBaseImage);

// A 247-byte reply full of ESC bytes and zero runs, handed over byte by byte.
void BM_BinaryReplyByteByByte(benchmark::State& state) {
  std::string body = {'\x00', '\x01', '\x00'};
  for (int i = 0; i < 247; ++i) body += static_cast<char>(i % 3 == 0 ? 0x1B : i % 3 == 1 ? 0x01 : 0x00);
  const std::string wire = sim::TSimBinaryFraming().FrameReply(0, 1, 0, body.substr(3), false);
  TOkv33042 device;
  device.SetBinaryProtocol(true);
  device.SetDeviceId(1);
  for (auto _ : state) {
    std::string buffer;
    for (char c : wire) {
      buffer += c;
      device.SetResult(3, "");
      device.CheckReceivedData(buffer);
    }
    benchmark::DoNotOptimize(buffer);
  }
  state.counters["wire bytes"] = static_cast<double>(wire.size());
}
BENCHMARK(BM_BinaryReplyByteByByte);

// A whole 4480-byte configuration in blocks of `range(0)` bytes over a pty.
void BM_ReadConfigurationBinary(benchmark::State& state) {
  sim::TOkvSimulator simulator;
  simulator.SetFraming(std::make_unique<sim::TSimBinaryFraming>());
  TOkv33042Eprom source;
  FillImage(source, 120);
  simulator.WriteMemory(sim::TSimMemory::Config, 0, *hex::ToBytes(source.BuildImageText()));
  TPort port;
  port.Settings().SetPortName(simulator.StartPty());
  port.Settings().SetBaudRate(115200);
  port.SetActive(true);
  TOkv33042 device;
  device.SetPort(&port);
  device.SetBinaryProtocol(true);
  device.SetDeviceId(1);
  device.SetBlockSize(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    device.ReadConfiguration();
    if (device.LastResult().Code != 0) state.SkipWithError(device.LastResult().Text.c_str());
  }
  device.SetPort(nullptr);
}
BENCHMARK(BM_ReadConfigurationBinary)->Arg(32)->Arg(128)->Arg(247)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
