#pragma once
// The request/response engine that every controller class runs on.
//
// One transaction at a time: a command text is framed by the controller class,
// sent through the port, and the caller's thread waits for the reply, an abort
// or the time-out, retrying as asked. Results are left in LastResult(), never
// thrown.
//
// Replies arrive in the port's reader thread (DoReceiveData). The engine
// appends them to the receive buffer under its state lock, lets the controller
// class check them there, and wakes the waiter at once through a condition
// variable. Every attempt carries a number, and a reply signal counts only for
// the attempt it was raised in, so a reply that comes late can never complete
// a later attempt. The waiter sleeps in slices of at most 100 ms; the pump
// hook runs by time (link/wait_pump.h), inside a wait as well as between
// transactions, reply or not, so a window stays live and can call Abort().
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "controller/data_blocks.h"
#include "controller/result_code.h"
#include "link/port.h"

class TCustomDevice;
class TDevice;
class TCustomDeviceLink;

enum TDeviceDetailMode { dmStart, dmRepeat, dmDoneOK, dmDoneFail };

// A manual-reset event that a waiting transaction watches besides the reply:
// the device's own abort event, or a break signal handed in from outside
// (SetBreakHandle). Setting it wakes every device that watches it at once.
class TWaitSignal {
 public:
  TWaitSignal() = default;
  TWaitSignal(const TWaitSignal&) = delete;
  TWaitSignal& operator=(const TWaitSignal&) = delete;

  void Set();
  void Reset() { set_.store(false); }
  bool IsSet() const { return set_.load(); }

  // Wake-ups for the watchers; Unsubscribe returns only when no wake-up of
  // that watcher is running any more.
  int Subscribe(std::function<void()> wake);
  void Unsubscribe(int token);

 private:
  std::atomic<bool> set_{false};
  std::mutex mutex_;
  std::vector<std::pair<int, std::function<void()>>> watchers_;
  int nextToken_ = 1;
};

using TPacketEvent =
    std::function<void(TCustomDevice* ADevice, const std::string& APacket, const std::string& AData)>;
using TDeviceActionEvent =
    std::function<void(TCustomDevice* ADevice, uint8_t AActionCode, const std::string& AActionStr,
                       int AActionSize, uint8_t AActionType)>;
using TExecuteEvent = std::function<bool(TCustomDevice* ADevice, uint8_t ATranasction)>;
using TExternalWaitProc = std::function<void(TCustomDevice* ADevice, int ATimeOut, uint8_t ATransaction)>;
using TDetailInfoEvent = std::function<void(const TCustomDevice* ADevice, TDeviceDetailMode AMode,
                                            const std::string& AStr, int ATryNumber)>;
// A request waits for a sender id (Waiting, with Text saying what for and
// how long at most), or that wait is over (Waiting false, Text empty). Told
// again while the wait goes on, as the time left shrinks.
using TIdWaitEvent = std::function<void(TCustomDevice* ADevice, bool Waiting, const std::string& Text)>;

// What the engine hands to ExternalWaitProc2 between wait slices.
struct TExtWaitProcParams {
  int WaitTime = 0;       // ms allowed for this attempt
  int Remaining = 0;      // ms left, never below 0
  int Attempts = 0;
  int AttemptNumber = 0;
  std::string SentFrame;  // as observers see it: secrets masked
  std::string ReplyData;
  TWaitSignal* AbortEvent = nullptr;
  TResultCode PreviousResult;  // what the device held before this attempt began
};
using TExternalWaitProc2 = std::function<void(TCustomDevice* ADevice, const TExtWaitProcParams& AParams)>;

// What a request that cannot be answered on a silent link tells the user to do.
inline constexpr char kReopenIfSilent[] = "если регистратор молчит, откройте порт заново";
// What a request that waits for a sender id waits for, and how long at most
// (MsAtMost; -1: not known): over datagrams, for copies of earlier answers
// to outlive their lifetime; else, for the answers themselves.
std::string IdWaitText(int MsAtMost, bool Datagrams);

// Runs about every kWaitPumpIntervalMs while transactions wait or follow one
// another, in the waiting thread. The program sets it to process pending
// window events; without one the wait simply goes on. An empty function
// removes it. It is the link layer's wait pump (link/wait_pump.h), so the
// modem's waits use it too.
void SetTransactionPumpHook(std::function<void()> hook);

