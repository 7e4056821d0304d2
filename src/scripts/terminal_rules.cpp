/*
 * Stateless string functions behind a terminal's input line: they turn it into bytes and back,
 * build test requests for several device protocols, compute checksums and edit them into the line.
 * The line functions map the BIN or ASCII choice to the Hex or Text form of the typed byte
 * routines, so sending, conversion and refusal share one reading of the line. MakeTestFrame works
 * apart from them, assembling the request itself and adding a checksum where the protocol has one.
 * A catalogue text can pass through ReverseDigitPairs and then InsertChecksumText.
 */
#include "scripts/terminal_rules.h"

#include <climits>
#include <cstdio>

#include "app/frame_helpers.h"
#include "common/hex_text.h"
#include "controller/binary_framing.h"
#include "controller/checksums.h"
#include "controller/value_codec.h"
#include "editions/transit_port.h"
#include "link/serial_port.h"
#include "scripts/typed_bytes.h"

namespace {

// The format must take an unsigned long. A precision such as %.2lX sets only a minimum width, so
// callers mask the value to keep two digits.
std::string Printf(const char* fmt, unsigned long value) {
  char buf[32];
  std::snprintf(buf, sizeof buf, fmt, value);
  return buf;
}

std::string Le16(uint16_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }

}  // namespace

std::optional<std::string> TerminalLineBytes(std::string_view Line, bool Binary) {
  return TypedBytes(Line, Binary ? TTypedForm::Hex : TTypedForm::Text);
}

std::string TerminalLineText(std::string_view Bytes, bool Binary) {
  return BytesAsTyped(Bytes, Binary ? TTypedForm::Hex : TTypedForm::Text);
}

std::optional<std::string> TerminalSendBytes(std::string_view Line, bool Binary) {
  std::optional<std::string> bytes = TerminalLineBytes(Line, Binary);
  if (bytes && !Binary) *bytes += "\r\n";
  return bytes;
}

std::string TerminalLineRefusal(std::string_view Line, bool Binary) {
  // The field passed below holds a pointer to this copy, which must live until NotBytesRefusal
  // returns.
  const std::string text(Line);
  const std::string problem = TypedBytesProblem(text, Binary ? TTypedForm::Hex : TTypedForm::Text);
  return problem.empty() ? std::string() : NotBytesRefusal("Строку", {&text, "«Отправка»"}, problem);
}

std::string Make7E1(std::string_view Bytes) {
  std::string out(Bytes);
  for (char& c : out)
    c = static_cast<char>(
        TTransitPort::AddParityBit(static_cast<uint8_t>(c) & 0x7F, static_cast<uint8_t>(TParitys::Even)));
  return out;
}

std::string Strip7E1(std::string_view Bytes) {
  std::string out(Bytes);
  // Parity is dropped without being checked: C3h and 43h both become 43h.
  for (char& c : out) c = static_cast<char>(static_cast<uint8_t>(c) & 0x7F);
  return out;
}

// An index outside 0..4 falls back to code 0. Item 3 with coprocessor 2 gives 7 | 80h = 87h.
uint8_t TerminalChannelByte(int ChannelIndex, int Coprocessor) {
  const int code = ChannelIndex >= 0 && ChannelIndex < 5 ? kTerminalChannelCodes[ChannelIndex] : 0;
  return static_cast<uint8_t>(code | ((Coprocessor & 3) << 6));
}

std::string ConvertTerminalInput(std::string_view Line, bool ToBinary) {
  // The line is still in the old format, hence the negated flag; the result is written in the new
  // one.
  const std::optional<std::string> bytes = TerminalLineBytes(Line, !ToBinary);
  if (!bytes || bytes->empty()) return std::string(Line);
  return TerminalLineText(*bytes, ToBinary);
}

// Kind is a number from TestFrameAddressKind, not a TTestFrameKind: the two part from SetCrc on.
// Kinds 0 and 2 are sent as one address byte, kind 3 as three decimal digits.
int NetNumMaximum(int Kind) {
  switch (Kind) {
    case 0:
    case 2: return 255;
    case 3: return 999;
    default: return INT_MAX;
  }
}

