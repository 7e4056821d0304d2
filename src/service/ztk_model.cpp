/*
 * Keeps a modem tree, a list of routes with their path variants, a root list and a topology grid
 * in memory. The tree owns its nodes through unique_ptr, while parent links and the selection are
 * raw pointers; it caches each node's index and the total count, so an insertion or removal has to
 * update both. Tree and route list are tied only by the indexes in TZTKNodeData, which AddVariant
 * fills in. SetVariantResult marks a variant by route and variant index, and GoodVariantCount
 * reads the marks.
 */
#include "service/ztk_model.h"

#include <algorithm>
#include <charconv>

#include "common/hex_text.h"

std::unique_ptr<TZTKNodeData> NewNodeData(int RouteIndex, int VariantIndex, int Origin) {
  auto data = std::make_unique<TZTKNodeData>();
  data->RouteIndex = RouteIndex;
  data->VariantIndex = VariantIndex;
  data->Origin = Origin;
  return data;
}

// ------------------------------------------------------------------ nodes

int TZTKNode::Level() const {
  int level = 0;
  for (const TZTKNode* p = parent_; p != nullptr; p = p->parent_) ++level;
  return level;
}

std::optional<int> TZTKNode::Number() const {
  int value = 0;
  const char* end = Text.data() + Text.size();
  // from_chars takes no leading space or plus sign and reports overflow in ec. Comparing ptr with
  // end refuses trailing characters: "12a" stops at the a and gives nothing, and "-5" parses but
  // fails the sign test.
  const auto [ptr, ec] = std::from_chars(Text.data(), end, value);
  if (Text.empty() || ec != std::errc() || ptr != end || value < 0) return std::nullopt;
  return value;
}

// ------------------------------------------------------------------- tree

TZTKNode* TZTKTree::AddRoot(const std::string& Text) {
  roots_.push_back(std::make_unique<TZTKNode>(Text));
  roots_.back()->index_ = static_cast<int>(roots_.size()) - 1;
  ++count_;
  return roots_.back().get();
}

TZTKNode* TZTKTree::AddChild(TZTKNode& Parent, const std::string& Text) {
  Parent.children_.push_back(std::make_unique<TZTKNode>(Text, &Parent));
  Parent.children_.back()->index_ = Parent.Count() - 1;
  ++count_;
  return Parent.children_.back().get();
}

int TZTKTree::SubtreeCount(const TZTKNode& Node) {
  int n = 1;
  for (const auto& child : Node.children_) n += SubtreeCount(*child);
  return n;
}

void TZTKTree::Delete(TZTKNode* Node) {
  if (Node == nullptr) return;
  // Walking up from the selection finds out whether it is Node or lies below it; without this
  // Selected would point at a destroyed node.
  for (const TZTKNode* p = Selected; p != nullptr; p = p->Parent())
    if (p == Node) {
      Selected = nullptr;
      break;
    }
  auto& siblings = Node->parent_ != nullptr ? Node->parent_->children_ : roots_;
  // The index is copied and the subtree counted before erase, because erase destroys Node and
  // everything under it.
  const auto at = static_cast<size_t>(Node->index_);
  count_ -= SubtreeCount(*Node);
  siblings.erase(siblings.begin() + static_cast<std::ptrdiff_t>(at));
  // Later siblings moved down one place; NextSibling and AbsoluteIndex rely on index_ matching the
  // position in the vector.
  for (size_t k = at; k < siblings.size(); ++k) siblings[k]->index_ = static_cast<int>(k);
}

void TZTKTree::Clear() {
  Selected = nullptr;
  roots_.clear();
  count_ = 0;
}

TZTKNode* TZTKTree::NextSibling(const TZTKNode* Node) const {
  const auto& siblings = Node->parent_ != nullptr ? Node->parent_->children_ : roots_;
  const auto next = static_cast<size_t>(Node->index_) + 1;
  return next < siblings.size() ? siblings[next].get() : nullptr;
}

TZTKNode* TZTKTree::GetNext(const TZTKNode* Node) const {
  if (Node == nullptr) return nullptr;
  if (!Node->children_.empty()) return Node->children_.front().get();
  // A node without children is followed by its own next sibling, or else by that of the nearest
  // ancestor that has one; after the last node the climb runs out at a root.
  for (const TZTKNode* p = Node; p != nullptr; p = p->parent_)
    if (TZTKNode* next = NextSibling(p)) return next;
  return nullptr;
}

int TZTKTree::AbsoluteIndex(const TZTKNode* Node) const {
  if (Node == nullptr) return -1;
  // For root A with children B and C, where B has a child D, C gets 2 for the subtree of B and 1
  // for A, which is 3: the order is A, B, D, C.
  int index = 0;
  // The nodes before it: every earlier sibling's subtree on the way up, and each ancestor.
  for (const TZTKNode* p = Node; p != nullptr; p = p->parent_) {
    const auto& siblings = p->parent_ != nullptr ? p->parent_->children_ : roots_;
    for (int k = 0; k < p->index_; ++k) index += SubtreeCount(*siblings[static_cast<size_t>(k)]);
    if (p->parent_ != nullptr) ++index;
  }
  return index;
}

