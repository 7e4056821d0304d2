#include "controller/device.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <stdexcept>

#include "common/debug_log.h"
#include "controller/user_interface.h"
#include "link/port_advice.h"
#include "link/wait_pump.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWaitSliceMs = 100;
// How often a request that waits for a free sender id looks again.
constexpr int kIdPollMs = 20;

TResultCode Standard(int code) {
  const TResultCode* row = FindStandardResult(code);
  return row ? *row : TResultCode{code, ""};
}

// A port that is not open, never opened or closed by a line that hung up:
// nothing can be sent nor answered until the user opens it again.
TResultCode ClosedPortResult() {
  TResultCode closed = Standard(26);
  closed.Text += std::string(": порт закрыт. Откройте порт: ") + kOpenPortAdvice + ".";
  return closed;
}

int ElapsedMs(Clock::time_point since, Clock::time_point now = Clock::now()) {
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(now - since).count());
}

}  // namespace

// One hook for every wait of the core: the modem driver below waits on it too.
void SetTransactionPumpHook(std::function<void()> hook) { SetWaitPumpHook(std::move(hook)); }

// ---------------------------------------------------------------- TWaitSignal

void TWaitSignal::Set() {
  set_.store(true);
  std::lock_guard lock(mutex_);
  for (auto& watcher : watchers_) watcher.second();
}

int TWaitSignal::Subscribe(std::function<void()> wake) {
  std::lock_guard lock(mutex_);
  const int token = nextToken_++;
  watchers_.emplace_back(token, std::move(wake));
  return token;
}

void TWaitSignal::Unsubscribe(int token) {
  std::lock_guard lock(mutex_);
  watchers_.erase(std::remove_if(watchers_.begin(), watchers_.end(),
                                 [token](const auto& w) { return w.first == token; }),
                  watchers_.end());
}

// -------------------------------------------------------------- TCustomDevice

TCustomDevice::TCustomDevice() : abortEvent_(std::make_shared<TWaitSignal>()) {
  abortToken_ = abortEvent_->Subscribe([this] { WakeWaiter(); });
}

TCustomDevice::~TCustomDevice() {
  SetPort(nullptr);
  SetBreakHandle(nullptr);
  abortEvent_->Unsubscribe(abortToken_);
  std::vector<TCustomDeviceLink*> links;
  {
    std::lock_guard lock(linksMutex_);
    links.swap(links_);
  }
  for (TCustomDeviceLink* link : links) link->device_ = nullptr;
}

void TCustomDevice::WakeWaiter() {
  // Taking the lock orders the wake-up after any check the waiter is making.
  auto lock = LockState();
  stateCv_.notify_all();
}

bool TCustomDevice::SetBlockSize(int value) {
  if (value < 1 || value > 255) return false;
  blockSize_ = static_cast<uint16_t>(value);
  return true;
}

uint8_t TCustomDevice::TimeOut() const {
  const int ms = timeOutMs_.load();
  const int seconds = ms / 1000 + (ms % 1000 != 0 ? 1 : 0);
  return static_cast<uint8_t>(std::min(seconds, 255));
}

void TCustomDevice::SetTimeOut(uint8_t seconds) { timeOutMs_.store(seconds * 1000); }

std::vector<TCustomDeviceLink*> TCustomDevice::Links() const {
  std::lock_guard lock(linksMutex_);
  return links_;
}

void TCustomDevice::AttachLink(TCustomDeviceLink* link) {
  std::lock_guard lock(linksMutex_);
  if (std::find(links_.begin(), links_.end(), link) == links_.end()) links_.push_back(link);
}

void TCustomDevice::DetachLink(TCustomDeviceLink* link) {
  std::lock_guard lock(linksMutex_);
  links_.erase(std::remove(links_.begin(), links_.end(), link), links_.end());
}

std::string TCustomDevice::SentFrame() const {
  auto lock = LockState();
  return sentFrame_;
}

bool TCustomDevice::Busy() const {
  auto lock = LockState();
  return busy_;
}

bool TCustomDevice::Aborted() const {
  auto lock = LockState();
  return aborted_;
}

std::string TCustomDevice::ReceiveBuffer() const {
  auto lock = LockState();
  return receiveBuffer_;
}

std::string TCustomDevice::ReplyData() const {
  auto lock = LockState();
  return replyData_;
}

int TCustomDevice::LastAttempt() const {
  auto lock = LockState();
  return lastAttempt_;
}

