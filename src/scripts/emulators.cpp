/*
 * Plays a controller's stored dialling and exchange scripts frame by frame over a port, either
 * directly or through another device that carries the requests (transit). The base class does one
 * exchange: it sends the request, judges the reply against the expected bytes and terminator,
 * splits long transit time-outs and waits in short slices that an abort can end. Three derived
 * classes walk the sender's sections, the modem initialisation variants and the route variants,
 * each choosing the next frame on success or failure. SetCurrentFrame has to come before Exchange,
 * because it loads the expected answer and transit settings, and StartTick is the zero point of
 * all elapsed times.
 */
#include "scripts/emulators.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "controller/command_text.h"
#include "controller/result_code.h"
#include "controller/value_codec.h"
#include "editions/okv33042_lkx.h"
#include "editions/transit_port.h"
#include "link/serial_port.h"
#include "link/wait_pump.h"

namespace {

// The position in this table is the speed code used by the frames and channel lines: 0 is 115200,
// 5 is 9600. Reordering it would change the meaning of stored codes.
constexpr std::array<int, 16> kRates = {115200, 57600, 38400, 28800, 19200, 9600, 4800, 2400,
                                        1200,   600,   300,   150,   110,   100,   75,   50};
// A pause wakes at least this often for its status and the window's events.
constexpr int kPauseSliceMs = 50;

// The steady clock is not moved by changes of the system time, so a running wait keeps its length.
int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Arguments the format does not use are ignored, and text beyond 159 bytes is cut. The format may
// contain integer fields only, four at most.
std::string Format(const char* fmt, int a, int b = 0, int c = 0, int d = 0) {
  char buf[160];
  std::snprintf(buf, sizeof buf, fmt, a, b, c, d);
  return buf;
}

std::string RetrySuffix(int retry) { return retry > 0 ? Format("(повтор %d)", retry) : std::string(); }

// The line parity of a frame format code: 8N1, 8O1, 8E1, 8M1, 8S1.
uint8_t FormatParity(int format) {
  switch (format) {
    case 1: return static_cast<uint8_t>(TParitys::Odd);
    case 2: return static_cast<uint8_t>(TParitys::Even);
    case 3: return static_cast<uint8_t>(TParitys::Mark);
    case 4: return static_cast<uint8_t>(TParitys::Space);
    default: return static_cast<uint8_t>(TParitys::None);
  }
}

// Restores a carrier's wait procedure when the exchange ends.
class TCarrierWait {
 public:
  TCarrierWait(TCustomDevice* carrier, TExternalWaitProc proc) : carrier_(carrier) {
    // Without a carrier both the constructor and the destructor do nothing.
    if (!carrier_) return;
    old_ = carrier_->ExternalWaitProc;
    carrier_->ExternalWaitProc = std::move(proc);
  }
  ~TCarrierWait() {
    // Done in the destructor so that the old procedure, rather than one that refers to this
    // emulator, is back even when the exchange throws.
    if (carrier_) carrier_->ExternalWaitProc = old_;
  }
  TCarrierWait(const TCarrierWait&) = delete;
  TCarrierWait& operator=(const TCarrierWait&) = delete;

 private:
  TCustomDevice* carrier_;
  TExternalWaitProc old_;
};

}  // namespace

// Cuts a time-out into pieces one transit command can hold. With a maximum of 1000, 2500 gives
// 1000, 1000 and whatever AtLeast returns for 500. The result has at least one part, also for zero
// or negative input, so callers may use front(). The maximum must be positive, or the loop would
// not end.
std::vector<int> TransitTimeoutParts(int TimeoutMs) {
  const TStoredSteps steps = AdapterTimeoutSteps();
  const int max = static_cast<int>(steps.Maximum());
  std::vector<int> parts;
  int rest = std::max(0, TimeoutMs);
  for (; rest > max; rest -= max) parts.push_back(max);
  parts.push_back(static_cast<int>(steps.AtLeast(rest)));
  return parts;
}

int EmulatorBaudRate(int SpeedIndex) {
  // 0 stands for an unknown index, which callers take as "keep the present rate".
  return SpeedIndex >= 0 && SpeedIndex < static_cast<int>(kRates.size()) ? kRates[static_cast<size_t>(SpeedIndex)] : 0;
}

