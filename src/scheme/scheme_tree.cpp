/*
 * Builds the tree of channels, gateways, routes and adapters from a configuration image, and turns
 * a drop on that tree into changes of the image's records. Rebuild makes channels first, then
 * routes, then adapters, because the later nodes hang on the earlier ones; a gateway node arises
 * when an adapter first needs it. A drop runs from DropDestination to MoveNode. UnstorableGateway
 * goes the same walk with the same placement rule (MovedPlace) but writes nothing, so it can
 * foretell the result. Nodes hold numbers into the image, so a tree fits only the lists it was
 * built from.
 */
#include "scheme/scheme_tree.h"

#include <algorithm>

#include "adapters/series_adapter.h"
#include "controller/routes.h"
#include "editions/image_limits.h"
#include "editions/okv33042_lk_eprom.h"

namespace {
// Code 7 gives position 3 and code 6 gives 4, as the list puts them in that order. An unlisted
// code gives 0, so nothing on it drops out of the tree.
int ChannelPosition(int Code) {
  for (size_t i = 0; i < kChannelNodeCodes.size(); ++i)
    if (kChannelNodeCodes[i] == Code) return static_cast<int>(i);
  return 0;
}
}  // namespace

// Codes count from 0 and captions from 1: code 2 reads "Канал 3". A code without a node still gets
// its own number, so 4 reads "Канал 5".
std::string ChannelNodeName(int Code) {
  switch (Code) {
    case 7:
      return "Основной канал";
    case 6:
      return "Дополнительный канал";
    default:
      return "Канал " + std::to_string(Code + 1);
  }
}

bool IsGatewayForbiddenType(int TypeCode) {
  switch (TypeCode) {
    case 17:
    case 35:
    case 36:
    case 39:
    case 61:
    case 102:
      return true;
    default:
      return false;
  }
}

int MaxGatewayAddress(int Channel) { return Channel == 6 ? 31 : 7; }

void PutOnChannel(TOkv33042SeriesAdapter& Adapter, int Channel) {
  Adapter.Channel = static_cast<uint8_t>(Channel);
  if (!ChannelKeepsCoprocessor(Channel)) Adapter.Coprocessor = 0;
}

std::string GatewayRangeText(int Gateway, int Channel) {
  return "Адрес шлюза " + std::to_string(Gateway) + " на канале «" + ChannelNodeName(Channel) +
         "» не сохранится: там допустимы адреса шлюзов от 1 до " + std::to_string(MaxGatewayAddress(Channel)) + ".";
}

// A route without variants yields 0, not -1, so callers that test for a result >= 0 still take it
// as existing.
int RouteChannel(const TOkv33042LKEprom& Image, int R) {
  if (!Image.Routes || R < 0 || R >= Image.Routes->Count()) return -1;
  const auto& variants = Image.Routes->Routes[static_cast<size_t>(R)].Variants;
  return variants.empty() ? 0 : variants.front().Channel;
}

// Indexes the route list unchecked, so R must be tested first, as MoveAdapter and FollowRoutes do.
// Without variants the adapter gets channel 0, the same that RouteChannel reports; the two must
// agree, or FindParentNode would not hang the adapter under its route.
void PutOnRoute(const TOkv33042LKEprom& Image, TOkv33042SeriesAdapter& Adapter, int R) {
  Adapter.Route = R;
  Adapter.GatewayAddress = 0;
  const auto& variants = Image.Routes->Routes[static_cast<size_t>(R)].Variants;
  Adapter.Channel = static_cast<uint8_t>(variants.empty() ? 0 : variants.front().Channel);
  Adapter.Coprocessor = variants.empty() ? 0 : variants.front().Coprocessor;
}

// Adapters with route -1 or a number past the list fail the range test and keep their channel and
// gateway.
void FollowRoutes(TOkv33042LKEprom& Image) {
  const int routes = Image.Routes ? Image.Routes->Count() : 0;
  for (auto& entry : Image.Adapters)
    if (auto* a = dynamic_cast<TOkv33042SeriesAdapter*>(entry.get()); a && a->Route >= 0 && a->Route < routes)
      PutOnRoute(Image, *a, a->Route);
}