// A port whose Send runs the whole exchange in the caller's thread and has
// delivered any reply before it returns (a port through another controller).
// The engine takes its reply as already delivered and does not wait.
class TSynchronousPort {
 public:
  virtual ~TSynchronousPort() = default;
  // The last result of the controller that carries the exchange.
  virtual TResultCode CarrierResult() const = 0;
  // The port's own result of its last exchange.
  virtual TResultCode ExchangeResult() const = 0;
};

// A class that overrides CheckReceivedData or MakeData must call SetPort(nullptr)
// in its own destructor, so that the reader thread never calls into a half-destroyed object.
class TCustomDevice : public TCustomPortLink {
 public:
  TCustomDevice();
  // Leaves the port and detaches every device link (their Device() becomes nullptr).
  ~TCustomDevice() override;

  // Largest memory chunk per command, 1..255 (the count travels in one byte).
  uint16_t BlockSize() const { return blockSize_; }
  // False, and nothing changed, for a value outside 1..255.
  bool SetBlockSize(int value);

  // Seconds, held as milliseconds; a remainder counts as one more second.
  uint8_t TimeOut() const;
  void SetTimeOut(uint8_t seconds);
  int TimeOutMs() const { return timeOutMs_.load(); }
  void SetTimeOutMs(int ms) { timeOutMs_.store(ms < 0 ? 0 : ms); }
  // Milliseconds allowed for the current attempt.
  int WaitTime() const { return waitTime_.load(); }

  // The attempt count that controller operations pass to Execute.
  uint8_t Transactions = 20;
  // When set, a transaction ends successfully right after its request is sent.
  bool StopAfterSend = false;

  TPacketEvent OnSendPacket;
  TPacketEvent OnReceivePacket;
  TDeviceActionEvent OnAction;
  TExecuteEvent OnBeforeExecute;
  TExternalWaitProc ExternalWaitProc;
  TDetailInfoEvent OnDetailedInfo;
  TExternalWaitProc2 ExternalWaitProc2;
  // The clock the waits for a free id and for a reply run on; the steady
  // clock when empty. A test moves it on to end a wait for a reply it knows
  // will not come, or times the waits on the clock its controller's answers
  // are timed on. It is never read under the device's state lock.
  std::function<std::chrono::steady_clock::time_point()> WaitClock;

  std::vector<TCustomDeviceLink*> Links() const;

  std::string SentFrame() const;
  bool Busy() const;
  bool Aborted() const;
  std::string ReceiveBuffer() const;
  std::string ReplyData() const;
  int LastAttempt() const;
  TResultCode LastResult() const;
  void SetLastResult(const TResultCode& result);
  void SetResult(int code, const std::string& text);

  // Ends a waiting transaction with code 6; safe from the pump hook, from an
  // event handler during the wait, or from another thread.
  void Abort();
  // The same, ending it with Why instead: the link under the controller has
  // gone, and the operation ends saying so.
  void Abort(const TResultCode& Why);
  // An extra signal that aborts a waiting transaction like Abort(); nullptr removes it.
  void SetBreakHandle(std::shared_ptr<TWaitSignal> handle);
  TWaitSignal* AbortEvent() const { return abortEvent_.get(); }

  // One memory read command (Count <= 255): Data receives 2*Count hex digits.
  virtual void ReadBlock(int Address, int Count, std::string& Data, uint8_t Mode) = 0;
  // One memory write command of Count bytes given as hex text.
  virtual void WriteBlock(int Address, const std::string& Data, uint8_t Mode, int Count) = 0;
  // Frames a command text. Called with the state lock held.
  virtual void MakeCommand(const std::string& Command, std::string& Frame) = 0;
  // False when aborted; else OnBeforeExecute's answer when set; else true.
  virtual bool BeforeExecute(TCustomDevice* Sender, uint8_t Attempt);
  virtual void RetryExecution(int Attempt) = 0;
  // Extracts the reply. Called in the reader thread with the state lock held.
  virtual void MakeData(const std::string& Buffer, std::string& Data) = 0;
  // Parses the buffer and sets the result (code 3 while incomplete). Called in
  // the reader thread with the state lock held; consumed bytes are removed.
  virtual void CheckReceivedData(std::string& Buffer) = 0;
  // Reads Count bytes block by block; stops at the first failing block and
  // keeps what was read before it.
  virtual void ReadData(int Address, uint32_t Count, uint8_t Mode, std::string& Data);
  // Writes Count bytes given as hex text in blocks (246 bytes at most for
  // memory kinds 0 and 1); stops after the first failing block.
  void WriteData(int Address, const std::string& Data, uint32_t Count, uint8_t Mode);
  // The first address of the block WriteData handled last: after a failed
  // write, where the controller's memory stops holding what was sent. -1
  // before any block and after ResetLastWriteAddress.
  int LastWriteAddress() const { return lastWriteAddress_; }
  void ResetLastWriteAddress() { lastWriteAddress_ = -1; }
  // Shows the result's text unless its code is among `Except` or it has no text;
  // -1 when nothing was shown, else the message box's answer.
  // OnShowError sees a result that is to be shown first and may put it in
  // better words by changing the device's result: the firmware update names
  // a controller that waits in its boot loader.
  std::function<void(TCustomDevice& Device)> OnShowError;
  virtual int ShowError(const std::string& Caption, const std::string& Extra, unsigned Flags,
                        std::initializer_list<int> Except);
  // The transaction. Attempts is the total count, at least one is always made.
  virtual void Execute(const std::string& Command, uint16_t TimeoutMultiplier, uint16_t Attempts);
  virtual void ClearSentFrame();