// ------------------------------------------------------------------ base

TCustomEmulator::TCustomEmulator(TCustomPort* APort, TEmulatorFrameEvent AOnFrame, TEmulatorWaitEvent AOnWait)
    : Tick(SteadyMs), OnFrame(std::move(AOnFrame)), OnWait(std::move(AOnWait)) {
  BindPort(APort);
  // Waits inside the device's exchange are led to the virtual WaitProc, where each derived class
  // reports its own position.
  ExternalWaitProc = [this](TCustomDevice*, int, uint8_t) { WaitProc(); };
  abortToken_ = AbortEvent()->Subscribe([this] {
    // Holding the mutex here keeps the notification from falling between a pause's check of the
    // abort event and the start of its sleep.
    std::lock_guard lock(pauseMutex_);
    pauseCv_.notify_all();
  });
}

TCustomEmulator::~TCustomEmulator() {
  SetPort(nullptr);
  // The subscribed callback uses this object's mutex and condition variable, so it must be gone
  // before they are.
  AbortEvent()->Unsubscribe(abortToken_);
}

void TCustomEmulator::BindPort(TCustomPort* APort) {
  SetPort(APort);
  // transit_ is null for any other kind of port, and that test selects the direct or transit path
  // throughout. Change the port through this method, since SetPort alone would leave transit_
  // pointing at the old one.
  transit_ = dynamic_cast<TTransitPort*>(APort);
}

void TCustomEmulator::Stop() {
  Abort();
  // In transit the carrier device has a wait of its own, so it has to be aborted as well.
  if (transit_ && transit_->Device()) transit_->Device()->Abort();
}

// The sign is dropped, so the result does not depend on whether the tick source counts up or down.
int TCustomEmulator::Elapsed() const { return static_cast<int>(std::llabs(Tick() - StartTick)); }

void TCustomEmulator::SetTransitChannel(int AChannelIndex, int ASpeedIndex, int AFormat) {
  if (!transit_) return;
  const int rate = EmulatorBaudRate(ASpeedIndex);
  // An unknown speed leaves all channel settings as they were, not just the rate.
  if (rate == 0) return;
  transit_->Settings.Channel = AChannelIndex == 0 ? 7 : 6;
  transit_->Settings.SetBaudRate(rate);
  transit_->Settings.Protocol = AFormat;
  transit_->Parity = FormatParity(AFormat);
}

void TCustomEmulator::MakeCommand(const std::string& Command, std::string& Frame) {
  // Called for every attempt, before its request goes.
  undecided_ = false;
  Frame = HexToBytes(Command);
}

void TCustomEmulator::SetExpected(const std::string& AnswerHex, int Terminator) {
  // Both values change under one lock, so code that holds it does not see one frame's answer
  // paired with another frame's terminator.
  auto lock = LockState();
  expected_ = HexToBytes(AnswerHex);
  terminator_ = Terminator;
}

void TCustomEmulator::ApplyFrameTransit(int TimeoutUnits, int Terminator, int ByteInterval) {
  if (!transit_) return;
  // Frame time-outs count in units of 50 ms: 10 means 500 ms. A negative ByteInterval keeps the
  // interval already set.
  transit_->Settings.TimeOut = TimeoutUnits * 50;
  transit_->Settings.Separator = Terminator;
  if (ByteInterval >= 0) transit_->Settings.ByteInterval = ByteInterval;
}

// Judges the bytes received so far. Result 0 accepts the reply and result 2 rejects it; if neither
// is set the wait can go on. With terminator 255 there is no end byte and the expected bytes may
// appear anywhere, so an empty expectation matches at once. With another terminator nothing is
// accepted before it arrives.
void TCustomEmulator::CheckReceivedData(std::string& Buffer) {
  bool complete = false;
  bool final = false;
  if (terminator_ == 255) {
    complete = Buffer.find(expected_) != std::string::npos;
  } else {
    const char term = static_cast<char>(terminator_);
    // When the terminator counts only from the second byte, an equal first byte is taken as data.
    const size_t at = Buffer.find(term, TerminatorFromSecondByte() ? 1 : 0);
    // Until the terminator comes the wait goes on, through transit too: the
    // reply is then not taken as the answer, and the attempt runs its
    // time-out before the next one follows.
    if (at == std::string::npos) {
      undecided_ = transit_ != nullptr && !Buffer.empty();
      return;
    }
    complete = expected_.empty() || Buffer.find(expected_) != std::string::npos;
    // In the plain case the terminator closes the reply: expecting "OK" with terminator 13, "ER\r"
    // is rejected at once. Otherwise a direct reply may still grow into the answer.
    final = !TerminatorFromSecondByte();
  }
  if (complete) {
    SetLastResult(StandardResultOf(0));
  } else if (final) {
    SetLastResult(StandardResultOf(2));
  } else if (transit_) {
    // The reply of a transit request arrives whole.
    if (!RetryIncompleteTransit() || Buffer.empty())
      SetLastResult(StandardResultOf(2));
    else
      undecided_ = true;
  }
}

