/*
 * Decides what the common link controls show and which of them stay enabled, for one adapter or
 * for a multiple selection. Fixed sets of type codes answer the per-type questions, and both paths
 * draw on them. LoadCommonGroup reads one adapter into a state and may also write to that adapter,
 * while CompareSelection only reads the image. StoreTimeout and the channel item functions serve
 * the way back from control to adapter, and DriverListEntries supplies the list of types to choose
 * from.
 */
#include "scheme/link_settings.h"

#include <algorithm>
#include <bitset>
#include <initializer_list>
#include <utility>

#include "adapters/adapter_classes.h"
#include "adapters/adapter_registry.h"
#include "adapters/series_adapter.h"
#include "app/config.h"
#include "editions/okv33042_lk_eprom.h"
#include "scheme/scheme_tree.h"

namespace {
using TTypeSet = std::bitset<kAdapterTypeCount + 1>;

// A set of type codes from single codes and {first, last} ranges.
TTypeSet MakeSet(std::initializer_list<std::pair<int, int>> Ranges) {
  // The bitset has one bit more than there are types, so a code is its own index and bit 0 stays
  // unused. Both ends of a range are included: {5, 9} sets 5, 6, 7, 8 and 9. A code above
  // kAdapterTypeCount makes set() throw.
  TTypeSet set;
  for (auto [first, last] : Ranges)
    for (int c = first; c <= last; ++c) set.set(static_cast<size_t>(c));
  return set;
}

// The range check comes before test(), which throws for an index outside the set. Zero, negative
// and too large codes are therefore in no set.
bool InSet(const TTypeSet& Set, int Code) { return Code > 0 && Code <= kAdapterTypeCount && Set.test(static_cast<size_t>(Code)); }

// Lists the exceptions, so a type code missing here is treated as one whose clock can be
// synchronised. When a type is added, decide whether it belongs in the set. It is built once, on
// the first call.
const TTypeSet& NoClockSyncTypes() {
  static const TTypeSet set = MakeSet({{1, 1},     {5, 9},     {17, 22},   {24, 24},   {26, 26},   {28, 28},
                                       {31, 33},   {35, 36},   {39, 39},   {41, 41},   {46, 47},   {50, 50},
                                       {61, 61},   {65, 65},   {68, 68},   {71, 72},   {76, 78},   {81, 81},
                                       {85, 86},   {98, 102},  {109, 113}, {115, 117}, {124, 124}, {126, 126},
                                       {130, 131}, {133, 133}, {135, 137}, {153, 158}, {166, 166}, {176, 176},
                                       {188, 188}, {204, 206}, {210, 211}, {213, 222}, {228, 230}, {245, 245},
                                       {247, 247}, {249, 249}, {252, 252}, {258, 258}, {260, 260}});
  return set;
}

// Also a list of exceptions: a code left out is offered the radio-modem controller box.
const TTypeSet& NoRadioModemControllerTypes() {
  static const TTypeSet set =
      MakeSet({{12, 12}, {20, 20},   {31, 31},   {35, 36},   {39, 39},   {46, 47},   {52, 52},   {54, 58},
               {60, 66}, {75, 80},   {82, 82},   {85, 88},   {91, 91},   {100, 100}, {102, 102}, {108, 109},
               {111, 112}, {114, 114}, {116, 116}, {123, 123}, {129, 129}, {135, 137}, {176, 176}});
  return set;
}

const TTypeSet& OutputDeviceTypes() {
  static const TTypeSet set =
      MakeSet({{20, 20}, {39, 39}, {77, 77}, {85, 85}, {113, 113}, {133, 133}, {176, 176}, {216, 216}});
  return set;
}

// The fields that identify one device, by the type code of a common multiple selection.
struct TIdentityRow {
  std::initializer_list<int> Codes;
  std::initializer_list<const char*> Fields;
};
// A code appears in at most one row. The last row has no fields but still matters: a match there
// keeps the device page visible and disables nothing on it.
const TIdentityRow kIdentityRows[] = {
    {{3, 4}, {"PSCNetNumberSpinEdit"}},
    {{13, 123}, {"Mercury200MSpinEdit"}},
    {{14, 15, 16, 23}, {"CESerNumEdit", "CEDirectionsRG"}},
    {{22}, {"PC6806SpinEdit"}},
    {{180, 181}, {"CE208NetAdrEdit", "CE208PwdEdit", "CE208RecLimitCB"}},
    {{195, 196, 197, 198}, {"CESerNumEdit"}},
    {{10, 11, 27, 29, 30, 75, 114}, {}},
};
}  // namespace