TResultCode TCustomDevice::LastResult() const {
  auto lock = LockState();
  return lastResult_;
}

void TCustomDevice::SetLastResult(const TResultCode& result) {
  auto lock = LockState();
  lastResult_ = result;
}

void TCustomDevice::SetResult(int code, const std::string& text) {
  auto lock = LockState();
  MakeResultCode(code, text, lastResult_);
}

void TCustomDevice::Abort() { Abort(Standard(6)); }

void TCustomDevice::Abort(const TResultCode& Why) {
  {
    auto lock = LockState();
    aborted_ = true;
    abortResult_ = Why;
    lastResult_ = Why;
  }
  abortEvent_->Set();
}

void TCustomDevice::SetBreakHandle(std::shared_ptr<TWaitSignal> handle) {
  // Subscriptions are changed outside the state lock: a signal wakes its
  // watchers while holding its own lock, and they take the state lock.
  std::lock_guard serial(breakMutex_);
  std::shared_ptr<TWaitSignal> old;
  {
    auto lock = LockState();
    old = breakHandle_;
  }
  if (old) old->Unsubscribe(breakToken_);
  breakToken_ = 0;
  if (handle) breakToken_ = handle->Subscribe([this] { WakeWaiter(); });
  auto lock = LockState();
  breakHandle_ = std::move(handle);
}

bool TCustomDevice::BeforeExecute(TCustomDevice* /*Sender*/, uint8_t Attempt) {
  if (Aborted()) return false;
  if (OnBeforeExecute) return OnBeforeExecute(this, Attempt);
  return true;
}

void TCustomDevice::ReadData(int Address, uint32_t Count, uint8_t Mode, std::string& Data) {
  Data.clear();
  while (Count > 0) {
    const uint32_t n = std::min<uint32_t>(Count, BlockSize());
    std::string chunk;
    ReadBlock(Address, static_cast<int>(n), chunk, Mode);
    if (LastResult().Code != 0) break;
    Data += chunk;
    Address += static_cast<int>(n);
    Count -= n;
  }
}

void TCustomDevice::WriteData(int Address, const std::string& Data, uint32_t Count, uint8_t Mode) {
  // A count beyond the data given would send bytes that are not there into the
  // controller's memory; refuse it before anything is written.
  if (Data.size() / 2 < Count) {
    SetLastResult(Standard(10));
    return;
  }
  uint32_t block = BlockSize();
  if (block >= 247 && Mode <= 1) block = 246;
  size_t offset = 0;
  while (Count > 0) {
    const uint32_t n = std::min(Count, block);
    lastWriteAddress_ = Address;
    WriteBlock(Address, Data.substr(offset * 2, n * 2), Mode, static_cast<int>(n));
    Count -= n;
    Address += static_cast<int>(n);
    offset += n;
    if (LastResult().Code != 0) break;
  }
}

int TCustomDevice::ShowError(const std::string& Caption, const std::string& Extra, unsigned Flags,
                             std::initializer_list<int> Except) {
  auto text = ErrorTextToShow(LastResult(), Extra, Except);
  if (text && OnShowError) {
    OnShowError(*this);
    text = ErrorTextToShow(LastResult(), Extra, Except);
  }
  if (!text) return -1;
  return UserInterface().MessageBox(*text, Caption, Flags);
}

void TCustomDevice::ClearSentFrame() {
  auto lock = LockState();
  sentFrame_.clear();
}

std::string TCustomDevice::PortName() const {
  TCustomPort* port = Port();
  return port ? port->DiagnosticName() : std::string();
}

namespace {

// The frame that carried `real` with `shown` in its place; a frame where it
// cannot be found is shown as stars only.
std::string MaskedFrame(const std::string& frame, const std::string& real, const std::string& shown) {
  if (shown == real) return frame;
  std::string result = frame;
  const size_t at = real.empty() ? std::string::npos : result.find(real);
  if (at == std::string::npos) return std::string(frame.size(), '*');
  result.replace(at, real.size(), shown);
  return result;
}

}  // namespace

std::string TCustomDevice::ObservedFrame(const std::string& frame, const std::string& command) const {
  return MaskedFrame(frame, command, ObservedCommand(command));
}

