/*
 * Delivers a port's sends, received blocks, and open, close and line-state changes to its attached
 * links, one fan-out at a time. Every fan-out and every change of the link list first enters a
 * gate owned by one thread. linksMutex_ is held only for short looks at or edits of the list, not
 * while a handler runs. A link joins or leaves through SetPort, which calls Attach or Detach and
 * so waits for another thread's fan-out to finish. The gate is taken first, then linksMutex_.
 */
#include "link/port.h"

#include <algorithm>

class TCustomPort::DeliveryScope {
 public:
  DeliveryScope(TCustomPort& port, bool cancellable)
      : port_(port), entered_(port.EnterDelivery(cancellable)) {}
  ~DeliveryScope() {
    // A cancelled entry never raised gateDepth_, so leaving for it would unbalance the count.
    if (entered_) port_.LeaveDelivery();
  }
  DeliveryScope(const DeliveryScope&) = delete;
  DeliveryScope& operator=(const DeliveryScope&) = delete;
  bool Entered() const { return entered_; }

 private:
  TCustomPort& port_;
  bool entered_;
};

TCustomPort::~TCustomPort() {
  for (;;) {
    TCustomPortLink* last = nullptr;
    {
      std::lock_guard lock(linksMutex_);
      if (links_.empty()) break;
      last = links_.back();
    }
    // Called with linksMutex_ released: SetPort comes back into Detach, which locks this
    // non-recursive mutex itself and removes the link, so the loop ends.
    last->SetPort(nullptr);
  }
}

std::vector<TCustomPortLink*> TCustomPort::Links() const {
  std::lock_guard lock(linksMutex_);
  return links_;
}

bool TCustomPort::IsAttached(TCustomPortLink* link) const {
  std::lock_guard lock(linksMutex_);
  return std::find(links_.begin(), links_.end(), link) != links_.end();
}

bool TCustomPort::EnterDelivery(bool cancellable) {
  const auto self = std::this_thread::get_id();
  std::unique_lock lock(gateMutex_);
  for (;;) {
    // Tested before the cancel flag, so a free gate or a nested call by the owner gets in even
    // while deliveries are cancelled.
    if (gateDepth_ == 0 || gateOwner_ == self) break;
    if (cancellable && deliveryCancelled_) return false;
    gateFree_.wait(lock);
  }
  gateOwner_ = self;
  ++gateDepth_;
  return true;
}

void TCustomPort::LeaveDelivery() {
  std::lock_guard lock(gateMutex_);
  // Entries nest: WriteAndNotifySend takes the depth to 1 and its NotifySend to 2; leaving that
  // brings it back to 1, still owned, and only 0 lets another thread in.
  if (--gateDepth_ == 0) {
    gateOwner_ = std::thread::id();
    gateFree_.notify_all();
  }
}

void TCustomPort::SetDeliveryCancelled(bool value) {
  std::lock_guard lock(gateMutex_);
  deliveryCancelled_ = value;
  // Wakes the waiters so that cancellable ones see the flag and give up; the others go back to
  // waiting.
  gateFree_.notify_all();
}

void TCustomPort::Attach(TCustomPortLink* link) {
  DeliveryScope delivery(*this, false);
  std::lock_guard lock(linksMutex_);
  if (std::find(links_.begin(), links_.end(), link) == links_.end()) links_.push_back(link);
}

void TCustomPort::Detach(TCustomPortLink* link) {
  DeliveryScope delivery(*this, false);
  std::lock_guard lock(linksMutex_);
  links_.erase(std::remove(links_.begin(), links_.end(), link), links_.end());
}

// The fan-outs walk a snapshot taken before the first call, so a link that
// attaches meanwhile waits for the next block; a link that left meanwhile (from
// inside a notification on this same thread) is skipped rather than called.

void TCustomPort::NotifySend(const std::string& data) {
  DeliveryScope delivery(*this, false);
  if (OnSendData) OnSendData(data);
  for (TCustomPortLink* link : Links())
    if (IsAttached(link)) link->DoSendData(data);
}

void TCustomPort::WhileNoDelivery(const std::function<void()>& Action) {
  DeliveryScope delivery(*this, false);
  Action();
}

void TCustomPort::WriteAndNotifySend(const std::string& data, const std::function<bool()>& Write) {
  DeliveryScope delivery(*this, false);
  if (Write()) NotifySend(data);
}

void TCustomPort::NotifyReceive(const std::string& data) {
  DeliveryScope delivery(*this, true);
  if (!delivery.Entered()) return;
  if (OnReceiveData) OnReceiveData(data);
  for (TCustomPortLink* link : Links())
    if (IsAttached(link)) link->DoReceiveData(data);
}

void TCustomPort::NotifyOpen() {
  // A new connection, or a port opened again with its input discarded: no
  // answer to what went out before can come on it.
  senderIds_.Reset();
  DeliveryScope delivery(*this, false);
  for (TCustomPortLink* link : Links())
    if (auto* l = dynamic_cast<TPortLink*>(link); l && IsAttached(link)) l->DoOpen(this);
}

void TCustomPort::NotifyClose() {
  DeliveryScope delivery(*this, false);
  for (TCustomPortLink* link : Links())
    if (auto* l = dynamic_cast<TPortLink*>(link); l && IsAttached(link)) l->DoClose(this);
}

void TCustomPort::NotifyChangeStatus(const TPortStatus& status) {
  DeliveryScope delivery(*this, true);
  if (!delivery.Entered()) return;
  if (OnChangeStatus) OnChangeStatus(this, status);
  for (TCustomPortLink* link : Links())
    if (auto* l = dynamic_cast<TPortLink*>(link); l && IsAttached(link))
      l->DoChangeStatus(this, status);
}

TCustomPortLink::~TCustomPortLink() { SetPort(nullptr); }

TCustomPort* TCustomPortLink::Port() const {
  std::lock_guard lock(portMutex_);
  return port_;
}

bool TCustomPortLink::PortOpen() const {
  const TCustomPort* port = Port();
  return port != nullptr && port->Active();
}

void TCustomPortLink::SetPort(TCustomPort* value) {
  TCustomPort* old;
  {
    std::lock_guard lock(portMutex_);
    old = port_;
    if (old == value) return;
    port_ = value;
  }
  // Runs after portMutex_ is released: Detach may wait for another thread's fan-out, and a handler
  // there that calls Port() on this link would otherwise deadlock with it.
  if (old) old->Detach(this);
  if (value) value->Attach(this);
}