TZTKNode* TZTKTree::FindChildNode(const TZTKNode* Parent, const std::string& Text) const {
  const auto& nodes = Parent != nullptr ? Parent->children_ : roots_;
  for (const auto& node : nodes)
    if (node->Text == Text) return node.get();
  return nullptr;
}

// ----------------------------------------------------------------- routes

TZTKRoute::TZTKRoute(const std::string& Path, int ImageRoute) : ImageRoute(ImageRoute) {
  Variants.push_back({Path, false});
}

std::unique_ptr<TZTKRoute> TZTKRoute::CreatePlaced(int Col, int ImageRoute, int Row) {
  std::unique_ptr<TZTKRoute> route(new TZTKRoute());
  route->Col = Col;
  route->Row = Row;
  route->ImageRoute = ImageRoute;
  return route;
}

int TZTKRoute::IndexOf(const std::string& Path) const {
  for (int k = 0; k < Count(); ++k)
    if (Variants[static_cast<size_t>(k)].Path == Path) return k;
  return -1;
}

int TZTKRoute::AddIfAbsent(const std::string& Path) {
  const int at = IndexOf(Path);
  if (at >= 0) return at;
  Variants.push_back({Path, false});
  return Count() - 1;
}

TZTKRoute* TZTKRouteList::Route(int I) const {
  return I >= 0 && I < Count() ? items_[static_cast<size_t>(I)].Route.get() : nullptr;
}

int TZTKRouteList::IndexOf(const std::string& Name) const {
  for (int k = 0; k < Count(); ++k)
    if (items_[static_cast<size_t>(k)].Name == Name) return k;
  return -1;
}

int TZTKRouteList::Add(const std::string& Name, std::unique_ptr<TZTKRoute> Route) {
  items_.push_back({Name, std::move(Route)});
  return Count() - 1;
}

void TZTKRouteList::Delete(int I) {
  if (I >= 0 && I < Count()) items_.erase(items_.begin() + I);
}

namespace {

// The value of the last `digits` hex digits, bytes read low first; nothing for invalid hex.
std::optional<int> TargetOf(const std::string& PathHex, size_t digits) {
  // The length test comes first so that the substr start below cannot wrap, and the hex test lets
  // ByteAt be dereferenced. With 4 digits, "01003412" gives 0x34 | 0x12 << 8 = 4660.
  if (PathHex.size() < digits || PathHex.size() % 2 != 0 || !hex::IsHex(PathHex)) return std::nullopt;
  int value = 0;
  for (size_t k = 0; k < digits / 2; ++k)
    value |= *hex::ByteAt(PathHex.substr(PathHex.size() - digits), k) << (8 * k);
  return value;
}

}  // namespace

int TZTKRouteList::AddPath8(const std::string& PathHex, int ImageRoute) {
  const auto target = TargetOf(PathHex, 2);
  if (!target) return -1;
  for (int k = 0; k < Count(); ++k) {
    TZTKRoute& route = *items_[static_cast<size_t>(k)].Route;
    // The image route alone decides the match, so the target names only a newly made entry: after
    // "0102" on route 3 made entry "2", "0105" on route 3 becomes its second variant.
    if (route.ImageRoute != ImageRoute) continue;
    route.AddIfAbsent(PathHex);
    return k;
  }
  return Add(std::to_string(*target), std::make_unique<TZTKRoute>(PathHex, ImageRoute));
}

int TZTKRouteList::AddPath16(const std::string& PathHex, int ImageRoute) {
  const auto target = TargetOf(PathHex, 4);
  if (!target) return -1;
  const std::string name = std::to_string(*target);
  const int at = IndexOf(name);
  if (at >= 0) {
    items_[static_cast<size_t>(at)].Route->AddIfAbsent(PathHex);
    return at;
  }
  return Add(name, std::make_unique<TZTKRoute>(PathHex, ImageRoute));
}

void TZTKRouteList::AddVariant(const std::string& Name, const std::string& PathHex, TZTKNodeData& Data) {
  int at = Data.RouteIndex;
  // A stored index can be stale, since Delete shifts the later entries down; the name test catches
  // a shift onto an entry with another name, and the lookup then takes the first entry called
  // Name.
  if (at < 0 || at >= Count() || items_[static_cast<size_t>(at)].Name != Name) at = IndexOf(Name);
  if (at < 0) {
    Data.RouteIndex = Add(Name, std::make_unique<TZTKRoute>(PathHex, -1));
    Data.VariantIndex = 0;
    return;
  }
  Data.RouteIndex = at;
  Data.VariantIndex = items_[static_cast<size_t>(at)].Route->AddIfAbsent(PathHex);
}

