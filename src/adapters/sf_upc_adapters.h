#pragma once
// The SF-UPC heat calculator; the TMK-N and heating-system controller classes
// of the same file need no C++ class of their own (sf_upc_adapters.cpp).
//
// Settings bytes of the SF-UPC (byte k = characters 2k, 2k+1):
//   0  group number of the calculator ("Номер группы"), value type 1
//   1  type of the calculator ("Тип"), value type 1
#include "adapters/adapter_classes.h"
#include "adapters/series_adapter.h"

class TSafitSF_UPC : public TOkv33042SeriesAdapter {
 public:
  explicit TSafitSF_UPC(TAdaptersEprom* eprom, TAdapterClass cls = &TSafitSF_UPCClass)
      : TOkv33042SeriesAdapter(eprom, cls) {}

  int GetGroupNumber() const;
  void SetGroupNumber(uint8_t value);
  int GetDeviceType() const;
  void SetDeviceType(uint8_t value);
};
