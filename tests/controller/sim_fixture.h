#pragma once
// A protocol device on a real pseudo-terminal, served by the simulated controller.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/hex_text.h"
#include "controller/custom_okv.h"
#include "link/serial_port.h"
#include "link/socket_port.h"
#include "sim/okv_simulator.h"
#include "sim/reply_wait.h"

namespace testsim {

inline std::string Le(uint32_t value, int size) {
  std::string text;
  for (int i = 0; i < size; ++i) text += hex::Byte(static_cast<uint8_t>(value >> (8 * i)));
  return text;
}

// The memory commands as the base series speaks them: "07"/"08" for the
// configuration memory, "09"/"EB" for RAM.
class TTestOkv : public TCustomOkv {
 public:
  // A bare image object: the service commands take its serial number as their key word.
  class TKeyEprom : public TCustomEprom {
   public:
    int GetImageSize() const override { return 0; }
    std::unique_ptr<TCustomEprom> Create() const override { return std::make_unique<TKeyEprom>(); }
  };

  TTestOkv() {
    CreateEprom(std::make_unique<TKeyEprom>());
    GetEprom()->SerialNumber = 0x1234;  // the simulator's default
  }
  ~TTestOkv() override { SetPort(nullptr); }

  // The engine's tests answer with frames of their own making, whatever the
  // command's real answer: their commands go out as for an answer of any form.
  void Execute(const std::string& Command, uint16_t TimeoutMultiplier, uint16_t Attempts) override {
    TCustomOkv::Execute(Command, TReplyForm::Any("an engine test's own answer"), TimeoutMultiplier, Attempts);
  }
  void Execute(const std::string& Command, TReplyForm Form, uint16_t TimeoutMultiplier, uint16_t Attempts) {
    TCustomOkv::Execute(Command, Form, TimeoutMultiplier, Attempts);
  }

