#pragma once
// Ports and links. A port is a byte channel to a controller; every consumer of
// the channel (transaction engine, modem driver, terminal, progress window) is a
// link attached to it. Each link sees every byte sent and every byte received.
//
// Sends are told to the links in the sender's thread; received blocks in the
// port's reader thread. Links hand received data over to the UI themselves.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "link/sender_ids.h"

class TCustomPort;
class TCustomPortLink;

// States of the modem lines as last read from the driver.
struct TPortStatus {
  bool CTS = false;
  bool DSR = false;
  bool Ring = false;
  bool RLSD = false;  // carrier detect
  bool DTR = false;
  bool RTS = false;  // held on by the port (not driven by the driver's handshake)
  bool operator==(const TPortStatus&) const = default;
};

using TDataEvent = std::function<void(const std::string& data)>;
using TPortEvent = std::function<void(TCustomPort* port)>;
using TPortStatusEvent = std::function<void(TCustomPort* port, const TPortStatus& status)>;

class TCustomPort {
 public:
  TCustomPort() = default;
  TCustomPort(const TCustomPort&) = delete;
  TCustomPort& operator=(const TCustomPort&) = delete;
  // Detaches every link, last one first; the links survive with Port() == nullptr.
  virtual ~TCustomPort();

  bool Active() const { return GetActive(); }
  virtual void SetActive(bool value) = 0;
  virtual bool GetActive() const = 0;
  // Lets pending output go out; called before each transaction.
  virtual void Flush() = 0;
  // Writes the bytes (or runs the exchange) and then tells the links.
  virtual void Send(const std::string& data) { NotifySend(data); }
  // Called by the port's reader for every block it receives.
  virtual void DoReceive(const std::string& data) { NotifyReceive(data); }
  // Adopts an open descriptor; -1 gives up the current one without closing it.
  virtual void SetHandle(int handle) = 0;
  // The channel's name for diagnostics ("" when it has none).
  virtual std::string DiagnosticName() const { return {}; }

  // The attached links in attach order (a snapshot).
  std::vector<TCustomPortLink*> Links() const;

  // The sender ids of the requests that go over this link, whoever sends them.
  TSenderIds& SenderIds() { return senderIds_; }
  // Runs Action while no received block is on its way to the links: each has
  // seen all that came before. A request is set up this way, so that no link
  // can take bytes that came before the request for its answer.
  void WhileNoDelivery(const std::function<void()>& Action);

  TDataEvent OnReceiveData;
  TDataEvent OnSendData;
  TPortStatusEvent OnChangeStatus;

 protected:
  // Port's own event first, then every link in attach order, each with the same bytes.
  void NotifySend(const std::string& data);
  // Write, then NotifySend when it returns true, with no receive fan-out in
  // between: the links hear of a request before they hear of its answer.
  void WriteAndNotifySend(const std::string& data, const std::function<bool()>& Write);
  void NotifyReceive(const std::string& data);
  // Open, close and line-state notifications go only to TPortLink links.
  void NotifyOpen();
  void NotifyClose();
  void NotifyChangeStatus(const TPortStatus& status);
  // While set, a receive or line-state fan-out that would have to wait for
  // another thread's fan-out gives up and drops what it carries. A port sets it
  // while it stops its reader, so that stopping can never wait on a reader that
  // waits on the stopping thread (a close from inside a send notification).
  void SetDeliveryCancelled(bool value);

 private:
  friend class TCustomPortLink;
  void Attach(TCustomPortLink* link);
  void Detach(TCustomPortLink* link);
  bool IsAttached(TCustomPortLink* link) const;
  // One fan-out at a time, re-entrant for the thread that runs it (a link may
  // send from inside a notification). A link leaving waits for the running
  // fan-out, so the reader never calls into a link that is being destroyed.
  bool EnterDelivery(bool cancellable);
  void LeaveDelivery();
  class DeliveryScope;

  mutable std::mutex linksMutex_;
  std::vector<TCustomPortLink*> links_;
  TSenderIds senderIds_;
  std::mutex gateMutex_;
  std::condition_variable gateFree_;
  std::thread::id gateOwner_;
  int gateDepth_ = 0;
  bool deliveryCancelled_ = false;
};

class TCustomPortLink {
 public:
  TCustomPortLink() = default;
  TCustomPortLink(const TCustomPortLink&) = delete;
  TCustomPortLink& operator=(const TCustomPortLink&) = delete;
  // Leaves its port first.
  virtual ~TCustomPortLink();

  TCustomPort* Port() const;
  // Whether the link has a port and that port is open.
  bool PortOpen() const;
  // Leaves the old port, joins the end of the new port's links; the same port again does nothing.
  virtual void SetPort(TCustomPort* value);

  virtual void DoReceiveData(const std::string& data) = 0;
  virtual void DoSendData(const std::string& data) = 0;

 private:
  friend class TCustomPort;
  mutable std::mutex portMutex_;
  TCustomPort* port_ = nullptr;
};

// The general-purpose link: turns the notifications into events.
class TPortLink : public TCustomPortLink {
 public:
  TPortLink() = default;
  ~TPortLink() override { SetPort(nullptr); }

  void DoReceiveData(const std::string& data) override {
    if (OnReceiveData) OnReceiveData(data);
  }
  void DoSendData(const std::string& data) override {
    if (OnSendData) OnSendData(data);
  }
  virtual void DoChangeStatus(TCustomPort* port, const TPortStatus& status) {
    if (OnChangeStatus) OnChangeStatus(port, status);
  }
  virtual void DoOpen(TCustomPort* port) {
    if (OnOpen) OnOpen(port);
  }
  virtual void DoClose(TCustomPort* port) {
    if (OnClose) OnClose(port);
  }

  TDataEvent OnReceiveData;
  TDataEvent OnSendData;
  TPortStatusEvent OnChangeStatus;
  TPortEvent OnOpen;
  TPortEvent OnClose;
};

// A class derived from TCustomPortLink must call SetPort(nullptr) in its own
// destructor, so that it leaves the port while it is still whole and a reader
// thread can never call into a half-destroyed link.
