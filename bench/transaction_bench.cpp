// Sequential memory-read transactions against the simulated controller: the
// engine's own cost per exchange (framing, reader hand-over, wake-up, reply
// check) over a pseudo-terminal and over loopback TCP, and with the simulator
// pacing both directions like a 115200 baud line, as a ratio to the time the
// bytes need on such a line.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "common/hex_text.h"
#include "controller/custom_okv.h"
#include "link/serial_port.h"
#include "link/socket_port.h"
#include "sim/okv_simulator.h"

namespace {

constexpr int kTransactions = 1000;
constexpr int kBlock = 32;

// Reads of the configuration memory ("07", two-byte address, count).
class TBenchOkv : public TCustomOkv {
 public:
  // Detaches here as well as at the end of each benchmark, so a device that goes out of scope
  // early still lets go of its port before the base class is destroyed.
  ~TBenchOkv() override { SetPort(nullptr); }
  // The address goes out low byte first: 0x1234 with a count of 32 gives "07341220". The reply is
  // hex text whose first four characters, two bytes, precede the data. On an error or a shorter
  // reply Data keeps its old value.
  void ReadBlock(int Address, int Count, std::string& Data, uint8_t) override {
    Execute("07" + hex::Byte(static_cast<uint8_t>(Address)) + hex::Byte(static_cast<uint8_t>(Address >> 8)) +
                hex::Byte(static_cast<uint8_t>(Count)),
            TReplyForm::Data(1 + Count), 1, Transactions);
    const std::string reply = ReplyText();
    if (LastResult().Code == 0 && reply.size() >= 4) Data = reply.substr(4);
  }
  void WriteBlock(int, const std::string&, uint8_t, int) override {}
};

// Works on its own copy because nth_element reorders it. An even count yields the upper middle
// value: of 1000 samples, the one at index 500. The samples must not be empty.
double Median(std::vector<double> samples) {
  std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end());
  return samples[samples.size() / 2];
}

// Runs the transactions on an attached device and fills the counters.
void RunReads(benchmark::State& state, TBenchOkv& device, sim::TOkvSimulator& simulator, int baud) {
  std::vector<double> samples;
  samples.reserve(kTransactions);
  size_t requestBytes = 0;
  uint64_t sentBefore = simulator.BytesSent();
  int failures = 0;
  for (auto _ : state) {
    std::string data;
    // Steps through the memory block by block and wraps at 60000, which keeps the address within
    // its two bytes.
    const int address = static_cast<int>((samples.size() * kBlock) % 60000);
    const auto start = std::chrono::steady_clock::now();
    device.ReadBlock(address, kBlock, data, 2);
    const auto end = std::chrono::steady_clock::now();
    // The data is hex text, so a full block of 32 bytes is 64 characters; the string is new in
    // each pass, so an earlier reply cannot satisfy the check.
    if (device.LastResult().Code != 0 || data.size() != 2 * kBlock) ++failures;
    const double seconds = std::chrono::duration<double>(end - start).count();
    state.SetIterationTime(seconds);
    samples.push_back(seconds * 1e6);
    requestBytes += device.SentFrame().size();
  }
  if (failures) state.SkipWithError("transactions failed");
  if (samples.empty()) return;
  const double median = Median(samples);
  state.counters["median_us"] = median;
  state.counters["max_us"] = *std::max_element(samples.begin(), samples.end());
  if (baud > 0) {
    const double replyBytes = static_cast<double>(simulator.BytesSent() - sentBefore) / samples.size();
    const double perRequest = static_cast<double>(requestBytes) / samples.size();
    // Ten bits per byte on the line, start and stop bits included, with request and reply
    // following one another: 45 bytes in total at 115200 baud take about 3906 us.
    const double wireUs = (perRequest + replyBytes) * 10.0 / baud * 1e6;
    state.counters["wire_us"] = wireUs;
    state.counters["ratio_to_wire"] = median / wireUs;
  }
}

void BM_ReadOverPty(benchmark::State& state) {
  const int baud = static_cast<int>(state.range(0));
  sim::TOkvSimulator simulator;
  sim::TSimFaults faults;
  faults.BaudRate = baud;
  simulator.SetFaults(faults);
  TPort port;
  port.Settings().SetPortName(simulator.StartPty());
  port.Settings().SetBaudRate(115200);
  port.SetActive(true);
  // An error reported before the loop has to be followed by a return, so that the iterations are
  // not entered.
  if (!port.Active()) {
    state.SkipWithError("cannot open the pseudo-terminal");
    return;
  }
  TBenchOkv device;
  device.SetPort(&port);
  device.SetDeviceId(1);
  RunReads(state, device, simulator, baud);
  device.SetPort(nullptr);
}
BENCHMARK(BM_ReadOverPty)
    ->Arg(0)
    ->Arg(115200)
    ->Iterations(kTransactions)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// The simulator starts first because it supplies the TCP port number to connect to. Baud 0 leaves
// out the wire-time counters, which have no meaning here.
void BM_ReadOverLoopbackTcp(benchmark::State& state) {
  sim::TOkvSimulator simulator;
  const int tcpPort = simulator.StartTcp();
  TSocketPort port;
  port.Settings().SetPortName("127.0.0.1:" + std::to_string(tcpPort));
  port.SetActive(true);
  if (!port.Active()) {
    state.SkipWithError("cannot connect to the simulator");
    return;
  }
  TBenchOkv device;
  device.SetPort(&port);
  device.SetDeviceId(1);
  RunReads(state, device, simulator, 0);
  device.SetPort(nullptr);
}
BENCHMARK(BM_ReadOverLoopbackTcp)->Iterations(kTransactions)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