void TCustomDevice::NotifyPacket(const std::string& Text, bool Sending) {
  std::string packet;
  std::string data;
  {
    auto lock = LockState();
    if (aborted_) return;
    if (Sending) {
      packet = ObservedFrame(sentFrame_, Text);
      data = ObservedCommand(Text);
    } else {
      data = ObservedReply(Text, command_);
      packet = MaskedFrame(receiveBuffer_, Text, data);
    }
  }
  TPacketEvent TCustomDeviceLink::*member =
      Sending ? &TCustomDeviceLink::OnSendPacket : &TCustomDeviceLink::OnReceivePacket;
  for (TCustomDeviceLink* link : Links()) {
    const TPacketEvent& event = link->*member;
    if (event) event(this, packet, data);
  }
  const TPacketEvent& own = Sending ? OnSendPacket : OnReceivePacket;
  if (own) own(this, packet, data);
}

void TCustomDevice::ResetReplyEvent() {
  auto lock = LockState();
  ++attempt_;
  replyAttempt_ = 0;
  frameSent_ = true;
}

bool TCustomDevice::WaitReplyEvent(int ms) {
  auto lock = LockState();
  return stateCv_.wait_for(lock, std::chrono::milliseconds(std::max(ms, 0)),
                           [this] { return ReplySignalledLocked(); });
}

void TCustomDevice::DoReceiveData(const std::string& data) {
  auto lock = LockState();
  if (data.empty()) {
    // The port tells of a broken channel this way, also outside a transaction.
    lastResult_ = Standard(26);
    replyAttempt_ = attempt_;
    stateCv_.notify_all();
    return;
  }
  WatchReceived(data);
  if (aborted_ || !busy_ || (lastResult_.Code != 3 && lastResult_.Code != 23)) return;
  if (!frameSent_ && !TakesAnswersBeforeItsFrame()) return;
  receiveBuffer_ += data;
  try {
    if (receiveBuffer_.size() > kReceiveLimit)
      lastResult_ = Standard(12);
    else
      CheckReceivedData(receiveBuffer_);
    if (lastResult_.Code != 3) {
      MakeData(receiveBuffer_, replyData_);
      replyAttempt_ = attempt_;
      stateCv_.notify_all();
    }
  } catch (const std::exception& e) {
    lastResult_ = {1, std::string("execute error : ") + e.what()};
    replyAttempt_ = attempt_;
    stateCv_.notify_all();
  }
}

void TCustomDevice::NotifyIdWait(bool Waiting, const std::string& Text) {
  for (TCustomDeviceLink* link : Links())
    if (link->OnIdWait) link->OnIdWait(this, Waiting, Text);
  if (OnIdWait) OnIdWait(this, Waiting, Text);
}

std::string IdWaitText(int MsAtMost, bool Datagrams) {
  std::string text = Datagrams ? "Ожидание: по UDP ещё может прийти копия прежнего ответа под тем же номером запроса"
                               : "Ожидание ответа на прежние запросы";
  if (MsAtMost >= 0) {
    const int seconds = std::max((MsAtMost + 999) / 1000, 1);
    text += Datagrams ? "; следующий запрос уйдёт не позже чем через " + std::to_string(seconds) + " с"
                      : ", не дольше " + std::to_string(seconds) + " с";
  }
  return text;
}

