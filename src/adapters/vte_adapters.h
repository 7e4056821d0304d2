#pragma once
// VTE heat calculators: the base of every VTE class and its two first
// descendants (vte_adapters.cpp); the VTE-1P1xxM and VTE-1K classes build on
// the same base (vte1k_adapters.cpp).
//
// Settings bytes of every VTE class (byte k = characters 2k, 2k+1):
//   0     the calculator's device type code (value type 1), set by each class
//   1..2  the calculator's serial number, the adapter's address (value type 1,
//         LSB first); NetAddr stays 1 and plays no part
// Several rows are marked as settings rows at answer offsets; those past the
// block read -1 through GetSettingValue and write nothing.
#include "adapters/adapter_classes.h"
#include "adapters/series_adapter.h"

// The abstract base: link defaults, device type and address; never registered.
extern const TAdapterClassInfo TVTEBaseClass;

class TVTEBase : public TOkv33042SeriesAdapter {
 public:
  explicit TVTEBase(TAdaptersEprom* eprom, TAdapterClass cls = &TVTEBaseClass) : TOkv33042SeriesAdapter(eprom, cls) {}

  int GetDeviceType() const;
  void SetDeviceType(uint8_t value);
};
