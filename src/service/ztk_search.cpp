// The neighbour search: candidates tried as children of the modems already
// in the tree, one depth after the other, each attempt a full path test; a
// loaded topology prunes the attempts to modems between the controller and
// the candidate and orders them nearest first.
#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "controller/user_interface.h"
#include "editions/okv33042_lkx.h"
#include "service/ztk_explorer.h"

namespace {

// Agrees with the path test's stop rule: 105 doesn't end a search.
bool Passed(int Code) { return Code == 0 || Code == 105; }

// The straight distance between two cells of the grid.
double Between(int Col0, int Row0, int Col1, int Row1) {
  // Cells three columns and four rows apart are 5 apart.
  return std::hypot(static_cast<double>(Col1 - Col0), static_cast<double>(Row1 - Row0));
}

}  // namespace

// --------------------------------------------------------------- distances

bool TZTKExplorer::CellOf(const std::string& Name, int& Col, int& Row) const {
  // Col and Row stay untouched when the name has no entry.
  const TZTKRoute* route = Routes.Route(Routes.IndexOf(Name));
  if (route == nullptr) return false;
  Col = route->Col;
  Row = route->Row;
  return true;
}

// A null From stands for the controller's cell. An unknown name on either side gives -1, which a
// real distance can't be.
double TZTKExplorer::CellDistance(const std::string* From, const std::string& To) const {
  int c = 0, r = 0;
  if (!CellOf(To, c, r)) return -1;
  int c0 = Topology.ControllerCol, r0 = Topology.ControllerRow;
  if (From != nullptr && !CellOf(*From, c0, r0)) return -1;
  return Between(c0, r0, c, r);
}

void TZTKExplorer::ComputeDistances() {
  // Each modem's cell is its first entry's, as CellDistance finds it; looked
  // up once for the whole tree, which may be as large as the route list.
  std::unordered_map<std::string, const TZTKRoute*> cells;
  // Runs backwards so that the first entry of a repeated name is written last and wins: with
  // entries 2 and 5 of the same name, 2 replaces 5.
  for (int k = Routes.Count() - 1; k >= 0; --k) cells[Routes.Name(k)] = Routes.Route(k);
  const auto distance = [&](const std::string* From, const std::string& To) {
    const auto to = cells.find(To);
    const auto from = From != nullptr ? cells.find(*From) : cells.end();
    if (to == cells.end() || (From != nullptr && from == cells.end())) return -1.0;
    return From == nullptr ? Between(Topology.ControllerCol, Topology.ControllerRow, to->second->Col, to->second->Row)
                           : Between(from->second->Col, from->second->Row, to->second->Col, to->second->Row);
  };
  // Relies on a parent coming before its children in this order, because each node adds its own
  // leg to the parent's finished distance.
  for (TZTKNode* n = Tree.GetFirst(); n != nullptr; n = Tree.GetNext(n)) {
    // Roots carry no distance; the controller's cell is the zero point for the first level.
    if (n->Level() < 1 || !n->Data) continue;
    const TZTKNode* parent = n->Parent();
    if (n->Level() == 1)
      n->Data->Distance = distance(nullptr, n->Text);
    else
      n->Data->Distance = (parent->Data ? parent->Data->Distance : 0) + distance(&parent->Text, n->Text);
  }
  // Routes get the straight distance from the controller, unlike nodes, which get the length along
  // their path. The search sorts its candidates by this value.
  for (int k = 0; k < Routes.Count(); ++k) {
    TZTKRoute& route = *Routes.Route(k);
    route.Distance = Between(Topology.ControllerCol, Topology.ControllerRow, route.Col, route.Row);
  }
}

// ------------------------------------------------------------ search area

