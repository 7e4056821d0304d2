/*
 * Builds a tree of channels, gateways, routes and adapters from the device image, formats its
 * cells, and runs timed polls over its checked nodes. BuildTestTree hangs the nodes and restores
 * their marks from TSavedChecks; RunTestPass then walks the tree depth first, and each node's test
 * is bracketed by BeginTiming and EndTiming, which keep its counters. The pass runs synchronously
 * while button handlers may be called in the middle of it, so the two sides talk through
 * CyclicChecked, CyclicEnabled, closing_ and the device's last result code. Raw node pointers are
 * held during a pass, hence BuildTree does nothing until it ends.
 */
#include "service/adapter_link_test.h"

#include <algorithm>
#include <cstdio>

#include "adapters/adapter_registry.h"
#include "adapters/series_adapter.h"
#include "app/app_context.h"
#include "app/port_advice.h"
#include "controller/failure_text.h"
#include "controller/route_description.h"
#include "controller/user_interface.h"
#include "editions/okv33042_lkx.h"

namespace {

// Indexed by the result of TestChannelRoot, so the order here must match the cases there.
constexpr std::array<const char*, 5> kRootNames = {"Канал 1", "Канал 2", "Канал 3", "Основной канал",
                                                   "Дополнительный канал"};
// Also the picture of an adapter node whose adapter the image cannot supply.
constexpr int kFailedImage = 14;

// The text is cut at 255 characters. Values go through a C variable argument list, so each must
// match its conversion in Pattern; a std::string cannot be passed.
std::string Format(const char* Pattern, auto... Values) {
  char text[256];
  std::snprintf(text, sizeof text, Pattern, Values...);
  return text;
}

// The time is in seconds with hundredths, cut and not rounded: 1 error in 4 polls with a Duration
// of 12345 ms gives "1/4 (12.34)", from 12345 / 1000 = 12 and 1234 % 100 = 34.
std::string StatsText(const TTestNodeData& d) {
  return Format("%d/%d (%d.%2.2d)", d.Errors, d.Polls, d.Duration / 1000, d.Duration / 10 % 100);
}

// Grows or shrinks Flags to Count, keeping the entries that stay.
void SizeFlags(std::vector<bool>& Flags, int Count) { Flags.resize(static_cast<size_t>(std::max(0, Count)), false); }

// An index outside the saved marks counts as unchecked.
bool FlagAt(const std::vector<bool>& Flags, int I) { return I >= 0 && static_cast<size_t>(I) < Flags.size() && Flags[static_cast<size_t>(I)]; }

}  // namespace

// The returned pointer stays valid when siblings are added later: the vector moves its
// unique_ptrs, not the nodes they own. It dies with Clear. A Position that is negative or past the
// end appends.
TTestNode* TTestTree::Add(TTestNode* Parent, const TTestNodeData& Data, bool Checked, int Position) {
  auto node = std::make_unique<TTestNode>();
  node->Data = Data;
  node->Checked = Checked;
  node->Parent = Parent;
  TTestNode* raw = node.get();
  auto& children = ChildrenOf(Parent);
  if (Position < 0 || static_cast<size_t>(Position) >= children.size())
    children.push_back(std::move(node));
  else
    children.insert(children.begin() + Position, std::move(node));
  return raw;
}

namespace {

// The sibling after Node, or nullptr.
TTestNode* SiblingAfter(const TTestTree& Tree, const TTestNode* Node) {
  // A top-level node has no parent, so its siblings are the entries of Top.
  const auto& list = Node->Parent ? Node->Parent->Children : Tree.Top;
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == Node) return i + 1 < list.size() ? list[i + 1].get() : nullptr;
  return nullptr;
}

}  // namespace

// Climbs from Node towards the top until some level has a following sibling; nullptr means the
// walk is over.
TTestNode* TTestTree::NextSkippingChildren(const TTestNode* Node) const {
  for (const TTestNode* n = Node; n != nullptr; n = n->Parent)
    if (TTestNode* next = SiblingAfter(*this, n)) return next;
  return nullptr;
}

