#pragma once
// The US800 flow meter (us800_adapters.cpp).
//
// Settings bytes (byte k = characters 2k, 2k+1):
//   0..5  weight of the meter's least significant unit ("Вес младшей
//         единицы"), a device float of 6 bytes: 5 BCD mantissa bytes, least
//         significant first, then the decimal exponent + 128
#include "adapters/adapter_classes.h"
#include "adapters/series_adapter.h"

class TUS800 : public TOkv33042SeriesAdapter {
 public:
  explicit TUS800(TAdaptersEprom* eprom, TAdapterClass cls = &TUS800Class) : TOkv33042SeriesAdapter(eprom, cls) {}

  double GetUnitWeight() const;
  void SetUnitWeight(double value);
};
