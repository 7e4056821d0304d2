// The sender ids of one link: which ids the rotation passes by, and when an
// id whose replies were owed comes back, on a clock the test moves.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "link/sender_ids.h"

namespace {

using namespace std::chrono_literals;

// A reply as a frame carries it: status 0, then data, Length bytes in all.
std::string Reply(int Length) { return std::string(1, '\0') + std::string(static_cast<size_t>(Length - 1), 'x'); }
// A reply that fits any frame: a refusal (status 1).
const std::string kAny = "\x01";
// A write's answer: its status alone.
constexpr int kStatusOnly = 1;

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
  t.ids.Seen(1, t.Controller(), kAny);
  EXPECT_FALSE(t.ids.Free(1)) << "a frame counts for the object whose request it answers";
  t.ids.Seen(1, t.Updater(), kAny);
  EXPECT_TRUE(t.ids.Free(1));
  t.ids.SetCurrent(0);
  EXPECT_EQ(t.ids.Advance(0, 5), 1);
  // With every id held the rotation moves on all the same; the caller waits first.
  for (int id : {0, 1, 3, 4}) t.ids.Sent(id, t.Controller(), 1, 1000);
  EXPECT_FALSE(t.ids.AnyFree(0, 5));
  EXPECT_EQ(t.ids.Advance(0, 5), 2);
  t.ids.Seen(2, t.Updater(), kAny);
  EXPECT_TRUE(t.ids.AnyFree(0, 5));
}

TEST(SenderIds, AnIdOwesEveryFrameOfEveryAttempt) {
  TIds t;
  // A batch of three commands, sent twice under one id: six frames.
  t.ids.Sent(0, t.Controller(), 3, 1000);
  t.ids.Sent(0, t.Controller(), 3, 1000);
  t.ids.Ended(0, t.Controller());
  for (int k = 0; k < 5; ++k) {
    t.ids.Seen(0, t.Controller(), kAny);
    EXPECT_FALSE(t.ids.Free(0)) << k;
    EXPECT_TRUE(t.ids.Owes(t.Controller()));
  }
  t.ids.Seen(0, t.Controller(), kAny);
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
  t.ids.Seen(2, t.Controller(), kAny);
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
    t.ids.Seen(0, t.Controller(), kAny);
    EXPECT_EQ(t.ids.LastReplyAfterMs(), 300) << k;
  }
}

// What a link owes is given up on proof only, never on a quiet, however
// long, and however fast the link answered before: its answer, an answer to
// a later frame, a reset, or the end of the exchange that carried it.
TEST(SenderIds, AnAnswerNeverComingIsGivenUpOnlyOnProof) {
  TIds t;
  t.ids.Sent(1, t.Controller(), 1, 1000);
  t.ids.Ended(1, t.Controller());
  t.now += 1h;
  EXPECT_FALSE(t.ids.Free(1)) << "nothing has answered it";
  t.ids.Reset();
  EXPECT_TRUE(t.ids.Free(1)) << "a reset link answers nothing sent before";

  // A link that answered at once, then turns slow.
  t.ids.Sent(2, t.Controller(), 1, 100);
  EXPECT_EQ(t.ids.Seen(2, t.Controller(), kAny), 0);
  t.ids.Ended(2, t.Controller());
  t.ids.Sent(3, t.Controller(), 1, 100);
  t.ids.Ended(3, t.Controller());
  t.now += 1h;
  EXPECT_FALSE(t.ids.Free(3)) << "no quiet is proof";
  EXPECT_TRUE(t.ids.Owes(t.Controller()));
  t.now += 10500ms;
  EXPECT_EQ(t.ids.Seen(3, t.Controller(), kAny), 3600000 + 10500) << "timed from its own frame";
  EXPECT_TRUE(t.ids.Free(3));

  // An object that leaves the link leaves what it is owed owed.
  t.ids.Sent(4, t.Updater(), 1, 100);
  t.ids.Forget(t.Updater());
  EXPECT_EQ(t.ids.Seen(4, t.Updater(), kAny), -1);
  t.now += 1h;
  EXPECT_FALSE(t.ids.Free(4));
  // An exchange that runs inside its send has ended: nothing more comes.
  t.ids.GiveUpOwed();
  EXPECT_TRUE(t.ids.Free(4));
  EXPECT_TRUE(t.ids.Answered()) << "what the link showed stays";
}

