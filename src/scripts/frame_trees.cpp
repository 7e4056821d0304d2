/*
 * Edits the lists of frame indices that make up a route, and the frame lists of a sender. Route
 * variants hold indices into a shared frame list, so a route edit works on two things at once: the
 * lists, which decide each frame's route-wide number, and the BreakFrame fields, which store such
 * numbers. An edit checks the place, takes the number from the lists, then shifts the break
 * numbers and changes the list in an order that matters. Sender sections hold their frames by
 * value, and their edits leave break numbers alone.
 */
#include "scripts/frame_trees.h"

#include <algorithm>
#include <vector>

namespace {

// A frame may be referenced from several places; seen, indexed by frame index, lets f run once per
// frame. Without it a break number shifted by f would move once for each reference. Indices with
// no stored frame are passed over.
template <class F>
void ForEachDistinctFrame(const TOkvRouteArray& Variants, TOkvRouteFrameList& Frames, F f) {
  std::vector<bool> seen(static_cast<size_t>(std::max(Frames.Count(), 0)), false);
  for (const TOkvRoute& v : Variants)
    for (int s = rsConnect; s <= rsBreak; ++s)
      for (int i : RouteSectionList(v, s)) {
        TFrameStore* store = Frames.GetFrame(i);
        if (!store || seen[static_cast<size_t>(i)]) continue;
        seen[static_cast<size_t>(i)] = true;
        f(*store);
      }
}

bool ValidSection(int Section) { return Section >= rsConnect && Section <= rsBreak; }

}  // namespace

// A section other than Break and Disconnect falls through to Connect, so callers check the section
// first.
TIntArray& RouteSectionList(TOkvRoute& Variant, int Section) {
  return Section == rsBreak ? Variant.Break : Section == rsDisconnect ? Variant.Disconnect : Variant.Connect;
}

const TIntArray& RouteSectionList(const TOkvRoute& Variant, int Section) {
  return Section == rsBreak ? Variant.Break : Section == rsDisconnect ? Variant.Disconnect : Variant.Connect;
}

// Adds up the earlier variants, the earlier sections of this variant and the index. With 3 frames
// in variant 0 and 2 in Connect of variant 1, place {1, rsDisconnect, 1} gets 3 + 2 + 1 = 6.
int RouteFrameNumber(const TOkvRouteArray& Variants, const TRouteFramePlace& Place) {
  int n = 0;
  for (int v = 0; v < Place.Variant && v < static_cast<int>(Variants.size()); ++v)
    n += VariantFrameCount(Variants[static_cast<size_t>(v)]);
  if (Place.Variant < 0 || Place.Variant >= static_cast<int>(Variants.size())) return n;
  const TOkvRoute& variant = Variants[static_cast<size_t>(Place.Variant)];
  for (int s = rsConnect; s < Place.Section && s <= rsBreak; ++s) n += static_cast<int>(RouteSectionList(variant, s).size());
  return n + Place.Index;
}

bool IsRouteFramePlace(const TOkvRouteArray& Variants, const TRouteFramePlace& Place) {
  if (Place.Variant < 0 || Place.Variant >= static_cast<int>(Variants.size()) || !ValidSection(Place.Section))
    return false;
  const TIntArray& list = RouteSectionList(Variants[static_cast<size_t>(Place.Variant)], Place.Section);
  return Place.Index >= 0 && Place.Index < static_cast<int>(list.size());
}

// Inserting at 4 leaves 3 and turns 4 into 5. Removing at 4 turns 5 into 4 and leaves 4, which
// then names the frame that followed the removed one. A 254 moved up becomes 255 and so reads as
// none.
int MovedBreakNumber(int Break, int Position, bool Inserted) {
  if (Break == 255) return Break;
  if (Inserted) return Break >= Position ? std::min(Break + 1, 255) : Break;
  return Break > Position ? Break - 1 : Break;
}

void AdjustRouteBreakNumbers(TOkvRouteArray& Variants, TOkvRouteFrameList& Frames, int Position, bool Inserted) {
  ForEachDistinctFrame(Variants, Frames,
                       [&](TFrameStore& s) { s.BreakFrame = MovedBreakNumber(s.BreakFrame, Position, Inserted); });
}

void RemapRouteBreakNumbers(TOkvRouteArray& Variants, TOkvRouteFrameList& Frames, const std::function<int(int)>& Map) {
  ForEachDistinctFrame(Variants, Frames, [&](TFrameStore& s) {
    if (s.BreakFrame == 255) return;
    const int moved = Map(s.BreakFrame);
    s.BreakFrame = moved < 0 || moved > 255 ? 255 : moved;
  });
}

