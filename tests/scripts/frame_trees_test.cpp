/*
 * Checks adding, deleting and dropping frames in the trees of a route and of a sender. A route's
 * variants hold section lists of indexes into one shared frame store, and BreakFrame names its
 * target by a number that runs through the whole route, so each change of order must renumber the
 * breaks. A sender keeps its frames by value in numbered sections, and the functions address them
 * by section and index. The tests name frames through their Request and compare the resulting
 * order of names.
 */
#include "scripts/frame_trees.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A route of variants whose sections hold the given numbers of frames; each
// frame's Request names it ("v0c1" = variant 0, Connect, frame 1) and its
// BreakFrame is set by the test.
struct RouteTreeFixture {
  // The section lists hold indexes into frames, so the two members mean something only together
  // and are passed as a pair to the functions under test.
  TOkvRouteArray variants;
  TOkvRouteFrameList frames;

  // Each triple gives the frame counts of sections 0, 1 and 2, which the names show as c, d and b:
  // Connect, Disconnect, Break.
  RouteTreeFixture(std::initializer_list<std::array<int, 3>> counts) {
    int v = 0;
    for (const auto& c : counts) {
      TOkvRoute variant;
      for (int s = 0; s < 3; ++s)
        for (int i = 0; i < c[static_cast<size_t>(s)]; ++i) {
          TOkvRouteFrame f;
          f.Request = "v" + std::to_string(v) + "cdb"[s] + std::to_string(i);
          RouteSectionList(variant, s).push_back(frames.AddFrame(f));
        }
      variants.push_back(variant);
      ++v;
    }
  }
  // Requests in route order.
  std::vector<std::string> Order() const {
    std::vector<std::string> out;
    for (const TOkvRoute& v : variants)
      for (int s = 0; s < 3; ++s)
        for (int i : RouteSectionList(v, s)) out.push_back(frames.GetFrame(i)->Request);
    return out;
  }
  TFrameStore& At(const std::string& request) {
    // Deleted frames stay in the store with their names, so they are skipped here. Where a copy
    // shares its name with the original, the one stored first is returned.
    for (int i = 0; i < frames.Count(); ++i)
      if (frames.GetFrame(i)->Request == request && !frames.GetFrame(i)->Deleted) return *frames.GetFrame(i);
    throw std::runtime_error("no frame " + request);
  }
  // Route-wide number of the frame with this request.
  int NumberOf(const std::string& request) const {
    // Counts along the lists instead of calling RouteFrameNumber, so expected numbers do not come
    // from the code under test. With equal names the first in route order wins.
    const auto order = Order();
    for (size_t i = 0; i < order.size(); ++i)
      if (order[i] == request) return static_cast<int>(i);
    return -1;
  }
};

}  // namespace

TEST(RouteFramesTree, NumberingIsRouteWide) {
  // Sections count in the order Connect, Disconnect, Break within each variant: v0c0 0, v0c1 1,
  // v1c0 2, v1d0 3, v1b0 4, v2b0 5, v2b1 6. Empty sections take no number.
  RouteTreeFixture r({{2, 0, 0}, {1, 1, 1}, {0, 0, 2}});
  EXPECT_EQ(RouteFrameNumber(r.variants, {1, rsConnect, 0}), 2);  // second variant's Connect from 3 (shown)
  EXPECT_EQ(RouteFrameNumber(r.variants, {1, rsBreak, 0}), 4);
  EXPECT_EQ(RouteFrameNumber(r.variants, {2, rsBreak, 1}), 6);
  EXPECT_TRUE(IsRouteFramePlace(r.variants, {2, rsBreak, 1}));
  EXPECT_FALSE(IsRouteFramePlace(r.variants, {2, rsBreak, 2}));
  EXPECT_FALSE(IsRouteFramePlace(r.variants, {3, rsConnect, 0}));
}