// Row must equal the index in the list, because FindParentNode passes a child's Row back as
// Position. Inserting at 1 among three nodes therefore renumbers the old 1 and 2 to 2 and 3. The
// returned pointer survives later insertions, as the list moves only the owning pointers, not the
// nodes.
TSchemeNode* TSchemeTree::AddChild(TSchemeNode* Parent, SchemeNodeData Data, int Position) {
  auto node = std::make_unique<TSchemeNode>();
  node->Data = Data;
  node->Parent = Parent;
  TSchemeNode* raw = node.get();
  auto& list = Parent ? Parent->Children : roots_;
  if (Position < 0 || Position >= static_cast<int>(list.size())) {
    raw->Row = static_cast<int>(list.size());
    list.push_back(std::move(node));
  } else {
    list.insert(list.begin() + Position, std::move(node));
    for (size_t i = static_cast<size_t>(Position); i < list.size(); ++i) list[i]->Row = static_cast<int>(i);
  }
  return raw;
}

void TSchemeTree::Rebuild(const TOkv33042LKEprom& Image) {
  // Destroys the nodes, so pointers taken from the tree before a rebuild must not be used after
  // it.
  roots_.clear();
  // One slot per image entry; an entry that is not a TOkv33042SeriesAdapter gets no node and its
  // slot stays null.
  adapterNodes_.assign(Image.Adapters.size(), nullptr);
  routeNodes_.clear();
  for (int code : kChannelNodeCodes) AddChild(nullptr, {SchemeNodeKind::Channel, code});
  const int routes = Image.Routes ? Image.Routes->Count() : 0;
  routeNodes_.assign(static_cast<size_t>(routes), nullptr);
  for (int r = 0; r < routes; ++r)
    routeNodes_[static_cast<size_t>(r)] = AddChild(ChannelNode(RouteChannel(Image, r)), {SchemeNodeKind::Route, r});
  for (size_t a = 0; a < Image.Adapters.size(); ++a) {
    const auto* adapter = dynamic_cast<const TOkv33042SeriesAdapter*>(Image.Adapters[a].get());
    if (!adapter) continue;
    TSchemeNode* parent = FindParentNode(adapter->Channel, adapter->GatewayAddress, adapter->Route);
    adapterNodes_[a] = AddChild(parent, {SchemeNodeKind::Adapter, static_cast<int32_t>(a)});
  }
}

TSchemeNode* TSchemeTree::ChannelNode(int Code) const {
  if (roots_.empty()) return nullptr;
  return roots_[static_cast<size_t>(ChannelPosition(Code))].get();
}

TSchemeNode* TSchemeTree::FindParentNode(int Channel, int Gateway, int Route) {
  TSchemeNode* channel = ChannelNode(Channel);
  if (!channel) return nullptr;
  // A route takes precedence over the gateway. When the route is unknown or sits under another
  // channel than the adapter's, the adapter hangs directly on its channel.
  if (Route >= 0) {
    TSchemeNode* route = RouteNode(Route);
    return route && route->Parent == channel ? route : channel;
  }
  if (Gateway == 0) return channel;
  // Gateways stand sorted by address before a channel's routes and direct adapters. With gateways
  // 2 and 5, address 3 stops at 5 and is inserted at position 1; if no child stops the search, -1
  // appends.
  int position = -1;
  for (const auto& child : channel->Children) {
    if (!child->Is(SchemeNodeKind::Gateway) || child->Data.Index > Gateway) {
      position = child->Row;
      break;
    }
    if (child->Data.Index == Gateway) return child.get();
  }
  return AddChild(channel, {SchemeNodeKind::Gateway, Gateway}, position);
}

TSchemeNode* TSchemeTree::AdapterNode(int Number) const {
  if (Number < 0 || Number >= static_cast<int>(adapterNodes_.size())) return nullptr;
  return adapterNodes_[static_cast<size_t>(Number)];
}

TSchemeNode* TSchemeTree::RouteNode(int Number) const {
  if (Number < 0 || Number >= static_cast<int>(routeNodes_.size())) return nullptr;
  return routeNodes_[static_cast<size_t>(Number)];
}

namespace {
void Walk(const std::vector<std::unique_ptr<TSchemeNode>>& Nodes, std::vector<TSchemeNode*>& Out) {
  for (const auto& node : Nodes) {
    Out.push_back(node.get());
    Walk(node->Children, Out);
  }
}
}  // namespace

std::vector<TSchemeNode*> TSchemeTree::AllNodes() const {
  std::vector<TSchemeNode*> out;
  Walk(roots_, out);
  return out;
}

