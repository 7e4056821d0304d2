#include "controller/custom_okv.h"

#include <algorithm>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>

#include "common/hex_text.h"
#include "controller/binary_framing.h"
#include "controller/checksums.h"
#include "controller/value_codec.h"

namespace {

std::mutex g_passwordMutex;
std::string g_defaultPassword = "5813472";

constexpr size_t kPasswordLength = 7;

// Two little-endian bytes as hex.
std::string Word16(uint16_t value) {
  return hex::Byte(static_cast<uint8_t>(value & 0xFF)) + hex::Byte(static_cast<uint8_t>(value >> 8));
}

int CommandCode(const std::string& command) {
  if (command.size() < 2) return -1;
  const auto code = hex::ByteAt(command, 0);
  return code ? *code : -1;
}

TResultCode Standard(int code) {
  const TResultCode* row = FindStandardResult(code);
  return row ? *row : TResultCode{code, ""};
}

// One ASCII frame "/body!ss" ... "\n" found in a buffer: its body and where
// the frame ends (past its line feed).
struct TAsciiFrame {
  std::string_view Body;
  size_t End = 0;
};

// The first complete frame of In whose body is whole bytes under a checksum
// that holds and that Accept takes; none when no later frame is complete.
// Passed: where the last complete frame Accept refused ends (0: none).
template <class Accept>
std::optional<TAsciiFrame> FindAsciiFrame(std::string_view In, Accept accept, size_t* Passed = nullptr) {
  if (Passed) *Passed = 0;
  for (size_t start = In.find('/'); start != std::string_view::npos; start = In.find('/', start + 1)) {
    const size_t bang = In.find('!', start + 1);
    if (bang == std::string_view::npos) return std::nullopt;
    const size_t lineFeed = In.find('\n', bang + 1);
    if (lineFeed == std::string_view::npos) return std::nullopt;
    const std::string_view body = In.substr(start + 1, bang - start - 1);
    if (body.size() % 2 != 0 || bang + 3 > lineFeed) continue;
    const auto written = hex::ByteAt(In.substr(bang + 1, 2), 0);
    if (!written || *written != SumHexBytes(body, static_cast<unsigned>(body.size() / 2))) continue;
    if (!accept(body)) {
      // A frame may begin inside a refused one (garbage before it): the
      // search goes on from the next "/".
      if (Passed) *Passed = std::max(*Passed, lineFeed + 1);
      continue;
    }
    return TAsciiFrame{body, lineFeed + 1};
  }
  return std::nullopt;
}

// Tells Seen the sender id and the reply (status and data bytes) of every
// complete, intact reply frame in Buffer from controller DeviceId (255: any),
// in either framing: an object may have sent in the other one (the updater
// to the boot loader, a transit exchange with its own framing) and the late
// replies come in that. What has been looked through is dropped; what may
// still become a frame stays.
void ScanReplyFrames(std::string& Buffer, int DeviceId, const std::function<void(int, std::string_view)>& Seen) {
  const std::string_view in = Buffer;
  size_t used = 0;
  for (size_t from = 0;;) {
    const auto frame = FindAsciiFrame(in.substr(from), [&](std::string_view body) {
      // Sender id, address and status at least, all hex.
      return body.size() >= 6 && hex::IsHex(body) && (DeviceId == 255 || hex::ByteAt(body, 1) == DeviceId);
    });
    if (!frame) break;
    Seen(*hex::ByteAt(frame->Body, 0), HexToBytes(frame->Body.substr(4)));
    from += frame->End;
    used = std::max(used, from);
  }
  for (size_t from = 0;;) {
    const auto frame = FindBinaryFrame(in.substr(from), 4, [&](std::string_view bytes) {
      return DeviceId == 255 || static_cast<uint8_t>(bytes[1]) == DeviceId;
    });
    if (!frame) break;
    Seen(static_cast<uint8_t>(frame->Bytes[0]), std::string_view(frame->Bytes).substr(2, frame->Bytes.size() - 3));
    from += frame->End;
    used = std::max(used, from);
  }
  Buffer.erase(0, used);
  // Only a "/" or an ESC can begin a frame; a frame is never longer than a receive buffer.
  Buffer.erase(0, std::min(Buffer.find_first_of("/\x1B"), Buffer.size()));
  if (Buffer.size() > kReceiveLimit) Buffer.erase(0, Buffer.size() - kReceiveLimit);
}

}  // namespace

