// The scheme editor on the largest configuration: 1023 adapters and 1023
// routes. Opening it (the copy and the tree), selecting all 1023 adapters at
// once, and filling the adapter page for each of them in turn; the tree's
// rebuild alone as the core does it. Runs offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QItemSelectionModel>
#include <QTreeView>

#include <random>

#include "app/app_context.h"
#include "editions/lkx_image_generator.h"
#include "scheme/scheme_tree.h"
#include "scheme/ui/scheme_form.h"
#include "scheme/ui/scheme_tree_model.h"

namespace {

const TOkv33042LKXEprom& FullImage() {
  static const auto device = [] {
    std::mt19937 rng(2024);
    lkx_images::TLKXImageShape shape;
    shape.Adapters = 1023;
    shape.Routes = 1023;
    auto d = std::make_unique<TOkv33042LKX>();
    d->ParseImage(lkx_images::RandomLKXImageText(rng, shape), 0);
    return d;
  }();
  return *device->Eprom();
}

TAppContext& Context() {
  static TAppContext context("/tmp/td-scheme-bench-key");
  context.AppConfig.WithGates = true;
  return context;
}

void BM_RebuildTree(benchmark::State& state) {
  const TOkv33042LKXEprom& image = FullImage();
  TSchemeTree tree;
  for (auto _ : state) tree.Rebuild(image);
  state.counters["adapters"] = static_cast<double>(image.Adapters.size());
  state.counters["routes"] = image.Routes ? image.Routes->Count() : 0;
}
BENCHMARK(BM_RebuildTree)->Unit(benchmark::kMillisecond);

void BM_InitWithRebuildTree(benchmark::State& state) {
  TOkv33042LKXEprom image;
  image.Assign(FullImage());
  for (auto _ : state) {
    TSchemeForm form(Context());
    form.Init(0, image);
    benchmark::DoNotOptimize(form.SelectedAdapters);
  }
}
BENCHMARK(BM_InitWithRebuildTree)->Unit(benchmark::kMillisecond);

void BM_SelectAllAdapters(benchmark::State& state) {
  TOkv33042LKXEprom image;
  image.Assign(FullImage());
  TSchemeForm form(Context());
  form.Init(-1, image);
  TSchemeTreeModel* model = form.TreeModel;
  QItemSelection all;
  QItemSelection none;
  std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
    for (int r = 0; r < model->rowCount(parent); ++r) {
      const QModelIndex index = model->index(r, 0, parent);
      if (model->Node(index)->Is(SchemeNodeKind::Adapter))
        all.select(index, index.siblingAtColumn(kSchemeTreeColumns - 1));
      walk(index);
    }
  };
  walk(QModelIndex());
  const QModelIndex first = model->index(0, 0);
  none.select(first, first.siblingAtColumn(kSchemeTreeColumns - 1));
  QItemSelectionModel* selection = form.AdapterTreeView1->selectionModel();
  for (auto _ : state) {
    selection->select(all, QItemSelectionModel::ClearAndSelect);
    state.PauseTiming();
    selection->select(none, QItemSelectionModel::ClearAndSelect);
    state.ResumeTiming();
  }
  state.counters["selected"] = static_cast<double>(all.indexes().size() / kSchemeTreeColumns);
}
BENCHMARK(BM_SelectAllAdapters)->Unit(benchmark::kMillisecond);

void BM_FillEachAdapterPage(benchmark::State& state) {
  TOkv33042LKXEprom image;
  image.Assign(FullImage());
  TSchemeForm form(Context());
  form.Init(0, image);
  const int count = static_cast<int>(image.Adapters.size());
  for (auto _ : state)
    for (int n = 0; n < count; ++n) form.FillAdapterPage(n);
  state.counters["pages"] = count;
}
BENCHMARK(BM_FillEachAdapterPage)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
