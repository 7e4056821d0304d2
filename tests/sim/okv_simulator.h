#pragma once
// A simulated controller for tests, benchmarks and manual trials (okvsim).
//
// It plays the controller's side of the wire: it takes request frames, runs
// the command against its own memories and answers with the sender id of the
// request echoed back. Framing is a plug-in (TSimFraming); commands are a table
// of handlers that later editions extend (RegisterCommand).
//
// Channels: a pseudo-terminal (the simulator owns the master and hands out the
// slave's path), a loopback TCP listener (one connection at a time), loopback
// UDP (replies go to the sender of the last datagram), or a TCP listener that
// plays a relay in front of the controller. A TCP connection may first have to
// answer a password prompt (SetLinkGreeting).
//
// Fault switches (TSimFaults) change how the next replies go out: silence, a
// reply split into single bytes, a wrong check, a wrong sender id, a forced
// status byte, interim "P OK" answers before the real one, a late reply, a
// controller that answers slower than requests come,
// garbage or whole frames in front of a reply, closing the channel instead of
// answering; and pacing of both directions at a serial line's baud rate. Any
// of them may start only after a number of requests answered normally.
// Replies may also be held back and released in front of a later answer.
//
// One service thread does all channel work; every public call is thread-safe.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <sys/socket.h>
#include <sys/types.h>
#include <vector>

namespace sim {

// One request as the controller sees it, after its framing was removed.
struct TSimRequest {
  uint8_t Address = 0;    // the controller address it was sent to
  uint8_t Sender = 0;     // the sender id to echo
  std::string Command;    // command bytes: code first, then the parameters
  std::string CommandHex; // the same as upper-case hex
  bool Text = false;      // an ASCII frame whose command is text, not hex ("J9ME")
  uint8_t Code() const { return Command.empty() ? 0 : static_cast<uint8_t>(Command[0]); }
};

// What a command handler answers.
struct TSimReply {
  uint8_t Status = 0;
  std::string Data;     // bytes after the status byte
  bool Silent = false;  // no answer at all
};

// Frames on the wire, seen from the controller's side.
class TSimFraming {
 public:
  virtual ~TSimFraming() = default;
  // Takes the first complete, intact request off the front of `input`
  // (dropping bytes that cannot belong to one). False while none is complete.
  virtual bool TakeRequest(std::string& input, TSimRequest& request) = 0;
  // A reply frame: sender id first, then the controller's address, the status
  // and the data. With `badCheck` the check field is wrong.
  virtual std::string FrameReply(uint8_t sender, uint8_t address, uint8_t status, const std::string& data,
                                 bool badCheck) const = 0;
};

// "/" AA II command "!" CS CR LF in, "/" II AA SS data "!" CS CR LF out,
// CS the byte sum of the hex pairs between "/" and "!".
class TSimAsciiFraming : public TSimFraming {
 public:
  bool TakeRequest(std::string& input, TSimRequest& request) override;
  std::string FrameReply(uint8_t sender, uint8_t address, uint8_t status, const std::string& data,
                         bool badCheck) const override;
};

struct TSimFaults {
  bool Silent = false;             // answer nothing
  bool SplitBytes = false;         // write replies one byte at a time
  int SplitGapUs = 2000;           // pause between those bytes
  bool WrongChecksum = false;
  bool WrongSenderId = false;      // echo sender id + 1
  bool WrongAddress = false;       // answer from address + 1
  std::optional<uint8_t> Status;   // status byte of every reply (data kept)
  int InterimReplies = 0;          // "P OK" answers (status 0, no data) before the reply
  int InterimGapMs = 0;            // time between them and before the reply; 0: one write
  int LateReplyMs = 0;             // delay of the reply
  int LateReplyCount = -1;         // replies that are late (-1: all)
  // A controller that handles one request at a time and takes this long for
  // each: a request that comes while it is busy waits its turn, so requests
  // that come faster than it answers queue up and every answer comes later.
  int BusyReplyMs = 0;
  std::string RawBeforeReply;      // bytes written in front of a reply, in the same write
  bool CloseOnRequest = false;     // close the channel instead of answering
  int BaudRate = 0;                // pace both directions at 10 bits per byte; 0: off
  // Requests answered as if only BaudRate were set before the other switches
  // take effect: a controller that works for a while, then freezes or drops.
  int HealthyRequests = 0;
  // Requests answered under the other switches before the controller falls
  // silent for good (a slow spell, then nothing); 0: never.
  int SilentAfterRequests = 0;
  // A datagram path that lets one answer be overtaken: the answer to request
  // OvertakenReply (counted from when the switches were set, 0 the first)
  // is held back and goes out, a datagram of its own, just before the answer
  // to request OvertakenBy. -1: off.
  int OvertakenReply = -1;
  int OvertakenBy = -1;
  // A datagram path that delivers one answer twice: the answer to request
  // RepeatedReply goes out at once, and a copy of it, a datagram of its own,
  // just before the answer to request RepeatedBy. -1: off.
  int RepeatedReply = -1;
  int RepeatedBy = -1;
  // With RepeatedReply: the copy goes out instead just before the answer to
  // the next request that bears the same sender id (RepeatedBy is not used):
  // a copy that comes just as its id is taken again.
  bool RepeatedWhenIdReturns = false;
  // A datagram path that turns a window of answers round: the answers to
  // requests ReversedFrom .. ReversedFrom + ReversedCount - 1 are held back
  // and go out, each a datagram of its own, last first, once the last of
  // them is due. 0: off.
  int ReversedFrom = 0;
  int ReversedCount = 0;
  // A datagram path that delivers every answer once more, LateCopyDelay
  // after it went out by CopyClock (the clock of the test, which the test
  // moves): the copies due by then go out, each a datagram of its own, just
  // before the next answer. 0: off.
  std::chrono::milliseconds LateCopyDelay{0};
  std::function<std::chrono::steady_clock::time_point()> CopyClock;
  // The longest a datagram lives on that path, after its answer went out:
  // a copy not sent by then (no answer came to put it in front of) is lost.
  // 0: copies live until sent.
  std::chrono::milliseconds LateCopyLife{0};
};

// Memory kinds of the memory commands.
enum class TSimMemory { Ram = 0, Flash = 1, Config = 2, Iram = 3 };

class TOkvSimulator {
 public:
  using THandler = std::function<TSimReply(TOkvSimulator& sim, const TSimRequest& request)>;

