#pragma once
// Script emulators: the PC plays the controller's part and runs a sender, the
// modem-initialisation variants or one route frame by frame over a port (the
// program's own port, or a transit port through the connected controller).
//
// Each emulator is a transaction engine whose "command" is one frame: the
// frame's hex text goes out as bytes, the answer is checked against the
// expected bytes and the terminator, attempts and time-out are the frame's.
// The emulators never change the script they run; positions and texts go to
// the window through OnFrame and OnWait.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "controller/device.h"
#include "controller/modem_init.h"
#include "controller/routes.h"
#include "controller/sender.h"

class TTransitPort;

// The position changed, or there is a status text (may be empty).
using TEmulatorFrameEvent = std::function<void(int ASection, int AFrame, const std::string& AText)>;
// A wait step: APause 0 while an answer is awaited, -1 during a frame's pause.
using TEmulatorWaitEvent = std::function<void(int ASection, int AFrame, int AElapsed, int APause)>;

// A frame's time-out (ms) as the transit requests carry it, one after the
// other: each in the adapters' time-out byte, so at most its maximum, and
// never shorter than the frame's in all (the last the rest, rounded up to a
// value the byte keeps, under the "таймауты 50 мс" setting in force, as the
// transit request's codec rounds it).
std::vector<int> TransitTimeoutParts(int TimeoutMs);
// The rate of speed code 0..15; 0 for any other code.
int EmulatorBaudRate(int SpeedIndex);

class TCustomEmulator : public TCustomDevice {
 public:
  TCustomEmulator(TCustomPort* APort, TEmulatorFrameEvent AOnFrame, TEmulatorWaitEvent AOnWait);
  ~TCustomEmulator() override;

  // Milliseconds of a monotonic clock; tests give their own.
  std::function<int64_t()> Tick;
  // The controller's line of its main (0) or additional (1) channel: speed
  // code and frame format. False when unknown.
  std::function<bool(int Channel, int& SpeedIndex, int& Format)> ChannelLine;

  TEmulatorFrameEvent OnFrame;
  TEmulatorWaitEvent OnWait;
  int64_t StartTick = 0;
  bool Running = false;
  bool Transit() const { return transit_ != nullptr; }
  TTransitPort* TransitPort() const { return transit_; }

  // Joins APort (nullptr leaves the port); a transit port switches transit mode on.
  void BindPort(TCustomPort* APort);
  // Ends the running exchange or pause with code 6, the transit carrier's too.
  void Stop();

  // Channel 0 main (7), 1 additional (6); rates from speed code ASpeedIndex,
  // frame format AFormat. Only in transit mode; a code outside 0..15 changes nothing.
  void SetTransitChannel(int AChannelIndex, int ASpeedIndex, int AFormat);

  virtual void Run(int ASection, int AFrame) = 0;
  virtual bool Step(int ASection, int AFrame) = 0;

  // Milliseconds since StartTick.
  int Elapsed() const;

  void ReadBlock(int, int, std::string&, uint8_t) override {}
  void WriteBlock(int, const std::string&, uint8_t, int) override {}
  void MakeCommand(const std::string& Command, std::string& Frame) override;
  void MakeData(const std::string& Buffer, std::string& Data) override { Data = Buffer; }
  void CheckReceivedData(std::string& Buffer) override;
  // In transit mode a frame time-out beyond one request's maximum is served
  // by further requests with an empty command while the answer is missing;
  // one the time-out byte cannot keep goes as the next longer it keeps. The
  // log says how the time went when it is not one request of its own.
  void Execute(const std::string& Command, uint16_t TimeoutMultiplier, uint16_t Attempts) override;

 protected:
  // Every wait step of an awaited answer.
  virtual void WaitProc() = 0;
  // How a terminator byte completes an answer: sender and route look for it
  // from the answer's second byte; modem initialisation anywhere, and its
  // verdict is then final.
  virtual bool TerminatorFromSecondByte() const { return true; }
  // Route only: in transit a non-empty incomplete answer is asked again.
  virtual bool RetryIncompleteTransit() const { return false; }
  // A text for the log at the current position.
  virtual void Say(const std::string& Text) = 0;

  // The exchange of one frame: time-out in 50 ms units (ignored when
  // TimeoutMs >= 0 is given), attempts, terminator, command and answer hex.
  // True on result code 0.
  bool Exchange(int TimeoutUnits, int Attempts, int Terminator, const std::string& CommandHex,
                int TimeoutMs = -1);
  // Waits Ms from StartTick on the abort signal in slices, running OnWait
  // (APause -1) and the wait pump. False when stopped.
  bool Pause(int Ms, int ASection, int AFrame);
  // In transit, an attempt whose reply left the answer undecided (no
  // terminator yet, or a route's partial answer) still lasts its time-out,
  // as it would on a direct line: the rest of it is waited here, reported
  // as wait steps. Each subclass calls it before its next attempt.
  void WaitOutUndecidedReply();
  bool WasAborted() const { return Aborted() || LastResult().Code == 6; }
  // The port carried nothing of the last frame (closed, its link dropped): a
  // run ends at that frame, since no later one can go either.
  bool PortFailed() const { return LastResult().Code == 26; }
  void SetExpected(const std::string& AnswerHex, int Terminator);
  void ApplyFrameTransit(int TimeoutUnits, int Terminator, int ByteInterval);

