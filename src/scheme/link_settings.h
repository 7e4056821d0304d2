#pragma once
// The common link settings of the "Прибор" tab: what the filler shows for an
// adapter, what each control stores, and what a multiple selection leaves
// enabled. The window only copies these states into its controls.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TOkv33042LKEprom;
class TOkv33042SeriesAdapter;
struct TConfig;

// True when every character is 0-9, A-F or a-f (also for an empty text).
bool IsHexText(std::string_view Text);
// Types whose clock the controller does not synchronise (one set for a single
// and a multiple selection).
bool IsNoClockSyncType(int TypeCode);
// Types that are never reached through a radio-modem controller.
bool IsNoRadioModemControllerType(int TypeCode);
// Adapters that can drive an output.
bool IsOutputDeviceType(int TypeCode);

// Timeout := Ms / 50 (Ms / 100 for an older-series Mercury behind a gateway).
void StoreTimeout(TOkv33042SeriesAdapter& Adapter, int Ms);

// The channel selector's items "1", "2", "3", "Осн.", "Доп." and their codes.
inline constexpr int kChannelItemCodes[] = {0, 1, 2, 7, 6};
// Item of a channel code (-1 for a code without an item); code of an item.
int ChannelItemIndex(int Code);
int ChannelItemCode(int Item);

// The common controls a page can disable (bits of TCommonChange::Disabled).
namespace common_control {
inline constexpr uint32_t NetAddr = 1u << 0;
inline constexpr uint32_t FrameFormat = 1u << 1;
inline constexpr uint32_t Speed = 1u << 2;
inline constexpr uint32_t Channel = 1u << 3;
inline constexpr uint32_t UseGateway = 1u << 4;
inline constexpr uint32_t GatewayAddress = 1u << 5;
inline constexpr uint32_t Interface = 1u << 6;
inline constexpr uint32_t RadioModemController = 1u << 7;
inline constexpr uint32_t Retries = 1u << 8;
inline constexpr uint32_t Timeout = 1u << 9;
}  // namespace common_control

// What a page's branch changes in the common group for some of its codes.
struct TCommonChange {
  std::vector<int> Codes;
  uint32_t Disabled = 0;
  int NetAddrMax = -1;            // -1: 255
  bool NetAddrFromAddress = false;  // the edit shows GetAddress
  int NetAddrShown = -1;          // >= 0: the edit shows this value
  int FrameFormatShown = -1;      // >= 0: the frame-format selector shows this item (nothing written)
  int ForcedChannel = -1;         // >= 0: the adapter is put on this channel (the filler's own write)
};

// The common group as the filler leaves it for one adapter.
struct TCommonGroupState {
  int TimeoutMs = 0;
  int Retries = 0;
  int Speed = 0;
  int NetAddr = 0;
  int NetAddrMax = 255;
  int FrameFormat = 0;
  bool GatewayLoaded = false;  // false without "использовать шлюзы": the edit keeps its state
  int GatewayAddress = 0;
  bool GatewayEnabled = false;
  bool CoprocEnabled = false;
  int Coproc = 0;
  bool UseGatewayChecked = false;
  bool UseGatewayEnabled = false;
  bool ClockSyncEnabled = false;
  bool ClockSyncChecked = false;
  bool DepthEnabled = false;
  int DepthMin = 0;
  int Depth = 0;
  int Interface = 0;
  bool RmcEnabled = false;
  bool RmcChecked = false;
  int RmcNumber = 0;
  int ChannelItem = -1;
  uint32_t Disabled = 0;  // common_control bits
  bool TypeEnabled = true;
  bool GatewayTabVisible = false;
};

// Loads the common group for Adapter (number Number of Image) and makes the
// filler's own writes: the radio-modem controller flag is cleared where the
// box is disabled, and a change's ForcedChannel is stored. Change: the branch
// of the adapter's page that applies (nullptr: none).
TCommonGroupState LoadCommonGroup(TOkv33042SeriesAdapter& Adapter, int Number, int MaxAdapterCount,
                                  const TConfig& Config, const TCommonChange* Change);

// A multiple selection: which common controls stay enabled (every further
// adapter has the first one's value) and whether the device page stays.
struct TMultipleSelectionState {
  bool UseGateway = true;
  bool GatewayAddress = true;
  bool Timeout = true;
  bool Retries = true;
  bool FrameFormat = true;
  bool Speed = true;
  bool Channel = true;
  bool Interface = true;
  bool ClockSync = true;
  bool SameType = true;
  bool DevicePageVisible = false;
  // Controls (by name) that identify one device and are disabled.
  std::vector<std::string> IdentityFields;
};
TMultipleSelectionState CompareSelection(const TOkv33042LKEprom& Image, const std::vector<int>& Numbers,
                                         bool WithGates);

// The driver list of a category filter (-1: all): display name and type code,
// in code order; the window sorts it by text.
struct TDriverEntry {
  std::string Caption;
  int Code = 0;
};
std::vector<TDriverEntry> DriverListEntries(int Category);
