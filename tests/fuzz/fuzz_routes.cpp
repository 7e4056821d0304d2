// Arbitrary bytes as a route area: loading never reads outside the area or
// the text, a failed load leaves the model alone, and whatever loads can be
// described and written back without leaving the image text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/hex_text.h"
#include "controller/route_description.h"
#include "controller/routes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const bool wide = (data[0] & 1) != 0;
  const bool rawText = (data[0] & 2) != 0;  // the bytes as they are: odd lengths and stray characters
  const int base = data[1];
  const std::string bytes(reinterpret_cast<const char*>(data + 2), size - 2);
  const std::string image = std::string(2 * static_cast<size_t>(base), '0') + (rawText ? bytes : hex::FromBytes(bytes));

  TOkvRoutes routes(base, wide);
  routes.AreaLength = static_cast<int>(bytes.size() / (rawText ? 2 : 1));
  routes.AddRoute();
  if (!routes.LoadFromImage(image)) {
    if (routes.Count() != 1 || routes.Frames.Count() != 0) std::abort();
    return 0;
  }
  for (int i = 0; i < routes.Count(); ++i) {
    (void)routes.DescribeRoute(i);
    for (int v = 0; v < static_cast<int>(routes.Routes[i].Variants.size()); ++v) (void)routes.DescribeVariant(i, v, true);
  }
  for (int i = 0; i < routes.Frames.Count(); ++i) (void)DescribeFrame(*routes.Frames.GetFrame(i), 1);

  std::string out(2 * 65536, '0');
  routes.BaseAddress = 1536;
  routes.CopyExtensionsToFrames();
  routes.AreaSize(true);
  if (routes.SaveToImage(out)) {
    if (out.size() != 2 * 65536) std::abort();
    TOkvRoutes again(1536, wide);
    again.AreaLength = routes.AreaLength;
    if (!again.LoadFromImage(out)) std::abort();
    if (again.Count() != routes.Count()) std::abort();
  }
  return 0;
}
