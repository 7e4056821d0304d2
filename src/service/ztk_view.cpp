// What the explorer window shows of the model: the shading of the selected
// node's path on the topology, the style of a topology cell, the labels of
// the selected node, and finding a modem in the tree.
#include "adapters/custom_adapter.h"
#include "app/frame_helpers.h"
#include "editions/okv33042_lkx.h"
#include "editions/okv33042_lkx_eprom.h"
#include "service/ztk_explorer.h"

// Clears the old shading first, so a null or root node just removes it. The shade then grows with
// depth: a node at level 3 gives 131, 183 and 235 from the top down, with the controller at 80. A
// node without a route is skipped and the walk up goes on.
void TZTKExplorer::ShadePath(const TZTKNode* Node) {
  for (int r = 0; r < Topology.Rows(); ++r)
    for (int c = 0; c < Topology.Columns(); ++c) Topology.Cell(c, r)->Shade = 0;
  if (Node == nullptr || Node->Level() == 0) return;
  const int levels = Node->Level();
  for (const TZTKNode* n = Node; n != nullptr && n->Level() >= 1; n = n->Parent()) {
    const TZTKRoute* route = n->Data ? Routes.Route(n->Data->RouteIndex) : nullptr;
    if (route == nullptr) continue;
    if (TZTKTopologyCell* cell = Topology.Cell(route->Col, route->Row)) cell->Shade = n->Level() * 155 / levels + 80;
  }
  if (TZTKTopologyCell* cell = Topology.Cell(Topology.ControllerCol, Topology.ControllerRow)) cell->Shade = 80;
}

TZTKCellStyle TZTKExplorer::CellStyle(int Col, int Row) const {
  TZTKCellStyle style;
  const TZTKTopologyCell* cell = Topology.Cell(Col, Row);
  if (cell == nullptr) return style;
  const bool controller = Col == Topology.ControllerCol && Row == Topology.ControllerRow;
  // The controller's cell is kept out of the route lookup, and so out of the variant colours
  // below.
  const TZTKRoute* route = controller ? nullptr : Routes.Route(cell->Entry);
  if (Settings.LimitVariants && !controller) {
    // A root modem answers the controller directly: that is one path, which
    // its route list entry does not hold.
    const TZTKNode* root = Tree.FindRoot(cell->Text);
    const bool direct = (root != nullptr || Roots.IndexOf(cell->Text) >= 0) &&
                        !(Settings.UseTestResults && IsFailedNode(root));
    // The direct path counts as one more variant. With a limit of 3, two variants and a direct
    // path make green, two variants alone blue, and none red.
    const int n = (route == nullptr              ? 0
                   : Settings.UseTestResults ? Routes.GoodVariantCount("", cell->Entry)
                                             : Routes.VariantCount("", cell->Entry)) +
                  (direct ? 1 : 0);
    // A modem without a path stays red, also when the limit is 0.
    style.Colour = n == 0                       ? TZTKCellStyle::Red
                   : n >= Settings.VariantLimit ? TZTKCellStyle::Green
                                                : TZTKCellStyle::Blue;
  }
  style.Shade = cell->Shade;
  style.StrikeOut = cell->Excluded || (route != nullptr && route->Excluded);
  // Striking out wins, so an excluded controller cell is not underlined.
  style.Underline = !style.StrikeOut && controller;
  return style;
}

// Indexes count from 0 and labels from 1: image route 0 with variant index 1 reads as route 1,
// variant 2. Without an image route the variant stands in brackets.
std::string TZTKExplorer::RouteLabel(const TZTKNode* Node) const {
  if (Node == nullptr || !Node->Data) return "-";
  // A modem found by a search has no route in the image until variants are
  // made; a root is reached without any path of its own, so it has no variant.
  const int route = Routes.ImageRouteAt(Node->Data->RouteIndex);
  const std::string routeText = route < 0 ? "нет" : std::to_string(route + 1);
  if (Node->Data->VariantIndex < 0) return routeText;
  const std::string variant = "вариант " + std::to_string(Node->Data->VariantIndex + 1);
  return route < 0 ? routeText + " (" + variant + ")" : routeText + " " + variant;
}