std::string DefaultControllerPassword() {
  std::lock_guard lock(g_passwordMutex);
  return g_defaultPassword;
}

void SetDefaultControllerPassword(const std::string& value) {
  std::lock_guard lock(g_passwordMutex);
  g_defaultPassword = value.substr(0, kPasswordLength);
}

std::string SecondsText(int Ms) {
  const int tenths = (std::max(Ms, 0) + 50) / 100;
  return std::to_string(tenths / 10) + (tenths % 10 != 0 ? "," + std::to_string(tenths % 10) : std::string());
}

std::string LateAnswersText(const TCustomOkv& Device) {
  TCustomPort* port = Device.Port();
  if (port == nullptr) return {};
  const TSenderIds& ids = port->SenderIds();
  const int after = ids.LastReplyAfterMs();
  const int timeOut = Device.TimeOutMs();
  if (after <= timeOut) return {};
  // Answers came late, but none since for longer than that: the controller
  // may have fallen silent, and a longer time-out would not bring one.
  const int quiet = ids.MsSinceLastAnswer();
  if (quiet > after + timeOut)
    return "; ответов нет уже " + SecondsText(quiet) + " с, прежде ответ приходил через " + SecondsText(after) +
           " с: " + kReopenIfSilent;
  return "; ответ приходит через " + SecondsText(after) + " с, а таймаут " + SecondsText(timeOut) +
         " с: увеличьте таймаут";
}

uint8_t KeyByte(uint16_t word) { return static_cast<uint8_t>(((word >> 8) ^ word) & 0xFF); }

std::string ScramblePassword(std::string_view text) {
  std::string result(kPasswordLength, '\0');
  constexpr uint8_t kMask = static_cast<uint8_t>(kPasswordScrambleNibble << 4 | kPasswordScrambleNibble);
  for (size_t i = 0; i < kPasswordLength; ++i) {
    const uint8_t c = i < text.size() ? static_cast<uint8_t>(text[i]) : 0;
    const uint8_t swapped = static_cast<uint8_t>((c << 4) | (c >> 4));
    result[i] = static_cast<char>(swapped ^ kMask);
  }
  return result;
}

// ------------------------------------------------------------------ TCustomOkv

TCustomOkv::TCustomOkv() = default;

TCustomOkv::~TCustomOkv() { SetPort(nullptr); }

uint8_t TCustomOkv::SenderId() const {
  auto lock = LockState();
  return senderId_;
}

void TCustomOkv::SetSenderId(uint8_t value) {
  auto lock = LockState();
  senderId_ = value;
}

uint8_t TCustomOkv::SenderIDCount() const {
  auto lock = LockState();
  return senderIdCount_;
}

void TCustomOkv::SetSenderIDCount(uint8_t value) {
  auto lock = LockState();
  senderIdCount_ = value;
}

int TCustomOkv::CurrentSenderId() const {
  auto lock = LockState();
  return currentSenderId_;
}

void TCustomOkv::SetCurrentSenderId(int value) {
  auto lock = LockState();
  currentSenderId_ = value;
  if (TCustomPort* port = Port()) port->SenderIds().SetCurrent(value);
}

std::string TCustomOkv::ReplyText() const {
  auto lock = LockState();
  return replyText_;
}

void TCustomOkv::SetReplyText(const std::string& text) {
  auto lock = LockState();
  replyText_ = text;
}

int TCustomOkv::LastCommand() const {
  auto lock = LockState();
  return lastCommand_;
}

uint8_t TCustomOkv::LoginState() const {
  auto lock = LockState();
  return loginState_;
}

void TCustomOkv::SetLoginState(uint8_t value) {
  auto lock = LockState();
  loginState_ = value;
}

bool TCustomOkv::BinaryProtocol() const {
  auto lock = LockState();
  return binaryProtocol_;
}

void TCustomOkv::SetBinaryProtocol(bool value) {
  auto lock = LockState();
  binaryProtocol_ = value;
}

std::string TCustomOkv::ControllerPassword() const {
  auto lock = LockState();
  return controllerPassword_;
}

