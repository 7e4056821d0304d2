// The scheme editor on the largest configuration: 1023 adapters and 1023
// routes. Opening it (the copy and the tree), selecting all 1023 adapters at
// once, and filling the adapter page for each of them in turn; the tree's
// rebuild alone as the core does it. The list operations as the user runs
// them in the window: sorting by connection, deleting 500 selected adapters,
// and retyping or changing the speed of all 1023 selected at once, each with
// the rebuild or refill that follows; the core's sort and deletion alone.
// Runs offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTreeView>

#include <functional>
#include <memory>
#include <random>

#include "adapters/series_adapter.h"
#include "app/app_context.h"
#include "app/app_test_support.h"
#include "editions/lkx_image_generator.h"
#include "scheme/adapter_ops.h"
#include "scheme/scheme_tree.h"
#include "scheme/ui/scheme_form.h"
#include "scheme/ui/scheme_operations.h"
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
  static const apptest::TTempDir dir;
  static TAppContext context(dir.File("key"));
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

// The editor on a fresh copy of the full image, its operations installed.
struct TEditor {
  TOkv33042LKXEprom Image;
  std::unique_ptr<TSchemeForm> Form;
  TSchemeOperations* Ops = nullptr;
  // Speed >= 0: every adapter gets this speed (one speed offers the list for all).
  explicit TEditor(int Speed = -1) {
    Image.Assign(FullImage());
    if (Speed >= 0)
      for (int n = 0; n < static_cast<int>(Image.Adapters.size()); ++n) Image.GetSeriesAdapter(n)->Speed = static_cast<uint8_t>(Speed);
    Form = std::make_unique<TSchemeForm>(Context());
    Form->Beep = [] {};
    Ops = new TSchemeOperations(*Form);
    Ops->Confirm = [](const QString&) { return true; };
    Form->Init(0, Image);
  }
  // Selects the first Count adapters of the tree in one change.
  void Select(int Count) {
    TSchemeTreeModel* model = Form->TreeModel;
    QItemSelection selection;
    int taken = 0;
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
      for (int r = 0; r < model->rowCount(parent) && taken < Count; ++r) {
        const QModelIndex index = model->index(r, 0, parent);
        if (model->Node(index)->Is(SchemeNodeKind::Adapter)) {
          selection.select(index, index.siblingAtColumn(kSchemeTreeColumns - 1));
          ++taken;
        }
        walk(index);
      }
    };
    walk(QModelIndex());
    Form->AdapterTreeView1->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
  }
};

void BM_SortAdaptersInWindow(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    TEditor editor;
    state.ResumeTiming();
    editor.Ops->SortAdaptersButtonClick();
    benchmark::DoNotOptimize(editor.Form->CurrentAdapter);
    state.PauseTiming();
    editor.Form.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SortAdaptersInWindow)->Unit(benchmark::kMillisecond);

void BM_Delete500InWindow(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    TEditor editor;
    editor.Select(500);
    state.ResumeTiming();
    editor.Ops->DelActionExecute();
    benchmark::DoNotOptimize(editor.Form->CurrentAdapter);
    state.PauseTiming();
    if (editor.Form->WorkImage->Adapters.size() != 523) state.SkipWithError("not 500 deleted");
    editor.Form.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Delete500InWindow)->Unit(benchmark::kMillisecond);

// Retyping all 1023 selected: between two types of one link-settings group, so
// each keeps its place and the page is refilled (no rebuild).
void BM_Retype1023Selected(benchmark::State& state) {
  TEditor editor;
  editor.Select(1023);
  int code = 4;
  for (auto _ : state) {
    editor.Ops->TypeComboBoxChange(code);
    code = code == 4 ? 3 : 4;
  }
  state.counters["selected"] = static_cast<double>(editor.Form->SelectedAdapters.size());
}
BENCHMARK(BM_Retype1023Selected)->Unit(benchmark::kMillisecond);

void BM_SpeedChange1023Selected(benchmark::State& state) {
  TEditor editor(3);
  editor.Select(1023);
  QComboBox* speed = editor.Form->SpeedComboBox;
  int entry = 4;
  for (auto _ : state) {
    speed->setCurrentIndex(entry);
    entry = entry == 4 ? 5 : 4;
  }
  state.counters["selected"] = static_cast<double>(editor.Form->SelectedAdapters.size());
  if (!speed->isEnabled()) state.SkipWithError("the speed list is not offered");
  if (editor.Form->WorkImage->GetSeriesAdapter(1022)->Speed != (entry == 4 ? 5 : 4))
    state.SkipWithError("the last adapter kept its speed");
}
BENCHMARK(BM_SpeedChange1023Selected)->Unit(benchmark::kMillisecond);

void BM_SortAdaptersCore(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    TOkv33042LKXEprom image;
    image.Assign(FullImage());
    TSchemeTree tree;
    tree.Rebuild(image);
    state.ResumeTiming();
    SortAdapters(image, tree, 0);
  }
}
BENCHMARK(BM_SortAdaptersCore)->Unit(benchmark::kMillisecond);

void BM_Delete500Core(benchmark::State& state) {
  std::vector<int> adapters;
  for (int i = 0; i < 1000; i += 2) adapters.push_back(i);
  for (auto _ : state) {
    state.PauseTiming();
    TOkv33042LKXEprom image;
    image.Assign(FullImage());
    state.ResumeTiming();
    DeleteSelection(image, adapters, {}, {});
  }
}
BENCHMARK(BM_Delete500Core)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