void TCustomEmulator::WaitOutUndecidedReply() {
  bool undecided = false;
  {
    auto lock = LockState();
    // The swap reads and clears the flag in one step, so a reply is waited out once. The lock is
    // released before the wait, which may last the whole time-out.
    std::swap(undecided, undecided_);
  }
  if (!undecided || !transit_) return;
  // The wait counts from StartTick, so only the remainder is spent: a reply after 120 ms of a 500
  // ms time-out leaves 380 ms.
  WaitFromStart(transit_->Settings.TimeOut, [this](int) { WaitProc(); });
}

void TCustomEmulator::Execute(const std::string& Command, uint16_t TimeoutMultiplier, uint16_t Attempts) {
  if (!transit_) {
    TCustomDevice::Execute(Command, TimeoutMultiplier, Attempts);
    return;
  }
  // During a transit exchange the carrier does the waiting, so its wait procedure is replaced for
  // that time to keep the progress reports coming.
  TCarrierWait carrierWait(transit_->Device(), [this](TCustomDevice*, int, uint8_t) { WaitProc(); });
  const int timeout = transit_->Settings.TimeOut;
  const std::vector<int> parts = TransitTimeoutParts(timeout);
  // The message appears only when the time-out sent differs from the frame's, by splitting or by
  // rounding.
  if (parts.size() > 1 || parts.front() != timeout) {
    std::string text = "Таймаут фрейма " + std::to_string(timeout) + " мс передаётся регистратору как ";
    for (size_t k = 0; k < parts.size(); ++k) text += (k > 0 ? " + " : "") + std::to_string(parts[k]);
    text += " мс";
    if (parts.size() > 1)
      text += " (транзитная команда ждёт не больше " + std::to_string(parts.front()) + " мс)";
    else
      text += " (транзитная команда хранит " + AdapterTimeoutSteps().Text("мс") + ")";
    Say(text);
  }
  // The first part carries the request and all attempts. Settings.TimeOut is left at the last part
  // used, and SetCurrentFrame writes the frame's own value again before the next exchange.
  transit_->Settings.TimeOut = parts.front();
  TCustomDevice::Execute(Command, TimeoutMultiplier, Attempts);
  WaitOutUndecidedReply();
  for (size_t k = 1; k < parts.size() && !Aborted(); ++k) {
    const int code = LastResult().Code;
    // Only results 1 and 2 justify waiting longer; success or another failure ends the series.
    if (code != 1 && code != 2) break;
    transit_->Settings.TimeOut = parts[k];
    // Later parts pass an empty command and a single attempt, so the frame's request is not handed
    // over again.
    TCustomDevice::Execute(std::string(), TimeoutMultiplier, 1);
    WaitOutUndecidedReply();
  }
}

bool TCustomEmulator::Exchange(int TimeoutUnits, int Attempts, int Terminator, const std::string& CommandHex,
                               int TimeoutMs) {
  // A TimeoutMs of zero or more replaces the frame's value; -1 means units of 50 ms.
  SetTimeOutMs(TimeoutMs >= 0 ? TimeoutMs : TimeoutUnits * 50);
  {
    auto lock = LockState();
    // With neither an expected answer nor a terminator there is nothing to wait for after sending.
    StopAfterSend = expected_.empty() && Terminator == 255;
  }
  // The limit comes before the narrowing cast: 0 becomes one attempt, and 65536 becomes 65535
  // rather than wrapping to 0.
  Execute(CommandHex, 1, static_cast<uint16_t>(std::clamp(Attempts, 1, 0xFFFF)));
  return LastResult().Code == 0;
}

