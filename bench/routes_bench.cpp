// Laying out, writing and reading a route area that fills the LKX image from
// the end of the system area up to 64 KiB.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "controller/area_models.h"
#include "controller/routes.h"

namespace {

using namespace area_models;

constexpr int kBase = 1536;
constexpr size_t kImageBytes = 65536;

// Routes of random frames, a quarter of them equal to earlier ones, added
// until the next route would no longer fit below 64 KiB.
void FillArea(TOkvRoutes& routes, unsigned seed, int maxRequest) {
  std::mt19937 rng(seed);
  TOkvRoutes route(kBase, true);
  routes.Clear();
  routes.BaseAddress = kBase;
  routes.WideCount = true;
  for (;;) {
    RandomRoutes(rng, route, 1, 3, 3, maxRequest);
    TOkvRoutes candidate(kBase, true);
    candidate.Assign(routes);
    const int offset = candidate.Frames.Count();
    for (int i = 0; i < route.Frames.Count(); ++i) candidate.Frames.AddStore(*route.Frames.GetFrame(i));
    TOkvRouteWithVariants r = route.Routes[0];
    for (TOkvRoute& v : r.Variants)
      for (TIntArray* list : {&v.Connect, &v.Disconnect, &v.Break})
        for (int& index : *list) index += offset;
    candidate.Routes.push_back(r);
    if (kBase + candidate.AreaSize(true) > static_cast<int>(kImageBytes)) break;
    routes.Assign(candidate);
  }
  routes.AreaSize(true);
}

void BM_SaveRouteArea(benchmark::State& state) {
  TOkvRoutes routes;
  FillArea(routes, 1, static_cast<int>(state.range(0)));
  std::string image = BlankImage(kImageBytes);
  for (auto _ : state) {
    routes.AreaSize(true);
    if (!routes.SaveToImage(image)) state.SkipWithError("save refused");
    benchmark::DoNotOptimize(image.data());
  }
  state.counters["routes"] = routes.Count();
  state.counters["frames"] = routes.Frames.Count();
  state.counters["area_bytes"] = routes.AreaLength;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * routes.AreaLength);
}

void BM_LoadRouteArea(benchmark::State& state) {
  TOkvRoutes routes;
  FillArea(routes, 1, static_cast<int>(state.range(0)));
  std::string image = BlankImage(kImageBytes);
  if (!routes.SaveToImage(image)) state.SkipWithError("save refused");
  TOkvRoutes loaded(kBase, true);
  for (auto _ : state) {
    loaded.AreaLength = routes.AreaLength;
    if (!loaded.LoadFromImage(image)) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(loaded.Frames.Count());
  }
  state.counters["routes"] = routes.Count();
  state.counters["frames"] = routes.Frames.Count();
  state.counters["area_bytes"] = routes.AreaLength;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * routes.AreaLength);
}

// Short requests give many small frames (more references per byte); long
// ones fewer, larger records.
BENCHMARK(BM_SaveRouteArea)->Arg(4)->Arg(24)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadRouteArea)->Arg(4)->Arg(24)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
