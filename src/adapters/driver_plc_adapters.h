#pragma once
// Computing drivers and PLC concentrator drivers (driver_plc_adapters.cpp):
// the sum and average drivers, which name a source adapter and parameter by
// position, and the PLC commutator and timer, whose address is a
// concentrator's.
//
// Settings bytes (byte k = characters 2k, 2k+1), value type 1, least
// significant byte first:
//   TDriverSum            0..1  source adapter (list position); 2 source
//                               parameter (row); 3..4 address
//   TDriverAverage        0..1  source TDriverSum adapter (list position)
//   TPLCComutatorAdapter  2i..2i+1  address of concentrator i (0..3); concentrator
//                               0's is the adapter's address
//                         8..9  buffer address; 10 auto-shift: 00 on, FF off
//   TPLCTimerAdapter      0..1  concentrator address (the adapter's address)
//                         2..7  half-hour intervals, bit i from i x 30 min after midnight
// A setter refuses a value its field cannot hold: false, settings unchanged.
#include <cstdint>

#include "adapters/adapter_classes.h"
#include "adapters/series_adapter.h"

inline constexpr int kPLCConcentrators = 4;
inline constexpr int kPLCIntervals = 48;

class TDriverSum : public TOkv33042SeriesAdapter {
 public:
  explicit TDriverSum(TAdaptersEprom* eprom, TAdapterClass cls = &TDriverSumClass)
      : TOkv33042SeriesAdapter(eprom, cls) {}

  uint16_t GetSourceAdapter() const;
  void SetSourceAdapter(uint16_t value);
  uint8_t GetSourceParameter() const;
  void SetSourceParameter(uint8_t value);
  uint16_t GetSourceAddress() const;
  void SetSourceAddress(uint16_t value);
};

class TDriverAverage : public TOkv33042SeriesAdapter {
 public:
  explicit TDriverAverage(TAdaptersEprom* eprom, TAdapterClass cls = &TDriverAverageClass)
      : TOkv33042SeriesAdapter(eprom, cls) {}

  uint16_t GetSourceAdapter() const;
  void SetSourceAdapter(uint16_t value);
};

class TPLCComutatorAdapter : public TOkv33042SeriesAdapter {
 public:
  explicit TPLCComutatorAdapter(TAdaptersEprom* eprom, TAdapterClass cls = &TPLCComutatorAdapterClass)
      : TOkv33042SeriesAdapter(eprom, cls) {}

  // Index 0..3; 0 for any other index.
  uint16_t GetConcentratorAddress(int index) const;
  // Then the caption's number (concentrator 0's). False for an index outside 0..3.
  bool SetConcentratorAddress(int index, uint16_t value);
  uint16_t GetBufferAddress() const;
  void SetBufferAddress(uint16_t value);
  bool GetAutoShiftFlag() const;
  void SetAutoShiftFlag(bool value);
};

class TPLCTimerAdapter : public TOkv33042SeriesAdapter {
 public:
  explicit TPLCTimerAdapter(TAdaptersEprom* eprom, TAdapterClass cls = &TPLCTimerAdapterClass)
      : TOkv33042SeriesAdapter(eprom, cls) {}

  uint16_t GetConcentratorAddress() const;
  // Then the caption's number.
  void SetConcentratorAddress(uint16_t value);
  uint64_t GetIntervalMask() const;
  // False for a mask of 2^48 and above (there are 48 intervals).
  bool SetIntervalMask(uint64_t mask);
};