// Runs from StartTick, not from the call. The sender leaves StartTick alone after an exchange, so
// its pause includes the exchange time; the modem and route emulators restart it first. The last
// argument -1 tells OnWait that this is a pause, where the exchange waits pass 0.
bool TCustomEmulator::Pause(int Ms, int ASection, int AFrame) {
  return WaitFromStart(Ms, [&](int elapsed) {
    if (OnWait) OnWait(ASection, AFrame, elapsed, -1);
  });
}

bool TCustomEmulator::WaitFromStart(int Ms, const std::function<void(int Elapsed)>& Step) {
  for (;;) {
    // The abort is tested before the time, so a stopped wait returns false even when its time is
    // already up. Zero or negative Ms otherwise returns true at once.
    if (Aborted()) return false;
    const int elapsed = Elapsed();
    if (elapsed >= Ms) return true;
    Step(elapsed);
    // Pumped before the mutex is taken: a window event handled here may call Stop, whose abort
    // callback locks the same mutex.
    RunWaitPump();
    // The last slice is shortened to the time left: with 20 ms to go it waits 20, not 50.
    const int slice = std::min(kPauseSliceMs, Ms - elapsed);
    std::unique_lock lock(pauseMutex_);
    pauseCv_.wait_for(lock, std::chrono::milliseconds(slice), [this] { return AbortEvent()->IsSet(); });
  }
}

// ------------------------------------------------------------------ sender

const TOkvSenderFrames* TSenderEmulator::IndexToSectionPtr(int I) const {
  if (!Sender) return nullptr;
  switch (I) {
    case 0: return &Sender->ConnectFrames;
    case 1: return &Sender->SendFrames;
    case 2: return &Sender->DisconnectFrames;
    case 3: return &Sender->BreakFrames;
    default: return nullptr;
  }
}

std::string TSenderEmulator::StatusText(int ASection, int AFrame, int ARetry) const {
  const int elapsed = Elapsed();
  // Three forms: the position alone at the very start, time with position during a run or a retry,
  // and the time alone for a single step. Sections and frames count from 0 but are shown from 1.
  if (elapsed == 0 && ARetry == 0) return Format("Секция %d, фрейм %d", ASection + 1, AFrame + 1);
  if (Running || ARetry > 0) {
    return Format("%d мс \r\nСекция %d, фрейм %d ", elapsed, ASection + 1, AFrame + 1) + RetrySuffix(ARetry);
  }
  return Format("%d мс", elapsed);
}

void TSenderEmulator::SetCurrentFrame(int ASection, int AFrame) {
  section_ = ASection;
  frame_ = AFrame;
  const TOkvSenderFrames* list = IndexToSectionPtr(ASection);
  // current_ points into the sender's own list, so it holds only while that list is unchanged. An
  // index outside the list gives null.
  current_ = list && AFrame >= 0 && AFrame < static_cast<int>(list->size()) ? &(*list)[static_cast<size_t>(AFrame)]
                                                                            : nullptr;
  // Without a frame the expectation is reset to "no answer, no terminator", so the previous
  // frame's answer cannot linger.
  SetExpected(current_ ? current_->Answer : std::string(), current_ ? current_->Limiter : 255);
  if (current_) ApplyFrameTransit(current_->Timeout, current_->Limiter, -1);
  if (OnFrame) OnFrame(ASection, AFrame, StatusText(ASection, AFrame, 0));
}

void TSenderEmulator::SetTransitChannel() {
  if (!Transit() || !ConfiguredChannel || !ChannelLine) return;
  const int channel = ConfiguredChannel();
  // The start value -1 is no valid speed index, so if ChannelLine leaves it unset the port keeps
  // its settings.
  int speed = -1;
  int format = 0;
  if (ChannelLine(channel, speed, format)) TCustomEmulator::SetTransitChannel(channel, speed, format);
}

void TSenderEmulator::RetryExecution(int Attempt) {
  // The rest of the previous attempt's time-out is spent first. The report then shows that
  // attempt's elapsed time, and only afterwards does the clock restart for the new one.
  WaitOutUndecidedReply();
  if (OnFrame) OnFrame(section_, frame_, StatusText(section_, frame_, Attempt));
  StartTick = Tick();
}