// Goes from the node's route entry to the image route, then to the adapter that uses it and its
// caption. A miss at any step gives the "none" text, while the dash is for a node without data.
std::string TZTKExplorer::DeviceLabel(const TZTKNode* Node) const {
  if (Node == nullptr || !Node->Data) return "-";
  const TOkv33042LKXEprom* eprom = device_ != nullptr ? device_->Eprom() : nullptr;
  const int route = Routes.ImageRouteAt(Node->Data->RouteIndex);
  const int adapter = eprom != nullptr && route >= 0 ? FindAdapterByRoute(*eprom, route) : -1;
  const TCustomAdapter* found = adapter >= 0 ? eprom->GetAdapter(adapter) : nullptr;
  return found != nullptr ? found->Caption() : "нет";
}

// The search begins at From itself, so to go past a match the caller passes the node after it.
// Roots are not matched, the search does not wrap round, and a miss leaves the selection alone.
TZTKNode* TZTKExplorer::SelectNext(const std::string& Number, TZTKNode* From) {
  for (TZTKNode* n = From != nullptr ? From : Tree.GetFirst(); n != nullptr; n = Tree.GetNext(n))
    if (n->Level() >= 1 && n->Text == Number) {
      Tree.Selected = n;
      Changed(n);
      return n;
    }
  Message("Не найдено");
  return nullptr;
}

TZTKNode* TZTKExplorer::AddModem(int Number, TZTKNode* Parent) {
  const std::string text = std::to_string(Number);
  TZTKNode* node = nullptr;
  if (Parent != nullptr) {
    // The node joins the tree before PathHex is asked for its path, and gets its data before
    // AddVariant, which takes that data by reference. A modem added as a root gets neither data
    // nor a variant here.
    node = Tree.AddChild(*Parent, text);
    node->Data = NewNodeData(-1, -1, -1);
    Routes.AddVariant(text, PathHex(node), *node->Data);
    Parent->Expanded = true;
  } else {
    node = Tree.AddRoot(text);
  }
  node->ImageIndex = node->SelectedIndex = kZTKImageFound;
  Tree.Selected = node;
  if (OnTreeChanged) OnTreeChanged();
  return node;
}

void TZTKExplorer::DeleteModem(TZTKNode* Node) {
  if (Node == nullptr) return;
  // The number and path are read from the node, so the variant has to go before the node does.
  Routes.DeleteVariant(Node->Text, PathHex(Node));
  Tree.Delete(Node);
  if (OnTreeChanged) OnTreeChanged();
}

TZTKGraph TZTKExplorer::BuildGraph() const {
  TZTKGraph graph;
  const double c0 = Topology.ControllerCol, r0 = Topology.ControllerRow;
  graph.Bubbles.push_back({c0, r0, "[" + (Tree.RootCount() > 0 ? Tree.Root(0)->Text : std::string()) + "]", true});
  for (int k = 0; k < Routes.Count(); ++k) {
    const TZTKRoute& route = *Routes.Route(k);
    graph.Bubbles.push_back({static_cast<double>(route.Col), static_cast<double>(route.Row), Routes.Name(k), false});
  }
  for (const TZTKNode* n = Tree.GetFirst(); n != nullptr; n = Tree.GetNext(n)) {
    if (n->Level() < 1) continue;
    // A failed node with children keeps its arrow, so the chain down to them stays joined.
    if (Settings.UseTestResults && IsFailedNode(n) && n->Count() == 0) continue;
    const TZTKRoute* to = n->Data ? Routes.Route(n->Data->RouteIndex) : nullptr;
    if (to == nullptr) continue;
    const TZTKNode* parent = n->Parent();
    double x0 = c0, y0 = r0;
    // Level 1 nodes hang under a root, and their arrows start at the controller's cell. The level
    // test above ensures that there is a parent.
    if (parent->Level() > 0) {
      const TZTKRoute* from = parent->Data ? Routes.Route(parent->Data->RouteIndex) : nullptr;
      if (from == nullptr) continue;
      x0 = from->Col;
      y0 = from->Row;
    }
    graph.Arrows.push_back({x0, y0, static_cast<double>(to->Col), static_cast<double>(to->Row)});
  }
  // Cells count from 0, so ten columns end at 9 and the limit of 9.5 leaves half a cell of margin.
  graph.MaxX = Topology.Columns() - 0.5;
  graph.MaxY = Topology.Rows() - 0.5;
  return graph;
}
