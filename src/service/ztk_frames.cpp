/*
 * Turns modem payloads into byte-string frames and unpacks ZTK-3 replies. The three frame builders
 * append a check to the payload they are given, while the decoder removes the escapes and verifies
 * the check in one pass, keeping no state between calls.
 */
#include "service/ztk_frames.h"

#include "common/hex_text.h"
#include "controller/binary_framing.h"
#include "controller/checksums.h"

std::string ZtkTextFrame(std::string_view PairsHex) {
  const uint8_t sum = SumHexBytes(PairsHex, static_cast<unsigned>(PairsHex.size() / 2));
  return "/" + std::string(PairsHex) + "!" + hex::Byte(sum) + "\r\n";
}

std::string Ztk3RawFrame(std::string_view Body) {
  std::string frame = {kEsc, kSoh};
  frame += Body;
  frame += static_cast<char>(XorChecksum(Body));
  frame += kEsc;
  frame += kNul;
  return frame;
}

std::string Ztk4Frame(std::string_view Bytes) {
  std::string frame(Bytes);
  frame += static_cast<char>(Crc8Update(Bytes, 0));
  return frame;
}

std::optional<TZtk3Decoded> DecodeZtk3Reply(std::string_view Input, size_t Start) {
  TZtk3Decoded out;
  // Starting from FF makes the total come out at 0 once the check byte is included: body 05
  // carries check FA, and FF xor 05 xor FA is 00.
  uint8_t check = 0xFF;
  bool escape = false;
  for (size_t i = Start; i < Input.size(); ++i) {
    const auto c = static_cast<uint8_t>(Input[i]);
    if (!escape) {
      if (c == 0x1B) {
        escape = true;
      } else {
        out.Bytes += static_cast<char>(c);
        check ^= c;
      }
      continue;
    }
    escape = false;
    if (c == 0x00) {
      out.End = i + 1;
      if (check != 0) return std::nullopt;
      return out;
    }
    if (c == 0x01) continue;
    if (c == 0x1B) {
      out.Bytes += static_cast<char>(c);
      check ^= c;
    } else {
      // A run of zero bytes leaves the check as it is.
      out.Bytes.append(c, '\0');
    }
  }
  return std::nullopt;
}

std::string PathBytes(const std::vector<int>& Path, bool TwoBytes) {
  std::string bytes;
  for (const int number : Path) {
    // The mask keeps low bits only, so 300 (0x012C) becomes 2C alone, or 2C 01 with TwoBytes.
    bytes += static_cast<char>(number & 0xFF);
    if (TwoBytes) bytes += static_cast<char>((number >> 8) & 0xFF);
  }
  return bytes;
}
