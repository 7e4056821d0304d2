// The neighbour search over a simulated radio network behind the simulated
// LKX controller: passes by depth, the variant limit, ancestors, the order of
// candidates with and without a topology, failed trials leaving no trace, and
// the search area of a topology.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/config_sim_bench.h"
#include "service/ztk_explorer.h"
#include "service/ztk_fixture.h"
#include "sim/sim_radio_network.h"

namespace {

using namespace ztktest;

class TQuietBar : public TZTKProgress {
 public:
  void Show(int, TOkv33042LKX*) override { ++Shows; }
  void SetMax(int M) override { Max = M; }
  void SetPosition(int P) override { Position = P; }
  void StepIt() override {}
  void Hide() override {}
  bool Aborted() const override { return false; }
  int Shows = 0, Max = 0, Position = 0;
};

struct TSearchBench : configtest::TConfigBench {
  TSearchBench() : net(std::make_shared<sim::TSimRadioNetwork>(sim::TSimModemType::ZTK4)) {
    sim::RegisterRadioNetwork(sim, net);
    explorer.Progress = &bar;
    explorer.ShowMessage = [this](const std::string& t) { messages.push_back(t); };
    // 1 hears 3, 3 hears 4 and 5, 2 hears 6; 1 and 2 are roots.
    for (int m = 1; m <= 6; ++m) net->AddModem(m, m <= 2);
    for (auto [a, b] : {std::pair{1, 3}, {3, 4}, {3, 5}, {2, 6}}) net->Link(a, b);
  }
  // Routes read: 1-3 and the guesses 1-4 and 1-5.
  void Load(const std::vector<std::vector<int>>& paths) {
    for (size_t r = 0; r < paths.size(); ++r) AddVariant(*device.Eprom(), static_cast<int>(r), {Ztk4RouteFrame(paths[r])});
    explorer.LoadFromRoutes();
  }
  std::string Tree() {
    std::string out;
    for (const TZTKNode* n = explorer.Tree.GetFirst(); n != nullptr; n = explorer.Tree.GetNext(n))
      out += (out.empty() ? "" : " ") + std::string(static_cast<size_t>(n->Level()), '.') + n->Text;
    return out;
  }
  // The paths tried, as their modem lists ("1-3-4").
  std::vector<std::string> Tried() {
    std::vector<std::string> out;
    for (const auto& ex : net->Exchanges()) {
      const std::string& f = ex.Frame;
      std::string path;
      for (size_t k = 0; k < static_cast<uint8_t>(f[9]); ++k)
        path += (k ? "-" : "") + std::to_string(static_cast<uint8_t>(f[10 + 2 * k]) | static_cast<uint8_t>(f[11 + 2 * k]) << 8);
      out.push_back(path);
    }
    return out;
  }

