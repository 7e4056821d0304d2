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
// What is owed is given up only on proof, never on a quiet, however long: a
// path that was fast so far can turn slow at any moment.
// - its answer came;
// - on a link that keeps the order of its bytes (a serial line, a TCP
//   connection) an answer to a frame sent after it came: a controller answers
//   its requests one after another, in the order they came, so an answer it
//   did not give before that one will not come any more. When every id is
//   owed, a frame whose answer none of the owed frames can give (a reply of
//   another length) measures the link: its answer, once it comes, is that
//   proof (ProbeId);
// - the link was reset (a new connection, a port opened again with its input
//   discarded), or the exchange that carried the frames ended (GiveUpOwed).
// Datagrams come late, out of order and twice: over them a later answer
// proves nothing, and an answer already taken proves nothing of its copies.
// There the rotation spans the whole byte the controller echoes, and one
// datagram lifetime (kDatagramLifetime) serves both ways: an exchange (a
// request, its answers and their copies) is over that long after its
// request went out, so what is owed under an id is given up then; and until
// then, an answer or a copy of one could pass for a new answer under the id. A request reuses an id within
// that time therefore only where no frame that may still come has the form
// of its answer: its length, or a mark the controller class reads from a
// reply (a batch's sequence). A read can ask for another length and drop
// the bytes it did not want (Forms lists what the request may ask for, in
// order of preference); a command whose answer has one form (a write's,
// its status alone, shorter than any read's) needs an id none of whose
// frames on the way has it. A refusal carries no data and fits every form:
// a copy of one fails the request it is taken by, never ends it well.
// So that no request meets a silent minute there:
// - a request of known forms goes under an id that already owes answers of
//   other forms before it takes a clean one, and leaves kCleanReserve ids
//   clean for a request whose answer may have any form;
// - the ids a form may still take are spent at a pace (kPaceStep at most
//   between two requests) that lasts until the first of them comes back,
//   rather than all at once and then nothing for a lifetime. An id comes
//   back for a form one lifetime after its last frame of that form, so its
//   plain form is reused as late as the pace allows, never sooner.
//
// Thread-safe: requests are framed in the waiting thread, frames are seen in
// the port's reader thread. The object never calls out while it holds its lock.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string_view>
#include <vector>

class TSenderIds {
 public:
  using Clock = std::chrono::steady_clock;
  // A frame whose answer may be of any form (a refusal fits every frame).
  static constexpr int kAnyLength = -1;
  // The ids a controller echoes: one byte.
  static constexpr int kIdRange = 256;
  // The longest a request, its answers and their copies live on a datagram
  // path. A GPRS path holds datagrams for tens of seconds while its radio
  // side retransmits and its cell is lost; a minute covers that, and is half
  // the lifetime TCP assumes of any segment on the Internet (two minutes).
  static constexpr std::chrono::seconds kDatagramLifetime{60};
  // Forms below it are lengths; from it on, marks a controller class reads
  // from a reply.
  static constexpr int kMarkBase = 0x10000;
  // Over datagrams: the longest a request of a known form waits for an id
  // while ids of its form are coming back, and the ids kept clean for a
  // request whose answer may have any form. A user's sequence sends about
  // ten such in a minute; every id kept beyond that is one a full write
  // right after a read lacks before its pace begins (the pace keeps about a
  // lifetime's worth of steps in hand).
  static constexpr std::chrono::seconds kPaceStep{2};
  static constexpr int kCleanReserve = 32;
  // A path keeps to the lifetime only roughly: where another id can be had
  // as well, an id whose form came back is reused only this long after the
  // lifetime ended.
  static constexpr std::chrono::seconds kReuseMargin{10};

  explicit TSenderIds(std::function<Clock::time_point()> Now = {});
  TSenderIds(const TSenderIds&) = delete;
  TSenderIds& operator=(const TSenderIds&) = delete;
  // The clock every hold and lateness is measured on (tests move their own).
  void SetClock(std::function<Clock::time_point()> Now);