void TSenderEmulator::WaitProc() {
  if (current_ && OnWait) OnWait(section_, frame_, Elapsed(), 0);
}

void TSenderEmulator::Say(const std::string& Text) {
  if (OnFrame) OnFrame(section_, frame_, Text);
}

bool TSenderEmulator::RunSection(int S) {
  const TOkvSenderFrames* list = IndexToSectionPtr(S);
  if (!list) return false;
  // Starts at frame_, which Run sets to the chosen frame and the failure branch below to the break
  // frame.
  for (int i = frame_; i < static_cast<int>(list->size()); ++i) {
    SetCurrentFrame(S, i);
    StartTick = Tick();
    // A copy, because callbacks and window events during the exchange could change current_ or the
    // list behind it.
    const TOkvSenderFrame frame = *current_;
    const bool ok = Exchange(frame.Timeout, frame.Repeats, frame.Limiter, frame.Request);
    if (WasAborted() || PortFailed()) return false;
    // A frame that expects no answer cannot fail here, whatever the result of its exchange, short
    // of an abort or port failure.
    if (!frame.Answer.empty() && !ok) {
      if (S < 3) {
        // The low six bits are the index in the Break section: 0x42 gives frame 2. The test S < 3
        // keeps a failing Break frame from starting that section again. The result is false even
        // if the Break section runs through.
        frame_ = frame.BreakFrame & 0x3F;
        RunSection(3);
      }
      return false;
    }
    // Frame pauses are made here only on a direct line; in transit they are skipped.
    if (!Transit() && !Pause(frame.Pause * 50, S, i)) return false;
  }
  // After a full pass the next section begins at its first frame.
  frame_ = 0;
  return true;
}

void TSenderEmulator::Run(int ASection, int AFrame) {
  Running = true;
  frame_ = AFrame;
  StartTick = Tick();
  // A completed Connect section is followed directly by Disconnect; the Send section runs only
  // when chosen as the start.
  if (RunSection(ASection) && ASection == 0 && !WasAborted()) RunSection(2);
  Running = false;
}

bool TSenderEmulator::Step(int ASection, int AFrame) {
  Running = false;
  StartTick = Tick();
  SetCurrentFrame(ASection, AFrame);
  if (!current_) return false;
  const TOkvSenderFrame frame = *current_;
  bool ok = false;
  try {
    ok = Exchange(frame.Timeout, frame.Repeats, frame.Limiter, frame.Request);
    // A frame that waits for neither an answer nor a terminator gets no pause when stepped.
    const bool awaited = !frame.Answer.empty() || frame.Limiter != 255;
    if (ok && awaited && !Transit() && !Pause(frame.Pause * 50, ASection, AFrame)) ok = false;
  } catch (...) {
    ok = false;
  }
  const TOkvSenderFrames* list = IndexToSectionPtr(ASection);
  const int count = list ? static_cast<int>(list->size()) : 0;
  // Only selects the frame for the next step, without running it: the next frame, else the first
  // of the next section, or after a failure the break frame. Unlike Run, stepping goes from
  // Connect to Send.
  if (ok && AFrame + 1 < count)
    SetCurrentFrame(ASection, AFrame + 1);
  else if (ok && ASection < 3)
    SetCurrentFrame(ASection + 1, 0);
  else if (!ok && ASection < 3)
    SetCurrentFrame(3, frame.BreakFrame & 0x3F);
  return ok;
}

// ------------------------------------------------------------------ modem initialisation

int TModemInitEmulator::FrameCount(int V) const {
  // Gives 0 for missing variants or a bad index, so an index below FrameCount also proves that
  // Variants may be dereferenced.
  if (!Variants || V < 0 || V >= static_cast<int>(Variants->size())) return 0;
  return static_cast<int>((*Variants)[static_cast<size_t>(V)].Frames.size());
}