  // Read by CheckReceivedData in the reader thread; set before each exchange.
  std::string expected_;
  int terminator_ = 255;
  // The transit reply of the current attempt left the answer undecided.
  bool undecided_ = false;

 private:
  // Waits until Elapsed() reaches Ms, Step reporting each slice. False when stopped.
  bool WaitFromStart(int Ms, const std::function<void(int Elapsed)>& Step);

  TTransitPort* transit_ = nullptr;
  std::mutex pauseMutex_;
  std::condition_variable pauseCv_;
  int abortToken_ = 0;
};

// The sender's four sections: 0 Connect, 1 Send, 2 Disconnect, 3 Break.
class TSenderEmulator : public TCustomEmulator {
 public:
  using TCustomEmulator::TCustomEmulator;
  ~TSenderEmulator() override { SetPort(nullptr); }

  const TOkvSender* Sender = nullptr;
  // The configured sender's channel (0 main, 1 additional) for transit.
  std::function<int()> ConfiguredChannel;

  int Section() const { return section_; }
  int Frame() const { return frame_; }
  const TOkvSenderFrames* IndexToSectionPtr(int I) const;
  const TOkvSenderFrame* CurrentFrame() const { return current_; }

  void Run(int ASection, int AFrame) override;
  bool Step(int ASection, int AFrame) override;
  void SetCurrentFrame(int ASection, int AFrame);
  // The transit channel of the configured sender's channel.
  void SetTransitChannel();
  // The status text of a position with a retry number (0: none).
  std::string StatusText(int ASection, int AFrame, int ARetry) const;
  void RetryExecution(int Attempt) override;

 protected:
  void WaitProc() override;
  void Say(const std::string& Text) override;

 private:
  bool RunSection(int S);
  int section_ = 0;
  int frame_ = 0;
  const TOkvSenderFrame* current_ = nullptr;
};

class TModemInitEmulator : public TCustomEmulator {
 public:
  using TCustomEmulator::TCustomEmulator;
  ~TModemInitEmulator() override { SetPort(nullptr); }

  const TModemInitVariantArray* Variants = nullptr;
  const TModemInitFrameList* Frames = nullptr;
  bool Completed = false;

  int Variant() const { return variant_; }
  int Frame() const { return frame_; }
  const TModemInitFrame* CurrentFrame() const { return current_; }

  void Run(int AVariant, int AFrame) override;
  bool Step(int AVariant, int AFrame) override;
  void SetCurrentFrame(int AVariant, int AFrame, const std::string& AText);
  bool ExecuteFrame(int V, int I);
  void RetryExecution(int Attempt) override;

 protected:
  void WaitProc() override;
  void Say(const std::string& Text) override;
  bool TerminatorFromSecondByte() const override { return false; }

 private:
  bool RunVariant(int V);
  int FrameCount(int V) const;
  int variant_ = 0;
  int frame_ = 0;
  const TModemInitFrame* current_ = nullptr;
};

// One route: sections 0 Connect, 1 Disconnect, 2 Break of each variant.
class TRouteEmulator : public TCustomEmulator {
 public:
  using TCustomEmulator::TCustomEmulator;
  ~TRouteEmulator() override { SetPort(nullptr); }

  const TOkvRouteArray* Variants = nullptr;
  const TOkvRouteFrameList* Frames = nullptr;
  int CurrentVariant = 0;

  int Section() const { return section_; }
  int Frame() const { return frame_; }
  const TOkvRouteFrame* CurrentFrame() const { return current_; }
  const TIntArray* IndexToSectionPtr(int I) const;

  void Run(int ASection, int AFrame) override;
  bool Step(int ASection, int AFrame) override;
  void SetCurrentFrame(int ASection, int AFrame);
  // Jumps to route-wide frame number N; false when N names no frame or lies
  // at or before the current position in the current variant.
  bool SearchBreakFrame(int N);
  std::string StatusText(int ASection, int AFrame, int ARetry) const;
  void RetryExecution(int Attempt) override;

 protected:
  void WaitProc() override;
  void Say(const std::string& Text) override;
  bool RetryIncompleteTransit() const override { return true; }

 private:
  bool RunSection(int S, bool FromGiven);
  int section_ = 0;
  int frame_ = 0;
  const TOkvRouteFrame* current_ = nullptr;
};
