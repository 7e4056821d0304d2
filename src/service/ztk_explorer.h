#pragma once
// The radio-network explorer without its window: the model read from the
// routes of the current controller's image, and the path tests through the
// controller (the controller sends a radio frame on its channel with its
// transit command and returns the answer of the path's last modem).
//
// Every command runs in the caller's thread; each exchange waits inside the
// controller's transaction, which runs the wait pump, so a progress window's
// "Прервать" stays live. The window fills the settings, the progress
// interface and the hooks; tests script them.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/code_page.h"
#include "common/file_io.h"
#include "service/ztk_model.h"

class TOkv33042;
class TOkv33042LKX;
class TTransitPort;
struct TFrameStore;
struct TOkvRoute;

// The window's controls that the tests read.
struct TZTKTestSettings {
  int Retries = 1;           // "повторы": exchanges per test, at least 1
  bool TestAdapter = false;  // "тест адаптера"
  bool CloseRoute = false;   // "закрывать маршрут"
  int MaxDepth = 3;             // "глубина маршрута": deepest tree level a search tries
  bool LimitVariants = false;   // "поиск вариантов не более"
  int VariantLimit = 3;
  bool UseTestResults = false;  // "учитывать результаты теста": never search below a failed node
};

// The progress window of the many-node commands.
class TZTKProgress {
 public:
  virtual ~TZTKProgress() = default;
  // Shows the bar 0..Max with "Прервать", which aborts Device's exchange;
  // clears Aborted.
  virtual void Show(int Max, TOkv33042LKX* Device) = 0;
  virtual void SetMax(int Max) = 0;
  virtual void SetPosition(int Position) = 0;
  virtual void StepIt() = 0;
  virtual void Hide() = 0;
  // "Прервать" was pressed since the window was shown.
  virtual bool Aborted() const = 0;
};

// Results of a path test.
enum TZTKPathResult : int {
  prPassed = 0,
  prNoAnswer = 1,       // no or a wrong answer
  prAdapterFailed = 2,  // the path answered, the adapter test behind it failed
  prNoCloseAnswer = 3,  // no answer to the close frame
  prLinkFailed = 4,     // the transit exchange itself failed
  prAborted = -1,       // the test was cut off: "Прервать", an aborted adapter poll,
                        // a failed exchange of a root test
};

// What "Создать варианты" did.
struct TZTKVariantsOutcome {
  bool Applied = false;  // the image's routes were replaced
  bool Fits = true;      // false: the new routes did not fit the image; nothing changed
  int Skipped = 0;       // paths whose variant had no path frame to fill
};

// Shows the progress window for a command and hides it on every way out.
class TZTKProgressShown {
 public:
  TZTKProgressShown(TZTKProgress* Progress, int Max, TOkv33042LKX* Device) : progress_(Progress) {
    if (progress_ != nullptr) progress_->Show(Max, Device);
  }
  ~TZTKProgressShown() {
    if (progress_ != nullptr) progress_->Hide();
  }
  TZTKProgressShown(const TZTKProgressShown&) = delete;
  TZTKProgressShown& operator=(const TZTKProgressShown&) = delete;

 private:
  TZTKProgress* progress_;
};

// How a topology cell is drawn.
struct TZTKCellStyle {
  enum TColour { Black, Green, Blue, Red };
  TColour Colour = Black;  // with the variant limit on: enough, some, no variants
  int Shade = 0;           // 0 white, else grey level
  bool StrikeOut = false;  // excluded from searches
  bool Underline = false;  // the controller cell
};

// The graph of the topology and the tree: a bubble per modem cell (the
// controller's first), an arrow per tree hop between their cells.
struct TZTKGraph {
  struct TBubble {
    double X = 0, Y = 0;
    std::string Label;
    bool Controller = false;
  };
  struct TArrow {
    double X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
  };
  std::vector<TBubble> Bubbles;
  std::vector<TArrow> Arrows;
  double MaxX = 0, MaxY = 0;  // the axes run from -0.5 to these; row 0 at the top
};

// A modem as the explorer's files name it: its number (decimal, 0..65535),
// then the image route in brackets, 1-based as written (-1: none).
struct TZTKModemText {
  std::string Number;
  int Route = -1;
};
// "N" or "N(k)", blanks around allowed; nothing for any other text. With
// RouteMayBeText, brackets that hold no number ("N(x)", "N()") give N with
// no route.
std::optional<TZTKModemText> ParseModemText(std::string_view Text, bool RouteMayBeText = false);

