// Importing another image's adapters and routes: routes appended after the
// existing ones with their frames, adapters re-pointed to the new route
// numbers, the adapter limit kept, and damaged files refused with the current
// image as it was.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "adapters/adapter_registry.h"
#include "adapters/series_adapter.h"
#include "app/app_test_support.h"
#include "app/fragment_import.h"
#include "common/file_io.h"
#include "editions/lkx_image_generator.h"
#include "editions/image_readback.h"
#include "editions/okv33042_lkx.h"
#include "controller/routes.h"

namespace {

// `routes` routes, route r with r + 1 variants on channel r and one frame
// whose request tells the route apart; adapters of code 13 on the given routes.
void Fill(TOkv33042LKXEprom& e, int routes, const std::vector<int>& adapterRoutes, const std::string& tag) {
  if (routes > 0) {
    e.Routes = std::make_unique<TOkvRoutes>(0, true);
    for (int r = 0; r < routes; ++r) {
      const int index = e.Routes->AddRoute();
      TOkvRouteWithVariants& route = e.Routes->Routes[static_cast<size_t>(index)];
      route.Variants.resize(static_cast<size_t>(r) + 1);
      TOkvRouteFrame frame;
      frame.Request = tag + std::to_string(10 + r);
      frame.Answer = "06";
      frame.Timeout = 20 + r;
      const int f = e.Routes->Frames.AddFrame(frame);
      for (TOkvRoute& v : route.Variants) {
        v.Channel = r % 3;
        v.Connect.push_back(f);  // one frame shared by every variant of the route
      }
    }
  }
  for (size_t i = 0; i < adapterRoutes.size(); ++i) {
    auto adapter = CreateAdapterOfType(13, &e);
    adapter->NetAddr = static_cast<uint8_t>(40 + i);
    adapter->Route = adapterRoutes[i];
    adapter->Channel = adapterRoutes[i] < 0 ? 1 : 4;
    e.Adapters.push_back(std::move(adapter));
  }
  e.AdapterCount = static_cast<int>(e.Adapters.size());
}

// The .map file of a fragment: three routes tagged "BB", adapters on routes 2, none and 0.
std::string FragmentFile(const apptest::TTempDir& Dir) {
  TOkv33042LKX source;
  Fill(*source.Eprom(), 3, {2, -1, 0}, "BB");
  const std::string file = Dir.File("fragment.map");
  source.SaveImageToFile(file);
  EXPECT_EQ(source.LastResult().Code, 0) << source.LastResult().Text;
  return file;
}

std::string FirstRequest(const TOkv33042LKXEprom& e, int route, int variant) {
  const TOkvRoute& v = e.Routes->Routes[static_cast<size_t>(route)].Variants[static_cast<size_t>(variant)];
  if (v.Connect.empty()) return {};
  const TFrameStore* s = e.Routes->Frames.GetFrame(v.Connect[0]);
  return s ? s->Request : std::string();
}

struct TMergeCase {
  const char* Name;
  int CurrentRoutes;
  std::vector<int> CurrentAdapters;
  int FragmentRoutes;
  std::vector<int> FragmentAdapters;
  std::vector<int> ExpectedRouteMap;
  std::vector<int> ExpectedNewRoutes;  // routes of the appended adapters
};

TEST(FragmentMerge, RoutesAppendedAndAdaptersRepointed) {
  const std::vector<TMergeCase> cases = {
      {"no routes anywhere", 0, {-1}, 0, {-1, -1}, {}, {-1, -1}},
      {"three routes after two", 2, {0, 1, -1}, 3, {2, 0, -1, 1}, {2, 3, 4}, {4, 2, -1, 3}},
      {"routes into an image without any", 0, {-1}, 2, {1, 1, 0}, {0, 1}, {1, 1, 0}},
      {"fragment adapters without routes", 1, {0}, 1, {-1}, {1}, {-1}},
      {"route beyond the fragment's routes", 1, {}, 1, {5, 0}, {1}, {-1, 1}},
  };
  for (const TMergeCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TOkv33042LKXEprom current, fragment;
    Fill(current, c.CurrentRoutes, c.CurrentAdapters, "AA");
    Fill(fragment, c.FragmentRoutes, c.FragmentAdapters, "BB");
    const int currentFrames = current.Routes ? current.Routes->Frames.Count() : 0;
    std::vector<int> map;
    std::string error;
    ASSERT_TRUE(MergeFragment(current, fragment, map, error)) << error;
    EXPECT_EQ(map, c.ExpectedRouteMap);
    const size_t before = c.CurrentAdapters.size();
    ASSERT_EQ(current.Adapters.size(), before + c.FragmentAdapters.size());
    EXPECT_EQ(current.AdapterCount, static_cast<int>(current.Adapters.size()));
    for (size_t i = 0; i < before; ++i)
      EXPECT_EQ(current.GetSeriesAdapter(static_cast<int>(i))->Route, c.CurrentAdapters[i]) << "old adapter " << i;
    for (size_t i = 0; i < c.FragmentAdapters.size(); ++i) {
      const TOkv33042SeriesAdapter* a = current.GetSeriesAdapter(static_cast<int>(before + i));
      EXPECT_EQ(a->Route, c.ExpectedNewRoutes[i]) << "new adapter " << i;
      EXPECT_EQ(a->NetAddr, 40 + i) << "settings taken over";
      EXPECT_EQ(a->TypeCode(), 13);
      EXPECT_EQ(a->Eprom, &current) << "owned by the current image";
    }
    const int routes = current.Routes ? current.Routes->Count() : 0;
    EXPECT_EQ(routes, c.CurrentRoutes + c.FragmentRoutes);
    for (int r = 0; r < c.CurrentRoutes; ++r) EXPECT_EQ(FirstRequest(current, r, 0), "AA" + std::to_string(10 + r));
    for (int r = 0; r < c.FragmentRoutes; ++r) {
      const int at = c.CurrentRoutes + r;
      ASSERT_EQ(current.Routes->Routes[static_cast<size_t>(at)].Variants.size(), static_cast<size_t>(r) + 1);
      for (int v = 0; v <= r; ++v) EXPECT_EQ(FirstRequest(current, at, v), "BB" + std::to_string(10 + r));
    }
    // One store per fragment frame, shared as the fragment shared it.
    const int frames = current.Routes ? current.Routes->Frames.Count() : 0;
    EXPECT_EQ(frames, currentFrames + c.FragmentRoutes);
  }
}

TEST(FragmentMerge, AdapterLimitRefusedWithImageUnchanged) {
  TOkv33042LKXEprom current, fragment;
  Fill(current, 1, std::vector<int>(1020, -1), "AA");
  Fill(fragment, 2, {0, 1, -1, -1}, "BB");
  std::vector<int> map;
  std::string error;
  EXPECT_FALSE(MergeFragment(current, fragment, map, error));
  EXPECT_NE(error.find("1024"), std::string::npos) << error;
  EXPECT_NE(error.find("1023"), std::string::npos) << error;
  EXPECT_EQ(current.Adapters.size(), 1020u);
  EXPECT_EQ(current.AdapterCount, 1020);
  EXPECT_EQ(current.Routes->Count(), 1) << "no route appended either";

  // Exactly at the limit is allowed.
  fragment.Adapters.pop_back();
  EXPECT_TRUE(MergeFragment(current, fragment, map, error)) << error;
  EXPECT_EQ(current.AdapterCount, 1023);
}

TEST(FragmentMerge, RouteNumbersBeyondTenBitsRefused) {
  TOkv33042LKXEprom current, fragment;
  Fill(current, 1000, {}, "AA");
  Fill(fragment, 25, {24}, "BB");
  std::vector<int> map;
  std::string error;
  EXPECT_FALSE(MergeFragment(current, fragment, map, error));
  EXPECT_EQ(current.Routes->Count(), 1000);
  EXPECT_TRUE(current.Adapters.empty());
}

// Through .map files: the merged image builds, and after a parse of the built
// text the imported adapters still reach their own routes.
TEST(FragmentImportFile, MergedImageKeepsRoutesThroughBuildAndParse) {
  apptest::TTempDir dir;
  const std::string file = FragmentFile(dir);

  TOkv33042LKX current;
  Fill(*current.Eprom(), 2, {1, 0}, "AA");
  std::string error;
  ASSERT_TRUE(ImportFragmentFile(*current.Eprom(), file, error)) << error;

  std::string text;
  current.BuildImage(text);
  TOkv33042LKX loaded;
  loaded.ParseImage(text, 0);
  ASSERT_EQ(loaded.LastResult().Code, 0) << loaded.LastResult().Text;
  const TOkv33042LKXEprom& e = *loaded.Eprom();
  ASSERT_EQ(e.AdapterCount, 5);
  ASSERT_EQ(e.Routes->Count(), 5);
  const std::vector<int> routes = {1, 0, 4, -1, 2};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(e.GetSeriesAdapter(i)->Route, routes[static_cast<size_t>(i)]) << i;
  EXPECT_EQ(FirstRequest(e, 4, 2), "BB12") << "adapter 2 reaches the fragment's third route";
  EXPECT_EQ(FirstRequest(e, 2, 0), "BB10");
  EXPECT_EQ(FirstRequest(e, 1, 1), "AA11");
}

// The imported adapters and routes take the room the optional areas had
// behind the list: those move behind them, as the base settings place them,
// so the image builds and reads back as it is.
TEST(FragmentImportFile, TheAreasBehindTheListAndRoutesArePlacedAnew) {
  apptest::TTempDir dir;
  const std::string file = FragmentFile(dir);

  TOkv33042LKX current;
  TOkv33042LKXEprom& image = *current.Eprom();
  Fill(image, 0, {-1}, "AA");
  lkx_images::SenderBehindTheList(image);
  std::string error;
  ASSERT_TRUE(ImportFragmentFile(image, file, error)) << error;

  std::string text;
  current.BuildImage(text);
  ASSERT_EQ(current.LastResult().Code, 0) << current.LastResult().Text;
  TOkv33042LKX loaded;
  loaded.ParseImage(text, 0);
  ASSERT_EQ(loaded.LastResult().Code, 0) << loaded.LastResult().Text;
  EXPECT_EQ(ReadBackDifference(image, *loaded.Eprom(), false), "");
  EXPECT_EQ(loaded.Eprom()->Sender, image.Sender);
}

TEST(FragmentImportFile, DamagedOrMissingFileChangesNothing) {
  apptest::TTempDir dir;
  TOkv33042LKX source;
  Fill(*source.Eprom(), 2, {0, 1}, "BB");
  const std::string good = dir.File("good.map");
  source.SaveImageToFile(good);
  std::string bytes = apptest::Read(good);
  ASSERT_GT(bytes.size(), 1600u);
  bytes[1536 + 1] = static_cast<char>(bytes[1536 + 1] ^ 0x55);  // adapter list checksum broken
  ASSERT_TRUE(WriteFileAtomic(dir.File("damaged.map"), bytes));
  ASSERT_TRUE(WriteFileAtomic(dir.File("short.map"), "garbage"));

  for (const char* name : {"damaged.map", "short.map", "missing.map"}) {
    SCOPED_TRACE(name);
    TOkv33042LKX current;
    Fill(*current.Eprom(), 1, {0}, "AA");
    std::string error;
    EXPECT_FALSE(ImportFragmentFile(*current.Eprom(), dir.File(name), error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(current.Eprom()->Adapters.size(), 1u);
    EXPECT_EQ(current.Eprom()->Routes->Count(), 1);
  }
}

}  // namespace
