// The configuration edition on a base of 1023 adapters: the change list
// between the stored and the current image, and its apply to a suite device
// in an SQLite database (one transaction).
#include <benchmark/benchmark.h>

#include <filesystem>

#include "suite/sqlite/suite_edition_fixture.h"

namespace {

using namespace suite_fixture;
using namespace edition_fixture;

constexpr int kAdapters = 1023;

// Arg 0, a day's edit: 3 adapters removed, 20 replaced by another type, 10
// with another choice of parameters, 3 added at the end, comments on 50.
// Arg 1: the choice of parameters changed in every adapter.
void EditCurrent(TOkv33042LKX& Current, int Kind) {
  TOkv33042LKXEprom& e = *Current.Eprom();
  const auto toggle = [&](int i) {
    if (auto* a = dynamic_cast<TParametersAdapter*>(e.GetAdapter(i)); a && a->ParamCount > 0)
      a->Parameters[0].Selected = a->Parameters[0].Selected ? 0 : 1;
  };
  if (Kind == 1) {
    for (int i = 0; i < e.AdapterCount; ++i) toggle(i);
    return;
  }
  for (int i = 7; i < e.AdapterCount; i += 100) toggle(i);
  for (int i = 25; i < e.AdapterCount; i += 50)
    if (e.GetAdapter(i)->TypeCode() != 114) e.Adapters[static_cast<size_t>(i)] = MakeAdapter(e, 114, 200);
  for (int i = 3; i < e.AdapterCount; i += 20) e.SetAdapterComment(i, "Узел " + std::to_string(i));
  for (int at : {700, 500, 300}) e.Adapters.erase(e.Adapters.begin() + at);
  for (int k = 0; k < 3; ++k) e.Adapters.push_back(MakeAdapter(e, 27, 60 + k));
  PutAllInBase0(Current);
}

struct TBase {
  TTempDir Dir;
  std::string Path;
  TSuiteId DeviceId = 0;
  TOkv33042LKX Stored;
};

TBase& Base() {
  static TBase* base = [] {
    auto* b = new TBase;
    b->Path = MakeDatabase(b->Dir);
    b->Stored.ParseImage(ImageWithBase(kAdapters, 0, 1), 0);
    auto session = Login(b->Path);
    b->DeviceId = CreateDevice(*session, b->Stored, "Регистратор")->Id();
    return b;
  }();
  return *base;
}

void BM_BuildChangeList1023(benchmark::State& state) {
  TBase& b = Base();
  TOkv33042LKX current;
  std::string text;
  b.Stored.BuildImage(text);
  current.ParseImage(text, 0);
  EditCurrent(current, static_cast<int>(state.range(0)));
  std::vector<TEditionGroup> groups;
  for (int i = 0; i < kAdapters; ++i) groups.push_back({"g" + std::to_string(i), i + 1});
  size_t rows = 0;
  for (auto _ : state) {
    TChangeList c = BuildChangeList(*current.Eprom(), *b.Stored.Eprom(), 0, groups, false);
    rows = c.AddList.size() + c.DeleteList.size() + c.ReplacedCurrent.size() + static_cast<size_t>(c.ChangedList.Count());
    benchmark::DoNotOptimize(c);
  }
  state.counters["changes"] = static_cast<double>(rows);
}
BENCHMARK(BM_BuildChangeList1023)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Argument 2: 1 with the suite's measures interface, 0 one measure at a time.
void BM_ApplyEdition1023(benchmark::State& state) {
  TBase& b = Base();
  TOkv33042LKX current;
  std::string text;
  b.Stored.BuildImage(text);
  current.ParseImage(text, 0);
  EditCurrent(current, static_cast<int>(state.range(0)));
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string copy = b.Dir / ("copy" + std::to_string(n++) + ".db");
    std::filesystem::copy_file(b.Path, copy);
    auto session = Login(copy, state.range(1) != 0);
    auto s = ReadEdition(*session, b.DeviceId, current);
    TEditionApplyInput in = InputOf(*session, *s, current);
    in.Choices.Comments = TEditionComments::IntoTexts;
    state.ResumeTiming();
    const TEditionApplyResult r = ApplyEditionChanges(in);
    state.PauseTiming();
    if (!r.Done) state.SkipWithError(r.Message.c_str());
    session.reset();
    std::filesystem::remove(copy);
    std::filesystem::remove(copy + "-wal");
    std::filesystem::remove(copy + "-shm");
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ApplyEdition1023)
    ->Args({0, 1})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
