// Listing the devices of an SQLite suite that holds 1,000 controller devices,
// each keeping its configuration image, as the two choice windows list them:
// the devices matching the current image (the edition's and the reorder's
// choice) and every controller device through the device collection (the
// selection, when the suite offers no fast list).
#include <benchmark/benchmark.h>

#include "suite/device_settings.h"
#include "suite/mem_ini_file_ex.h"
#include "suite/sqlite/suite_fixture.h"
#include "suite/suite_device_lists.h"

namespace {

using namespace suite_fixture;

constexpr int kDevices = 1000;

struct TSuite {
  TTempDir Dir;
  std::string Path;
};

TSuite& Suite() {
  static TSuite* suite = [] {
    auto* s = new TSuite;
    s->Path = MakeDatabase(s->Dir);
    auto session = Login(s->Path);
    TMemIniFileEx settings;
    settings.SetText(TOkvDeviceSettings().GetText());
    settings.WriteString(kOkvSettingsSection, kEepromKey, ImageWithBase(40, 0, 1));
    const std::string text = settings.GetText();
    TSuiteTransaction transaction(*session);
    for (int i = 0; i < kDevices; ++i) {
      auto d = session->Devices()->NewDevice();
      d->SetName("Регистратор " + std::to_string(i));
      d->SetTypeText(std::string(kOkvDeviceTypeText));
      d->SetTypeId(std::string(kOkvDeviceTypeId));
      d->SetSettingsText(text);
      d->Store();
    }
    transaction.Commit();
    return s;
  }();
  return *suite;
}

void BM_ListMatchingDevices(benchmark::State& state) {
  auto session = Login(Suite().Path);
  size_t listed = 0;
  for (auto _ : state) listed = ListMatchingDevices(*session, TMatchFilter{}).size();
  if (listed != kDevices) state.SkipWithError("not every device listed");
}
BENCHMARK(BM_ListMatchingDevices)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ListControllerDevicesWithoutFastList(benchmark::State& state) {
  auto session = Login(Suite().Path, false);
  size_t listed = 0;
  for (auto _ : state) listed = ListSuiteControllerDevices(*session).size();
  if (listed != kDevices) state.SkipWithError("not every device listed");
}
BENCHMARK(BM_ListControllerDevicesWithoutFastList)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
