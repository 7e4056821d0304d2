#include "link/sender_ids.h"

#include <algorithm>

namespace {

// Over datagrams, how long an id whose answer came is held after the last
// frame that bore it: this many times the longer of its request's wait and
// the latest answer the link has shown. A copy of an answer is taken to come
// within that time; nothing in the protocol tells a copy from a new answer
// of the same length.
constexpr int kCopyHoldTimes = 2;

int Ms(TSenderIds::Clock::duration d) {
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

// Whether Reply (status and data) may be the answer to a frame answered with
// Length bytes when carried out: a refusal (a status other than 0) carries
// no data and may answer any frame.
bool Fits(int Length, std::string_view Reply) {
  return Length == TSenderIds::kAnyLength || Reply.empty() || Reply[0] != '\0' ||
         static_cast<int>(Reply.size()) == Length;
}

}  // namespace

TSenderIds::TSenderIds(std::function<Clock::time_point()> Now)
    : now_(Now ? std::move(Now) : std::function<Clock::time_point()>([] { return Clock::now(); })) {}

int TSenderIds::Current() const {
  std::lock_guard lock(mutex_);
  return current_;
}

void TSenderIds::SetCurrent(int Id) {
  std::lock_guard lock(mutex_);
  current_ = Id;
}

int TSenderIds::WidthLocked(int First, int Count) const {
  if (inOrder_ || First < 0 || First >= kIdRange) return Count;
  return std::max(Count, kIdRange - First);
}

int TSenderIds::Width(int First, int Count) const {
  std::lock_guard lock(mutex_);
  return WidthLocked(First, Count);
}

bool TSenderIds::FreeLocked(int Id, Clock::time_point Now) const {
  const auto at = entries_.find(Id);
  if (at == entries_.end()) return true;
  const TEntry& entry = at->second;
  if (entry.InFlight || !entry.Owed.empty()) return false;
  if (inOrder_) return true;
  const int hold = kCopyHoldTimes * std::max(entry.WaitMs, longestReplyAfterMs_);
  return Ms(Now - entry.LastFrame) >= hold;
}

int TSenderIds::Advance(int First, int Count) {
  std::lock_guard lock(mutex_);
  const auto now = now_();
  const int width = WidthLocked(First, Count);
  const auto next = [&](int id) { return id < First || id >= First + width - 1 ? First : id + 1; };
  int id = current_;
  for (int k = 0; k < width; ++k) {
    id = next(id);
    if (FreeLocked(id, now)) {
      current_ = id;
      return id;
    }
  }
  current_ = next(current_);
  return current_;
}

bool TSenderIds::Free(int Id) const {
  std::lock_guard lock(mutex_);
  return FreeLocked(Id, now_());
}

bool TSenderIds::AnyFree(int First, int Count) const {
  std::lock_guard lock(mutex_);
  return AnyFreeLocked(First, WidthLocked(First, std::max(Count, 1)), now_());
}

bool TSenderIds::AnyFreeLocked(int First, int Width, Clock::time_point Now) const {
  for (int id = First; id < First + Width; ++id)
    if (FreeLocked(id, Now)) return true;
  return false;
}

void TSenderIds::Sent(int Id, const void* Owner, int Replies, int WaitMs, int ReplyLength, bool Probe) {
  std::lock_guard lock(mutex_);
  const auto now = now_();
  TEntry& entry = entries_[Id];
  entry.Owner = Owner;
  entry.InFlight = true;
  // What was owed under the id before stays owed: only a proof gives it up.
  if (Replies > 0) entry.Owed.push_back({++order_, Replies, now, ReplyLength, Owner, Probe, now, std::max(WaitMs, 0)});
  entry.WaitMs = std::max(WaitMs, 0);
  entry.LastFrame = now;
}

int TSenderIds::Seen(int Id, const void* Owner, std::string_view Reply) {
  std::lock_guard lock(mutex_);
  const auto at = entries_.find(Id);
  if (at == entries_.end() || Owner == nullptr) return -1;
  const auto now = now_();
  TEntry& entry = at->second;
  // A copy too: over datagrams the id is held after it.
  entry.LastFrame = now;
  // The oldest frame owed under the id that can be answered so: the
  // controller answers in the order frames came, and a reply of another
  // length is no answer to a frame before it (a probe's proof rests on
  // that). One that answers nothing owed (one sent twice, say) tells nothing.
  std::deque<TOwed>& owed = entry.Owed;
  auto answered = std::find_if(owed.begin(), owed.end(), [&](const TOwed& o) { return Fits(o.Length, Reply); });
  // A reply no owed frame can give is still one the controller sent under
  // the id: the oldest frame's, garbled. Never a probe's, which is known by
  // its form alone.
  if (answered == owed.end()) answered = std::find_if(owed.begin(), owed.end(), [](const TOwed& o) { return !o.Probe; });
  if (answered == owed.end() || answered->Owner != Owner) return -1;
  const uint64_t order = answered->Order;
  const int after = Ms(now - answered->From);
  answered->From = now;
  if (--answered->Frames <= 0) owed.erase(answered);
  lastAnswer_ = now;
  lastReplyAfterMs_ = after;
  longestReplyAfterMs_ = answered_ ? std::max(longestReplyAfterMs_, after) : after;
  answered_ = true;
  // In order, the frames sent before the one answered would have been
  // answered first: what they did not get, they never will.
  if (inOrder_)
    for (auto& [id, other] : entries_)
      while (!other.Owed.empty() && other.Owed.front().Order < order) other.Owed.pop_front();
  return after;
}

void TSenderIds::Ended(int Id, const void* Owner) {
  std::lock_guard lock(mutex_);
  const auto at = entries_.find(Id);
  if (at == entries_.end() || at->second.Owner != Owner) return;
  at->second.InFlight = false;
}

void TSenderIds::Forget(const void* Owner) {
  std::lock_guard lock(mutex_);
  for (auto& [id, entry] : entries_) {
    if (entry.Owner == Owner) {
      entry.InFlight = false;
      entry.Owner = nullptr;
    }
    // No one takes these answers now; they are still on their way.
    for (TOwed& frame : entry.Owed)
      if (frame.Owner == Owner) frame.Owner = nullptr;
  }
}

bool TSenderIds::Owes(const void* Owner) const {
  std::lock_guard lock(mutex_);
  for (const auto& [id, entry] : entries_) {
    if (entry.InFlight && entry.Owner == Owner) continue;
    for (const TOwed& frame : entry.Owed)
      if (frame.Owner == Owner) return true;
  }
  return false;
}

bool TSenderIds::Owes(const void* Owner, const std::vector<int>& Ids) const {
  std::lock_guard lock(mutex_);
  for (const int id : Ids) {
    const auto at = entries_.find(id);
    if (at == entries_.end()) continue;
    for (const TOwed& frame : at->second.Owed)
      if (frame.Owner == Owner) return true;
  }
  return false;
}

void TSenderIds::SetInOrder(bool Value) {
  std::lock_guard lock(mutex_);
  inOrder_ = Value;
}

void TSenderIds::Reset() {
  std::lock_guard lock(mutex_);
  for (auto& [id, entry] : entries_) entry.Owed.clear();
  answered_ = false;
  longestReplyAfterMs_ = 0;
  lastReplyAfterMs_ = 0;
  lastAnswer_ = {};
}

void TSenderIds::GiveUpOwed() {
  std::lock_guard lock(mutex_);
  for (auto& [id, entry] : entries_) entry.Owed.clear();
}

bool TSenderIds::Answered() const {
  std::lock_guard lock(mutex_);
  return answered_;
}

int TSenderIds::LastReplyAfterMs() const {
  std::lock_guard lock(mutex_);
  return lastReplyAfterMs_;
}

int TSenderIds::MsSinceLastAnswer() const {
  std::lock_guard lock(mutex_);
  return answered_ ? Ms(now_() - lastAnswer_) : -1;
}

int TSenderIds::ProbeId(int First, int Count, const void* Owner, const std::vector<int>& Exclude,
                        std::vector<int>& Lengths) const {
  std::lock_guard lock(mutex_);
  Lengths.clear();
  if (!inOrder_ || Owner == nullptr) return -1;
  const auto now = now_();
  const int width = WidthLocked(First, std::max(Count, 1));
  if (AnyFreeLocked(First, width, now)) return -1;
  for (const auto& [id, entry] : entries_)
    for (const TOwed& frame : entry.Owed)
      if (frame.Probe && frame.Owner == Owner &&
          Ms(now - frame.Sent) < std::max(frame.WaitMs, kCopyHoldTimes * longestReplyAfterMs_))
        return -1;
  for (int id = First; id < First + width; ++id) {
    if (std::find(Exclude.begin(), Exclude.end(), id) != Exclude.end()) continue;
    const auto at = entries_.find(id);
    if (at == entries_.end() || at->second.InFlight) continue;
    const std::deque<TOwed>& owed = at->second.Owed;
    if (std::any_of(owed.begin(), owed.end(), [](const TOwed& o) { return o.Length == kAnyLength; })) continue;
    for (const TOwed& frame : owed) Lengths.push_back(frame.Length);
    return id;
  }
  return -1;
}
