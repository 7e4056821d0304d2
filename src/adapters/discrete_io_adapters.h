#pragma once
// Discrete input and output modules (discrete_io_adapters.cpp): the MZQ
// modules, the IO8, DI8, DIO12 and DI256 modules, the relay output RO1 and the
// discrete-input KVR8.2. Masks have bit i for channel i + 1; every field is
// unsigned, least significant byte first.
//
// Settings bytes (byte k = characters 2k, 2k+1):
//   TMZQ_DIO16, TDIO12, TDIO12VQS
//                      0..1  direction mask: a set bit makes the channel an output
//                      2..3  buffer address (8192 in a new adapter)
//                      4..5  trigger-input mask
//                      6     time between polls, 50 ms units
//                      8..9  mask of the pins in use
//                      10..11 inversion mask
//   TRO1               0..3  buffer address (4096 in a new adapter)
//   TMZQ_DIAdapter     0     input mask (3 in a new adapter)
//   TMZQ_DOAdapter     0     output mask (FC in a new adapter)
//                      1..2  buffer address (4096 in a new adapter)
//   TMZQ_GDAdapter     0     row 0's field, read and written through the
//                            series form of GetSerialNumber/SetSerialNumber
//   TKVR8_2DIAdapter   0     input mask, channels 1..8
//                      1     inversion mask (marked inputs are inverted)
//                      2     status-bit mask
// The request-group maps are all group 0: the mask takes bytes 16..18.
#include <cstdint>

#include "adapters/adapter_classes.h"
#include "adapters/older_instrument_adapters.h"
#include "adapters/series_adapter.h"
#include "common/stored_steps.h"

// The 16-channel MZQ module; the 12-channel DIO12 and DIO12VQS share its layout.
class TMZQ_DIO16 : public TOkv33042SeriesAdapter {
 public:
  explicit TMZQ_DIO16(TAdaptersEprom* eprom, TAdapterClass cls = &TMZQ_DIO16Class)
      : TOkv33042SeriesAdapter(eprom, cls) {}

  uint16_t GetOutputMask() const;
  void SetOutputMask(uint16_t value);
  uint16_t GetBufferAddress() const;
  void SetBufferAddress(uint16_t value);
  uint16_t GetTriggerMask() const;
  void SetTriggerMask(uint16_t value);
  // Time between polls in units of 50 ms (the setup dialog shows value x 50).
  uint8_t GetTriggerTimeout() const;
  void SetTriggerTimeout(uint8_t value);
  // The times (ms) the byte keeps.
  static TStoredSteps TriggerTimeoutSteps() { return TStoredSteps::Units(255); }
  uint16_t GetUsedMask() const;
  void SetUsedMask(uint16_t value);
  uint16_t GetInversionMask() const;
  void SetInversionMask(uint16_t value);
};

class TRO1 : public TOkv33042SeriesAdapter {
 public:
  explicit TRO1(TAdaptersEprom* eprom, TAdapterClass cls = &TRO1Class) : TOkv33042SeriesAdapter(eprom, cls) {}

  uint32_t GetBufferAddress() const;
  void SetBufferAddress(uint32_t value);
};

class TMZQ_DIAdapter : public TOkv33042SeriesAdapter {
 public:
  explicit TMZQ_DIAdapter(TAdaptersEprom* eprom, TAdapterClass cls = &TMZQ_DIAdapterClass)
      : TOkv33042SeriesAdapter(eprom, cls) {}

  uint8_t GetMask() const;
  void SetMask(uint8_t value);
};

class TMZQ_DOAdapter : public TOkv33042SeriesAdapter {
 public:
  explicit TMZQ_DOAdapter(TAdaptersEprom* eprom, TAdapterClass cls = &TMZQ_DOAdapterClass)
      : TOkv33042SeriesAdapter(eprom, cls) {}

  uint8_t GetMask() const;
  void SetMask(uint8_t value);
  uint16_t GetBufferAddress() const;
  void SetBufferAddress(uint16_t value);
};

// The discrete-input edition of the KVR8.2 counter module: one register row.
class TKVR8_2DIAdapter : public TKVR8_2Adapter {
 public:
  explicit TKVR8_2DIAdapter(TAdaptersEprom* eprom, TAdapterClass cls = &TKVR8_2DIAdapterClass)
      : TKVR8_2Adapter(eprom, cls) {}

  uint8_t GetInputMask() const;
  void SetInputMask(uint8_t value);
  uint8_t GetInversionMask() const;
  void SetInversionMask(uint8_t value);
  uint8_t GetStatusBitMask() const;
  void SetStatusBitMask(uint8_t value);
};
