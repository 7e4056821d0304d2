/*
 * Computes checksums of serial frames and rewrites addresses inside frames kept as hex text.
 * SetFrameAddress picks a rewriter by the leading hex digits; the rewriter decodes the frame, puts
 * the address in, renews the check value and encodes the result, or returns an empty string for a
 * frame it cannot take. Route frames are classified by the same kind of prefix test. The functions
 * share no state, so they may be called in any order.
 */
#include "app/frame_helpers.h"

#include <optional>
#include <vector>

#include "adapters/adapters_eprom.h"
#include "adapters/series_adapter.h"
#include "common/hex_text.h"
#include "controller/checksums.h"

namespace {

constexpr char kEsc = '\x1B';

// Only text is raised to capitals, so head must be given in capitals: "1b01" matches the head
// "1B01".
bool StartsWith(std::string_view text, std::string_view head) {
  if (text.size() < head.size()) return false;
  for (size_t i = 0; i < head.size(); ++i) {
    char c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != head[i]) return false;
  }
  return true;
}

// Doubles each ESC, so that a single one can only belong to a frame mark: 05 1B 07 becomes 05 1B
// 1B 07. UnstuffEsc reverses it.
std::string Stuff(std::string_view body) {
  std::string out;
  for (char c : body) {
    out.push_back(c);
    if (c == kEsc) out.push_back(kEsc);
  }
  return out;
}

std::string BinaryFrameAddress(std::string_view frameHex, int address, int position, bool twoBytes) {
  const auto bytes = hex::ToBytes(frameHex);
  // Two mark bytes stand at each end; with fewer than 4 bytes the length passed to substr would
  // wrap round.
  if (!bytes || bytes->size() < 4) return {};
  std::string body = UnstuffEsc(std::string_view(*bytes).substr(2, bytes->size() - 4));
  // Position 1 means offset 2 for two-byte addresses and 1 for one-byte ones. A negative Position
  // wraps here, but is refused before body is indexed.
  const size_t at = twoBytes ? 2 * static_cast<size_t>(position) : static_cast<size_t>(position);
  const size_t width = twoBytes ? 2 : 1;
  // The address and the check byte after it must be there.
  if (position < 0 || body.size() < at + width + 1) return {};
  const auto byteAt = [&body](size_t k) { return static_cast<uint8_t>(body[k]); };
  // The low byte comes first: 34 12 reads as 0x1234.
  const int current = twoBytes ? byteAt(at) | byteAt(at + 1) << 8 : byteAt(at);
  const int wanted = twoBytes ? address & 0xFFFF : address & 0xFF;
  // A frame that already holds the address goes back as it came, without its check byte being
  // computed again.
  if (current == wanted) return std::string(frameHex);
  body[at] = static_cast<char>(address & 0xFF);
  if (twoBytes) {
    body[at + 1] = static_cast<char>(address >> 8 & 0xFF);
    // A radio modem's routed request (sender 0) whose path starts at the
    // modem it addresses repeats the addressee as the path's first address,
    // and the two change together. Where the path starts at another modem
    // (its own address), that entry is the route and stays; an Ethernet
    // adapter's open request (sender 1) holds the IP address there.
    const bool pathStartsAtAddressee = body.size() > 9 && (byteAt(7) | byteAt(8) << 8) == current;
    // For address 9, a body with 05 00 at offset 0 and again at offset 7 gets 09 00 in both
    // places. The comparison uses the old address, read before the bytes were replaced.
    if (position == 0 && pathStartsAtAddressee && byteAt(4) == 0x80 && byteAt(2) == 0 && byteAt(3) == 0) {
      body[7] = static_cast<char>(address & 0xFF);
      body[8] = static_cast<char>(address >> 8 & 0xFF);
    }
  }
  // The check byte covers the unstuffed body, so it is computed after the last address change and
  // before Stuff, which may have to double it too.
  body.back() = static_cast<char>(XorChecksum(std::string_view(body).substr(0, body.size() - 1)));
  // The explicit length 2 keeps the zero byte of the end mark, at which a plain C string would
  // stop.
  return hex::FromBytes(std::string("\x1B\x01", 2) + Stuff(body) + std::string("\x1B\x00", 2));
}

