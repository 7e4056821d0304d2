#pragma once
// The controller's ASCII protocol on top of the transaction engine: request
// frames, the reply check, sender-id rotation, the mapping of the controller's
// status byte to result codes, the login state with the automatic login before
// protected commands, and the commands that every edition shares (service
// mode, password write, work mode). TOkv declares the operations that each
// controller edition implements.
//
// ASCII request:  "/" AA II <command hex> "!" CS CR LF
//   AA controller address, II sender id, CS byte sum of every hex pair after "/".
// ASCII reply:    "/" II AA SS <data hex> "!" CS CR LF
//   sender id first, then the address; SS the status byte.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <map>
#include <string_view>
#include <vector>

#include "controller/data_blocks.h"
#include "controller/device.h"
#include "controller/reply_form.h"
#include "link/sender_ids.h"

// The controller's factory password. It is a setting: the program may replace
// it (the shipped value is "5813472"). A password equal to it needs no login;
// it is sent by EnterServiceMode when no password is set; and new images carry it.
std::string DefaultControllerPassword();
void SetDefaultControllerPassword(const std::string& value);

// The key byte of a key word: high byte xor low byte.
uint8_t KeyByte(uint16_t word);

// The password scrambler, its own inverse: each of the 7 characters (a shorter
// text is padded with zero bytes) has its two halves swapped, each half xored
// with kPasswordScrambleNibble. The image objects use the same one.
inline constexpr uint8_t kPasswordScrambleNibble = 0x5;
std::string ScramblePassword(std::string_view text);

// Seconds as the program writes them: whole, or with one decimal after a comma.
std::string SecondsText(int Ms);

class TCustomOkv;
// Why a request went unanswered when the link shows answers coming after the
// time-out: "; ответ приходит через 1,5 с, а таймаут 1 с..." with what to
// change; empty when they come in time.
std::string LateAnswersText(const TCustomOkv& Device);

struct TVersion;
struct TDatabaseInfo;
// Verdicts and performed-flags of the controller's self-test.
using TLKSelfTestResult = std::array<bool, 22>;

class TCustomOkv : public TDevice {
 public:
  TCustomOkv();
  ~TCustomOkv() override;

  // First sender id of the rotation and the number of ids in it (0 freezes the id).
  uint8_t SenderId() const;
  void SetSenderId(uint8_t value);
  uint8_t SenderIDCount() const;
  void SetSenderIDCount(uint8_t value);
  // The id put into the next request and expected in its reply; -1 restarts the rotation.
  int CurrentSenderId() const;
  void SetCurrentSenderId(int value);

  // Hex of the last accepted reply: the status byte and the reply data.
  std::string ReplyText() const;
  // The value of the first two hex digits of the command being executed (-1: none).
  int LastCommand() const;
  // 0 none; 1/2 a read/write-level login is wanted; 3/4 logged in for reading/writing.
  uint8_t LoginState() const;
  void SetLoginState(uint8_t value);

  bool BinaryProtocol() const;
  void SetBinaryProtocol(bool value);
  // At most 7 plain characters; empty means the factory password.
  std::string ControllerPassword() const;
  void SetControllerPassword(const std::string& value);

  // Moves the rotation on. On a port the rotation is the link's, shared with
  // every object that talks over it, and passes by the ids that a request
  // holds or whose replies may still come.
  virtual void NextSenderId();
  virtual bool IsLoggedIn();
  virtual void EncodePassword(const std::string& Plain, std::string& Scrambled);
  virtual void DecodePassword(const std::string& Scrambled, std::string& Plain);
  // NewPassword: hex digits of the plain password. On success ControllerPassword
  // becomes that password (its first 7 characters).
  virtual bool WritePassword(const std::string& NewPassword);

  void MakeCommand(const std::string& Command, std::string& Frame) override;
  bool BeforeExecute(TCustomDevice* Sender, uint8_t Attempt) override;
  void MakeData(const std::string& Buffer, std::string& Data) override;
  void CheckReceivedData(std::string& Buffer) override;
  // The transaction of Command, whose answer takes Form when the controller
  // carries it out: an answer of another form under the request's id is
  // another request's, and the request waits on for its own.
  void Execute(const std::string& Command, TReplyForm Form, uint16_t TimeoutMultiplier, uint16_t Attempts);
  // Leaving a port gives its ids back to the link (what is still owed stays
  // owed until a proof gives it up).
  void SetPort(TCustomPort* value) override;
  bool NextRequestIdFree() override;
  // Over datagrams every held id comes back at a time known beforehand (a
  // lifetime after its last frame), so a request waits for it, said.
  bool LinkOwesAnswers() const override;
  int RequestIdWaitMs() const override;
  bool IdWaitForDatagrams() const override;
  // Every id is owed: on a link that keeps order, a probe under one of them
  // proves, once answered, that nothing sent before it is still to come.
  void SendProbe() override;
  // Its replies carry the id of the frame they answer: a request that asks
  // again what the last one asked takes answers to that one's frames before
  // its own first frame goes out.
  bool TakesAnswersBeforeItsFrame() const override;
  // Whether a reply to an ended request of this object may still come.
  bool RepliesOwed() const;
  // How long after the frame it answered the reply last taken came, as the
  // link measured it (ms; -1 when it could not tell).
  int LastAnswerAfterMs() const;

