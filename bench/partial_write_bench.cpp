// The partial write of a 3304.2LKX configuration of 1023 adapters and 1023
// routes after one adapter's address was edited, over a pseudo-terminal the
// simulated controller paces at 115200 baud, beside the full write (write,
// restart, read back) of the same image:
// - "trusted": the runs that differ from an image taken for what the
//   controller holds, written without asking it, then the restart;
// - "measured": PartialWriteConfiguration, which reads what the controller
//   holds over everything the full write sends before it writes what differs;
// - "full": the image written whole, the restart and the read-back check.
// range(0): block size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <cstdlib>
#include <string>

#include "app/app_context.h"
#include "app/config_write.h"
#include "app/suite_link.h"
#include "common/hex_text.h"
#include "editions/lkx_image_generator.h"
#include "editions/okv33042_lkx.h"
#include "sim/okv_simulator.h"
#include "sim/sim_base_commands.h"
#include "sim/sim_lk_service.h"
#include "sim/sim_lkx_commands.h"
#include "sim_line.h"

namespace {

struct TNoSuite : TSuiteLink {
  bool Installed() const override { return false; }
  bool OpenSuiteSession(std::string&) override { return false; }
  void WriteJournal(const std::string&) override {}
  void CloseSuiteSession() override {}
  bool MenuDisabled() const override { return true; }
};

enum TWay { kTrusted, kMeasured, kFull };

void BM_WriteAfterOneEdit(benchmark::State& state, TWay way) {
  sim::TOkvSimulator simulator;
  sim::RegisterBaseCommands(simulator);
  sim::TSimLKXController controller = sim::RegisterLKXController(simulator);
  simulator.SetVersionText("24.16X");
  TOkv33042LKX device;
  // Types 1..252 only: a controller's answer lists at most 254 installed
  // drivers, and the write's check asks for every type the image uses.
  const std::string text = lkx_images::FullLKXImageText(252);
  device.ParseImage(text, 0);
  if (device.LastResult().Code != 0) {
    state.SkipWithError(device.LastResult().Text.c_str());
    return;
  }
  // A controller the write's checks pass: every driver the image needs, its
  // memory sizes, every route extension.
  {
    const TOkv33042LKXEprom& e = *device.Eprom();
    std::lock_guard lock(controller.Service->Mutex);
    controller.Service->Version = "24.16X";
    controller.Service->Drivers.clear();
    for (const auto& adapter : e.Adapters)
      if (adapter != nullptr &&
          std::find(controller.Service->Drivers.begin(), controller.Service->Drivers.end(), adapter->TypeCode()) ==
              controller.Service->Drivers.end())
        controller.Service->Drivers.push_back(adapter->TypeCode());
    controller.Service->RamKB = static_cast<uint16_t>(e.RamSizeKB);
    controller.Service->EpromKB = static_cast<uint16_t>(e.EpromSizeKB);
    controller.Service->FlashKB = static_cast<uint16_t>(e.FlashSizeKB);
    controller.Service->ExtensionMask = 0xFFFFFFFF;
    controller.Service->ExtensionBytes = 4;
  }
  // The controller holds what the full write of this image leaves.
  std::string built;
  device.BuildImage(built);
  const std::string held = *hex::ToBytes(built);
  const uint16_t serial = static_cast<uint16_t>(device.Eprom()->SerialNumber);
  simulator.ReplaceController(serial, held);
  TSimLine line(simulator, 115200);
  device.SetPort(&line.port);
  device.SetDeviceId(1);
  device.SetTimeOutMs(3000);
  device.SetBlockSize(static_cast<int>(state.range(0)));
  device.KeepLoadedImage = true;
  device.SetLoadedImage(built);
  device.Eprom()->GetSeriesAdapter(500)->NetAddr ^= 0x40;
  std::string edited;
  device.BuildImage(edited);
  const std::string next = *hex::ToBytes(edited.substr(0, 2 * static_cast<size_t>(device.ConfigurationEnd(edited))));

  TAppContext context(std::string(std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "/tmp") +
                      "/partial_write_bench.key");
  context.SetCurrentDevice(&device);
  TNoSuite suite;
  double seconds = 0;
  size_t writes = 0;
  for (auto _ : state) {
    simulator.ReplaceController(serial, held);
    simulator.ClearRequests();
    const auto start = std::chrono::steady_clock::now();
    switch (way) {
      case kTrusted:
        WriteDifferingRuns(device, 0, next, held.substr(0, next.size()));
        device.Regenerate(serial);
        break;
      case kMeasured: PartialWriteConfiguration(context, suite); break;
      case kFull:
        device.WriteConfiguration();
        if (device.LastResult().Code == 0) device.Regenerate(serial);
        if (device.LastResult().Code == 0 && device.VerifyConfiguration() != -1) state.SkipWithError("differs");
        break;
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (device.LastResult().Code != 0) state.SkipWithError(device.LastResult().Text.c_str());
    writes = 0;
    for (const auto& r : simulator.Requests()) writes += r.Code() == 0x08;
  }
  state.counters["seconds"] = seconds / static_cast<double>(state.iterations());
  state.counters["blocks written"] = static_cast<double>(writes);
  state.counters["requests"] = static_cast<double>(simulator.Requests().size());
  // Requests other than the EPROM's reads and writes and the restart: the
  // checks before the first byte goes out.
  size_t checks = 0;
  for (const auto& r : simulator.Requests()) checks += r.Code() != 0x07 && r.Code() != 0x08 && r.Code() != 0x99;
  state.counters["check requests"] = static_cast<double>(checks);
  size_t reads = 0;
  for (const auto& r : simulator.Requests()) reads += r.Code() == 0x07;
  state.counters["EPROM reads"] = static_cast<double>(reads);
  context.SetCurrentDevice(nullptr);
  device.SetPort(nullptr);
}

}  // namespace

BENCHMARK_CAPTURE(BM_WriteAfterOneEdit, trusted, kTrusted)->Arg(32)->Arg(248)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteAfterOneEdit, measured, kMeasured)->Arg(32)->Arg(248)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteAfterOneEdit, full, kFull)->Arg(32)->Arg(248)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
