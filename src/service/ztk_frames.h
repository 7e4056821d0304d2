#pragma once
// Frames of the ZTK and KWPD radio modems, written once for the modems'
// device classes, the path tests through the controller and the route
// variants made from the explorer's paths. Frames are byte strings; modem
// numbers of two bytes travel low byte first.
//
//   text frame (ZTK, the controller family's ASCII form):
//       "/" <hex pairs> "!" <sum of the pairs, 2 hex digits> CR LF
//   escaped binary frame (KWPD, ZTK-3 through the controller):
//       FrameBinaryRequest: 1B 01, body, FF xor body, every 1B doubled, 1B 00
//   raw ZTK-3 request (what a ZTK-3 device sends itself):
//       1B 01, body, FF xor body, 1B 00, nothing escaped
//   ZTK-4 frame: bytes, then CRC-8/MAXIM of them; nothing escaped
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The text frame around hex pairs (the pairs are not checked).
std::string ZtkTextFrame(std::string_view PairsHex);
// The raw ZTK-3 request around Body.
std::string Ztk3RawFrame(std::string_view Body);
// Bytes followed by their CRC-8/MAXIM.
std::string Ztk4Frame(std::string_view Bytes);

// A ZTK-3 reply decoded from the 1B 01 at Start of Input: 1B 1B is one 1B,
// 1B n (n not 00, 01, 1B) n zero bytes, 1B 01 is skipped, 1B 00 ends it.
// Nothing unless the end mark came and FF xor every decoded byte is 0.
// The decoded bytes include the check byte; End is just past the 1B 00.
struct TZtk3Decoded {
  std::string Bytes;
  size_t End = 0;
};
std::optional<TZtk3Decoded> DecodeZtk3Reply(std::string_view Input, size_t Start);

// Modem numbers of a path, root first, as path bytes: one byte each
// (TwoBytes false) or two, low byte first.
std::string PathBytes(const std::vector<int>& Path, bool TwoBytes);
