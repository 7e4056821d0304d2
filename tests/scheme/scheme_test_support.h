#pragma once
// Working images for the scheme editor's tests: LKX image objects with
// adapters of chosen types and places, and routes on chosen channels.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "adapters/adapter_registry.h"
#include "adapters/series_adapter.h"
#include "bases/bases_fixture.h"
#include "controller/routes.h"
#include "editions/okv33042_lkx.h"
#include "editions/okv33042_lkx_eprom.h"

namespace scheme_test {

struct TPlace {
  int Type = 92;
  int Channel = 0;
  int Gateway = 0;
  int Route = -1;
};

inline TOkv33042SeriesAdapter& AddAdapter(TOkv33042LKEprom& Image, const TPlace& P) {
  auto adapter = CreateAdapterOfType(P.Type, &Image);
  adapter->Channel = static_cast<uint8_t>(P.Channel);
  adapter->GatewayAddress = P.Gateway;
  adapter->Route = P.Route;
  TOkv33042SeriesAdapter& a = *adapter;
  Image.Adapters.push_back(std::move(adapter));
  Image.AdapterCount = static_cast<int>(Image.Adapters.size());
  return a;
}

// Adds a route with one variant on Channel; its number.
inline int AddRoute(TOkv33042LKEprom& Image, int Channel) {
  if (!Image.Routes) Image.Routes = std::make_unique<TOkvRoutes>(0, true);
  const int r = Image.Routes->AddRoute();
  Image.Routes->Routes[static_cast<size_t>(r)].Variants.front().Channel = Channel;
  return r;
}

// Base B of Image in use: periodic, once an hour, in RAM, 100 records of
// adapter 0 of the least length.
inline void UsePeriodicBase(TOkv33042LKEprom& Image, int B) {
  TDatabaseDesc& base = basestest::UseBase(Image, B, kBasePeriodic, kMemRam, 100);
  base.PeriodUnit = 3;
  basestest::SetMask(base, {0});
  base.MaxAdapters = 1;
  base.RecordLength = std::max(Image.GetBaseMinRecordSize(B), 1);
}

// The image as a controller would receive it (hex text).
inline std::string ImageText(const TOkv33042LKXEprom& Image) {
  TOkv33042LKX device;
  device.Eprom()->Assign(Image);
  std::string text;
  device.BuildImage(text);
  return text;
}

// The image back from its text, as a controller's read would give it.
inline std::unique_ptr<TOkv33042LKX> Reparsed(const TOkv33042LKXEprom& Image) {
  auto device = std::make_unique<TOkv33042LKX>();
  device->ParseImage(ImageText(Image), 0);
  return device;
}

// The adapters a base's mask selects, lowest first.
inline std::vector<int> MaskBits(const TDatabaseDesc& Base) {
  std::vector<int> bits;
  for (int i = 0; i < static_cast<int>(Base.AdapterMask.size()) * 8; ++i)
    if ((Base.AdapterMask[static_cast<size_t>(i / 8)] >> (i % 8) & 1) != 0) bits.push_back(i);
  return bits;
}

}  // namespace scheme_test
