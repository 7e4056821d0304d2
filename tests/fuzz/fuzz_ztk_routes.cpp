// Route frames of any content read into the radio explorer's model: the
// input is cut into frames at 0xFE bytes and into variants at 0xFD; every
// frame goes in as a Connect frame. The model stays consistent: every node's
// entry lies in the route list, every root has its record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/hex_text.h"
#include "controller/routes.h"
#include "editions/okv33042_lkx.h"
#include "editions/okv33042_lkx_eprom.h"
#include "service/ztk_explorer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TOkv33042LKX device;
  TOkv33042LKXEprom& eprom = *device.Eprom();
  eprom.Routes = std::make_unique<TOkvRoutes>(0x8000, true);
  TOkvRoutes& routes = *eprom.Routes;
  routes.AddRoute();
  std::string frame;
  const auto flush = [&] {
    TOkvRouteFrame f;
    f.Request = hex::FromBytes(frame);
    AddConnectFrame(routes.Routes.back().Variants.back(), routes.Frames.AddFrame(f));
    frame.clear();
  };
  for (size_t k = 0; k < size; ++k) {
    const char c = static_cast<char>(data[k]);
    if (c == '\xFE') {
      flush();
    } else if (c == '\xFD') {
      flush();
      routes.Routes.back().Variants.emplace_back();
      if (routes.Routes.back().Variants.size() > 3) routes.AddRoute();
    } else {
      frame += c;
    }
  }
  flush();

  TZTKExplorer explorer(&device);
  explorer.ShowMessage = [](const std::string&) {};
  explorer.LoadFromRoutes();
  for (const TZTKNode* n = explorer.Tree.GetFirst(); n != nullptr; n = explorer.Tree.GetNext(n)) {
    if (n->Level() == 0 && (!n->Data || explorer.Roots.IndexOf(n->Text) < 0)) std::abort();
    // A node without data has a number its path cannot hold (a frame of another kind).
    if (n->Level() > 0 && n->Data && explorer.Routes.Route(n->Data->RouteIndex) == nullptr) std::abort();
  }
  if (explorer.ModemTypeEnabled != (explorer.Routes.Count() == 0)) std::abort();
  return 0;
}
