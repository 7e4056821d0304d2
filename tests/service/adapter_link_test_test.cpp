// The adapter link test: where adapters and routes hang in the tree, the node
// texts, the test record's place in the image, and passes against the
// simulated LKX controller (route rules, the results that stop a run, cyclic
// runs, the test configuration).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/config_sim_bench.h"
#include "controller/device.h"
#include "service/adapter_link_test.h"

namespace {

using configtest::TConfigBench;

TOkv33042SeriesAdapter& AddAdapter(TOkv33042LKEprom& e, int Channel, int Gateway, int Route) {
  e.Adapters.push_back(CreateAdapterOfType(1, &e));
  auto& a = *e.GetSeriesAdapter(static_cast<int>(e.Adapters.size()) - 1);
  a.Channel = static_cast<uint8_t>(Channel);
  a.GatewayAddress = Gateway;
  a.Route = Route;
  return a;
}

void AddRoutes(TOkv33042LKEprom& e, std::initializer_list<int> Channels) {
  e.Routes = std::make_unique<TOkvRoutes>(kLKXAdapterListAddress, true);
  for (int channel : Channels) {
    const int r = e.Routes->AddRoute();
    e.Routes->Routes[static_cast<size_t>(r)].Variants[0].Channel = channel;
  }
}

// "name[children]" of the whole tree, depth first.
std::string Shape(const std::vector<std::unique_ptr<TTestNode>>& Nodes, const TOkv33042LKEprom& e) {
  std::string text;
  for (const auto& n : Nodes) {
    if (!text.empty()) text += ",";
    text += TestNodeText(*n, 0, &e);
    if (n->Data.Kind == kTestAdapter) text += "#" + std::to_string(n->Data.Index);
    if (!n->Children.empty()) text += "[" + Shape(n->Children, e) + "]";
  }
  return text;
}

TEST(AdapterLinkTree, GatewaysSortedAheadRoutesAndMissingRoutesAtTheTop) {
  TOkv33042LKXEprom e;
  e.ClearAdapters();
  AddRoutes(e, {7, 1});
  AddAdapter(e, 7, 3, -1);  // 0: main channel, gateway 3
  AddAdapter(e, 7, 1, -1);  // 1: gateway 1 goes before 3
  AddAdapter(e, 7, 0, 0);   // 2: on route 1 of the main channel
  AddAdapter(e, 4, 0, 9);   // 3: a route the image does not have
  AddAdapter(e, 4, 0, -1);  // 4: channel codes 3..5 hang on channel 1
  AddAdapter(e, 6, 2, -1);  // 5
  TTestTree tree;
  TSavedChecks checks;
  BuildTestTree(tree, checks, e);
  const std::string name = e.GetSeriesAdapter(0)->Caption();
  EXPECT_EQ(Shape(tree.Top, e),
            "Канал 1[" + name + "#4],Канал 2[Маршрут 2],Канал 3,"
            "Основной канал[Шлюз 1[" + name + "#1],Шлюз 3[" + name + "#0],Маршрут 1[" + name + "#2]],"
            "Дополнительный канал[Шлюз 2[" + name + "#5]]," + name + "#3");
  EXPECT_EQ(checks.Routes.size(), 2u);
  EXPECT_EQ(checks.Adapters.size(), 6u);
  EXPECT_TRUE(tree.Top[3]->Expanded);
}

TEST(AdapterLinkTree, CheckMarksSurviveRebuildsAndFollowTheCounts) {
  TOkv33042LKXEprom e;
  e.ClearAdapters();
  AddRoutes(e, {7});
  for (int i = 0; i < 3; ++i) AddAdapter(e, 7, 0, i == 0 ? 0 : -1);
  TConfigBench b;  // a context for the core
  TAdTestCore core(b.context, [] { return int64_t{0}; });
  BuildTestTree(core.Tree, core.Checks, e);
  TTestNode& route = *core.Tree.Top[3]->Children[0];
  core.NodeChecked(route, true);  // a route passes its mark to its adapters
  EXPECT_TRUE(route.Children[0]->Checked);
  EXPECT_EQ(core.Checks.Routes, std::vector<bool>({true}));
  EXPECT_EQ(core.Checks.Adapters, std::vector<bool>({true, false, false}));
  // A double click on a node hung on a channel root toggles it alone.
  TTestNode& adapter1 = *core.Tree.Top[3]->Children[1];
  EXPECT_TRUE(core.NodeDoubleClicked(adapter1));
  EXPECT_FALSE(core.NodeDoubleClicked(*route.Children[0])) << "below a route: nothing";
  e.Adapters.pop_back();
  BuildTestTree(core.Tree, core.Checks, e);
  EXPECT_EQ(core.Checks.Adapters, std::vector<bool>({true, true}));
  EXPECT_TRUE(core.Tree.Top[3]->Children[0]->Checked);
  EXPECT_TRUE(core.Tree.Top[3]->Children[1]->Checked);
  // "Снять все метки" leaves childless top-level nodes alone and records the rest.
  core.SetAll(false);
  EXPECT_EQ(core.Checks.Adapters, std::vector<bool>({false, false}));
}

TTestNode Node(const TTestNodeData& Data) {
  TTestNode node;
  node.Data = Data;
  return node;
}

TEST(AdapterLinkTree, NodeTexts) {
  TOkv33042LKXEprom e;
  e.ClearAdapters();
  TOkv33042SeriesAdapter& a = AddAdapter(e, 7, 0, -1);
  a.Speed = 5;
  a.Timeout = 20;
  a.Retries = 2;
  TTestNode adapter = Node({.Kind = kTestAdapter, .Index = 0, .Polls = 1, .Duration = 1234});
  EXPECT_EQ(TestNodeText(adapter, 1, &e), "1");
  EXPECT_EQ(TestNodeText(adapter, 2, &e), "0/1 (1.23)");
  EXPECT_EQ(TestNodeText(adapter, 3, &e), "Скорость: 9600, таймаут: 1000, повторы: 2, без коррекции");
  adapter.Data.Polls = 2;
  adapter.Data.Errors = 1;
  adapter.Data.Duration = 20050;
  EXPECT_EQ(TestNodeText(adapter, 2, &e), "1/2 (20.05)");
  TTestNode route = Node({.Kind = kTestRoute, .Index = 4, .Polls = 3, .Duration = 7, .Variant = 1, .Frame = 0});
  EXPECT_EQ(TestNodeText(route, 0, &e), "Маршрут 5");
  EXPECT_EQ(TestNodeText(route, 2, &e), "0/3 (0.00) V:2 F:1");
  // The route's description, of many lines with two variants, takes one line of its row.
  AddRoutes(e, {7, 1, 7, 6, 0});
  e.Routes->Routes[4].Variants.push_back(e.Routes->Routes[4].Variants[0]);
  const std::string description = TestNodeText(route, 3, &e);
  EXPECT_EQ(description.find_first_of("\r\n"), std::string::npos) << description;
  EXPECT_EQ(description.rfind("Вариант 1: ", 0), 0u) << description;
  EXPECT_NE(description.find(" Вариант 2: "), std::string::npos) << description;
  EXPECT_EQ(description.find("  "), std::string::npos) << description;
  TTestNode gateway = Node({.Kind = kTestGateway, .Index = 12});
  EXPECT_EQ(TestNodeText(gateway, 0, &e), "Шлюз 12");
  EXPECT_EQ(TestNodeImage(gateway, &e), 11);
  route.Data.Failed = true;
  EXPECT_EQ(TestNodeImage(route, &e), 14);
  EXPECT_EQ(ElapsedText(83456), "01:23.4");
}

TEST(AdapterLinkTree, TestRecordPlace) {
  EXPECT_EQ(TestRecordOffset(kLKAdapterListAddress, 2), 1664);  // character 1665 counted from 1
  EXPECT_EQ(TestRecordOffset(kLKXAdapterListAddress, 2), 3200);
}

// A core over the simulated controller with two adapters of one route and one without.
struct TLinkBench : TConfigBench {
  TLinkBench() {
    TOkv33042LKXEprom& e = *device.Eprom();
    configtest::FillCleanImage(e);
    e.ClearAdapters();
    AddRoutes(e, {7, 7});
    AddAdapter(e, 7, 0, 0);   // 0 on route 1
    AddAdapter(e, 7, 0, 1);   // 1 on route 2
    AddAdapter(e, 7, 0, -1);  // 2 on the channel
    for (int a = 0; a < 3; ++a) Answer(a);
    {
      std::lock_guard lock(controller.LKX->Mutex);
      controller.LKX->RouteAnswer = std::string(3, '\0');  // every route opens
    }
    core.ShowElapsed = [](const std::string&) {};
    core.PostNextPass = [this] { ++posts; };
    core.CloseWindow = [this] { ++closes; };
    EXPECT_TRUE(core.Init());
    EXPECT_TRUE(core.TestControlsEnabled);
  }
  void Answer(int Adapter) {
    std::lock_guard lock(controller.LKX->Mutex);
    controller.LKX->PollAnswers[Adapter] = std::string(2, '\0');  // a length byte, then the adapter's status
  }
  TTestNode& Route(int R) { return *core.Tree.Top[3]->Children[static_cast<size_t>(R)]; }
  TTestNode& Adapter(int A) {
    TTestNode* found = nullptr;
    core.Tree.ForEach([&](TTestNode& n) {
      if (n.Data.Kind == kTestAdapter && n.Data.Index == A) found = &n;
    });
    return *found;
  }
  // The commands "25", "2A", "2C" as the simulator got them, in order, each with its first parameter byte.
  std::vector<std::string> Sent() {
    std::lock_guard lock(controller.LKX->Mutex);
    std::vector<std::string> sent;
    for (const std::string& c : controller.LKX->Commands) sent.push_back(c.substr(0, 4));
    return sent;
  }
  int64_t now = 0;
  TAdTestCore core{context, [this] { return now += 1000; }};
  int posts = 0;
  int closes = 0;
};

TEST(AdapterLinkPass, AnUncheckedRouteKeepsItsAdaptersOneFailingToOpenSkipsThem) {
  TLinkBench b;
  {
    std::lock_guard lock(b.controller.LKX->Mutex);
    b.controller.LKX->RouteAnswers[1] = std::string("\x01\x02\x00", 3);  // route 2 stops at frame 2, variant 0
    b.controller.LKX->RouteAnswers[0] = std::string("\x00\x05\x02", 3);  // opened at frame 5, variant 2
  }
  b.core.NodeChecked(b.Route(0), true);
  b.core.NodeChecked(b.Route(1), true);
  b.core.NodeChecked(b.Route(0), false);
  b.core.NodeChecked(b.Adapter(0), true);
  b.core.RefreshButtonClick();
  // Route 1 unchecked: its adapter polled; route 2 opened (failed, no close), its adapter skipped.
  EXPECT_EQ(b.Sent(), (std::vector<std::string>{"2A00", "2501"}));
  EXPECT_EQ(b.Adapter(0).Data.Polls, 1);
  EXPECT_EQ(b.Adapter(0).Data.Errors, 0);
  EXPECT_EQ(b.Adapter(0).Data.Duration, 1000);
  EXPECT_EQ(b.Adapter(1).Data.Polls, 0);
  EXPECT_EQ(b.Route(1).Data.Errors, 1);
  EXPECT_TRUE(b.Route(1).Data.Failed);
  EXPECT_EQ(TestNodeText(b.Route(1), 2, b.device.Eprom()), "1/1 (1.00) V:1 F:3") << "where it stopped";
  EXPECT_TRUE(b.ui.Shown.empty());
  EXPECT_TRUE(b.core.RefreshEnabled);

  // With route 1 checked it is opened and closed around its adapter; the
  // reply's frame and variant show in the route's texts.
  b.core.NodeChecked(b.Route(0), true);
  b.core.CloseFailedRoutes = true;
  b.controller.LKX->Commands.clear();
  b.core.RefreshButtonClick();
  EXPECT_EQ(b.Sent(), (std::vector<std::string>{"2500", "2500", "2A00", "2501", "2501"}));
  EXPECT_EQ(TestNodeText(b.Route(0), 2, b.device.Eprom()), "0/1 (1.00) V:3 F:6");
  EXPECT_EQ(b.core.PassCount, 2);

  // After that good pass route 1 stops at its third frame: the row says so,
  // not where the good pass got.
  {
    std::lock_guard lock(b.controller.LKX->Mutex);
    b.controller.LKX->RouteAnswers[0] = std::string("\x01\x02\x00", 3);
  }
  b.core.RefreshButtonClick();
  EXPECT_EQ(TestNodeText(b.Route(0), 2, b.device.Eprom()), "1/2 (1.00) V:1 F:3");
}

TEST(AdapterLinkPass, ControllerRefusalsStopTheRunWithABox) {
  struct TCase {
    uint8_t Status;
    int Code;
  };
  for (const TCase c : {TCase{5, 15}, TCase{6, 16}}) {
    TLinkBench b;
    {
      std::lock_guard lock(b.controller.LKX->Mutex);
      b.controller.LKX->PollStatus[1] = c.Status;
    }
    b.core.SetAll(true);
    b.core.SetCyclic(true);
    ASSERT_EQ(b.posts, 1);
    b.core.RunTestPass();
    EXPECT_EQ(b.device.LastResult().Code, c.Code);
    EXPECT_FALSE(b.core.CyclicChecked);
    ASSERT_EQ(b.ui.Shown.size(), 1u) << c.Code;
    EXPECT_EQ(b.Adapter(2).Data.Polls, 0) << "the pass stopped";
    EXPECT_EQ(b.posts, 1) << "no next pass";
    EXPECT_TRUE(b.core.RefreshEnabled);
  }
}

// With the port closed a pass reaches no controller: it polls nothing,
// counts no error, and stops the run with a box that says how to open the
// port; the rows keep what the last good pass found. A port that closes in
// the middle of a pass stops it at the next node.
TEST(AdapterLinkPass, AClosedPortStopsTheRunWithABoxAndCountsNothing) {
  TLinkBench b;
  {
    std::lock_guard lock(b.controller.LKX->Mutex);
    b.controller.LKX->RouteAnswers[0] = std::string("\x00\x05\x02", 3);  // opened at frame 5, variant 2
  }
  b.core.SetAll(true);
  b.core.RefreshButtonClick();
  ASSERT_EQ(TestNodeText(b.Route(0), 2, b.device.Eprom()), "0/1 (1.00) V:3 F:6");
  ASSERT_TRUE(b.ui.Shown.empty());
  const std::string box =
      "Проверка связи остановлена: порт закрыт, запросы до регистратора не доходят. Откройте порт: в «Параметры "
      "связи» (Ctrl+O) отметьте «порт активен» и нажмите «Подтвердить».";
  const auto nothingCounted = [&b](const char* When) {
    SCOPED_TRACE(When);
    EXPECT_EQ(TestNodeText(b.Route(0), 2, b.device.Eprom()), "0/1 (1.00) V:3 F:6");
    for (int a = 0; a < 3; ++a) {
      EXPECT_EQ(b.Adapter(a).Data.Polls, 1) << a;
      EXPECT_EQ(b.Adapter(a).Data.Errors, 0) << a;
      EXPECT_FALSE(b.Adapter(a).Data.Failed) << a;
    }
    EXPECT_FALSE(b.core.CyclicChecked);
    EXPECT_TRUE(b.core.RefreshEnabled);
  };

  // Closed before the pass, cyclic: no pass at all.
  b.port.SetActive(false);
  b.core.SetCyclic(true);
  b.core.RunTestPass();
  ASSERT_EQ(b.ui.Shown.size(), 1u);
  EXPECT_EQ(b.ui.Shown[0].Text, box);
  EXPECT_EQ(b.core.PassCount, 1);
  EXPECT_EQ(b.posts, 1) << "no next pass";
  nothingCounted("closed before the pass");

  // Closed after the first route's test: the pass stops before the next node.
  b.port.SetActive(true);
  b.ui.Shown.clear();
  b.core.NodeChanged = [&b](TTestNode& Node) {
    if (&Node == &b.Route(0) && !Node.Data.Busy) b.port.SetActive(false);
  };
  b.core.RefreshButtonClick();
  b.core.NodeChanged = nullptr;
  ASSERT_EQ(b.ui.Shown.size(), 1u);
  EXPECT_EQ(b.ui.Shown[0].Text, box);
  EXPECT_EQ(b.Route(0).Data.Polls, 2);
  EXPECT_EQ(b.Route(0).Data.Errors, 0);
  EXPECT_EQ(b.Adapter(0).Data.Polls, 1) << "the route's adapter not polled";
  EXPECT_EQ(b.Adapter(2).Data.Polls, 1);
}

TEST(AdapterLinkPass, StopDuringAPollEndsTheRunWithoutABoxAndIsNoError) {
  TLinkBench b;
  b.core.SetAll(true);
  b.core.SetCyclic(true);
  sim::TSimFaults faults;
  faults.LateReplyMs = 5000;
  b.sim.SetFaults(faults);
  bool clicked = false;
  SetTransactionPumpHook([&] {
    if (clicked) return;
    clicked = true;
    b.core.StopButtonClick();
  });
  b.core.RunTestPass();
  SetTransactionPumpHook({});
  EXPECT_EQ(b.device.LastResult().Code, 6);
  EXPECT_TRUE(b.ui.Shown.empty());
  EXPECT_EQ(b.Route(0).Data.Errors, 0);
  EXPECT_EQ(b.Adapter(0).Data.Polls, 0);
  EXPECT_EQ(b.posts, 1);
  EXPECT_TRUE(b.core.RefreshEnabled);
}

TEST(AdapterLinkPass, CyclicRunsPostTheNextPassAndStopWhenNothingIsChecked) {
  TLinkBench b;
  b.core.NodeChecked(b.Adapter(2), true);
  b.core.SetCyclic(true);
  b.core.RunTestPass();
  b.core.RunTestPass();
  EXPECT_EQ(b.posts, 3) << "the box's own post and one after each pass";
  EXPECT_TRUE(b.core.CyclicChecked);
  EXPECT_FALSE(b.core.RefreshEnabled);

  b.core.NodeChecked(b.Adapter(2), false);
  b.core.RunTestPass();
  EXPECT_FALSE(b.core.CyclicChecked);
  EXPECT_TRUE(b.core.RefreshEnabled);
  EXPECT_EQ(b.posts, 3);
  EXPECT_EQ(b.core.PassCount, 3);
}

TEST(AdapterLinkPass, TestConfigurationSendsTheProgramsRecordAndA101Closes) {
  TLinkBench b;
  b.core.TestConfiguration = true;
  b.core.NodeChecked(b.Adapter(2), true);
  b.core.RefreshButtonClick();
  ASSERT_EQ(b.Sent().size(), 1u);
  EXPECT_EQ(b.controller.LKX->Commands[0],
            "2C" + b.core.Snapshot.substr(static_cast<size_t>(TestRecordOffset(kLKXAdapterListAddress, 2)), 44));
  EXPECT_EQ(b.Adapter(2).Data.Errors, 0);

  {
    std::lock_guard lock(b.controller.LKX->Mutex);
    b.controller.LKX->RawPollStatus = 1;
  }
  b.core.SetCyclic(true);
  b.core.RunTestPass();
  ASSERT_EQ(b.ui.Shown.size(), 1u);
  EXPECT_NE(b.ui.Shown[0].Text.find("необходимо записать конфигурацию в регистратор"), std::string::npos);
  EXPECT_EQ(b.closes, 1);
  EXPECT_FALSE(b.core.CyclicChecked);
}

TEST(AdapterLinkPass, ParameterChoiceSelectsTheCommand) {
  TLinkBench b;
  b.core.NodeChecked(b.Adapter(2), true);
  for (TTestParameters p : {TTestParameters::One, TTestParameters::All}) {
    b.core.Parameters = p;
    b.core.RefreshButtonClick();
  }
  EXPECT_EQ(b.Sent(), (std::vector<std::string>{"2A02", "0602"}));
  EXPECT_EQ(b.Adapter(2).Data.Polls, 2);
  // A silent adapter counts as an error.
  {
    std::lock_guard lock(b.controller.LKX->Mutex);
    b.controller.LKX->PollAnswers.erase(2);
  }
  b.core.RefreshButtonClick();
  EXPECT_EQ(TestNodeText(b.Adapter(2), 2, b.device.Eprom()), "1/3 (1.00)");
  EXPECT_TRUE(b.ui.Shown.empty()) << "105 is no reason to stop";
}

}  // namespace