int TestFrameAddressKind(TTestFrameKind Kind) {
  switch (Kind) {
    case TTestFrameKind::Okv: return 0;
    case TTestFrameKind::Mercury200: return 1;
    case TTestFrameKind::Mercury230: return 2;
    case TTestFrameKind::Psc: return 3;
    case TTestFrameKind::SetCs:
    case TTestFrameKind::SetCrc: return 4;
    case TTestFrameKind::Ce68: return 5;
  }
  return 0;
}

TTestFrame MakeTestFrame(TTestFrameKind Kind, long long Address, bool OkvBinary, std::string_view PscPassword) {
  const auto a = static_cast<char>(Address & 0xFF);
  TTestFrame f;
  switch (Kind) {
    case TTestFrameKind::Okv:
      if (OkvBinary) {
        f.Data = FrameBinaryRequest(std::string{a, '\0', '\x0A'});
      } else {
        f.Binary = false;
        // The body is three hex pairs, which is the count given to SumHexBytes; address 5 gives
        // "05000A". The "/" and "!" stay outside the sum.
        const std::string body = Printf("%.2lX", static_cast<unsigned long>(Address & 0xFF)) + "000A";
        f.Data = "/" + body + "!" + Printf("%.2lX", SumHexBytes(body, 3));
      }
      break;
    case TTestFrameKind::Mercury200: {
      const auto u = static_cast<unsigned long long>(Address);
      // The address goes high byte first, the CRC after it low byte first: 123456 (1E240h) starts
      // the frame with 00 01 E2 40 28.
      f.Data = {static_cast<char>(u >> 24), static_cast<char>(u >> 16), static_cast<char>(u >> 8),
                static_cast<char>(u), '\x28'};
      f.Data += Le16(Crc16Modbus(f.Data));
      break;
    }
    case TTestFrameKind::Mercury230:
    case TTestFrameKind::SetCrc:
      f.Data = {a, '\0'};
      f.Data += Le16(Crc16Modbus(f.Data));
      break;
    case TTestFrameKind::SetCs:
      // The check byte is the address inverted: address 1 gives 01 00 FE.
      f.Data = {a, '\0', static_cast<char>(~a)};
      break;
    case TTestFrameKind::Psc: {
      char digits[16];
      // Pads to at least three digits, so 7 becomes "007".
      std::snprintf(digits, sizeof digits, "%.3lld", Address);
      f.Data = "#" + std::string(digits) + std::string(PscPassword) + "R";
      // The sum covers everything from "#" to "R"; its two hex digits and the closing CR are added
      // afterwards and are not part of it.
      unsigned sum = 0;
      for (char c : f.Data) sum += static_cast<uint8_t>(c);
      f.Data += Printf("%.2lX", sum & 0xFF) + "\r";
      break;
    }
    case TTestFrameKind::Ce68:
      f.Binary = false;
      f.Data = "/?" + std::to_string(Address) + "!";
      break;
  }
  return f;
}

uint16_t Crc16Xmodem(std::string_view Bytes) {
  uint16_t crc = 0;
  for (char c : Bytes) {
    crc ^= static_cast<uint16_t>(static_cast<uint8_t>(c) << 8);
    // The cast drops the bit shifted out of the top. A single byte 01h reaches 8000h after seven
    // shifts, and the eighth yields 1021h.
    for (int k = 0; k < 8; ++k) crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
  }
  return crc;
}

