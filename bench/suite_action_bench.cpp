// The suite's configuration-reading action on a base of 1023 adapters: one
// group per adapter with its parameters, service parameters and measures,
// written to an SQLite database in one transaction.
#include <benchmark/benchmark.h>

#include "suite/device_settings.h"
#include "suite/sqlite/suite_fixture.h"

namespace {

using namespace suite_fixture;

void BM_SuiteAction2On1023Adapters(benchmark::State& state) {
  const bool optional = state.range(0) != 0;
  TTempDir dir;
  const std::string path = MakeDatabase(dir);
  auto session = Login(path, optional);
  auto device = session->Devices()->NewDevice();
  device->SetName("Регистратор");
  device->SetSettingsText(TOkvDeviceSettings().GetText());  // base 0
  device->Store();
  const std::string image = dir / "image.map";
  WriteImageFile(image, ImageWithBase(1023, 0, 1));
  TAction002Settings settings;
  settings.ReadSource = 2;
  settings.DropDeviceGroups = true;
  settings.FileName = image;
  const std::string text = settings.GetText();

  for (auto _ : state) {
    auto object = SqliteSuiteClasses().CreateDeviceObject(kOkvDeviceTypeId);
    object->AttachDevice(device);
    object->Prepare();
    if (object->RunAction(2, text) != kSuiteActionDone) state.SkipWithError("action failed");
  }
  const TSuiteCounts counts = TSqliteSuiteAdmin(path).Counts();
  state.counters["groups"] = counts.Groups;
  state.counters["parameters"] = counts.Parameters;
  state.counters["measures"] = counts.Measures;
}
// Argument 1: measures handed over through the measures interface; 0: one by one.
BENCHMARK(BM_SuiteAction2On1023Adapters)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