// Node must not be null, as its children are read at once.
TTestNode* TTestTree::Next(const TTestNode* Node) const {
  if (!Node->Children.empty()) return Node->Children.front().get();
  return NextSkippingChildren(Node);
}

// The successor is looked up after Visit returns, so Visit must not remove the node it was given.
void TTestTree::ForEach(const std::function<void(TTestNode&)>& Visit) {
  for (TTestNode* n = First(); n != nullptr; n = Next(n)) Visit(*n);
}

int TestChannelRoot(int ChannelCode) {
  switch (ChannelCode) {
    case 1:
      return 1;
    case 2:
      return 2;
    case 7:
      return 3;
    case 6:
      return 4;
    // Takes in 0 as well, the code BuildTestTree passes for a route without variants.
    default:
      return 0;
  }
}

std::string TestChannelRootName(int Root) {
  return Root >= 0 && Root < static_cast<int>(kRootNames.size()) ? kRootNames[static_cast<size_t>(Root)] : "";
}

// A route index takes precedence over the gateway, which is then ignored. The call may change the
// tree, since a missing gateway node is created here, unchecked.
TTestNode* FindAdapterParent(TTestTree& Tree, int ChannelCode, int Gateway, int Route) {
  const int rootIndex = TestChannelRoot(ChannelCode);
  TTestNode* root = nullptr;
  for (auto& n : Tree.Top)
    if (n->Data.Kind == kTestChannel && n->Data.Index == rootIndex) root = n.get();
  if (root == nullptr) return nullptr;
  if (Route >= 0) {
    for (auto& child : root->Children)
      if (child->Data.Kind == kTestRoute && child->Data.Index == Route) return child.get();
    return nullptr;
  }
  // Gateway 0 stands for no gateway: the adapter hangs directly on the channel root.
  if (Gateway == 0) return root;
  auto& children = root->Children;
  for (size_t i = 0; i < children.size(); ++i) {
    const TTestNodeData& d = children[i]->Data;
    // The first child that is not a gateway, or has a higher number, marks the insertion point.
    // With gateways 1 and 5 present, a request for 3 stops at index 1 and inserts between them.
    // Returning at once matters, because the insertion changes the list being looped over.
    if (d.Kind != kTestGateway || d.Index > Gateway)
      return Tree.Add(root, TTestNodeData{.Kind = kTestGateway, .Index = Gateway}, false, static_cast<int>(i));
    if (d.Index == Gateway) return children[i].get();
  }
  // Reached when the root has no children or just gateways with lower numbers, so the end is the
  // sorted place.
  return Tree.Add(root, TTestNodeData{.Kind = kTestGateway, .Index = Gateway}, false);
}

// The order is fixed: routes look up their root in Top by index, and adapters look for route nodes
// that must already exist. All earlier node pointers become invalid, and the counters start again
// from zero.
void BuildTestTree(TTestTree& Tree, TSavedChecks& Checks, const TOkv33042LKEprom& Image) {
  Tree.Clear();
  for (int r = 0; r < 5; ++r) Tree.Add(nullptr, TTestNodeData{.Kind = kTestChannel, .Index = r}, Checks.Channels[static_cast<size_t>(r)]);
  if (Image.HasRoutes()) {
    const TOkvRoutes& routes = *Image.Routes;
    // Marks are kept by position, so after a change of the configuration a mark belongs to
    // whatever now has that index.
    SizeFlags(Checks.Routes, routes.Count());
    for (int i = 0; i < routes.Count(); ++i) {
      const auto& variants = routes.Routes[static_cast<size_t>(i)].Variants;
      // The first variant alone decides which channel root the route hangs on.
      const int channel = variants.empty() ? 0 : variants.front().Channel;
      TTestNode* root = Tree.Top[static_cast<size_t>(TestChannelRoot(channel))].get();
      Tree.Add(root, TTestNodeData{.Kind = kTestRoute, .Index = i}, FlagAt(Checks.Routes, i));
      root->Expanded = true;
    }
  }
  const int count = static_cast<int>(Image.Adapters.size());
  SizeFlags(Checks.Adapters, count);
  for (int i = 0; i < count; ++i) {
    const TOkv33042SeriesAdapter* adapter = Image.GetSeriesAdapter(i);
    // A missing adapter gets no node but still uses up its index, so the marks and numbers of
    // those after it do not shift.
    if (adapter == nullptr) continue;
    // May be nullptr when the adapter names a route without a node; Add then places the adapter at
    // the top level.
    TTestNode* parent = FindAdapterParent(Tree, adapter->Channel, adapter->GatewayAddress, adapter->Route);
    Tree.Add(parent, TTestNodeData{.Kind = kTestAdapter, .Index = i}, FlagAt(Checks.Adapters, i));
    if (parent != nullptr) parent->Expanded = true;
  }
}