TCustomDevice::TIdWait TCustomDevice::WaitForRequestId(TCustomPort& Port, int LimitMs) {
  auto* synchronous = dynamic_cast<TSynchronousPort*>(&Port);
  const auto start = WaitNow();
  // The wait is said while it lasts, and its end, however it ends.
  std::string told;
  struct TToldEnd {
    TCustomDevice& Device;
    std::string& Told;
    ~TToldEnd() {
      if (!Told.empty()) Device.NotifyIdWait(false, {});
    }
  } toldEnd{*this, told};
  for (;;) {
    // A stop or a broken link first: one that came while the request was
    // set up (a login waiting for its own id) ends it though an id is free.
    {
      auto lock = LockState();
      if (aborted_ || abortEvent_->IsSet() || (breakHandle_ && breakHandle_->IsSet())) {
        if (!aborted_) abortResult_ = Standard(6);
        aborted_ = true;
        lastResult_ = abortResult_;
        return TIdWait::Ended;
      }
      // The link broke while the id was awaited (an empty block came).
      if (lastResult_.Code == 26) return TIdWait::Ended;
      // A late answer to an attempt of this request already sent is its answer.
      if (AnsweredLocked()) return TIdWait::Answered;
    }
    if (NextRequestIdFree()) return TIdWait::Free;
    if (!synchronous && !Port.Active()) {
      SetLastResult(ClosedPortResult());
      return TIdWait::Ended;
    }
    if (!synchronous) SendProbe();
    const int elapsed = ElapsedMs(start, WaitNow());
    if (LimitMs >= 0 && elapsed >= LimitMs && LinkOwesAnswers()) {
      // Every id is owed an answer that has not come: a request sent under
      // one now could take that answer for its own. Nothing more is sent.
      TResultCode result = Standard(2);
      // A try of it went out, or of the request it asks again (a batch's
      // missing replies).
      bool sent = false;
      {
        auto lock = LockState();
        sent = frameSent_ || TakesAnswersBeforeItsFrame();
      }
      // Only an answer, or the port opened again, frees an id: a controller
      // that fell silent keeps them owed.
      result.Text += std::string(": прежние запросы ещё ждут ответа, ") +
                     (sent ? "повтор не отправлен; " : "новый не отправлен; ") + kReopenIfSilent;
      SetLastResult(result);
      return TIdWait::TimedOut;
    }
    {
      int atMost = RequestIdWaitMs();
      const bool datagrams = IdWaitForDatagrams();
      if (!datagrams && LimitMs >= 0) atMost = atMost < 0 ? LimitMs - elapsed : std::min(atMost, LimitMs - elapsed);
      told = IdWaitText(atMost, datagrams);
      NotifyIdWait(true, told);
    }
    // A frame that frees an id comes through the reader; a short look again
    // is enough, and the windows are served meanwhile.
    int slice = kIdPollMs;
    if (LimitMs >= 0) slice = std::clamp(LimitMs - elapsed, 1, slice);
    const int pumpDue = MsUntilWaitPumpDue();
    if (pumpDue >= 0) slice = std::clamp(pumpDue, 1, slice);
    {
      auto lock = LockState();
      stateCv_.wait_for(lock, std::chrono::milliseconds(slice), [this] {
        return aborted_ || abortEvent_->IsSet() || (breakHandle_ && breakHandle_->IsSet()) ||
               lastResult_.Code == 26 || AnsweredLocked();
      });
    }
    RunWaitPumpWhenDue();
  }
}

// After an interim answer the buffer may already hold the next frame (both came
// in one block); it is checked at once instead of waiting for more bytes.
void TCustomDevice::RecheckAfterInterim() {
  if (receiveBuffer_.empty()) return;
  CheckReceivedData(receiveBuffer_);
  if (lastResult_.Code != 3) {
    MakeData(receiveBuffer_, replyData_);
    replyAttempt_ = attempt_;
  }
}

std::chrono::steady_clock::time_point TCustomDevice::WaitNow() const { return WaitClock ? WaitClock() : Clock::now(); }

