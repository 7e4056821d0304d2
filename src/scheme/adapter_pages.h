#pragma once
// The family settings pages of the "Прибор" tab as data. A page is a list of
// fields, one per control, each with its kind, caption, range or items, the
// getter that fills it and the setter that writes it back; the window builds
// and fills every page with one presenter. Which page a type code shows is the
// page table (AdapterPageTable): one row per page with its codes and guard
// classes. A family's page joins by giving its row a description.
//
// The rules every page keeps:
// - a fill never writes: setters run only on the user's edits (the filler's own
//   writes are the common group's, LoadCommonGroup, and a page's FillerWrites);
// - a field the branch does not load shows its reset state (Reset below), never
//   the previous adapter's value;
// - a setter that refuses the value returns false: the edit beeps, nothing is written.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scheme/link_settings.h"
#include "common/stored_steps.h"

class TOkv33042SeriesAdapter;
class TCustomAdapter;

enum class TFieldKind : uint8_t {
  Check,     // check box: Number 0 / 1
  Combo,     // drop-down list: Number = item index
  Radio,     // radio group: Number = item index
  Spin,      // spin edit: Number within Min..Max
  HexSpin,   // hexadecimal spin edit: Number within Min..Max
  Int64Spin, // 64-bit decimal spin edit
  Edit,      // text edit: Text
  Button,    // push button: its action is the window's (no value)
  Label,     // a text beside the page's controls (no value)
};

enum class TFieldTarget : uint8_t { Current, AllSelected };

// How an edit's text is entered (the keys it takes) and when it is written.
enum class TTextRule : uint8_t {
  Free,         // any text; the setter cuts or pads it
  Decimal,      // digits only
  Hex,          // hexadecimal digits only
  None,         // no key is taken
};

struct TFieldValue {
  int64_t Number = 0;
  std::string Text;
  // The stored bytes are no number: Number or Text is what the adapter makes of them.
  bool NotANumber = false;
  bool operator==(const TFieldValue&) const = default;
};

// What a page's layout or a field's change does beyond the field itself.
struct TPageEffects {
  // Fields hidden for this adapter (they are disabled too), and fields shown but
  // not to be changed.
  std::vector<std::string> Hidden;
  std::vector<std::string> Disabled;
  // Captions of a list's or radio group's items that follow the adapter.
  std::vector<std::pair<std::string, std::vector<std::string>>> Items;
  // Ranges of spin fields that follow the adapter.
  std::vector<std::pair<std::string, std::pair<int64_t, int64_t>>> Ranges;
  // The common network-address edit: -1 leaves it as it is.
  int NetAddrEnabled = -1;
  int NetAddrMax = -1;
  int NetAddr = -1;  // after a change its own handler stores it
  // The common archive-depth edit (-1: untouched); its own handler stores it.
  int Depth = -1;
  // Page fields given these values; after a change their setters store them.
  std::vector<std::pair<std::string, TFieldValue>> Values;
  // Page fields that only show these values (nothing is stored).
  std::vector<std::pair<std::string, TFieldValue>> Shown;
  // Captions of fields (their labels, or a box's own text) that follow the adapter.
  std::vector<std::pair<std::string, std::string>> Captions;
  // Edits whose longest text follows the adapter (0: no limit).
  std::vector<std::pair<std::string, int>> Lengths;
  // Spin fields whose number format follows the adapter (true: hexadecimal).
  std::vector<std::pair<std::string, bool>> HexFormat;
};

