#pragma once
// A port through a controller: each Send hands the bytes to the controller's
// transit command, which passes them on one of its serial channels to a meter
// or modem and returns the answer; the answer is delivered to the port's
// links before Send returns. Engines attach to it as to any port.
//
// It lives with the controller editions and not in the link library because
// its exchanges are commands of the LK and LKX controllers: the link library
// sits below the controllers and must not depend on them.
//
// The exchange borrows the controller object: for its duration the object
// runs with the transit time-out and framing, and gets its own back
// afterwards, so the program's main controller keeps talking as before.
#include <cstdint>
#include <memory>
#include <string>

#include "common/ini_document.h"
#include "controller/device.h"
#include "editions/okv33042.h"

class TOkv33042LKX;

inline constexpr const char* kTransitSettingsSection = "TRANSIT_SETTINGS";

// Which channel, line settings, time-out, framing and command variant the
// transit exchanges use.
class TTransitPortSettings {
 public:
  TTransitPortSettings() = default;

  int DeviceAddress = 255;   // kept for the owner; the port does not use it
  int Channel = 1;           // the controller's serial channel to the meter
  int TxBaudRate = 9600;
  int RxBaudRate = 9600;
  int Protocol = 0;          // kept for the owner; the port does not use it
  int TimeOut = 500;         // ms the controller waits for the meter's answer
  int Separator = 255;       // end-of-answer byte; 255: none
  int MaxBufSize = 249;      // largest answer the controller collects
  int DeviceTimeOut = 1;     // s; the controller object's time-out during an exchange (not saved)
  int DeviceProtocol = 1;    // the controller object's framing during an exchange: 1 binary, 0 ASCII
  int InterfaceType = 0;     // interface of the channel, for the LK and LKX commands
  bool UseLK = false;        // the LK transit command instead of the base controller's
  bool UseRoute = false;     // open route RouteAdapterNum before the first exchange
  int RouteAdapterNum = -1;  // 1-based route and adapter number
  int ByteInterval = 1;      // inter-byte interval code for the LK and LKX commands
  bool ExtRoute = false;     // the extended transit through that adapter's own link settings
  bool UseLKX = false;       // the LKX edition's commands

  void SaveToIni(IniDocument& Ini) const;
  // Every key defaults to the value held now: a missing key keeps it.
  void LoadFromIni(const IniDocument& Ini);
  void SetBaudRate(int Value) { TxBaudRate = RxBaudRate = Value; }

  bool operator==(const TTransitPortSettings&) const = default;
};

class TTransitPort : public TCustomPort, public TSynchronousPort {
 public:
  // Creates its own LKX controller object (address 255, one attempt per
  // transaction); give that object a port before using the transit port.
  TTransitPort();
  // Works through Device, which it does not own; Device must outlive the port.
  explicit TTransitPort(TOkv33042LKX* Device);
  ~TTransitPort() override;

  static std::unique_ptr<TTransitPort> Create() { return std::make_unique<TTransitPort>(); }
  static std::unique_ptr<TTransitPort> CreateWithDevice(TOkv33042LKX* Device) {
    return std::make_unique<TTransitPort>(Device);
  }

  TOkv33042LKX* Device() const { return device_; }
  bool OwnsDevice() const { return ownedDevice_ != nullptr; }

  // Open when the controller object's port is open.
  bool GetActive() const override;
  // Opening opens the controller object's port; closing first closes an
  // opened route, then that port.
  void SetActive(bool Value) override;
  void Flush() override {}
  void SetHandle(int H) override;
  // One transit exchange; a non-empty answer is delivered before it returns.
  void Send(const std::string& Data) override;

  TResultCode CarrierResult() const override;
  TResultCode ExchangeResult() const override { return Result.Result; }

  TTransitPortSettings Settings;
  // The last exchange: its result, the reply status byte and the answer.
  TTransitCmdResult Result;
  // Route RouteAdapterNum has been opened and not closed since.
  bool RouteOpened = false;
  // Below 8 the port plays a 7-bit line: the parity bit travels as bit 7.
  int DataBits = 8;
  // A TParitys value.
  uint8_t Parity = 0;

  // The byte as a 7-bit line with parity Parity carries it in 8 bits.
  static uint8_t AddParityBit(uint8_t Byte, uint8_t Parity);

 private:
  bool OpenRoute();
  void CloseRoute();

  std::unique_ptr<TOkv33042LKX> ownedDevice_;
  TOkv33042LKX* device_ = nullptr;
};
