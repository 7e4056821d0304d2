#pragma once
// The adapter link test: the configuration as a tree of channels, gateways,
// routes and adapters with a check mark per node, and passes that poll every
// checked adapter and open and close every checked route, keeping per node
// the polls, the errors and the time of the last test. The window
// (service/ui/ad_test_form.h) shows the tree and calls TAdTestCore; every
// poll waits in the device's pumping wait, so the window stays live and its
// buttons abort the running exchange.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TAppContext;
class TOkv33042LKEprom;
class TOkv33042LKX;

enum TTestNodeKind : uint8_t { kTestChannel = 0, kTestGateway = 1, kTestAdapter = 2, kTestRoute = 3 };

struct TTestNodeData {
  uint8_t Kind = kTestChannel;
  int Index = 0;     // channel root 0..4, gateway number, adapter index or route index
  int Polls = 0;     // tests done
  int Errors = 0;    // tests failed
  int Duration = 0;  // ms of the last (or running) test
  bool Failed = false;
  bool Busy = false;
  int Variant = 0;  // route: the fourth byte of the route-open reply
  int Frame = 0;    // route: the third byte
};

struct TTestNode {
  TTestNodeData Data;
  bool Checked = false;
  bool Expanded = false;
  TTestNode* Parent = nullptr;
  std::vector<std::unique_ptr<TTestNode>> Children;
};

// The nodes; top-level nodes have no parent.
class TTestTree {
 public:
  std::vector<std::unique_ptr<TTestNode>> Top;

  void Clear() { Top.clear(); }
  // Adds a node under Parent (nullptr: top level) at Position (-1: last).
  TTestNode* Add(TTestNode* Parent, const TTestNodeData& Data, bool Checked, int Position = -1);
  std::vector<std::unique_ptr<TTestNode>>& ChildrenOf(TTestNode* Parent) { return Parent ? Parent->Children : Top; }
  TTestNode* First() const { return Top.empty() ? nullptr : Top.front().get(); }
  // Depth-first order: the first child, else the next sibling of the node or of its nearest ancestor that has one.
  TTestNode* Next(const TTestNode* Node) const;
  // The next node that is not below Node.
  TTestNode* NextSkippingChildren(const TTestNode* Node) const;
  // Every node, depth first.
  void ForEach(const std::function<void(TTestNode&)>& Visit);
};

// The channel root of an adapter's or a route's channel code: 0, 1, 2 the
// numbered channels, 7 the main channel (root 3), 6 the additional one (root 4),
// anything else root 0.
int TestChannelRoot(int ChannelCode);
std::string TestChannelRootName(int Root);

// Where an adapter of that channel, gateway and route hangs in the tree
// (gateway nodes made as needed, kept sorted and ahead of other children);
// nullptr for a route index whose route node does not exist (top level).
TTestNode* FindAdapterParent(TTestTree& Tree, int ChannelCode, int Gateway, int Route);

// Check marks that survive rebuilds of the tree, by channel root, route and adapter.
struct TSavedChecks {
  std::array<bool, 5> Channels{};
  std::vector<bool> Routes;
  std::vector<bool> Adapters;
};

// Rebuilds Tree from the image; Checks grow or shrink to its route and adapter counts.
void BuildTestTree(TTestTree& Tree, TSavedChecks& Checks, const TOkv33042LKEprom& Image);

// The texts of a node's four columns: name, number, "errors/polls (time)", description.
std::string TestNodeText(const TTestNode& Node, int Column, const TOkv33042LKEprom* Image);
// Image of column 0: channel 10, gateway 11, route 11 (14 failed), adapter by
// its type (14 failed).
int TestNodeImage(const TTestNode& Node, const TOkv33042LKEprom* Image);
// "%.02d:%.02d.%1.1d" of minutes, seconds, tenths.
std::string ElapsedText(int Ms);

