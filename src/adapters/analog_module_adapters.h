#pragma once
// Analog input and temperature modules (analog_module_adapters.cpp): the
// converters PX1W (two editions), MZQ-ADC8 and ADC-6, and the temperature
// modules MZQ-T and MZQ-RT.
//
// Settings bytes (byte k = characters 2k, 2k+1) of TMZQ_TAdapter, the only
// class here with fields of its own:
//   0  lower temperature threshold, signed (value type 3)
//   1  upper temperature threshold, signed (value type 3)
// The request-group maps are all group 0: the mask takes bytes 16..18.
#include <cstdint>

#include "adapters/adapter_classes.h"
#include "adapters/series_adapter.h"

class TMZQ_TAdapter : public TOkv33042SeriesAdapter {
 public:
  explicit TMZQ_TAdapter(TAdaptersEprom* eprom, TAdapterClass cls = &TMZQ_TAdapterClass)
      : TOkv33042SeriesAdapter(eprom, cls) {}

  int8_t GetLowThreshold() const;
  void SetLowThreshold(int8_t value);
  int8_t GetHighThreshold() const;
  void SetHighThreshold(int8_t value);
};
