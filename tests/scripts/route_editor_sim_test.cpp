// A route read from the simulated controller, edited as the route editor does
// (a template, a new frame, a copied variant moved, a deleted frame, the
// extension page), handed back as the scheme editor does, written to the
// controller and read back: the route read back is the one edited.
#include <gtest/gtest.h>

#include <random>

#include "common/hex_text.h"
#include "controller/sim_fixture.h"
#include "editions/lkx_image_generator.h"
#include "editions/okv33042_lkx.h"
#include "scripts/route_editor.h"
#include "sim/sim_lkx_commands.h"

namespace {

// The frames of a route in route order, as contents.
std::vector<TOkvRouteFrame> RouteFrames(const TOkvRoutes& routes, int route) {
  std::vector<TOkvRouteFrame> out;
  for (const TOkvRoute& v : routes.Routes[static_cast<size_t>(route)].Variants)
    for (int s = 0; s < 3; ++s)
      for (int i : RouteSectionList(v, s)) out.push_back(*routes.Frames.GetFrame(i));
  return out;
}

TEST(RouteEditorSim, EditedRouteWrittenAndReadBackEqual) {
  sim::TOkvSimulator sim;
  auto state = sim::RegisterLKXCommands(sim);
  auto port = testsim::OpenSimChannel(sim, testsim::TLink::Pty);
  TOkv33042LKX device;
  testsim::AttachToSim(device, port.get());
  ASSERT_TRUE(device.SetBlockSize(255));
  {
    TOkv33042LKX source;
    std::mt19937 rng(40);
    lkx_images::TLKXImageShape shape;
    shape.Adapters = 3;
    shape.Routes = 2;
    lkx_images::FillRandomLKX(*source.Eprom(), rng, shape);
    std::string text;
    source.BuildImage(text);
    sim.WriteMemory(sim::TSimMemory::Config, 0, *hex::ToBytes(text));
  }
  device.ReadConfiguration();
  ASSERT_EQ(device.LastResult().Code, 0) << device.LastResult().Text;
  TOkvRoutes* routes = device.Eprom()->Routes.get();
  ASSERT_TRUE(routes && routes->Count() >= 1);

  // The editor's copies of route 0.
  TOkvRouteArray variants = routes->Routes[0].Variants;
  TOkvRouteFrameList frames;
  frames.Assign(routes->Frames);
  if (variants.empty()) variants.emplace_back();
  TTemplateValues values;
  values.Set("YQ3IPEdit", "192.168.0.1");
  values.SetNumber("YQ3LocalAddrSE", 7);
  AddTemplateFrames(variants, frames, 0, BuildRouteTemplate(10, values, {}));
  InsertRouteFrame(variants, frames, {0, rsBreak, 0}, DefaultRouteFrame(), false);
  const int added = AddRouteVariant(variants, 0);
  AddTemplateFrames(variants, frames, added, PlcIIRouteFrames(0x21, 12345678, 300, 2));
  MoveRouteVariant(variants, frames, added, -1);
  DeleteRouteFrames(variants, frames, {{1, rsConnect, 0}});
  variants[0].Extended = true;
  variants[0].ExtKind = 0;
  variants[0].ExtConcentrator = 0x21;
  variants[0].ExtMeter = 12345678;
  variants[0].ExtTimeout = 300;

  // Handed back as the scheme editor does after "Применить".
  routes->Routes[0].Variants = variants;
  routes->Frames.Assign(frames);
  routes->CopyExtensionsToFrames();
  const std::vector<TOkvRouteFrame> edited = RouteFrames(*routes, 0);
  const TOkvRouteArray editedVariants = routes->Routes[0].Variants;

  device.WriteConfiguration();
  ASSERT_EQ(device.LastResult().Code, 0) << device.LastResult().Text;
  TOkv33042LKX reader;
  device.SetPort(nullptr);
  testsim::AttachToSim(reader, port.get());
  ASSERT_TRUE(reader.SetBlockSize(255));
  reader.ReadConfiguration();
  ASSERT_EQ(reader.LastResult().Code, 0) << reader.LastResult().Text;
  const TOkvRoutes* back = reader.Eprom()->Routes.get();
  ASSERT_TRUE(back);
  EXPECT_EQ(RouteFrames(*back, 0), edited);
  ASSERT_EQ(back->Routes[0].Variants.size(), editedVariants.size());
  for (size_t v = 0; v < editedVariants.size(); ++v) {
    const TOkvRoute& a = editedVariants[v];
    const TOkvRoute& b = back->Routes[0].Variants[v];
    EXPECT_EQ(a.Channel, b.Channel);
    EXPECT_EQ(a.Connect.size(), b.Connect.size());
    EXPECT_EQ(a.Disconnect.size(), b.Disconnect.size());
    EXPECT_EQ(a.Break.size(), b.Break.size());
    EXPECT_EQ(a.Extended, b.Extended);
    EXPECT_EQ(a.Extended ? a.ExtMeter : 0, b.Extended ? b.ExtMeter : 0);
  }
  reader.SetPort(nullptr);
}

}  // namespace