void TModemInitEmulator::SetCurrentFrame(int AVariant, int AFrame, const std::string& AText) {
  variant_ = AVariant;
  frame_ = AFrame;
  current_ = nullptr;
  if (Frames && AFrame >= 0 && AFrame < FrameCount(AVariant)) {
    const TModemInitVariant& v = (*Variants)[static_cast<size_t>(AVariant)];
    // A variant stores frame numbers, not frames; the shared Frames table resolves them, and a
    // null result is handled as "no frame".
    current_ = Frames->GetFrame(v.Frames[static_cast<size_t>(AFrame)]);
  }
  SetExpected(current_ ? current_->Answer : std::string(), current_ ? current_->Limiter : 255);
  if (Transit() && current_) {
    const int channel = (*Variants)[static_cast<size_t>(AVariant)].Channel;
    int speed = -1;
    int format = 0;
    if (ChannelLine && ChannelLine(channel, speed, format)) TCustomEmulator::SetTransitChannel(channel, speed, format);
    // Modem frames carry their own byte interval, while the sender's leave the port's value.
    ApplyFrameTransit(current_->Timeout, current_->Limiter, current_->IntervalCode);
  }
  if (OnFrame) OnFrame(AVariant, AFrame, AText);
}

void TModemInitEmulator::RetryExecution(int Attempt) {
  WaitOutUndecidedReply();
  if (OnFrame)
    OnFrame(variant_, frame_,
            Format("Ожидание %d мс \r\nВариант %d, фрейм %d ", Elapsed(), variant_ + 1, frame_ + 1) +
                RetrySuffix(Attempt));
  StartTick = Tick();
}

void TModemInitEmulator::WaitProc() {
  if (current_ && OnWait) OnWait(variant_, frame_, Elapsed(), 0);
}

void TModemInitEmulator::Say(const std::string& Text) {
  if (OnFrame) OnFrame(variant_, frame_, Text);
}

bool TModemInitEmulator::ExecuteFrame(int V, int I) {
  Running = false;
  StartTick = Tick();
  SetCurrentFrame(V, I, Format("Вариант %d, фрейм %d", V + 1, I + 1));
  if (!current_) return false;
  const TModemInitFrame frame = *current_;
  bool ok = Exchange(frame.Timeout, frame.Repeats, frame.Limiter, frame.Request);
  // The exchange time is reported before StartTick restarts, so exchange and pause are shown as
  // two separate times.
  if (OnFrame) OnFrame(V, I, "Время выполнения " + std::to_string(Elapsed()) + " мс");
  if (ok && frame.Pause > 0) {
    StartTick = Tick();
    if (!Pause(frame.Pause * 50, V, I)) ok = false;
    if (OnFrame) OnFrame(V, I, "Пауза " + std::to_string(Elapsed()) + " мс");
  }
  return ok;
}

bool TModemInitEmulator::RunVariant(int V) {
  // Begins at frame_. A variant with no frames from there on counts as completed.
  for (int i = frame_; i < FrameCount(V); ++i)
    if (!ExecuteFrame(V, i)) return false;
  return true;
}

void TModemInitEmulator::Run(int AVariant, int AFrame) {
  Running = true;
  Completed = false;
  frame_ = AFrame;
  const int count = Variants ? static_cast<int>(Variants->size()) : 0;
  // Variants are alternatives: the first that completes ends the run. After a failure the next one
  // starts from frame 0, and an abort stops the search.
  for (int v = AVariant; v < count; ++v) {
    if (RunVariant(v)) {
      Completed = true;
      break;
    }
    if (WasAborted()) break;
    frame_ = 0;
  }
  Running = false;
}

bool TModemInitEmulator::Step(int AVariant, int AFrame) {
  bool ok = false;
  try {
    ok = ExecuteFrame(AVariant, AFrame);
  } catch (...) {
    ok = false;
  }
  const int variants = Variants ? static_cast<int>(Variants->size()) : 0;
  // Success moves to the next frame of the same variant, failure to the first frame of the next
  // variant. With no such place left the position stays.
  if (ok && AFrame + 1 < FrameCount(AVariant))
    SetCurrentFrame(AVariant, AFrame + 1, {});
  else if (!ok && AVariant + 1 < variants)
    SetCurrentFrame(AVariant + 1, 0, {});
  return ok;
}

// ------------------------------------------------------------------ route

const TIntArray* TRouteEmulator::IndexToSectionPtr(int I) const {
  if (!Variants || CurrentVariant < 0 || CurrentVariant >= static_cast<int>(Variants->size())) return nullptr;
  const TOkvRoute& v = (*Variants)[static_cast<size_t>(CurrentVariant)];
  // A route variant has three sections, so 1 is Disconnect and 2 is Break here, unlike the
  // sender's numbering.
  switch (I) {
    case 0: return &v.Connect;
    case 1: return &v.Disconnect;
    case 2: return &v.Break;
    default: return nullptr;
  }
}

