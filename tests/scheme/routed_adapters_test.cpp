// The scheme editor's operations on routed, gateway and coprocessor adapters
// leave the model as the controller gets it: the image built from the model
// reads back as the model, and deleting the routes afterwards gives the same
// on both sides (so nothing the record does not keep waits in the model to
// show up later).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "editions/image_readback.h"
#include "scheme/adapter_ops.h"
#include "scheme/scheme_test_support.h"
#include "scheme/scheme_tree.h"

using namespace scheme_test;

namespace {

// What the user sees of an adapter's connection: the tree's place, the
// report's gateway and the page's coprocessor. The gateway's type shows only
// with a gateway.
std::string Connection(const TOkv33042SeriesAdapter& A) {
  std::string s = "channel " + std::to_string(A.Channel) + " route " + std::to_string(A.Route) + " gateway " +
                  std::to_string(A.GatewayAddress) + " coprocessor " + std::to_string(A.Coprocessor);
  if (A.GatewayAddress != 0) s += " gate type " + std::to_string(A.GateType);
  return s;
}

std::vector<std::string> Connections(const TOkv33042LKEprom& Image) {
  std::vector<std::string> out;
  for (int i = 0; i < static_cast<int>(Image.Adapters.size()); ++i)
    if (const auto* a = Image.GetSeriesAdapter(i)) out.push_back(std::to_string(i) + ": " + Connection(*a));
  return out;
}

void DeleteAllRoutes(TOkv33042LKEprom& Image) {
  for (int r = Image.Routes ? Image.Routes->Count() - 1 : -1; r >= 0; --r) DeleteRouteNode(Image, r);
}

// Route 0 on channel "2" through coprocessor 3, route 1 on channel "1";
// adapter 0 on route 0, adapter 1 behind gateway 5 ("коммутатор") on
// channel "1", adapter 2 directly on channel "1" through coprocessor 2.
void Build(TOkv33042LKXEprom& Image) {
  AddRoute(Image, 1);
  Image.Routes->Routes[0].Variants.front().Coprocessor = 2;
  AddRoute(Image, 0);
  TOkv33042SeriesAdapter& routed = AddAdapter(Image, {.Type = 92, .Channel = 1, .Route = 0});
  routed.Coprocessor = 2;
  AddAdapter(Image, {.Type = 92, .Channel = 0, .Gateway = 5}).GateType = 1;
  AddAdapter(Image, {.Type = 92, .Channel = 0}).Coprocessor = 1;
}

const TSchemeNode& NodeOf(const TSchemeTree& Tree, SchemeNodeData Data) {
  const TSchemeNode* node = Tree.Find(Data);
  EXPECT_NE(node, nullptr);
  return *node;
}

void Drop(TOkv33042LKXEprom& Image, SchemeNodeData Dragged, SchemeNodeData Target) {
  TSchemeTree tree;
  tree.Rebuild(Image);
  const auto to = DropDestination(NodeOf(tree, Target), Image);
  ASSERT_TRUE(to);
  MoveNode(Image, NodeOf(tree, Dragged), *to);
}

constexpr SchemeNodeData kGateway5{SchemeNodeKind::Gateway, 5};
constexpr SchemeNodeData kRoute0{SchemeNodeKind::Route, 0};
constexpr SchemeNodeData kRoute1{SchemeNodeKind::Route, 1};
constexpr SchemeNodeData kChannel1{SchemeNodeKind::Channel, 0};

TEST(RoutedAdapters, EveryOperationLeavesTheModelAsItsImageReadsBack) {
  struct Case {
    const char* Name;
    std::function<void(TOkv33042LKXEprom&)> Edit;
  };
  const Case cases[] = {
      {"as built", [](TOkv33042LKXEprom&) {}},
      {"\"Канал №\" \"Осн.\" for the routed adapter", [](TOkv33042LKXEprom& I) { SetAdaptersChannel(I, {0}, 7); }},
      {"\"Канал №\" \"Осн.\" for a routed and a direct adapter",
       [](TOkv33042LKXEprom& I) { SetAdaptersChannel(I, {0, 2}, 7); }},
      {"a gateway dropped on a route", [](TOkv33042LKXEprom& I) { Drop(I, kGateway5, kRoute1); }},
      {"a route dropped on a gateway", [](TOkv33042LKXEprom& I) { Drop(I, kRoute0, kGateway5); }},
      {"a channel dropped on a route", [](TOkv33042LKXEprom& I) { Drop(I, kChannel1, kRoute0); }},
      {"a coprocessor adapter dropped on a route",
       [](TOkv33042LKXEprom& I) { Drop(I, {SchemeNodeKind::Adapter, 2}, kRoute0); }},
      {"a gateway adapter dropped on a route",
       [](TOkv33042LKXEprom& I) { Drop(I, {SchemeNodeKind::Adapter, 1}, kRoute0); }},
      {"an adapter added on the route",
       [](TOkv33042LKXEprom& I) {
         TSchemeTree tree;
         tree.Rebuild(I);
         ASSERT_GE(AddAdapter(I, 92, NodeOf(tree, kRoute0)), 0);
       }},
      {"an adapter added beside the routed one",
       [](TOkv33042LKXEprom& I) {
         TSchemeTree tree;
         tree.Rebuild(I);
         ASSERT_GE(AddAdapter(I, 3, NodeOf(tree, {SchemeNodeKind::Adapter, 0})), 0);
       }},
      {"the routed adapter retyped", [](TOkv33042LKXEprom& I) { RetypeAdapter(I, 0, 3); }},
      {"the routed adapter retyped to a type without gateways", [](TOkv33042LKXEprom& I) { RetypeAdapter(I, 0, 35); }},
      {"the routed adapter duplicated", [](TOkv33042LKXEprom& I) { CloneAdapter(I, 0, 7, 2); }},
      {"the route's first variant given another channel and coprocessor",
       [](TOkv33042LKXEprom& I) {
         TOkvRoute& v = I.Routes->Routes[0].Variants.front();
         v.Channel = 2;
         v.Coprocessor = 0;
         FollowRoutes(I);
       }},
      {"route 0 deleted", [](TOkv33042LKXEprom& I) { DeleteSelection(I, {}, {0}, {}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TOkv33042LKXEprom image;
    Build(image);
    c.Edit(image);
    const auto back = Reparsed(image);
    ASSERT_EQ(back->LastResult().Code, 0) << back->LastResult().Text;
    TOkv33042LKXEprom& read = *back->Eprom();
    EXPECT_EQ(Connections(image), Connections(read));
    // What the model holds beyond the record would come out with the routes.
    DeleteAllRoutes(image);
    DeleteAllRoutes(read);
    EXPECT_EQ(Connections(image), Connections(read)) << "after the routes were deleted";
  }
}

// "Канал №" cannot put a routed adapter on another channel: its record keeps
// the route alone. The refusal names the adapter and its route, and changes
// nothing of any selected adapter.
TEST(RoutedAdapters, TheChannelListRefusesToMoveARoutedAdapterOffItsRoutesChannel) {
  TOkv33042LKXEprom image;
  Build(image);
  const std::vector<std::string> before = Connections(image);
  const std::string refusal = SetAdaptersChannel(image, {0, 2}, 7);
  EXPECT_NE(refusal.find(image.GetSeriesAdapter(0)->Caption()), std::string::npos) << refusal;
  EXPECT_NE(refusal.find("«Маршрут 1»"), std::string::npos) << refusal;
  EXPECT_EQ(Connections(image), before);
  // The route's own channel is no move; a direct adapter moves as before.
  EXPECT_EQ(SetAdaptersChannel(image, {0, 2}, 1), "");
  EXPECT_EQ(image.GetSeriesAdapter(2)->Channel, 1);
  EXPECT_EQ(image.GetSeriesAdapter(0)->Route, 0);
  // A gateway the channel cannot keep is refused as before.
  EXPECT_EQ(SetAdaptersChannel(image, {1}, 6), "");
  image.GetSeriesAdapter(1)->GatewayAddress = 17;
  EXPECT_NE(SetAdaptersChannel(image, {1}, 0), "");
  EXPECT_EQ(image.GetSeriesAdapter(1)->Channel, 6);
}

// The types that are never reached through a gateway (a Mercury 230 with its
// own modems, the MZQ modules) stand on a route as any other type: every way
// onto a route and off it moves them, and the image reads back so. "Канал №"
// refuses a routed one with the advice to drag it onto the channel's node,
// and that drag moves it. Route 0 lies on "Канал 2" through coprocessor 3,
// route 1 and gateway 5 on "Канал 1".
TEST(RoutedAdapters, TypesWithoutGatewaysGoOnAndOffRoutesEveryWay) {
  constexpr SchemeNodeData kMain{SchemeNodeKind::Channel, 7};
  struct Case {
    const char* Name;
    // Makes the adapter of the type where the case needs it and edits it; its number.
    std::function<int(TOkv33042LKXEprom&, int Type)> Edit;
    const char* Expected;
  };
  // Adds an adapter at P; its number.
  const auto added = [](TOkv33042LKXEprom& I, const TPlace& P) {
    AddAdapter(I, P);
    return static_cast<int>(I.Adapters.size()) - 1;
  };
  // Adds an adapter at P and drops it on Target; its number.
  const auto dropped = [&](TOkv33042LKXEprom& I, const TPlace& P, SchemeNodeData Target) {
    const int n = added(I, P);
    Drop(I, {SchemeNodeKind::Adapter, n}, Target);
    return n;
  };
  const Case cases[] = {
      {"added on a route",
       [](TOkv33042LKXEprom& I, int T) {
         TSchemeTree tree;
         tree.Rebuild(I);
         return AddAdapter(I, T, NodeOf(tree, kRoute1));
       },
       "channel 0 route 1 gateway 0 coprocessor 0"},
      {"retyped on a route",
       [&](TOkv33042LKXEprom& I, int T) {
         const int n = added(I, {.Type = 92, .Channel = 0, .Route = 1});
         RetypeAdapter(I, n, T);
         return n;
       },
       "channel 0 route 1 gateway 0 coprocessor 0"},
      {"dropped on a route", [&](TOkv33042LKXEprom& I, int T) { return dropped(I, {.Type = T, .Channel = 2}, kRoute0); },
       "channel 1 route 0 gateway 0 coprocessor 2"},
      {"dropped off a route onto «Основной канал»",
       [&](TOkv33042LKXEprom& I, int T) { return dropped(I, {.Type = T, .Channel = 0, .Route = 1}, kMain); },
       "channel 7 route -1 gateway 0 coprocessor 0"},
      {"dropped off a route onto a gateway",
       [&](TOkv33042LKXEprom& I, int T) { return dropped(I, {.Type = T, .Channel = 0, .Route = 1}, kGateway5); },
       "channel 0 route -1 gateway 0 coprocessor 0"},
      {"«Канал №» «Осн.» refused, then the drag it advises",
       [&](TOkv33042LKXEprom& I, int T) {
         const int n = added(I, {.Type = T, .Channel = 0, .Route = 1});
         const std::vector<std::string> before = Connections(I);
         const std::string refusal = SetAdaptersChannel(I, {n}, 7);
         EXPECT_NE(refusal.find("перетащите его на узел этого канала"), std::string::npos) << refusal;
         EXPECT_EQ(Connections(I), before);
         Drop(I, {SchemeNodeKind::Adapter, n}, kMain);
         return n;
       },
       "channel 7 route -1 gateway 0 coprocessor 0"},
  };
  for (const int type : {17, 35, 36, 39, 61, 102}) {
    ASSERT_TRUE(IsGatewayForbiddenType(type));
    for (const Case& c : cases) {
      SCOPED_TRACE("type " + std::to_string(type) + ", " + c.Name);
      TOkv33042LKXEprom image;
      Build(image);
      const int n = c.Edit(image, type);
      ASSERT_GE(n, 0);
      ASSERT_EQ(image.GetSeriesAdapter(n)->TypeCode(), type);
      EXPECT_EQ(Connection(*image.GetSeriesAdapter(n)), c.Expected);
      const auto back = Reparsed(image);
      ASSERT_EQ(back->LastResult().Code, 0) << back->LastResult().Text;
      EXPECT_EQ(Connections(image), Connections(*back->Eprom()));
    }
  }
}

// The LKX record of an adapter on a route keeps the route number's bits 5..7
// in bits 5..7 of its retries byte, where a record without a route keeps the
// gateway's type in bit 7: on routes 128..255 and 640..767 (and every other
// number with bit 7) that bit is the route's. Such an adapter reads back with
// the gateway type it had, and deleting the routes afterwards writes the same
// records on both sides. The last guard compares the gateway type wherever a
// record keeps it.
TEST(RoutedAdapters, TheRouteNumbersBitSevenIsNoGatewayType) {
  TOkv33042LKXEprom image;
  image.EpromSizeKB = 64;
  for (int r = 0; r < 768; ++r) AddRoute(image, 0);
  const int routes[] = {5, 127, 128, 255, 300, 384, 639, 640, 767};
  for (int r : routes) AddAdapter(image, {.Type = 92, .Channel = 0, .Route = r});
  AddAdapter(image, {.Type = 92, .Channel = 0, .Gateway = 3}).GateType = 1;
  const auto back = Reparsed(image);
  ASSERT_EQ(back->LastResult().Code, 0) << back->LastResult().Text;
  TOkv33042LKXEprom& read = *back->Eprom();
  for (size_t i = 0; i < std::size(routes); ++i) {
    SCOPED_TRACE("route " + std::to_string(routes[i]));
    EXPECT_EQ(read.GetSeriesAdapter(static_cast<int>(i))->Route, routes[i]);
    EXPECT_EQ(read.GetSeriesAdapter(static_cast<int>(i))->GateType, 0);
  }
  EXPECT_EQ(read.GetSeriesAdapter(static_cast<int>(std::size(routes)))->GateType, 1);
  EXPECT_EQ(ReadBackDifference(image, read, false), "");

  // A gateway type that reads back otherwise is refused by its adapter, named by its caption.
  read.GetSeriesAdapter(static_cast<int>(std::size(routes)))->GateType = 0;
  const std::string said = ReadBackDifference(image, read, false);
  EXPECT_EQ(said, "адаптер " + std::to_string(std::size(routes) + 1) + " «" +
                      image.GetSeriesAdapter(static_cast<int>(std::size(routes)))->Caption() +
                      "»: тип шлюза 1, читается 0");
  read.GetSeriesAdapter(static_cast<int>(std::size(routes)))->GateType = 1;

  DeleteAllRoutes(image);
  DeleteAllRoutes(read);
  EXPECT_EQ(Connections(image), Connections(read));
  EXPECT_EQ(ImageText(image), ImageText(read)) << "the records after the routes were deleted";
}

}  // namespace
