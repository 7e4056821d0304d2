// The radio explorer's "Загрузить" of a topology as large as the grid may be:
// 65,536 cells on one line. "numbered" 0: every cell holds the modem 1
// (128 KB), so each cell is a new route-list entry of one name; 1: cell k
// holds the modem k (the numbers 1 to 65535, then 1 again). The explorer
// alone, and the window that shows the grid (offscreen) from the menu command
// to the drawn grid.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTableWidget>
#include <QTemporaryDir>

#include <fstream>
#include <string>

#include "app/app_context.h"
#include "editions/okv33042_lkx.h"
#include "service/ui/ztk_explorer_form.h"
#include "service/ztk_explorer.h"
#include "offscreen_main.h"

namespace {

constexpr int kCells = 65536;

std::string TopologyFile(const QTemporaryDir& Dir, bool Numbered) {
  std::string line;
  line.reserve(kCells * 7);
  for (int k = 1; k <= kCells; ++k) line += (Numbered ? std::to_string((k - 1) % 65535 + 1) : std::string("1")) + ";";
  const std::string path = (Dir.path() + (Numbered ? "/numbered.txt" : "/same.txt")).toStdString();
  std::ofstream(path, std::ios::binary) << line << "\r\n";
  return path;
}

void BM_ExplorerLoadTopology(benchmark::State& state) {
  QTemporaryDir dir;
  const std::string file = TopologyFile(dir, state.range(0) != 0);
  for (auto _ : state) {
    TOkv33042LKX device;
    TZTKExplorer explorer(&device);
    explorer.ShowMessage = [](const std::string&) {};
    if (!explorer.LoadTopology(file)) state.SkipWithError("not loaded");
    state.counters["entries"] = explorer.Routes.Count();
  }
}

void BM_WindowLoadTopology(benchmark::State& state) {
  QTemporaryDir dir;
  const std::string file = TopologyFile(dir, state.range(0) != 0);
  TAppContext context((dir.path() + "/key").toStdString());
  TOkv33042LKX device;
  context.SetCurrentDevice(&device);
  for (auto _ : state) {
    TZTKExplorerForm form(context, nullptr);
    form.AskFileName = [&file](bool, const QString&, const QString&) { return QString::fromStdString(file); };
    form.show();
    QApplication::processEvents();
    form.LoadTopologyClick();
    // Until the grid is drawn.
    form.TopologyStringGrid->viewport()->repaint();
    state.counters["columns"] = form.TopologyStringGrid->columnCount();
  }
}

}  // namespace

BENCHMARK(BM_ExplorerLoadTopology)->ArgNames({"numbered"})->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowLoadTopology)->ArgNames({"numbered"})->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  return RunOffscreenBenchmarks(argc, argv);
}
