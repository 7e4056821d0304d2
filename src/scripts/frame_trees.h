#pragma once
// Structural edits of the frames trees: the route frames of the debugging
// window (all variants at once) and the four sender sections.
//
// Route frames are numbered over the whole route, variant by variant and
// within a variant Connect, Disconnect, Break, from 0; a frame's BreakFrame
// names the frame to continue with on failure in that numbering (255: none).
// Every insertion, removal and move here keeps those numbers pointing at the
// frames they named, so a route edited while it is being emulated still runs
// as shown.
#include <functional>

#include "controller/routes.h"
#include "controller/sender.h"

enum TRouteSection : int { rsConnect = 0, rsDisconnect = 1, rsBreak = 2 };
inline constexpr const char* kRouteSectionNames[3] = {"Connect", "Disconnect", "Break"};

// A place in a route: variant, section and index in the section's list.
struct TRouteFramePlace {
  int Variant = 0;
  int Section = rsConnect;
  int Index = 0;
  bool operator==(const TRouteFramePlace&) const = default;
};

TIntArray& RouteSectionList(TOkvRoute& Variant, int Section);
const TIntArray& RouteSectionList(const TOkvRoute& Variant, int Section);
// Route-wide number of the place (which may be one past a section's end).
int RouteFrameNumber(const TOkvRouteArray& Variants, const TRouteFramePlace& Place);
// True when the place names an existing frame reference.
bool IsRouteFramePlace(const TOkvRouteArray& Variants, const TRouteFramePlace& Place);

// One break number after a frame was inserted at Position (numbers from it on
// move up) or removed from it (numbers above it move down). 255 stays.
int MovedBreakNumber(int Break, int Position, bool Inserted);
// The same for every frame the route refers to (each frame once).
void AdjustRouteBreakNumbers(TOkvRouteArray& Variants, TOkvRouteFrameList& Frames, int Position, bool Inserted);
// Every break number the route's frames hold (each frame once) through Map;
// 255 is not passed to it.
void RemapRouteBreakNumbers(TOkvRouteArray& Variants, TOkvRouteFrameList& Frames, const std::function<int(int)>& Map);

// The frame "Добавить" inserts: 8N1, 9600, 100 ms time-out and pause, one
// repeat, break to frame 1, no terminator.
TOkvRouteFrame DefaultRouteFrame();

// Inserts a new frame with Frame's contents at Place (its index is the
// insertion point in the section, clamped); its place. Copy: Frame's break
// number names a frame of the route and moves with it; otherwise it is
// stored as it is.
TRouteFramePlace InsertRouteFrame(TOkvRouteArray& Variants, TOkvRouteFrameList& Frames, TRouteFramePlace Place,
                                  const TOkvRouteFrame& Frame, bool Copy);
// Appends a new default frame to the end of a section; its place.
TRouteFramePlace AddRouteFrame(TOkvRouteArray& Variants, TOkvRouteFrameList& Frames, int Variant, int Section);
// Removes the reference at Place and marks its frame deleted; false when
// there is no frame there.
bool DeleteRouteFrame(TOkvRouteArray& Variants, TOkvRouteFrameList& Frames, const TRouteFramePlace& Place);
// Drops the frame at Source at Target (Target.Index is the insertion point in
// its section). Copy: a new frame with the same contents; otherwise the
// reference itself moves. The dropped frame's new place, or Source when
// nothing was done.
TRouteFramePlace DropRouteFrame(TOkvRouteArray& Variants, TOkvRouteFrameList& Frames, const TRouteFramePlace& Source,
                                TRouteFramePlace Target, bool Copy);

// Sender sections: 0 Connect, 1 Send, 2 Disconnect, 3 Break.
inline constexpr const char* kSenderSectionNames[4] = {"Connect", "Send", "Disconnect", "Break"};
TOkvSenderFrames* GetSectionFrames(TOkvSender& Sender, int Section);
const TOkvSenderFrames* GetSectionFrames(const TOkvSender& Sender, int Section);

// A new sender frame: every field 0 or empty, break to Break frame 1.
TOkvSenderFrame NewSenderFrame();
// Inserts a new frame at Position (clamped into the section); its index, or
// -1 for a section that does not exist.
int AddSenderFrame(TOkvSender& Sender, int Section, int Position);
// Removes frame Index; the index to select next (the next frame, else the
// previous one), -1 when the section is empty or nothing was removed.
int DeleteSenderFrame(TOkvSender& Sender, int Section, int Index);
struct TSenderFramePlace {
  int Section = 0;
  int Index = 0;
  bool operator==(const TSenderFramePlace&) const = default;
};
// Drops frame Source at Target (a frame's place, or index 0 of a section).
// With Copy or into another section a copy is inserted at the target (and
// without Copy the source removed); within a section without Copy the frame
// moves to the target index. The dropped frame's new place, or Source when
// nothing was done.
TSenderFramePlace DropSenderFrame(TOkvSender& Sender, const TSenderFramePlace& Source, TSenderFramePlace Target,
                                  bool Copy);

// How the Send frame Index is drawn: inside the sending cycle, and the data frame.
struct TSenderFrameMark {
  bool InCycle = false;
  bool DataFrame = false;
};
TSenderFrameMark SenderFrameMark(const TOkvSender& Sender, int Section, int Index);
