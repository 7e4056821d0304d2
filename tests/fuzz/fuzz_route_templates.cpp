// Template page values and the concentrator addresses as a settings file
// holds them, through every template and into a route: the window never
// adds a frame that is not valid hex fitting its record, refused pages add
// nothing, and the route the frames land in still saves.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/hex_text.h"
#include "common/ini_document.h"
#include "scripts/route_editor.h"
#include "scripts/route_templates.h"

namespace {

// Aborts unless a frame keeps every limit: both texts are whole hex bytes and each number lies in
// its range. It runs on template frames before they are added to a route, and again on the frames
// built for concentrator addresses.
void CheckFrame(const TOkvRouteFrame& f) {
  // 510 digits are 255 bytes; an odd count such as "ABC" would leave half a byte.
  const auto fits = [](const std::string& h) { return h.size() % 2 == 0 && h.size() <= 510 && hex::IsHex(h); };
  if (!fits(f.Request) || !fits(f.Answer) || f.Format < 0 || f.Format > 3 || f.SpeedCode < 0 || f.SpeedCode > 15 ||
      f.Timeout < 0 || f.Timeout > 16383 || f.Pause < 0 || f.Pause > 65535 || f.Repeats < 0 || f.Repeats > 255 ||
      f.BreakFrame < 0 || f.BreakFrame > 255 || f.Limiter < 0 || f.Limiter > 255 || f.IntervalCode < 0 ||
      f.IntervalCode > 3)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  IniDocument ini;
  ini.Parse(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  const TTemplateValues values =
      ReadTemplateValues([&ini](std::string_view key) { return ini.Value("RouteTemplateForm", key); });
  TTemplateContext context;
  context.NetNumber = data[0];
  // The low bit of the net number doubles as the connect flag, so 7 gives net 7 with a connect and
  // 8 gives net 8 without.
  context.VariantHasConnect = (data[0] & 1) != 0;
  TOkvRouteArray variants(2);
  TOkvRouteFrameList frames;
  for (int page = 0; page < kRouteTemplatePageCount; ++page) {
    const TTemplateFrames t = BuildRouteTemplate(page, values, context);
    if (!t.Error.empty() && !t.Frames.empty()) std::abort();
    for (const TTemplateFrame& f : t.Frames) CheckFrame(f.Frame);
    // Even pages go to variant 0 and odd ones to variant 1, both drawing on one frame list. A
    // refused page is passed too, with no frames.
    AddTemplateFrames(variants, frames, page % 2, t);
  }
  const auto addresses = ConcentratorAddressTexts(ini.Value("RouteFrameEditorForm", "PCL2AdrArray").value_or(""));
  if (addresses.size() > 6) std::abort();
  for (const std::string& a : addresses) {
    // An address that gives no value counts as 0, and frames are still built for it.
    const int value = ConcentratorAddressValue(a).value_or(0);
    if (value < 0 || value > 0xFFFF) std::abort();
    const TTemplateFrames t = PlcIIRouteFrames(value, static_cast<int>(values.Number(0, "x")), 12750, 2);
    for (const TTemplateFrame& f : t.Frames) CheckFrame(f.Frame);
  }
  TOkvRoutes routes(768, true);
  routes.Routes.push_back({variants, 0, 0});
  routes.Frames.Assign(frames);
  std::string image(2 * 65536, '0');
  routes.AreaSize(true);
  int references = 0;
  for (const TOkvRoute& v : variants) references += VariantFrameCount(v);
  // Saving must succeed only within these limits; beyond them it isn't even tried. From base 768,
  // under 60000 bytes end below 60768, inside the 65536 bytes of the image.
  if (references <= 255 && routes.AreaLength < 60000 && !routes.SaveToImage(image)) std::abort();
  return 0;
}