  void ReadBlock(int Address, int Count, std::string& Data, uint8_t Mode) override {
    const std::string count = hex::Byte(static_cast<uint8_t>(Count));
    Execute(Mode != 0 ? "07" + Le(Address, 2) + count : "09" + Le(Address, 3) + count, TReplyForm::Data(1 + Count), 1,
            Transactions);
    const std::string reply = ReplyText();
    if (LastResult().Code == 0 && reply.size() >= 4 && hex::ByteAt(reply, 1) == Count)
      Data = reply.substr(4, 2 * static_cast<size_t>(Count));
  }
  void WriteBlock(int Address, const std::string& Data, uint8_t Mode, int Count) override {
    const std::string count = hex::Byte(static_cast<uint8_t>(Count));
    if (Mode != 0)
      Execute("08" + Le(Address, 2) + count + Data, TReplyForm::Status(), 5, Transactions);
    else
      Execute("EB" + hex::Byte(KeyByte(GetEprom()->SerialNumber)) + Le(Address, 3) + count + Data, TReplyForm::Status(),
              1, Transactions);
  }
};

// The socket port with the datagram local port left to the system and the
// relay's port pointed where the test says.
class TLoopbackSocketPort : public TSocketPort {
 public:
  TLoopbackSocketPort() { DatagramLocalPort = "0"; }
  void SetRelayPort(int port) { RelayPort = std::to_string(port); }
};

enum class TLink { Pty, Tcp, Udp };

// An active port on a new channel of the simulator: its pseudo-terminal at
// 115200 baud, or a loopback TCP connection, or loopback datagrams.
inline std::unique_ptr<TPort> OpenSimChannel(sim::TOkvSimulator& sim, TLink link) {
  std::unique_ptr<TPort> port;
  if (link == TLink::Pty) {
    auto serial = std::make_unique<TPort>();
    serial->Settings().SetPortName(sim.StartPty());
    serial->Settings().SetBaudRate(115200);
    port = std::move(serial);
  } else if (link == TLink::Udp) {
    auto socket = std::make_unique<TLoopbackSocketPort>();
    socket->Settings().SetPortName("udp:\\\\127.0.0.1:" + std::to_string(sim.StartUdp()));
    port = std::move(socket);
  } else {
    auto socket = std::make_unique<TSocketPort>();
    socket->Settings().SetPortName("127.0.0.1:" + std::to_string(sim.StartTcp()));
    port = std::move(socket);
  }
  port->SetActive(true);
  return port;
}

// Device as the simulator's tests drive it over Port: address 1, a generous
// wait for an answer and three tries.
inline void AttachToSim(TDevice& device, TPort* port) {
  device.SetPort(port);
  device.SetDeviceId(1);
  device.SetTimeOutMs(sim::kReplyTimeOutMs);
  device.Transactions = 3;
}

// Waits until the simulator has seen `count` requests; the bound only ends a
// failing test, so it is generous for a loaded machine.
inline bool WaitForRequests(const sim::TOkvSimulator& sim, size_t count, int ms = 20000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (sim.Requests().size() < count) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// A clock the test drives for a device on a channel to the simulator: the
// simulator times its late, busy and paced answers on it, the device its
// waits for an id and for a reply, and the port's sender ids their holds and
// the lateness they measure. It moves only when the device looks at it in a
// wait, and only once the link is settled: the simulator has handled every
// byte the device sent, and every answer due by the clock has reached the
// device. Each move follows the steady clock, but never past the
// simulator's next answer. So an answer late by a number of time-outs meets
// the device's tries where the path puts it, however busy the machine: a
// thread held up holds the clock, instead of pushing the answer past a
// time-out. Made after the bench's simulator, port and device, and gone
// before them.
class TSettledClock {
 public:
  using Clock = std::chrono::steady_clock;

  TSettledClock(sim::TOkvSimulator& Sim, TCustomPort& Port, TCustomDevice& Device)
      : sim_(Sim), port_(Port), device_(Device), now_(Clock::now().time_since_epoch()), lastReal_(Clock::now()) {
    // After the device's own link: a block counted here has been handled by it.
    counter_.OnSendData = [this](const std::string& Data) { sent_ += Data.size(); };
    counter_.OnReceiveData = [this](const std::string& Data) { received_ += Data.size(); };
    sentBefore_ = Sim.BytesReceived();
    receivedBefore_ = Sim.BytesSent();
    counter_.SetPort(&Port);
    Sim.SetClock([this] { return Now(); });
    Port.SenderIds().SetClock([this] { return Now(); });
    Device.WaitClock = [this] { return Move(); };
  }
  ~TSettledClock() {
    device_.WaitClock = {};
    port_.SenderIds().SetClock({});
    sim_.SetClock({});
    counter_.SetPort(nullptr);
  }
  TSettledClock(const TSettledClock&) = delete;
  TSettledClock& operator=(const TSettledClock&) = delete;

  Clock::time_point Now() const { return Clock::time_point(now_.load()); }

 private:
  bool Settled() const {
    if (sim_.BytesReceived() - sentBefore_ != sent_.load()) return false;
    if (sim_.BytesSent() - receivedBefore_ != received_.load()) return false;
    const auto due = sim_.NextDue();
    return !due || *due > Now();
  }
  // The bound only ends a link that can never settle (bytes lost on the
  // way): the test is told, and the clock follows the steady one from then.
  void WaitSettled() {
    if (unsettled_) return;
    const auto end = Clock::now() + std::chrono::seconds(30);
    while (!Settled()) {
      if (Clock::now() > end) {
        unsettled_ = true;
        ADD_FAILURE() << "the link never settled: " << sent_.load() << " bytes sent, "
                      << sim_.BytesReceived() - sentBefore_ << " handled; " << sim_.BytesSent() - receivedBefore_
                      << " answered, " << received_.load() << " received";
        return;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  Clock::time_point Move() {
    std::lock_guard lock(moving_);
    WaitSettled();
    const auto real = Clock::now();
    auto target = Now() + std::max(real - lastReal_, Clock::duration::zero());
    lastReal_ = real;
    if (const auto due = sim_.NextDue(); due && *due < target) target = std::max(*due, Now());
    now_ = target.time_since_epoch();
    sim_.ClockMoved();
    // What fell due has reached the device before it looks at the time.
    WaitSettled();
    return Now();
  }

  sim::TOkvSimulator& sim_;
  TCustomPort& port_;
  TCustomDevice& device_;
  TPortLink counter_;
  std::atomic<Clock::duration> now_;
  Clock::time_point lastReal_;
  std::atomic<uint64_t> sent_{0}, received_{0};
  uint64_t sentBefore_ = 0, receivedBefore_ = 0;
  std::mutex moving_;
  bool unsettled_ = false;
};

template <class Device = TTestOkv>
class TSimBench {
 public:
  TSimBench() {
    path = sim.StartPty();
    port.Settings().SetPortName(path);
    port.Settings().SetBaudRate(115200);
    port.SetActive(true);
    AttachToSim(device, &port);
  }
  ~TSimBench() {
    clock.reset();
    device.SetPort(nullptr);
  }

  // The device's waits, the simulator's answers and the sender ids' holds
  // timed from here on on a clock the test drives: a try ends unanswered
  // only once the simulator has taken its request, so what a silence leaves
  // (the requests seen, the ids owed) is the same on a busy machine. A test
  // that feeds the port bytes of its own (DoReceive) keeps the steady clock:
  // they would never settle.
  void DriveClock() { clock = std::make_unique<TSettledClock>(sim, port, device); }

  sim::TOkvSimulator sim;
  std::string path;
  TPort port;
  Device device;
  std::unique_ptr<TSettledClock> clock;
};

// The command codes the simulator has seen, in order, as two hex digits each.
inline std::vector<std::string> RequestCodes(const sim::TOkvSimulator& sim) {
  std::vector<std::string> codes;
  for (const auto& r : sim.Requests()) codes.push_back(r.CommandHex.substr(0, 2));
  return codes;
}

}  // namespace testsim