struct TPageField {
  std::string Name;  // the control's name
  TFieldKind Kind = TFieldKind::Edit;
  std::string Caption;
  // Spin edits: the range; Min = Max = 0 with FieldBytes > 0 is the stored
  // field's full unsigned range.
  int64_t Min = 0;
  int64_t Max = 0;
  // Not empty: the stored field keeps only these values (a time in 50 ms
  // units); the spin edit offers those of them within Min..Max.
  TStoredSteps Steps;
  int FieldBytes = 0;
  int MaxLength = 0;  // edits; 0: no limit
  int Columns = 2;    // radio groups: items per line
  // Boxes and groups: shown beside the box or group before it, in one row,
  // so a page of many of them keeps its height.
  bool Beside = false;
  std::vector<std::string> Items;
  std::function<TFieldValue(const TOkv33042SeriesAdapter&)> Get;
  // False: the value is refused (a beep; nothing written).
  std::function<bool(TOkv33042SeriesAdapter&, const TFieldValue&)> Set;
  TFieldTarget Target = TFieldTarget::Current;
  TTextRule Rule = TTextRule::Free;
  // The value feeds the adapter's caption: the tree repaints the node.
  bool Repaint = false;
  // The page's time-setting group: enabled exactly while "синхронизация часов" is ticked.
  bool FollowsClockSync = false;
  // A refusal with a message box (the message names the rule) in place of a
  // beep; empty: the value may be written. The shown adapter decides which
  // rule holds where a page serves several kinds of meter.
  std::function<std::string(const TOkv33042SeriesAdapter&, const TFieldValue&)> Validate;
  // Checked when the edit is left; a non-empty text is shown, nothing written.
  std::function<std::string(const TFieldValue&)> LeaveCheck;
  // What the control shows before a branch loads it.
  TFieldValue Reset{};
  // Edits: the text is written when the edit is left, not on every key.
  bool OnLeave = false;
  // The control's hint; HintFromText: a list's hint is its chosen item's text.
  std::string Hint;
  bool HintFromText = false;
  // Run after the user's change has been written (not during a fill).
  std::function<TPageEffects(const TOkv33042SeriesAdapter&, const TFieldValue&)> After;
};

// The effective range of a spin field.
int64_t FieldMinimum(const TPageField& Field);
int64_t FieldMaximum(const TPageField& Field);

struct TPageDesc {
  std::string Name;
  // Fixed fields, or, for a page whose fields follow the adapter ("Standart"),
  // the fields of one adapter.
  std::vector<TPageField> Fields;
  std::function<std::vector<TPageField>(const TOkv33042SeriesAdapter&)> FieldsFor;
  // The page's changes to the common group, by code.
  std::vector<TCommonChange> Changes;
  // Which fields show and what the common group does for an adapter, as it
  // now stands; run after the fill and after every change. Values and Depth
  // are taken from After only.
  std::function<TPageEffects(const TOkv33042SeriesAdapter&)> Layout;
  // Writes the filler itself makes when it shows the page (none for most pages).
  std::function<void(TOkv33042SeriesAdapter&)> FillerWrites;
  // The fields of Adapter on this page.
  std::vector<TPageField> FieldsOf(const TOkv33042SeriesAdapter& Adapter) const {
    return FieldsFor ? FieldsFor(Adapter) : Fields;
  }
  const TCommonChange* ChangeFor(int Code) const;
};

// One row of the page table.
struct TPageTableRow {
  TPageTableRow(std::string_view name, std::vector<int> codes, std::vector<std::string_view> guards = {},
                std::vector<int> unguarded = {}, const TPageDesc* desc = nullptr)
      : Name(name), Codes(std::move(codes)), Guards(std::move(guards)), Unguarded(std::move(unguarded)), Desc(desc) {}
  std::string_view Name;
  std::vector<int> Codes;
  // Class names the filler checks before it loads the page (any of them);
  // empty: none.
  std::vector<std::string_view> Guards;
  // Codes of the row that load without a guard.
  std::vector<int> Unguarded;
  // The page's description; a family not described yet gets an empty page of
  // its name.
  const TPageDesc* Desc = nullptr;
};

// Every page of the notebook with the codes that select it; each code 1..262
// in exactly one row ("Standart" lists the codes no family page takes).
const std::vector<TPageTableRow>& AdapterPageTable();
// The row of a type code; "Standart"'s for codes without one.
const TPageTableRow& PageRowOfCode(int Code);
// True when the adapter may load the row's page: its class, or a class it
// derives from, is one of the guards (or the row needs none for its code).
bool PassesGuard(const TPageTableRow& Row, const TCustomAdapter& Adapter);
// The page the filler shows for an adapter: its row's description when the
// guard passes; nullptr when it fails (the notebook keeps its page, nothing is
// loaded).
const TPageDesc* PageForAdapter(const TCustomAdapter& Adapter);

// The built-in pages.
const TPageDesc& StandartPage();
const TPageDesc& EmptySEB2APage();
const TPageDesc& EmptyLM24x3Page();

// The common-group change and the filler's writes of an adapter's page, as
// the filler applies them.
const TCommonChange* PageChangeFor(const TCustomAdapter& Adapter);
void ApplyPageFillerWrites(TOkv33042SeriesAdapter& Adapter);