// Works in whole tenths, cut and not rounded: 83456 ms is 834 tenths, so 834 / 600 = 1 minute, 83
// % 60 = 23 seconds and 4 tenths, giving "01:23.4". Minutes run on past 59, as there is no hours
// field.
std::string ElapsedText(int Ms) {
  const int tenths = Ms / 100;
  return Format("%.02d:%.02d.%1.1d", tenths / 600, tenths / 10 % 60, tenths % 10);
}

std::string TestNodeText(const TTestNode& Node, int Column, const TOkv33042LKEprom* Image) {
  const TTestNodeData& d = Node.Data;
  switch (d.Kind) {
    case kTestChannel:
      return Column == 0 ? TestChannelRootName(d.Index) : std::string();
    case kTestGateway:
      return Column == 0 ? "Шлюз " + std::to_string(d.Index) : std::string();
    case kTestRoute: {
      if (Column == 0) return "Маршрут " + std::to_string(d.Index + 1);
      // Variant and Frame are stored from zero and shown from one, so an untested route reads "V:1
      // F:1".
      if (Column == 2) return StatsText(d) + Format(" V:%d F:%d", d.Variant + 1, d.Frame + 1);
      if (Column != 3 || Image == nullptr || !Image->Routes || d.Index >= Image->Routes->Count()) return {};
      // One line per row: every line break of the description becomes a blank.
      std::string text;
      for (char c : Image->Routes->DescribeRoute(d.Index)) {
        // A run of breaks gives a single blank and leading ones vanish: "a\r\n\r\nb" becomes "a
        // b".
        const bool lineBreak = c == '\r' || c == '\n';
        if (!lineBreak)
          text += c;
        else if (!text.empty() && text.back() != ' ')
          text += ' ';
      }
      while (!text.empty() && text.back() == ' ') text.pop_back();
      return text;
    }
    case kTestAdapter: {
      const TOkv33042SeriesAdapter* a = Image != nullptr ? Image->GetSeriesAdapter(d.Index) : nullptr;
      switch (Column) {
        case 0:
          return a != nullptr ? a->Caption() : std::string();
        case 1:
          return std::to_string(d.Index + 1);
        case 2:
          return StatsText(d);
        case 3: {
          if (a == nullptr) return {};
          // A speed code beyond the rate table is shown as 0 instead of reading past its end.
          const int speed = a->Speed < kRouteRates.size() ? kRouteRates[a->Speed] : 0;
          return Format("Скорость: %d, таймаут: %d, повторы: %d, %s", speed, a->Timeout * 50, int{a->Retries},
                        a->GetClockSync() ? "с коррекцией" : "без коррекции");
        }
        default:
          return {};
      }
    }
    default:
      return {};
  }
}

int TestNodeImage(const TTestNode& Node, const TOkv33042LKEprom* Image) {
  switch (Node.Data.Kind) {
    case kTestChannel:
      return 10;
    case kTestGateway:
      return 11;
    case kTestRoute:
      return Node.Data.Failed ? kFailedImage : 11;
    default: {
      if (Node.Data.Failed) return kFailedImage;
      const TOkv33042SeriesAdapter* a = Image != nullptr ? Image->GetSeriesAdapter(Node.Data.Index) : nullptr;
      return a != nullptr ? AdapterTypeImageIndex(a->TypeCode()) : kFailedImage;
    }
  }
}

