#pragma once
// Drivers of the radio-modem line and the street-lighting network
// (radio_network_adapters.cpp): the radio-modem timer, the ZTK-4 temperature
// sensor and switch, the network controller and the luminaire controller.
// Each keeps its address in the settings block (its class info's Address).
//
// Settings bytes (byte k = characters 2k, 2k+1), value type 1, least
// significant byte first:
//   TZTK4ASUNO       0      type code 259 - 252: "07" (written by the framework)
//                    1..2   network address;  3..6 password (DefaultMeterPassword
//                           for a new adapter; used to correct the luminaires' clocks)
//                    7..8, 9..10  first and last luminaire
//                    11..12 pause after sending, in units of 50 ms
//   TZTK4ASUNOSlave  0      "08";  1..2 luminaire address;  3..4 controller address
//   TZTKTimer        0..1   address;  2 protocol (0 ASCII, 1 BIN)
//   TTemperatureZTK4 0..1   address
//   TZTK4Switch      0..1   address;  2..3 buffer address;  4 mask
#include <cstdint>
#include <string_view>

#include "adapters/adapter_classes.h"
#include "adapters/meter_passwords.h"
#include "adapters/series_adapter.h"
#include "common/stored_steps.h"

class TZTK4ASUNO : public TOkv33042SeriesAdapter {
 public:
  explicit TZTK4ASUNO(TAdaptersEprom* eprom, TAdapterClass cls = &TZTK4ASUNOClass)
      : TOkv33042SeriesAdapter(eprom, cls) {}

  void ApplyDefaultPassword(std::string_view password) override;
  // The address without the caption's refresh.
  void SetNetworkAddress(uint16_t value);
  uint32_t GetPassword() const;
  void SetPassword(uint32_t value);
  uint16_t GetFirstLuminaire() const;
  void SetFirstLuminaire(uint16_t value);
  uint16_t GetLastLuminaire() const;
  void SetLastLuminaire(uint16_t value);
  // Milliseconds; stored in units of 50 ms (the rest of a division dropped).
  int GetPauseAfterSend() const;
  // False for a negative time or one above 65535 units.
  bool SetPauseAfterSend(int milliseconds);
  // The pauses (ms) its word keeps.
  static TStoredSteps PauseAfterSendSteps() { return TStoredSteps::Units(65535); }
};

class TZTK4ASUNOSlave : public TOkv33042SeriesAdapter {
 public:
  explicit TZTK4ASUNOSlave(TAdaptersEprom* eprom, TAdapterClass cls = &TZTK4ASUNOSlaveClass)
      : TOkv33042SeriesAdapter(eprom, cls) {}

  // The temperature byte -128 (80) is the luminaire's "no temperature": Null.
  TVariant DecodeValue(std::string_view data, uint8_t index, uint16_t offset) override;
  // The address without the caption's refresh.
  void SetLuminaireAddress(uint16_t value);
  uint16_t GetControllerAddress() const;
  void SetControllerAddress(uint16_t value);
};

class TZTKTimer : public TOkv33042SeriesAdapter {
 public:
  explicit TZTKTimer(TAdaptersEprom* eprom, TAdapterClass cls = &TZTKTimerClass) : TOkv33042SeriesAdapter(eprom, cls) {}

  uint8_t GetProtocol() const;
  void SetProtocol(uint8_t value);
};

class TZTK4Switch : public TOkv33042SeriesAdapter {
 public:
  explicit TZTK4Switch(TAdaptersEprom* eprom, TAdapterClass cls = &TZTK4SwitchClass)
      : TOkv33042SeriesAdapter(eprom, cls) {}

  uint16_t GetBufferAddress() const;
  void SetBufferAddress(uint16_t value);
  uint8_t GetMask() const;
  void SetMask(uint8_t value);
};