  TOkvSimulator();
  ~TOkvSimulator();
  TOkvSimulator(const TOkvSimulator&) = delete;
  TOkvSimulator& operator=(const TOkvSimulator&) = delete;

  // Opens a pseudo-terminal (raw) and serves its master; returns the slave's path.
  std::string StartPty();
  // Listens on 127.0.0.1 (port 0: any free one); returns the port.
  int StartTcp(int port = 0);
  // Serves datagrams on 127.0.0.1 (port 0: any free one); returns the port.
  // Replies go to the sender of the last datagram received.
  int StartUdp(int port = 0);
  // Listens like StartTcp, but plays a relay: every connection gets the relay
  // greeting, must ask "OPEN %.07d" for `relayId` (no line end) and is then
  // answered "CONNECT\r\n" and carries the controller's bytes. A request for
  // another number is answered "ERROR\r\n" and the connection closed.
  int StartRelay(int relayId, int port = 0);
  void SetRelayGreeting(const std::string& text);  // at most 12 bytes
  // With a password: a TCP connection (after the relay, if any) first gets
  // `prompt` and must answer the password and CR LF; it is answered "OK\r\n",
  // or "ERROR\r\n" and closed when the answer is wrong. Empty password: off.
  void SetLinkGreeting(const std::string& prompt, const std::string& password);
  // The relay requests received, as they came (a refused one up to its length).
  std::vector<std::string> RelayRequests() const;
  int LinkPasswordsAccepted() const;
  int LinkPasswordsRefused() const;
  void Stop();
  // Closes the current connection (pty master or socket, accepted or still
  // waiting to be) now.
  void CloseChannel();