  std::shared_ptr<sim::TSimRadioNetwork> net;
  TZTKExplorer explorer{&device};
  TQuietBar bar;
  std::vector<std::string> messages;
};

using V = std::vector<std::string>;

TEST(ZtkSearch, PassesByDepthFindNewPathsAndDropFailedTrials) {
  TSearchBench b;
  b.Load({{1, 3}, {1, 4}, {1, 5}});
  b.explorer.SearchFromNode(b.explorer.Tree.Root(0));
  // Depth 0: every candidate is a child of 1 already; depth 2 tries each under the others.
  EXPECT_EQ(b.Tried(), (V{"1-4-3", "1-5-3", "1-3-4", "1-5-4", "1-3-5", "1-4-5"}));
  EXPECT_EQ(b.Tree(), "1 .3 ..4 ..5 .4 .5");
  EXPECT_EQ(b.explorer.Routes.VariantCount("4", -1), 2);
  EXPECT_EQ(b.explorer.Routes.Route(b.explorer.Routes.IndexOf("4"))->Variants[1].Path, "010003000400");
  const TZTKNode* found = b.explorer.Tree.Root(0)->Child(0)->Child(0);
  EXPECT_EQ(found->ImageIndex, kZTKImageFound);
  EXPECT_EQ(found->Data->Origin, -1);
  EXPECT_EQ(b.bar.Max, 3);
}

TEST(ZtkSearch, DepthZeroLimitAndAncestors) {
  {
    TSearchBench b;
    b.Load({{1, 3}, {1, 4}});
    b.explorer.Settings.MaxDepth = 0;
    b.explorer.SearchFromNode(b.explorer.Tree.Root(0));
    EXPECT_TRUE(b.Tried().empty());
  }
  {
    TSearchBench b;
    b.Load({{1, 3}, {1, 4}});
    b.explorer.Settings.LimitVariants = true;
    b.explorer.Settings.VariantLimit = 1;
    b.explorer.SearchFromNode(b.explorer.Tree.Root(0));
    EXPECT_TRUE(b.Tried().empty()) << "every candidate already has one good variant";
  }
  {
    // From 3 (level 1): 3 itself is no candidate; 4 is tried below it.
    TSearchBench b;
    b.Load({{1, 3}, {1, 4}});
    b.explorer.SearchFromNode(b.explorer.Tree.Root(0)->Child(0));
    EXPECT_EQ(b.Tried(), V{"1-3-4"});
  }
}

TEST(ZtkSearch, OneModemNotYetKnownCreatesItsEntry) {
  TSearchBench b;
  b.Load({{1, 3}});
  EXPECT_EQ(b.explorer.Routes.IndexOf("5"), -1);
  b.explorer.SearchOne(5, b.explorer.Tree.Root(0)->Child(0));
  EXPECT_EQ(b.Tried(), V{"1-3-5"});
  ASSERT_NE(b.explorer.Routes.IndexOf("5"), -1);
  EXPECT_EQ(b.explorer.Routes.Route(b.explorer.Routes.IndexOf("5"))->Variants[0].Path, "010003000500");
  // Its entry has no route of the image: the label says so, not "0".
  EXPECT_EQ(b.explorer.RouteLabel(b.explorer.Tree.Root(0)->Child(0)->Child(0)), "нет (вариант 1)");
  EXPECT_EQ(b.explorer.RouteLabel(b.explorer.Tree.Root(0)->Child(0)), "1 вариант 1");
  b.explorer.Settings.LimitVariants = true;
  b.explorer.Settings.VariantLimit = 1;
  b.explorer.SearchOne(5, nullptr);
  EXPECT_EQ(b.messages, V{"Уже есть 1 вариант[ов]"});
}

TEST(ZtkSearch, AModemThatCannotBeReachedIsSaid) {
  TSearchBench b;
  b.Load({{1, 3}});
  b.explorer.SearchOne(7, b.explorer.Tree.Root(0)->Child(0));
  EXPECT_EQ(b.Tried(), V{"1-3-7"});
  EXPECT_EQ(b.messages, V{"Модем 7 не найден: ни один из проверенных путей к нему не ответил"});
  EXPECT_EQ(b.Tree(), "1 .3");
}

TEST(ZtkSearch, AdapterFailureDeletesTheTrialLikeAFailedOne) {
  TSearchBench b;
  b.Load({{1, 3}, {1, 4}});
  TOkv33042LKXEprom& e = *b.device.Eprom();
  e.Adapters.push_back(CreateAdapterOfType(1, &e));
  e.GetSeriesAdapter(0)->Route = 1;  // modem 4's route
  e.GetSeriesAdapter(0)->NetAddr = 9;
  b.net->SetAdapterAnswers(9, false);
  b.explorer.Settings.TestAdapter = true;
  b.explorer.SearchFromNode(b.explorer.Tree.Root(0)->Child(0));
  EXPECT_EQ(b.Tried(), V{"1-3-4"});
  EXPECT_EQ(b.Tree(), "1 .3 .4");
}

TEST(ZtkSearch, TopologyAreaAndNearestFirst) {
  TSearchBench b;
  b.Load({{1, 3}, {1, 4}, {1, 5}});
  // Controller 1 at (0,0); 3 at (1,0), 5 at (2,0), 4 at (3,2) in a 5 x 3 grid.
  TZTKTopology& t = b.explorer.Topology;
  t.Resize(5, 3);
  t.Loaded = true;
  t.ControllerCol = 0;
  t.ControllerRow = 0;
  t.ControllerName = "1";
  const auto place = [&](const std::string& name, int c, int r) {
    const int k = b.explorer.Routes.IndexOf(name);
    b.explorer.Routes.Route(k)->Col = c;
    b.explorer.Routes.Route(k)->Row = r;
    t.Cell(c, r)->Text = name;
    t.Cell(c, r)->Entry = k;
  };
  place("3", 1, 0);
  place("5", 2, 0);
  place("4", 3, 2);
  t.Cell(0, 0)->Text = "[1]";
  b.explorer.ComputeDistances();
  // Two columns right of the controller: columns 0..3, rows 0..1 (near: both sides, not past row 2).
  b.explorer.RestrictSearchArea(b.explorer.Routes.IndexOf("5"));
  for (const char* name : {"3", "5"}) EXPECT_TRUE(b.explorer.InSearchArea(b.explorer.Routes.IndexOf(name))) << name;
  EXPECT_FALSE(b.explorer.InSearchArea(b.explorer.Routes.IndexOf("4")));
  // At the grid's edge: 4 at column 3 of 5, row 2 of 3 stops at the last row.
  b.explorer.RestrictSearchArea(b.explorer.Routes.IndexOf("4"));
  EXPECT_TRUE(b.explorer.InSearchArea(b.explorer.Routes.IndexOf("4")));
  EXPECT_TRUE(b.explorer.InSearchArea(b.explorer.Routes.IndexOf("5")));
  b.explorer.CollectZTK(b.explorer.Tree.Root(0));
  EXPECT_EQ(b.explorer.Candidates(), (V{"3", "4", "5"})) << "tree order";
  b.explorer.SearchFromNode(b.explorer.Tree.Root(0));
  // Nearest first: 3 (only 5 lies in its area), 5, then 4 under the parent nearest to it first.
  EXPECT_EQ(b.Tried(), (V{"1-5-3", "1-3-5", "1-5-4", "1-3-4"}));
}

}  // namespace

namespace {

TEST(ZtkSearch, ARootIsNeverSoughtBelowItself) {
  TSearchBench b;
  b.Load({{1, 3}});
  // The topology also places the root modem 1 (the controller cell is another).
  TZTKTopology& t = b.explorer.Topology;
  t.Resize(3, 1);
  t.Loaded = true;
  t.ControllerCol = 0;
  t.ControllerRow = 0;
  t.ControllerName = "0";
  t.Cell(1, 0)->Text = "1";
  t.Cell(2, 0)->Text = "3";
  b.explorer.PlaceTopologyNames();
  b.explorer.SearchFromNode(b.explorer.Tree.Root(0));
  for (const std::string& path : b.Tried()) EXPECT_NE(path.substr(path.size() - 2), "-1") << path;
  EXPECT_EQ(b.Tree(), "1 .3");
}

}  // namespace
