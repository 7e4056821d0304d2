#include "link/sender_ids.h"

#include <algorithm>
#include <functional>

namespace {

int Ms(TSenderIds::Clock::duration d) {
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

}  // namespace

bool TSenderIds::Fits(int Form, std::string_view Reply, int Mark) {
  return Form == kAnyLength || Reply.empty() || Reply[0] != '\0' || static_cast<int>(Reply.size()) == Form ||
         (Mark != kAnyLength && Mark == Form);
}

TSenderIds::TSenderIds(std::function<Clock::time_point()> Now)
    : now_(Now ? std::move(Now) : std::function<Clock::time_point()>([] { return Clock::now(); })) {}

void TSenderIds::SetClock(std::function<Clock::time_point()> Now) {
  std::lock_guard lock(mutex_);
  now_ = Now ? std::move(Now) : std::function<Clock::time_point()>([] { return Clock::now(); });
}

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

bool TSenderIds::LiveLocked(const TOwed& Frame, Clock::time_point Now) const {
  return inOrder_ || Now - std::max(Frame.Sent, Frame.From) < kDatagramLifetime;
}

void TSenderIds::ExpireLocked(Clock::time_point Now) {
  if (inOrder_) return;
  for (auto& [id, entry] : entries_) {
    std::erase_if(entry.Owed, [&](const TOwed& frame) { return !LiveLocked(frame, Now); });
    // Kept a margin longer than they count: a reuse prefers ids past it.
    std::erase_if(entry.Recent,
                  [&](const auto& form) { return Now - form.second >= kDatagramLifetime + kReuseMargin; });
  }
}

int TSenderIds::FormLocked(int Id, const std::vector<int>& Forms, Clock::time_point Now) const {
  static const std::vector<int> kAny = {kAnyLength};
  const std::vector<int>& forms = Forms.empty() ? kAny : Forms;
  const auto at = entries_.find(Id);
  if (at == entries_.end()) return 0;
  const TEntry& entry = at->second;
  if (entry.InFlight) return -1;
  if (inOrder_) return entry.Owed.empty() ? 0 : -1;
  // What may still come under the id: a request whose answer could have
  // that form would take it for its own.
  const auto live = [&](int form) {
    const auto last = entry.Recent.find(form);
    return last != entry.Recent.end() && Now - last->second < kDatagramLifetime;
  };
  if (live(kAnyLength)) return -1;
  const bool anyLive = std::any_of(entry.Recent.begin(), entry.Recent.end(),
                                   [&](const auto& form) { return Now - form.second < kDatagramLifetime; });
  for (size_t k = 0; k < forms.size(); ++k)
    if (forms[k] == kAnyLength ? !anyLive : !live(forms[k])) return static_cast<int>(k);
  return -1;
}

int TSenderIds::Advance(int First, int Count, const std::vector<int>& Forms) {
  std::lock_guard lock(mutex_);
  const auto now = now_();
  ExpireLocked(now);
  const int width = WidthLocked(First, Count);
  const auto next = [&](int id) { return id < First || id >= First + width - 1 ? First : id + 1; };
  // The first id after the rotation's that passes: a request that takes an
  // id whose form it fits as it is comes first, one where it must ask for
  // another form after.
  const auto pick = [&](const std::function<bool(int)>& takes) {
    int id = current_;
    for (int k = 0; k < width; ++k) {
      id = next(id);
      if (takes(id)) {
        current_ = id;
        return true;
      }
    }
    return false;
  };
  if (inOrder_) {
    for (const bool asIs : {true, false})
      if (pick([&](int id) {
            const int form = FormLocked(id, Forms, now);
            return form == 0 || (!asIs && form > 0);
          }))
        return current_;
  } else {
    std::vector<int> usable;
    std::vector<Clock::time_point> back;
    PoolLocked(First, width, Forms, now, usable, back);
    std::vector<bool> takes(static_cast<size_t>(kIdRange), false);
    for (const int id : usable) takes[static_cast<size_t>(id)] = true;
    // Ids that already owe answers of other forms before clean ones: a clean
    // id is what a request whose answer may have any form needs. Ids whose
    // form came back only just are taken last.
    for (const bool aged : {true, false})
      for (const bool asIs : {true, false})
        for (const bool clean : {false, true})
          if (pick([&](int id) {
                if (id < 0 || id >= kIdRange || !takes[static_cast<size_t>(id)] || CleanLocked(id, now) != clean)
                  return false;
                const int form = FormLocked(id, Forms, now);
                return (asIs ? form == 0 : form > 0) && (!aged || AgedLocked(id, Forms, now));
              }))
            return current_;
  }
  current_ = next(current_);
  return current_;
}

bool TSenderIds::CleanLocked(int Id, Clock::time_point Now) const {
  const auto at = entries_.find(Id);
  if (at == entries_.end()) return true;
  if (at->second.InFlight) return false;
  return std::none_of(at->second.Recent.begin(), at->second.Recent.end(),
                      [&](const auto& form) { return Now - form.second < kDatagramLifetime; });
}

bool TSenderIds::AgedLocked(int Id, const std::vector<int>& Forms, Clock::time_point Now) const {
  const auto at = entries_.find(Id);
  if (at == entries_.end()) return true;
  const int k = FormLocked(Id, Forms, Now);
  const int form = k >= 0 && static_cast<size_t>(k) < Forms.size() ? Forms[static_cast<size_t>(k)] : kAnyLength;
  const auto aged = [&](int f) {
    const auto last = at->second.Recent.find(f);
    return last == at->second.Recent.end() || Now - last->second >= kDatagramLifetime + kReuseMargin;
  };
  if (form != kAnyLength) return aged(form) && aged(kAnyLength);
  return std::all_of(at->second.Recent.begin(), at->second.Recent.end(),
                     [&](const auto& entry) { return Now - entry.second >= kDatagramLifetime + kReuseMargin; });
}

TSenderIds::Clock::time_point TSenderIds::UsableFromLocked(int Id, const std::vector<int>& Forms,
                                                          Clock::time_point Now) const {
  const auto at = entries_.find(Id);
  if (at == entries_.end()) return Now;
  const TEntry& entry = at->second;
  if (entry.InFlight) return Clock::time_point::max();
  const auto until = [&](int form) {
    const auto last = entry.Recent.find(form);
    return last == entry.Recent.end() ? Now : std::max(Now, last->second + kDatagramLifetime);
  };
  Clock::time_point any = until(kAnyLength);
  Clock::time_point all = any;
  for (const auto& [form, last] : entry.Recent) all = std::max(all, last + kDatagramLifetime);
  if (Forms.empty()) return all;
  Clock::time_point best = Clock::time_point::max();
  for (const int form : Forms) best = std::min(best, form == kAnyLength ? all : std::max(any, until(form)));
  return best;
}

void TSenderIds::PoolLocked(int First, int Width, const std::vector<int>& Forms, Clock::time_point Now,
                            std::vector<int>& Usable, std::vector<Clock::time_point>& Back) const {
  Usable.clear();
  Back.clear();
  const bool known = std::any_of(Forms.begin(), Forms.end(), [](int form) { return form != kAnyLength; });
  std::vector<int> clean;
  for (int id = First; id < First + Width; ++id) {
    if (CleanLocked(id, Now)) {
      clean.push_back(id);
      continue;
    }
    const Clock::time_point from = UsableFromLocked(id, Forms, Now);
    if (from == Clock::time_point::max()) continue;
    if (from <= Now)
      Usable.push_back(id);
    else
      Back.push_back(from);
  }
  std::sort(Back.begin(), Back.end());
  // A request of known forms leaves the reserve of clean ids alone; the ids
  // that come back fill it up first.
  const auto reserve = static_cast<size_t>(known ? std::min(kCleanReserve, Width / 4) : 0);
  if (clean.size() > reserve) {
    Usable.insert(Usable.end(), clean.begin(), clean.end() - static_cast<long>(reserve));
  } else {
    Back.erase(Back.begin(), Back.begin() + static_cast<long>(std::min(reserve - clean.size(), Back.size())));
  }
}

TSenderIds::Clock::duration TSenderIds::PaceWaitLocked(int First, int Width, const std::vector<int>& Forms,
                                                       Clock::time_point Now) const {
  std::vector<int> usable;
  std::vector<Clock::time_point> back;
  PoolLocked(First, Width, Forms, Now, usable, back);
  if (usable.empty()) return back.empty() ? Clock::duration(kPaceStep) : back.front() - Now;
  // A request whose answer may have any form is rare: it takes a clean id
  // while there is one.
  if (!std::any_of(Forms.begin(), Forms.end(), [](int form) { return form != kAnyLength; })) return {};
  // With f ids to take and the others coming back at back[], the j-th
  // request from now on, kPaceStep after the one before, finds an id when
  // f - 1 + (ids back by then) >= j: this one goes when that holds for
  // every request within a lifetime, after which this one's id is back.
  const auto f = static_cast<long>(usable.size());
  Clock::duration wait{};
  const long steps = kDatagramLifetime / kPaceStep;
  for (long j = 1; j <= steps; ++j) {
    const long k = j - f;
    if (k < 0) continue;
    if (k >= static_cast<long>(back.size())) break;
    wait = std::max(wait, back[static_cast<size_t>(k)] - j * Clock::duration(kPaceStep) - Now);
  }
  return wait;
}

bool TSenderIds::Free(int Id, const std::vector<int>& Forms) const {
  std::lock_guard lock(mutex_);
  return FormLocked(Id, Forms, now_()) >= 0;
}

int TSenderIds::FormFor(int Id, const std::vector<int>& Forms) const {
  std::lock_guard lock(mutex_);
  return FormLocked(Id, Forms, now_());
}

bool TSenderIds::AnyFree(int First, int Count, const std::vector<int>& Forms) const {
  std::lock_guard lock(mutex_);
  return AnyFreeLocked(First, WidthLocked(First, std::max(Count, 1)), Forms, now_());
}

bool TSenderIds::AnyFreeLocked(int First, int Width, const std::vector<int>& Forms, Clock::time_point Now) const {
  if (!inOrder_) return PaceWaitLocked(First, Width, Forms, Now) <= Clock::duration::zero();
  for (int id = First; id < First + Width; ++id)
    if (FormLocked(id, Forms, Now) >= 0) return true;
  return false;
}

int TSenderIds::MsUntilFree(int First, int Count, const std::vector<int>& Forms) const {
  std::lock_guard lock(mutex_);
  const auto now = now_();
  const int width = WidthLocked(First, std::max(Count, 1));
  if (inOrder_) return AnyFreeLocked(First, width, Forms, now) ? 0 : -1;
  const auto wait = PaceWaitLocked(First, width, Forms, now);
  if (wait <= Clock::duration::zero()) return 0;
  // Whole milliseconds, rounded up: a wait said is never shorter than it is.
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(wait).count());
}

