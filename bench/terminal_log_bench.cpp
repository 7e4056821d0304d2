// 1 MiB of received data in 64-byte pieces through the terminal's path: the
// port's fan-out copies and posts each piece, the window appends it to the
// hex log (offscreen). The log is cleared at its 1 MiB limit, so the run also
// shows the cost of a full log.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <string>

#include "app/ui/hex_view.h"
#include "link/port.h"
#include "scripts/ui/term_form.h"
#include "offscreen_main.h"

namespace {

class TFeedPort : public TCustomPort {
 public:
  void SetActive(bool) override {}
  bool GetActive() const override { return true; }
  void Flush() override {}
  void SetHandle(int) override {}
};

void BM_TerminalLog1MiB(benchmark::State& state) {
  QTemporaryDir dir;
  TFeedPort port;
  TTermForm form(port, nullptr, (dir.path() + "/s.ini").toStdString());
  form.show();
  const std::string piece(64, '\x5A');
  for (auto _ : state) {
    form.ClearItemClick();
    for (int k = 0; k < 16384; ++k) port.DoReceive(piece);
    QApplication::processEvents();
    benchmark::DoNotOptimize(form.Log()->Data().size());
  }
}
BENCHMARK(BM_TerminalLog1MiB)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return RunOffscreenBenchmarks(argc, argv);
}
