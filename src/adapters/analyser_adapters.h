#pragma once
// Analysers and flow meters that are not heat calculators: Mark-409, AKMS-1,
// Emis-Vihr 200 in two protocol versions and Irga-2 (analyser_adapters.cpp).
//
// Settings bytes (byte k = characters 2k, 2k+1):
//   TEmisVihr  0..5  the flow prescaler, a 6-byte device float (a new adapter
//                    holds 1)
// The other classes keep nothing of their own there. Addresses are NetAddr.
#include <cstdint>
#include <string>

#include "adapters/adapter_classes.h"
#include "adapters/series_adapter.h"

class TMark409 : public TOkv33042SeriesAdapter {
 public:
  explicit TMark409(TAdaptersEprom* eprom, TAdapterClass cls = &TMark409Class) : TOkv33042SeriesAdapter(eprom, cls) {}

  // Group 3 has no row of its own: it is read with the master processor's
  // service word (row 2).
  std::string MaskToHex(uint64_t mask) const override;
};

class TEmisVihr : public TOkv33042SeriesAdapter {
 public:
  explicit TEmisVihr(TAdaptersEprom* eprom, TAdapterClass cls = &TEmisVihrClass) : TOkv33042SeriesAdapter(eprom, cls) {}

  double GetFlowPrescaler() const;
  void SetFlowPrescaler(double value);
};
