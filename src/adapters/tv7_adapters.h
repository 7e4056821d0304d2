#pragma once
// TV7 heat calculator classes (tv7_adapters.cpp).
//
// Settings bytes of every TV7 class (byte k = characters 2k, 2k+1):
//   0  heat system, value type 1: 0 system "1", 1 system "2"
//   1  archive period of the archive class, value type 1: 0 hourly, 1 daily,
//      2 monthly (the totals archive has none)
#include <array>

#include "adapters/adapter_classes.h"
#include "adapters/series_adapter.h"

// The abstract base: link defaults and the system number; never registered.
extern const TAdapterClassInfo TTermotronicBaseClass;

class TTermotronicBase : public TOkv33042SeriesAdapter {
 public:
  explicit TTermotronicBase(TAdaptersEprom* eprom, TAdapterClass cls = &TTermotronicBaseClass)
      : TOkv33042SeriesAdapter(eprom, cls) {}

  int GetSystemNumber() const;
  void SetSystemNumber(int value);
};

class TTermotronicArch : public TTermotronicBase {
 public:
  explicit TTermotronicArch(TAdaptersEprom* eprom, TAdapterClass cls = &TTermotronicArchClass)
      : TTermotronicBase(eprom, cls) {}

  int GetArchivePeriod() const;
  void SetArchivePeriod(int value);
};
