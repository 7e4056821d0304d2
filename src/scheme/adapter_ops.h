#pragma once
// Operations of the scheme editor that change the working image's adapter list
// as a whole: adding, deleting adapters and routes, duplicating with
// consecutive addresses, changing types and channels, sorting by connection
// and copying device settings within the Mercury PLC family. Each works on the
// image only; the caller rebuilds the tree afterwards.
//
// Adapter numbers that drivers keep in their settings (the I/O device's
// outputs and inputs, the heater drivers' input and output, the sum and
// average drivers' sources) follow their adapter through deletion and sorting,
// so a driver never silently switches to another device.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scheme/scheme_tree.h"

class TOkv33042LKEprom;
class TOkv33042SeriesAdapter;

// Groups of types within which a type change keeps the link settings:
// 1 SEB/PSC, 2 SET, 3 Mercury 230, 4 Mercury PLC; 0 for any other type.
int LinkSettingsGroup(int TypeCode);
inline constexpr int kMercuryPlcGroup = 4;
// A type whose class also serves the older controller series: a new adapter
// of it starts two speed steps higher.
bool IsOlderSeriesClass(int TypeCode);

// The numbers a driver adapter keeps of other adapters, and rewriting them.
// Map gives the new number of an old one, or -1 when that adapter is gone; a
// reference that names no adapter of the list stays as it is. A gone adapter,
// or a new number the field cannot hold, becomes "none" (255 in a one-byte
// reference, 65535 in the computing drivers' two-byte field).
void RemapAdapterReferences(TOkv33042LKEprom& Image, int OldCount, const std::function<int(int)>& Map);

// A new adapter of TypeCode placed by the selected node (channel, gateway,
// adapter or route node), appended to the list; its number, or -1 when the
// list is full or there is no such node.
int AddAdapter(TOkv33042LKEprom& Image, int TypeCode, const TSchemeNode& Selected);

// Removes adapter N: later numbers move down, its comment line goes, and in
// every base but type 2 its mask bit is removed and the bits above move down;
// the base's count becomes the highest member + 1 (0 when none).
void DeleteAdapter(TOkv33042LKEprom& Image, int N);
// Removes route R: the adapters on it move to the route's channel without a
// route, adapters of later routes follow their route's new number.
void DeleteRouteNode(TOkv33042LKEprom& Image, int R);
// The node to select after deleting the selected nodes: First's next sibling
// that is not selected, else its previous one, else its nearest ancestor
// that is not selected; None when there is none.
SchemeNodeData NodeAfterDeletion(const TSchemeTree& Tree, const TSchemeNode& First,
                                 const std::function<bool(const TSchemeNode&)>& IsSelected);
// Deletes the adapters (highest first) and then the routes (highest first),
// keeping Remembered on the same node: its number follows the deletions.
SchemeNodeData DeleteSelection(TOkv33042LKEprom& Image, std::vector<int> Adapters, std::vector<int> Routes,
                               SchemeNodeData Remembered);

// The address duplication counts from: the serial number, identifier,
// address text or BCD network address where the type keeps one, else GetAddress.
int64_t CloneStartAddress(const TOkv33042SeriesAdapter& Adapter);
// Writes an address of that kind.
void WriteCloneAddress(TOkv33042SeriesAdapter& Adapter, int64_t Address);
// How many adapters the list still takes.
int FreeAdapterPlaces(const TOkv33042LKEprom& Image);
// The last address of Source's kind that a copy keeps as written (its
// stored field counts from 0): found by writing addresses into a scratch
// copy and reading them back, so it holds for every family's own field.
int64_t LastCloneAddress(TOkv33042LKEprom& Image, const TOkv33042SeriesAdapter& Source);
// "" when Quantity copies of adapter Source from Start on all keep their
// addresses; else the refusal, naming the last address that fits.
std::string CloneRangeRefusal(TOkv33042LKEprom& Image, int Source, int64_t Start, int Quantity);
// The start address as typed into "Дублирование": a whole decimal number, a
// sign allowed, blanks around it; nothing for any other text ("", "-", "1e3").
std::optional<int64_t> ParseCloneStart(std::string_view Typed);
// CloneRangeRefusal of the start as typed; a text that is no number is
// refused too, naming the addresses the type keeps.
std::string CloneStartRefusal(TOkv33042LKEprom& Image, int Source, std::string_view Typed, int Quantity);
// Appends Quantity copies of adapter Source (at most the free places) with
// the addresses Start, Start + 1, ...; the number of the last copy, or -1
// when none was made (also for a range CloneRangeRefusal refuses).
int CloneAdapter(TOkv33042LKEprom& Image, int Source, int64_t Start, int Quantity);

// Copies the link settings of Source to Target: speed, frame format, address,
// attempts, time-out, interface and, between two archive adapters, the depth.
void CopyLinkSettings(TOkv33042SeriesAdapter& Target, const TOkv33042SeriesAdapter& Source);
// Copies settings byte i of Source to Target for each bit i of Mask.
void CopySettingsBytes(TOkv33042SeriesAdapter& Target, const TOkv33042SeriesAdapter& Source, uint32_t Mask);
// Puts a new adapter of type T in place of adapter N, keeping its channel,
// gateway, route, number, comment and bases (and its link settings within a
// group). True when the tree must be rebuilt: the new type cannot stand
// behind a gateway and the old adapter had a gateway or a route.
bool RetypeAdapter(TOkv33042LKEprom& Image, int N, int T);

// The channel code of the "Канал №" list's entry ("1" 0, "2" 1, "3" 2, "Осн." 7, "Доп." 6)
// for every adapter of Numbers; "" then. Refused with the reason, nothing
// changed, when an adapter's record could not keep it: a routed adapter (the
// route gives it its channel) or a gateway the channel cannot keep.
std::string SetAdaptersChannel(TOkv33042LKEprom& Image, const std::vector<int>& Numbers, int Channel);

// Reorders the adapter list into tree order (Tree built from Image), keeping
// each adapter's bases of types 1, 4 and 5, its comment and the references
// to it. The new number of Current (-1 for -1).
int SortAdapters(TOkv33042LKEprom& Image, const TSchemeTree& Tree, int Current);

// Copying device settings to the same family: available when several nodes
// are selected and the first is an adapter of the Mercury PLC family.
bool CanCopyExtParams(const TOkv33042LKEprom& Image, int FirstSelectedAdapter, int SelectedCount);
// Every adapter of Numbers other than Current of the family gets settings
// bytes 0, 1 and 4..9 of Current, and its NetAddr when Current is of type 114.
void CopyExtParams(TOkv33042LKEprom& Image, int Current, const std::vector<int>& Numbers);
