#pragma once
// The connection structure of a configuration image as a tree: the
// controller's five channels, the gateways and routes on each channel and the
// adapters reached through each of them. The tree is never edited itself: it
// is rebuilt from the image after every structural change, and a drop moves
// adapters and routes in the image (MoveNode), after which it is rebuilt.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TOkv33042LKEprom;
class TOkv33042SeriesAdapter;

enum class SchemeNodeKind : uint8_t { Channel = 0, Gateway = 1, Adapter = 2, Route = 3, None = 4 };

// What a node stands for. Index: the channel code, the gateway address, the
// adapter number (its position in the image's list) or the route number.
struct SchemeNodeData {
  SchemeNodeKind Kind = SchemeNodeKind::None;
  int32_t Index = -1;
  bool operator==(const SchemeNodeData&) const = default;
};

struct TSchemeNode {
  SchemeNodeData Data;
  TSchemeNode* Parent = nullptr;
  std::vector<std::unique_ptr<TSchemeNode>> Children;

  // Position among the parent's children (or among the roots).
  int Row = 0;
  bool Is(SchemeNodeKind Kind) const { return Data.Kind == Kind; }
};

// Channel codes of the root nodes, in the order they are shown.
inline constexpr std::array<int, 5> kChannelNodeCodes = {0, 1, 2, 7, 6};
// "Канал 1".."Канал 3", "Основной канал", "Дополнительный канал".
std::string ChannelNodeName(int Code);

// Types that are never reached through a gateway: a drop leaves them without
// one. They stand on routes as any other type: a route's record keeps no gateway.
bool IsGatewayForbiddenType(int TypeCode);

// The highest gateway address an adapter record keeps on a channel: the
// channel byte holds it in five bits on the additional channel (code 6) and in
// three bits (under the coprocessor's two) on every other.
int MaxGatewayAddress(int Channel);
// Puts Adapter on Channel; a coprocessor the channel's record cannot keep
// (ChannelKeepsCoprocessor) is dropped, every way an adapter moves.
void PutOnChannel(TOkv33042SeriesAdapter& Adapter, int Channel);
// "Адрес шлюза 17 на канале «Канал 1» не сохранится: ..." for a gateway
// address its channel cannot keep.
std::string GatewayRangeText(int Gateway, int Channel);

class TSchemeTree {
 public:
  // Removes every node and builds the tree of Image: the five channel nodes,
  // each route under its channel, each adapter under its parent.
  void Rebuild(const TOkv33042LKEprom& Image);

  const std::vector<std::unique_ptr<TSchemeNode>>& Roots() const { return roots_; }
  // The node of a channel code; codes without a node of their own (3, 4, 5 and
  // codes above 7) are shown under the first channel.
  TSchemeNode* ChannelNode(int Code) const;
  // Where an adapter with these fields hangs; creates the gateway node it needs.
  TSchemeNode* FindParentNode(int Channel, int Gateway, int Route);
  // The node of an adapter or a route; nullptr when it is not in the tree.
  TSchemeNode* AdapterNode(int Number) const;
  TSchemeNode* RouteNode(int Number) const;
  // The first node with this data in tree order; nullptr when none.
  TSchemeNode* Find(const SchemeNodeData& Data) const;
  // Every node in tree order (depth first, parents before children).
  std::vector<TSchemeNode*> AllNodes() const;

 private:
  TSchemeNode* AddChild(TSchemeNode* Parent, SchemeNodeData Data, int Position = -1);

  std::vector<std::unique_ptr<TSchemeNode>> roots_;
  std::vector<TSchemeNode*> adapterNodes_;
  std::vector<TSchemeNode*> routeNodes_;
};

// The adapters a channel node shows in its count: per child, the child's own
// child count when it has children, else 1 for an adapter node.
int CountChannelAdapters(const TSchemeNode& Channel);
// The text of a node's first column.
std::string SchemeNodeText(const TSchemeNode& Node, const TOkv33042LKEprom& Image);

// The channel of route R (that of its first variant); -1 when there is no such route.
int RouteChannel(const TOkv33042LKEprom& Image, int R);
// A routed adapter's record keeps its route alone: a read gives it the channel
// and the coprocessor of the route's first variant and no gateway. PutOnRoute
// puts Adapter on route R (which exists) so, and every operation that routes
// an adapter or changes a route's first variant keeps its adapters so
// (FollowRoutes), so that the tree, the page and the report show what the
// controller gets. The gateway's type stays the adapter's own.
void PutOnRoute(const TOkv33042LKEprom& Image, TOkv33042SeriesAdapter& Adapter, int R);
void FollowRoutes(TOkv33042LKEprom& Image);

// Where a drop puts the dragged nodes. GateType -1: keep each adapter's own.
struct TDropDestination {
  int Channel = 0;
  int Gateway = 0;
  int GateType = -1;
  int Route = -1;
  bool operator==(const TDropDestination&) const = default;
};
// The destination of a drop on Target; none for an adapter node (nothing happens).
std::optional<TDropDestination> DropDestination(const TSchemeNode& Target, const TOkv33042LKEprom& Image);
// A drop is accepted over a node that is not an adapter node and is not the
// parent of the first selected node.
bool CanDropOn(const TSchemeNode& Target, const TSchemeNode* FirstSelected);
// Moves the adapters and routes of Node (an adapter, gateway, route or channel
// node of a tree built from Image) to the destination.
void MoveNode(TOkv33042LKEprom& Image, const TSchemeNode& Node, const TDropDestination& To);
// Applies MoveNode to one adapter.
void MoveAdapter(TOkv33042LKEprom& Image, TOkv33042SeriesAdapter& Adapter, const TDropDestination& To);

// A gateway that an adapter would get and its channel cannot keep.
struct TGatewayPlace {
  int Gateway = 0;  // 0: none
  int Channel = 0;
};
// The first adapter that MoveNode of Node to To would put behind a gateway its
// channel cannot keep (MaxGatewayAddress); Gateway 0 when every one fits.
TGatewayPlace UnstorableGateway(const TOkv33042LKEprom& Image, const TSchemeNode& Node, const TDropDestination& To);