  // The id the rotation stands at: the one last taken (-1: it starts again).
  int Current() const;
  void SetCurrent(int Id);
  // How many ids a rotation of Count ids from First spans on this link:
  // Count where answers keep their order, the rest of the byte over datagrams.
  int Width(int First, int Count) const;
  // Moves the rotation to the next id of [First, First + Width) under which
  // a request whose answer takes one of Forms (the first preferred; empty:
  // any form) may go out now, and returns it; when none may, to the next one
  // all the same (the caller waits for AnyFree first). Over datagrams such
  // a request leaves kCleanReserve ids clean while it can, for one whose
  // answer may have any form. Count must be above 0.
  int Advance(int First, int Count, const std::vector<int>& Forms = {});
  // Whether such a request may go out under Id now.
  bool Free(int Id, const std::vector<int>& Forms = {}) const;
  // Whether it may under any id of [First, First + Width) now (over
  // datagrams: at the pace that keeps such requests going).
  bool AnyFree(int First, int Count, const std::vector<int>& Forms = {}) const;
  // How long until it may, in ms, at most: 0 now; -1 when only an answer
  // can tell (a link that keeps order waits for one, or for a probe's).
  int MsUntilFree(int First, int Count, const std::vector<int>& Forms = {}) const;
  // Whether answers keep the order of their requests on this link.
  bool InOrder() const;
  // Which of Forms a request under Id may ask for now (its index), -1: none.
  int FormFor(int Id, const std::vector<int>& Forms) const;
  // Whether Reply (status and data bytes) that carries Mark may be the
  // answer to a frame whose answer takes Form. A refusal (a status other
  // than 0) carries no data and fits every form.
  static bool Fits(int Form, std::string_view Reply, int Mark);

  // A frame of Owner's request goes out under Id (before it is written): its
  // controller may answer it with Replies frames within WaitMs, each of Form
  // (its length in bytes, status and data, or a mark) when it carries the
  // frame out, and the id is held until Ended. A probe (ProbeId) is marked.
  void Sent(int Id, const void* Owner, int Replies, int WaitMs, int Form = kAnyLength, bool Probe = false);
  // A frame bearing Id came, in the framing and from the controller of Owner,
  // with Reply (its status and data bytes) and the Mark its controller class
  // reads from it (kAnyLength: none): how long after the frame it answers it
  // came, in ms (for a batch, after the batch's frame before it); -1 when it
  // answers nothing owed to Owner under Id.
  int Seen(int Id, const void* Owner, std::string_view Reply, int Mark = kAnyLength);
  // Owner's request under Id ended, answered or not.
  void Ended(int Id, const void* Owner);
  // Owner leaves the link: its requests end; whatever they are still owed
  // stays owed until a proof gives it up.
  void Forget(const void* Owner);

  // Whether frames of an ended request of Owner's may still come.
  bool Owes(const void* Owner) const;
  // Whether anything is still owed to Owner's frames under Ids.
  bool Owes(const void* Owner, const std::vector<int>& Ids) const;
  // Whether anything is still owed to anyone's frames on the link.
  bool OwesAnything() const;
  // Sets whether answers keep the order of their requests on this link (true
  // unless the port says otherwise: datagrams do not).
  void SetInOrder(bool Value);
  // The link was reset: nothing sent before can be answered on it any more.
  void Reset();
  // Nothing sent so far can be answered any more (a link whose every exchange
  // runs inside its send: the exchange ended). What the link showed stays.
  void GiveUpOwed();
  // Whether any answer came since the link was opened.
  bool Answered() const;
  // How long after its request (or the frame of that request before it) the
  // last frame counted came, in ms (0: none yet).
  int LastReplyAfterMs() const;
  // How long ago the last frame counted came, in ms (-1: none since the reset).
  int MsSinceLastAnswer() const;