TEST(RouteFramesTree, BreakNumbersFollowTheirFrames) {
  // An insertion moves numbers at or above the position up by one, so 3 becomes 4 for position 3
  // and 2 stays. A removal lowers numbers above the position, so 4 becomes 3, while a break to the
  // removed frame keeps its number and now names the next one. 255 stays as it is both ways.
  struct Case {
    int brk, position;
    bool inserted;
    int result;
  } cases[] = {{3, 3, true, 4}, {2, 3, true, 2}, {255, 0, true, 255}, {254, 0, true, 255},
               {4, 3, false, 3}, {3, 3, false, 3}, {0, 0, false, 0},  {255, 0, false, 255}};
  for (const Case& c : cases)
    EXPECT_EQ(MovedBreakNumber(c.brk, c.position, c.inserted), c.result) << c.brk << " " << c.position;
}

TEST(RouteFramesTree, AddAppendsDefaultFrameAndKeepsBreakTargets) {
  RouteTreeFixture r({{2, 1, 0}, {1, 0, 1}});
  r.At("v1c0").BreakFrame = r.NumberOf("v1b0");  // 4
  r.At("v0c0").BreakFrame = 255;
  r.At("v0c1").BreakFrame = r.NumberOf("v0d0");  // 2
  // The new frame takes number 2, so v0d0 moves from 2 to 3 and v1b0 from 4 to 5. The checks below
  // ask NumberOf again after the change, so they hold if the stored breaks moved along.
  const TRouteFramePlace place = AddRouteFrame(r.variants, r.frames, 0, rsConnect);
  EXPECT_EQ(place, (TRouteFramePlace{0, rsConnect, 2}));
  const TFrameStore& added = *r.frames.GetFrame(r.variants[0].Connect[2]);
  // Compares the route frame part alone, leaving out what the store type adds.
  EXPECT_EQ(static_cast<const TOkvRouteFrame&>(added), DefaultRouteFrame());
  EXPECT_EQ(r.At("v1c0").BreakFrame, r.NumberOf("v1b0"));
  EXPECT_EQ(r.At("v0c1").BreakFrame, r.NumberOf("v0d0"));
  EXPECT_EQ(r.At("v0c0").BreakFrame, 255);
  EXPECT_EQ(AddRouteFrame(r.variants, r.frames, 5, rsConnect), TRouteFramePlace{});  // no such variant
}

TEST(RouteFramesTree, DeleteMarksTheFrameAndRenumbersBreaks) {
  RouteTreeFixture r({{2, 0, 1}, {1, 0, 0}});
  r.At("v1c0").BreakFrame = r.NumberOf("v0b0");  // 2
  r.At("v0b0").BreakFrame = 0;
  // Taken before the delete, because the section list loses the index while the store keeps the
  // frame. Since the store does not shrink, the indexes in the other lists stay valid.
  const int index = r.variants[0].Connect[0];
  ASSERT_TRUE(DeleteRouteFrame(r.variants, r.frames, {0, rsConnect, 0}));  // removal at position 0
  EXPECT_TRUE(r.frames.GetFrame(index)->Deleted);
  EXPECT_EQ(r.Order(), (std::vector<std::string>{"v0c1", "v0b0", "v1c0"}));
  // v0b0 moved from number 2 to 1, and the break has to follow it.
  EXPECT_EQ(r.At("v1c0").BreakFrame, r.NumberOf("v0b0"));
  EXPECT_EQ(r.At("v0b0").BreakFrame, 0);  // named the deleted frame: now the one after it
  EXPECT_FALSE(DeleteRouteFrame(r.variants, r.frames, {0, rsDisconnect, 0}));
}