// ------------------------------------------------------------------ the core

TAdTestCore::TAdTestCore(TAppContext& Context, TClock Now) : context_(Context), now_(std::move(Now)) {}

TOkv33042LKX* TAdTestCore::Device() const { return context_.CurrentDevice(); }

const TOkv33042LKEprom* TAdTestCore::Image() const {
  TOkv33042LKX* device = Device();
  return device != nullptr ? device->Eprom() : nullptr;
}

bool TAdTestCore::HasSomethingToTest() const {
  const TOkv33042LKEprom* image = Image();
  return image != nullptr && (!image->Adapters.empty() || image->HasRoutes());
}

bool TAdTestCore::Init() {
  TOkv33042LKX* device = Device();
  Snapshot.clear();
  if (device == nullptr || device->Eprom() == nullptr) {
    Tree.Clear();
    if (TreeRebuilt) TreeRebuilt();
    EnableTestControls(false);
    return false;
  }
  // A pass in progress keeps its tree; the window only comes to the front.
  if (running_) return true;
  device->BuildImage(Snapshot);
  BuildTree();
  EnableTestControls(HasSomethingToTest());
  return true;
}

// A rebuild would free the nodes that RunTestPass and runningNode_ point to, so it is refused
// during a pass.
void TAdTestCore::BuildTree() {
  if (running_) return;
  const TOkv33042LKEprom* image = Image();
  if (image == nullptr)
    Tree.Clear();
  else
    BuildTestTree(Tree, Checks, *image);
  if (TreeRebuilt) TreeRebuilt();
}

// StopEnabled is not touched here; the button handlers manage it.
void TAdTestCore::EnableTestControls(bool On) {
  TestControlsEnabled = On;
  CyclicEnabled = On;
  RefreshEnabled = On;
  Controls();
}

void TAdTestCore::AbortDevice() {
  if (TOkv33042LKX* device = Device()) device->Abort();
}

bool TAdTestCore::PortOpen() const {
  const TOkv33042LKX* device = Device();
  return device != nullptr && device->PortOpen();
}

// The mark is cleared and the controls updated before the box opens, so the window already shows
// the run as stopped while the message is up.
void TAdTestCore::StopAtClosedPort() {
  CyclicChecked = false;
  Controls();
  UserInterface().MessageBox(std::string("Проверка связи остановлена: порт закрыт, запросы до регистратора не доходят. "
                                         "Откройте порт: ") +
                                 kOpenPortAdvice + ".",
                             "Проверка связи с адаптерами", mb::Ok | mb::IconWarning);
}