// Works on the frame's bytes: for a frame of printable characters they are its
// display text, and a "$" byte cannot be mistaken for the start of an escape.
std::string AsciiFrameAddress(std::string_view frameHex, int address, int position) {
  const auto bytes = hex::ToBytes(frameHex);
  if (!bytes || position < 0 || position > 1) return {};
  std::string text = *bytes;
  // Only the low byte of the address is used: 0x112 gives "12".
  const std::string digits = hex::Byte(static_cast<uint8_t>(address));
  const size_t bang = text.find('!');
  if (bang == std::string::npos) {
    // Without "!" there is no sum to renew, and two characters are overwritten in place: from
    // index 1 for the addressee, from 3 for the sender.
    const size_t at = 2 * static_cast<size_t>(position) + 1;  // 0-based index of character 2p+2
    if (text.size() < at + 2) return {};
    text.replace(at, 2, digits);
    return hex::FromBytes(text);
  }
  // At least 7 characters must precede "!", which keeps the cuts from positions 4 and 6 inside the
  // text.
  if (bang + 1 < 8) return {};
  // Characters from the 1-based position up to before the "!".
  const auto from = [&text, bang](size_t position1) { return text.substr(position1 - 1, bang - (position1 - 1)); };
  // For "/0102AB!" and address 0x0A, Position 0 gives the body "0A02AB" and Position 1 gives
  // "010AAB".
  const std::string body = position == 0 ? digits + from(4) : text.substr(1, 2) + digits + from(6);
  // The sum is taken over the new body as pairs of digits; whatever followed the old "!" is
  // dropped for the new sum and line end.
  return hex::FromBytes("/" + body + "!" + hex::Byte(SumHexBytes(body, static_cast<unsigned>(body.size() / 2))) +
                        "\r\n");
}

std::string PacketFrameAddress(std::string_view frameHex, int address) {
  if (frameHex.size() < 2) return {};
  // The last two digits, the old CRC byte, are cut off before decoding. The address is the second
  // byte, so two bytes must remain.
  auto bytes = hex::ToBytes(frameHex.substr(0, frameHex.size() - 2));
  if (!bytes || bytes->size() < 2) return {};
  (*bytes)[1] = static_cast<char>(address & 0xFF);
  return AppendCrc8Hex(*bytes);
}

std::optional<int> PartNumber(std::string_view part) {
  if (part.empty()) return std::nullopt;
  size_t i = 0;
  bool negative = false;
  if (part[0] == '-' || part[0] == '+') {
    negative = part[0] == '-';
    i = 1;
  }
  // Nine digits at most, so that value cannot overflow an int; a sign alone is no number.
  if (i >= part.size() || part.size() - i > 9) return std::nullopt;
  int value = 0;
  for (; i < part.size(); ++i) {
    if (part[i] < '0' || part[i] > '9') return std::nullopt;
    value = value * 10 + (part[i] - '0');
  }
  return negative ? -value : value;
}

}  // namespace

uint16_t Crc16ModbusBuf(const void* Buffer, size_t Length) {
  const auto* p = static_cast<const uint8_t*>(Buffer);
  uint16_t crc = 0xFFFF;
  for (size_t i = 0; i < Length; ++i) {
    crc ^= p[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) != 0 ? static_cast<uint16_t>(crc >> 1 ^ 0xA001) : crc >> 1;
  }
  return crc;
}

uint16_t Crc16Modbus(std::string_view Bytes) { return Crc16ModbusBuf(Bytes.data(), Bytes.size()); }

uint32_t Crc24(std::string_view Bytes) {
  uint32_t crc = 0xB704CE;
  for (char c : Bytes) {
    // Each byte enters at the top of the 24-bit register. A bit shifted out shows as bit 24, which
    // the polynomial's own top bit clears again.
    crc ^= static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16;
    for (int bit = 0; bit < 8; ++bit) {
      crc <<= 1;
      if ((crc & 0x1000000) != 0) crc ^= 0x1864CFB;
    }
  }
  return crc & 0xFFFFFF;
}

