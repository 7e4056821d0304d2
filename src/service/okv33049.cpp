/*
 * Builds request frames for two generations of ZTK radio modems and finds their replies in the
 * receive buffer. MakeCommand moves on to a new sender id and writes it into the frame; CheckReply
 * then looks for a reply carrying that id, so it must follow the MakeCommand it belongs to. The
 * modem address, the sender id and the choice of framing are shared state, so these methods hold
 * the state lock throughout. A false from CheckReply leaves the last result alone, and the engine
 * goes on waiting.
 */
#include "service/okv33049.h"

#include "common/hex_text.h"
#include "controller/checksums.h"
#include "controller/command_text.h"
#include "controller/value_codec.h"
#include "service/ztk_frames.h"

namespace {

constexpr size_t kZtk4Header = 6;  // 82, modem (2), L (2), sender

// The row of a code from the controller status table (101..105) or the standard one.
TResultCode ResultOf(int code) {
  if (const TResultCode* row = FindControllerStatus(code)) return *row;
  return StandardResultOf(code);
}

}  // namespace

int TOkv33049::ModemAddress() const {
  auto lock = LockState();
  return modemAddress_;
}

void TOkv33049::SetModemAddress(int Value) {
  auto lock = LockState();
  // Keeps the two bytes the frames have room for: 0x12345 becomes 0x2345, and -1 becomes 0xFFFF,
  // which is kAnyModem.
  modemAddress_ = Value & 0xFFFF;
}

// ------------------------------------------------------------------ ZTK-3

TOkv33049_ZTK_3::~TOkv33049_ZTK_3() { SetPort(nullptr); }

void TOkv33049_ZTK_3::MakeCommand(const std::string& Command, std::string& Frame) {
  auto lock = LockState();
  // Must come before the text is built, which embeds the current id; the reply check compares with
  // the same one.
  NextSenderId();
  // Hex text, low byte first: modem 0x1234 and sender 5 give "34120500" ahead of the command.
  const std::string text = Le(static_cast<uint32_t>(modemAddress_), 2) +
                           Le(static_cast<uint32_t>(CurrentSenderId()), 2) + Command;
  if (!BinaryProtocol()) {
    Frame = ZtkTextFrame(text);
    return;
  }
  // The modems take the request unescaped.
  Frame = Ztk3RawFrame(HexToBytes(text));
}

bool TOkv33049_ZTK_3::CheckReply(std::string& Buffer) {
  auto lock = LockState();
  // Cleared first, so that a search without success cannot leave the previous reply's text behind.
  SetReplyText("");
  if (Buffer.empty()) return false;
  return BinaryProtocol() ? CheckBinary(Buffer) : CheckAscii(Buffer);
}

bool TOkv33049_ZTK_3::CheckBinary(std::string& Buffer) {
  const uint32_t sender = static_cast<uint32_t>(CurrentSenderId()) & 0xFFFF;
  const std::string_view input = Buffer;
  // Tries each start mark in turn. A candidate that fails a test is passed over and Buffer stays
  // whole, so a frame still arriving can be completed by later bytes.
  for (size_t start = input.find("\x1B\x01"); start != std::string_view::npos;
       start = input.find("\x1B\x01", start + 2)) {
    const auto decoded = DecodeZtk3Reply(input, start);
    // Destination, source, status and check at least.
    if (!decoded || decoded->Bytes.size() < 6) continue;
    const std::string& bytes = decoded->Bytes;
    if (LeValue(bytes, 0, 2) != sender) continue;
    if (modemAddress_ != kAnyModem && LeValue(bytes, 2, 2) != static_cast<uint32_t>(modemAddress_)) continue;
    const uint8_t status = static_cast<uint8_t>(bytes[4]);
    SetLastResult(StandardResultOf(status == 0 ? 0 : status == 1 ? 10 : 1));
    // Skips the two ids and drops the check byte: 8 decoded bytes leave 3, the status and two
    // bytes of data.
    SetReplyText(hex::FromBytes(std::string_view(bytes).substr(4, bytes.size() - 5)));
    Buffer.erase(0, decoded->End);
    return true;
  }
  return false;
}