  // Identity.
  void SetAddress(uint8_t address);
  uint8_t Address() const;
  void SetSerialNumber(uint16_t serial);
  uint16_t SerialNumber() const;
  void SetVersionText(const std::string& text);  // "0A": 6 characters; "8A": any length
  void SetSupportsLongVersion(bool on);          // "8A" known
  void SetPassword(const std::string& password); // 7 characters
  std::string Password() const;
  // Another controller takes this one's place behind the link: serial number
  // Serial (in its RAM identity and its key), and an EPROM holding Image
  // from address 0 and nothing behind it.
  void ReplaceController(uint16_t serial, const std::string& image);

  // Memories (RAM and flash 3-byte addresses, configuration memory 2-byte).
  std::string ReadMemory(TSimMemory kind, uint32_t address, size_t count) const;
  void WriteMemory(TSimMemory kind, uint32_t address, const std::string& bytes);
  size_t MemorySize(TSimMemory kind) const;

  // State the mode and login commands leave behind.
  bool ServiceMode() const;
  uint16_t WorkMode() const;
  // Password characters of the logins received, in order.
  std::vector<std::string> Logins() const;

  void SetFaults(const TSimFaults& faults);
  TSimFaults Faults() const;
  void SetFraming(std::unique_ptr<TSimFraming> framing);
  // Adds or replaces the handler of a command code.
  void RegisterCommand(uint8_t code, THandler handler);
  // The handler of a code (empty when none), for one that passes some
  // requests on to the handler it replaces.
  THandler Handler(uint8_t code) const;
  // Runs the handler of the request's code as if it had come on the wire
  // (status 1 when none); for commands that carry other commands.
  TSimReply Dispatch(const TSimRequest& request);
  // Called by a handler: its command is answered by these frames (status and
  // data each) in place of the handler's reply, in order and in one write;
  // no frames: no answer at all.
  void AnswerWithFrames(std::vector<std::pair<uint8_t, std::string>> frames);
  // Called by a handler: these bytes go out in front of its command's answer,
  // in the same write (a reply held back from an earlier request, released
  // once this one is seen).
  void SendInFront(const std::string& bytes);
  // Replies so late that they meet a later request. While holding is on,
  // whatever a request is answered with is kept back instead of sent;
  // HoldBack keeps bytes back as well (a handler's frame that comes late).
  // After ReleaseHeld, what was kept goes out in front of the answer to the
  // next request, in the same write.
  void SetHolding(bool on);
  void HoldBack(const std::string& bytes);
  void ReleaseHeld();
  size_t HeldBytes() const;
  // Late copies (TSimFaults::LateCopyDelay) sent so far, and those of them
  // that went out just before an answer the copy could pass for: to a
  // request bearing its sender id, with a frame of its status 0 and length
  // (for a batch's frame, its sequence too), or a copy of a refusal.
  size_t LateCopiesSent() const;
  size_t LateCopyClashes() const;

  // Every intact request received (also those not answered), in order.
  std::vector<TSimRequest> Requests() const;
  void ClearRequests();
  // Bytes of reply frames handed to the channel (for wire-time figures).
  uint64_t BytesSent() const;
  // Bytes taken off the channel and handled: every request among them has
  // been answered or queued.
  uint64_t BytesReceived() const;
  // When the earliest queued output falls due (nothing when none is queued).
  std::optional<std::chrono::steady_clock::time_point> NextDue() const;
  // The clock late, busy and paced answers are timed on; the steady clock
  // when empty. A test that moves its own clock calls ClockMoved after each
  // move, so that what fell due goes out.
  void SetClock(std::function<std::chrono::steady_clock::time_point()> Now);
  void ClockMoved() const;
  // Replies queued and not yet sent in full (late ones included): while a
  // handler runs, those of the requests before its own.
  size_t QueuedReplies() const;
  // Waits until every reply queued so far (late ones included) has gone out;
  // false when some are still queued after Limit.
  bool WaitQuiet(std::chrono::milliseconds Limit = std::chrono::seconds(10)) const;

  // A reply frame in the current framing, for tests that put extra frames on the wire.
  std::string FrameReply(uint8_t sender, uint8_t address, uint8_t status, const std::string& data,
                         bool badCheck = false) const;