TOkvRouteFrame DefaultRouteFrame() {
  TOkvRouteFrame f;
  f.Format = 0;
  f.SpeedCode = 5;
  f.Timeout = 2;
  f.Pause = 2;
  f.Repeats = 1;
  f.BreakFrame = 0;
  f.Limiter = 255;
  f.IntervalCode = 0;
  return f;
}

TRouteFramePlace InsertRouteFrame(TOkvRouteArray& Variants, TOkvRouteFrameList& Frames, TRouteFramePlace Place,
                                  const TOkvRouteFrame& Frame, bool Copy) {
  if (Place.Variant < 0 || Place.Variant >= static_cast<int>(Variants.size()) || !ValidSection(Place.Section)) return {};
  TIntArray& list = RouteSectionList(Variants[static_cast<size_t>(Place.Variant)], Place.Section);
  // Clamped first, so that the number below belongs to the real insertion point.
  Place.Index = std::clamp(Place.Index, 0, static_cast<int>(list.size()));
  const int position = RouteFrameNumber(Variants, Place);
  // Runs while the new frame is in no list yet, so its own break number is not shifted here.
  AdjustRouteBreakNumbers(Variants, Frames, position, true);
  TOkvRouteFrame frame = Frame;
  // The copy's number still follows the old numbering: a break to 5 copied in at 3 must become 6.
  if (Copy) frame.BreakFrame = MovedBreakNumber(frame.BreakFrame, position, true);
  list.insert(list.begin() + Place.Index, Frames.AddFrame(frame));
  return Place;
}

TRouteFramePlace AddRouteFrame(TOkvRouteArray& Variants, TOkvRouteFrameList& Frames, int Variant, int Section) {
  if (Variant < 0 || Variant >= static_cast<int>(Variants.size()) || !ValidSection(Section)) return {};
  const int end = static_cast<int>(RouteSectionList(Variants[static_cast<size_t>(Variant)], Section).size());
  return InsertRouteFrame(Variants, Frames, {Variant, Section, end}, DefaultRouteFrame(), false);
}

bool DeleteRouteFrame(TOkvRouteArray& Variants, TOkvRouteFrameList& Frames, const TRouteFramePlace& Place) {
  if (!IsRouteFramePlace(Variants, Place)) return false;
  TIntArray& list = RouteSectionList(Variants[static_cast<size_t>(Place.Variant)], Place.Section);
  const int position = RouteFrameNumber(Variants, Place);
  const int index = list[static_cast<size_t>(Place.Index)];
  list.erase(list.begin() + Place.Index);
  Frames.MarkDeleted(index);
  AdjustRouteBreakNumbers(Variants, Frames, position, false);
  return true;
}

TRouteFramePlace DropRouteFrame(TOkvRouteArray& Variants, TOkvRouteFrameList& Frames, const TRouteFramePlace& Source,
                                TRouteFramePlace Target, bool Copy) {
  if (!IsRouteFramePlace(Variants, Source) || Target.Variant < 0 ||
      Target.Variant >= static_cast<int>(Variants.size()) || !ValidSection(Target.Section))
    return Source;
  TIntArray& from = RouteSectionList(Variants[static_cast<size_t>(Source.Variant)], Source.Section);
  TIntArray& to = RouteSectionList(Variants[static_cast<size_t>(Target.Variant)], Target.Section);
  Target.Index = std::clamp(Target.Index, 0, static_cast<int>(to.size()));
  const int index = from[static_cast<size_t>(Source.Index)];
  TFrameStore* store = Frames.GetFrame(index);
  int moving;
  std::vector<TFrameStore*> following;
  if (Copy) {
    if (!store) return Source;
    TFrameStore copy = *store;
    copy.Deleted = false;
    moving = Frames.AddStore(copy);
  } else {
    // Both targets leave the order unchanged: frame 2 dropped at insertion point 2 or 3 stays
    // where it is.
    if (&from == &to && (Target.Index == Source.Index || Target.Index == Source.Index + 1)) return Source;
    const int old = RouteFrameNumber(Variants, Source);
    // Frames that break to the moving frame follow it to its new number.
    ForEachDistinctFrame(Variants, Frames, [&](TFrameStore& s) {
      // Collected before renumbering, since afterwards the number old passes to the next frame and
      // the two groups could not be told apart.
      if (s.BreakFrame == old) following.push_back(&s);
    });
    from.erase(from.begin() + Source.Index);
    // The erase shifted the insertion point: a move from 1 to 4 now inserts at 3.
    if (&from == &to && Source.Index < Target.Index) --Target.Index;
    AdjustRouteBreakNumbers(Variants, Frames, old, false);
    if (store) store->BreakFrame = MovedBreakNumber(store->BreakFrame, old, false);
    moving = index;
  }
  // Taken after the removal. For A B C D with A dropped at 3, the target index is now 2 and the
  // order becomes B C A D: D goes from 3 to 2 on removal and back to 3 on insertion, while A gets
  // 2.
  const int position = RouteFrameNumber(Variants, Target);
  AdjustRouteBreakNumbers(Variants, Frames, position, true);
  if (TFrameStore* s = Frames.GetFrame(moving)) s->BreakFrame = MovedBreakNumber(s->BreakFrame, position, true);
  to.insert(to.begin() + Target.Index, moving);
  // Done last, because both adjustments have shifted these numbers along with the rest.
  for (TFrameStore* s : following) s->BreakFrame = position;
  return Target;
}

