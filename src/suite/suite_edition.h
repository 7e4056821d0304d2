#ifndef TD_SUITE_SUITE_EDITION_H
#define TD_SUITE_SUITE_EDITION_H

// What changed in one archive base between the configuration image a suite
// device keeps and the controller's current one: the adapters to add, the
// groups to delete, the groups whose parameter choice changed, the adapters
// replaced by another and the comments to carry. Plain data, no windows.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "adapters/custom_adapter.h"
#include "editions/okv33042_lkx.h"
#include "suite/mem_ini_file_ex.h"
#include "suite/suite_api.h"

class TOkv33042LKEprom;

// An integer map whose empty slots read -1; an entry is cleared by storing -1.
class TIntList {
 public:
  int GetItem(int I) const;
  // Grows the list to I + 1 entries when needed (new entries read -1).
  void SetItem(int I, int V);
  int Count() const { return static_cast<int>(items_.size()); }

 private:
  void PutItem(int I, int V) { items_[static_cast<size_t>(I)] = V + 1; }
  std::vector<int> items_;  // each value stored plus one, so 0 is empty
};

// A group whose parameter choice changed: its current and stored adapter.
struct TChangedGroupRec {
  int CurrentIndex = -1;
  TSuiteId GroupId = -1;
  int StoredIndex = -1;
  bool operator==(const TChangedGroupRec&) const = default;
};

class TInsertList {
 public:
  void Add(const std::string& Name, int CurrentIndex, TSuiteId GroupId, int StoredIndex);
  const TChangedGroupRec& GetRecord(int I) const { return records_.at(static_cast<size_t>(I)).second; }
  const std::string& Name(int I) const { return records_.at(static_cast<size_t>(I)).first; }
  int Count() const { return static_cast<int>(records_.size()); }
  void Clear() { records_.clear(); }

 private:
  std::vector<std::pair<std::string, TChangedGroupRec>> records_;
};

// The first entry whose current adapter is `AdapterIndex`; -1 when none.
int IndexOfAdapter(const TInsertList& List, int AdapterIndex);

// What the change list needs to know of one adapter of a base.
struct TEditionAdapter {
  int Index = -1;  // the adapter's number in its image
  int TypeCode = 0;
  std::string Caption;
  std::vector<bool> Selected;  // one flag per parameter
  std::string Comment;
};

// Same type and caption.
bool SameAdapter(const TEditionAdapter& A, const TEditionAdapter& B);
bool SameAdapter(const TCustomAdapter& A, const TCustomAdapter& B);
// Same number of parameters and the same choice of each.
bool SameSelection(const TEditionAdapter& A, const TEditionAdapter& B);
bool SameSelection(const TCustomAdapter& A, const TCustomAdapter& B);

// The adapters of base `Base`, ascending, with comments from the current image.
std::vector<TEditionAdapter> EditionAdaptersOfBase(const TOkv33042LKEprom& Eprom, int Base);

struct TEditionGroup {
  std::string Name;
  TSuiteId Id = -1;
};

using TBindingTable = std::array<int, kMaxAdapterParameters>;
using TScaleTable = std::array<double, kMaxAdapterParameters>;

struct TChangeList {
  std::vector<int> CurrentAdapters;
  std::vector<std::pair<std::string, int>> AddList;           // caption, current adapter
  std::vector<std::pair<std::string, TSuiteId>> DeleteList;   // group name, group ID
  std::vector<std::pair<std::string, int>> CommentList;       // comment, group position
  TInsertList ChangedList;
  std::vector<int> ReplacedCurrent, ReplacedStored;
  std::vector<TBindingTable> Bindings;  // -1: the new parameter takes no old one
  std::vector<TScaleTable> Coefficients;
};

// Walks the current base against the stored one; group p belongs to Stored[p].
// In deletion mode an unmatched pair is a replacement only where the next pair
// agrees in type (or both sides end), otherwise stored adapters are deleted
// until one matches.
TChangeList BuildChangeList(const std::vector<TEditionAdapter>& Current, const std::vector<TEditionAdapter>& Stored,
                            const std::vector<TEditionGroup>& Groups, bool DeletionMode);
// Base B of both images: each keeps its bases packed, as the controller does.
TChangeList BuildChangeList(const TOkv33042LKEprom& Current, const TOkv33042LKEprom& Stored, int Base,
                            const std::vector<TEditionGroup>& Groups, bool DeletionMode);

