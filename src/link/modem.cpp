/*
 * Runs a modem by text commands over a port and tracks whether its line is up. SendCommandAndWait
 * does the central work: it opens the port if needed, sends the text in pieces and sleeps on a
 * condition variable, pumping between waits. Meanwhile DoReceiveData collects what the port
 * delivers, matches it against the allowed answer categories, stores the outcome and wakes the
 * sender. Dialling, raw commands and hanging up by command are sequences of such exchanges, while
 * a hang-up by DTR works on the serial line itself. The answer and state fields are shared under
 * mutex_; linksMutex_ guards the observers and stays held while their handlers run.
 */
#include "link/modem.h"

#include <algorithm>
#include <chrono>
#include <cctype>
#include <thread>

#include "common/debug_log.h"
#include "link/serial_port.h"
#include "link/socket_port.h"
#include "link/wait_pump.h"

namespace {

using Clock = std::chrono::steady_clock;

// Limits the text used for matching, not the full reply. An answer split over several blocks is
// still recognised as long as its pattern fits in this tail.
constexpr std::size_t kResponseBufferSize = 100;
constexpr int kPauseMs = 220;       // one "~"
constexpr int kWaitStepMs = 60;     // between two calls of the wait proc or pump
constexpr int kPauseSliceMs = 100;  // longest unpumped stretch of a pause
constexpr int kDtrStepMs = 50;
constexpr int kDefaultDtrHangUpMs = 500;
constexpr int kCarrierDropMs = 2000;

const TCEERCode kCeerCodes[] = {
    {1, "Unassigned (unallocated) number"},
    {3, "No route to destination"},
    {6, "Channel unacceptable"},
    {8, "Operator determined barring"},
    {16, "Normal call clearing"},
    {17, "User busy"},
    {18, "No user responding"},
    {19, "User alerting, no answer"},
    {21, "Call rejected"},
    {22, "Number changed"},
    {26, "Non selected user clearing"},
    {27, "Destination out of order"},
    {28, "Invalid number format (incomplete number)"},
    {29, "Facility rejected"},
    {30, "Response to STATUS ENQUIRY"},
    {31, "Normal, unspecified"},
    {34, "No circuit/channel available"},
    {38, "Network out of order"},
    {41, "Temporary failure"},
    {42, "Switching equipment congestion"},
    {43, "Access information discarded"},
    {44, "Requested circuit/channel not available"},
    {47, "Resources unavailable, unspecified"},
    {49, "Quality of service unavailable"},
    {50, "Requested facility not subscribed"},
    {55, "Incoming calls barred with in the CUG"},
    {57, "Bearer capability not authorized"},
    {58, "Bearer capability not presently available"},
    {63, "Service or option not available, unspecified"},
    {65, "Bearer service not implemented"},
    {68, "ACM equal to or greater than ACMmax"},
    {69, "Requested facility not implemented"},
    {70, "Only restricted digital information bearer capability is available"},
    {79, "Service or option not implemented, unspecified"},
    {81, "Invalid transaction identifier value"},
    {87, "User not member of CUG"},
    {88, "Incompatible destination"},
    {91, "Invalid transit network selection"},
};

// Indexed by action + 1, so the first entry belongs to action -1 and the last to action 4.
// ModemActionName repeats these bounds and must change together with the list.
const char* const kActionNames[] = {"Нет операции",      "Набор номера", "Инициализация",
                                    "Разрыв соединения", "Прерывание",   "Команда"};

// The table is ascending: the search ends at the first larger number.
const char* FindCeerText(int cause) {
  for (const TCEERCode& row : kCeerCodes) {
    if (row.Code == cause) return row.Text;
    if (row.Code > cause) break;
  }
  return nullptr;
}

// The cause that stands for the class of an unknown cause; -1 when none.
int CeerClassValue(int cause) {
  // Each row holds first cause, last cause and the cause that stands for the class. Cause 35, for
  // example, falls in 32..46 and gives 47.
  static const int kClasses[][3] = {{0, 30, 31},   {32, 46, 47},   {48, 62, 63},   {64, 78, 79},
                                    {80, 94, 95},  {96, 110, 111}, {112, 126, 127}};
  for (const auto& c : kClasses)
    if (cause >= c[0] && cause <= c[1]) return c[2];
  return -1;
}

// A whole decimal number, or -1.
int ParseCause(const std::string& text) {
  // Nine digits give at most 999999999, which fits in a 32-bit int, so the sum below cannot
  // overflow.
  if (text.empty() || text.size() > 9) return -1;
  int value = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Strips control characters as well as blanks. The unsigned casts keep bytes from 0x80 up, which
// would compare as negative where char is signed.
std::string Trim(const std::string& s) {
  std::size_t b = 0;
  std::size_t e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

// "^c" stands for one control character: c - 64, or c + 64 below 64.
std::string ReplaceCarets(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '^' && i + 1 < text.size()) {
      // "^M" gives 77 - 64 = 13, a carriage return; "^?" gives 63 + 64 = 127. A caret at the very
      // end has no partner and is copied as it is.
      const auto c = static_cast<unsigned char>(text[++i]);
      out.push_back(static_cast<char>(c >= 64 ? c - 64 : c + 64));
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// Uses the steady clock, so a change of the system time neither shortens nor prolongs a time-out.
int ElapsedMs(Clock::time_point since) {
  return static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

// Accepts printable ASCII, 0x20 to 0x7E, and refuses an empty string. Bytes above 0x7F fail
// whether char is signed or not.
bool IsDialString(std::string_view Number) {
  return !Number.empty() && std::all_of(Number.begin(), Number.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

std::string ModemActionName(int action) {
  if (action < -1 || action > 4) return {};
  return kActionNames[action + 1];
}

// ---------------------------------------------------------------- categories

TModemMessage* TModemCommand::AddMessage(const std::string& Pattern, const std::string& Text) {
  // The lock stays empty for a command without an owner. The owner's mutex is recursive, because
  // SetDefaults and AssignTo already hold it when they add messages.
  std::unique_lock<std::recursive_mutex> lock;
  if (Owner) lock = std::unique_lock(Owner->mutex_);
  // Messages are held by pointer, so those handed out earlier stay valid when the vector grows.
  messages_.push_back(std::make_unique<TModemMessage>(this, Pattern, Text));
  return messages_.back().get();
}

std::vector<TModemMessage*> TModemCommand::Messages() const {
  std::unique_lock<std::recursive_mutex> lock;
  if (Owner) lock = std::unique_lock(Owner->mutex_);
  std::vector<TModemMessage*> out;
  for (const auto& m : messages_) out.push_back(m.get());
  return out;
}

TModemCommands::TModemCommands() { SetDefaults(); }

void TModemCommands::SetDefaults() {
  // Held over the whole rebuild, so a Match from the reader sees either the old list or the
  // complete new one.
  std::lock_guard lock(mutex_);
  Clear();
  AddCommand("Связь установлена", 0)->AddMessage("CONNECT", "Связь установлена");
  AddCommand("Команда выполнена", 1)->AddMessage("OK", "Команда выполнена");
  TModemCommand* failed = AddCommand("Связь не установлена", 2);
  failed->AddMessage("NO CARRIER", "Нет связи !");
  failed->AddMessage("NO DIALTONE", "Нет тонального сигнала в линии !");
  failed->AddMessage("NO ANSWER", "Нет ответа !");
  failed->AddMessage("BUSY", "Линия занята !");
  AddCommand("Ошибка", 3)->AddMessage("ERROR", "Ошибка при выполнении команды !");
}

void TModemCommands::Clear() {
  std::lock_guard lock(mutex_);
  // Old commands are set aside instead of destroyed: a TModemMessage pointer from an earlier Match
  // may still be in use, for example as a modem's last message.
  for (auto& item : items_) retired_.push_back(std::move(item));
  items_.clear();
}

TModemCommand* TModemCommands::AddCommand(const std::string& Name, int Id) {
  std::lock_guard lock(mutex_);
  // A full list yields null, which a caller has to check before adding messages.
  if (items_.size() >= MaxCommands) return nullptr;
  items_.push_back(std::make_unique<TModemCommand>(this, Name, Id));
  return items_.back().get();
}

// Returns a copy of the pointer list, so the caller can walk it without holding the lock.
std::vector<TModemCommand*> TModemCommands::Items() const {
  std::lock_guard lock(mutex_);
  std::vector<TModemCommand*> out;
  for (const auto& c : items_) out.push_back(c.get());
  return out;
}

// List order decides, not the position in the text: with both categories allowed, "NO CARRIER OK"
// is reported as the default "OK" entry, which stands earlier. The search is a case-sensitive
// substring search, so an empty pattern would match any text.
std::pair<int, TModemMessage*> TModemCommands::Match(const std::string& Text) const {
  std::lock_guard lock(mutex_);
  for (const auto& command : items_) {
    if (!allowed_.Contains(command->Id)) continue;
    for (const auto& message : command->messages_)
      if (Text.find(message->Pattern) != std::string::npos) return {command->Id, message.get()};
  }
  return {mcNone, nullptr};
}

void TModemCommands::AssignTo(TModemCommands& Dest) const {
  if (&Dest == this) return;
  // Both lists, always in the same order, so that two assignments the other
  // way round cannot hold each other up.
  std::scoped_lock lock(mutex_, Dest.mutex_);
  Dest.Clear();
  for (const auto& command : items_) {
    TModemCommand* copy = Dest.AddCommand(command->Name, command->Id);
    // The destination is full; the commands copied so far stay and the rest are left out.
    if (!copy) break;
    for (const auto& message : command->messages_) copy->AddMessage(message->Pattern, message->Text);
  }
}

TModemCategorySet TModemCommands::Allowed() const {
  std::lock_guard lock(mutex_);
  return allowed_;
}

void TModemCommands::SetAllowed(const TModemCategorySet& value) {
  std::lock_guard lock(mutex_);
  allowed_ = value;
}

TModemSettings::TModemSettings() : commands_(std::make_unique<TModemCommands>()) {}

void TModemSettings::AssignTo(TModemSettings& Dest) const {
  if (&Dest == this) return;
  Dest.DialPrefix = DialPrefix;
  Dest.DialSuffix = DialSuffix;
  Dest.Number = Number;
  Dest.HangUp = HangUp;
  Dest.InitString = InitString;
  Dest.BreakCommand = BreakCommand;
  Dest.DialDedicatedStr = DialDedicatedStr;
  commands_->AssignTo(*Dest.commands_);
  Dest.DTRHangUpTime = DTRHangUpTime;
  Dest.DTRHangUp = DTRHangUp;
  Dest.DialRetries = DialRetries;
}

// ---------------------------------------------------------------- TModem

TModem::TModem() : settings_(std::make_unique<TModemSettings>()) {
  TModemSettings& s = *settings_;
  s.DialPrefix = "ATDP";
  s.DialSuffix = "^M";
  s.HangUp = "~~~~~~~~+++~~~~~~~~ATH^M";
  s.InitString = "ATZ^M";
  s.BreakCommand = "^M";
  s.DialDedicatedStr = "AT&L1D";
  s.DTRHangUpTime = 500;
  s.DTRHangUp = true;
  s.UseDCD = true;
  SetCommand(mcNone, nullptr);
  SetConnected(0);
}

TModem::~TModem() {
  // Off the port first, so that the reader can no longer reach a modem being taken apart.
  SetPort(nullptr);
  std::lock_guard lock(linksMutex_);
  while (!links_.empty()) {
    // Cleared directly, because SetModem would call Detach and change the list being emptied. A
    // link that lets go later finds null and no longer touches this modem.
    links_.back()->modem_ = nullptr;
    links_.pop_back();
  }
}

// Returns a copy made under the lock, since the reader may append to the text at any moment.
std::string TModem::ModemReceivedData() const {
  std::lock_guard lock(mutex_);
  return modemReceivedData_;
}

int TModem::LastCommand() const {
  std::lock_guard lock(mutex_);
  return lastCommand_;
}

TModemMessage* TModem::LastMessage() const {
  std::lock_guard lock(mutex_);
  return lastMessage_;
}

int TModem::Action() const {
  std::lock_guard lock(mutex_);
  return action_;
}

int TModem::Connected() const {
  std::lock_guard lock(mutex_);
  return connected_;
}

// Tells the links even when the category is the same as before, unlike SetConnected and SetAction,
// which stay silent without a change. The inner block releases mutex_ before handlers run, so a
// slow handler does not hold up the reader or a waiting sender there.
void TModem::SetCommand(int Category, TModemMessage* Message) {
  {
    std::lock_guard lock(mutex_);
    lastCommand_ = Category;
    lastMessage_ = Message;
  }
  FireLinks(TLinkEvent::Command);
}

void TModem::SetConnected(int Value) {
  {
    std::lock_guard lock(mutex_);
    if (connected_ == Value) return;
    connected_ = Value;
  }
  FireLinks(TLinkEvent::ChangeState);
}

void TModem::SetAction(int Value) {
  {
    std::lock_guard lock(mutex_);
    if (action_ == Value) return;
    action_ = Value;
  }
  FireLinks(TLinkEvent::Action);
}

void TModem::Attach(TModemLink* link) {
  std::lock_guard lock(linksMutex_);
  // A link already in the list is not added again, so it gets an event once.
  if (std::find(links_.begin(), links_.end(), link) == links_.end()) links_.push_back(link);
}

void TModem::Detach(TModemLink* link) {
  std::lock_guard lock(linksMutex_);
  links_.erase(std::remove(links_.begin(), links_.end(), link), links_.end());
}

// The links' lock is held while they are told, so a link leaving from another
// thread waits until its handler has returned; a handler may attach or detach
// links of its own thread.
void TModem::FireLinks(TLinkEvent event) {
  std::lock_guard lock(linksMutex_);
  if (linksMuted_) return;
  // Handlers may change links_, so the loop walks a copy. The check inside skips a link detached
  // by an earlier handler of this round; a link attached meanwhile first hears the next event.
  const std::vector<TModemLink*> snapshot = links_;
  for (TModemLink* link : snapshot) {
    if (std::find(links_.begin(), links_.end(), link) == links_.end()) continue;
    const TModemEvent& handler = event == TLinkEvent::Action        ? link->OnAction
                                 : event == TLinkEvent::ChangeState ? link->OnChangeState
                                                                    : link->OnCommand;
    if (handler) handler(this);
  }
}

void TModem::FireSendCommand(const std::string& command) {
  std::lock_guard lock(linksMutex_);
  if (linksMuted_) return;
  const std::vector<TModemLink*> snapshot = links_;
  for (TModemLink* link : snapshot) {
    if (std::find(links_.begin(), links_.end(), link) == links_.end()) continue;
    if (link->OnSendCommand) link->OnSendCommand(this, command);
  }
}

void TModem::ResetWait() {
  std::lock_guard lock(mutex_);
  // Has to happen before the command goes out; a reset after sending could wipe out the signal of
  // a quick answer.
  waitSignalled_ = false;
}

void TModem::SignalWait() {
  {
    std::lock_guard lock(mutex_);
    // The flag is set under the mutex and stays set until ResetWait, so an answer that arrives
    // before the sender starts waiting is not lost.
    waitSignalled_ = true;
  }
  waitCv_.notify_all();
}

void TModem::ClearReceived() {
  std::lock_guard lock(mutex_);
  modemReceivedData_.clear();
}

// Returns true when signalled and false when the time is up. A pause of 220 ms is waited as 100,
// 100 and 20 ms, with the pump run after the first two slices; time spent in the pump counts
// towards the pause.
bool TModem::WaitPause(int ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      const auto sliceEnd = std::min(deadline, Clock::now() + std::chrono::milliseconds(kPauseSliceMs));
      if (waitCv_.wait_until(lock, sliceEnd, [this] { return waitSignalled_; })) return true;
    }
    if (Clock::now() >= deadline) return false;
    RunWaitPump();
  }
}

void TModem::Pump(int TimeOut) {
  if (ExternalWaitProc)
    ExternalWaitProc(this, TimeOut);
  else
    RunWaitPump();
}

void TModem::PumpedStep(int ms) {
  SleepMs(ms);
  // The wait proc takes its time-out in whole seconds; rounding up this way passes 1 for a 50 ms
  // step instead of 0.
  Pump(ms / 1000 + 1);
}

// Runs for each block the port delivers. The order matters: store the category, clear the matching
// buffer, update the connection state and signal last, so that the woken sender reads a complete
// result.
void TModem::DoReceiveData(const std::string& Data) {
  TPortLink::DoReceiveData(Data);
  std::pair<int, TModemMessage*> match{mcNone, nullptr};
  {
    std::lock_guard lock(mutex_);
    // What arrives while the command is still being sent is the echo of its
    // first pieces, not the answer.
    if (Data.empty() || !pendingText_.empty()) return;
    responseBuffer_ += Data;
    modemReceivedData_ += Data;
    // Drops the oldest text: 90 characters held plus 20 new ones make 110, so the first 10 go.
    if (responseBuffer_.size() > kResponseBufferSize)
      responseBuffer_.erase(0, responseBuffer_.size() - kResponseBufferSize);
    match = settings_->Commands().Match(responseBuffer_);
    if (match.first == mcNone) return;
  }
  SetCommand(match.first, match.second);
  {
    std::lock_guard lock(mutex_);
    // Without this the same answer would match again when the next block arrives.
    responseBuffer_.clear();
  }
  if (match.first == mcConnected) SetConnected(1);
  if (match.first == mcNoConnection) SetConnected(0);
  SignalWait();
}

void TModem::Abort() {
  // Set before the signal, so a sender woken from a pause already sees it and sends no further
  // piece.
  aborted_ = true;
  SignalWait();
  SetCommand(mcAborted, nullptr);
}

// Sends Text and, unless NoWait is set, waits up to TimeOut seconds for an answer in one of the
// Allowed categories. Result is filled on all paths, including a port that does not open.
void TModem::SendCommandAndWait(const std::string& Text, bool NoWait, TModemResult& Result, int TimeOut,
                                const TModemCategorySet& Allowed) {
  auto takeResult = [this, &Result] {
    // One lock covers all four values, so they belong to the same moment.
    std::lock_guard lock(mutex_);
    Result = {lastCommand_, lastMessage_, action_, connected_};
  };
  // The set stays in force after this call returns. After a dial, for instance, a later "NO
  // CARRIER" is still recognised and sets the state to not connected.
  settings_->Commands().SetAllowed(Allowed);
  aborted_ = false;
  ResetWait();

  TCustomPort* port = Port();
  bool open = port && port->Active();
  if (port && !open) {
    // A TPort reports a failed opening through its return value; other ports are switched on and
    // then asked whether they are active.
    if (auto* serial = dynamic_cast<TPort*>(port)) {
      open = serial->Open() != -1;
    } else {
      port->SetActive(true);
      open = port->Active();
    }
  }
  if (!open) {
    SetCommand(mcPortNotOpen, nullptr);
    takeResult();
    return;
  }

  bool escapes;
  {
    std::lock_guard lock(mutex_);
    escapes = processEscapes_;
    // From here until it is empty again, pendingText_ also tells DoReceiveData to ignore incoming
    // text as echo.
    pendingText_ = escapes ? ReplaceCarets(Text) : Text;
  }
  SetCommand(mcNone, nullptr);
  {
    std::lock_guard lock(mutex_);
    // Drops leftovers of the previous exchange, which could otherwise be taken for the answer to
    // this command.
    responseBuffer_.clear();
    modemReceivedData_.clear();
  }

  for (;;) {
    std::string piece;
    bool pause = false;
    {
      std::lock_guard lock(mutex_);
      if (pendingText_.empty() || aborted_) break;
      // Each "~" cuts off one piece and adds one pause; the empty pieces between consecutive
      // tildes just wait. With escapes off, the whole text goes out as one piece.
      const std::size_t tilde = escapes ? pendingText_.find('~') : std::string::npos;
      if (tilde == std::string::npos) {
        // Empties pendingText_ before the last piece is sent, so the answer to it is no longer
        // treated as echo.
        piece.swap(pendingText_);
      } else {
        piece = pendingText_.substr(0, tilde);
        pendingText_.erase(0, tilde + 1);
        pause = true;
      }
    }
    if (pause) WaitPause(kPauseMs);
    if (!aborted_ && !piece.empty()) {
      port->Send(piece);
      FireSendCommand(piece);
    }
  }
  {
    // An abort can leave pieces unsent; they must not hold back what follows.
    std::lock_guard lock(mutex_);
    pendingText_.clear();
  }

  if (!aborted_ && !NoWait) {
    const auto began = Clock::now();
    for (;;) {
      {
        std::unique_lock lock(mutex_);
        // Wakes at once on a signal, otherwise every 60 ms to serve the pump. The lock is released
        // before Pump, because the reader needs it to deliver the answer.
        if (waitCv_.wait_for(lock, std::chrono::milliseconds(kWaitStepMs), [this] { return waitSignalled_; }))
          break;
      }
      Pump(TimeOut);
      // Checked after the pump, so its running time counts too. With TimeOut 0 the wait ends after
      // the first step.
      if (ElapsedMs(began) > TimeOut * 1000) {
        SetCommand(mcTimeOut, nullptr);
        break;
      }
    }
  }

  takeResult();
  // "CONNECT" matches before the rest of its line need have arrived; the short sleep gives that
  // rest time to come in before Dial clears the received text.
  if (Result.Connected == 1) SleepMs(50);
}

int TModem::Dial() {
  SetAction(maDial);
  TModemResult result;
  const TModemSettings& s = *settings_;
  // With the default prefix and suffix, number 123 goes out as "ATDP123" and a carriage return.
  // The modem gets up to 300 seconds to answer.
  SendCommandAndWait(s.DialPrefix + s.Number + s.DialSuffix, false, result, 300,
                     {mcConnected, mcNoConnection, mcError});
  int category = result.LastCommand;
  switch (result.LastCommand) {
    case mcAborted: {
      TModemResult hangUp;
      SendCommandAndWait("ATH0\r", false, hangUp, 10, {mcConnected, mcOk, mcNoConnection, mcError});
      // The call may have come through while it was being cancelled, so an established line is
      // taken down again.
      if (hangUp.LastCommand == mcConnected) HangUp();
      // The ATH0 exchange overwrote the last command; the abort is put back for LastCommand() and
      // the links.
      SetCommand(mcAborted, nullptr);
      category = hangUp.LastCommand;
      break;
    }
    case mcConnected:
      // The reader hands every block on as it comes, so the driver holds
      // nothing to purge; what the modem said before the line was up is dropped here.
      ClearReceived();
      // A line that is up without a carrier signal shows that the signal cannot be relied on here.
      // With UseDCD left on, HangUp would take the call for already ended and do nothing.
      if (settings_->UseDCD && !CarrierDetect()) settings_->UseDCD = false;
      break;
    case mcNoConnection: {
      // Saved because the question below clears the received text.
      const std::string kept = ModemReceivedData();
      // The observers see the failed dial, not the question that follows it.
      {
        std::lock_guard lock(linksMutex_);
        linksMuted_ = true;
      }
      std::string reply;
      RawCommand("AT+CEER\r", reply, false, 1);
      std::string cause;
      // Reads the received text itself, since RawCommand fills reply only after an OK. Without a
      // "+CEER:" line cause stays empty and nothing is appended.
      DecodeCeer(ModemReceivedData(), cause);
      {
        std::lock_guard lock(mutex_);
        modemReceivedData_ = kept + cause;
        lastCommand_ = result.LastCommand;
        lastMessage_ = result.LastMessage;
        // Brings back the dial action that RawCommand replaced while the links were muted. The
        // SetAction(maNone) at the end then sees a change and tells them.
        action_ = result.Action;
        connected_ = result.Connected;
      }
      {
        std::lock_guard lock(linksMutex_);
        linksMuted_ = false;
      }
      category = mcNoConnection;
      break;
    }
    default:
      break;
  }
  SetAction(maNone);
  return category;
}

// Sends a command and puts the answer in Reply when the modem says OK. An abort empties Reply; an
// error, a time-out or a closed port leaves it as it was.
int TModem::RawCommand(const std::string& Text, std::string& Reply, bool Escapes, int TimeOut) {
  SetAction(maCommand);
  {
    std::lock_guard lock(mutex_);
    processEscapes_ = Escapes;
  }
  TModemResult result;
  SendCommandAndWait(Text, false, result, TimeOut, {mcOk, mcError});
  {
    std::lock_guard lock(mutex_);
    // Switched on again before BreakCommand is sent below, whose default "^M" relies on the
    // replacement.
    processEscapes_ = true;
  }
  if (result.LastCommand == mcOk) {
    Reply = ModemReceivedData();
  } else if (result.LastCommand == mcAborted) {
    TModemResult ignored;
    SendCommandAndWait(settings_->BreakCommand, true, ignored, 0, {mcOk});
    SetCommand(mcAborted, nullptr);
    Reply.clear();
  }
  SetAction(maNone);
  return result.LastCommand;
}

bool TModem::CarrierDetect() {
  auto* serial = dynamic_cast<TPort*>(Port());
  return serial && serial->CarrierDetect();
}

// A port that is not a TPort counts as having no carrier, in line with CarrierDetect returning
// false for it.
bool TModem::LineShowsNoCarrier() {
  auto* serial = dynamic_cast<TPort*>(Port());
  return !serial || !serial->LineStatus().RLSD;
}

void TModem::SetDTR(bool on) {
  auto* serial = dynamic_cast<TPort*>(Port());
  if (!serial || !serial->Active()) return;
  // The line follows the port's DTR setting whenever settings are applied, so
  // the setting itself is lowered for the hang-up and put back afterwards.
  TPortSettings& ps = serial->Settings();
  if (!on) {
    // Saved just once, so a second call to lower DTR does not replace the saved setting with
    // DTR_DISABLE.
    if (savedDtrControl_ < 0) savedDtrControl_ = static_cast<int>(ps.DTRControl());
    ps.SetDTRControl(TDTRControl::DTR_DISABLE);
  } else {
    const auto saved = static_cast<TDTRControl>(savedDtrControl_ < 0 ? 1 : savedDtrControl_);
    savedDtrControl_ = -1;
    ps.SetDTRControl(saved == TDTRControl::DTR_DISABLE ? TDTRControl::DTR_ENABLE : saved);
  }
  // A failure is only logged, and the hang-up goes on.
  if (!serial->ApplySettings()) DebugOutput(serial->DiagnosticName() + " modem: DTR not changed");
}

// Tries the ways in order: command only for a network port, nothing when the carrier is already
// gone, then DTR, then the command if the line still seems up. The DTR way gives 1 for a line that
// is down and 3 for one still up; the command way returns the answer's category.
int TModem::HangUp() {
  if (auto* socket = dynamic_cast<TSocketPort*>(Port()); socket && IsNetworkPort(*socket))
    return HangUpByCommand();
  const TModemSettings& s = *settings_;
  if (s.UseDCD && !CarrierDetect()) {
    std::lock_guard lock(mutex_);
    connected_ = 0;
    return 1;
  }
  int result = 3;
  if (s.DTRHangUp) {
    result = HangUpByDTR();
    if (result == 1) return 1;
  }
  if ((s.UseDCD && LineShowsNoCarrier()) || s.HangUp.empty()) return result;
  return HangUpByCommand();
}

int TModem::HangUpByDTR() {
  // The windows are served while DTR is held; a second "Прервать" pressed
  // meanwhile must not start a hang-up inside this one.
  if (holdingDtr_) return Connected() != 0 ? 3 : 1;
  holdingDtr_ = true;
  ClearReceived();
  SetDTR(false);
  const TModemSettings& s = *settings_;
  // Zero or a negative setting falls back to 500 ms, which makes ten steps of 50 ms. Time spent in
  // the pump is not counted.
  int n = s.DTRHangUpTime > 0 ? s.DTRHangUpTime : kDefaultDtrHangUpMs;
  while (n > 0) {
    PumpedStep(kDtrStepMs);
    std::lock_guard lock(mutex_);
    // Without carrier detection the modem's "OK" is the sign that it dropped the line. The lock is
    // taken after the pumped step and released before the next, so the reader can deliver that
    // text.
    if ((s.UseDCD && LineShowsNoCarrier()) || modemReceivedData_.find("OK\r\n") != std::string::npos) {
      modemReceivedData_.clear();
      connected_ = 0;
      break;
    }
    n -= kDtrStepMs;
  }
  SetDTR(true);
  if (s.UseDCD && !LineShowsNoCarrier()) {
    // Some carriers fall only after DTR is back; up to 40 steps of 50 ms, 2000 ms in all, are
    // given to that.
    for (int waited = 0; waited < kCarrierDropMs; waited += kDtrStepMs) {
      PumpedStep(kDtrStepMs);
      if (LineShowsNoCarrier()) {
        std::lock_guard lock(mutex_);
        connected_ = 0;
        break;
      }
    }
  }
  holdingDtr_ = false;
  return Connected() != 0 ? 3 : 1;
}

int TModem::HangUpByCommand() {
  SetAction(maHangUp);
  TModemResult result;
  // Waits 5 seconds for the answer. On a time-out the connection state is left as it was and the
  // time-out category is returned.
  SendCommandAndWait(settings_->HangUp, false, result, 5, {mcOk, mcNoConnection});
  if (result.LastCommand == mcOk || result.LastCommand == mcNoConnection) {
    SetConnected(0);
  } else if (result.LastCommand == mcAborted) {
    TModemResult ignored;
    // Sent without waiting, to end whatever the modem was doing; the abort is then stored again
    // because this exchange reset the last command.
    SendCommandAndWait(settings_->BreakCommand, true, ignored, 0, {mcOk});
    SetCommand(mcAborted, nullptr);
  }
  SetAction(maNone);
  return result.LastCommand;
}

// ---------------------------------------------------------------- TModemLink

TModem* TModemLink::Modem() const { return modem_.load(); }

void TModemLink::SetModem(TModem* value) {
  TModem* old = modem_.load();
  if (old == value) return;
  // Detach waits for a handler running in another thread, so once it returns the old modem no
  // longer calls this link.
  if (old) old->Detach(this);
  // Stored before Attach, because an event may arrive as soon as the link is listed.
  modem_ = value;
  if (value) value->Attach(this);
}

// ---------------------------------------------------------------- DecodeCeer

void DecodeCeer(const std::string& Reply, std::string& CauseText) {
  static const std::string kTag = "+CEER:";
  const std::size_t at = Reply.find(kTag);
  if (at == std::string::npos) return;
  const std::size_t from = at + kTag.size();
  const std::size_t cr = Reply.find('\r', from);
  // Takes the text up to the carriage return, or to the end of the reply when there is none.
  // Without the tag CauseText is left untouched.
  CauseText = Trim(Reply.substr(from, cr == std::string::npos ? std::string::npos : cr - from));
  // "Error " is six characters long, so the number is expected from index 6. Any other wording is
  // kept as the modem gave it.
  if (CauseText.find("Error ") == std::string::npos || CauseText.size() < 7 ||
      !std::isdigit(static_cast<unsigned char>(CauseText[6])))
    return;
  const int cause = ParseCause(CauseText.substr(6));
  if (cause < 0) return;
  const char* text = FindCeerText(cause);
  if (!text) {
    // An unlisted cause gets the text of its class: "Error 20" has no row, falls in 0..30 and
    // becomes "Error 20 (Normal, unspecified)" through cause 31.
    const int classValue = CeerClassValue(cause);
    if (classValue >= 0) text = FindCeerText(classValue);
  }
  if (text) CauseText += std::string(" (") + text + ")";
}