  // When no id of [First, First + Width) is free on a link that keeps order:
  // an id under which Owner may send a probe, a frame whose answer is none of
  // the owed frames' there, and in Lengths the reply lengths owed under it
  // (the probe's answer must be of another length). The rotation's ids come
  // first, then the rest of the byte: whatever the owed frames were, an id
  // outside the rotation that owes nothing takes a probe of any kind. -1
  // when no probe can tell: an id is free, the link does not keep order, a
  // probe of Owner's may still be answered in the time the link takes (its
  // wait, or twice the latest delay shown: a lost probe is measured again by
  // another, and never given up), or under every id not in Exclude (nor in
  // flight) a frame is owed whose answer's length is not known.
  int ProbeId(int First, int Count, const void* Owner, const std::vector<int>& Exclude,
              std::vector<int>& Lengths) const;

 private:
  // What one frame that went out is still owed.
  struct TOwed {
    uint64_t Order = 0;  // the order frames went out in
    int Frames = 0;
    // The send, then each frame of it that came: a batch answers frame by
    // frame, and each frame's delay runs from the one before it.
    Clock::time_point From;
    int Form = kAnyLength;
    const void* Owner = nullptr;
    bool Probe = false;
    Clock::time_point Sent;
    int WaitMs = 0;
  };
  struct TEntry {
    const void* Owner = nullptr;  // whose request holds it or last held it
    bool InFlight = false;
    std::deque<TOwed> Owed;  // oldest first, as the controller answers them
    // Over datagrams: by form, the last request sent under the id whose
    // exchange may bring a frame of it (the request expecting it, or the
    // last request under the id before a frame of it came: a copy, a
    // stranger).
    std::map<int, Clock::time_point> Recent;
    // When the last request went out under the id.
    bool Sent = false;
    Clock::time_point LastSent{};
  };
  // Whether a frame of the owed ones may still come: over datagrams, only
  // within the lifetime.
  bool LiveLocked(const TOwed& Frame, Clock::time_point Now) const;
  // Over datagrams, what has outlived the lifetime will not come.
  void ExpireLocked(Clock::time_point Now);
  // The index in Forms of the first form a request under Id may ask for, -1: none.
  int FormLocked(int Id, const std::vector<int>& Forms, Clock::time_point Now) const;
  // Over datagrams: whether nothing may still come under Id.
  bool CleanLocked(int Id, Clock::time_point Now) const;
  // Over datagrams: whether the form a request of Forms would take under Id
  // has been out of use for the lifetime and the margin beyond it.
  bool AgedLocked(int Id, const std::vector<int>& Forms, Clock::time_point Now) const;
  // Over datagrams: when a request of Forms may first go under Id by the
  // lifetime alone (max(): in flight).
  Clock::time_point UsableFromLocked(int Id, const std::vector<int>& Forms, Clock::time_point Now) const;
  // Over datagrams: the ids of [First, First + Width) such a request may take
  // now, and when each of the others comes back for it (sorted); ids kept
  // clean for an answer of any form are neither.
  void PoolLocked(int First, int Width, const std::vector<int>& Forms, Clock::time_point Now, std::vector<int>& Usable,
                  std::vector<Clock::time_point>& Back) const;
  // Over datagrams: how long such a request waits for its pace (0: none).
  Clock::duration PaceWaitLocked(int First, int Width, const std::vector<int>& Forms, Clock::time_point Now) const;
  bool AnyFreeLocked(int First, int Width, const std::vector<int>& Forms, Clock::time_point Now) const;
  int WidthLocked(int First, int Count) const;

  std::function<Clock::time_point()> now_;
  mutable std::mutex mutex_;
  std::map<int, TEntry> entries_;
  int current_ = 0;
  uint64_t order_ = 0;
  int lastReplyAfterMs_ = 0;
  Clock::time_point lastAnswer_{};
  // Since the last reset: whether any answer came, and the latest one came.
  bool answered_ = false;
  int longestReplyAfterMs_ = 0;
  bool inOrder_ = true;
};