bool IsHexText(std::string_view Text) {
  return std::all_of(Text.begin(), Text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
  });
}

bool IsNoClockSyncType(int TypeCode) { return InSet(NoClockSyncTypes(), TypeCode); }
bool IsNoRadioModemControllerType(int TypeCode) { return InSet(NoRadioModemControllerTypes(), TypeCode); }
bool IsOutputDeviceType(int TypeCode) { return InSet(OutputDeviceTypes(), TypeCode); }

// The divisor depends on the gateway address held at the time of the call, so a new gateway
// address must be stored first. 1000 ms is stored as 20, or as 10 for a Mercury behind a gateway.
// The division drops any remainder, and negative input becomes 0.
void StoreTimeout(TOkv33042SeriesAdapter& Adapter, int Ms) {
  const bool mercuryBehindGateway = Adapter.InheritsFrom(&TMercuryClass) && Adapter.GatewayAddress != 0;
  Adapter.Timeout = std::max(Ms, 0) / (mercuryBehindGateway ? 100 : 50);
}

int ChannelItemIndex(int Code) {
  for (int i = 0; i < 5; ++i)
    if (kChannelItemCodes[i] == Code) return i;
  return -1;
}

// An item outside 0..4 gives 0, which is also the code of the first item, so the result can't tell
// "no selection" from channel "1". For valid items it reverses ChannelItemIndex: item 3 gives code
// 7, and code 7 gives item 3.
int ChannelItemCode(int Item) { return Item >= 0 && Item < 5 ? kChannelItemCodes[Item] : 0; }

TCommonGroupState LoadCommonGroup(TOkv33042SeriesAdapter& A, int Number, int MaxAdapterCount, const TConfig& Config,
                                  const TCommonChange* Change) {
  TCommonGroupState s;
  const int code = A.TypeCode();
  s.TimeoutMs = A.Timeout * 50;
  s.Retries = A.Retries;
  s.Speed = A.Speed;
  s.NetAddr = A.NetAddr;
  s.FrameFormat = A.FrameFormat;
  if (Config.WithGates) {
    s.GatewayLoaded = true;
    s.GatewayAddress = A.GatewayAddress;
    s.GatewayEnabled = A.GatewayAddress != 0;
  }
  // A routed adapter's coprocessor is its route's: shown, not edited here.
  s.CoprocEnabled = A.Channel != 6 && A.Channel != 7;
  // The value is taken before the route narrows CoprocEnabled on the next line. That order lets a
  // routed adapter show its coprocessor in a disabled control, while one on channel 6 or 7 shows
  // 0.
  s.Coproc = s.CoprocEnabled ? A.Coprocessor : 0;
  s.CoprocEnabled = s.CoprocEnabled && A.Route < 0;
  // With any other Route both gateway flags stay false, whatever the adapter's gateway address is.
  if (A.Route == -1) {
    s.UseGatewayChecked = A.GatewayAddress != 0;
    s.UseGatewayEnabled = Config.WithGates;
  }
  if (!IsNoClockSyncType(code)) {
    s.ClockSyncEnabled = true;
    s.ClockSyncChecked = A.GetClockSync();
  }
  if (A.IsArchive()) {
    s.DepthEnabled = true;
    s.DepthMin = 1;
    s.Depth = A.GetArchiveDepth();
  }
  s.Interface = A.InterfaceKind;
  if (!IsNoRadioModemControllerType(code) && A.Route == -1) {
    s.RmcEnabled = true;
    s.RmcChecked = A.GetUseRadioModemController();
    s.RmcNumber = A.GetRadioModemControllerNumber();
  } else if (A.GetUseRadioModemController()) {
    // The box is disabled in this branch, so a flag left set could not be cleared by the user.
    // Loading the group can therefore modify the adapter.
    A.SetUseRadioModemController(false);
  }
  // The page's change is applied after the adapter's own values so that it overrides them. A field
  // left at -1 changes nothing, and NetAddrShown wins over NetAddrFromAddress when both are given.
  if (Change) {
    s.Disabled = Change->Disabled;
    if (Change->NetAddrMax >= 0) s.NetAddrMax = Change->NetAddrMax;
    if (Change->NetAddrFromAddress) s.NetAddr = static_cast<int>(A.GetAddress());
    if (Change->NetAddrShown >= 0) s.NetAddr = Change->NetAddrShown;
    if (Change->FrameFormatShown >= 0) s.FrameFormat = Change->FrameFormatShown;
    // A routed adapter is on its route's channel, which no page moves.
    if (Change->ForcedChannel >= 0 && A.Route < 0) PutOnChannel(A, Change->ForcedChannel);
  }
  // Read after the forced channel has been stored, so the selector shows the channel the adapter
  // was moved to.
  s.ChannelItem = ChannelItemIndex(A.Channel);
  s.TypeEnabled = Number < MaxAdapterCount;
  // Adds to the bits with |= because the change above assigns Disabled as a whole; set any
  // earlier, this bit would be lost.
  if (!s.TypeEnabled) s.Disabled |= common_control::Channel;
  s.GatewayTabVisible = A.GatewayAddress != 0;
  return s;
}

