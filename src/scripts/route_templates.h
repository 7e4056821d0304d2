#pragma once
// Route templates: the frames that open and close one link of a route
// (modems, radio and PLC modems, channel switches, Ethernet adapters,
// concentrators), built from a few settings of a template page.
//
// A template gives its frames in the order it adds them, each with its
// section and a break number counted from the template's own first frame:
// its Connect frames first, then its Disconnect frames, then its Break
// frames, in the order they stand once placed. Connect frames are appended
// to the variant's Connect list; Disconnect and Break frames are put at the
// front of theirs (so the last one added stands first), unless
// AppendDisconnect says otherwise. A break number at or beyond the count of
// the template's Connect and Disconnect frames names the frame after them.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/stored_steps.h"
#include "controller/routes.h"

struct TTemplateFrame {
  int Section = 0;  // 0 Connect, 1 Disconnect, 2 Break
  TOkvRouteFrame Frame;
};

struct TTemplateFrames {
  std::vector<TTemplateFrame> Frames;
  bool AppendDisconnect = false;  // Disconnect frames go to the end of their list
  std::string Error;              // non-empty: nothing is added and the text is shown
};

// ---------------------------------------------------------------- pages

enum class TTemplateFieldKind { Number, List, Text, Check };

// One setting of a template page. Number: a decimal value Min..Max (Step
// for the arrows), or only the values Steps keeps where the frame stores the
// number in steps; List: the position in Items; Check: 0 or 1; Text: any text.
struct TTemplateField {
  std::string_view Key;      // ini key
  std::string_view Caption;  // the label
  TTemplateFieldKind Kind = TTemplateFieldKind::Number;
  long long Default = 0;
  long long Min = 0;
  long long Max = 0;
  int Step = 1;
  std::vector<std::string_view> Items;
  std::string_view Group;  // caption of the group box the field stands in, if any
  std::string_view Hint;
  TStoredSteps Steps;  // not empty: the values the built frame keeps
};

struct TTemplatePage {
  int Number = 0;
  std::string_view Caption;
  std::vector<TTemplateField> Fields;
  const TTemplateField* Field(std::string_view Key) const;
};

// The 14 pages, index = page number.
const std::vector<TTemplatePage>& RouteTemplatePages();
inline constexpr int kRouteTemplatePageCount = 14;
inline constexpr int kRouteTemplateFirstPage = 10;

// Why a stored Text cannot go into Field as it is: a number past the
// field's range (Min..Max, a list's items, 0..1 of a check); empty when it
// can (a text, a number within, or no number at all, which gives the default).
std::string TemplateValueProblem(const TTemplateField& Field, std::string_view Text);

// Values of the template pages as the window (or the settings file) holds
// them: texts by key. A value that is missing or not a number within the
// field's range reads as the field's default (numbers are clamped, and a
// field of steps takes its nearest).
class TTemplateValues {
 public:
  void Set(std::string_view Key, std::string Value) { values_[std::string(Key)] = std::move(Value); }
  void SetNumber(std::string_view Key, long long Value) { Set(Key, std::to_string(Value)); }
  long long Number(int Page, std::string_view Key) const;
  std::string Text(int Page, std::string_view Key) const;
  const std::map<std::string, std::string, std::less<>>& All() const { return values_; }

 private:
  std::map<std::string, std::string, std::less<>> values_;
};

// Every page field's stored text through Read (nothing for a key not stored).
TTemplateValues ReadTemplateValues(const std::function<std::optional<std::string>(std::string_view Key)>& Read);

// What a template needs of the route editor and the controller.
struct TTemplateContext {
  int NetNumber = 0;                    // the controller's network number
  bool VariantHasConnect = false;       // the current variant already has Connect frames
  std::optional<int> LastConnectFormat;  // format of the variant's last Connect frame
};

// The frames of template page Page; empty when the page builds nothing.
TTemplateFrames BuildRouteTemplate(int Page, const TTemplateValues& Values, const TTemplateContext& Context);

// Frames of the protocol-extension pages and the editor's menu.
// CE831x transparent mode; Itm: the AT+ITM value (1 from the menu, 0 from the page).
TTemplateFrames Ce831xTransparentFrames(int Itm);
// PLC-II concentrator open and close frames (Disconnect appended).
TTemplateFrames PlcIIRouteFrames(int Concentrator, int Meter, int TimeoutMs, int Speed);
// One empty Connect frame, break to the frame after it.
TTemplateFrames PlcIIGroupFrames();
TTemplateFrames SaimanFrames();
TTemplateFrames Ce831c1Frames(int Speed);

// Adds the PLC-II open and close frames to the variant as they are (break
// numbers 1 and 2): the import of concentrator task files builds its routes so.
void AddPlcIIRouteFrames(TOkvRoute& AVariant, int AConcentrator, int AMeter, TOkvRouteFrameList& AFrames, int ASpeed);

// A path "a-b-c": decimal entries; an entry that is no number, or one too
// large to read, is -1, which every path limit refuses. An empty entry ("1--5",
// "-1-5", "1-5-") is -2: EmptyPathEntryRefusal names it.
std::vector<long long> ParseRoutePath(std::string_view Text);
// "" when no entry of a path is empty (an empty path has none); else the
// refusal naming the first empty one: such a path is not the one typed.
std::string EmptyPathEntryRefusal(std::string_view Text);

// Framings of the templates, all on byte strings, results as hex text.
std::string EscFramedHex(std::string_view Body);     // controller binary framing; empty body gives ""
std::string AsciiFramedHex(std::string_view HexBody);  // "/" H "!" sum CR LF
std::string Crc16FramedHex(std::string_view Body);   // body, CRC-16/MODBUS low byte first
