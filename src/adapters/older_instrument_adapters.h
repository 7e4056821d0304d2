#pragma once
// Older-series instruments and modules (older_instrument_adapters.cpp). Only
// the classes with accessors are C++ classes; the others are class infos over
// the series adapter.
//
// Settings bytes (byte k = characters 2k, 2k+1 of the settings text):
//   TLM1, TLM2       0..3   network number, unsigned 32-bit, LSB first (the address)
//   TKVR8_2Adapter   0..1   serial number, four packed BCD digits (value type 0)
//   Multical III     0..7   serial number, program code, configuration code (rows 0..2)
//   TQF7Adapter      0..1   serial number; 2..3 temperature (signed)
//   TERSV            0..3   serial number
// The request-group maps all stay below 24: the mask takes bytes 16..18.
#include <cstdint>

#include "adapters/adapter_classes.h"
#include "adapters/series_adapter.h"

// Pulse counters ЛМ1 and ЛМ2: the address is the network number of bytes 0..3;
// NetAddr is not used.
class TLM1 : public TOkv33042SeriesAdapter {
 public:
  explicit TLM1(TAdaptersEprom* eprom, TAdapterClass cls = &TLM1Class) : TOkv33042SeriesAdapter(eprom, cls) {}

  uint32_t GetAddress() const override;
  // Stores the network number, then UpdateCaption.
  void SetAddress(uint32_t value) override;
  uint32_t GetNetNumber() const { return GetAddress(); }
  void SetNetNumber(uint32_t value) { SetAddress(value); }
};

// The same accessors; its own class info (the ЛМ2 is no ЛМ1 to the registry).
class TLM2 : public TLM1 {
 public:
  explicit TLM2(TAdaptersEprom* eprom, TAdapterClass cls = &TLM2Class) : TLM1(eprom, cls) {}
};

// The serial number of a module that keeps it in the field of its row 0:
// the settings bytes at that row's own offset, of its value type and size,
// whatever its InSettings. The KVR counter modules and the MZQ-GD module
// (whose row 0 is a plain byte) share the settings page that edits it.
// 0 when the stored digits are no number of the row's type or the adapter has no rows.
uint16_t GetSerialNumber(const TOkv33042SeriesAdapter& adapter);
// False, nothing stored, for a number wider than the field (more than four
// digits for the KVR8.2's two BCD bytes, above 255 for one plain byte).
bool SetSerialNumber(TOkv33042SeriesAdapter& adapter, uint16_t value);

// Counter module KVR8.2, and the base of the module catalogue's KVR15 and
// KVR8.2DI: the serial number of row 0 kept in the settings block.
class TKVR8_2Adapter : public TOkv33042SeriesAdapter {
 public:
  explicit TKVR8_2Adapter(TAdaptersEprom* eprom, TAdapterClass cls = &TKVR8_2AdapterClass)
      : TOkv33042SeriesAdapter(eprom, cls) {}

  uint16_t GetSerialNumber() const { return ::GetSerialNumber(*this); }
  bool SetSerialNumber(uint16_t value) { return ::SetSerialNumber(*this, value); }
};