TMultipleSelectionState CompareSelection(const TOkv33042LKEprom& Image, const std::vector<int>& Numbers,
                                         bool WithGates) {
  TMultipleSelectionState s;
  const TOkv33042SeriesAdapter* first = Numbers.empty() ? nullptr : Image.GetSeriesAdapter(Numbers.front());
  // With an empty selection, or a first number that has no series adapter, there is nothing to
  // compare with and the default state is returned: controls enabled, device page hidden.
  if (!first) return s;
  s.UseGateway = WithGates;
  // The first adapter goes through the loop too. Its comparisons with itself change nothing, but
  // the route and clock tests look at each adapter alone and must cover it.
  for (int n : Numbers) {
    const TOkv33042SeriesAdapter* a = Image.GetSeriesAdapter(n);
    if (!a) continue;
    // A routed adapter's record keeps no gateway: one ticked for the
    // selection would reach it in the tree and the report, never the controller.
    if ((a->GatewayAddress != 0) != (first->GatewayAddress != 0) || a->Route >= 0) s.UseGateway = false;
    if (a->GatewayAddress != first->GatewayAddress) s.GatewayAddress = false;
    if (a->Timeout != first->Timeout) s.Timeout = false;
    if (a->Retries != first->Retries) s.Retries = false;
    if (a->FrameFormat != first->FrameFormat) s.FrameFormat = false;
    if (a->Speed != first->Speed) s.Speed = false;
    if (a->Channel != first->Channel) s.Channel = false;
    if (a->InterfaceKind != first->InterfaceKind) s.Interface = false;
    if (IsNoClockSyncType(a->TypeCode())) s.ClockSync = false;
    if (a->TypeCode() != first->TypeCode()) s.SameType = false;
  }
  // The address can be edited only where the gateway box can, so WithGates = false or one routed
  // adapter disables both.
  s.GatewayAddress = s.GatewayAddress && s.UseGateway;
  // Sharing a row is not enough, since the type codes must be equal: two adapters of type 14 show
  // the device page with its identity controls disabled, while types 14 and 15 together hide it.
  if (s.SameType) {
    for (const TIdentityRow& row : kIdentityRows) {
      if (std::find(row.Codes.begin(), row.Codes.end(), first->TypeCode()) == row.Codes.end()) continue;
      s.DevicePageVisible = true;
      for (const char* field : row.Fields) s.IdentityFields.emplace_back(field);
    }
  }
  return s;
}

std::vector<TDriverEntry> DriverListEntries(int Category) {
  std::vector<TDriverEntry> list;
  for (int code = 1; code <= kAdapterTypeCount; ++code) {
    // A negative Category skips this test and lets every type through.
    if (Category >= 0 && AdapterTypeCategory(code) != Category) continue;
    list.push_back({std::string(AdapterTypeCaption(code)), code});
  }
  return list;
}
