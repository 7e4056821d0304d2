#pragma once
// Vzljot heat calculators and flow meters (vzljot_adapters.cpp).
//
// Settings bytes (byte k = characters 2k, 2k+1 of the settings text):
//   TTSRV024    0   heat system to read: 0, 1, 2 = systems 1, 2, 3 (value type 1)
// The others keep nothing of their own. TVzljotTSRV tells its wiring by
// NetAddr: below 32 its RS485 address, 32 and above (255) read over RS232
// without an address. Its map reaches group 37, so it writes the 5-byte mask.
#include "adapters/adapter_classes.h"
#include "adapters/series_adapter.h"

class TTSRV024 : public TOkv33042SeriesAdapter {
 public:
  explicit TTSRV024(TAdaptersEprom* eprom, TAdapterClass cls = &TTSRV024Class) : TOkv33042SeriesAdapter(eprom, cls) {}

  int GetSystemNumber() const;
  void SetSystemNumber(uint8_t value);
};