  // The number the controller behind the link goes by, as the one gate of
  // the commands that change it read it from its RAM: every command that goes
  // under a controller's key (1B, 1C, the RAM and flash writes) goes under
  // it, whatever configuration is open. None: the gate has not let this
  // controller through, and the key is the open configuration's, which
  // another controller refuses. An identification that finds another
  // controller, or none, takes it back.
  void SetGateSerial(std::optional<uint16_t> Serial);
  std::optional<uint16_t> GateSerial() const;
  // The key word of the service commands and keyed writes: the number the
  // gate let through, else the image's serial number.
  uint16_t KeySerialNumber() const;

  // Command 1B under the key number (above), or under Serial.
  bool EnterServiceMode();
  bool EnterServiceMode(uint16_t Serial);
  bool LeaveServiceMode();
  // WaitSeconds < 0: multiplier 5; 0: no answer awaited; > 0: long enough for WaitSeconds.
  void SwitchMode(uint16_t KeyWord, uint16_t Mode, int WaitSeconds);
  // Sends the login outside the attempt loop and waits at most one TimeOut for its reply.
  void Relogin();

 protected:
  // The frame of a command under sender id Id, in the framing in use.
  virtual std::string FrameUnderId(const std::string& Command, int Id) const;
  // The forms (link/sender_ids.h) the answer to Command, sent with Form,
  // may be asked in, its own first; CommandInForm(Command, k) asks for the
  // k-th, and ReplyInForm gives its answer back as Command's own would have been.
  virtual std::vector<int> ReplyForms(const std::string& /*Command*/, const TReplyForm& Form) const {
    return {Form.Length()};
  }
  virtual std::string CommandInForm(const std::string& Command, size_t /*Form*/) const { return Command; }
  // Reply (hex: status and data) to Sent, the form of Command that went out:
  // Command's own answer, or nothing when it cannot be the answer to Sent.
  virtual std::optional<std::string> ReplyInForm(const std::string& /*Command*/, const std::string& /*Sent*/,
                                                 const std::string& Reply) const {
    return Reply;
  }
  // The mark a form may carry besides the length: read from a reply (status
  // and data bytes); TSenderIds::kAnyLength when it has none.
  virtual int ReplyMark(std::string_view /*Reply*/) const { return TSenderIds::kAnyLength; }
  // Sent, the form of the request's command, goes out (under the state lock).
  virtual void CommandSent(const std::string& /*Sent*/) {}
  // A command whose answer, carried out, is none of OwedLengths long, and
  // that length: a probe of the link. False when there is none.
  virtual bool ProbeCommand(const std::vector<int>& /*OwedLengths*/, std::string& /*Command*/, int& /*Length*/) const {
    return false;
  }
  // Whether the link still owes an answer to a frame of the request in flight.
  bool RequestAnswersOwed() const;
  // The ASCII reply check; the binary framing brings its own.
  void CheckAsciiReply(std::string& Buffer);
  // Whether a reply bearing Id may be this request's: it bears the id of one
  // of its frames. Called under the state lock.
  bool IsRequestId(int Id) const;
  // The reply (hex: status and data) under Id as the request's command
  // would have had it; nothing when it is no answer to what went out under
  // Id: over datagrams, one of another form than the frame under Id asked for.
  std::optional<std::string> ReplyUnderId(int Id, const std::string& Reply) const;
  // A reply was taken under Id: notes how late the link saw it come, and
  // which command went out under Id.
  void NoteAnswerTaken(int Id);
  // The command of the frame whose id the reply last taken bears, and the
  // form of the answer that frame asked for.
  std::string AnsweredCommand() const;
  int AnsweredForm() const;
  // A reply that does not fit the command it would answer was dropped: a
  // request that then goes unanswered ends with Why, not as unanswered.
  void NoteUnfitReply(const TResultCode& Why);
  // Sets the result for a reply's status byte; other statuses leave it as it is.
  void ApplyReplyStatus(uint8_t status);
  // Run after every accepted reply: a wanted login has been made.
  void AdvanceLogin();
  void SetReplyText(const std::string& text);
  std::string ObservedCommand(const std::string& command) const override;
  // The id the next frame of Command goes out under, and in Sent the form
  // of Command it carries there (called under the state lock, before the
  // frame is written): the link keeps the id for it. HoldForRequest, for a
  // framing that puts one sender id into every attempt of a request (the
  // binary one): the id of the request, taken from the rotation at its
  // first attempt. It moves once when the request ends, by its successful
  // reply or, answered otherwise or not at all, by EndRequest. A late frame
  // of a request that ended can never pass for the reply to the next one.
  int TakeFrameId(const std::string& Command, bool HoldForRequest, std::string& Sent);
  // How many frames the controller answers Command with.
  virtual int RepliesTo(const std::string& /*Command*/) const { return 1; }
  // The request in flight has ended: a held id moves now.
  void EndRequest();
  // The next Execute asks again what the last one asked (a batch's replies
  // that went missing): an answer to the last one's frames is its answer too.
  void ContinueRequest();
  void AttemptEnded() override;
  void WatchReceived(const std::string& Data) override;

