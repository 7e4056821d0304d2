// The sender ids of one link: which ids the rotation passes by, and when an
// id whose replies were owed comes back, on a clock the test moves.
#include <gtest/gtest.h>

#include <chrono>

#include "link/sender_ids.h"

namespace {

using namespace std::chrono_literals;

struct TIds {
  TSenderIds::Clock::time_point now = TSenderIds::Clock::time_point{} + 1h;
  TSenderIds ids{[this] { return now; }};
  const int controller = 0, updater = 0;  // two objects on the link
  const void* Controller() const { return &controller; }
  const void* Updater() const { return &updater; }
};

TEST(SenderIds, TheRotationPassesByIdsInFlightAndIdsStillOwed) {
  TIds t;
  EXPECT_EQ(t.ids.Advance(0, 5), 1);
  t.ids.Sent(1, t.Updater(), 1, 1000);  // in flight
  EXPECT_FALSE(t.ids.Free(1));
  EXPECT_EQ(t.ids.Advance(0, 5), 2);
  t.ids.Sent(2, t.Updater(), 1, 1000);
  t.ids.Ended(2, t.Updater());  // unanswered: its reply is owed
  t.ids.Ended(1, t.Updater());
  t.ids.SetCurrent(0);
  EXPECT_EQ(t.ids.Advance(0, 5), 3) << "1 and 2 owe their replies";
  t.ids.Seen(1, t.Controller());
  EXPECT_FALSE(t.ids.Free(1)) << "a frame counts for the object whose request it answers";
  t.ids.Seen(1, t.Updater());
  EXPECT_TRUE(t.ids.Free(1));
  t.ids.SetCurrent(0);
  EXPECT_EQ(t.ids.Advance(0, 5), 1);
  // With every id held the rotation moves on all the same; the caller waits first.
  for (int id : {0, 1, 3, 4}) t.ids.Sent(id, t.Controller(), 1, 1000);
  EXPECT_FALSE(t.ids.AnyFree(0, 5));
  EXPECT_EQ(t.ids.Advance(0, 5), 2);
  t.ids.Seen(2, t.Updater());
  EXPECT_TRUE(t.ids.AnyFree(0, 5));
}

TEST(SenderIds, AnIdOwesEveryFrameOfEveryAttempt) {
  TIds t;
  // A batch of three commands, sent twice under one id: six frames.
  t.ids.Sent(0, t.Controller(), 3, 1000);
  t.ids.Sent(0, t.Controller(), 3, 1000);
  t.ids.Ended(0, t.Controller());
  for (int k = 0; k < 5; ++k) {
    t.ids.Seen(0, t.Controller());
    EXPECT_FALSE(t.ids.Free(0)) << k;
    EXPECT_TRUE(t.ids.Owes(t.Controller()));
  }
  t.ids.Seen(0, t.Controller());
  EXPECT_TRUE(t.ids.Free(0));
  EXPECT_FALSE(t.ids.Owes(t.Controller()));
}

TEST(SenderIds, AnAnswerToALaterFrameGivesUpWhatEarlierOnesWereOwed) {
  // The controller answers in the order the frames came.
  TIds t;
  t.ids.Sent(1, t.Updater(), 1, 1000);
  t.ids.Ended(1, t.Updater());
  t.now += 10ms;
  t.ids.Sent(2, t.Controller(), 1, 1000);
  t.ids.Sent(3, t.Controller(), 2, 1000);  // a batch of two
  t.ids.Ended(3, t.Controller());
  EXPECT_FALSE(t.ids.Free(1));
  t.ids.Seen(2, t.Controller());
  EXPECT_TRUE(t.ids.Free(1)) << "its answer would have come before";
  EXPECT_FALSE(t.ids.Free(3)) << "sent no earlier than the frame answered";
  t.ids.Ended(2, t.Controller());
  EXPECT_TRUE(t.ids.Free(2));
}

// A batch is answered frame by frame: each frame's delay runs from the one
// before it, not from the batch's send (a long batched read is no slow link).
TEST(SenderIds, ABatchsFramesAreTimedFromTheFrameBefore) {
  TIds t;
  t.ids.Sent(0, t.Controller(), 3, 1000);
  for (int k = 0; k < 3; ++k) {
    t.now += 300ms;
    t.ids.Seen(0, t.Controller());
    EXPECT_EQ(t.ids.LastReplyAfterMs(), 300) << k;
  }
}

// What a link owes is given up on grounds only: a link that has answered
// nothing since it was opened owes until the answer comes or the link is
// reset, however long it stays quiet; one that has shown how late it answers
// gives up after a quiet longer than that.
TEST(SenderIds, AnAnswerNeverComingIsGivenUpOnlyOnGrounds) {
  TIds t;
  t.ids.Sent(1, t.Controller(), 1, 1000);
  t.ids.Ended(1, t.Controller());
  t.now += 1h;
  EXPECT_FALSE(t.ids.Free(1)) << "nothing has shown how late this link answers";
  EXPECT_FALSE(t.ids.Answered());
  t.ids.Reset();
  EXPECT_TRUE(t.ids.Free(1)) << "a reset link answers nothing sent before";

  // After a controller answered late: four waits and twice the latest
  // delay the link has shown, counted from the last frame that came.
  t.ids.Sent(2, t.Controller(), 1, 100);
  t.ids.Sent(3, t.Controller(), 1, 100);
  t.ids.Sent(0, t.Controller(), 1, 100);
  t.ids.Ended(2, t.Controller());
  t.ids.Ended(3, t.Controller());
  t.ids.Ended(0, t.Controller());
  t.now += 1500ms;
  EXPECT_EQ(t.ids.Seen(2, t.Controller()), 1500);
  t.now += 100ms;
  EXPECT_EQ(t.ids.Seen(3, t.Controller()), 1600);
  EXPECT_EQ(t.ids.LastReplyAfterMs(), 1600);
  t.now += 3199ms;
  EXPECT_FALSE(t.ids.Free(0));
  t.now += 1ms;
  EXPECT_TRUE(t.ids.Free(0));

  // An object that leaves the link leaves what it is owed to the quiet.
  t.ids.Sent(4, t.Updater(), 1, 100);
  t.ids.Forget(t.Updater());
  EXPECT_EQ(t.ids.Seen(4, t.Updater()), -1);
  EXPECT_FALSE(t.ids.Free(4));
  t.now += 3200ms;
  EXPECT_TRUE(t.ids.Free(4));
}

// Datagrams may come in any order: an answer to a later frame proves nothing
// of the frames before it.
TEST(SenderIds, OverDatagramsALaterAnswerGivesNothingUp) {
  TIds t;
  t.ids.SetInOrder(false);
  t.ids.Sent(0, t.Controller(), 1, 100);
  t.ids.Ended(0, t.Controller());
  t.now += 10ms;
  t.ids.Sent(1, t.Controller(), 1, 100);
  t.ids.Seen(1, t.Controller());
  t.ids.Ended(1, t.Controller());
  EXPECT_TRUE(t.ids.Free(1));
  EXPECT_FALSE(t.ids.Free(0)) << "its answer may still come";
  t.ids.Seen(0, t.Controller());
  EXPECT_TRUE(t.ids.Free(0));
}

}  // namespace