bool TCustomDevice::WaitForReply(uint16_t Attempts, int i, const TResultCode& previous) {
  auto start = WaitNow();
  bool done = false;
  const int waitTime = waitTime_.load();
  for (;;) {
    const int elapsed = ElapsedMs(start, WaitNow());
    // Out of time, the reply state is still looked at once: on a busy
    // machine this thread may wake long after the reader took a reply, and
    // a reply that is in is the attempt's, not a time-out.
    const bool timeUp = elapsed >= waitTime;
    // A time-out of nothing waits for nothing, and looks for nothing either.
    if (timeUp && waitTime <= 0) break;
    int slice = timeUp ? 0 : std::min(kWaitSliceMs, waitTime - elapsed);
    // Wake for the pump when it falls due before the slice ends.
    const int pumpDue = MsUntilWaitPumpDue();
    if (pumpDue >= 0 && !timeUp) slice = std::clamp(pumpDue, 1, slice);
    enum { kNothing, kReply, kAbort } what = kNothing;
    bool restart = false;
    std::string interimReply;
    bool notifyReceived = false;
    {
      auto lock = LockState();
      auto breakSet = [this] { return breakHandle_ && breakHandle_->IsSet(); };
      stateCv_.wait_for(lock, std::chrono::milliseconds(slice), [&] {
        return ReplySignalledLocked() || abortEvent_->IsSet() || breakSet();
      });
      if (ReplySignalledLocked()) {
        what = kReply;
        int code = lastResult_.Code;
        if (code == 2) return false;
        if (code == 3) {
          lastResult_ = Standard(0);
          code = 0;
        }
        if (code == 23) {
          // An interim answer: the time-out starts again.
          lastResult_.Code = 3;
          replyAttempt_ = 0;
          restart = true;
          interimReply = replyData_;
          RecheckAfterInterim();
        } else if (code == 24) {
          if (i < Attempts) lastResult_.Code = 3;
          return false;
        } else {
          notifyReceived = true;
          done = true;
        }
      } else if (abortEvent_->IsSet() || breakSet()) {
        what = kAbort;
        if (!aborted_) abortResult_ = Standard(6);
        lastResult_ = abortResult_;
        aborted_ = true;
        done = true;
      }
    }
    if (timeUp && what == kNothing) break;
    // Outside the state lock: a clock a test drives may wait for the link.
    if (restart) start = WaitNow();
    if (what == kReply && !done) {
      NotifyPacket(interimReply, false);
      RunWaitPumpWhenDue();
      continue;
    }
    if (notifyReceived) NotifyPacket(ReplyData(), false);
    // By time, reply or not: a controller that answers within every slice
    // must not starve the windows. A Stop pressed here turns the finished
    // transaction's result into code 6, and the operation ends with it.
    if (what != kAbort) RunWaitPumpWhenDue();
    try {
      if (ExternalWaitProc2) {
        TExtWaitProcParams params;
        params.WaitTime = waitTime;
        params.Remaining = std::max(waitTime - ElapsedMs(start, WaitNow()), 0);
        params.Attempts = Attempts;
        params.AttemptNumber = i;
        {
          auto lock = LockState();
          params.SentFrame = ObservedFrame(sentFrame_, command_);
          params.ReplyData = ObservedReply(replyData_, command_);
        }
        params.AbortEvent = abortEvent_.get();
        params.PreviousResult = previous;
        ExternalWaitProc2(this, params);
      }
      if (done) break;
      if (ExternalWaitProc) ExternalWaitProc(this, 0, 0);
    } catch (const std::exception& e) {
      SetResult(1, std::string("ExternalWaitProc error : ") + e.what());
      DebugOutput(std::string("ExternalWaitProc error : ") + e.what() + " " + PortName());
    }
  }
  return done;
}

