// The scheme editor on the largest configuration: 1023 adapters and 1023
// routes. Opening it (the copy and the tree), selecting all 1023 adapters at
// once, and filling the adapter page for each of them in turn; the tree's
// rebuild alone as the core does it. The list operations as the user runs
// them in the window, shown, until it has answered (the posted rebuild and
// the repaint included): opening it, sorting by connection, deleting 500
// selected adapters, duplicating one 100 times, and retyping or changing the
// speed of all 1023 selected at once; the core's sort and deletion alone.
// The configuration report of the 1023 adapters, printed into a PDF file and
// drawn into the preview's pages.
//
// The window benchmarks run twice: /0 without accessibility, /1 with it
// active as a desktop with a screen reader's bus has it (every change of the
// shown tree then also goes to the accessibility bridge). Offscreen (the
// default platform) no bridge can be active and /1 says so; for it run the
// program on a display inside an accessibility bus: in a dbus-run-session
// with at-spi-bus-launcher started, QT_QPA_PLATFORM=xcb and
// QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1.
#include <benchmark/benchmark.h>

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeView>

#include <functional>
#include <memory>
#include <random>

#include "adapters/series_adapter.h"
#include "app/app_context.h"
#include "app/app_test_support.h"
#include "common/heap_reuse.h"
#include "editions/lkx_image_generator.h"
#include "scheme/adapter_ops.h"
#include "scheme/scheme_tree.h"
#include "scheme/ui/scheme_form.h"
#include "scheme/ui/report_form.h"
#include "scheme/ui/scheme_operations.h"
#include "scheme/ui/scheme_tree_model.h"
#include "offscreen_main.h"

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