TSchemeNode* TSchemeTree::Find(const SchemeNodeData& Data) const {
  switch (Data.Kind) {
    case SchemeNodeKind::Adapter:
      return AdapterNode(Data.Index);
    case SchemeNodeKind::Route:
      return RouteNode(Data.Index);
    // Gateway addresses repeat between channels: gateway 3 on two channels has equal data, and the
    // one under the channel shown first is found.
    default:
      for (TSchemeNode* node : AllNodes())
        if (node->Data == Data) return node;
      return nullptr;
  }
}

// A gateway with 3 adapters, an empty route and 2 direct adapters give 3 + 0 + 2 = 5.
int CountChannelAdapters(const TSchemeNode& Channel) {
  int n = 0;
  for (const auto& child : Channel.Children) {
    if (!child->Children.empty())
      n += static_cast<int>(child->Children.size());
    else if (child->Is(SchemeNodeKind::Adapter))
      ++n;
  }
  return n;
}

std::string SchemeNodeText(const TSchemeNode& Node, const TOkv33042LKEprom& Image) {
  const auto count = [](int n) { return n > 0 ? " (" + std::to_string(n) + ")" : std::string(); };
  const int children = static_cast<int>(Node.Children.size());
  switch (Node.Data.Kind) {
    case SchemeNodeKind::Channel:
      return ChannelNodeName(Node.Data.Index) + count(CountChannelAdapters(Node));
    case SchemeNodeKind::Gateway:
      return "Шлюз " + std::to_string(Node.Data.Index) + count(children);
    case SchemeNodeKind::Route:
      // Routes are numbered from 0 in the image and from 1 on screen, while a gateway shows its
      // address unchanged.
      return "Маршрут " + std::to_string(Node.Data.Index + 1) + count(children);
    case SchemeNodeKind::Adapter:
      if (const TCustomAdapter* a = Image.GetAdapter(Node.Data.Index)) return a->Caption();
      return {};
    case SchemeNodeKind::None:
      break;
  }
  return {};
}

std::optional<TDropDestination> DropDestination(const TSchemeNode& Target, const TOkv33042LKEprom& Image) {
  TDropDestination to;
  switch (Target.Data.Kind) {
    case SchemeNodeKind::Channel:
      to.Channel = Target.Data.Index;
      return to;
    case SchemeNodeKind::Gateway: {
      to.Channel = Target.Parent ? Target.Parent->Data.Index : 0;
      to.Gateway = Target.Data.Index;
      // The node stores only an address, so the type comes from the first series adapter behind
      // it, and the dropped adapters take it over.
      to.GateType = 0;
      for (const auto& child : Target.Children)
        if (const auto* a = Image.GetSeriesAdapter(child->Data.Index)) {
          to.GateType = a->GateType;
          break;
        }
      return to;
    }
    case SchemeNodeKind::Route:
      // A missing route gives channel 0 here but keeps its number; MovedPlace then finds no such
      // route and leaves the adapter unrouted.
      to.Channel = std::max(RouteChannel(Image, Target.Data.Index), 0);
      to.Route = Target.Data.Index;
      return to;
    default:
      return std::nullopt;
  }
}

bool CanDropOn(const TSchemeNode& Target, const TSchemeNode* FirstSelected) {
  if (Target.Is(SchemeNodeKind::Adapter) || Target.Is(SchemeNodeKind::None)) return false;
  return !FirstSelected || FirstSelected->Parent != &Target;
}

