/*
 * Simulates a network of radio modems reached through the controller's transit command "19", and
 * adapters polled by record with "2D". The frame inside a transit command is taken apart according
 * to the modem type, and a path gets an answer if it starts at the addressed root and each hop is
 * linked. Silence is an empty answer. Faults are then laid over the result, and the exchange is
 * logged as the controller returned it. One mutex guards the network; the public methods take it,
 * while the private parsers and Reachable expect it to be held.
 */
#include "sim/sim_radio_network.h"

#include "common/hex_text.h"
#include "sim/sim_binary_framing.h"

namespace sim {

namespace {

// The radio channel's CRC-8 (Dallas/Maxim, reflected 0x8C, from 0).
uint8_t Crc8(const std::string& bytes) {
  uint8_t crc = 0;
  for (unsigned char c : bytes) {
    crc ^= c;
    // Low bit first. With the result appended to the bytes, the CRC of the whole is 0, which
    // AnswerZtk4 uses to check a frame in one pass.
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) != 0 ? static_cast<uint8_t>((crc >> 1) ^ 0x8C) : crc >> 1;
  }
  return crc;
}

// Reading past the end gives 0 instead of failing, so a caller must check the size wherever a real
// 0 would mean something else.
uint8_t At(const std::string& s, size_t i) { return i < s.size() ? static_cast<uint8_t>(s[i]) : 0; }
int Word(const std::string& s, size_t i) { return At(s, i) | At(s, i + 1) << 8; }
std::string Wide(int n) { return std::string{static_cast<char>(n & 0xFF), static_cast<char>((n >> 8) & 0xFF)}; }

// The time-out byte of the transit command: 50 ms units, or seconds with bit 7.
int TimeOutMs(uint8_t b) { return (b & 0x80) != 0 ? (b & 0x7F) * 1000 : b * 50; }

// The path's numbers from Count numbers of Width bytes at At.
std::vector<int> ReadPath(const std::string& s, size_t at, size_t count, int width) {
  std::vector<int> path;
  // Too few bytes give an empty path, which the callers answer with silence.
  if (s.size() < at + count * static_cast<size_t>(width)) return path;
  for (size_t k = 0; k < count; ++k)
    path.push_back(width == 1 ? At(s, at + k) : Word(s, at + 2 * k));
  return path;
}

}  // namespace

void TSimRadioNetwork::AddModem(int Number, bool Root) {
  std::lock_guard lock(mutex_);
  modems_.insert(Number);
  if (Root) roots_.insert(Number);
}

void TSimRadioNetwork::Link(int A, int B) {
  std::lock_guard lock(mutex_);
  // Stored smaller number first, so a link has no direction: Link(5, 2) and Link(2, 5) are one
  // entry. Unlink and Reachable order the pair the same way.
  links_.insert({std::min(A, B), std::max(A, B)});
}

void TSimRadioNetwork::Unlink(int A, int B) {
  std::lock_guard lock(mutex_);
  links_.erase({std::min(A, B), std::max(A, B)});
}

void TSimRadioNetwork::SetOpeningAnswer(const std::string& Request, const std::string& Answer) {
  std::lock_guard lock(mutex_);
  // Matched against the whole frame, byte for byte, before the modem type is considered.
  opening_[Request] = Answer;
}

void TSimRadioNetwork::SetFaults(const TSimRadioFaults& Faults) {
  std::lock_guard lock(mutex_);
  faults_ = Faults;
  // HealthyExchanges thus counts from this call, not from the start of the simulation.
  served_ = 0;
}

void TSimRadioNetwork::SetAdapterAnswers(int NetAddress, bool Answers) {
  std::lock_guard lock(mutex_);
  // Adapters never set here count as answering; see Poll.
  adapters_[NetAddress] = Answers;
}

std::vector<TSimRadioExchange> TSimRadioNetwork::Exchanges() const {
  std::lock_guard lock(mutex_);
  return exchanges_;
}