void TCustomOkv::SetControllerPassword(const std::string& value) {
  auto lock = LockState();
  controllerPassword_ = value.substr(0, kPasswordLength);
}

void TCustomOkv::SetGateSerial(std::optional<uint16_t> Serial) {
  auto lock = LockState();
  gateSerial_ = Serial;
}

std::optional<uint16_t> TCustomOkv::GateSerial() const {
  auto lock = LockState();
  return gateSerial_;
}

uint16_t TCustomOkv::KeySerialNumber() const {
  if (const auto gate = GateSerial()) return *gate;
  const TCustomEprom* eprom = GetEprom();
  return eprom ? eprom->SerialNumber : 0;
}

void TCustomOkv::NextSenderId() {
  auto lock = LockState();
  if (TCustomPort* port = Port(); port && senderIdCount_ > 0) {
    currentSenderId_ = port->SenderIds().Advance(senderId_, senderIdCount_, ReplyForms(requestCommand_, requestForm_));
    return;
  }
  if (currentSenderId_ == -1) {
    currentSenderId_ = senderId_;
  } else if (senderIdCount_ > 0) {
    ++currentSenderId_;
    if (currentSenderId_ >= senderId_ + senderIdCount_) currentSenderId_ = senderId_;
  }
}

bool TCustomOkv::IsLoggedIn() {
  auto lock = LockState();
  if (loginState_ <= 2) {
    loginState_ = 2;
    return false;
  }
  return true;
}

void TCustomOkv::AdvanceLogin() {
  auto lock = LockState();
  if (loginState_ == 1)
    loginState_ = 3;
  else if (loginState_ == 2)
    loginState_ = 4;
}

void TCustomOkv::EncodePassword(const std::string& Plain, std::string& Scrambled) {
  Scrambled = ScramblePassword(Plain);
}

void TCustomOkv::DecodePassword(const std::string& Scrambled, std::string& Plain) {
  Plain = ScramblePassword(Scrambled);
}

std::string TCustomOkv::FrameUnderId(const std::string& Command, int Id) const {
  std::string frame = "/" + hex::Byte(DeviceId()) + hex::Byte(static_cast<uint8_t>(Id)) + Command;
  const uint8_t cs = SumHexBytes(std::string_view(frame).substr(1), static_cast<unsigned>((frame.size() - 1) / 2));
  frame += "!" + hex::Byte(cs) + "\r\n";
  return frame;
}

void TCustomOkv::MakeCommand(const std::string& Command, std::string& Frame) {
  auto lock = LockState();
  std::string sent;
  const int id = TakeFrameId(Command, false, sent);
  // This class's own framing: an edition's may be binary.
  Frame = TCustomOkv::FrameUnderId(sent, id);
}

void TCustomOkv::ApplyReplyStatus(uint8_t status) {
  auto lock = LockState();
  if (status == 0) {
    SetLastResult(Standard(lastCommand_ == 0xAA ? 23 : 0));
  } else if (status <= 6) {
    // 1..4 -> 101..104 (rows 0..3), 5 -> 15 and 6 -> 16 (rows 5 and 6; row 4 is
    // 105, which the adapters' answers use).
    SetLastResult(ControllerStatusResult(status <= 4 ? status - 1 : status));
  }
  // Any other status: the frame is used up, but the transaction waits on.
}

void TCustomOkv::CheckAsciiReply(std::string& Buffer) {
  auto lock = LockState();
  replyText_.clear();
  if (Buffer.empty()) return;
  const int deviceId = DeviceId();
  std::optional<std::string> reply;
  size_t passed = 0;
  const auto frame = FindAsciiFrame(
      Buffer,
      [&](std::string_view body) {
        const auto sender = hex::ByteAt(body, 0);
        const auto address = hex::ByteAt(body, 1);
        if (!sender || !address || !hex::ByteAt(body, 2) || (deviceId != 255 && *address != deviceId) ||
            !IsRequestId(*sender))
          return false;
        reply = ReplyUnderId(*sender, std::string(body.substr(4)));
        return reply.has_value();
      },
      &passed);
  if (!frame) {
    // Whole frames that are no answer to this request never become one:
    // a path that brings many copies at once must not fill the buffer.
    Buffer.erase(0, passed);
    return;
  }
  NoteAnswerTaken(*hex::ByteAt(frame->Body, 0));
  ApplyReplyStatus(*hex::ByteAt(frame->Body, 2));
  replyText_ = std::move(*reply);
  Buffer.erase(0, frame->End);
  AdvanceLogin();
}

