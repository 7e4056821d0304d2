#pragma once
// The VIST heat calculator read over Modbus (vist_modbus_adapters.cpp), type
// code 253: the image stores it as 253 and an extension byte.
//
// Settings bytes (byte k = characters 2k, 2k+1):
//   0      the sub-driver digit 1 (character 1), rewritten from the type code
//   1..3   the calculator's password, a number of up to 24 bits (value type 1,
//          least significant byte first)
//   4      the heat system: 0, 1, 2 for systems "1", "2", "3"
//   16..18 the request-group mask
#include <cstdint>
#include <string>

#include "adapters/adapter_classes.h"
#include "adapters/series_adapter.h"

class TVISTModbus : public TOkv33042SeriesAdapter {
 public:
  explicit TVISTModbus(TAdaptersEprom* eprom, TAdapterClass cls = &TVISTModbusClass)
      : TOkv33042SeriesAdapter(eprom, cls) {}

  // The controller's driver takes its first two mask bytes as the registers
  // to read, which the group map alone does not give: they are rebuilt from
  // the selected rows.
  std::string MaskToHex(uint64_t mask) const override;

  // Written through the codec as they come: a value wider than its field
  // keeps the digits that fit.
  int GetPassword() const;
  void SetPassword(int value);
  int GetSystemNumber() const;
  void SetSystemNumber(int value);
};