void TSimRadioNetwork::ClearExchanges() {
  std::lock_guard lock(mutex_);
  // Clears the logs alone: modems, links, faults and the count of served exchanges stay.
  exchanges_.clear();
  resets_.clear();
  polled_.clear();
}

std::vector<int> TSimRadioNetwork::Resets() const {
  std::lock_guard lock(mutex_);
  return resets_;
}

std::vector<std::string> TSimRadioNetwork::PolledRecords() const {
  std::lock_guard lock(mutex_);
  return polled_;
}

bool TSimRadioNetwork::Reachable(const std::vector<int>& Path) const {
  // Path 1, 4, 7 needs root 1, all three modems known and the links 1-4 and 4-7; a direct link 1-7
  // does not help.
  if (Path.empty() || roots_.count(Path.front()) == 0) return false;
  for (size_t k = 0; k < Path.size(); ++k) {
    if (modems_.count(Path[k]) == 0) return false;
    if (k > 0 && links_.count({std::min(Path[k - 1], Path[k]), std::max(Path[k - 1], Path[k])}) == 0) return false;
  }
  return true;
}

std::string TSimRadioNetwork::Answer(const std::string& Frame) {
  std::lock_guard lock(mutex_);
  std::string answer;
  if (const auto it = opening_.find(Frame); it != opening_.end()) {
    answer = it->second;
  } else {
    switch (type_) {
      case TSimModemType::ZTK: answer = AnswerZtk(Frame); break;
      case TSimModemType::KWPD: answer = AnswerKwpd(Frame); break;
      case TSimModemType::ZTKv3: answer = AnswerZtk3(Frame); break;
      case TSimModemType::ZTK4: answer = AnswerZtk4(Frame); break;
    }
  }
  // With HealthyExchanges at 2, the exchanges numbered 0 and 1 are healthy and the third is the
  // first faulty one. A negative value means faulty at once.
  const bool faulty = faults_.HealthyExchanges < 0 || served_ >= faults_.HealthyExchanges;
  // Raised after the frame was answered, so that AnswerZtk4 comes to the same verdict for this
  // exchange. Unanswered frames count too, but get no garbage.
  ++served_;
  if (faulty && !answer.empty()) answer = faults_.Garbage + answer;
  return answer;
}

std::string TSimRadioNetwork::AnswerZtk(const std::string& Frame) {
  TSimAsciiFraming framing;
  std::string input = Frame;
  TSimRequest r;
  if (!framing.TakeRequest(input, r)) return {};
  const std::string& c = r.Command;
  if (c == std::string("\x0A\x01", 2))
    return roots_.count(r.Address) != 0 ? framing.FrameReply(r.Sender, r.Address, 0, "\x81", false) : std::string();
  // The explicit length 4 is needed because the literal contains zero bytes, where a plain C
  // string would end.
  if (c.size() >= 5 && c.compare(0, 4, std::string("\x8A\x01\x00\x00", 4)) == 0) {
    const std::vector<int> path = ReadPath(c, 5, At(c, 4), 1);
    if (path.empty() || path.front() != r.Address || !Reachable(path)) return {};
    // The far end of the path replies, not the root.
    return framing.FrameReply(r.Sender, static_cast<uint8_t>(path.back()), 0, "\x81", false);
  }
  return {};
}