// Where adapter Index's record starts in the image text (0-based character),
// for an adapter list at ListAddress; its first 22 bytes are the test record.
inline int TestRecordOffset(int ListAddress, int Index) { return 2 * ListAddress + 64 * Index; }
inline constexpr int kTestRecordChars = 44;

// "Параметры": one parameter, the chosen ones, all.
enum class TTestParameters { One = 0, Chosen = 1, All = 2 };

// The window's logic. Hooks left empty do nothing.
class TAdTestCore {
 public:
  using TClock = std::function<int64_t()>;  // a monotonic millisecond count
  TAdTestCore(TAppContext& Context, TClock Now);

  // New image snapshot and tree; false when there is no controller or image.
  bool Init();
  void BuildTree();

  TTestTree Tree;
  TSavedChecks Checks;
  // The image as hex text; empty when it could not be built (no test configuration then).
  std::string Snapshot;
  int PassCount = 0;
  TTestParameters Parameters = TTestParameters::Chosen;
  bool TestConfiguration = false;
  bool CloseFailedRoutes = false;
  // "(&2) Циклически": enabled means a cyclic run may be going on.
  bool CyclicEnabled = true;
  bool CyclicChecked = false;
  bool TestControlsEnabled = false;
  bool Running() const { return running_; }
  TTestNode* RunningNode() const { return runningNode_; }
  bool HasSomethingToTest() const;
  // The current controller's image (nullptr: none).
  const TOkv33042LKEprom* Image() const;

  // One pass over the tree. Returns at once when a pass is already running
  // (a cyclic run posts its next pass from the end of the running one).
  void RunTestPass();
  void TestAdapterNode(TTestNode& Node);
  // True when the route opened.
  bool TestRouteNode(TTestNode& Node);
  // Timer1's tick (every 200 ms while a node runs).
  void TimerTick();

  // Buttons.
  void RefreshButtonClick();
  void SetCyclic(bool Checked);  // CircleCheckBoxClick after the box changed
  void StopButtonClick();
  void FormClose();

  // Check marks: a click records the node's state and, for a channel or a
  // route, copies it to the children; a double click toggles a node hung
  // directly on a channel root; SetAll marks every node but childless top-level ones.
  void NodeChecked(TTestNode& Node, bool Checked);
  bool NodeDoubleClicked(TTestNode& Node);
  void SetAll(bool Checked);
  // Pop-up menu: marks set without recording.
  void CheckRouteChildren(TTestNode& Node);
  void CheckAdapterChildren(TTestNode& Node);
  void CheckSameType(const TTestNode& Node, bool Checked);
  void ClearErrors();

  // Hooks to the window.
  std::function<void()> TreeRebuilt;
  std::function<void(TTestNode&)> NodeChanged;
  std::function<void(TTestNode&, bool Selected)> SelectNode;
  std::function<void()> ShowCycle;                // PassCount changed
  std::function<void(const std::string&)> ShowElapsed;
  std::function<void(bool)> StartTimer;           // Timer1 on/off
  std::function<void()> ControlsChanged;          // enabled states or the cyclic box changed
  std::function<void()> PostNextPass;             // the window posts itself the next pass
  std::function<void()> CloseWindow;
  bool StopEnabled = false;
  bool RefreshEnabled = true;

 private:
  TOkv33042LKX* Device() const;
  void Changed(TTestNode& Node) {
    if (NodeChanged) NodeChanged(Node);
  }
  void Controls() {
    if (ControlsChanged) ControlsChanged();
  }
  void EnableTestControls(bool On);
  void BeginTiming(TTestNode& Node);
  void EndTiming(TTestNode& Node, bool Failed);
  void Record(const TTestNode& Node);
  void AbortDevice();
  bool PortOpen() const;
  // Ends the run at a closed port, with a box that says how to open it.
  void StopAtClosedPort();

  TAppContext& context_;
  TClock now_;
  bool running_ = false;
  bool closing_ = false;
  TTestNode* runningNode_ = nullptr;
  int64_t start_ = 0;
  int ticks_ = 0;
};