  // Whether the next request may go out now under an id that no reply still
  // on its way could answer (the controller classes keep their ids with the
  // link, link/sender_ids.h). Until it may, Execute waits.
  virtual bool NextRequestIdFree() { return true; }
  // Whether an answer is still owed to a frame on the link: while none is,
  // every id that is held comes free at a time known beforehand, and a
  // request waits for it however long its own time-out.
  virtual bool LinkOwesAnswers() const { return true; }
  // Called while the next request waits for an id: the controller classes
  // measure a link whose every id is owed (link/sender_ids.h).
  virtual void SendProbe() {}
  // How long at most the next request still waits for its id, in ms; -1
  // when only an answer can end the wait.
  virtual int RequestIdWaitMs() const { return -1; }
  // Whether that wait is for copies a datagram path may still bring.
  virtual bool IdWaitForDatagrams() const { return false; }
  // Told to the links and to the device's own handler of each wait for an id.
  TIdWaitEvent OnIdWait;
  // Whether bytes that come before this transaction's first frame went out
  // may be its answer: only where the reply names the frame it answers (the
  // controller classes' ids), as for a request that asks again what the last
  // one asked. A plain byte exchange cannot tell them from the answer to
  // what was sent before.
  virtual bool TakesAnswersBeforeItsFrame() const { return false; }

  void DoReceiveData(const std::string& data) override;
  void DoSendData(const std::string&) override {}

 protected:
  // Guards everything the reader thread touches: the receive buffer, the reply,
  // the result, the attempt number and the controller class's reply state.
  // Recursive, so a controller class may call the public accessors from inside
  // CheckReceivedData and MakeData.
  std::unique_lock<std::recursive_mutex> LockState() const {
    return std::unique_lock<std::recursive_mutex>(stateMutex_);
  }
  // Starts a fresh attempt number, so that only a reply to what is sent next
  // can signal. Used for requests sent outside the attempt loop.
  void ResetReplyEvent();
  // Waits, without pumping, until a reply arrived for the current attempt
  // number or `ms` passed. True when a reply arrived.
  bool WaitReplyEvent(int ms);
  // How a wait for a free sender id ended.
  enum class TIdWait {
    Free,      // the request may go out
    Ended,     // aborted, the port closed or the link broke: the result says which
    TimedOut,  // no id came free within the limit: the result says why
    Answered,  // an answer to an earlier attempt of the request came meanwhile
  };
  // Waits, the windows live, until NextRequestIdFree, at most LimitMs
  // (below 0: without limit).
  TIdWait WaitForRequestId(TCustomPort& Port, int LimitMs);
  // An attempt is over: its reply came, or its wait ended without one.
  virtual void AttemptEnded() {}
  // Every block received, in the reader thread under the state lock, whether
  // a transaction waits or not: the controller classes count the frames of
  // their requests in it.
  virtual void WatchReceived(const std::string& /*Data*/) {}
  // Tells the links and the device's own event of a sent command or a received reply.
  void NotifyPacket(const std::string& Text, bool Sending);
  // Tells the links and the device's own handler of a wait for an id.
  void NotifyIdWait(bool Waiting, const std::string& Text);
  // The command and frame as observers see them; controller classes hide
  // secrets here. The wire always carries the real bytes.
  virtual std::string ObservedCommand(const std::string& command) const { return command; }
  virtual std::string ObservedFrame(const std::string& frame, const std::string& command) const;
  // The reply to `command` as observers see it; the received frame follows it.
  virtual std::string ObservedReply(const std::string& reply, const std::string& /*command*/) const { return reply; }
  std::string PortName() const;