void TCustomOkv::CheckReceivedData(std::string& Buffer) { CheckAsciiReply(Buffer); }

bool TCustomOkv::TakesAnswersBeforeItsFrame() const {
  auto lock = LockState();
  return !requestIds_.empty();
}

bool TCustomOkv::IsRequestId(int Id) const {
  auto lock = LockState();
  if (requestIds_.empty()) return Id == currentSenderId_;
  return std::find(requestIds_.begin(), requestIds_.end(), Id) != requestIds_.end();
}

std::optional<std::string> TCustomOkv::ReplyUnderId(int Id, const std::string& Reply) const {
  auto lock = LockState();
  // The one place an answer is taken, in either framing. Over datagrams an
  // answer of another form than the frame under Id asked for is another
  // request's, a late copy on the path, whatever the command: it is dropped
  // and says nothing of the controller. Where answers keep their order no
  // earlier answer can come under an id in use, and an answer under it is
  // the controller's own, whatever its length.
  TCustomPort* port = Port();
  if (const auto form = sentForm_.find(Id);
      form != sentForm_.end() && port != nullptr && !port->SenderIds().InOrder()) {
    const std::string bytes = HexToBytes(Reply);
    const bool interim = form->second >= TSenderIds::kMarkBase && bytes.size() == 1;
    if (!interim && !TSenderIds::Fits(form->second, bytes, ReplyMark(bytes))) return std::nullopt;
  }
  const auto command = frameCommand_.find(Id);
  const auto sent = sentCommand_.find(Id);
  if (command == frameCommand_.end() || sent == sentCommand_.end() || command->second == sent->second) return Reply;
  return ReplyInForm(command->second, sent->second, Reply);
}

void TCustomOkv::NoteAnswerTaken(int Id) {
  auto lock = LockState();
  const auto at = seenAfterMs_.find(Id);
  answerAfterMs_ = at != seenAfterMs_.end() ? at->second : -1;
  const auto command = frameCommand_.find(Id);
  answeredCommand_ = command != frameCommand_.end() ? command->second : std::string();
  const auto form = sentForm_.find(Id);
  answeredForm_ = form != sentForm_.end() ? form->second : TSenderIds::kAnyLength;
}

int TCustomOkv::AnsweredForm() const {
  auto lock = LockState();
  return answeredForm_;
}

void TCustomOkv::NoteUnfitReply(const TResultCode& Why) {
  auto lock = LockState();
  unfitReply_ = Why;
}

std::string TCustomOkv::AnsweredCommand() const {
  auto lock = LockState();
  return answeredCommand_;
}

int TCustomOkv::LastAnswerAfterMs() const {
  auto lock = LockState();
  return answerAfterMs_;
}

void TCustomOkv::ContinueRequest() {
  auto lock = LockState();
  continueRequest_ = true;
}

void TCustomOkv::MakeData(const std::string& /*Buffer*/, std::string& Data) {
  auto lock = LockState();
  Data = replyText_;
  if (LastResult().Code == 0) {
    NextSenderId();
    senderIdHeld_ = false;
  }
}

