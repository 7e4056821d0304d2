#pragma once
// The Hayes modem driver. A TModem is a link of the program's port: it sends
// command strings through the port and classifies everything the port
// receives into response categories by substring patterns. It dials a number
// and waits for the connection, asks a GSM modem why a call failed, and hangs
// up by dropping DTR or by the escape sequence and a hang-up command.
//
// Commands run in the caller's thread and wait there; the wait calls the
// shared wait pump (link/wait_pump.h) or the modem's ExternalWaitProc, so a
// window's Abort button can end it. The modem's answers arrive in the port's
// reader thread, which also fires the TModemLink events OnCommand and
// OnChangeState. TModemLink events are therefore called from either thread: a
// window must post what it needs to its own thread (a queued signal) and never
// touch a widget from inside the handler.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "link/port.h"

class TModem;
class TModemCommand;
class TModemCommands;
class TModemLink;

using TModemEvent = std::function<void(TModem* AModem)>;
using TModemCommandEvent = std::function<void(TModem* AModem, const std::string& aCommand)>;

// One pattern of a response category and the message shown when it matches.
class TModemMessage {
 public:
  TModemMessage(TModemCommand* owner, std::string pattern, std::string text)
      : Owner(owner), Pattern(std::move(pattern)), Text(std::move(text)) {}
  TModemCommand* Owner;
  std::string Pattern;  // looked for anywhere in the modem's output
  std::string Text;
};

// One response category: its patterns in match order.
class TModemCommand {
 public:
  TModemCommand(TModemCommands* owner, std::string name, int id)
      : Owner(owner), Name(std::move(name)), Id(id) {}
  TModemCommand(const TModemCommand&) = delete;
  TModemCommand& operator=(const TModemCommand&) = delete;

  TModemMessage* AddMessage(const std::string& Pattern, const std::string& Text);
  // The messages in order (a snapshot of the pointers).
  std::vector<TModemMessage*> Messages() const;

  TModemCommands* Owner;
  std::string Name;
  int Id;

 private:
  friend class TModemCommands;
  std::vector<std::unique_ptr<TModemMessage>> messages_;
};

// Category numbers the driver reports without a pattern.
inline constexpr int mcNone = -1;
inline constexpr int mcConnected = 0;
inline constexpr int mcOk = 1;
inline constexpr int mcNoConnection = 2;
inline constexpr int mcError = 3;
inline constexpr int mcAborted = 4;
inline constexpr int mcTimeOut = 5;
inline constexpr int mcPortNotOpen = 6;

// The set of category numbers 0..255 a command may end with.
class TModemCategorySet {
 public:
  TModemCategorySet() = default;
  TModemCategorySet(std::initializer_list<int> ids) {
    for (int id : ids) Include(id);
  }
  void Include(int id) {
    if (id >= 0 && id < 256) bits_[static_cast<unsigned>(id) / 64] |= std::uint64_t{1} << (id % 64);
  }
  // Ids outside 0..255 are never in the set.
  bool Contains(int id) const {
    return id >= 0 && id < 256 && (bits_[static_cast<unsigned>(id) / 64] >> (id % 64) & 1u) != 0;
  }

 private:
  std::uint64_t bits_[4] = {};
};

// The response categories. The list is shared between the thread that edits
// the settings and the port's reader that matches against it, so every list
// operation takes the list's lock. A message pointer stays valid as long as
// the list itself: the modem's LastMessage may point into categories that the
// settings dialog has since replaced.
class TModemCommands {
 public:
  static constexpr int MaxCommands = 10;

  TModemCommands();  // the default categories
  TModemCommands(const TModemCommands&) = delete;
  TModemCommands& operator=(const TModemCommands&) = delete;

  // Clear, then the four default categories.
  void SetDefaults();
  void Clear();
  // nullptr when MaxCommands categories exist already.
  TModemCommand* AddCommand(const std::string& Name, int Id);
  // The categories in order (a snapshot of the pointers).
  std::vector<TModemCommand*> Items() const;
  // Walks the allowed categories in order and their messages in order; the
  // first pattern found anywhere in Text gives its category's Id and the
  // message. No match gives (-1, nullptr).
  std::pair<int, TModemMessage*> Match(const std::string& Text) const;
  // Dest is cleared and receives every category and message, in order;
  // Allowed is not copied.
  void AssignTo(TModemCommands& Dest) const;

  TModemCategorySet Allowed() const;
  void SetAllowed(const TModemCategorySet& value);

 private:
  friend class TModemCommand;
  mutable std::recursive_mutex mutex_;
  std::vector<std::unique_ptr<TModemCommand>> items_;
  std::vector<std::unique_ptr<TModemCommand>> retired_;  // cleared, kept for pointers still held
  TModemCategorySet allowed_;
};

class TModemSettings {
 public:
  // Empty strings and zero values; TModem puts in its defaults.
  TModemSettings();
  TModemSettings(const TModemSettings&) = delete;
  TModemSettings& operator=(const TModemSettings&) = delete;

  // Copies everything but PulsePrefix, TonePrefix and UseDCD; the categories
  // as TModemCommands::AssignTo.
  void AssignTo(TModemSettings& Dest) const;

  TModemCommands& Commands() { return *commands_; }
  const TModemCommands& Commands() const { return *commands_; }

  std::string DialPrefix;
  std::string DialSuffix;
  std::string Number;
  std::string HangUp;  // sent with its "~" pauses
  std::string InitString;
  std::string BreakCommand;  // ends a command that was aborted
  std::string DialDedicatedStr;
  int DTRHangUpTime = 0;  // ms DTR is held low; 0 or less means 500
  std::string PulsePrefix;
  std::string TonePrefix;
  bool DTRHangUp = false;
  bool UseDCD = false;
  int DialRetries = 0;