void TZTKExplorer::RestrictSearchArea(int Index) {
  // Starts as a set that exists but is empty, so with a bad index no modem is inside the area.
  // That differs from no set at all, which lets every modem in.
  searchArea_ = std::set<int>();
  const TZTKRoute* route = Routes.Route(Index);
  if (Index < 0 || route == nullptr) return;
  // The rectangle of the controller and the candidate, one cell wider on the
  // candidate's side, and on both sides where the two are at most two apart;
  // never past the grid.
  const auto span = [](int own, int controller, int count, int& lo, int& hi) {
    // With the candidate at 7, the controller at 3 and ten cells, the span is 3 to 8. With the
    // candidate at 4 the two are close, so both sides widen and it is 2 to 5.
    lo = std::min(own, controller);
    hi = std::max(own, controller);
    const bool far = std::abs(own - controller) > 2;
    if (lo == own || !far) lo = std::max(lo - 1, 0);
    if (hi == own || !far) hi = std::min(hi + 1, count - 1);
  };
  int c0 = 0, c1 = 0, r0 = 0, r1 = 0;
  span(route->Col, Topology.ControllerCol, Topology.Columns(), c0, c1);
  span(route->Row, Topology.ControllerRow, Topology.Rows(), r0, r1);
  for (int c = c0; c <= c1; ++c)
    for (int r = r0; r <= r1; ++r) {
      // The controller's own cell isn't a modem to route through.
      if (c == Topology.ControllerCol && r == Topology.ControllerRow) continue;
      const TZTKTopologyCell* cell = Topology.Cell(c, r);
      if (cell == nullptr || cell->Text.empty()) continue;
      const TZTKRoute* entry = Routes.Route(cell->Entry);
      if (entry != nullptr && !entry->Excluded) searchArea_->insert(cell->Entry);
    }
}

// Without a set there is no restriction.
bool TZTKExplorer::InSearchArea(int RouteIndex) const {
  return !searchArea_ || searchArea_->count(RouteIndex) != 0;
}

// ------------------------------------------------------------- candidates

void TZTKExplorer::CollectZTK(const TZTKNode* Root) {
  candidates_.clear();
  // Finds a name already listed, since a modem reached by several paths has several nodes in the
  // tree.
  const auto isCandidate = [this](const std::string& name) {
    return std::any_of(candidates_.begin(), candidates_.end(), [&](const TCandidate& c) { return c.Name == name; });
  };
  // Starts at the root's first child and ends on meeting the next root, whose level is 0.
  for (const TZTKNode* n = Root != nullptr && Root->Count() > 0 ? Root->Child(0) : nullptr;
       n != nullptr && n->Level() >= 1; n = Tree.GetNext(n)) {
    const int index = n->Data ? n->Data->RouteIndex : -1;
    if (!n->Number() || Routes.IsExcluded(n->Text, index) || isCandidate(n->Text)) continue;
    // The node's data is copied, so the candidate doesn't depend on the node staying in the tree.
    candidates_.push_back({n->Text, n->Data ? *n->Data : *NewNodeData(-1, -1, -1)});
  }
  // Without a topology only modems already in the tree are searched for.
  if (!Topology.Loaded) return;
  for (int k = 0; k < Routes.Count(); ++k) {
    const TZTKRoute& route = *Routes.Route(k);
    if (route.Excluded || route.Col == -1 || route.Row == -1) continue;
    // Compared by entry, not by name, so a second entry of the same modem can become a candidate
    // of its own.
    if (std::any_of(candidates_.begin(), candidates_.end(), [k](const TCandidate& c) { return c.Data.RouteIndex == k; }))
      continue;
    candidates_.push_back({Routes.Name(k), *NewNodeData(k, -1, -1)});
  }
}

// With a limit of 3, two good variants ask for more and three don't. With the limit off the answer
// is yes however many there are.
bool TZTKExplorer::WantMoreVariants(const std::string& Target, int Index) const {
  return !Settings.LimitVariants || Routes.GoodVariantCount(Target, Index) < Settings.VariantLimit;
}

// ------------------------------------------------------------------ passes

