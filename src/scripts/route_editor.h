#pragma once
// The route editor's operations on its own copies of a route's variants and
// frame list. Break numbers name frames route-wide (variant by variant,
// Connect, Disconnect, Break); every insertion, removal and move keeps each
// number pointing at the frame it named, and 255 (no jump) stays 255. A
// frame removed from the route is marked deleted in the list, so indexes
// stay valid.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "controller/routes.h"
#include "scripts/frame_trees.h"
#include "scripts/route_templates.h"

// Removes every frame at Places (any order) as the menu's "Удалить" does.
void DeleteRouteFrames(TOkvRouteArray& Variants, TOkvRouteFrameList& Frames, std::vector<TRouteFramePlace> Places);

// Number of frames in the variants before Variant.
int VariantFrameOffset(const TOkvRouteArray& Variants, int Variant);

// "+": a new empty variant after After, on the first variant's channel; its index.
int AddRouteVariant(TOkvRouteArray& Variants, int After);
// "-": the variant's frames are marked deleted; breaks into them become 255.
void DeleteRouteVariant(TOkvRouteArray& Variants, TOkvRouteFrameList& Frames, int Variant);
// "<" (Delta -1) and ">" (+1): exchanges the variant with its neighbour; the
// variant's new index (the same one when there is no neighbour).
int MoveRouteVariant(TOkvRouteArray& Variants, TOkvRouteFrameList& Frames, int Variant, int Delta);


// Adds a template's frames to the variant: Connect frames at the end of
// Connect, Disconnect and Break frames at the front of theirs (Disconnect at
// the end with AppendDisconnect), template break numbers made route-wide and
// every other frame's break kept on its frame.
void AddTemplateFrames(TOkvRouteArray& Variants, TOkvRouteFrameList& Frames, int Variant,
                       const TTemplateFrames& Template);

// "Канал №" list positions and channel codes ("1", "2", "3", "Осн.", "Доп.").
int ChannelCodeOfPosition(int Position);
int ChannelPositionOfCode(int Code);

// Saiman relays: the list runs to the last field above 0.
TInt64Array SaimanRelays(const std::array<int64_t, 4>& Fields);

// The extension fields of the "Группа PLC-II" page and the concentrator
// addresses as the page shows them (four hex digits).
std::string ConcentratorAddressText(int Address);
// A typed address: up to four hex digits, blanks around them allowed, empty
// 0; nullopt for anything else, which would address another concentrator.
std::optional<int> ConcentratorAddressValue(std::string_view Text);
// The stored PCL2AdrArray: its first six items.
std::vector<std::string> ConcentratorAddressTexts(std::string_view Stored);

// "Изменить адрес": 65535 for 16-bit address frames (described "ZTKv3" or "YQ2"), else 255.
int FrameAddressBound(const TFrameStore& Frame);
// Sets the address in every frame (empty command or answer left as they are);
// stops at the first frame whose address cannot be set. False when it stopped.
bool SetFramesAddress(const std::vector<TFrameStore*>& Frames, int Address, bool TwoBytes);
// The prompt of "Изменить адрес": Ask (false on cancel) shows and edits Text,
// which starts as the remembered text and is remembered once it is a number.
// A value above Bound is told through Warn and a value below 0 is asked again.
// Nothing on cancel or a text that is not a decimal number.
std::optional<int> AskFramesAddress(int Bound, std::string& Text, const std::function<bool(std::string& Text)>& Ask,
                                    const std::function<void(const std::string& Message)>& Warn);

// "Именить номер канала": the channel a VB32-4 open command holds (byte 6 of a
// 10-byte command beginning 01), or "" when it is not one.
std::string VbChannelText(std::string_view CommandHex);
// The command with byte 6 set and its CRC-8 made again.
std::string SetVbChannel(std::string_view CommandHex, int Channel);

// "Изменить IP-адрес": the address a 16-byte "04" command holds, as entered
// (bytes 12, 11, 10, 9), or "".
std::string FrameIpText(std::string_view CommandHex);
// The command with bytes 9..12 replaced by the 4 bytes of ParseIPv4 and its
// CRC-8 made again; "" when the text is not an address.
std::string SetFrameIp(std::string_view CommandHex, std::string_view IpText);

// The pop-up menu's state for the selection.
struct TRoutePopupState {
  bool Add = false, Delete = false, Copy = false, Address = false, Channel = false, Ip = false;
};
// Selected: the selected rows (nullptr for a section row), first one first.
TRoutePopupState RoutePopupState(const std::vector<const TFrameStore*>& Selected, bool AnyRow);