 private:
  struct TOutput {
    std::chrono::steady_clock::time_point Due;  // time of the first byte
    std::string Bytes;
    std::chrono::nanoseconds Interval{0};       // per byte; 0: all at once
    bool CloseAfter = false;
  };

  void RegisterBuiltins();
  void ServiceLoop();
  void OnBytes(const std::string& bytes);
  void Answer(const TSimRequest& request, std::chrono::steady_clock::time_point earliest);
  void Queue(TOutput output);
  void FlushDue();
  void CloseConnectionLocked();
  void Wake() const;
  std::string& MemoryLocked(TSimMemory kind);
  const std::string& MemoryLocked(TSimMemory kind) const;

  mutable std::recursive_mutex mutex_;  // handlers may call the public methods
  std::unique_ptr<TSimFraming> framing_;
  std::map<uint8_t, THandler> handlers_;
  TSimFaults faults_;
  int lateLeft_ = -1;
  int healthyLeft_ = 0;
  int faultRequests_ = 0;      // requests answered since the switches were set
  std::string overtaken_;      // the answer held back for OvertakenBy
  // An answer's frame as a late copy may clash with another's: status, data length, first data byte.
  struct TFrameShape {
    uint8_t Status = 0;
    size_t Size = 0;
    int First = -1;
  };
  struct TLateCopy {
    std::chrono::steady_clock::time_point Born;  // by the copy clock
    std::chrono::steady_clock::time_point Due;
    uint8_t Sender = 0;
    std::vector<TFrameShape> Frames;
    std::string Bytes;
  };
  std::vector<TLateCopy> lateCopies_;
  size_t lateCopiesSent_ = 0;
  size_t lateCopyClashes_ = 0;
  std::string repeated_;       // the copy of an answer kept for RepeatedBy
  int repeatedSender_ = -1;    // the sender id of that answer
  std::vector<std::string> reversed_;  // the window's answers held back, first first
  std::chrono::steady_clock::time_point busyUntil_{};  // the busy controller's last answer

  uint8_t address_ = 1;
  uint16_t serial_ = 0x1234;
  std::string version_ = "26.01a";
  bool longVersion_ = true;
  std::string password_ = "5813472";
  bool serviceMode_ = false;
  uint16_t workMode_ = 0;
  std::vector<std::string> logins_;
  std::string ram_, flash_, config_, iram_;

  std::vector<TSimRequest> requests_;
  std::optional<std::vector<std::pair<uint8_t, std::string>>> answerFrames_;
  std::string inFront_;
  bool holding_ = false;
  bool releaseHeld_ = false;
  std::string held_;
  std::string input_;
  std::chrono::steady_clock::time_point inputStart_{};
  std::vector<TOutput> outputs_;
  uint64_t bytesSent_ = 0;
  uint64_t bytesReceived_ = 0;
  std::function<std::chrono::steady_clock::time_point()> clock_;
  std::chrono::steady_clock::time_point NowLocked() const;

  int wakeFd_ = -1;
  int listenFd_ = -1;
  int connFd_ = -1;
  int ptySlaveFd_ = -1;
  bool running_ = false;
  std::thread thread_;

  // Network channels (sim_transports.cpp).
  enum class TLinkStage { Serving, Relay, Greeting, Refused };
  void OnAcceptedLocked();
  void OnChannelBytesLocked(const std::string& bytes);
  void StartLinkGreetingLocked();
  void QueueTextLocked(const std::string& text, bool closeAfter);
  void RefuseLocked();
  ssize_t ReadChannelLocked(char* buffer, size_t size);
  ssize_t WriteChannelLocked(const char* bytes, size_t size);

  bool datagram_ = false;
  sockaddr_storage peer_{};
  socklen_t peerLength_ = 0;
  bool relay_ = false;
  int relayId_ = 0;
  std::string relayGreeting_ = "RELAY\r\n";
  std::string linkPrompt_ = "password: ";
  std::string linkPassword_;
  TLinkStage stage_ = TLinkStage::Serving;
  std::string handshake_;
  std::vector<std::string> relayRequests_;
  int linkAccepted_ = 0;
  int linkRefused_ = 0;
};

}  // namespace sim
