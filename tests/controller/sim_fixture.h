#pragma once
// A protocol device on a real pseudo-terminal, served by the simulated controller.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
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

  void ReadBlock(int Address, int Count, std::string& Data, uint8_t Mode) override {
    const std::string count = hex::Byte(static_cast<uint8_t>(Count));
    Execute(Mode != 0 ? "07" + Le(Address, 2) + count : "09" + Le(Address, 3) + count, 1, Transactions);
    const std::string reply = ReplyText();
    if (LastResult().Code == 0 && reply.size() >= 4 && hex::ByteAt(reply, 1) == Count)
      Data = reply.substr(4, 2 * static_cast<size_t>(Count));
  }
  void WriteBlock(int Address, const std::string& Data, uint8_t Mode, int Count) override {
    const std::string count = hex::Byte(static_cast<uint8_t>(Count));
    if (Mode != 0)
      Execute("08" + Le(Address, 2) + count + Data, 5, Transactions);
    else
      Execute("EB" + hex::Byte(KeyByte(GetEprom()->SerialNumber)) + Le(Address, 3) + count + Data, 1, Transactions);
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
  ~TSimBench() { device.SetPort(nullptr); }

  sim::TOkvSimulator sim;
  std::string path;
  TPort port;
  Device device;
};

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

// The command codes the simulator has seen, in order, as two hex digits each.
inline std::vector<std::string> RequestCodes(const sim::TOkvSimulator& sim) {
  std::vector<std::string> codes;
  for (const auto& r : sim.Requests()) codes.push_back(r.CommandHex.substr(0, 2));
  return codes;
}

}  // namespace testsim
