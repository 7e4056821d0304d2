#pragma once
// The radio explorer's model: the modem tree, the data of its nodes, the
// route list (one entry per target modem with the path variants that reach
// it) and the root list (the root modems and how to open the way to them).
//
// A path is the modem numbers from a root modem (first) to a modem (last).
// Its hex text has two digits per modem for the 1-byte types ("ZTK",
// "KWPD") and four, low byte first, for the 2-byte ones ("ZTKv3", "ZTK4").
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Modem types of the whole model (the window's "Тип модемов").
enum TZTKModemType : int { mtZTK = 0, mtKWPD = 1, mtZTKv3 = 2, mtZTK4 = 3 };
inline bool TwoByteNumbers(int ModemType) { return ModemType == mtZTKv3 || ModemType == mtZTK4; }

// Node states, as image indexes of the program's adapter images.
inline constexpr int kZTKImageRead = 11;           // read from the routes: untested or passed
inline constexpr int kZTKImageFound = 12;          // found or entered: untested or passed
inline constexpr int kZTKImageFailed = 14;         // no valid answer on its path
inline constexpr int kZTKImageAdapterFailed = 18;  // the path answered, the adapter behind it did not

struct TZTKNodeData {
  int RouteIndex = -1;    // entry of the route list, -1 none
  int VariantIndex = -1;  // the node's path among that entry's variants, -1 none
  int Origin = 0;         // 0 read from the routes; -1 found or entered
  double Distance = -1;   // topology distance from the controller cell; -1 not computed
  double LegDistance = 0; // topology distance to the modem searched for
};
std::unique_ptr<TZTKNodeData> NewNodeData(int RouteIndex, int VariantIndex, int Origin);

class TZTKNode {
 public:
  explicit TZTKNode(std::string Text, TZTKNode* Parent = nullptr) : Text(std::move(Text)), parent_(Parent) {}
  TZTKNode(const TZTKNode&) = delete;
  TZTKNode& operator=(const TZTKNode&) = delete;

  std::string Text;  // the modem number in decimal
  int ImageIndex = kZTKImageRead;
  int SelectedIndex = kZTKImageRead;
  std::unique_ptr<TZTKNodeData> Data;
  bool Expanded = false;

  TZTKNode* Parent() const { return parent_; }
  int Level() const;
  int Count() const { return static_cast<int>(children_.size()); }
  TZTKNode* Child(int I) const { return children_.at(static_cast<size_t>(I)).get(); }
  // Position among its siblings (roots: among the roots); set by the tree.
  int Index() const { return index_; }
  // The modem number, or nothing when the text is not a decimal number.
  std::optional<int> Number() const;

 private:
  friend class TZTKTree;
  TZTKNode* parent_;
  int index_ = 0;
  std::vector<std::unique_ptr<TZTKNode>> children_;
};

// The tree: roots in order, children in order; "tree order" is depth first,
// a node before its children.
class TZTKTree {
 public:
  TZTKTree() = default;
  TZTKTree(const TZTKTree&) = delete;
  TZTKTree& operator=(const TZTKTree&) = delete;

  int RootCount() const { return static_cast<int>(roots_.size()); }
  TZTKNode* Root(int I) const { return roots_.at(static_cast<size_t>(I)).get(); }
  TZTKNode* AddRoot(const std::string& Text);
  TZTKNode* AddChild(TZTKNode& Parent, const std::string& Text);
  // Removes the node with its subtree (the selection is dropped with it).
  void Delete(TZTKNode* Node);
  void Clear();

  // Every node.
  int Count() const { return count_; }
  TZTKNode* GetFirst() const { return roots_.empty() ? nullptr : roots_.front().get(); }
  TZTKNode* GetNext(const TZTKNode* Node) const;
  // Position in tree order, 0 for the first node; -1 for nullptr.
  int AbsoluteIndex(const TZTKNode* Node) const;
  // The first child of Parent (roots for nullptr) with that text.
  TZTKNode* FindChildNode(const TZTKNode* Parent, const std::string& Text) const;
  // The first root with that text.
  TZTKNode* FindRoot(const std::string& Text) const { return FindChildNode(nullptr, Text); }

  TZTKNode* Selected = nullptr;

 private:
  TZTKNode* NextSibling(const TZTKNode* Node) const;
  static int SubtreeCount(const TZTKNode& Node);
  std::vector<std::unique_ptr<TZTKNode>> roots_;
  int count_ = 0;
};

// One path variant of a route-list entry: its hex text and whether its last test failed.
struct TZTKVariant {
  std::string Path;
  bool Failed = false;
};

class TZTKRoute {
 public:
  // One variant, no cell.
  TZTKRoute(const std::string& Path, int ImageRoute);
  // No variant, placed at a cell of the topology.
  static std::unique_ptr<TZTKRoute> CreatePlaced(int Col, int ImageRoute, int Row);

  std::vector<TZTKVariant> Variants;
  int ImageRoute = -1;  // image route that serves the modem, -1 none
  int Col = -1;
  int Row = -1;
  double Distance = 0;
  bool Excluded = false;

  int Count() const { return static_cast<int>(Variants.size()); }
  int IndexOf(const std::string& Path) const;
  // The index of Path, added at the end when absent.
  int AddIfAbsent(const std::string& Path);

 private:
  TZTKRoute() = default;
};

class TZTKRouteList {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  const std::string& Name(int I) const { return items_.at(static_cast<size_t>(I)).Name; }
  TZTKRoute* Route(int I) const;  // nullptr out of range
  int IndexOf(const std::string& Name) const;
  int Add(const std::string& Name, std::unique_ptr<TZTKRoute> Route);
  void Delete(int I);
  void Clear() { items_.clear(); }

  // Target: the last two hex digits. An entry with the same image route gets
  // the path; else a new entry is named by the target. -1 for invalid hex.
  int AddPath8(const std::string& PathHex, int ImageRoute);
  // Target: the last four hex digits, low byte first; the entry is looked up by name.
  int AddPath16(const std::string& PathHex, int ImageRoute);
  // Data's RouteIndex names the entry when it is in range and called Name,
  // else Name is looked up; a missing entry is created (image route -1).
  // Data gets the entry and the variant index of PathHex (added if absent).
  void AddVariant(const std::string& Name, const std::string& PathHex, TZTKNodeData& Data);
  // An entry left without variants is removed.
  void DeleteVariant(const std::string& Name, const std::string& PathHex);
  // Index -1 looks Name up; 0 for an entry that is not there.
  int VariantCount(const std::string& Name, int Index) const;
  int GoodVariantCount(const std::string& Name, int Index) const;
  void SetVariantResult(int Index, int Variant, bool Passed);
  void ClearVariants();
  int ImageRouteAt(int Index) const;
  // The entry called Name that uses image route Number − 1 (a file's route
  // numbers count from 1); -1 when there is none.
  int FindByRouteNumber(const std::string& Name, int Number) const;
  bool IsExcluded(const std::string& Name, int Index) const;

 private:
  const TZTKRoute* Resolve(const std::string& Name, int Index) const;
  struct TEntry {
    std::string Name;
    std::unique_ptr<TZTKRoute> Route;
  };
  std::vector<TEntry> items_;
};

// A root modem: the image route and variant whose first FrameCount Connect
// frames open the way to it.
struct TZTKRootRecord {
  int Route = 0;
  int Variant = 0;
  int FrameCount = 0;
};

class TZTKRootList {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  const std::string& Name(int I) const { return items_.at(static_cast<size_t>(I)).first; }
  const TZTKRootRecord& Record(int I) const { return items_.at(static_cast<size_t>(I)).second; }
  int IndexOf(const std::string& Name) const;
  int Add(const std::string& Name, const TZTKRootRecord& Record);
  void Clear() { items_.clear(); }

 private:
  std::vector<std::pair<std::string, TZTKRootRecord>> items_;
};

// One field of the topology grid.
struct TZTKTopologyCell {
  std::string Text;  // what the cell shows
  int Shade = 0;     // 0 white; 1..255 grey level while a path is shown
  int Entry = 0;     // route-list entry of its modem; 0 for no modem, -1 for an image route matching none
  bool Excluded = false;
};

// No radio network needs a larger map: its modems have 16-bit numbers. The
// grid is rows × columns cells whatever the lines hold, so a small file of a
// long line and many empty ones would otherwise ask for gigabytes.
inline constexpr long long kMaxTopologyCells = 65536;

// The topology: a grid that places the modems like a map, with the
// controller's cell. Rows are lines of the file, columns its cells.
class TZTKTopology {
 public:
  bool Loaded = false;
  int ControllerCol = -1;
  int ControllerRow = -1;
  std::string ControllerName;

  int Rows() const { return static_cast<int>(cells_.size()); }
  int Columns() const { return columns_; }
  // nullptr outside the grid.
  TZTKTopologyCell* Cell(int Col, int Row);
  const TZTKTopologyCell* Cell(int Col, int Row) const;
  // Row count exactly, column count at least. The grid keeps the wider
  // column count it had as far as kMaxTopologyCells allows for these rows: a
  // narrow topology after a wide one is never a grid past the bound.
  void Resize(int Columns, int Rows);
  void Clear();

 private:
  std::vector<std::vector<TZTKTopologyCell>> cells_;
  int columns_ = 4;
};

// The hex text of a path; empty when a number does not fit its width.
std::string ZTKPathHex(const std::vector<int>& Path, int ModemType);