// Where a file of the explorer stops reading as one: its line and cell (from
// 1), and why.
struct TZTKTextError {
  enum TKind { None, LevelSkipped, NoModem, OpenQuote, TooLarge, NoControllerName };
  TKind Kind = None;
  int Line = 0;
  int Cell = 0;
};

// One node of a tree text: its level, its modem, and "-" before it for a
// node whose test failed.
struct TZTKTreeLine {
  int Level = 0;
  std::string Text;
  bool Failed = false;
  int Route = -1;  // as in TZTKModemText
};
// Nothing, and the first fault in *Error, when a line is indented more than
// one level below the one before or names no modem. Empty lines hold no node.
std::optional<std::vector<TZTKTreeLine>> ParseTreeText(const std::string& Text, TZTKTextError* Error = nullptr);
// The cells of one topology line: ";" separates, quotes may enclose, a blank
// outside quotes ends a cell; trailing empty cells go (one cell stays).
// *OpenQuote tells of a quote the line does not close.
std::vector<std::string> SplitTopologyLine(std::string_view Line, bool* OpenQuote = nullptr);

// One cell of a topology text.
struct TZTKCellText {
  enum TKind { Empty, Controller, Modem };
  TKind Kind = Empty;
  std::string Number;     // the modem's number, or the controller's name
  int Route = -1;         // as in TZTKModemText
  bool Excluded = false;  // "!" before a modem
};
// The cells of every line; nothing, and the first fault in *Error, when a
// cell names no modem ("[name]" for the controller, "!" before a modem to
// exclude it), a quote is left open, or the file's own grid (lines × the most
// cells of a line) would exceed kMaxTopologyCells.
std::optional<std::vector<std::vector<TZTKCellText>>> ParseTopologyText(const std::string& Text,
                                                                        TZTKTextError* Error = nullptr);
class TZTKRouteList;
// The ZTK4 configuration file's bytes; LongPaths gets the paths its records cut.
std::string ZTK4ConfigBytes(const TZTKRouteList& Routes, std::vector<std::string>* LongPaths);

class TZTKExplorer {
 public:
  // Device: the program's controller (not owned; it must outlive the explorer).
  explicit TZTKExplorer(TOkv33042LKX* Device);
  ~TZTKExplorer();
  TZTKExplorer(const TZTKExplorer&) = delete;
  TZTKExplorer& operator=(const TZTKExplorer&) = delete;

  TOkv33042LKX* Device() const { return device_; }

  // ---- model ---------------------------------------------------------------
  TZTKTree Tree;
  TZTKRouteList Routes;
  TZTKRootList Roots;
  int ModemType = mtZTK;
  bool ModemTypeEnabled = true;    // the type may be changed: the route list is empty
  bool ModemResetVisible = false;  // the KWPD reset command is offered
  // Some root modem needs Connect frames replayed before its path frame.
  bool OpenRootMode = false;

  // Rebuilds the model from the routes of the device's image.
  void LoadFromRoutes();
  void ClearRootList() { Roots.Clear(); }
  std::vector<int> NodePath(const TZTKNode* Node) const;
  // Empty when a number of the path does not fit the modem type.
  std::string PathHex(const TZTKNode* Node) const;
  // Sets the node's image and selected image together.
  void SetNodeImage(TZTKNode* Node, int Image);
  static bool IsFailedNode(const TZTKNode* Node) { return Node != nullptr && Node->ImageIndex == kZTKImageFailed; }

  // ---- the window's side ---------------------------------------------------
  TZTKTestSettings Settings;
  TZTKProgress* Progress = nullptr;
  // Milliseconds of a monotonic clock (the root memory's clock).
  std::function<uint64_t()> TickCount;
  // A message to the user ("Разные типы модемов", the reset's messages).
  std::function<void(const std::string&)> ShowMessage;
  // How a file the user loads reads where its bytes read both in
  // Windows-1251 and as UTF-8 (WindowsFileText); unset: Windows-1251.
  std::function<TChooseReading(const std::string& FileName)> ReadingOf;
  // The explorer wrote Bytes to FileName in Page (without the mark), so that
  // opened again they read as written, without a question.
  std::function<void(const std::string& FileName, std::string_view Bytes, CodePage Page)> OnFileWritten;
  // A node's image or selection changed / the tree was rebuilt.
  std::function<void(TZTKNode*)> OnNodeChanged;
  std::function<void()> OnTreeChanged;
  // Set while a topology is loaded: results were recorded / the route list
  // was rebuilt and its entries are to be placed on the grid again.
  std::function<void()> OnResultsRecorded;
  // The window was shown: the opened root is forgotten.
  void ForgetOpenedRoot();