// The fixed bindings between adapter types whose data one continues; each set
// only where the new parameter is selected. False, and nothing set, for any
// other pair of types.
bool TemplateBinding(const TCustomAdapter& New, const TCustomAdapter& Old, TBindingTable& Table);
// Each parameter's scale, in parameter order.
void CopyScales(const TCustomAdapter& Adapter, TScaleTable& Scales);
// True when the table binds at least one new parameter to an old one.
bool BindsAnything(const TBindingTable& Table);
// True when some parameter of Old is bound to no new parameter: the apply
// deletes it from the group, with its data.
bool LeavesOldParametersUnbound(const TCustomAdapter& Old, const TBindingTable& Table);

// The limits of a scale the user types, and what a number outside them is told.
inline constexpr double kMinEditedScale = 5e-324;
inline constexpr double kMaxEditedScale = 1.7e308;
inline constexpr std::string_view kScaleOutOfRange =
    "Коэффициент должен быть не меньше 5e-324 и не больше 1.7e308; введённое значение не принято.";
// A typed scale: a number (with a point or a comma) within the limits as
// typed; nullopt for a number outside them (zero, negative, beyond a
// double), which is refused rather than replaced; any other text gives 1.
std::optional<double> ParseScaleText(std::string_view Text);
// A scale as text, whole: the shortest text that reads back as the same double.
std::string ScaleToText(double Scale);

// What the edition works on: the chosen device and base, the device's
// settings text, the image it keeps (parsed) and the change list.
struct TEditionState {
  int BaseIndex = -1;
  // The base the device was made for, when it follows its base or its
  // adapters into BaseIndex (DecideDeviceBase); -1 otherwise. Applying the
  // list then makes BaseIndex the device's base.
  int StoredBase = -1;
  // With BaseMoved: the base of Current the device would follow into.
  int MovedTo = -1;
  bool DeletionMode = false;
  std::shared_ptr<ISuiteDevice> Device;
  std::unique_ptr<TOkv33042LKX> StoredController;  // made on first use, then kept
  TMemIniFileEx Settings;
  std::vector<TEditionGroup> Groups;  // the device's groups, in position order
  TChangeList Changes;
  // The device as the change list was built from it (DeviceSnapshot).
  std::string Snapshot;
};

// The device as the suite holds it, in one text: its settings text (with the
// image it keeps) as last read, each group's ID, number, position, name and
// text in the suite's order, and each group's parameters with their ID,
// number, name and scale. A change list applies to the device only while its
// snapshot is the one the list was built from.
std::string DeviceSnapshot(ISuiteDevice& Device);

enum class TEditionLoad {
  Built,          // the change list is ready
  NothingChosen,  // no device
  BadBase,        // the device record names a base outside the image's
  NoDevice,       // the device is no longer in the suite
  StoredRefused,  // the image the device keeps does not parse
  SuiteError,     // a suite call failed
  BaseNotFound,   // the device's base was removed, or its image does not use it: Error says so
  BaseMoved,      // the device would follow its base or its adapters into MovedTo: Error asks
  BaseChanged,    // the device's base changed its type or schedule in place: Error asks
};

// Looks the device up, reloads it, parses its stored image and builds the
// change list of the device's base in Current (which becomes its
// CurrentBase) against the device's base of the stored image. Groups are
// taken in the suite's position order. Which base of Current that is, is
// decided by DecideDeviceBase, as for the group reorder: a base in place is
// the device's own; a base changed in place (BaseChanged) or one the device
// would follow into (BaseMoved, MovedTo) is asked about first: Error then
// holds the question, told from the list built for that base, and the list
// is built only once Answered is that very question (a device changed since
// is asked about again); a device whose base was removed is refused
// (BaseNotFound), naming both bases. Until then no list is held, so no
// group is ever offered for deletion unasked. Error gets the suite's own
// text of a failed call. Nothing is written anywhere.
TEditionLoad LoadEditionState(ISuiteSession* Session, TSuiteId DeviceId, int BaseIndex, bool DeletionMode,
                              TOkv33042LK& Current, TEditionState& State, std::string& Error,
                              std::string_view Answered = {});
// What to tell the user when the edition cannot open; empty for Built. A
// failed suite call is told as every refused suite command tells it: what was
// not done, then the reason on a line of its own (under the caption "Ошибка").
std::string EditionLoadMessage(TEditionLoad Result, const std::string& Error);

#endif