std::string TRouteEmulator::StatusText(int ASection, int AFrame, int ARetry) const {
  const int elapsed = Elapsed();
  if (elapsed == 0 && ARetry == 0)
    return Format("Вариант %d, секция %d, фрейм %d", CurrentVariant + 1, ASection + 1, AFrame + 1);
  if (Running || ARetry > 0) {
    return Format("%d мс \r\nВариант %d, секция %d, фрейм %d ", elapsed, CurrentVariant + 1, ASection + 1,
                  AFrame + 1) +
           RetrySuffix(ARetry);
  }
  return Format("%d мс", elapsed);
}

void TRouteEmulator::SetCurrentFrame(int ASection, int AFrame) {
  section_ = ASection;
  frame_ = AFrame;
  const TIntArray* list = IndexToSectionPtr(ASection);
  current_ = list && Frames && AFrame >= 0 && AFrame < static_cast<int>(list->size())
                 ? Frames->GetFrame((*list)[static_cast<size_t>(AFrame)])
                 : nullptr;
  SetExpected(current_ ? current_->Answer : std::string(), current_ ? current_->Limiter : 255);
  if (TTransitPort* t = TransitPort(); t && current_) {
    // A non-null current_ implies that the variant index was checked in IndexToSectionPtr, so it
    // can be used directly.
    const int channel = (*Variants)[static_cast<size_t>(CurrentVariant)].Channel;
    TTransitPortSettings& s = t->Settings;
    s.Channel = channel;
    if (const int rate = EmulatorBaudRate(current_->SpeedCode)) s.SetBaudRate(rate);
    s.Protocol = current_->Format;
    t->Parity = FormatParity(current_->Format);
    s.TimeOut = current_->Timeout * 50;
    s.Separator = current_->Limiter;
    const size_t answer = HexToBytes(current_->Answer).size();
    // The buffer limit is the length of the expected answer in bytes, "4F4B0D" giving 3; without
    // an answer it is 255.
    s.MaxBufSize = answer > 0 ? static_cast<int>(answer) : 255;
    s.ByteInterval = current_->IntervalCode;
    s.InterfaceType = channel > 2 ? 0 : 2;
  }
  if (OnFrame) OnFrame(ASection, AFrame, StatusText(ASection, AFrame, 0));
}

// Turns a break number into a position. N counts frames through the variants in order, within each
// Connect, Disconnect, Break. If the first variant has 3, 2 and 1 frames, 4 leads to 4 - 3 = 1,
// the second Disconnect frame. A negative or too large number returns false and changes nothing.
bool TRouteEmulator::SearchBreakFrame(int N) {
  if (!Variants || N < 0) return false;
  int n = N;
  for (int v = 0; v < static_cast<int>(Variants->size()); ++v) {
    const TOkvRoute& variant = (*Variants)[static_cast<size_t>(v)];
    const TIntArray* sections[3] = {&variant.Connect, &variant.Disconnect, &variant.Break};
    for (int s = 0; s < 3; ++s) {
      const int len = static_cast<int>(sections[s]->size());
      if (n >= len) {
        n -= len;
        continue;
      }
      // Within the current variant only a frame after the present one is accepted, so a failing
      // frame cannot lead back to itself.
      if (v == CurrentVariant && (s < section_ || (s == section_ && n <= frame_))) return false;
      // Must be set before SetCurrentFrame, which finds the section through CurrentVariant.
      CurrentVariant = v;
      SetCurrentFrame(s, n);
      return true;
    }
  }
  return false;
}

void TRouteEmulator::RetryExecution(int Attempt) {
  WaitOutUndecidedReply();
  if (OnFrame) OnFrame(section_, frame_, StatusText(section_, frame_, Attempt));
  StartTick = Tick();
}

void TRouteEmulator::WaitProc() {
  if (current_ && OnWait) OnWait(section_, frame_, Elapsed(), 0);
}

void TRouteEmulator::Say(const std::string& Text) {
  if (OnFrame) OnFrame(section_, frame_, Text);
}