bool TSenderIds::InOrder() const {
  std::lock_guard lock(mutex_);
  return inOrder_;
}

void TSenderIds::Sent(int Id, const void* Owner, int Replies, int WaitMs, int Form, bool Probe) {
  std::lock_guard lock(mutex_);
  const auto now = now_();
  ExpireLocked(now);
  TEntry& entry = entries_[Id];
  entry.Owner = Owner;
  entry.InFlight = true;
  // What was owed under the id before stays owed: only a proof gives it up.
  if (Replies > 0) entry.Owed.push_back({++order_, Replies, now, Form, Owner, Probe, now, std::max(WaitMs, 0)});
  entry.Recent[Form] = now;
  entry.Sent = true;
  entry.LastSent = now;
}

int TSenderIds::Seen(int Id, const void* Owner, std::string_view Reply, int Mark) {
  std::lock_guard lock(mutex_);
  const auto at = entries_.find(Id);
  if (at == entries_.end() || Owner == nullptr) return -1;
  const auto now = now_();
  ExpireLocked(now);
  TEntry& entry = at->second;
  // A copy too: more of it may follow, as long as the exchange it belongs
  // to lives. That is the exchange of the last request under the id that
  // expected a frame of its form, whose form is held already; a frame no
  // such request expected (a refusal, a stranger) belongs at the latest to
  // the last request sent under the id, and holds its form as long.
  const Clock::time_point from = entry.Sent ? entry.LastSent : now;
  const auto hold = [&](int form) {
    const auto last = entry.Recent.find(form);
    if (last != entry.Recent.end() && now - last->second < kDatagramLifetime) return;
    entry.Recent[form] = from;
  };
  if (Reply.empty() || Reply[0] != '\0') {
    hold(kAnyLength);
  } else {
    hold(static_cast<int>(Reply.size()));
    if (Mark != kAnyLength) hold(Mark);
  }
  // The oldest frame owed under the id that can be answered so: the
  // controller answers in the order frames came, and a reply of another
  // form is no answer to a frame before it (a probe's proof rests on
  // that). One that answers nothing owed (one sent twice, say) tells nothing.
  std::deque<TOwed>& owed = entry.Owed;
  auto answered = std::find_if(owed.begin(), owed.end(), [&](const TOwed& o) { return Fits(o.Form, Reply, Mark); });
  // A reply no owed frame can give is still one the controller sent under
  // the id: the oldest frame's, garbled. Never a probe's, which is known by
  // its form alone. Over datagrams it is a copy or a stranger.
  if (answered == owed.end() && inOrder_) answered = std::find_if(owed.begin(), owed.end(), [](const TOwed& o) { return !o.Probe; });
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
  const auto now = now_();
  for (const auto& [id, entry] : entries_) {
    if (entry.InFlight && entry.Owner == Owner) continue;
    for (const TOwed& frame : entry.Owed)
      if (frame.Owner == Owner && LiveLocked(frame, now)) return true;
  }
  return false;
}