void TCustomDevice::Execute(const std::string& Command, uint16_t TimeoutMultiplier, uint16_t Attempts) {
  {
    auto lock = LockState();
    // One transaction at a time: a second one started from a handler while the
    // first waits would share its buffers, so it is refused, even after an abort.
    if (busy_) return;
    lastResult_ = {3, ""};
    busy_ = true;
    frameSent_ = false;
  }
  auto* synchronous = dynamic_cast<TSynchronousPort*>(Port());
  try {
    abortEvent_->Reset();
    {
      auto lock = LockState();
      aborted_ = false;
    }
    // Between transactions too: an operation of many quick commands keeps
    // its windows live. A Stop pressed here ends this one before it sends.
    RunWaitPumpWhenDue();
    int i = 0;
    bool done = false;
    auto countAttempt = [&] {
      auto lock = LockState();
      lastAttempt_ = i;
      ++i;
    };
    // Abort has left code 6 behind; nothing is sent.
    while (!Aborted()) {
      const int64_t waitTime = int64_t{TimeoutMultiplier} * timeOutMs_.load();
      waitTime_.store(static_cast<int>(std::min<int64_t>(waitTime, std::numeric_limits<int>::max())));
      if (i > 0) RetryExecution(i);
      TResultCode previous;
      {
        auto lock = LockState();
        previous = lastResult_;
        lastResult_ = {3, ""};
      }
      bool leave = false;
      if (!BeforeExecute(this, static_cast<uint8_t>(i))) {
        if (LastResult().Code != 3) break;
        countAttempt();
      } else {
        TCustomPort* port = Port();
        if (!port) throw std::runtime_error("нет порта");
        // A closed port cannot carry the command nor any answer: say so now
        // rather than wait out the time-out. A port through another
        // controller learns it from that controller's own port.
        if (!synchronous && !port->Active()) {
          SetLastResult(ClosedPortResult());
          break;
        }
        // The wait for an id counts against the attempt's own time: a read
        // that finds every id owed ends within its tries' time-outs.
        const TIdWait idWait = WaitForRequestId(*port, synchronous ? -1 : waitTime_.load());
        if (idWait == TIdWait::Ended) break;
        if (idWait == TIdWait::Answered) {
          done = WaitForReply(Attempts, i, previous);
          if (!done) SetLastResult(Standard(2));
          AttemptEnded();
          countAttempt();
          if (done || Aborted() || LastResult().Code == 6 || i >= Attempts) break;
          continue;
        }
        if (idWait == TIdWait::TimedOut) {
          countAttempt();
          if (Aborted() || i >= Attempts) break;
          continue;
        }
        std::string frame;
        // Bytes still on their way to the other links (the reply to another
        // object's request, say) must not reach this request.
        port->WhileNoDelivery([&] {
          auto lock = LockState();
          receiveBuffer_.clear();
          replyData_.clear();
          // What those bytes made of the result goes with them: left
          // behind, it would turn this frame's own answer away.
          if (lastResult_.Code != 26) lastResult_ = {3, ""};
          ++attempt_;
          replyAttempt_ = 0;
          frameSent_ = true;
          MakeCommand(Command, frame);
          sentFrame_ = frame;
          command_ = Command;
        });
        port->Send(frame);
        NotifyPacket(Command, true);
        if (Aborted()) {
          auto lock = LockState();
          lastResult_ = abortResult_;
        } else if (StopAfterSend) {
          SetLastResult(Standard(0));
          leave = true;
        } else if (synchronous) {
          // The exchange ran inside Send; any reply has been delivered already.
          if (synchronous->CarrierResult().Code != 0) {
            leave = true;
          } else {
            const int code = LastResult().Code;
            if (code == 3) {
              // nothing arrived: next attempt
            } else if (code == 24) {
              {
                auto lock = LockState();
                lastResult_.Code = 3;
              }
              if (i + 1 >= Attempts) {
                NotifyPacket(ReplyData(), false);
                leave = true;
              }
            } else {
              NotifyPacket(ReplyData(), false);
              leave = true;
            }
          }
        } else {
          done = WaitForReply(Attempts, i, previous);
          if (!done) SetLastResult(Standard(2));
        }
        AttemptEnded();
        if (!leave) countAttempt();
      }
      if (leave) break;
      const int code = LastResult().Code;
      if (done || Aborted() || code == 6 || i >= Attempts) break;
    }
  } catch (const std::exception& e) {
    SetResult(1, std::string("execute error : ") + e.what());
    DebugOutput(std::string("execute error : ") + e.what() + " " + PortName());
  }
  auto lock = LockState();
  busy_ = false;
  // A line that hung up closed its port before it told the request: the
  // user learns that, and how to open it again.
  if (lastResult_.Code == 26 && !synchronous && lastResult_.Text == Standard(26).Text) {
    TCustomPort* port = Port();
    if (port != nullptr && !port->Active()) lastResult_ = ClosedPortResult();
  }
  if (lastResult_.Code == 3 && synchronous) {
    const TResultCode own = synchronous->ExchangeResult();
    lastResult_ = own.Code != 0 ? own : Standard(2);
    lastResult_.Text = "транзит: " + lastResult_.Text;
  }
}

// ---------------------------------------------------------------------- TDevice

TDevice::~TDevice() = default;

void TDevice::SetEprom(const TCustomEprom& Source) {
  if (eprom_) eprom_->Assign(Source);
}

void TDevice::DoAction(uint8_t ActionCode, const std::string& ActionStr, int ActionSize, uint8_t ActionType) {
  ActionText = ActionStr;
  if (OnAction) OnAction(this, ActionCode, ActionStr, ActionSize, ActionType);
  for (TCustomDeviceLink* link : Links())
    if (link->OnAction) link->OnAction(this, ActionCode, ActionStr, ActionSize, ActionType);
}

void TDevice::DoDetailedInfo(TDeviceDetailMode Mode, const std::string& Text, int TryNumber) {
  if (OnDetailedInfo) OnDetailedInfo(this, Mode, Text, TryNumber);
}

void TDevice::DetailStart() { DoDetailedInfo(dmStart, ActionText, 0); }

void TDevice::DetailStartText(const std::string& Text) {
  ActionText = Text;
  DoDetailedInfo(dmStart, Text, 0);
}

void TDevice::DetailDone() {
  const TResultCode result = LastResult();
  DoDetailedInfo(result.Code == 0 ? dmDoneOK : dmDoneFail, result.Text, 0);
}

void TDevice::RetryExecution(int Attempt) { DoDetailedInfo(dmRepeat, ActionText, Attempt); }

// ------------------------------------------------------------ TCustomDeviceLink

TCustomDeviceLink::~TCustomDeviceLink() { SetDevice(nullptr); }

void TCustomDeviceLink::SetDevice(TDevice* Value) {
  if (device_ == Value) return;
  if (device_) device_->DetachLink(this);
  device_ = Value;
  if (device_) device_->AttachLink(this);
}
