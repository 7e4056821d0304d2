// The base viewer and the archive record test.
//  - ViewerTest: the record-by-record test of a periodic base of 65,535
//    records read from the simulated controller over a pseudo-terminal, per
//    record; paced at 115200 baud (a slice of the base, the whole would take
//    minutes) with the ratio to the pure wire time of the bytes exchanged
//    (10 bits a byte, both directions), and unpaced over the whole base.
//  - DecodeRecord: decoding one record and its header text, no line.
//  - Presence: the presence rows of an archive base of two adapters with
//    65,535 records each (command 92 in requests of 1024).
//  - GridLayout, CellLookup, PaintScreen: the result grid over 131,070
//    records: the layout, one cell look-up, one painted screen (offscreen).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPixmap>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "adapters/adapter_registry.h"
#include "adapters/series_adapter.h"
#include "bases/archive_test.h"
#include "bases/base_viewer.h"
#include "bases/bases_fixture.h"
#include "bases/journal_texts.h"
#include "bases/ui/test_db_result_form.h"
#include "bases/viewer_reader.h"
#include "common/hex_text.h"
#include "controller/checksums.h"
#include "editions/okv33042_lkx.h"
#include "sim_line.h"
#include "sim/sim_lk_archive.h"
#include "sim/sim_lkx_commands.h"
#include "offscreen_main.h"

namespace {

using namespace basestest;

// Packs a two-digit decimal number into one byte, tens in the high half: 45 becomes 0x45. It holds
// for 0 to 99, which the remainders taken in Record keep to.
int Bcd(int v) { return (v / 10) << 4 | (v % 10); }

// Record n of a periodic base of two adapters (2 and 1 bytes), checksum sealed.
std::string Record(int N) {
  std::string s;
  // For N = 77 the three Bcd bytes are 0x22 (77 % 28 + 1), 0x01 and 0x17. The number itself
  // follows low byte first, 0x4D 0x00, so it fits its two bytes up to 65535.
  for (int b : {0x24, 0x05, Bcd(N % 28 + 1), Bcd(N / 60 % 24), Bcd(N % 60), 0x00, 0x00, 0x00, N & 0xFF, N >> 8, 0x33})
    s += static_cast<char>(b);
  // The checksum covers the eleven bytes before it and brings the record to the 12 that
  // PeriodicImage sets as RecordLength.
  return s + static_cast<char>(BlockChecksum(s));
}

// Describes in the configuration the layout that Record writes: 2 selected bytes for the first
// adapter and 1 for the second match its last three data bytes. A change to either function has to
// be carried over to the other.
void PeriodicImage(TOkv33042LKXEprom& e, int Records) {
  AddAdapters(e, 2);
  SetSelectedBytes(e, 0, 2);
  SetSelectedBytes(e, 1, 1);
  TDatabaseDesc& d = UseBase(e, 0, 1, 0, Records);
  SetMask(d, {0, 1});
  d.MaxAdapters = 2;
  d.RecordLength = 12;
}

void BM_ViewerTest(benchmark::State& state) {
  const int baud = static_cast<int>(state.range(0));
  const int steps = static_cast<int>(state.range(1));
  constexpr int kRecords = 65535;
  sim::TOkvSimulator simulator;
  auto controller = sim::RegisterLKXController(simulator);
  {
    // The archive is filled under its mutex, and the block ends so that the lock is released
    // before the line is set up and the simulator has to answer.
    std::lock_guard lock(controller.Archive->Mutex);
    auto& base = controller.Archive->Bases[0];
    base.Records.reserve(kRecords);
    for (int n = 0; n < kRecords; ++n) base.Records.push_back(Record(n));
    base.CurrentRecord = kRecords - 1;
  }
  TSimLine line(simulator, baud);
  TOkv33042LKX device;
  device.SetPort(&line.port);
  device.SetDeviceId(1);
  device.SetTimeOutMs(3000);
  PeriodicImage(*device.Eprom(), kRecords);
  TDeviceRecordReader reader(device, nullptr);
  double seconds = 0;
  uint64_t exchanged = 0;
  int read = 0;
  for (auto _ : state) {
    TViewerRecord viewer;
    viewer.Count = kRecords;
    // The walk starts from the last record, the same index the simulator was given as
    // CurrentRecord.
    viewer.Number = kRecords - 1;
    int done = 0;
    // Bytes are taken as a difference of running totals, so traffic from before the timed call is
    // left out.
    const uint64_t bytesFrom = line.sent + simulator.BytesSent();
    const auto from = std::chrono::steady_clock::now();
    // The callback counts its calls and asks to go on while the count is below steps: with 2000 it
    // returns false on the 2000th call.
    const int result = TestViewerBase(reader, viewer, {}, nullptr, [&done, steps] { return ++done < steps; });
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
    exchanged += line.sent + simulator.BytesSent() - bytesFrom;
    read += done;
    if (result != 0) state.SkipWithError(device.LastResult().Text.c_str());
  }
  device.SetPort(nullptr);
  state.counters["records"] = read / static_cast<double>(state.iterations());
  state.counters["ms per record"] = 1000.0 * seconds / read;
  state.counters["bytes per record"] = static_cast<double>(exchanged) / read;
  // At 115200 baud and 10 bits a byte, 115,200 bytes need 10 s, so a run of 11 s gives 1.1. An
  // unpaced line has baud 0 and no wire time to divide by.
  if (baud > 0) state.counters["wire ratio"] = seconds / (static_cast<double>(exchanged) * 10.0 / baud);
}
BENCHMARK(BM_ViewerTest)->ArgNames({"baud", "records"})->Args({115200, 2000})->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_ViewerTest)->ArgNames({"baud", "records"})->Args({0, 65535})->Iterations(1)->Unit(benchmark::kSecond);