  // ---- topology and search -------------------------------------------------
  TZTKTopology Topology;
  // The cell of the route-list entry named Name; false without an entry.
  bool CellOf(const std::string& Name, int& Col, int& Row) const;
  // Grid distance of To's cell from From's (nullptr: the controller cell); -1 without entries.
  double CellDistance(const std::string* From, const std::string& To) const;
  void ComputeDistances();
  // The entries of the cells between the controller and entry Index; none for Index < 0.
  void RestrictSearchArea(int Index);
  bool InSearchArea(int RouteIndex) const;
  // The candidates of a search under Root: its subtree's modems, then with a
  // topology every placed modem.
  void CollectZTK(const TZTKNode* Root);
  std::vector<std::string> Candidates() const;
  bool WantMoreVariants(const std::string& Target, int Index) const;
  // A trial node under Parent, kept when its path test passes.
  bool AttachAndTest(const std::string& Target, TZTKNode* Parent, int Index, const std::vector<int>& Path);
  // One pass for one candidate at depth D; false ends the candidate (or the search).
  bool TryReach(const std::string& Target, TZTKNode* Node, int Index, int D, const std::vector<int>& Path);
  // "от выделенного": every candidate from Node; FromDepth -1: Node's own depth.
  void SearchFromNode(TZTKNode* Node, int FromDepth = -1);
  // "всех возможных": from every root.
  void SearchAll(int FromDepth = -1);
  // "заданного": one modem from Start (nullptr: the first node).
  void SearchOne(int Number, TZTKNode* Start);
  // "Искать все" of the topology: from the controller cell's root, made and tested when missing.
  void SearchAllFromController();

  // ---- what the window shows ----------------------------------------------
  // Grey levels along the node's path on the topology (all white for a root).
  void ShadePath(const TZTKNode* Node);
  TZTKCellStyle CellStyle(int Col, int Row) const;
  // "Маршрут" and "Счётчик" of a node: image route and variant, the adapter on that route.
  std::string RouteLabel(const TZTKNode* Node) const;
  std::string DeviceLabel(const TZTKNode* Node) const;
  // The graph of "Показать граф".
  TZTKGraph BuildGraph() const;
  // "Добавить": a modem under Parent (its path registered) or, without one, a
  // root without data; selected. "Удалить": the node, its subtree and its path.
  TZTKNode* AddModem(int Number, TZTKNode* Parent);
  void DeleteModem(TZTKNode* Node);
  // A message to the user through ShowMessage (or the message box).
  void Message(const std::string& Text);
  // Selects the first node of level 1 or more numbered Number from From
  // (nullptr: the first node) on; "Не найдено" when none.
  TZTKNode* SelectNext(const std::string& Number, TZTKNode* From);

  // ---- files ---------------------------------------------------------------
  // Each says what went wrong through ShowMessage and returns false. Texts
  // are Windows-1251; a file written with a text it lacks goes whole in
  // UTF-8 after the UTF-8 mark, which the readers take, and the save says
  // which lines made it so. A file the user chose not to read (ReadingOf)
  // changes nothing and is not told.
  bool SaveTreeText(const std::string& FileName);
  // The tree and the variants are replaced only by a whole file.
  bool LoadTreeText(const std::string& FileName);
  bool LoadTopology(const std::string& FileName);
  // Places every modem cell on its route-list entry again (after the route list was rebuilt).
  void PlaceTopologyNames();
  bool SaveTopologyWithIndexes(const std::string& FileName);
  // Refuses more than 512 modems; names the paths longer than six modems.
  bool ExportZTK4Config(const std::string& FileName);