// Until the window has done what the last operation posted, and painted it.
void Answered() {
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// What a screen reader does with each accessibility event the window raises:
// it asks the object (or the child) that changed for its name and state.
// Counted, so a benchmark shows how many events an operation raised.
long& AccessibilityEvents() {
  static long events = 0;
  return events;
}
// True while an operation is timed: only its events are counted.
bool& Counting() {
  static bool counting = false;
  return counting;
}
struct TCounted {
  TCounted() { Counting() = true; }
  ~TCounted() { Counting() = false; }
};
void ReadEvent(QAccessibleEvent* Event) {
  if (Counting()) ++AccessibilityEvents();
  if (QAccessibleInterface* object = Event->accessibleInterface()) {
    benchmark::DoNotOptimize(object->text(QAccessible::Name));
    benchmark::DoNotOptimize(object->state());
  }
}

// The window benchmarks' argument: 1 with accessibility active, each event
// read as a screen reader reads it. False (the benchmark says why) when it
// cannot be had here.
bool WithAccessibility(benchmark::State& State) {
  AccessibilityEvents() = 0;
  if (State.range(0) == 0) return true;
  QElapsedTimer waited;
  waited.start();
  // The bridge turns active once the accessibility bus has answered.
  while (!QAccessible::isActive() && waited.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 50);
  if (!QAccessible::isActive()) {
    State.SkipWithError("accessibility is not active here (see the head of this file)");
    return false;
  }
  static const bool reading = [] {
    QAccessible::installUpdateHandler(ReadEvent);
    return true;
  }();
  (void)reading;
  return true;
}

// The accessibility events per operation, as a counter of the benchmark.
void CountEvents(benchmark::State& State) {
  State.counters["a11y_events"] = benchmark::Counter(static_cast<double>(AccessibilityEvents()), benchmark::Counter::kAvgIterations);
}

// The editor on a fresh copy of the full image, its operations installed, shown.
struct TEditor {
  TOkv33042LKXEprom Image;
  std::unique_ptr<TSchemeForm> Form;
  TSchemeOperations* Ops = nullptr;
  // Speed >= 0: every adapter gets this speed (one speed offers the list for
  // all); Free: places left free at the end of the list.
  explicit TEditor(int Speed = -1, int Free = 0) {
    Image.Assign(FullImage());
    if (Speed >= 0)
      for (int n = 0; n < static_cast<int>(Image.Adapters.size()); ++n) Image.GetSeriesAdapter(n)->Speed = static_cast<uint8_t>(Speed);
    if (Free > 0) {
      Image.Adapters.resize(Image.Adapters.size() - static_cast<size_t>(Free));
      Image.AdapterCount = static_cast<int>(Image.Adapters.size());
    }
    Form = std::make_unique<TSchemeForm>(Context());
    Form->Beep = [] {};
    Ops = new TSchemeOperations(*Form);
    Ops->Confirm = [](const QString&) { return true; };
    Form->Init(0, Image);
    Form->show();
    Answered();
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

void BM_OpenEditorShown(benchmark::State& state) {
  if (!WithAccessibility(state)) return;
  TOkv33042LKXEprom image;
  image.Assign(FullImage());
  for (auto _ : state) {
    auto form = std::make_unique<TSchemeForm>(Context());
    {
      TCounted counted;
      form->Init(0, image);
      form->show();
      Answered();
    }
    state.PauseTiming();
    form.reset();
    Answered();
    state.ResumeTiming();
  }
  CountEvents(state);
}
BENCHMARK(BM_OpenEditorShown)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SortAdaptersInWindow(benchmark::State& state) {
  if (!WithAccessibility(state)) return;
  for (auto _ : state) {
    state.PauseTiming();
    TEditor editor;
    state.ResumeTiming();
    {
      TCounted counted;
      editor.Ops->SortAdaptersButtonClick();
      Answered();
    }
    benchmark::DoNotOptimize(editor.Form->CurrentAdapter);
    state.PauseTiming();
    editor.Form.reset();
    state.ResumeTiming();
  }
  CountEvents(state);
}
BENCHMARK(BM_SortAdaptersInWindow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Delete500InWindow(benchmark::State& state) {
  if (!WithAccessibility(state)) return;
  for (auto _ : state) {
    state.PauseTiming();
    TEditor editor;
    editor.Select(500);
    Answered();
    state.ResumeTiming();
    {
      TCounted counted;
      editor.Ops->DelActionExecute();
      Answered();
    }
    benchmark::DoNotOptimize(editor.Form->CurrentAdapter);
    state.PauseTiming();
    if (editor.Form->WorkImage->Adapters.size() != 523) state.SkipWithError("not 500 deleted");
    editor.Form.reset();
    state.ResumeTiming();
  }
  CountEvents(state);
}
BENCHMARK(BM_Delete500InWindow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// "Копировать прибор" with a quantity of 100, on a list with room for them.
void BM_Duplicate100InWindow(benchmark::State& state) {
  if (!WithAccessibility(state)) return;
  for (auto _ : state) {
    state.PauseTiming();
    TEditor editor(-1, 100);
    editor.Ops->RunCloneDialog = [](TCloneAdaptForm& Dialog) {
      Dialog.CountSpinEdit->setValue(100);
      return true;
    };
    state.ResumeTiming();
    {
      TCounted counted;
      editor.Ops->CloneButtonClick();
      Answered();
    }
    state.PauseTiming();
    if (editor.Form->WorkImage->Adapters.size() != 1023) state.SkipWithError("not 100 copies");
    editor.Form.reset();
    state.ResumeTiming();
  }
  CountEvents(state);
}
BENCHMARK(BM_Duplicate100InWindow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Retyping all 1023 selected: between two types of one link-settings group, so
// each keeps its place and the page is refilled.
void BM_Retype1023Selected(benchmark::State& state) {
  if (!WithAccessibility(state)) return;
  TEditor editor;
  editor.Select(1023);
  Answered();
  int code = 4;
  for (auto _ : state) {
    {
      TCounted counted;
      editor.Ops->TypeComboBoxChange(code);
      Answered();
    }
    code = code == 4 ? 3 : 4;
  }
  state.counters["selected"] = static_cast<double>(editor.Form->SelectedAdapters.size());
  if (editor.Form->SelectedAdapters.size() != 1023) state.SkipWithError("the selection was lost");
  CountEvents(state);
}
BENCHMARK(BM_Retype1023Selected)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SpeedChange1023Selected(benchmark::State& state) {
  if (!WithAccessibility(state)) return;
  TEditor editor(3);
  editor.Select(1023);
  Answered();
  QComboBox* speed = editor.Form->SpeedComboBox;
  int entry = 4;
  for (auto _ : state) {
    {
      TCounted counted;
      speed->setCurrentIndex(entry);
      Answered();
    }
    entry = entry == 4 ? 5 : 4;
  }
  state.counters["selected"] = static_cast<double>(editor.Form->SelectedAdapters.size());
  if (!speed->isEnabled()) state.SkipWithError("the speed list is not offered");
  if (editor.Form->WorkImage->GetSeriesAdapter(1022)->Speed != (entry == 4 ? 5 : 4))
    state.SkipWithError("the last adapter kept its speed");
  CountEvents(state);
}
BENCHMARK(BM_SpeedChange1023Selected)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The settings with every part of the report chosen.
TAppContext& ReportContext() {
  TAppContext& context = Context();
  context.AppConfig.PrintScheme = true;
  context.AppConfig.PrintBaseConfig = true;
  context.AppConfig.PrintDBParams = true;
  return context;
}

// The configuration report of all 1023 adapters printed into a PDF file: its
// pages laid out with each adapter's block kept on one page. The image is
// made once for every benchmark, not timed here.
void BM_Report1023Adapters(benchmark::State& state) {
  const TOkv33042LKXEprom& image = FullImage();
  for (auto _ : state) {
    TReportForm report(ReportContext(), image);
    QPrinter printer;
    TReportForm::PreparePrinter(printer);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QStringLiteral("/tmp/td-scheme-bench-report.pdf"));
    report.Print(printer);
    state.counters["pages"] = static_cast<double>(report.AdapterBlockPages().back().second);
  }
}
BENCHMARK(BM_Report1023Adapters)->Unit(benchmark::kMillisecond);

// The same report drawn for the preview window: laid out and drawn into the
// pages it shows, as its page widget asks for them.
void BM_Preview1023Adapters(benchmark::State& state) {
  const TOkv33042LKXEprom& image = FullImage();
  for (auto _ : state) {
    TReportForm report(ReportContext(), image);
    QPrinter printer;
    TReportForm::PreparePrinter(printer);
    QPrintPreviewWidget preview(&printer);
    QObject::connect(&preview, &QPrintPreviewWidget::paintRequested, [&report](QPrinter* P) { report.Print(*P); });
    preview.updatePreview();
    state.counters["pages"] = preview.pageCount();
  }
}
BENCHMARK(BM_Preview1023Adapters)->Unit(benchmark::kMillisecond);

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
  // The heap as the program keeps it.
  KeepFreedMemoryForReuse();
  return RunOffscreenBenchmarks(argc, argv);
}