TEST(RouteFramesTree, DropMovesOrCopies) {
  // A target index is the slot to insert before, counted while the source is still in place.
  // Moving Connect 0 to slot 2 of two frames therefore puts it last, at index 1 once it has been
  // taken out.
  struct Case {
    TRouteFramePlace source, target;
    bool copy;
    std::vector<std::string> order;
  } cases[] = {
      // onto a variant row: the start of that variant's Connect section
      {{0, rsDisconnect, 0}, {1, rsConnect, 0}, false, {"v0c0", "v0c1", "v0d0", "v1c0", "v1b0"}},
      // onto a frame row: right after it, here in another variant
      {{1, rsBreak, 0}, {0, rsConnect, 1}, false, {"v0c0", "v1b0", "v0c1", "v0d0", "v1c0"}},
      // inside one section, downwards
      {{0, rsConnect, 0}, {0, rsConnect, 2}, false, {"v0c1", "v0c0", "v0d0", "v1c0", "v1b0"}},
      {{0, rsConnect, 1}, {0, rsBreak, 0}, true, {"v0c0", "v0c1", "v0d0", "v0c1", "v1c0", "v1b0"}},
  };
  for (const Case& c : cases) {
    RouteTreeFixture r({{2, 1, 0}, {1, 0, 1}});
    // The name is noted before the drop, since the source place may hold another frame afterwards.
    const std::string dragged = r.Order()[static_cast<size_t>(RouteFrameNumber(r.variants, c.source))];
    // All five frames break to v1b0, number 4, even v1b0 itself. When v1b0 is the frame moved its
    // number becomes 1; when a copy is inserted before it, 5.
    for (const char* name : {"v0c0", "v0c1", "v0d0", "v1c0", "v1b0"}) r.At(name).BreakFrame = r.NumberOf("v1b0");
    const int frameCount = r.frames.Count();
    const TRouteFramePlace placed = DropRouteFrame(r.variants, r.frames, c.source, c.target, c.copy);
    EXPECT_EQ(r.Order(), c.order);
    // A move reuses the stored frame; a copy adds one to the store.
    EXPECT_EQ(r.frames.Count(), frameCount + (c.copy ? 1 : 0));
    EXPECT_EQ(r.frames.GetFrame(RouteSectionList(r.variants[static_cast<size_t>(placed.Variant)], placed.Section)
                                    [static_cast<size_t>(placed.Index)])
                  ->Request,
              dragged);
    // every frame, the dropped one and a copy included, still breaks to v1b0
    for (const TOkvRoute& v : r.variants)
      for (int s = 0; s < 3; ++s)
        for (int i : RouteSectionList(v, s)) EXPECT_EQ(r.frames.GetFrame(i)->BreakFrame, r.NumberOf("v1b0"));
  }
}

TEST(RouteFramesTree, DropOntoItselfChangesNothing) {
  RouteTreeFixture r({{3, 0, 0}});
  // Slot 2 is the gap right after frame 1, so taking the frame out and putting it back there
  // leaves it at index 1.
  EXPECT_EQ(DropRouteFrame(r.variants, r.frames, {0, rsConnect, 1}, {0, rsConnect, 2}, false),
            (TRouteFramePlace{0, rsConnect, 1}));
  EXPECT_EQ(r.Order(), (std::vector<std::string>{"v0c0", "v0c1", "v0c2"}));
}

namespace {

// Send frames are named "1", "2" and so on, and Connect holds "c1" and "c2". The tests address
// these sections as 1 and 0, and Break, left empty here, as 3.
TOkvSender SenderWith(int send) {
  TOkvSender s;
  for (int i = 0; i < send; ++i) {
    TOkvSenderFrame f;
    f.Request = std::to_string(i + 1);
    s.SendFrames.push_back(f);
  }
  s.ConnectFrames = {TOkvSenderFrame{}, TOkvSenderFrame{}};
  s.ConnectFrames[0].Request = "c1";
  s.ConnectFrames[1].Request = "c2";
  return s;
}

std::vector<std::string> Requests(const TOkvSenderFrames& frames) {
  std::vector<std::string> out;
  for (const auto& f : frames) out.push_back(f.Request);
  return out;
}

}  // namespace