  // ---- route variants ------------------------------------------------------
  // Turns every path of the route list into a variant of its modem's image
  // route (made as needed); the image's routes are replaced only when the new
  // ones fit. Says how many paths were skipped.
  TZTKVariantsOutcome CreateVariants();
  // The image's routes were replaced (the main window refreshes).
  std::function<void()> OnImageChanged;

  // ---- path tests ----------------------------------------------------------
  // One path (root first) with the route entry and variant of its node.
  int TestPath(int RouteIndex, int VariantIndex, const std::vector<int>& Path);
  // The selected node's test; WithProgress shows the progress window around it.
  int TestNode(TZTKNode* Node, bool WithProgress = true);
  // Every node below Node (not Node itself), depth first.
  void TestFromNode(TZTKNode* Node);
  // "Тест ветки": the selected node's subtree with progress.
  void TestBranch(TZTKNode* Node);
  // "Тест всех": every root's subtree; roots themselves are not tested.
  void TestAll();
  // "продолжить": every node of level 1 or more from Node on, in tree order.
  void ContinueTest(TZTKNode* Node);
  // Every non-root node numbered Number.
  void TestAllPathsTo(int Number);
  // Resets the selected KWPD modem (nothing for other types).
  void ModemReset(TZTKNode* Node);

  // The port of the tests, made on first use (for tests of the explorer).
  TTransitPort* TransitPort() const { return transitPort_.get(); }
  // The image text the last adapter test was prepared from.
  const std::string& ImageText() const { return imageText_; }

 private:
  // The file's text, as ReadingOf decides; the reading taken is kept, and
  // the file goes back in it when saved over.
  std::optional<std::string> FileText(const std::string& FileName, std::string_view Bytes);
  // Text written to FileName as it was read (a new file in Windows-1251); a
  // text that page lacks sends it whole to UTF-8 after the mark, and Said
  // names the lines that made it so.
  FileResult WriteFileText(const std::string& FileName, const std::string& Text, std::string& Said);
  std::map<std::string, TFileCodePage> readIn_;
  struct TResolved;
  struct TCandidate {
    std::string Name;
    TZTKNodeData Data;
  };
  void SearchFromNodeInner(TZTKNode* Node, int FromDepth);
  void CollectAt(TZTKNode* M, int D, std::vector<TZTKNode*>& Out);
  struct TAbort {};
  // LoadFromRoutes' parse of one path frame; false when it does not fit.
  bool ParsePathFrame(int Kind, const std::string& Frame, int R, int V, int I, int OpenIndex);
  TZTKNode* FindOrAddRoot(int Root, int R, int V, int I, int OpenIndex);

  int RunPathTest(int RouteIndex, int VariantIndex, const std::vector<int>& Path);
  int RunRootTest(int Root);
  int TestNodeInner(TZTKNode* Node);
  // Tests the subtree below Node; false when "Прервать" ended everything.
  bool TestChildren(TZTKNode* Node, std::vector<int>& Path);
  void TestFromNodeInner(TZTKNode* Node);
  bool OpenRoot(int Root);
  void EnsurePort();
  TResolved Resolve(int RouteIndex, int VariantIndex) const;
  void SetupTransit(const TResolved& Route, int Hops);
  int PathTimeOut(int Hops) const;
  // One exchange: false when the port's exchange failed; Reply gets the answer.
  bool Exchange(const std::string& Frame, std::string& Reply);
  TOkv33042& CheckDevice(int Root);
  // Checks a reply with the check device: valid, with its reply text.
  bool CheckReply(const std::string& Reply, int Root, int Sender, std::string& Text, int& Code);
  bool PrepareAdapterTest(const TResolved& Route, int Hops, int& Adapter, std::string& Record);
  bool Stopped() const;
  void BeginCommand();
  void EndCommand();
  void Changed(TZTKNode* Node);

  TOkv33042LKX* device_;
  std::unique_ptr<TTransitPort> transitPort_;
  std::unique_ptr<TOkv33042> checkDevice_;
  int checkType_ = -1;
  std::string imageText_;
  int openedRoot_ = -1;
  uint64_t openedAt_ = 0;
  bool linkFailed_ = false;
  std::vector<TCandidate> candidates_;
  std::optional<std::set<int>> searchArea_;
  std::string targetText_;
  int targetCol_ = -1;
  int targetRow_ = -1;
};