int TCustomOkv::TakeFrameId(const std::string& Command, bool HoldForRequest, std::string& Sent) {
  auto lock = LockState();
  TCustomPort* port = Port();
  int sentForm = heldForm_;
  if (HoldForRequest && senderIdHeld_) {
    Sent = heldSent_;
  } else {
    const std::vector<int> forms = ReplyForms(Command, requestForm_);
    int form = 0;
    if (port && senderIdCount_ > 0) {
      // The id the rotation stands at when a request holds its id for every
      // attempt, unless another request holds it or an answer of the form
      // asked for may still come under it; else the next that takes one.
      TSenderIds& ids = port->SenderIds();
      const int current = ids.Current();
      const bool inRotation = current >= senderId_ && current < senderId_ + ids.Width(senderId_, senderIdCount_);
      currentSenderId_ = HoldForRequest && inRotation && ids.FormFor(current, forms) == 0
                             ? current
                             : ids.Advance(senderId_, senderIdCount_, forms);
      form = std::max(ids.FormFor(currentSenderId_, forms), 0);
    } else if (!HoldForRequest || currentSenderId_ == -1) {
      NextSenderId();
    }
    Sent = CommandInForm(Command, static_cast<size_t>(form));
    sentForm = static_cast<size_t>(form) < forms.size() ? forms[static_cast<size_t>(form)] : TSenderIds::kAnyLength;
    if (HoldForRequest) {
      senderIdHeld_ = true;
      heldSent_ = Sent;
      heldForm_ = sentForm;
    }
  }
  CommandSent(Sent);
  if (port == nullptr) {
    sentForm_[currentSenderId_] = sentForm;
    return currentSenderId_;
  }
  TSenderIds& ids = port->SenderIds();
  if (takenId_ >= 0 && takenId_ != currentSenderId_) ids.Ended(takenId_, this);
  takenId_ = currentSenderId_;
  if (std::find(requestIds_.begin(), requestIds_.end(), takenId_) == requestIds_.end()) requestIds_.push_back(takenId_);
  frameCommand_[takenId_] = Command;
  sentCommand_[takenId_] = Sent;
  sentForm_[takenId_] = sentForm;
  ids.Sent(takenId_, this, RepliesTo(Sent), WaitTime(), sentForm);
  return takenId_;
}

void TCustomOkv::SendProbe() {
  TCustomPort* port = Port();
  if (port == nullptr || !port->Active()) return;
  std::string frame;
  {
    auto lock = LockState();
    if (senderIdCount_ == 0) return;
    TSenderIds& ids = port->SenderIds();
    // Never under an id of this request: its answer would pass for the request's.
    std::vector<int> lengths;
    const int id = ids.ProbeId(senderId_, senderIdCount_, this, requestIds_, lengths);
    if (id < 0) return;
    std::string command;
    int length = TSenderIds::kAnyLength;
    if (!ProbeCommand(lengths, command, length)) return;
    frame = FrameUnderId(command, id);
    ids.Sent(id, this, 1, WaitTime(), length, true);
    ids.Ended(id, this);
  }
  port->Send(frame);
}

bool TCustomOkv::RequestAnswersOwed() const {
  auto lock = LockState();
  TCustomPort* port = Port();
  return port != nullptr && port->SenderIds().Owes(this, requestIds_);
}

void TCustomOkv::EndRequest() {
  auto lock = LockState();
  if (takenId_ >= 0) {
    if (TCustomPort* port = Port()) port->SenderIds().Ended(takenId_, this);
    takenId_ = -1;
  }
  if (!senderIdHeld_) return;
  senderIdHeld_ = false;
  NextSenderId();
}

void TCustomOkv::AttemptEnded() {
  auto lock = LockState();
  // A held id serves every attempt of its request; any other serves one frame.
  if (senderIdHeld_ || takenId_ < 0) return;
  if (TCustomPort* port = Port()) port->SenderIds().Ended(takenId_, this);
  takenId_ = -1;
}

void TCustomOkv::WatchReceived(const std::string& Data) {
  TCustomPort* port = Port();
  if (port == nullptr) return;
  TSenderIds& ids = port->SenderIds();
  watch_ += Data;
  ScanReplyFrames(watch_, DeviceId(),
                  [&](int id, std::string_view reply) { seenAfterMs_[id] = ids.Seen(id, this, reply, ReplyMark(reply)); });
}

bool TCustomOkv::NextRequestIdFree() {
  auto lock = LockState();
  TCustomPort* port = Port();
  if (port == nullptr || senderIdHeld_) return true;
  TSenderIds& ids = port->SenderIds();
  const std::vector<int> forms = ReplyForms(requestCommand_, requestForm_);
  if (senderIdCount_ == 0) return ids.Free(currentSenderId_ == -1 ? senderId_ : currentSenderId_, forms);
  return ids.AnyFree(senderId_, senderIdCount_, forms);
}

bool TCustomOkv::LinkOwesAnswers() const {
  TCustomPort* port = Port();
  return port != nullptr && port->SenderIds().InOrder() && port->SenderIds().OwesAnything();
}