// When every id is owed on a link that keeps order, a probe goes out under
// an id whose owed frames' answers have known lengths, with a length of its
// own: an answer of an owed length is the owed frame's, the probe's answer
// gives up everything sent before it, and a refusal, which any frame may
// get, is the oldest frame's.
TEST(SenderIds, AProbesAnswerGivesUpEverythingSentBeforeIt) {
  TIds t;
  EXPECT_EQ(t.ids.Width(0, 5), 5);
  t.ids.Sent(0, t.Controller(), 2, 100);  // a batch: any length
  for (int id = 1; id < 5; ++id) t.ids.Sent(id, t.Controller(), 1, 100, 66);
  for (int id = 0; id < 5; ++id) t.ids.Ended(id, t.Controller());
  std::vector<int> lengths;
  EXPECT_EQ(t.ids.ProbeId(0, 5, t.Controller(), {1}, lengths), 2) << "not under the request's own id 1";
  EXPECT_EQ(lengths, std::vector<int>{66});
  t.ids.Sent(2, t.Controller(), 1, 100, 7, true);
  t.ids.Ended(2, t.Controller());
  EXPECT_EQ(t.ids.ProbeId(0, 5, t.Controller(), {}, lengths), -1) << "one probe at a time";
  t.now += 100ms;
  EXPECT_EQ(t.ids.ProbeId(0, 5, t.Controller(), {1}, lengths), 2) << "a lost probe is followed by another";
  EXPECT_EQ(lengths, (std::vector<int>{66, 7}));
  t.now -= 100ms;

  t.ids.Seen(2, t.Controller(), Reply(66));
  EXPECT_FALSE(t.ids.Free(2)) << "a reply of the owed length is the owed frame's, not the probe's";
  EXPECT_TRUE(t.ids.Free(1)) << "sent before the frame answered";
  EXPECT_FALSE(t.ids.Free(3)) << "sent after it";
  t.now += 10ms;
  EXPECT_EQ(t.ids.Seen(2, t.Controller(), Reply(7)), 10);
  for (int id = 0; id < 5; ++id) EXPECT_TRUE(t.ids.Free(id)) << id;
  EXPECT_FALSE(t.ids.Owes(t.Controller()));

  // A refusal may answer any frame: it is the oldest frame's.
  t.ids.Sent(3, t.Controller(), 1, 100, 66);
  t.ids.Sent(3, t.Controller(), 1, 100, 7, true);
  t.ids.Ended(3, t.Controller());
  t.ids.Seen(3, t.Controller(), kAny);
  EXPECT_FALSE(t.ids.Free(3));
  t.ids.Seen(3, t.Controller(), Reply(7));
  EXPECT_TRUE(t.ids.Free(3));

  // Frames whose answers may have any length under every id of the
  // rotation: the probe goes under an id outside it that owes nothing.
  for (int id = 0; id < 5; ++id) t.ids.Sent(id, t.Controller(), 1, 100);
  for (int id = 0; id < 5; ++id) t.ids.Ended(id, t.Controller());
  t.now += 1s;
  EXPECT_EQ(t.ids.ProbeId(0, 5, t.Controller(), {}, lengths), 5);
  EXPECT_TRUE(lengths.empty());
  t.ids.Sent(5, t.Controller(), 1, 100, 7, true);
  t.ids.Ended(5, t.Controller());
  t.ids.Seen(5, t.Controller(), Reply(7));
  for (int id = 0; id < 6; ++id) EXPECT_TRUE(t.ids.Free(id)) << id;

  // Over datagrams no probe proves anything.
  t.ids.SetInOrder(false);
  for (int id = 0; id < 256; ++id) t.ids.Sent(id, t.Controller(), 1, 100, 66);
  EXPECT_EQ(t.ids.ProbeId(0, 5, t.Controller(), {}, lengths), -1);
}

