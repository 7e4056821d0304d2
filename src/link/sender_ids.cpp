#include "link/sender_ids.h"

#include <algorithm>

namespace {

int Ms(TSenderIds::Clock::duration d) {
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

// Whether a frame of Form may be the answer Reply (status and data) that
// carries Mark: a refusal (a status other than 0) carries no data and may
// answer any frame.
bool Fits(int Form, std::string_view Reply, int Mark) {
  return Form == TSenderIds::kAnyLength || Reply.empty() || Reply[0] != '\0' ||
         static_cast<int>(Reply.size()) == Form || (Mark != TSenderIds::kAnyLength && Mark == Form);
}

}  // namespace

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
    std::erase_if(entry.Recent, [&](const auto& form) { return Now - form.second >= kDatagramLifetime; });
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
  // Over datagrams a request whose answer has a form of its own leaves half
  // the ids clean while it can: an answer that may have any form (a version
  // block) needs an id nothing may still come under.
  const auto clean = [&](int id) { return FormLocked(id, {}, now) == 0; };
  bool spare = true;
  if (!inOrder_ && std::any_of(Forms.begin(), Forms.end(), [](int form) { return form != kAnyLength; }))
    spare = std::count_if(entries_.begin(), entries_.end(), [&](const auto& entry) {
              return entry.first >= First && entry.first < First + width && !clean(entry.first);
            }) < width - width / 2;
  // An id that takes the request as it is comes first; one where it must
  // ask for another form, after.
  for (const bool keepClean : {!spare, false}) {
    for (const bool asIs : {true, false}) {
      int id = current_;
      for (int k = 0; k < width; ++k) {
        id = next(id);
        if (keepClean && clean(id)) continue;
        const int form = FormLocked(id, Forms, now);
        if (form == 0 || (!asIs && form > 0)) {
          current_ = id;
          return id;
        }
      }
    }
  }
  current_ = next(current_);
  return current_;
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
  for (int id = First; id < First + Width; ++id)
    if (FormLocked(id, Forms, Now) >= 0) return true;
  return false;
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
}

int TSenderIds::Seen(int Id, const void* Owner, std::string_view Reply, int Mark) {
  std::lock_guard lock(mutex_);
  const auto at = entries_.find(Id);
  if (at == entries_.end() || Owner == nullptr) return -1;
  const auto now = now_();
  ExpireLocked(now);
  TEntry& entry = at->second;
  // A copy too: more of it may follow.
  if (Reply.empty() || Reply[0] != '\0') {
    entry.Recent[kAnyLength] = now;
  } else {
    entry.Recent[static_cast<int>(Reply.size())] = now;
    if (Mark != kAnyLength) entry.Recent[Mark] = now;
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