TEST(SenderFramesTree, Drops) {
  TOkvSender s = SenderWith(3);
  DropSenderFrame(s, {1, 2}, {1, 0}, false);  // Send frame 3 onto frame 1
  EXPECT_EQ(Requests(s.SendFrames), (std::vector<std::string>{"3", "1", "2"}));
  s = SenderWith(3);
  // Here the target index counts after the source has been taken out: "1" leaves, then goes in at
  // index 2 behind "2" and "3". A copy takes nothing out, so the same drop with Ctrl puts it
  // before "3".
  EXPECT_EQ(DropSenderFrame(s, {1, 0}, {1, 2}, false), (TSenderFramePlace{1, 2}));  // frame 1 onto frame 3
  EXPECT_EQ(Requests(s.SendFrames), (std::vector<std::string>{"2", "3", "1"}));
  s = SenderWith(3);
  DropSenderFrame(s, {1, 0}, {1, 2}, true);  // Ctrl: a copy, the source stays
  EXPECT_EQ(Requests(s.SendFrames), (std::vector<std::string>{"1", "2", "1", "3"}));

  s = SenderWith(1);
  EXPECT_EQ(DropSenderFrame(s, {0, 1}, {3, 0}, false), (TSenderFramePlace{3, 0}));  // Connect 2 onto the Break node
  EXPECT_EQ(Requests(s.BreakFrames), (std::vector<std::string>{"c2"}));
  EXPECT_EQ(Requests(s.ConnectFrames), (std::vector<std::string>{"c1"}));
  s = SenderWith(1);
  DropSenderFrame(s, {0, 1}, {3, 0}, true);  // with Ctrl Connect keeps it
  EXPECT_EQ(Requests(s.BreakFrames), (std::vector<std::string>{"c2"}));
  EXPECT_EQ(Requests(s.ConnectFrames), (std::vector<std::string>{"c1", "c2"}));
  // A source index with no frame gives the source place back unchanged.
  EXPECT_EQ(DropSenderFrame(s, {0, 5}, {3, 0}, false), (TSenderFramePlace{0, 5}));  // nothing there
}

TEST(SenderFramesTree, AddAndDelete) {
  TOkvSender s;
  EXPECT_EQ(AddSenderFrame(s, 3, 0), 0);  // on an empty section's node: its first frame
  EXPECT_EQ(s.BreakFrames.at(0).BreakFrame, 0xC0);
  EXPECT_EQ(s.BreakFrames.at(0), NewSenderFrame());
  s = SenderWith(3);
  EXPECT_EQ(AddSenderFrame(s, 1, 1), 1);  // before the focused frame
  // A new frame has an empty Request, so "" marks where it went in.
  EXPECT_EQ(Requests(s.SendFrames), (std::vector<std::string>{"1", "", "2", "3"}));
  EXPECT_EQ(AddSenderFrame(s, 4, 0), -1);
  EXPECT_EQ(DeleteSenderFrame(s, 1, 1), 1);   // the next frame is selected
  EXPECT_EQ(DeleteSenderFrame(s, 1, 2), 1);   // the last: the previous one
  EXPECT_EQ(Requests(s.SendFrames), (std::vector<std::string>{"1", "2"}));
  // -1 stands both for a frame or section that is not there and, as below, for a section with
  // nothing left to select.
  EXPECT_EQ(DeleteSenderFrame(s, 1, 5), -1);
  DeleteSenderFrame(s, 1, 0);
  EXPECT_EQ(DeleteSenderFrame(s, 1, 0), -1);  // the section is empty now
  EXPECT_EQ(GetSectionFrames(s, 4), nullptr);
}

TEST(SenderFramesTree, CycleMarks) {
  TOkvSender s = SenderWith(5);
  // These fields hold 40 hex plus the index of a Send frame: the cycle begins at index 1 and has
  // its last frame at index 3, and index 2 is the data frame. Index 0 lies before the cycle and
  // index 4 after it.
  s.CircleFirst = 0x41;
  s.CircleLast = 0x43;
  s.DataFrame = 0x42;
  EXPECT_FALSE(SenderFrameMark(s, 1, 0).InCycle);
  EXPECT_TRUE(SenderFrameMark(s, 1, 1).InCycle);
  EXPECT_TRUE(SenderFrameMark(s, 1, 2).DataFrame);
  EXPECT_FALSE(SenderFrameMark(s, 1, 3).DataFrame);
  EXPECT_FALSE(SenderFrameMark(s, 1, 4).InCycle);
  EXPECT_FALSE(SenderFrameMark(s, 0, 2).InCycle);  // only Send frames
}
