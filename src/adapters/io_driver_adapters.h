#pragma once
// Drivers that switch channels and outputs (io_driver_adapters.cpp): the
// integrated I/O device, the VB33 switch and the heater-control drivers JV and
// JVT, which name other adapters of the configuration by list position.
//
// Settings bytes (byte k = characters 2k, 2k+1), value type 1 unless stated:
//   TIUVV   0     bits 0..1 memory type (0 RAM, 1 Flash, 2 EPROM), bits 2..7
//                 switchings per day (0..63)
//           1..3  memory address of the yearly record
//           4..5  memory address of the daily record
//           6..7  outputs 1, 2: adapter numbers, FF none
//           8..11 inputs 1..4: adapter numbers, FF none
//           12    automatic mode: "00" on, anything else off
//   TVB33   0..3  channel codes (0/16, 1, 2/17, 3 on; 16, 17 combined pair; FF off)
//           4..5  buffer address;  6  pause in units of 50 ms
//   TJV     0     output adapter (FF the controller's own output)
//           1, 2  month of switching on, off
//   TJVT    0, 1  input adapter, output adapter (FF the controller's own output)
//           2     bit 0 inverse control, bit 1 cooling (clear: heating)
//           3..6, 7..10  switch-on and switch-off values
//
// An adapter reference is one byte: positions 0..254 of the adapter list, and
// 255 for none (or the controller's own output), which the getters give as -1.
// A setter refuses a larger position (the codec would keep its leading digits,
// i.e. name another adapter) and any value its field cannot hold: false,
// settings unchanged.
#include <cstdint>
#include <optional>

#include "adapters/adapter_classes.h"
#include "adapters/series_adapter.h"
#include "common/stored_steps.h"

// Stored for "no adapter" and for the controller's own output.
inline constexpr int kNoAdapter = -1;
inline constexpr int kLastReferableAdapter = 254;

class TIUVV : public TOkv33042SeriesAdapter {
 public:
  explicit TIUVV(TAdaptersEprom* eprom, TAdapterClass cls = &TIUVVClass) : TOkv33042SeriesAdapter(eprom, cls) {}

  int GetMemoryType() const;
  bool SetMemoryType(int value);  // 0..3
  int GetMaxSwitchCount() const;
  bool SetMaxSwitchCount(int value);  // 0..63
  int GetMemoryAddress() const;
  bool SetMemoryAddress(int value);
  int GetDayMemoryAddress() const;
  bool SetDayMemoryAddress(int value);
  // Index 1, 2; -1 for none and for any other index.
  int GetOutputAdapter(int index) const;
  bool SetOutputAdapters(int output1, int output2);
  // Index 1..4; -1 for none and for any other index.
  int GetInputAdapter(int index) const;
  bool SetInputAdapters(int input1, int input2, int input3, int input4);
  bool GetAutoMode() const;
  void SetAutoMode(bool value);
};

class TVB33 : public TOkv33042SeriesAdapter {
 public:
  explicit TVB33(TAdaptersEprom* eprom, TAdapterClass cls = &TVB33Class) : TOkv33042SeriesAdapter(eprom, cls) {}

  // Channel 1..4; -1 when the byte is not hexadecimal or the channel is not one of them.
  int GetChannelCode(int channel) const;
  // The four codes, each 0..255, written over bytes 0..3.
  bool SetChannelFlags(int code1, int code2, int code3, int code4);
  // -1 when the bytes are not hexadecimal.
  int GetBufferAddress() const;
  bool SetBufferAddress(int value);
  // In units of 50 ms; 0 when the byte is not hexadecimal.
  int GetPause() const;
  bool SetPause(int value);
  // The pauses (ms) the byte keeps.
  static TStoredSteps PauseSteps() { return TStoredSteps::Units(255); }
};

class TJV : public TOkv33042SeriesAdapter {
 public:
  explicit TJV(TAdaptersEprom* eprom, TAdapterClass cls = &TJVClass) : TOkv33042SeriesAdapter(eprom, cls) {}

  int GetOutputAdapter() const;
  bool SetOutputAdapter(int value);
  int GetOnMonth() const;
  bool SetOnMonth(int value);
  int GetOffMonth() const;
  bool SetOffMonth(int value);
};

class TJVT : public TOkv33042SeriesAdapter {
 public:
  explicit TJVT(TAdaptersEprom* eprom, TAdapterClass cls = &TJVTClass) : TOkv33042SeriesAdapter(eprom, cls) {}

  int GetInputAdapter() const;
  bool SetInputAdapter(int value);
  int GetOutputAdapter() const;
  bool SetOutputAdapter(int value);
  bool GetInverseControl() const;
  void SetInverseControl(bool value);
  bool GetHeating() const;
  void SetHeating(bool value);
  uint32_t GetOnThreshold() const;
  void SetOnThreshold(uint32_t value);
  uint32_t GetOffThreshold() const;
  void SetOffThreshold(uint32_t value);
};

// An adapter reference as one byte: -1 and 255 give 255, 0..254 themselves;
// nullopt for anything else.
std::optional<uint8_t> AdapterReferenceByte(int value);
// The byte read back: 255 gives -1.
int AdapterReferenceOf(uint8_t stored);