 private:
  // Only with the form of its answer (the public Execute): the engine's own
  // entry, reached through a plain device, sends as for an answer of any form.
  void Execute(const std::string& Command, uint16_t TimeoutMultiplier, uint16_t Attempts) override;

  // Under the state lock: the reader thread uses them while checking replies.
  uint8_t senderId_ = 0;
  uint8_t senderIdCount_ = 5;
  int currentSenderId_ = 0;
  bool senderIdHeld_ = false;
  int takenId_ = -1;   // the id a request of this object holds on its link
  // The ids of every frame of the request in flight: an answer to any of its
  // attempts is its answer. No other request can hold them meanwhile.
  std::vector<int> requestIds_;
  bool continueRequest_ = false;
  std::map<int, int> seenAfterMs_;  // by id: how late its last frame came
  std::map<int, std::string> frameCommand_;  // by id: the command last sent under it
  std::map<int, std::string> sentCommand_;   // by id: the form of it that went out
  std::map<int, int> sentForm_;  // by id: the form of the answer its frame asked for
  std::string heldSent_;  // the form of the request's command under its held id
  int heldForm_ = TSenderIds::kAnyLength;  // and the form of its answer
  int answerAfterMs_ = -1;
  std::string answeredCommand_;
  int answeredForm_ = TSenderIds::kAnyLength;
  TResultCode unfitReply_;  // code 0: none dropped in the request in flight
  std::string watch_;  // what came on the link, looked through for frames of its requests
  std::string replyText_;
  int lastCommand_ = -1;
  std::string requestCommand_;  // the command of the request in flight
  TReplyForm requestForm_ = TReplyForm::Any("no request yet");  // the form of its answer
  uint8_t loginState_ = 0;
  bool binaryProtocol_ = false;
  std::string controllerPassword_;
  std::optional<uint16_t> gateSerial_;
};

class TOkv : public TCustomOkv {
 public:
  TOkv() = default;

  // Hex of the image last read from the controller or loaded from a file.
  std::string LoadedImage;
  // When set, image reads and file loads keep their hex text in LoadedImage.
  bool KeepLoadedImage = false;
  void SetLoadedImage(const std::string& Text) { LoadedImage = Text; }

  virtual int FindRecordByDate(TDateTime DateTime);
  virtual void ReadVersion(TVersion& Version) = 0;
  virtual TDateTime ReadClock() = 0;
  virtual void SetClock(TDateTime DateTime) = 0;
  virtual bool SetClockAligned(TDateTime Delay, TDateTime Reference) = 0;
  virtual TDateTime ReadClockCompensated(TDateTime& Delay) = 0;
  virtual void SetClockValue(TDateTime DateTime) = 0;
  virtual std::unique_ptr<TOkvDataBlock> PollAdapter(int Index) = 0;
  virtual std::unique_ptr<TOkvRecord> ReadRecord(int Number) = 0;
  virtual int ReadCurrentRecordNumber() = 0;
  virtual int ReadMaxRecordCount() = 0;
  virtual std::unique_ptr<TOkvRecord> ParseRecord(const std::string& Text) = 0;
  virtual void SendFECommand() = 0;
  virtual void ReadConfiguration() = 0;
  virtual void WriteConfiguration() = 0;
  virtual void SaveImageToFile(const std::string& FileName) = 0;
  virtual void LoadImageFromFile(const std::string& FileName) = 0;
  virtual void ParseImage(const std::string& Image, int Start) = 0;
  virtual void BuildImage(std::string& Image) = 0;
  virtual void StartSelfTest() = 0;
  virtual void ReadSelfTestResult(TLKSelfTestResult& Result) = 0;
  virtual uint8_t DefaultMajorVersion() = 0;
  // Writes a whole image text from address 0 into the configuration memory.
  virtual void WriteImage(const std::string& Text);
  virtual void GetArchiveInfo(int Base, TDatabaseInfo& Info) = 0;
};