std::string TSimRadioNetwork::AnswerKwpd(const std::string& Frame) {
  TSimBinaryFraming framing;
  std::string input = Frame;
  TSimRequest r;
  if (!framing.TakeRequest(input, r)) return {};
  const std::string& c = r.Command;
  const auto reply = [&](int from, const std::string& data) {
    return framing.FrameReply(r.Sender, static_cast<uint8_t>(from), 0, data, false);
  };
  if (c == "\x0A") return roots_.count(r.Address) != 0 ? reply(r.Address, "") : std::string();
  if (c == std::string("\x12\x82\x00\x00", 4)) return roots_.count(r.Address) != 0 ? reply(r.Address, "\x06") : "";
  if (c == "\xE3") {
    // Noted for any number, root or not, and left without a reply.
    resets_.push_back(r.Address);
    return {};
  }
  const bool path = c.compare(0, 6, std::string("\x12\x03\x05\xA8\x61\x05", 6)) == 0;
  const bool open = c.compare(0, 6, std::string("\x12\x04\x05\x10\x27\x03", 6)) == 0;
  if ((path || open) && c.size() >= 7) {
    // The count byte leaves out two of the numbers: 1 there means three numbers from byte 7 on,
    // the first being the addressed root.
    const std::vector<int> modems = ReadPath(c, 7, static_cast<size_t>(At(c, 6)) + 2, 1);
    if (modems.empty() || modems.front() != r.Address || !Reachable(modems)) return {};
    // The first request is answered by the last modem of the path, the second by the root itself.
    return path ? reply(modems.back(), "\x04") : reply(r.Address, "\x0B");
  }
  return {};
}

std::string TSimRadioNetwork::AnswerZtk3(const std::string& Frame) {
  TSimBinaryFraming framing;
  std::string input = Frame;
  TSimRequest r;
  if (!framing.TakeRequest(input, r)) return {};
  // Address and sender of the family's frame are the two bytes of the root's number here.
  const int root = r.Address | r.Sender << 8;
  const std::string& c = r.Command;
  if (c.size() < 3 || At(c, 1) != 0) return {};
  const uint8_t sender = At(c, 0);
  // Destination (the sender, 2 bytes), source (2 bytes), status 0.
  const auto reply = [&](int from) { return framing.FrameReply(sender, 0, static_cast<uint8_t>(from & 0xFF),
                                                               Wide(from).substr(1) + std::string(1, '\0'), false); };
  const uint8_t command = At(c, 2);
  if ((command == 0x0A || command == 0x85) && c.size() == 3)
    return roots_.count(root) != 0 ? reply(root) : std::string();
  if (command == 0x80 && At(c, 3) == 0x05) {
    // Numbers are two bytes wide here, low byte first, from byte 5 on.
    const std::vector<int> path = ReadPath(c, 5, At(c, 4), 2);
    if (path.empty() || path.front() != root || !Reachable(path)) return {};
    return reply(path.back());
  }
  return {};
}

std::string TSimRadioNetwork::AnswerZtk4(const std::string& Frame) {
  // Eight bytes are the least: start, root (2), length (2), sender, one payload byte and CRC.
  if (Frame.size() < 8 || At(Frame, 0) != 0x02 || Crc8(Frame) != 0) return {};
  const size_t l = static_cast<size_t>(Word(Frame, 3));
  // The length counts sender and payload but not the five bytes before them or the CRC. With at
  // least 8 bytes it is 2 or more, so l - 1 below cannot wrap.
  if (Frame.size() != l + 6) return {};
  const int root = Word(Frame, 1);
  const uint8_t sender = At(Frame, 5);
  const std::string payload = Frame.substr(6, l - 1);
  std::string data;
  if (payload == "\x85") {
    if (roots_.count(root) == 0) return {};
    data = std::string(1, '\0');
  } else if (payload.size() >= 4 && (At(payload, 0) == 0x82 || At(payload, 0) == 0xAA) && At(payload, 1) == 0x05 &&
             At(payload, 2) == 0x1E) {
    const std::vector<int> path = ReadPath(payload, 4, At(payload, 3), 2);
    if (path.empty() || path.front() != root || !Reachable(path)) return {};
    const bool faulty = faults_.HealthyExchanges < 0 || served_ >= faults_.HealthyExchanges;
    // Busy replaces the normal result, which depends on the request: 0 for 0x82, 0xAB for 0xAA.
    data = faulty && faults_.Busy ? "\x02" : At(payload, 0) == 0x82 ? std::string(1, '\0') : "\xAB";
  } else {
    return {};
  }
  const bool faulty = faults_.HealthyExchanges < 0 || served_ >= faults_.HealthyExchanges;
  // The false number goes in before the CRC is worked out, so the reply is well formed and merely
  // comes from another modem.
  const int from = faulty && faults_.OtherRoot >= 0 ? faults_.OtherRoot : root;
  // Root 0x0105, sender 1 and a single zero as data give 82 05 01 02 00 01 00, then the CRC.
  std::string reply = "\x82" + Wide(from) + Wide(static_cast<int>(data.size()) + 1) + static_cast<char>(sender) + data;
  return reply + static_cast<char>(Crc8(reply));
}

