// Structural edits of the debugging window's route tree on one route whose
// area fills the LKX image up to 64 KiB: a frame inserted at the start of the
// route's first section (every later break number renumbered) and removed again, and a frame moved
// from the route's end to its start and back.
#include <benchmark/benchmark.h>

#include <string>

#include "common/hex_text.h"
#include "controller/routes.h"
#include "scripts/frame_trees.h"

namespace {

constexpr int kBase = 1536;
constexpr int kImageBytes = 65536;

// Three variants of distinct frames with long requests and answers, added
// while the area still fits below 64 KiB (at most 255 references).
struct BigRoute {
  TOkvRoutes routes{kBase, true};
  int frames = 0;
  BigRoute() {
    routes.AddRoute();
    TOkvRouteArray& variants = routes.Routes[0].Variants;
    variants.resize(3);
    for (int n = 0; n < 255; ++n) {
      TOkvRouteFrame f;
      f.SpeedCode = 5;
      f.Request = hex::Number(static_cast<uint64_t>(n), 4) + std::string(2 * 180, 'A');
      f.Answer = std::string(2 * 60, 'B');
      f.BreakFrame = (n * 7) % 255;
      TOkvRoute& v = variants[static_cast<size_t>(n % 3)];
      RouteSectionList(v, n / 3 % 3).push_back(routes.Frames.AddFrame(f));
      if (kBase + routes.AreaSize(true) > kImageBytes) {
        TIntArray& list = RouteSectionList(v, n / 3 % 3);
        list.pop_back();
        routes.Frames.Delete(routes.Frames.Count() - 1);
        break;
      }
      ++frames;
    }
    routes.AreaSize(true);
  }
};

void BM_InsertAndRemoveAtRouteStart(benchmark::State& state) {
  BigRoute big;
  TOkvRouteArray& variants = big.routes.Routes[0].Variants;
  for (auto _ : state) {
    // "Добавить" on the first variant's Connect section, then "Удалить" of the new frame.
    const TRouteFramePlace added = AddRouteFrame(variants, big.routes.Frames, 0, rsConnect);
    DeleteRouteFrame(variants, big.routes.Frames, added);
    big.routes.Frames.Delete(big.routes.Frames.Count() - 1);
  }
  state.counters["frames"] = big.frames;
  state.counters["area_bytes"] = big.routes.AreaLength;
}
BENCHMARK(BM_InsertAndRemoveAtRouteStart);

void BM_MoveLastFrameToStartAndBack(benchmark::State& state) {
  BigRoute big;
  TOkvRouteArray& variants = big.routes.Routes[0].Variants;
  const TRouteFramePlace last{2, rsBreak, static_cast<int>(variants[2].Break.size()) - 1};
  for (auto _ : state) {
    const TRouteFramePlace first = DropRouteFrame(variants, big.routes.Frames, last, {0, rsConnect, 0}, false);
    DropRouteFrame(variants, big.routes.Frames, first, {2, rsBreak, last.Index + 1}, false);
  }
  state.counters["frames"] = big.frames;
}
BENCHMARK(BM_MoveLastFrameToStartAndBack);

}  // namespace

BENCHMARK_MAIN();