void BM_DecodeRecord(benchmark::State& state) {
  TOkv33042LKX device;
  // The text is parsed directly, so the device gets a configuration but no port.
  PeriodicImage(*device.Eprom(), 100);
  const std::string text = hex::FromBytes(Record(77));
  for (auto _ : state) {
    auto record = device.ParseRecord(text);
    benchmark::DoNotOptimize(RecordHeaderText(77, record->DateTime, record->Status));
  }
}
BENCHMARK(BM_DecodeRecord);

void BM_Presence(benchmark::State& state) {
  sim::TOkvSimulator simulator;
  auto controller = sim::RegisterLKXController(simulator);
  TSimLine line(simulator);
  TOkv33042LKX device;
  device.SetPort(&line.port);
  device.SetDeviceId(1);
  device.SetTimeOutMs(3000);
  TOkv33042LKXEprom& e = *device.Eprom();
  int code = ArchiveTypeCode();
  for (int i = 0; i < 2; ++i) e.Adapters.push_back(CreateAdapterOfType(code, &e));
  e.AdapterCount = 2;
  // The depth equals the length of the presence lists filled in below.
  for (int a = 0; a < 2; ++a) e.GetSeriesAdapter(a)->SetArchiveDepth(65535);
  TDatabaseDesc& d = UseBase(e, 0, 4, 0, 10);
  SetMask(d, {0, 1});
  d.MaxAdapters = 2;
  {
    std::lock_guard lock(controller.Archive->Mutex);
    for (int a = 0; a < 2; ++a) {
      auto& area = controller.Archive->Adapters[{0, a}];
      area.Present.assign(65535, false);
      // Marks numbers 0, 3, 6 up to 65532, which is 21,845 of the 65,535 in each adapter's list.
      for (int n = 0; n < 65535; n += 3) area.Present[static_cast<size_t>(n)] = true;
    }
  }
  for (auto _ : state) {
    const TArchiveTestResult result = TestArchive(device, 0, nullptr);
    if (result.Rows.size() != 2 || device.LastResult().Code != 0) state.SkipWithError("rows missing");
  }
  device.SetPort(nullptr);
  state.counters["records"] = 2 * 65535;
}
BENCHMARK(BM_Presence)->Unit(benchmark::kMillisecond);

// Two rows of 65,535 flags, true at 0, 7, 14 up to 65534, shared by the grid benchmarks so that
// they measure the same data.
TArchiveTestResult BigResult() {
  TArchiveTestResult result;
  result.PerAdapter = true;
  for (int r = 0; r < 2; ++r) {
    std::vector<bool> row(65535);
    for (size_t n = 0; n < row.size(); n += 7) row[n] = true;
    result.Rows.push_back(std::move(row));
  }
  return result;
}

void BM_GridLayout(benchmark::State& state) {
  const TArchiveTestResult result = BigResult();
  TArchiveGridLayout layout;
  for (auto _ : state) layout.Build(result, 140);
  benchmark::DoNotOptimize(layout.GridRows());
}
BENCHMARK(BM_GridLayout);

void BM_CellLookup(benchmark::State& state) {
  const TArchiveTestResult result = BigResult();
  TArchiveGridLayout layout;
  layout.Build(result, 140);
  int r = 0;
  for (auto _ : state) {
    int row = 0, record = 0;
    benchmark::DoNotOptimize(layout.CellAt(r, r % 140, row, record));
    // Steps of 97 spread the look-ups over the grid instead of repeating one cell, and the
    // remainder keeps the row in range. In a grid of more than 194 rows the first look-ups are at
    // row 0 column 0, row 97 column 97 and row 194 column 54.
    r = (r + 97) % layout.GridRows();
  }
}
BENCHMARK(BM_CellLookup);

void BM_PaintScreen(benchmark::State& state) {
  const TArchiveTestResult result = BigResult();
  TArchiveResultGrid grid;
  grid.resize(1280, 960);
  // The grid is handed a pointer, and the result is declared before it so that it outlives the
  // grid.
  grid.SetResults(&result);
  QPixmap pixmap(grid.size());
  for (auto _ : state) grid.render(&pixmap);
  // The division is in whole numbers, 960 / 9 = 106 rows, so a partial row at the bottom is not
  // counted.
  state.counters["cells per screen"] = static_cast<double>(grid.Layout().Columns()) * (960 / 9);
}
BENCHMARK(BM_PaintScreen)->Unit(benchmark::kMillisecond);

}  // namespace

// The pixmap and the grid widget need a QApplication to exist first, so the benchmarks start
// through this helper and not through BENCHMARK_MAIN.
int main(int argc, char** argv) {
  return RunOffscreenBenchmarks(argc, argv);
}