TSimReply TSimRadioNetwork::Poll(const std::string& Record) {
  std::lock_guard lock(mutex_);
  polled_.push_back(hex::FromBytes(Record));
  // The record's second byte is the net address that SetAdapterAnswers uses as key.
  const auto it = adapters_.find(At(Record, 1));
  const bool answers = it == adapters_.end() || it->second;
  // Two bytes ahead of the adapter's answer, whose last byte is its status.
  return TSimReply{0, std::string("\x00\x00", 2) + (answers ? '\0' : '\x01'), false};
}

void RegisterRadioNetwork(TOkvSimulator& sim, const std::shared_ptr<TSimRadioNetwork>& Network) {
  // Fetched before it is replaced, so that other channels keep their earlier handler; register
  // that one first.
  TOkvSimulator::THandler before = sim.Handler(0x19);
  sim.RegisterCommand(0x19, [Network, before](TOkvSimulator& s, const TSimRequest& r) {
    // Channel, two rate codes, mode, time-out, separator, maximum, length, data.
    const std::string& p = r.Command;
    // The low six bits hold the channel. Checked ahead of the length, so malformed requests for
    // other channels reach the earlier handler as well.
    if (p.size() < 2 || (static_cast<uint8_t>(p[1]) & 0x3F) != Network->Channel())
      return before ? before(s, r) : TSimReply{1, {}, false};
    if (p.size() < 9 || p.size() != 9u + static_cast<uint8_t>(p[8])) return TSimReply{1, {}, false};
    TSimRadioExchange ex;
    ex.Frame = p.substr(9);
    ex.Channel = static_cast<uint8_t>(p[1]) & 0x3F;
    ex.RateCode = static_cast<uint8_t>(p[2]);
    // Byte 0x14 gives 1000 ms, 0x83 gives 3000 ms.
    ex.TimeOutMs = TimeOutMs(static_cast<uint8_t>(p[5]));
    ex.Separator = static_cast<uint8_t>(p[6]);
    ex.MaxSize = static_cast<uint8_t>(p[7]);
    // Answer locks the network's mutex itself, so the lock for the log is taken afterwards, not
    // around both.
    ex.Answer = Network->Answer(ex.Frame);
    // Cut before logging, so the log shows what the controller passes on. A maximum of 0 sets no
    // limit.
    if (ex.MaxSize > 0 && ex.Answer.size() > static_cast<size_t>(ex.MaxSize)) ex.Answer.resize(static_cast<size_t>(ex.MaxSize));
    {
      std::lock_guard lock(Network->mutex_);
      Network->exchanges_.push_back(ex);
    }
    return TSimReply{0, std::string(1, '\0') + static_cast<char>(ex.Answer.size()) + ex.Answer, false};
  });
  // Replaces any earlier "2D" handler with no fallback, unlike "19" above. The 33 bytes are the
  // code and a 32-byte record.
  sim.RegisterCommand(0x2D, [Network](TOkvSimulator&, const TSimRequest& r) {
    if (r.Command.size() != 33) return TSimReply{1, {}, false};
    return Network->Poll(r.Command.substr(1));
  });
}

}  // namespace sim
