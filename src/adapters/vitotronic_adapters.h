#pragma once
// Vitotronic boiler and heating-circuit controllers read over RS232
// (vitotronic_adapters.cpp).
//
// Settings bytes of every Vitotronic class (byte k = characters 2k, 2k+1):
//   0       the controller's protocol, value type 1: 0 "300", 1 "KW"
//   16..20  the request-group mask, five bytes: every map holds a group above 23
// Group 39 of codes 111 and 112 is bit 7 of byte 20, the bit that also holds
// the clock-synchronisation flag: selecting the request flags sets it, and
// once set only SetClockSync(false) clears it (WriteMask keeps a set flag).
#include <cstdint>
#include <string>

#include "adapters/adapter_classes.h"
#include "adapters/series_adapter.h"

// The abstract base: link defaults and the protocol; never registered.
extern const TAdapterClassInfo TVitotronicBaseClass;

class TVitotronicBase : public TOkv33042SeriesAdapter {
 public:
  explicit TVitotronicBase(TAdaptersEprom* eprom, TAdapterClass cls = &TVitotronicBaseClass)
      : TOkv33042SeriesAdapter(eprom, cls) {}

  int GetProtocol() const;
  void SetProtocol(int value);
};

class TVitotronic333 : public TVitotronicBase {
 public:
  explicit TVitotronic333(TAdaptersEprom* eprom, TAdapterClass cls = &TVitotronic333Class)
      : TVitotronicBase(eprom, cls) {}

  // The pump states (row 37) are read with the whole block of groups 33 to 37,
  // and with group 32 when the frost danger (row 36) is selected too.
  std::string MaskToHex(uint64_t mask) const override;
};