 private:
  std::unique_ptr<TModemCommands> commands_;
};

// True when Number can follow "ATD" as a modem takes it: not empty, and
// printable ASCII only (digits, dial modifiers, blanks). Bytes of another
// kind read from a frame make no number to dial or to keep.
bool IsDialString(std::string_view Number);

// The state a command ends with.
struct TModemResult {
  int LastCommand = mcNone;
  TModemMessage* LastMessage = nullptr;
  int Action = -1;
  int Connected = 0;
};

// Actions (TModem::Action) and their names.
inline constexpr int maNone = -1;
inline constexpr int maDial = 0;
inline constexpr int maInit = 1;
inline constexpr int maHangUp = 2;
inline constexpr int maAbort = 3;
inline constexpr int maCommand = 4;
// "Нет операции" for -1, then the names of actions 0..4; "" outside.
std::string ModemActionName(int action);

class TModem : public TPortLink {
 public:
  // Nested so that it can live beside the transaction engine's wait procedure
  // of the same name in one translation unit.
  using TExternalWaitProc = std::function<void(TModem* AModem, int ATimeOut)>;

  TModem();
  ~TModem() override;

  TModemSettings& Settings() { return *settings_; }
  const TModemSettings& Settings() const { return *settings_; }
  TExternalWaitProc ExternalWaitProc;
  // Everything the modem sent since the current command started.
  std::string ModemReceivedData() const;

  int LastCommand() const;
  // The message that matched last; nullptr when none.
  TModemMessage* LastMessage() const;
  int Action() const;
  int Connected() const;

  // The port's receive notification; runs in the port's reader thread.
  void DoReceiveData(const std::string& Data) override;

  // Dials Number; the response category.
  int Dial();
  // 1 when disconnected, else the category of the last step.
  int HangUp();
  // 1 disconnected, 3 still connected. DTR is held low with the windows
  // served, as a command waits; a call made while DTR is held (a handler the
  // wait runs) finds the hang-up under way and reports the state as it stands.
  int HangUpByDTR();
  // The category of the hang-up exchange.
  int HangUpByCommand();
  // Ends the running command; safe from any thread and from a handler that
  // the wait runs.
  void Abort();
  // One command with Action 4; Reply gets what the modem sent when it
  // answered OK. The category.
  int RawCommand(const std::string& Text, std::string& Reply, bool Escapes, int TimeOut);
  // The common step of every command: sends Text (with its escapes), then
  // unless NoWait waits up to TimeOut seconds for an answer of an Allowed category.
  void SendCommandAndWait(const std::string& Text, bool NoWait, TModemResult& Result, int TimeOut,
                          const TModemCategorySet& Allowed);

  void SetCommand(int Category, TModemMessage* Message);
  void SetConnected(int Value);
  void SetAction(int Value);

 protected:
  // Drops (false) or raises (true) DTR of a serial port; nothing on any other port.
  virtual void SetDTR(bool on);

 private:
  friend class TModemLink;
  enum class TLinkEvent { Action, ChangeState, Command };
  void Attach(TModemLink* link);
  void Detach(TModemLink* link);
  void FireLinks(TLinkEvent event);
  void FireSendCommand(const std::string& command);
  // Waits up to ms for WaitEvent in slices of at most 100 ms, pumping between
  // them; true when it was signalled.
  bool WaitPause(int ms);
  // The step between two slices of a wait: ExternalWaitProc when set, else the wait pump.
  void Pump(int TimeOut);
  // Sleeps ms, then serves the windows (Pump); for the steps of the DTR hang-up.
  void PumpedStep(int ms);
  void ResetWait();
  void SignalWait();
  void ClearReceived();
  bool CarrierDetect();
  bool LineShowsNoCarrier();

  std::unique_ptr<TModemSettings> settings_;

  mutable std::mutex mutex_;  // the state below and WaitEvent
  std::condition_variable waitCv_;
  bool waitSignalled_ = false;  // WaitEvent (manual reset)
  std::string pendingText_;
  std::string responseBuffer_;  // at most the last 100 characters
  std::string modemReceivedData_;
  int lastCommand_ = mcNone;
  TModemMessage* lastMessage_ = nullptr;
  int action_ = maNone;
  int connected_ = 0;
  std::atomic<bool> aborted_{false};
  bool processEscapes_ = true;

  mutable std::recursive_mutex linksMutex_;
  std::vector<TModemLink*> links_;
  bool linksMuted_ = false;
  int savedDtrControl_ = -1;  // the port's DTR setting while a hang-up holds DTR low
  bool holdingDtr_ = false;   // a hang-up by DTR is under way (in the waiting thread)
};

// A window's view of a modem: the modem's events for one observer.
class TModemLink {
 public:
  TModemLink() = default;
  TModemLink(const TModemLink&) = delete;
  TModemLink& operator=(const TModemLink&) = delete;
  ~TModemLink() { SetModem(nullptr); }

  TModem* Modem() const;
  // Leaves the old modem's links and joins the new one's.
  void SetModem(TModem* value);

  TModemEvent OnAction;
  TModemEvent OnChangeState;
  TModemEvent OnCommand;
  TModemCommandEvent OnSendCommand;

 private:
  friend class TModem;
  std::atomic<TModem*> modem_{nullptr};
};

// A GSM call-control cause and its text.
struct TCEERCode {
  int Code;
  const char* Text;
};

// Finds "+CEER:" in Reply and puts the text after it (to the next CR, trimmed)
// into CauseText, followed by " (" cause text ")" when the cause number or its
// class value has a text. CauseText is left unchanged when Reply has no "+CEER:".
void DecodeCeer(const std::string& Reply, std::string& CauseText);