void TZTKRouteList::DeleteVariant(const std::string& Name, const std::string& PathHex) {
  const int at = IndexOf(Name);
  if (at < 0) return;
  TZTKRoute& route = *items_[static_cast<size_t>(at)].Route;
  const int v = route.IndexOf(PathHex);
  if (v < 0) return;
  route.Variants.erase(route.Variants.begin() + v);
  // The reference route is dead after this call, and entries behind it move down by one.
  if (route.Variants.empty()) Delete(at);
}

const TZTKRoute* TZTKRouteList::Resolve(const std::string& Name, int Index) const {
  // Only -1 asks for the lookup; another index is used as given without comparing Name, and an
  // unknown name or bad index ends as nullptr.
  return Route(Index == -1 ? IndexOf(Name) : Index);
}

int TZTKRouteList::VariantCount(const std::string& Name, int Index) const {
  const TZTKRoute* route = Resolve(Name, Index);
  return route != nullptr ? route->Count() : 0;
}

int TZTKRouteList::GoodVariantCount(const std::string& Name, int Index) const {
  const TZTKRoute* route = Resolve(Name, Index);
  if (route == nullptr) return 0;
  // Variants start with Failed false, so untested ones count as good.
  return static_cast<int>(std::count_if(route->Variants.begin(), route->Variants.end(),
                                        [](const TZTKVariant& v) { return !v.Failed; }));
}

void TZTKRouteList::SetVariantResult(int Index, int Variant, bool Passed) {
  TZTKRoute* route = Route(Index);
  if (route == nullptr || Variant < 0 || Variant >= route->Count()) return;
  route->Variants[static_cast<size_t>(Variant)].Failed = !Passed;
}

void TZTKRouteList::ClearVariants() {
  // Entries stay with their names, image routes and cells, so entry indexes held elsewhere keep
  // their meaning, while variant indexes do not.
  for (auto& item : items_) item.Route->Variants.clear();
}

int TZTKRouteList::ImageRouteAt(int Index) const {
  const TZTKRoute* route = Route(Index);
  return route != nullptr ? route->ImageRoute : -1;
}

int TZTKRouteList::FindByRouteNumber(const std::string& Name, int Number) const {
  // Number 0 would match every entry still without a route, and another
  // modem's route would lend this one its place: neither is this modem.
  if (Number < 1) return -1;
  for (int k = 0; k < Count(); ++k) {
    const TEntry& entry = items_[static_cast<size_t>(k)];
    if (entry.Route->ImageRoute == Number - 1 && entry.Name == Name) return k;
  }
  return -1;
}

bool TZTKRouteList::IsExcluded(const std::string& Name, int Index) const {
  const TZTKRoute* route = Resolve(Name, Index);
  return route != nullptr && route->Excluded;
}

int TZTKRootList::IndexOf(const std::string& Name) const {
  for (int k = 0; k < Count(); ++k)
    if (items_[static_cast<size_t>(k)].first == Name) return k;
  return -1;
}

int TZTKRootList::Add(const std::string& Name, const TZTKRootRecord& Record) {
  items_.emplace_back(Name, Record);
  return Count() - 1;
}

TZTKTopologyCell* TZTKTopology::Cell(int Col, int Row) {
  if (Row < 0 || Row >= Rows() || Col < 0 || Col >= columns_) return nullptr;
  return &cells_[static_cast<size_t>(Row)][static_cast<size_t>(Col)];
}

const TZTKTopologyCell* TZTKTopology::Cell(int Col, int Row) const {
  return const_cast<TZTKTopology*>(this)->Cell(Col, Row);
}

void TZTKTopology::Resize(int Columns, int Rows) {
  // Only the width left from before is capped; Columns is taken as asked. From 1000 columns,
  // Resize(10, 1000) allows 65536 / 1000 = 65, so 65 columns result. Testing Rows first avoids a
  // division by zero.
  const long long kept = Rows > 0 ? std::min<long long>(columns_, kMaxTopologyCells / Rows) : columns_;
  columns_ = std::max(static_cast<int>(kept), Columns);
  cells_.resize(static_cast<size_t>(std::max(Rows, 0)));
  for (auto& row : cells_) row.resize(static_cast<size_t>(columns_));
}

void TZTKTopology::Clear() {
  for (auto& row : cells_)
    for (auto& cell : row) cell = TZTKTopologyCell{};
}

std::string ZTKPathHex(const std::vector<int>& Path, int ModemType) {
  const bool wide = TwoByteNumbers(ModemType);
  std::string text;
  for (const int number : Path) {
    // One number that does not fit empties the whole text rather than shortening the path, and an
    // empty Path gives the same result. In the two-byte types 4660 (0x1234) is written "3412".
    if (number < 0 || number > (wide ? 0xFFFF : 0xFF)) return {};
    text += hex::Byte(static_cast<uint8_t>(number & 0xFF));
    if (wide) text += hex::Byte(static_cast<uint8_t>(number >> 8));
  }
  return text;
}