std::vector<TChecksumRow> ChecksumCatalogue(std::string_view Bytes) {
  unsigned ce = 0;
  // The first and last bytes are left out: 01 02 03 04 sums to 5. Writing k + 1 < size rather than
  // k < size - 1 keeps an empty input from wrapping round.
  for (size_t k = 1; k + 1 < Bytes.size(); ++k) ce += static_cast<uint8_t>(Bytes[k]);
  unsigned sum = 0;
  for (char c : Bytes) sum += static_cast<uint8_t>(c);
  return {
      {"CS СЭТ-4ТМ/Okv BIN", Printf("%.2lx", XorChecksum(Bytes)), false},
      {"CRC16 A001/FFFF", Printf("%.4lx", Crc16Modbus(Bytes)), true},
      {"CS ЦЭ68** (7 бит)", Printf("%.2lx", Bytes.size() < 3 ? 0 : ce & 0x7F), false},
      {"CRC16 Multical", Printf("%.4lx", Crc16Xmodem(Bytes)), true},
      {"CRC8 ПКУ", Printf("%.2lx", Crc8Maxim(Bytes, 0)), false},
      {"CRC8 ПКУ 55", Printf("%.2lx", Crc8Maxim(Bytes, 0x55)), false},
      {"CRC24 Инкотекс", Printf("%.6lx", Crc24(Bytes) & 0xFFFFFF), true},
      {"CS ПСЧ", Printf("%.2lX", sum & 0xFF), false},
  };
}

std::string ReverseDigitPairs(std::string_view Text) {
  if (Text.size() != 4 && Text.size() != 6) return std::string(Text);
  std::string out;
  // Takes pairs from the end, so "A1B2C3" becomes "C3B2A1"; k is unsigned and must stop at 2
  // before the subtraction wraps.
  for (size_t k = Text.size(); k >= 2; k -= 2) out += Text.substr(k - 2, 2);
  return out;
}

std::string OkvAsciiChecksumMessage(std::string_view Text) {
  return Printf("CS Okv ASCII %.2lx", SumHexBytes(Text, static_cast<unsigned>(Text.size() / 2)));
}

TLineEdit InsertChecksumText(std::string_view Line, int SelStart, int SelLength, std::string_view Checksum) {
  const bool spaced = Line.find(' ') != std::string_view::npos;
  std::string cs(Checksum);
  if (spaced && cs.size() > 2) cs.insert(2, " ");
  TLineEdit out;
  const int size = static_cast<int>(Line.size());
  if (SelLength > 0 && SelStart >= 0 && SelStart + SelLength <= size) {
    // The checksum goes in after the selection and replaces nothing, so the same range can stay
    // selected. In a spaced line the blank goes on the side that lacks one: "01 02 03" with "01
    // 02" selected and "A1B2" gives "01 02 A1 B2 03".
    const int end = SelStart + SelLength;
    if (spaced && Line[static_cast<size_t>(end - 1)] == ' ')
      cs += ' ';
    else if (end < size && Line[static_cast<size_t>(end)] == ' ')
      cs.insert(0, " ");
    out.Text = std::string(Line.substr(0, static_cast<size_t>(end))) + cs + std::string(Line.substr(static_cast<size_t>(end)));
    out.SelStart = SelStart;
    out.SelLength = SelLength;
    return out;
  }
  out.Text = std::string(Line);
  if (spaced && !out.Text.empty() && out.Text.back() != ' ') out.Text += ' ';
  out.Text += cs;
  // With no usable selection the checksum is appended and the caret lands behind it.
  out.SelStart = static_cast<int>(out.Text.size());
  return out;
}

std::string MacroCaption(int N, std::string_view Text) {
  std::string caption = std::to_string(N) + " ";
  for (char c : Text) {
    caption.push_back(c);
    // A single "&" in a Windows caption marks the access key, so it is doubled to show: macro 3
    // "A&B" becomes "3 A&&B".
    if (c == '&') caption.push_back('&');
  }
  return caption;
}

std::string MacroTextFromCaption(std::string_view Caption) {
  // Only the first blank ends the number; later ones belong to the macro.
  const size_t space = Caption.find(' ');
  if (space == std::string_view::npos) return {};
  std::string out;
  const std::string_view text = Caption.substr(space + 1);
  for (size_t k = 0; k < text.size(); ++k) {
    out.push_back(text[k]);
    // Skips the second "&" of a pair; a lone one is kept.
    if (text[k] == '&' && k + 1 < text.size() && text[k + 1] == '&') ++k;
  }
  return out;
}