// Datagrams may come in any order and twice: an answer to a later frame
// proves nothing of the frames before it, and the rotation spans the byte
// the controller echoes. One lifetime serves both ways: until it has passed
// since the last frame of a form under an id, a request under that id asks
// for an answer of another form (the first of its forms it can have), and
// one that has no other waits; once it has passed, what was owed is given up.
TEST(SenderIds, OverDatagramsOneLifetimeHoldsEachFormOfAnIdAndThenGivesItUp) {
  TIds t;
  t.ids.SetInOrder(false);
  EXPECT_EQ(t.ids.Width(0, 5), 256);
  EXPECT_EQ(t.ids.Width(10, 5), 246);
  const std::vector<int> read18 = {18, 19, 20}, version = {7};
  t.ids.Sent(0, t.Controller(), 1, 1000, 18);
  t.ids.Ended(0, t.Controller());
  t.now += 10ms;
  t.ids.Sent(1, t.Controller(), 1, 1000, 18);
  t.ids.Seen(1, t.Controller(), Reply(18));
  t.ids.Ended(1, t.Controller());
  EXPECT_TRUE(t.ids.Owes(t.Controller())) << "a later answer proves nothing";
  EXPECT_EQ(t.ids.FormFor(0, read18), 1) << "its answer may still come";
  EXPECT_EQ(t.ids.FormFor(1, read18), 1) << "a copy of its answer may still come";
  EXPECT_EQ(t.ids.FormFor(1, version), 0) << "no answer of another form is on its way";
  EXPECT_FALSE(t.ids.Free(1)) << "a request of any form waits";
  EXPECT_EQ(t.ids.Seen(1, t.Controller(), Reply(18)), -1) << "a copy answers nothing";
  t.ids.Seen(1, t.Controller(), kAny);  // a copy of a refusal fits every form
  EXPECT_EQ(t.ids.FormFor(1, version), -1);

  const auto answered = [&](int from, int to) {
    for (int id = from; id < to; ++id) {
      t.ids.Sent(id, t.Controller(), 1, 1000, 18);
      t.ids.Seen(id, t.Controller(), Reply(18));
      t.ids.Ended(id, t.Controller());
    }
  };
  // 0 owes answers of length 18, 1 any answer (the refusal's copy), the rest is clean.
  t.ids.SetCurrent(255);
  EXPECT_EQ(t.ids.Advance(0, 5, version), 0) << "an id that owes answers of other forms before a clean one";
  EXPECT_EQ(t.ids.Advance(0, 5, read18), 2) << "a clean id where the request goes as it is";
  // A request of known forms leaves a quarter of the ids clean, up to kCleanReserve.
  answered(2, 256 - TSenderIds::kCleanReserve);
  t.ids.SetCurrent(255);
  EXPECT_EQ(t.ids.Advance(0, 5, read18), 0) << "else one where it asks for another form";
  EXPECT_EQ(t.ids.Advance(0, 5, version), 2);
  EXPECT_EQ(t.ids.Advance(0, 5), 256 - TSenderIds::kCleanReserve) << "an answer of any form under a clean id";
  EXPECT_EQ(t.ids.MsUntilFree(0, 5), 0);
  answered(256 - TSenderIds::kCleanReserve, 256);
  t.ids.SetCurrent(255);
  EXPECT_EQ(t.ids.Advance(0, 5, read18), 0);
  EXPECT_FALSE(t.ids.AnyFree(0, 5, {18})) << "a form every id may still bring waits";
  EXPECT_EQ(t.ids.MsUntilFree(0, 5, {18}), 60000) << "until ids come back for it, past those that fill the clean reserve";

  t.now += TSenderIds::kDatagramLifetime - 20ms;
  EXPECT_FALSE(t.ids.Free(0, {18}));
  EXPECT_TRUE(t.ids.Owes(t.Controller()));
  t.now += 10ms;
  EXPECT_TRUE(t.ids.Free(0, {18})) << "a lifetime after its frame went out, its answer will not come";
  EXPECT_FALSE(t.ids.Owes(t.Controller()));
  EXPECT_FALSE(t.ids.OwesAnything());
  EXPECT_FALSE(t.ids.Free(1)) << "a lifetime after the last copy";
  t.now += 10ms;
  EXPECT_TRUE(t.ids.Free(1));
  EXPECT_TRUE(t.ids.Free(2, {18}));
}

