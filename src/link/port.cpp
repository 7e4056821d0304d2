#include "link/port.h"

#include <algorithm>

TCustomPort::~TCustomPort() {
  for (;;) {
    TCustomPortLink* last = nullptr;
    {
      std::lock_guard lock(linksMutex_);
      if (links_.empty()) break;
      last = links_.back();
    }
    last->SetPort(nullptr);
  }
}

std::vector<TCustomPortLink*> TCustomPort::Links() const {
  std::lock_guard lock(linksMutex_);
  return links_;
}

void TCustomPort::Attach(TCustomPortLink* link) {
  std::lock_guard delivery(deliveryMutex_);
  std::lock_guard lock(linksMutex_);
  if (std::find(links_.begin(), links_.end(), link) == links_.end()) links_.push_back(link);
}

void TCustomPort::Detach(TCustomPortLink* link) {
  std::lock_guard delivery(deliveryMutex_);
  std::lock_guard lock(linksMutex_);
  links_.erase(std::remove(links_.begin(), links_.end(), link), links_.end());
}

void TCustomPort::NotifySend(const std::string& data) {
  std::lock_guard delivery(deliveryMutex_);
  if (OnSendData) OnSendData(data);
  for (TCustomPortLink* link : Links()) link->DoSendData(data);
}

void TCustomPort::NotifyReceive(const std::string& data) {
  std::lock_guard delivery(deliveryMutex_);
  if (OnReceiveData) OnReceiveData(data);
  for (TCustomPortLink* link : Links()) link->DoReceiveData(data);
}

void TCustomPort::NotifyOpen() {
  std::lock_guard delivery(deliveryMutex_);
  for (TCustomPortLink* link : Links())
    if (auto* l = dynamic_cast<TPortLink*>(link)) l->DoOpen(this);
}

void TCustomPort::NotifyClose() {
  std::lock_guard delivery(deliveryMutex_);
  for (TCustomPortLink* link : Links())
    if (auto* l = dynamic_cast<TPortLink*>(link)) l->DoClose(this);
}

void TCustomPort::NotifyChangeStatus(const TPortStatus& status) {
  std::lock_guard delivery(deliveryMutex_);
  if (OnChangeStatus) OnChangeStatus(this, status);
  for (TCustomPortLink* link : Links())
    if (auto* l = dynamic_cast<TPortLink*>(link)) l->DoChangeStatus(this, status);
}

TCustomPortLink::~TCustomPortLink() { SetPort(nullptr); }

TCustomPort* TCustomPortLink::Port() const {
  std::lock_guard lock(portMutex_);
  return port_;
}

void TCustomPortLink::SetPort(TCustomPort* value) {
  TCustomPort* old;
  {
    std::lock_guard lock(portMutex_);
    old = port_;
    if (old == value) return;
    port_ = value;
  }
  if (old) old->Detach(this);
  if (value) value->Attach(this);
}