bool TSenderIds::Owes(const void* Owner, const std::vector<int>& Ids) const {
  std::lock_guard lock(mutex_);
  const auto now = now_();
  for (const int id : Ids) {
    const auto at = entries_.find(id);
    if (at == entries_.end()) continue;
    for (const TOwed& frame : at->second.Owed)
      if (frame.Owner == Owner && LiveLocked(frame, now)) return true;
  }
  return false;
}

bool TSenderIds::OwesAnything() const {
  std::lock_guard lock(mutex_);
  const auto now = now_();
  for (const auto& [id, entry] : entries_)
    for (const TOwed& frame : entry.Owed)
      if (LiveLocked(frame, now)) return true;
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
  if (AnyFreeLocked(First, width, {}, now)) return -1;
  for (const auto& [id, entry] : entries_)
    for (const TOwed& frame : entry.Owed)
      if (frame.Probe && frame.Owner == Owner &&
          Ms(now - frame.Sent) < std::max(frame.WaitMs, 2 * longestReplyAfterMs_))
        return -1;
  for (int k = 0; k < kIdRange; ++k) {
    const int id = (First + k) % kIdRange;
    if (std::find(Exclude.begin(), Exclude.end(), id) != Exclude.end()) continue;
    const auto at = entries_.find(id);
    if (at != entries_.end() && at->second.InFlight) continue;
    if (at == entries_.end()) return id;
    const std::deque<TOwed>& owed = at->second.Owed;
    // A probe's answer must be of a length no owed frame's can have.
    if (std::any_of(owed.begin(), owed.end(), [](const TOwed& o) { return o.Form == kAnyLength || o.Form >= kMarkBase; }))
      continue;
    for (const TOwed& frame : owed) Lengths.push_back(frame.Form);
    return id;
  }
  return -1;
}