// A path keeps to the lifetime only roughly: an id whose form has only just
// come back is passed by while another id takes the request as well, and
// taken again once the margin beyond the lifetime is over too.
TEST(SenderIds, OverDatagramsAnIdJustBackForAFormIsTakenAfterTheOthers) {
  TIds t;
  t.ids.SetInOrder(false);
  const std::vector<int> version = {7};
  t.ids.Sent(0, t.Controller(), 1, 1000, 7);
  t.ids.Seen(0, t.Controller(), Reply(7));
  t.ids.Ended(0, t.Controller());
  t.now += TSenderIds::kDatagramLifetime;
  ASSERT_TRUE(t.ids.Free(0, version));
  t.ids.SetCurrent(255);
  EXPECT_EQ(t.ids.Advance(0, 5, version), 1);
  t.now += TSenderIds::kReuseMargin;
  t.ids.SetCurrent(255);
  EXPECT_EQ(t.ids.Advance(0, 5, version), 0);
}

// Requests of one known form back to back over datagrams (writes, whose
// answer is their status alone), each answered at once, the link's clock
// moved by the time each takes and by every wait the ids ask for: no id is
// ever taken again for that form within a lifetime, yet no wait between two
// requests is longer than the pace, and a request whose answer may have any
// form always finds a clean id at once.
struct TPaceRow {
  const char* Name;
  std::chrono::milliseconds Each;  // what one request takes
  int Reads;                       // requests of other forms (reads) before them
};

void PrintTo(const TPaceRow& Row, std::ostream* Out) { *Out << Row.Name; }

class SenderIdsPace : public ::testing::TestWithParam<TPaceRow> {};

TEST_P(SenderIdsPace, AFormRunningShortIsSpentAtAPaceNeverReusedWithinALifetime) {
  const TPaceRow row = GetParam();
  TIds t;
  t.ids.SetInOrder(false);
  const auto request = [&](const std::vector<int>& forms, int length) {
    const int id = t.ids.Advance(0, 5, forms);
    t.ids.Sent(id, t.Controller(), 1, 1000, length);
    t.ids.Seen(id, t.Controller(), Reply(length));
    t.ids.Ended(id, t.Controller());
    return id;
  };
  for (int k = 0; k < row.Reads; ++k) {
    ASSERT_TRUE(t.ids.AnyFree(0, 5, {250, 251, 252}));
    request({250, 251, 252}, 250);
    t.now += row.Each;
  }
  std::map<int, TSenderIds::Clock::time_point> lastWrite;
  std::chrono::milliseconds longest{0};
  for (int k = 0; k < 800; ++k) {
    const int wait = t.ids.MsUntilFree(0, 5, {kStatusOnly});
    ASSERT_GE(wait, 0);
    t.now += std::chrono::milliseconds(wait);
    longest = std::max(longest, std::chrono::milliseconds(wait));
    ASSERT_TRUE(t.ids.AnyFree(0, 5, {kStatusOnly})) << "the wait said is enough, at write " << k;
    ASSERT_EQ(t.ids.MsUntilFree(0, 5), 0) << "an answer of any form is never kept waiting, at write " << k;
    const int id = request({kStatusOnly}, kStatusOnly);
    const auto last = lastWrite.find(id);
    if (last != lastWrite.end())
      ASSERT_GE(t.now - last->second, TSenderIds::kDatagramLifetime) << "id " << id << " again at write " << k;
    lastWrite[id] = t.now;
    t.now += row.Each;
  }
  EXPECT_LE(longest, std::chrono::milliseconds(TSenderIds::kPaceStep));
}

INSTANTIATE_TEST_SUITE_P(Writes, SenderIdsPace,
                         ::testing::Values(TPaceRow{"Fast", 5ms, 0}, TPaceRow{"FastAfterReads", 5ms, 300},
                                           TPaceRow{"Slow", 300ms, 0}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