int TCustomOkv::RequestIdWaitMs() const {
  auto lock = LockState();
  TCustomPort* port = Port();
  if (port == nullptr || senderIdHeld_) return 0;
  const TSenderIds& ids = port->SenderIds();
  const std::vector<int> forms = ReplyForms(requestCommand_, requestForm_);
  if (senderIdCount_ == 0) return ids.Free(currentSenderId_ == -1 ? senderId_ : currentSenderId_, forms) ? 0 : -1;
  return ids.MsUntilFree(senderId_, senderIdCount_, forms);
}

bool TCustomOkv::IdWaitForDatagrams() const {
  TCustomPort* port = Port();
  return port != nullptr && !port->SenderIds().InOrder();
}

bool TCustomOkv::RepliesOwed() const {
  TCustomPort* port = Port();
  return port != nullptr && port->SenderIds().Owes(this);
}

void TCustomOkv::SetPort(TCustomPort* value) {
  TCustomPort* old = Port();
  if (old == value) return;
  if (old) old->SenderIds().Forget(this);
  {
    auto lock = LockState();
    takenId_ = -1;
    watch_.clear();
  }
  TDevice::SetPort(value);
}

bool TCustomOkv::BeforeExecute(TCustomDevice* Sender, uint8_t Attempt) {
  SetResult(3, "");
  if (TCustomPort* port = Port()) port->Flush();
  const bool r = TDevice::BeforeExecute(Sender, Attempt);
  const std::string password = ControllerPassword();
  const int command = LastCommand();
  if (r && !password.empty() && password != DefaultControllerPassword() && command != 0x0A && command != 0x8A &&
      Attempt % 2 == 0 && !IsLoggedIn())
    Relogin();
  return r;
}

void TCustomOkv::Relogin() {
  std::string text = "FF" + StringToHex(ControllerPassword());
  if (LoginState() < 2) text = text.substr(0, 2 + 6);
  TCustomPort* port = Port();
  if (!port) return;
  // The login goes out in the middle of the command that needs it: its own
  // command and form while it is on its way, the command's again after.
  struct TLoginRequest {
    TCustomOkv& Device;
    std::string Command;
    TReplyForm Form;
    TLoginRequest(TCustomOkv& device, const std::string& login) : Device(device), Command(login), Form(TReplyForm::Status()) {
      auto lock = Device.LockState();
      std::swap(Device.requestCommand_, Command);
      std::swap(Device.requestForm_, Form);
    }
    ~TLoginRequest() {
      auto lock = Device.LockState();
      Device.requestCommand_ = Command;
      Device.requestForm_ = Form;
    }
  } login(*this, text);
  // Under an id of its own, as any request; stopped or cut off meanwhile,
  // the command that needed it ends there too.
  switch (WaitForRequestId(*port, TimeOutMs())) {
    case TIdWait::Free: break;
    case TIdWait::TimedOut:
      // No id for the login: the command goes on and waits for one itself.
      SetResult(3, "");
      return;
    default: return;  // stopped, cut off, or answered meanwhile: the command ends with it
  }
  std::string frame;
  int loginId = -1;
  port->WhileNoDelivery([&] {
    auto lock = LockState();
    MakeCommand(text, frame);
    loginId = currentSenderId_;
    ResetReplyEvent();
  });
  port->Send(frame);
  WaitReplyEvent(TimeOutMs());
  // Answered or not, the command that needed the login goes on as if nothing
  // had happened, under an id of its own: a login reply that comes late is
  // then no reply to it.
  auto lock = LockState();
  requestIds_.erase(std::remove(requestIds_.begin(), requestIds_.end(), loginId), requestIds_.end());
  EndRequest();
  SetResult(3, "");
}

void TCustomOkv::Execute(const std::string& Command, uint16_t TimeoutMultiplier, uint16_t Attempts) {
  Execute(Command, TReplyForm::Any("sent through the plain engine, which knows no answer forms"), TimeoutMultiplier,
          Attempts);
}