bool TRouteEmulator::RunSection(int S, bool FromGiven) {
  const TIntArray* list = IndexToSectionPtr(S);
  if (!list) return false;
  const int first = frame_;
  for (int i = first; i < static_cast<int>(list->size()); ++i) {
    // After SearchBreakFrame the first frame is already loaded, and loading it again would report
    // it twice. FromGiven forces the load at a normal start.
    if (i != first || FromGiven || section_ != S || frame_ != i || !current_) SetCurrentFrame(S, i);
    if (!current_) return false;
    StartTick = Tick();
    const TOkvRouteFrame frame = *current_;
    // Through transit the controller's own time-out bounds the exchange; the
    // frame's goes to the controller with the request.
    const int timeoutMs =
        Transit() && TransitPort()->Device() ? TransitPort()->Device()->TimeOutMs() : -1;
    const bool ok = Exchange(frame.Timeout, frame.Repeats, frame.Limiter, frame.Request, timeoutMs);
    if (WasAborted() || PortFailed()) return false;
    if (!frame.Answer.empty() && !ok) {
      // SearchBreakFrame has moved section_, frame_ and perhaps CurrentVariant, so the nested call
      // continues from there. The outer section still counts as failed.
      if (SearchBreakFrame(frame.BreakFrame)) RunSection(section_, false);
      return false;
    }
    if (!Transit() && frame.Pause > 0) {
      if (OnFrame) OnFrame(S, i, Format("%d мс", Elapsed()));
      // The pause is timed from here, apart from the exchange time just reported.
      StartTick = Tick();
      if (!Pause(frame.Pause * 50, S, i)) return false;
    }
  }
  if (S != 0 && OnFrame) OnFrame(S, frame_, Format("%d мс", Elapsed()));
  frame_ = 0;
  return true;
}

void TRouteEmulator::Run(int ASection, int AFrame) {
  Running = true;
  frame_ = AFrame;
  StartTick = Tick();
  const int count = Variants ? static_cast<int>(Variants->size()) : 0;
  bool first = true;
  // CurrentVariant is read again after each pass because a break jump may have moved it, and the
  // run goes on with the variant after that one. Success does not end the loop either.
  for (int v = CurrentVariant; v >= 0 && v < count; v = CurrentVariant + 1) {
    CurrentVariant = v;
    // Only the first pass uses the given section and frame; later ones start at frame 0 of
    // Connect. Section 2 is left out, as Break frames are reached through SearchBreakFrame.
    for (int s = first ? ASection : 0; s <= 1; ++s) {
      if (!first) frame_ = 0;
      const bool ok = RunSection(s, true);
      first = false;
      if (WasAborted() || PortFailed()) {
        Running = false;
        return;
      }
      if (!ok) break;
    }
    first = false;
  }
  Running = false;
}

bool TRouteEmulator::Step(int ASection, int AFrame) {
  Running = false;
  StartTick = Tick();
  SetCurrentFrame(ASection, AFrame);
  if (!current_) return false;
  const TOkvRouteFrame frame = *current_;
  bool ok = false;
  try {
    const int timeoutMs =
        Transit() && TransitPort()->Device() ? TransitPort()->Device()->TimeOutMs() : -1;
    ok = Exchange(frame.Timeout, frame.Repeats, frame.Limiter, frame.Request, timeoutMs);
    const bool awaited = !frame.Answer.empty() || frame.Limiter != 255;
    if (ok && awaited && !Transit() && frame.Pause > 0) {
      if (OnFrame) OnFrame(ASection, AFrame, Format("%d мс", Elapsed()));
      StartTick = Tick();
      if (!Pause(frame.Pause * 50, ASection, AFrame)) ok = false;
    }
  } catch (...) {
    ok = false;
  }
  const TIntArray* list = IndexToSectionPtr(ASection);
  const int count = list ? static_cast<int>(list->size()) : 0;
  if (ok) {
    if (AFrame + 1 < count)
      SetCurrentFrame(ASection, AFrame + 1);
    else if (ASection == 0)
      SetCurrentFrame(1, 0);
    else if (OnFrame)
      OnFrame(ASection, AFrame, Format("%d мс", Elapsed()));
  } else {
    // Only moves the position to the break frame, which the next step would run; if the search
    // refuses, the failed frame stays selected.
    SearchBreakFrame(frame.BreakFrame);
  }
  return ok;
}