uint8_t Crc8Maxim(std::string_view Bytes, uint8_t Start) { return Crc8Update(Bytes, Start); }

uint8_t Crc8MaximFromZero(const void* Buffer, size_t Length) {
  return Crc8Update(std::string_view(static_cast<const char*>(Buffer), Length), 0);
}

std::string AppendCrc8Hex(std::string_view Bytes) {
  return hex::FromBytes(std::string(Bytes) + static_cast<char>(Crc8Maxim(Bytes, 0)));
}

std::string UnstuffEsc(std::string_view Bytes) {
  std::string out;
  for (size_t i = 0; i < Bytes.size(); ++i) {
    if (Bytes[i] == kEsc) {
      // Stepping past the ESC before the copy turns 1B 1B 07 into 1B 07.
      if (++i >= Bytes.size()) break;
    }
    out.push_back(Bytes[i]);
  }
  return out;
}

// TwoBytes matters to binary frames alone, and packet frames take neither it nor Position: their
// address is always the second byte.
std::string SetFrameAddress(std::string_view FrameHex, int Address, int Position, bool TwoBytes) {
  if (StartsWith(FrameHex, "1B01")) return BinaryFrameAddress(FrameHex, Address, Position, TwoBytes);
  if (StartsWith(FrameHex, "2F")) return AsciiFrameAddress(FrameHex, Address, Position);
  if (StartsWith(FrameHex, "01") || StartsWith(FrameHex, "81")) return PacketFrameAddress(FrameHex, Address);
  return {};
}

// A command "01..." gives 3 with an answer "81..." or none, but 0 with "84...", since an answer of
// another kind unfits the pair.
int ClassifyRouteFrame(std::string_view CommandHex, std::string_view AnswerHex) {
  const bool shortAnswer = AnswerHex.size() < 2;
  if (CommandHex.size() <= 1) return 0;
  if (CommandHex[0] == '0') {
    switch (CommandHex[1]) {
      case '1': return shortAnswer || StartsWith(AnswerHex, "81") ? 3 : 0;
      case '2': return shortAnswer || StartsWith(AnswerHex, "82") ? 4 : 0;
      case '4': return shortAnswer || StartsWith(AnswerHex, "84") ? 5 : 0;
      default: return 0;
    }
  }
  // The binary mark is four digits long, so here an answer under four digits counts as none,
  // against two for the other kinds.
  if (CommandHex.size() >= 5 && StartsWith(CommandHex, "1B01"))
    return AnswerHex.size() < 4 || StartsWith(AnswerHex, "1B01") ? 2 : 0;
  if (StartsWith(CommandHex, "2F")) return shortAnswer || StartsWith(AnswerHex, "2F") ? 1 : 0;
  return 0;
}

std::string ParseIPv4(std::string_view Text) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    const size_t dot = Text.find('.', start);
    parts.push_back(Text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (parts.size() != 4) return {};
  // A part that is not a number 0..255 would send the adapter to another
  // host: the whole address is refused.
  std::string bytes;
  for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
    std::string_view part = *it;
    while (!part.empty() && (part.front() == ' ' || part.front() == '\t')) part.remove_prefix(1);
    while (!part.empty() && (part.back() == ' ' || part.back() == '\t')) part.remove_suffix(1);
    // PartNumber accepts a sign, so "-5" has to be refused here; an empty part, as in "1..2.3",
    // also ends here.
    if (part.empty() || part.find_first_not_of("0123456789") != std::string_view::npos) return {};
    const std::optional<int> value = PartNumber(part);
    if (!value || *value > 255) return {};
    bytes.push_back(static_cast<char>(*value));
  }
  return bytes;
}

// The index counts the whole list, including adapters of other types, which are passed over.
int FindAdapterByRoute(const TAdaptersEprom& Eprom, int Route) {
  for (size_t i = 0; i < Eprom.Adapters.size(); ++i) {
    const auto* adapter = dynamic_cast<const TOkv33042SeriesAdapter*>(Eprom.Adapters[i].get());
    if (adapter != nullptr && adapter->Route == Route) return static_cast<int>(i);
  }
  return -1;
}