// Runs to the end of the pass before returning. running_ guards against re-entry, since the window
// can deliver clicks while a poll waits.
void TAdTestCore::RunTestPass() {
  TOkv33042LKX* device = Device();
  if (running_ || device == nullptr) return;
  // A closed port fails every poll at once without reaching the controller:
  // no pass, no errors counted.
  if (!PortOpen()) {
    StopAtClosedPort();
    EnableTestControls(true);
    return;
  }
  running_ = true;
  RefreshEnabled = false;
  Controls();
  ++PassCount;
  if (ShowCycle) ShowCycle();
  bool tested = false;
  TTestNode* node = Tree.First();
  while (node != nullptr && !closing_) {
    // CyclicEnabled tells the two modes apart: RefreshButtonClick clears it for a single pass, so
    // an unchecked box does not end that one. In a cyclic run, clearing the box stops the walk
    // before the next node.
    if (CyclicEnabled && !CyclicChecked) break;
    // Channel and gateway nodes send nothing, and neither do unchecked ones, so the port is tested
    // again just before a node that will use it. It may have closed since the pass began.
    const bool polled = node->Checked && (node->Data.Kind == kTestAdapter || node->Data.Kind == kTestRoute);
    if (polled && !PortOpen()) {
      StopAtClosedPort();
      break;
    }
    bool checkResult = false;
    switch (node->Data.Kind) {
      case kTestAdapter:
        if (node->Checked) {
          tested = true;
          TestAdapterNode(*node);
          checkResult = true;
        }
        break;
      case kTestRoute:
        if (node->Checked) {
          tested = true;
          const bool opened = TestRouteNode(*node);
          // Code 6 ends the walk. Otherwise a route that did not open has everything below it
          // skipped, while an opened one is entered. An unchecked route does not come here, so the
          // checked adapters under it are still polled.
          if (device->LastResult().Code == 6) node = nullptr;
          else node = opened ? Tree.Next(node) : Tree.NextSkippingChildren(node);
          continue;
        }
        break;
      case kTestGateway:
        checkResult = true;
        break;
      default:
        break;
    }
    // TestAdapterNode sets closing_ when it closes the window; no further message may follow.
    if (closing_) break;
    if (checkResult) {
      const int code = device->LastResult().Code;
      // These three codes end the pass and the cyclic run with a message. Other failures are just
      // counted on their node, and the walk goes on.
      if (code == 6 || code == 15 || code == 16) {
        CyclicChecked = false;
        Controls();
        constexpr char kStopped[] = "Проверка связи с адаптерами остановлена: ";
        if (code == 16)
          ShowLedError(*device, kStopped, "Проверка связи с адаптерами", "", 0, {});
        else
          ShowLedError(*device, kStopped, "Проверка связи с адаптерами", "", 0, {0, 6});
        break;
      }
    }
    node = Tree.Next(node);
  }
  // Must be cleared before the next pass is posted, because RunTestPass returns at once while it
  // is set.
  running_ = false;
  // The window is going away: the flag is reset, but controls are not enabled and no pass is
  // posted.
  if (closing_) {
    closing_ = false;
    return;
  }
  if (!CyclicChecked) {
    EnableTestControls(true);
  } else if (tested) {
    // Posted and not called, so this pass returns first and the window can handle its events
    // between passes.
    if (PostNextPass) PostNextPass();
  } else {
    // Nothing was checked, so another pass would repeat without a single poll; the cyclic run ends
    // instead.
    CyclicChecked = false;
    EnableTestControls(true);
  }
}

// Must be paired with EndTiming. The clock is read after the window hooks have run, so the time
// they take is not counted as part of the test.
void TAdTestCore::BeginTiming(TTestNode& Node) {
  runningNode_ = &Node;
  if (ShowElapsed) ShowElapsed("00:00.0");
  if (SelectNode) SelectNode(Node, true);
  start_ = now_();
  ticks_ = 0;
  Node.Data.Busy = true;
  if (StartTimer) StartTimer(true);
}

// The timer stops first, so the final Duration is not followed by another tick. A failed test
// raises both Errors and Polls, which makes Polls the total.
void TAdTestCore::EndTiming(TTestNode& Node, bool Failed) {
  if (StartTimer) StartTimer(false);
  Node.Data.Busy = false;
  Node.Data.Duration = static_cast<int>(now_() - start_);
  Node.Data.Failed = Failed;
  if (Failed) ++Node.Data.Errors;
  ++Node.Data.Polls;
  if (SelectNode) SelectNode(Node, false);
  runningNode_ = nullptr;
  Changed(Node);
}