TOkvSenderFrames* GetSectionFrames(TOkvSender& Sender, int Section) {
  switch (Section) {
    case 0: return &Sender.ConnectFrames;
    case 1: return &Sender.SendFrames;
    case 2: return &Sender.DisconnectFrames;
    case 3: return &Sender.BreakFrames;
    default: return nullptr;
  }
}

const TOkvSenderFrames* GetSectionFrames(const TOkvSender& Sender, int Section) {
  return GetSectionFrames(const_cast<TOkvSender&>(Sender), Section);
}

TOkvSenderFrame NewSenderFrame() {
  TOkvSenderFrame f;
  f.BreakFrame = 0xC0;
  return f;
}

int AddSenderFrame(TOkvSender& Sender, int Section, int Position) {
  TOkvSenderFrames* frames = GetSectionFrames(Sender, Section);
  if (!frames) return -1;
  const int at = std::clamp(Position, 0, static_cast<int>(frames->size()));
  frames->insert(frames->begin() + at, NewSenderFrame());
  return at;
}

int DeleteSenderFrame(TOkvSender& Sender, int Section, int Index) {
  TOkvSenderFrames* frames = GetSectionFrames(Sender, Section);
  if (!frames || Index < 0 || Index >= static_cast<int>(frames->size())) return -1;
  frames->erase(frames->begin() + Index);
  if (frames->empty()) return -1;
  return std::min(Index, static_cast<int>(frames->size()) - 1);
}

TSenderFramePlace DropSenderFrame(TOkvSender& Sender, const TSenderFramePlace& Source, TSenderFramePlace Target,
                                  bool Copy) {
  TOkvSenderFrames* from = GetSectionFrames(Sender, Source.Section);
  TOkvSenderFrames* to = GetSectionFrames(Sender, Target.Section);
  if (!from || !to || Source.Index < 0 || Source.Index >= static_cast<int>(from->size())) return Source;
  if (Target == Source && !Copy) return Source;
  Target.Index = std::clamp(Target.Index, 0, static_cast<int>(to->size()));
  if (Copy || from != to) {
    // Copied by value first, because inserting into the same vector can move its elements.
    const TOkvSenderFrame frame = (*from)[static_cast<size_t>(Source.Index)];
    to->insert(to->begin() + Target.Index, frame);
    if (!Copy) from->erase(from->begin() + Source.Index);
    return Target;
  }
  const TOkvSenderFrame frame = (*from)[static_cast<size_t>(Source.Index)];
  from->erase(from->begin() + Source.Index);
  // The target is the final index, not an insertion point, so it is not reduced when moving down:
  // A of A B C D dropped at 2 gives B C A D.
  Target.Index = std::min(Target.Index, static_cast<int>(from->size()));
  from->insert(from->begin() + Target.Index, frame);
  return Target;
}

// The low six bits of the sender's fields serve as indices, both cycle ends included. With first
// 1, last 3 and data frame 2, frames 1 to 3 are in the cycle and 2 is the data frame; outside the
// cycle no data frame is marked.
TSenderFrameMark SenderFrameMark(const TOkvSender& Sender, int Section, int Index) {
  TSenderFrameMark mark;
  if (Section != 1) return mark;
  mark.InCycle = Index >= (Sender.CircleFirst & 0x3F) && Index <= (Sender.CircleLast & 0x3F);
  mark.DataFrame = mark.InCycle && Index == (Sender.DataFrame & 0x3F);
  return mark;
}