bool TZTKExplorer::AttachAndTest(const std::string& Target, TZTKNode* Parent, int Index, const std::vector<int>& Path) {
  // An index of -1 means the entry is looked up by name.
  const int routeIndex = Index == -1 ? Routes.IndexOf(Target) : Index;
  // The node joins the tree before its test and stays only if the path passes, so the attempt is
  // visible while it runs.
  TZTKNode* node = Tree.AddChild(*Parent, Target);
  node->Data = NewNodeData(routeIndex, -1, -1);
  node->Data->Distance = Parent->Level() == 0
                             ? CellDistance(nullptr, Target)
                             : CellDistance(&Parent->Text, Target) + (Parent->Data ? Parent->Data->Distance : 0);
  node->ImageIndex = node->SelectedIndex = kZTKImageFound;
  if (OnTreeChanged) OnTreeChanged();
  // Path must lead to Parent; the target becomes its last hop.
  std::vector<int> path = Path;
  path.push_back(node->Number().value_or(-1));
  Tree.Selected = node;
  Changed(node);
  int result = prNoAnswer;
  try {
    // With variant -1 RunPathTest records nothing, as no variant exists yet; a pass is stored
    // below as a new one.
    result = RunPathTest(routeIndex, -1, path);
  } catch (...) {
    // An abort must not leave an unproved node behind, so it is removed before the exception goes
    // on.
    Tree.Delete(node);
    if (OnTreeChanged) OnTreeChanged();
    throw;
  }
  // Cleared before the node may be deleted, so the selection can't point at a node that is gone.
  Tree.Selected = nullptr;
  if (result == prPassed) {
    Routes.AddVariant(Target, PathHex(node), *node->Data);
    Changed(node);
    if (OnResultsRecorded) OnResultsRecorded();
  } else {
    Tree.Delete(node);
    if (OnTreeChanged) OnTreeChanged();
  }
  return result == prPassed;
}

// Gathers the nodes of level D - 1 below M as possible parents: for D = 3 those are the level 2
// nodes. It reads the target's name and cell from members that TryReach sets first.
void TZTKExplorer::CollectAt(TZTKNode* M, int D, std::vector<TZTKNode*>& Out) {
  if (M->Count() == 0 || (Settings.UseTestResults && IsFailedNode(M)) || D < M->Level()) return;
  for (int k = 0; k < M->Count(); ++k) {
    TZTKNode* c = M->Child(k);
    const int index = c->Data ? c->Data->RouteIndex : -1;
    // A node turned down here is not entered either, so its whole branch drops out. That also
    // keeps the target itself off the path to its new parent.
    if (c->Text == targetText_ || !InSearchArea(index) || (Settings.UseTestResults && IsFailedNode(c)) ||
        !c->Number())
      continue;
    if (c->Level() == D - 1) {
      int col = 0, row = 0;
      // The distance from this node to the target, used by TryReach as its first sort key.
      if (Topology.Loaded && c->Data && CellOf(c->Text, col, row) && col != -1)
        c->Data->LegDistance = std::hypot(static_cast<double>(col - targetCol_), static_cast<double>(row - targetRow_));
      Out.push_back(c);
    } else {
      CollectAt(c, D, Out);
    }
  }
}

// Tries Target at depth D below Node. True means the search for it may go on at other depths.
// False means it has enough variants or the device reported an error; the caller tells the two
// apart by the device code.
bool TZTKExplorer::TryReach(const std::string& Target, TZTKNode* Node, int Index, int D, const std::vector<int>& Path) {
  const int level = Node->Level();
  if ((Settings.UseTestResults && IsFailedNode(Node)) || D < level) return true;
  if (D == level) {
    // The target already hangs here, so this path isn't tested again.
    if (Tree.FindChildNode(Node, Target) != nullptr) return true;
    AttachAndTest(Target, Node, Index, Path);
    return Passed(device_->LastResult().Code) && WantMoreVariants(Target, Index);
  }
  if (Node->Count() == 0) return true;
  // Set before CollectAt, which skips nodes of this name.
  targetText_ = Target;
  if (Topology.Loaded) {
    const TZTKRoute* entry = Routes.Route(Index);
    if (entry == nullptr) return true;
    targetCol_ = entry->Col;
    targetRow_ = entry->Row;
  }
  std::vector<TZTKNode*> collected;
  // The parents are listed before the first test changes the tree. AttachAndTest deletes only a
  // node it added itself, so the listed pointers stay valid.
  CollectAt(Node, D, collected);
  if (Topology.Loaded)
    std::stable_sort(collected.begin(), collected.end(), [](const TZTKNode* a, const TZTKNode* b) {
      // The modem nearest to the target goes first; on a tie, the one with the shorter way from
      // the controller.
      if (a->Data->LegDistance != b->Data->LegDistance) return a->Data->LegDistance < b->Data->LegDistance;
      return a->Data->Distance < b->Data->Distance;
    });
  for (TZTKNode* n : collected) {
    if (Tree.FindChildNode(n, Target) != nullptr) continue;
    AttachAndTest(Target, n, Index, NodePath(n));
    if (!(Passed(device_->LastResult().Code) && WantMoreVariants(Target, Index))) return false;
  }
  return true;
}