 private:
  friend class TCustomDeviceLink;
  void AttachLink(TCustomDeviceLink* link);
  void DetachLink(TCustomDeviceLink* link);
  bool ReplySignalledLocked() const { return replyAttempt_ != 0 && replyAttempt_ == attempt_; }
  // An answer came for the request in flight (the signal of the one before
  // it, already taken, is none: waking on it would spin).
  bool AnsweredLocked() const { return ReplySignalledLocked() && lastResult_.Code != 3 && lastResult_.Code != 2; }
  void WakeWaiter();
  // One wait for the reply of the attempt just sent; true when it ended the attempt.
  bool WaitForReply(uint16_t Attempts, int i, const TResultCode& previous);
  std::chrono::steady_clock::time_point WaitNow() const;
  void RecheckAfterInterim();

  mutable std::recursive_mutex stateMutex_;
  std::condition_variable_any stateCv_;

  uint16_t blockSize_ = 32;
  std::atomic<int> timeOutMs_{5000};
  std::atomic<int> waitTime_{0};
  int lastWriteAddress_ = -1;

  mutable std::mutex linksMutex_;
  std::vector<TCustomDeviceLink*> links_;

  // Under stateMutex_.
  std::string sentFrame_;
  std::string command_;  // the command of sentFrame_
  bool busy_ = false;
  bool aborted_ = false;
  TResultCode abortResult_;  // what an abort ends the transaction with
  std::string receiveBuffer_;
  std::string replyData_;
  int lastAttempt_ = 0;
  TResultCode lastResult_{3, ""};
  uint64_t attempt_ = 1;       // number of the request last sent
  uint64_t replyAttempt_ = 0;  // attempt the reply event was raised for (0: reset)
  bool frameSent_ = false;     // a frame of the running transaction has gone out

  std::shared_ptr<TWaitSignal> abortEvent_;
  int abortToken_ = 0;
  std::mutex breakMutex_;                    // serialises SetBreakHandle
  std::shared_ptr<TWaitSignal> breakHandle_;  // under stateMutex_
  int breakToken_ = 0;
};

class TDevice : public TCustomDevice {
 public:
  TDevice() = default;
  ~TDevice() override;

  // The controller's network address; 255 accepts replies from any address.
  uint8_t DeviceId() const { return deviceId_.load(); }
  void SetDeviceId(uint8_t value) { deviceId_.store(value); }

  // The configuration-image object, owned (nullptr until a controller class creates it).
  TCustomEprom* GetEprom() const { return eprom_.get(); }
  // Copies Source into the owned object (never a swap): an image from
  // elsewhere (a file, a project), which a controller class may note.
  virtual void SetEprom(const TCustomEprom& Source);

  // The text of the current progress action.
  std::string ActionText;

  void DoAction(uint8_t ActionCode, const std::string& ActionStr, int ActionSize, uint8_t ActionType);
  void DoDetailedInfo(TDeviceDetailMode Mode, const std::string& Text, int TryNumber);
  void DetailStart();
  void DetailStartText(const std::string& Text);
  void DetailDone();
  void RetryExecution(int Attempt) override;

 protected:
  // Controller classes create their image object here; a later call replaces it.
  void CreateEprom(std::unique_ptr<TCustomEprom> eprom) { eprom_ = std::move(eprom); }

 private:
  std::atomic<uint8_t> deviceId_{0};
  std::unique_ptr<TCustomEprom> eprom_;
};

// An observer of a device (progress windows, logs).
class TCustomDeviceLink {
 public:
  TCustomDeviceLink() = default;
  TCustomDeviceLink(const TCustomDeviceLink&) = delete;
  TCustomDeviceLink& operator=(const TCustomDeviceLink&) = delete;
  virtual ~TCustomDeviceLink();

  TDevice* Device() const { return device_; }
  // Leaves the old device and joins the new one; the same device again does nothing.
  void SetDevice(TDevice* Value);

  TDeviceActionEvent OnAction;
  TPacketEvent OnReceivePacket;
  TPacketEvent OnSendPacket;
  TIdWaitEvent OnIdWait;

 private:
  friend class TCustomDevice;
  TDevice* device_ = nullptr;
};

class TDeviceLink : public TCustomDeviceLink {};
