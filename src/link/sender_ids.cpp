#include "link/sender_ids.h"

#include <algorithm>

namespace {

// When an answer still owed is given up on a link that has answered before:
// once nothing at all has come over it for four times as long as its request
// was given to answer, and for twice as long as the latest answer the link has
// shown since it was opened. The quiet is measured against what the link did,
// not guessed: a path slower than any answer it gave has not shown itself
// yet, and a link that gave none owes until its answer or a reset.
constexpr int kQuietWaits = 4;
constexpr int kQuietReplyDelays = 2;

int Ms(TSenderIds::Clock::duration d) {
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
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

bool TSenderIds::OwedLocked(const TEntry& Entry, Clock::time_point Now) const {
  if (Entry.Owed.empty()) return false;
  if (!answered_ && !quietBeforeAnswers_) return true;
  const Clock::time_point since = std::max(Entry.LastSent, lastFrame_);
  const int quiet = std::max(kQuietWaits * Entry.WaitMs, kQuietReplyDelays * longestReplyAfterMs_);
  return Ms(Now - since) < quiet;
}

bool TSenderIds::FreeLocked(int Id, Clock::time_point Now) const {
  const auto at = entries_.find(Id);
  if (at == entries_.end()) return true;
  return !at->second.InFlight && !OwedLocked(at->second, Now);
}

int TSenderIds::Advance(int First, int Count) {
  std::lock_guard lock(mutex_);
  const auto now = now_();
  const auto next = [&](int id) { return id < First || id >= First + Count - 1 ? First : id + 1; };
  int id = current_;
  for (int k = 0; k < Count; ++k) {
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
  const auto now = now_();
  for (int id = First; id < First + std::max(Count, 1); ++id)
    if (FreeLocked(id, now)) return true;
  return false;
}

void TSenderIds::Sent(int Id, const void* Owner, int Replies, int WaitMs) {
  std::lock_guard lock(mutex_);
  const auto now = now_();
  TEntry& entry = entries_[Id];
  // What an earlier owner was owed, or what is given up, is not waited for.
  if (entry.Owner != Owner || !OwedLocked(entry, now)) entry.Owed.clear();
  entry.Owner = Owner;
  entry.InFlight = true;
  if (Replies > 0) entry.Owed.push_back({now, Replies, now});
  entry.WaitMs = std::max(WaitMs, 0);
  entry.LastSent = now;
}

int TSenderIds::Seen(int Id, const void* Owner) {
  std::lock_guard lock(mutex_);
  const auto at = entries_.find(Id);
  if (at == entries_.end() || Owner == nullptr || at->second.Owner != Owner) return -1;
  // A frame nothing waits for any more (one sent twice, say) tells nothing.
  std::deque<TOwed>& owed = at->second.Owed;
  if (owed.empty()) return -1;
  const auto now = now_();
  const Clock::time_point answered = owed.front().Sent;
  const int after = Ms(now - owed.front().From);
  lastFrame_ = now;
  lastReplyAfterMs_ = after;
  longestReplyAfterMs_ = answered_ ? std::max(longestReplyAfterMs_, after) : after;
  answered_ = true;
  owed.front().From = now;
  if (--owed.front().Frames <= 0) owed.pop_front();
  // In order, the frames sent before the one answered would have been
  // answered first.
  if (inOrder_)
    for (auto& [id, entry] : entries_)
      while (!entry.Owed.empty() && entry.Owed.front().Sent < answered) entry.Owed.pop_front();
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
    if (entry.Owner != Owner) continue;
    entry.InFlight = false;
    entry.Owner = nullptr;
  }
}

bool TSenderIds::Owes(const void* Owner) const {
  std::lock_guard lock(mutex_);
  const auto now = now_();
  for (const auto& [id, entry] : entries_)
    if (entry.Owner == Owner && !entry.InFlight && OwedLocked(entry, now)) return true;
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
  lastFrame_ = {};
}

void TSenderIds::SetQuietBeforeAnswers(bool Value) {
  std::lock_guard lock(mutex_);
  quietBeforeAnswers_ = Value;
}

bool TSenderIds::Answered() const {
  std::lock_guard lock(mutex_);
  return answered_;
}

int TSenderIds::LastReplyAfterMs() const {
  std::lock_guard lock(mutex_);
  return lastReplyAfterMs_;
}