// Searches depth by depth, trying each remaining candidate at one depth before going deeper. It
// leaves on a device error, an abort or an empty list, and keeps the unfinished candidates in
// candidates_.
void TZTKExplorer::SearchFromNodeInner(TZTKNode* Node, int FromDepth) {
  const TZTKNode* root = Node;
  while (root->Parent() != nullptr) root = root->Parent();
  CollectZTK(root);
  if (Topology.Loaded) {
    const auto key = [this](const TCandidate& c) {
      const TZTKRoute* route = Routes.Route(c.Data.RouteIndex);
      // Candidates without an entry have no distance and go to the end.
      return route != nullptr ? route->Distance : std::numeric_limits<double>::infinity();
    };
    std::stable_sort(candidates_.begin(), candidates_.end(),
                     [&](const TCandidate& a, const TCandidate& b) { return key(a) < key(b); });
  }
  const int total = Routes.Count();
  if (Progress != nullptr) {
    Progress->SetMax(total);
    Progress->SetPosition(0);
  }
  // Node and every node above it: a path never runs through a modem twice.
  for (const TZTKNode* p = Node; p != nullptr; p = p->Parent()) {
    if (Progress != nullptr && Progress->Aborted()) break;
    const auto it = std::find_if(candidates_.begin(), candidates_.end(),
                                 [p](const TCandidate& c) { return c.Name == p->Text; });
    if (it != candidates_.end()) candidates_.erase(it);
  }
  const std::vector<int> path = NodePath(Node);
  try {
    // With -1 the first depth is Node's own level, where candidates become its direct children. A
    // node at level 1 with MaxDepth 4 gives depths 1, 2 and 3.
    for (int d = FromDepth == -1 ? Node->Level() : FromDepth; !candidates_.empty() && d < Settings.MaxDepth; ++d) {
      // The index moves only when a candidate is kept; an erase brings the next one to the same
      // place.
      for (size_t i = 0; i < candidates_.size();) {
        const std::string name = candidates_[i].Name;
        const int index = candidates_[i].Data.RouteIndex;
        if (!WantMoreVariants(name, index)) {
          candidates_.erase(candidates_.begin() + static_cast<std::ptrdiff_t>(i));
          continue;
        }
        if (Topology.Loaded) {
          // Each candidate has its own area, so it must be set before TryReach collects parents by
          // it.
          RestrictSearchArea(index);
          // If Node lies outside the area, so does each path through it, and the candidate is
          // dropped. A root is exempt.
          if (Node->Level() > 0 && !InSearchArea(Node->Data ? Node->Data->RouteIndex : -1)) {
            candidates_.erase(candidates_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
          }
        }
        if (TryReach(name, Node, index, d, path)) {
          ++i;
        } else {
          // A device error ends the whole search. Without one, the candidate simply has enough
          // variants and leaves the list.
          if (device_->LastResult().Code != 0) return;
          candidates_.erase(candidates_.begin() + static_cast<std::ptrdiff_t>(i));
        }
        // Shows how many routes no longer wait: 40 routes with 25 candidates left give 15.
        if (Progress != nullptr) Progress->SetPosition(total - static_cast<int>(candidates_.size()));
      }
    }
  } catch (const TAbort&) {
    // The search ends; a lost link is shown by the command.
  }
}

// ---------------------------------------------------------------- commands

void TZTKExplorer::SearchFromNode(TZTKNode* Node, int FromDepth) {
  if (Node == nullptr || device_ == nullptr) return;
  BeginCommand();
  {
    TZTKProgressShown shown(Progress, Routes.Count(), device_);
    SearchFromNodeInner(Node, FromDepth);
  }
  EndCommand();
}

void TZTKExplorer::SearchAll(int FromDepth) {
  if (device_ == nullptr) return;
  BeginCommand();
  {
    TZTKProgressShown shown(Progress, Routes.Count(), device_);
    for (int k = 0; k < Tree.RootCount(); ++k) {
      // An abort inside one root's search ends only that search, so it is checked again before the
      // next root.
      if (Progress != nullptr && Progress->Aborted()) break;
      SearchFromNodeInner(Tree.Root(k), FromDepth);
    }
  }
  EndCommand();
}

void TZTKExplorer::SearchOne(int Number, TZTKNode* Start) {
  if (device_ == nullptr || Number < 0) return;
  const std::string name = std::to_string(Number);
  const int index = Routes.IndexOf(name);
  if (Topology.Loaded) RestrictSearchArea(index);
  if (!WantMoreVariants(name, -1)) {
    Message("Уже есть " + std::to_string(Routes.VariantCount(name, -1)) + " вариант[ов]");
    return;
  }
  TZTKNode* start = Start != nullptr ? Start : Tree.GetFirst();
  if (start == nullptr) return;
  // A start below the root must lie between the controller and the modem sought; a root is
  // accepted as it is.
  if (start->Level() != 0 && !InSearchArea(start->Data ? start->Data->RouteIndex : -1)) return;
  // The modem is already on the way to the start, and a path can't pass through it twice.
  for (const TZTKNode* p = start; p != nullptr && p->Level() >= 1; p = p->Parent())
    if (p->Text == name) return;
  BeginCommand();
  // Compared after the search to tell whether a new variant was stored; if the count is the same
  // and nothing was aborted, the user is told that no path answered.
  const int before = Routes.VariantCount(name, -1);
  bool aborted = false;
  {
    TZTKProgressShown shown(Progress, start->Count(), device_);
    try {
      // Goes one level deeper each round until TryReach reports enough variants or an error.
      for (int d = start->Level(); d < Settings.MaxDepth; ++d)
        if (!TryReach(name, start, index, d, NodePath(start))) break;
    } catch (const TAbort&) {
      aborted = true;
    }
  }
  EndCommand();
  if (!aborted && Routes.VariantCount(name, -1) == before)
    Message("Модем " + name + " не найден: ни один из проверенных путей к нему не ответил");
}

void TZTKExplorer::SearchAllFromController() {
  if (device_ == nullptr || Topology.ControllerName.empty()) return;
  TZTKNode* root = Tree.FindRoot(Topology.ControllerName);
  // Comes before the root's test, so a link lost there is still known to EndCommand.
  BeginCommand();
  if (root == nullptr) {
    root = Tree.AddRoot(Topology.ControllerName);
    root->Data = NewNodeData(-1, -1, 0);
    if (OnTreeChanged) OnTreeChanged();
    // Tests the new root alone. TestPath turns an abort into a result code, which isn't used, so
    // the search below starts in either case.
    if (const auto number = root->Number()) TestPath(-1, -1, {*number});
  }
  {
    TZTKProgressShown shown(Progress, Routes.Count(), device_);
    SearchFromNodeInner(root, -1);
  }
  EndCommand();
}

// After a search these are the candidates that were not dropped; the list stays until the next
// search collects a new one.
std::vector<std::string> TZTKExplorer::Candidates() const {
  std::vector<std::string> names;
  for (const TCandidate& c : candidates_) names.push_back(c.Name);
  return names;
}
