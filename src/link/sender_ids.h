#pragma once
// The sender ids of one link: every object that sends requests over the link
// (the controller, the firmware updater, the coprocessor programmer, a transit
// exchange through the controller) draws its ids from this one rotation, so
// two requests never share an id while the replies of either may still come.
//
// A controller echoes a request's id in its reply, and there are few ids (as a
// rule five), so a reply that comes after its request ended would pass for
// the reply to the next request of the same id. An id therefore stays out of
// the rotation while a request holds it and, after the request ended, while
// frames bearing it are still owed: each frame that goes out is owed the
// frames its controller answers it with, and each of them that arrives, taken
// as the reply or dropped as a late one, pays one off.
//
// What is owed is given up only on grounds, never on a guess that a slow path
// can exceed:
// - its answer came;
// - on a link that keeps the order of its bytes (a serial line, a TCP
//   connection) an answer to a frame sent after it came: a controller answers
//   its requests one after another, in the order they came, so an answer it
//   did not give before that one will not come any more. Datagrams may come
//   in any order, and over them a later answer proves nothing;
// - the link was reset (a new connection, a port opened again with its input
//   discarded);
// - the link, having shown how late it answers, has been quiet for longer
//   than that (kQuietWaits in sender_ids.cpp says how long). A link that has
//   answered nothing since it was opened has shown nothing: what it owes
//   waits for the answer or the reset, however long, and a request that
//   finds no id waits for one within its own time-out.
//
// Thread-safe: requests are framed in the waiting thread, frames are seen in
// the port's reader thread. The object never calls out while it holds its lock.
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <mutex>

class TSenderIds {
 public:
  using Clock = std::chrono::steady_clock;

  explicit TSenderIds(std::function<Clock::time_point()> Now = {});
  TSenderIds(const TSenderIds&) = delete;
  TSenderIds& operator=(const TSenderIds&) = delete;

  // The id the rotation stands at: the one last taken (-1: it starts again).
  int Current() const;
  void SetCurrent(int Id);
  // Moves the rotation to the next id of [First, First + Count) that may go
  // out now and returns it; when none may, to the next one all the same (the
  // caller waits for AnyFree first). Count must be above 0.
  int Advance(int First, int Count);
  // Whether a new request may go out under Id now.
  bool Free(int Id) const;
  // Whether any id of [First, First + Count) may.
  bool AnyFree(int First, int Count) const;

  // A frame of Owner's request goes out under Id (before it is written): its
  // controller may answer it with Replies frames within WaitMs, and the id is
  // held until Ended.
  void Sent(int Id, const void* Owner, int Replies, int WaitMs);
  // A frame bearing Id came, in the framing and from the controller of Owner:
  // how long after the frame it answers it came, in ms (for a batch, after
  // the batch's frame before it); -1 when nothing was owed to Id.
  int Seen(int Id, const void* Owner);
  // Owner's request under Id ended, answered or not.
  void Ended(int Id, const void* Owner);
  // Owner leaves the link: its requests end, and whatever they are still
  // owed waits for the link to fall quiet.
  void Forget(const void* Owner);

  // Whether frames of an ended request of Owner's may still come.
  bool Owes(const void* Owner) const;
  // Whether answers keep the order of their requests on this link (true
  // unless the port says otherwise: datagrams do not).
  void SetInOrder(bool Value);
  // The link was reset: nothing sent before can be answered on it any more.
  void Reset();
  // For a link whose every exchange ends within its send (a transit through
  // the controller): the quiet counts before any answer came too.
  void SetQuietBeforeAnswers(bool Value);
  // Whether any answer came since the link was opened.
  bool Answered() const;
  // How long after its request (or the frame of that request before it) the
  // last frame counted came, in ms (0: none yet).
  int LastReplyAfterMs() const;

 private:
  // What one frame that went out is still owed.
  struct TOwed {
    Clock::time_point Sent;
    int Frames = 0;
    // The send, then each frame of it that came: a batch answers frame by
    // frame, and each frame's delay runs from the one before it.
    Clock::time_point From;
  };
  struct TEntry {
    const void* Owner = nullptr;
    bool InFlight = false;
    int WaitMs = 0;
    Clock::time_point LastSent{};
    std::deque<TOwed> Owed;  // oldest first, as the controller answers them
  };
  bool FreeLocked(int Id, Clock::time_point Now) const;
  bool OwedLocked(const TEntry& Entry, Clock::time_point Now) const;

  std::function<Clock::time_point()> now_;
  mutable std::mutex mutex_;
  std::map<int, TEntry> entries_;
  int current_ = 0;
  Clock::time_point lastFrame_{};
  int lastReplyAfterMs_ = 0;
  // Since the last reset: whether any answer came, and the latest one came.
  bool answered_ = false;
  int longestReplyAfterMs_ = 0;
  bool inOrder_ = true;
  bool quietBeforeAnswers_ = false;
};
