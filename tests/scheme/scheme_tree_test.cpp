/*
 * Checks how the tree built from an image arranges channels, gateways, routes and adapters, and
 * what dropping one node on another does to that image. A test fills an image with the support
 * helpers, calls Rebuild, and looks nodes up by kind and number. For a drag, DropDestination turns
 * the target node into a place, and MoveNode or MoveAdapter writes that place into the image's
 * adapters and routes. Rebuild has to follow the filling, since the nodes come from what the image
 * holds at that moment. Results of a move are read from the image, or from a copy built and parsed
 * again, and not from the tree.
 */
#include "scheme/scheme_tree.h"

#include <gtest/gtest.h>

#include "scheme/scheme_test_support.h"

using namespace scheme_test;

namespace {

// Takes direct children only, in tree order. The text needs the image as well as the node, so pass
// the one the tree was built from.
std::vector<std::string> ChildTexts(const TSchemeNode& Node, const TOkv33042LKEprom& Image) {
  std::vector<std::string> texts;
  for (const auto& child : Node.Children) texts.push_back(SchemeNodeText(*child, Image));
  return texts;
}

TEST(SchemeTree, EmptyImageShowsTheFiveChannelsWithoutCounts) {
  TOkv33042LKXEprom image;
  TSchemeTree tree;
  tree.Rebuild(image);
  std::vector<std::string> texts;
  for (const auto& root : tree.Roots()) texts.push_back(SchemeNodeText(*root, image));
  // The roots do not follow the channel codes: the main channel, code 7, stands before the
  // additional one, code 6.
  EXPECT_EQ(texts, (std::vector<std::string>{"Канал 1", "Канал 2", "Канал 3", "Основной канал", "Дополнительный канал"}));
  for (const auto& root : tree.Roots()) EXPECT_TRUE(root->Children.empty());
}

TEST(SchemeTree, GatewaysStandInAddressOrderBeforeTheDirectAdapters) {
  TOkv33042LKXEprom image;
  // Gateway 5 is added before gateway 2, so the order expected below can only come from sorting by
  // address.
  AddAdapter(image, {.Gateway = 5});
  AddAdapter(image, {.Gateway = 5});
  AddAdapter(image, {.Gateway = 2});
  AddAdapter(image, {});
  const int r = AddRoute(image, 0);
  TSchemeTree tree;
  tree.Rebuild(image);
  const TSchemeNode& channel = *tree.Roots()[0];
  // Counts adapters at any depth, not child nodes: one behind gateway 2, two behind gateway 5 and
  // one direct make 4. The channel also has four children, but one of them is the empty route,
  // which adds nothing.
  EXPECT_EQ(CountChannelAdapters(channel), 4);
  EXPECT_EQ(SchemeNodeText(channel, image), "Канал 1 (4)");
  const std::string caption = image.GetAdapter(3)->Caption();
  EXPECT_EQ(ChildTexts(channel, image),
            (std::vector<std::string>{"Шлюз 2 (1)", "Шлюз 5 (2)", "Маршрут " + std::to_string(r + 1), caption}));
  // A node's number is the adapter's index in the image, and adapters behind one gateway keep the
  // image's order.
  EXPECT_EQ(channel.Children[1]->Children[0]->Data, (SchemeNodeData{SchemeNodeKind::Adapter, 0}));
  EXPECT_EQ(channel.Children[1]->Children[1]->Data, (SchemeNodeData{SchemeNodeKind::Adapter, 1}));
  EXPECT_EQ(channel.Children[3]->Data, (SchemeNodeData{SchemeNodeKind::Adapter, 3}));
  for (size_t i = 0; i < channel.Children.size(); ++i) EXPECT_EQ(channel.Children[i]->Row, static_cast<int>(i));
}

TEST(SchemeTree, RoutedAdaptersHangUnderTheirRouteOnlyOnItsChannel) {
  TOkv33042LKXEprom image;
  const int route = AddRoute(image, 7);
  AddAdapter(image, {.Channel = 7, .Gateway = 3, .Route = route});  // 0: under the route, no gateway
  AddAdapter(image, {.Channel = 0, .Route = route});                // 1: route on another channel
  AddAdapter(image, {.Channel = 7, .Route = 9});                    // 2: no such route
  AddAdapter(image, {.Channel = 4});                                // 3: code without a node of its own
  TSchemeTree tree;
  tree.Rebuild(image);
  EXPECT_EQ(tree.AdapterNode(0)->Parent, tree.RouteNode(route));
  EXPECT_EQ(tree.RouteNode(route)->Parent, tree.ChannelNode(7));
  // Adapter 1 names this route too, but it lies on channel 0 while the route is on 7, so only
  // adapter 0 is counted.
  EXPECT_EQ(SchemeNodeText(*tree.RouteNode(route), image), "Маршрут 1 (1)");
  EXPECT_EQ(tree.AdapterNode(1)->Parent, tree.ChannelNode(0));
  EXPECT_EQ(tree.AdapterNode(2)->Parent, tree.ChannelNode(7));
  // Code 4 has no channel node, so the adapter is shown under channel 0 instead of being lost from
  // the tree.
  EXPECT_EQ(tree.AdapterNode(3)->Parent, tree.ChannelNode(0));
  // Adapter 0 through its route, and adapter 2 directly, because route 9 does not exist.
  EXPECT_EQ(CountChannelAdapters(*tree.ChannelNode(7)), 2);
  // Adapter 0 holds gateway 3, but its route takes precedence, so no gateway node is made for it.
  EXPECT_EQ(tree.Find({SchemeNodeKind::Gateway, 3}), nullptr);
}

// One drag of the table: what is dragged, where it is dropped, what the
// dragged adapters hold afterwards.
struct TDragCase {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* Name;
  std::vector<TPlace> Adapters;
  // One route is made per entry; the position is the route's number, the value its channel.
  std::vector<int> RouteChannels;
  SchemeNodeData Dragged;
  SchemeNodeData Target;
  std::vector<TPlace> After;  // every adapter, in order
  // Only the routes listed here are compared; an empty list checks none.
  std::vector<int> RouteChannelsAfter;
};

class SchemeDrag : public ::testing::TestWithParam<TDragCase> {};

TEST_P(SchemeDrag, MovesAdaptersAndRoutes) {
  const TDragCase& c = GetParam();
  TOkv33042LKXEprom image;
  for (int channel : c.RouteChannels) AddRoute(image, channel);
  for (const TPlace& p : c.Adapters) AddAdapter(image, p);
  // Every case therefore needs at least one adapter. Where the target is a gateway, adapter 0 has
  // to stand behind it, so that the type has somewhere to be taken from.
  image.GetSeriesAdapter(0)->GateType = 1;  // the first adapter's gateway is a switch
  TSchemeTree tree;
  tree.Rebuild(image);
  const TSchemeNode* dragged = tree.Find(c.Dragged);
  const TSchemeNode* target = tree.Find(c.Target);
  ASSERT_TRUE(dragged && target);
  ASSERT_TRUE(CanDropOn(*target, dragged));
  const auto to = DropDestination(*target, image);
  ASSERT_TRUE(to);
  MoveNode(image, *dragged, *to);
  for (size_t i = 0; i < c.After.size(); ++i) {
    const TOkv33042SeriesAdapter& a = *image.GetSeriesAdapter(static_cast<int>(i));
    EXPECT_EQ(a.Channel, c.After[i].Channel) << "adapter " << i;
    EXPECT_EQ(a.GatewayAddress, c.After[i].Gateway) << "adapter " << i;
    EXPECT_EQ(a.Route, c.After[i].Route) << "adapter " << i;
  }
  // Only adapter 0 was given type 1, so a moved adapter shows it only if the drop copied the
  // gateway's type along with its address. A type 35 adapter ends with gateway 0 and is passed
  // over here.
  if (c.Target.Kind == SchemeNodeKind::Gateway) {
    for (size_t i = 0; i < c.After.size(); ++i) {
      if (c.After[i].Gateway == c.Target.Index) {
        EXPECT_EQ(image.GetSeriesAdapter(static_cast<int>(i))->GateType, 1);
      }
    }
  }
  for (size_t r = 0; r < c.RouteChannelsAfter.size(); ++r)
    EXPECT_EQ(RouteChannel(image, static_cast<int>(r)), c.RouteChannelsAfter[r]);
}

// Channels go by code and the rest by address or index, not by the number on screen: Ch(0) is
// "Канал 1" and Rt(0) is "Маршрут 1".
constexpr SchemeNodeData Ch(int code) { return {SchemeNodeKind::Channel, code}; }
constexpr SchemeNodeData Gw(int address) { return {SchemeNodeKind::Gateway, address}; }
constexpr SchemeNodeData Ad(int number) { return {SchemeNodeKind::Adapter, number}; }
constexpr SchemeNodeData Rt(int number) { return {SchemeNodeKind::Route, number}; }

// Fields left out of a place take the defaults of TPlace, and in the expected places those
// defaults are checked as well: AdapterOntoRouteTakesRouteAndChannel names no gateway afterwards,
// so address 3 must have become 0. The type is not compared.
INSTANTIATE_TEST_SUITE_P(
    Drops, SchemeDrag,
    ::testing::Values(
        TDragCase{"Type35OntoGatewayKeepsNoGateway",
                  {{.Channel = 1, .Gateway = 4}, {.Type = 35}}, {}, Ad(1), Gw(4),
                  {{.Channel = 1, .Gateway = 4}, {.Channel = 1}}, {}},
        TDragCase{"AdapterOntoGatewayTakesAddressAndType",
                  {{.Channel = 1, .Gateway = 4}, {.Channel = 2}}, {}, Ad(1), Gw(4),
                  {{.Channel = 1, .Gateway = 4}, {.Channel = 1, .Gateway = 4}}, {}},
        TDragCase{"GatewayOntoAnotherChannelKeepsItsAddress",
                  {{.Channel = 1, .Gateway = 4}, {.Channel = 1, .Gateway = 4}}, {}, Gw(4), Ch(6),
                  {{.Channel = 6, .Gateway = 4}, {.Channel = 6, .Gateway = 4}}, {}},
        TDragCase{"GatewayOntoGatewayTakesItsAddress",
                  {{.Channel = 2, .Gateway = 9}, {.Channel = 1, .Gateway = 4}}, {}, Gw(4), Gw(9),
                  {{.Channel = 2, .Gateway = 9}, {.Channel = 2, .Gateway = 9}}, {}},
        TDragCase{"RouteOntoMainChannelMovesItsAdapters",
                  {{.Channel = 1, .Route = 0}, {.Channel = 1, .Route = 0}}, {1}, Rt(0), Ch(7),
                  {{.Channel = 7, .Route = 0}, {.Channel = 7, .Route = 0}}, {7}},
        TDragCase{"AdapterOntoRouteTakesRouteAndChannel",
                  {{.Channel = 0, .Gateway = 3}}, {6}, Ad(0), Rt(0),
                  {{.Channel = 6, .Route = 0}}, {6}},
        TDragCase{"DanglingRouteClearedOntoChannel",
                  {{.Channel = 2, .Route = 5}}, {}, Ad(0), Ch(6),
                  {{.Channel = 6, .Route = -1}}, {}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(SchemeTree, DropsAreRefusedOnAdaptersAndOnTheDraggedNodesParent) {
  TOkv33042LKXEprom image;
  AddAdapter(image, {.Channel = 1});
  AddAdapter(image, {.Channel = 2, .Gateway = 5});
  TSchemeTree tree;
  tree.Rebuild(image);
  const TSchemeNode* first = tree.AdapterNode(0);
  EXPECT_FALSE(CanDropOn(*tree.AdapterNode(1), first));
  EXPECT_FALSE(DropDestination(*tree.AdapterNode(1), image));
  // Adapter 0 already stands directly on channel 1, so this drop would change nothing.
  EXPECT_FALSE(CanDropOn(*tree.ChannelNode(1), first));
  EXPECT_TRUE(CanDropOn(*tree.ChannelNode(2), first));
  EXPECT_TRUE(CanDropOn(*tree.Find(Gw(5)), first));
}

// A gateway node dragged onto each channel: the channel byte of the record
// keeps its address in three bits, five on the additional channel, so a drop
// that would cut it is refused, and every drop taken is read back as shown.
TEST(SchemeTree, GatewayDropsKeepOnlyAddressesTheChannelStores) {
  struct TCase {
    int Gateway;
    int Channel;
    bool Kept;
  };
  std::vector<TCase> cases;
  // 7 and 8 lie on either side of the three-bit limit, 31 and 32 of the five-bit one. 17 fits only
  // channel 6; its low three bits alone would read as 1.
  for (int channel : kChannelNodeCodes)
    for (int gateway : {7, 8, 17, 31, 32}) cases.push_back({gateway, channel, gateway <= (channel == 6 ? 31 : 7)});
  for (const TCase& c : cases) {
    SCOPED_TRACE("gateway " + std::to_string(c.Gateway) + " onto channel " + std::to_string(c.Channel));
    TOkv33042LKXEprom image;
    AddAdapter(image, {.Channel = 6, .Gateway = c.Gateway});
    AddAdapter(image, {.Type = 35, .Channel = 6});  // never behind a gateway: it keeps none
    // Stands on a channel other than the target in every case, outside the dragged gateway.
    AddAdapter(image, {.Channel = c.Channel == 0 ? 1 : 0});
    TSchemeTree tree;
    tree.Rebuild(image);
    const TSchemeNode* gateway = tree.Find(Gw(c.Gateway));
    ASSERT_TRUE(gateway);
    // CanDropOn is not asked, so channel 6, where the gateway already stands, is tried as a target
    // too.
    const auto to = DropDestination(*tree.ChannelNode(c.Channel), image);
    ASSERT_TRUE(to);
    const TGatewayPlace bad = UnstorableGateway(image, *gateway, *to);
    // Address 0 means no gateway, so it serves as the answer that everything dragged can be
    // stored.
    EXPECT_EQ(bad.Gateway, c.Kept ? 0 : c.Gateway);
    if (!c.Kept) {
      EXPECT_EQ(bad.Channel, c.Channel);
      EXPECT_NE(GatewayRangeText(bad.Gateway, bad.Channel).find(ChannelNodeName(c.Channel)), std::string::npos);
      continue;
    }
    MoveNode(image, *gateway, *to);
    // The model holds the address as a plain number that nothing cuts; only building and parsing
    // the record shows whether it survived.
    const auto back = Reparsed(image);
    EXPECT_EQ(back->Eprom()->GetSeriesAdapter(0)->Channel, c.Channel);
    EXPECT_EQ(back->Eprom()->GetSeriesAdapter(0)->GatewayAddress, c.Gateway);
  }
  // Whatever a channel node carries along is checked too, and an adapter
  // dropped onto a channel leaves its gateway behind.
  TOkv33042LKXEprom image;
  AddAdapter(image, {.Channel = 6, .Gateway = 17});
  TSchemeTree tree;
  tree.Rebuild(image);
  const auto onto1 = DropDestination(*tree.ChannelNode(0), image);
  // The destination is the same in both checks, and what is dragged decides: the whole channel
  // brings gateway 17 to a channel that stores up to 7.
  EXPECT_EQ(UnstorableGateway(image, *tree.ChannelNode(6), *onto1).Gateway, 17);
  EXPECT_EQ(UnstorableGateway(image, *tree.AdapterNode(0), *onto1).Gateway, 0);
}

// A type that never stands behind a gateway leaves its route when dropped on
// a channel, as any other type does, so the next read shows it where the tree
// does.
TEST(SchemeTree, RoutedAdapterOfAGatewaylessTypeLeavesItsRouteForTheChannel) {
  TOkv33042LKXEprom image;
  const int r = AddRoute(image, 2);
  TOkv33042SeriesAdapter& a = AddAdapter(image, {.Type = 102, .Channel = 2, .Route = r});
  MoveAdapter(image, a, {.Channel = 6, .Gateway = 0, .GateType = -1, .Route = -1});
  EXPECT_EQ(a.Route, -1);
  EXPECT_EQ(a.Channel, 6);
  // The route still exists on channel 2. A record with a route keeps no channel of its own, so a
  // route left on the adapter would bring it back on 2 instead of 6.
  const auto back = Reparsed(image);
  EXPECT_EQ(back->Eprom()->GetSeriesAdapter(0)->Channel, a.Channel);
  EXPECT_EQ(back->Eprom()->GetSeriesAdapter(0)->Route, -1);
}

TEST(SchemeTree, AdapterMovedToARouteThatIsGoneLosesTheRoute) {
  TOkv33042LKXEprom image;
  TOkv33042SeriesAdapter& a = AddAdapter(image, {.Channel = 2});
  MoveAdapter(image, a, {.Channel = 1, .Gateway = 0, .GateType = -1, .Route = 3});
  // With no route 3 to take a channel from, the adapter ends on channel 0, neither the requested 1
  // nor its former 2.
  EXPECT_EQ(a.Channel, 0);
  EXPECT_EQ(a.Route, -1);
}

}  // namespace