void TCustomOkv::Execute(const std::string& Command, TReplyForm Form, uint16_t TimeoutMultiplier, uint16_t Attempts) {
  // A refused second transaction must not change what the running one expects.
  if (Busy()) return;
  {
    auto lock = LockState();
    lastCommand_ = CommandCode(Command);
    requestCommand_ = Command;
    requestForm_ = Form;
    // A new request accepts only answers to its own frames; one that asks
    // again what the last asked takes answers to that one's frames too.
    if (!std::exchange(continueRequest_, false)) requestIds_.clear();
    answerAfterMs_ = -1;
    unfitReply_ = TResultCode{0, ""};
  }
  TDevice::Execute(Command, TimeoutMultiplier, Attempts);
  EndRequest();
  // Unanswered while the link shows its answers coming after the time-out:
  // the user learns by how much, and what to change.
  if (LastResult().Code == 2) {
    TResultCode result = LastResult();
    {
      // Answered, but never in a form that fits: the user learns what came.
      auto lock = LockState();
      if (unfitReply_.Code != 0) {
        SetLastResult(unfitReply_);
        return;
      }
    }
    const std::string late = LateAnswersText(*this);
    if (!late.empty()) {
      // One piece of advice: what the late answers tell.
      const std::string advice = std::string("; ") + kReopenIfSilent;
      if (result.Text.ends_with(advice)) result.Text.resize(result.Text.size() - advice.size());
      result.Text += late;
      SetLastResult(result);
    }
  }
}

std::string TCustomOkv::ObservedCommand(const std::string& command) const {
  // Login, service mode and password write carry the password: observers see
  // the command and the key word, never the password digits.
  size_t keep = std::string::npos;
  switch (CommandCode(command)) {
    case 0xFF: keep = 2; break;
    case 0x1B: keep = 6; break;
    case 0xFA: keep = 4; break;
    default: return command;
  }
  if (command.size() <= keep) return command;
  return command.substr(0, keep) + std::string(command.size() - keep, '*');
}

bool TCustomOkv::EnterServiceMode() { return EnterServiceMode(KeySerialNumber()); }

bool TCustomOkv::EnterServiceMode(uint16_t Serial) {
  DoAction(0, "Перевод в технологический режим", 12, 1);
  std::string password = ControllerPassword();
  if (password.empty()) password = DefaultControllerPassword();
  Execute("1B" + Word16(Serial) + StringToHex(password), TReplyForm::Status(), 1, Transactions);
  return LastResult().Code == 0;
}

bool TCustomOkv::LeaveServiceMode() {
  Execute("1C" + Word16(KeySerialNumber()), TReplyForm::Status(), 1, Transactions);
  SetLoginState(0);
  return LastResult().Code == 0;
}

bool TCustomOkv::WritePassword(const std::string& NewPassword) {
  DoAction(0, "Запись пароля", 12, 1);
  Execute("FA00" + NewPassword, TReplyForm::Status(), 1, Transactions);
  if (LastResult().Code != 0) return false;
  const auto plain = hex::ToBytes(NewPassword);
  SetControllerPassword(plain ? *plain : NewPassword);
  return true;
}

void TCustomOkv::SwitchMode(uint16_t KeyWord, uint16_t Mode, int WaitSeconds) {
  const std::string command = "99" + hex::Byte(KeyByte(KeyWord)) + Word16(Mode);
  if (WaitSeconds < 0) {
    Execute(command, TReplyForm::Status(), 5, Transactions);
  } else if (WaitSeconds == 0) {
    const bool saved = StopAfterSend;
    StopAfterSend = true;
    Execute(command, TReplyForm::Status(), 5, Transactions);
    StopAfterSend = saved;
  } else {
    // A zero time-out would divide by zero; it counts as one second here.
    const int timeOut = std::max<int>(TimeOut(), 1);
    const int multiplier = WaitSeconds > timeOut ? WaitSeconds / timeOut + 1 : 1;
    Execute(command, TReplyForm::Status(), static_cast<uint16_t>(std::min(multiplier, 65535)), Transactions);
  }
}

// ------------------------------------------------------------------------- TOkv

int TOkv::FindRecordByDate(TDateTime /*DateTime*/) { return -1; }

void TOkv::WriteImage(const std::string& Text) {
  const uint32_t n = static_cast<uint32_t>(Text.size() / 2);
  const uint32_t block = BlockSize();
  DoAction(0, "Запись конфигурации устройства", static_cast<int>((n + block - 1) / block * 12 + 12), 1);
  WriteData(0, Text, n, 2);
}