bool TOkv33049_ZTK_3::CheckAscii(std::string& Buffer) {
  const uint32_t sender = static_cast<uint32_t>(CurrentSenderId()) & 0xFFFF;
  const std::string_view input = Buffer;
  for (size_t start = input.find('/'); start != std::string_view::npos; start = input.find('/', start + 1)) {
    const size_t bang = input.find('!', start + 1);
    // With no "!" ahead, a later "/" cannot have one either, so the search waits for more bytes.
    // The same holds for the line feed.
    if (bang == std::string_view::npos) return false;
    const size_t lineFeed = input.find('\n', bang + 1);
    if (lineFeed == std::string_view::npos) return false;
    const std::string_view body = input.substr(start + 1, bang - start - 1);
    // Two ids of two bytes and the status at least.
    if (body.size() % 2 != 0 || body.size() < 10 || !hex::IsHex(body)) continue;
    const auto written = hex::ByteAt(input.substr(bang + 1, 2), 0);
    if (!written || *written != SumHexBytes(body, static_cast<unsigned>(body.size() / 2))) continue;
    // Ten digits hold both ids and the status: "0500341200" is sender 5, modem 0x1234, status 0.
    const std::string bytes = HexToBytes(body.substr(0, 10));
    if (LeValue(bytes, 0, 2) != sender) continue;
    if (modemAddress_ != kAnyModem && LeValue(bytes, 2, 2) != static_cast<uint32_t>(modemAddress_)) continue;
    const uint8_t status = static_cast<uint8_t>(bytes[4]);
    int code = 1;  // a status the modems do not define is an error, never a pass
    if (status == 0)
      code = 0;
    else if (status <= 4)
      code = 100 + status;
    else if (status == 5)
      code = 15;
    else if (status == 6)
      code = 16;
    // Statuses 1 to 4 become 101 to 104, which ResultOf looks up in the controller's table first.
    SetLastResult(ResultOf(code));
    // The body is a view into Buffer, so its text must be copied out before the erase.
    SetReplyText(std::string(body.substr(10)));
    Buffer.erase(0, lineFeed + 1);
    return true;
  }
  return false;
}

// ------------------------------------------------------------------ ZTK-4

TOkv33049_ZTK_4::~TOkv33049_ZTK_4() { SetPort(nullptr); }

void TOkv33049_ZTK_4::MakeCommand(const std::string& Command, std::string& Frame) {
  auto lock = LockState();
  NextSenderId();
  const std::string command = HexToBytes(Command);
  std::string bytes = "\x02";
  bytes += static_cast<char>(modemAddress_ & 0xFF);
  bytes += static_cast<char>(modemAddress_ >> 8);
  // L counts the sender byte as well: a command of 3 bytes gives 4.
  const size_t l = command.size() + 1;
  bytes += static_cast<char>(l & 0xFF);
  bytes += static_cast<char>((l >> 8) & 0xFF);
  bytes += static_cast<char>(CurrentSenderId() & 0xFF);
  Frame = Ztk4Frame(bytes + command);
}

bool TOkv33049_ZTK_4::CheckReply(std::string& Buffer) {
  auto lock = LockState();
  SetReplyText("");
  const uint8_t sender = static_cast<uint8_t>(CurrentSenderId() & 0xFF);
  for (;;) {
    std::string signature = "\x82";
    if (modemAddress_ != kAnyModem) {
      // Waits without touching Buffer. If only 82 had arrived, the three-byte signature would not
      // be found and the start of the frame would be cleared below.
      if (Buffer.size() < kZtk4Header + 2) return false;
      signature += static_cast<char>(modemAddress_ & 0xFF);
      signature += static_cast<char>(modemAddress_ >> 8);
    }
    const size_t found = Buffer.find(signature);
    if (found == std::string::npos) {
      Buffer.clear();
      return false;
    }
    // Brings the frame to the front, as the offsets of L and the sender below count from its first
    // byte.
    if (found > 0) Buffer.erase(0, found);
    if (Buffer.size() < kZtk4Header + 2) return false;
    // The 6 header bytes include the sender, which L counts too, and that spare one covers the
    // CRC: L = 4 means 6 + 3 data + 1 CRC = 10.
    const size_t total = LeValue(Buffer, 3, 2) + kZtk4Header;
    if (total > Buffer.size()) return false;
    // Decided before the sender and the CRC are looked at; Buffer is left as it is.
    if (total < Buffer.size()) {
      SetLastResult(ResultOf(102));
      return true;
    }
    if (static_cast<uint8_t>(Buffer[5]) != sender) {
      // Dropping the 82 makes the next search start beyond this frame's first byte, so every turn
      // shortens Buffer and the loop ends.
      Buffer.erase(0, 1);
      continue;
    }
    // Running the CRC over the frame with its own CRC byte included gives 0 when it is right.
    SetLastResult(StandardResultOf(Crc8Update(Buffer, 0) == 0 ? 0 : 13));
    // The frame has at least 8 bytes here, so the length is at least 1 and cannot wrap.
    const std::string data = Buffer.substr(kZtk4Header, total - kZtk4Header - 1);
    SetReplyText(data);
    // Comes last because it replaces the result set from the CRC.
    if (data == std::string(1, '\x01')) SetLastResult(StandardResultOf(21));
    return true;
  }
}
