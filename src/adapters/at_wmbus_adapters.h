#pragma once
// A water meter with the AT-WMBUS radio add-on, read through its concentrator
// (at_wmbus_adapters.cpp).
//
// Settings bytes (byte k = characters 2k, 2k+1), value type 1, least
// significant byte first:
//   0..1   the meter's index in the concentrator, counted from 0 (the
//          settings page shows it plus 1)
//   2..5   the meter's serial number: the adapter's address and caption number
//   16..18 the request-group mask
// SetAddress stores NetAddr, as for any adapter; the caption shows the serial.
#include <cstdint>

#include "adapters/adapter_classes.h"
#include "adapters/series_adapter.h"

class TAT_WMBUS : public TOkv33042SeriesAdapter {
 public:
  explicit TAT_WMBUS(TAdaptersEprom* eprom, TAdapterClass cls = &TAT_WMBUSClass) : TOkv33042SeriesAdapter(eprom, cls) {}

  // A value whose bytes are all "FF" is no value (empty); the test reads only
  // the bytes the data holds, so a value cut short decodes as any other.
  TVariant DecodeValue(std::string_view data, uint8_t index, uint16_t offset) override;
  // The serial number.
  uint32_t GetAddress() const override;

  // Written through the codec as it comes: a value wider than its field
  // keeps the digits that fit.
  int GetConcentratorIndex() const;
  void SetConcentratorIndex(int value);
  int64_t GetSerialNumber() const;
  // Then the caption's number.
  void SetSerialNumber(uint32_t value);
};
