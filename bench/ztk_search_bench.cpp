// "всех возможных" over a ZTK4 network of 60 modems behind the simulated LKX
// controller on a pseudo-terminal, without and with a topology: the radio
// exchanges the search makes and the time it takes. The modems stand on an
// 11 x 6 grid around the controller at (0, 0) and hear their 8 neighbours;
// those next to the controller are roots. The image holds one guessed path
// per modem, root 1 to the modem directly, so the search has to find the rest.
#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <string>

#include "app/app_context.h"
#include "app/app_test_support.h"
#include "controller/sim_fixture.h"
#include "editions/okv33042_lkx.h"
#include "service/ztk_explorer.h"
#include "service/ztk_variants.h"
#include "sim/sim_base_commands.h"
#include "sim/sim_lkx_commands.h"
#include "sim/sim_radio_network.h"

namespace {

constexpr int kColumns = 11;
constexpr int kModems = 60;

// Modem m (1..60) stands at the m-th cell after the controller's.
int ColOf(int m) { return m % kColumns; }
int RowOf(int m) { return m / kColumns; }

void BM_SearchAll(benchmark::State& state) {
  const bool topology = state.range(0) != 0;
  const apptest::TTempDir dir;
  for (auto _ : state) {
    sim::TOkvSimulator simulator;
    sim::RegisterBaseCommands(simulator);
    sim::RegisterLKXController(simulator);
    auto network = std::make_shared<sim::TSimRadioNetwork>(sim::TSimModemType::ZTK4);
    for (int m = 1; m <= kModems; ++m) network->AddModem(m, std::hypot(ColOf(m), RowOf(m)) < 1.5);
    for (int a = 1; a <= kModems; ++a)
      for (int b = a + 1; b <= kModems; ++b)
        if (std::abs(ColOf(a) - ColOf(b)) <= 1 && std::abs(RowOf(a) - RowOf(b)) <= 1) network->Link(a, b);
    sim::RegisterRadioNetwork(simulator, network);
    auto port = testsim::OpenSimChannel(simulator, testsim::TLink::Pty);
    TOkv33042LKX device;
    device.SetPort(port.get());
    device.SetDeviceId(1);
    device.SetTimeOutMs(1000);
    TOkv33042LKXEprom& e = *device.Eprom();
    e.Routes = std::make_unique<TOkvRoutes>(0x8000, true);
    for (int m = 2; m <= kModems; ++m) {
      const int r = e.Routes->AddRoute();
      TOkvRoute& v = e.Routes->Routes[static_cast<size_t>(r)].Variants.front();
      v.Channel = 6;
      TOkvRouteFrame connect = ZTKModelFrame(mtZTK4), disconnect = connect;
      MakeZtk4PathFrames(ZTKPathHex({1, m}, mtZTK4), connect, disconnect);
      AddConnectFrame(v, e.Routes->Frames.AddFrame(connect));
    }
    TZTKExplorer explorer(&device);
    explorer.ShowMessage = [](const std::string&) {};
    explorer.LoadFromRoutes();
    if (topology) {
      std::string text;
      for (int r = 0; r < 6; ++r) {
        for (int c = 0; c < kColumns; ++c) {
          const int m = r * kColumns + c;
          text += (c ? ";" : "") + (m == 0 ? std::string("[0]") : m <= kModems ? std::to_string(m) : std::string());
        }
        text += "\r\n";
      }
      const std::string file = dir.File("topology.txt");
      std::ofstream(file) << text;
      explorer.LoadTopology(file);
    }
    network->ClearExchanges();
    const auto start = std::chrono::steady_clock::now();
    explorer.SearchAll();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["exchanges"] = static_cast<double>(network->Exchanges().size());
    state.counters["seconds"] = seconds;
    state.counters["nodes"] = explorer.Tree.Count();
    device.SetPort(nullptr);
  }
}

}  // namespace

BENCHMARK(BM_SearchAll)->ArgNames({"topology"})->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