void TAdTestCore::TestAdapterNode(TTestNode& Node) {
  TOkv33042LKX* device = Device();
  if (device == nullptr) return;
  const int index = Node.Data.Index;
  BeginTiming(Node);
  if (TestConfiguration) {
    // Snapshot holds two hex characters per byte, so the offset counts characters. For a list at
    // 256 and index 3 it is 2 * 256 + 64 * 3 = 704, and the record is the 44 characters from
    // there. An offset at or past the end yields an empty record, where substr could throw.
    const size_t at = static_cast<size_t>(TestRecordOffset(device->GetAdapterListAddress(), index));
    const std::string record = at < Snapshot.size() ? Snapshot.substr(at, kTestRecordChars) : std::string();
    device->PollAdapterRaw(index, record);
    if (device->LastResult().Code == 101) {
      // Timing ends before the box opens, so the timer does not run on while the message waits for
      // an answer.
      EndTiming(Node, true);
      UserInterface().MessageBox(
          "Команда \"чтение мгновенных значений без записи конфигурации\" не поддерживается данной версией "
          "регистратора, необходимо записать конфигурацию в регистратор",
          "", mb::Ok);
      // Set before the window is closed, so that RunTestPass leaves its loop without touching the
      // controls again.
      closing_ = true;
      FormClose();
      if (CloseWindow) CloseWindow();
      return;
    }
  } else {
    const TOkv33042LKEprom* image = device->Eprom();
    const TOkv33042SeriesAdapter* adapter = image != nullptr ? image->GetSeriesAdapter(index) : nullptr;
    switch (Parameters) {
      case TTestParameters::One:
        device->PollAdapterParameters(index, "", 1);
        break;
      case TTestParameters::Chosen:
        // Without an adapter in the image the mask is 0.
        device->PollAdapterParameters(index, "", adapter != nullptr ? adapter->GetSelectedParamsMask() : 0);
        break;
      case TTestParameters::All:
        device->PollAdapter(index);
        break;
    }
  }
  const int code = device->LastResult().Code;
  // Code 6 counts as a poll but not as an error.
  EndTiming(Node, code != 0 && code != 6);
}

// The return value decides whether RunTestPass enters the adapters below the route.
bool TAdTestCore::TestRouteNode(TTestNode& Node) {
  TOkv33042LKX* device = Device();
  if (device == nullptr) return false;
  BeginTiming(Node);
  // Where the route stopped is worth as much as where it got through: the
  // reply's frame and variant are kept whether it opened or not.
  const bool opened = device->ExecuteRoute(Node.Data.Index, 255, 0, 2, Node.Data.Frame, Node.Data.Variant);
  const int code = device->LastResult().Code;
  if (opened || CloseFailedRoutes) {
    // Throwaway targets for the close, so its reply does not overwrite the Frame and Variant kept
    // from the open.
    int f = 0, v = 0;
    // The close must not hide why the open failed or that it was stopped.
    const TResultCode openResult = device->LastResult();
    if (code != 6) device->ExecuteRoute(Node.Data.Index, 255, 1, 2, f, v);
    // RunTestPass reads the last result right after this method, so a failed open has to be what
    // it finds there.
    if (!opened) device->SetLastResult(openResult);
  }
  // Called after the close, so Duration covers the open and the close together.
  EndTiming(Node, !opened && code != 6);
  return opened;
}

// Does nothing between tests. Duration is updated on every tick, but while the node is busy the
// display follows on even ticks alone, which at 200 ms a tick means every 400 ms.
void TAdTestCore::TimerTick() {
  if (runningNode_ == nullptr) return;
  runningNode_->Data.Duration = static_cast<int>(now_() - start_);
  ++ticks_;
  if (runningNode_->Data.Busy && ticks_ % 2 == 1) return;
  if (ShowElapsed) ShowElapsed(ElapsedText(runningNode_->Data.Duration));
  Changed(*runningNode_);
}

// CyclicEnabled has to be off before RunTestPass starts, or the unchecked cyclic box would end the
// pass at its first node. The lines after the call run once the pass is over.
void TAdTestCore::RefreshButtonClick() {
  CyclicEnabled = false;
  StopEnabled = true;
  Controls();
  RunTestPass();
  StopEnabled = false;
  CyclicEnabled = true;
  Controls();
}

void TAdTestCore::SetCyclic(bool Checked) {
  CyclicChecked = Checked;
  RefreshEnabled = !Checked && TestControlsEnabled;
  StopEnabled = Checked;
  Controls();
  if (Checked) {
    // The first pass is posted too, so this handler returns before any polling starts.
    if (PostNextPass) PostNextPass();
  } else {
    // Ends the exchange in progress; the pass then sees the cleared box before its next node.
    AbortDevice();
  }
}

void TAdTestCore::StopButtonClick() {
  // Cleared before the abort, so a cyclic pass finds the box off as soon as the exchange returns.
  CyclicChecked = false;
  AbortDevice();
  StopEnabled = false;
  Controls();
}

void TAdTestCore::FormClose() {
  CyclicChecked = false;
  Controls();
  AbortDevice();
}