namespace {
// Where MoveAdapter puts an adapter.
struct TPlace {
  int Channel = 0;
  int Gateway = 0;
  int GateType = 0;
  int Route = -1;
};

TPlace MovedPlace(const TOkv33042LKEprom& Image, const TOkv33042SeriesAdapter& Adapter, const TDropDestination& To) {
  TPlace p{To.Channel, Adapter.GatewayAddress, Adapter.GateType, Adapter.Route};
  // A type that is never reached through a gateway takes the channel or the
  // route of the drop as any other, without the gateway met on the way.
  const bool gateless = IsGatewayForbiddenType(Adapter.TypeCode());
  p.Gateway = gateless ? 0 : To.Gateway;
  if (To.GateType >= 0 && !gateless) p.GateType = To.GateType;
  p.Route = To.Route;
  if (To.Route >= 0) {
    const int channel = RouteChannel(Image, To.Route);
    if (channel >= 0) {
      // A gateway met on the way (a gateway node dropped on a route, a route
      // on a gateway) is no part of a routed record.
      p.Channel = channel;
      p.Gateway = 0;
      // Undoes the type taken from a target gateway above, since a routed adapter keeps its own.
      p.GateType = Adapter.GateType;
    } else {
      p.Channel = 0;
      p.Route = -1;
    }
  }
  return p;
}

// Walks what a drop of Node moves, as MoveNode does: Route(number, channel)
// for each route node before its adapters, Adapter(number, destination) for
// each adapter node.
template <class R, class A>
void WalkMove(const TSchemeNode& Node, const TDropDestination& To, R&& Route, A&& Adapter) {
  switch (Node.Data.Kind) {
    case SchemeNodeKind::Adapter:
      Adapter(Node.Data.Index, To);
      return;
    case SchemeNodeKind::Gateway: {
      TDropDestination own = To;
      // Gateway 3 dropped on a channel keeps its adapters behind 3; dropped on gateway 5, it sends
      // them behind 5.
      if (own.Gateway == 0) own.Gateway = Node.Data.Index;
      for (const auto& child : Node.Children) WalkMove(*child, own, Route, Adapter);
      return;
    }
    case SchemeNodeKind::Route: {
      // Must come before the adapters: MovedPlace reads the channel back from the route, which
      // this call may just have changed.
      Route(Node.Data.Index, To.Channel);
      TDropDestination own = To;
      // Replaces the target's route, so a route dropped on another one takes over its channel but
      // does not merge with it.
      own.Route = Node.Data.Index;
      for (const auto& child : Node.Children) WalkMove(*child, own, Route, Adapter);
      return;
    }
    case SchemeNodeKind::Channel:
      for (const auto& child : Node.Children) WalkMove(*child, To, Route, Adapter);
      return;
    case SchemeNodeKind::None:
      return;
  }
}
}  // namespace

void MoveAdapter(TOkv33042LKEprom& Image, TOkv33042SeriesAdapter& Adapter, const TDropDestination& To) {
  const TPlace p = MovedPlace(Image, Adapter, To);
  Adapter.GateType = static_cast<uint8_t>(p.GateType);
  // Doubles as the existence test that PutOnRoute needs.
  if (RouteChannel(Image, p.Route) >= 0) {
    PutOnRoute(Image, Adapter, p.Route);
    return;
  }
  PutOnChannel(Adapter, p.Channel);
  Adapter.GatewayAddress = p.Gateway;
  Adapter.Route = p.Route;
}

void MoveNode(TOkv33042LKEprom& Image, const TSchemeNode& Node, const TDropDestination& To) {
  WalkMove(
      Node, To,
      [&](int R, int Channel) {
        if (Image.Routes && R >= 0 && R < Image.Routes->Count()) {
          auto& variants = Image.Routes->Routes[static_cast<size_t>(R)].Variants;
          // A route without variants has nowhere to store a channel and stays on channel 0.
          if (!variants.empty()) variants.front().Channel = Channel;
        }
      },
      [&](int N, const TDropDestination& Destination) {
        if (auto* a = Image.GetSeriesAdapter(N)) MoveAdapter(Image, *a, Destination);
      });
  // Every adapter of a moved route goes with it, shown under its node or not.
  if (Node.Is(SchemeNodeKind::Route) || Node.Is(SchemeNodeKind::Channel)) FollowRoutes(Image);
}

TGatewayPlace UnstorableGateway(const TOkv33042LKEprom& Image, const TSchemeNode& Node, const TDropDestination& To) {
  TGatewayPlace found;
  // Routed adapters keep no gateway in their record, so a route's new channel
  // decides nothing here.
  WalkMove(
      Node, To, [](int, int) {},
      [&](int N, const TDropDestination& Destination) {
        const auto* a = Image.GetSeriesAdapter(N);
        // The first find is kept. Gateway 0 can stand for "none" because it never exceeds a
        // channel's maximum.
        if (!a || found.Gateway != 0) return;
        const TPlace p = MovedPlace(Image, *a, Destination);
        // Gateway 17 moved from channel code 6 (up to 31) to code 0 (up to 7) is reported as 17 on
        // 0.
        if (p.Route < 0 && p.Gateway > MaxGatewayAddress(p.Channel)) found = {p.Gateway, p.Channel};
      });
  return found;
}