// Gateway marks are not saved, so a rebuild brings gateways back unchecked. An index outside the
// saved lists is ignored.
void TAdTestCore::Record(const TTestNode& Node) {
  const int i = Node.Data.Index;
  auto set = [&Node](std::vector<bool>& flags, int index) {
    if (index >= 0 && static_cast<size_t>(index) < flags.size()) flags[static_cast<size_t>(index)] = Node.Checked;
  };
  switch (Node.Data.Kind) {
    case kTestChannel:
      if (i >= 0 && i < 5) Checks.Channels[static_cast<size_t>(i)] = Node.Checked;
      break;
    case kTestRoute:
      set(Checks.Routes, i);
      break;
    case kTestAdapter:
      set(Checks.Adapters, i);
      break;
    default:
      break;
  }
}

// The mark goes down through channels and routes, each child being recorded in turn. It reaches a
// gateway node but is not handed on to the adapters under it.
void TAdTestCore::NodeChecked(TTestNode& Node, bool Checked) {
  Node.Checked = Checked;
  Record(Node);
  Changed(Node);
  if (Node.Data.Kind != kTestChannel && Node.Data.Kind != kTestRoute) return;
  for (auto& child : Node.Children) NodeChecked(*child, Checked);
}

bool TAdTestCore::NodeDoubleClicked(TTestNode& Node) {
  // Accepts a node whose parent is a top-level channel and returns false for the rest. The
  // children keep their marks, since NodeChecked is not used.
  if (Node.Parent == nullptr || Node.Parent->Data.Kind != kTestChannel || Node.Parent->Parent != nullptr) return false;
  Node.Checked = !Node.Checked;
  Record(Node);
  Changed(Node);
  return true;
}

void TAdTestCore::SetAll(bool Checked) {
  Tree.ForEach([&](TTestNode& n) {
    // A channel without children keeps its mark, and so does an adapter that landed at the top
    // level.
    if (n.Parent == nullptr && n.Children.empty()) return;
    n.Checked = Checked;
    Record(n);
    Changed(n);
  });
}

// The marks are not recorded, so the next BuildTree goes back to those in Checks.
void TAdTestCore::CheckRouteChildren(TTestNode& Node) {
  for (auto& child : Node.Children)
    if (child->Data.Kind == kTestRoute) {
      child->Checked = true;
      Changed(*child);
    }
}

void TAdTestCore::CheckAdapterChildren(TTestNode& Node) {
  for (auto& child : Node.Children) {
    if (child->Data.Kind == kTestAdapter) {
      child->Checked = true;
      Changed(*child);
    } else if (child->Data.Kind == kTestChannel || child->Data.Kind == kTestRoute) {
      // Descends through channels and routes but not gateways, so adapters under a gateway keep
      // their marks.
      CheckAdapterChildren(*child);
    }
  }
}

// Types are compared through the current image; an adapter it no longer has is passed over. The
// clicked node is itself among those marked.
void TAdTestCore::CheckSameType(const TTestNode& Node, bool Checked) {
  const TOkv33042LKEprom* image = Image();
  if (Node.Data.Kind != kTestAdapter || image == nullptr) return;
  const TOkv33042SeriesAdapter* first = image->GetSeriesAdapter(Node.Data.Index);
  if (first == nullptr) return;
  const int type = first->TypeCode();
  Tree.ForEach([&](TTestNode& n) {
    if (n.Data.Kind != kTestAdapter) return;
    const TOkv33042SeriesAdapter* a = image->GetSeriesAdapter(n.Data.Index);
    if (a == nullptr || a->TypeCode() != type) return;
    n.Checked = Checked;
    Changed(n);
  });
}

// Duration is kept, so a node last timed at 1200 ms then reads "0/0 (1.20)". Check marks stay as
// well.
void TAdTestCore::ClearErrors() {
  Tree.ForEach([&](TTestNode& n) {
    TTestNodeData& d = n.Data;
    d.Polls = d.Errors = 0;
    d.Failed = d.Busy = false;
    d.Variant = d.Frame = 0;
    Changed(n);
  });
}
