/*
 * Cuts framed requests out of a raw byte stream and wraps replies for the way back. TakeRequest
 * eats the caller's buffer from the front and leaves an unfinished frame in it, so new bytes must
 * be appended to the same string before the next call. FrameReply completes the body with its
 * check byte first and escapes it afterwards.
 */
#include "sim/sim_binary_framing.h"

#include <algorithm>

#include "common/hex_text.h"

namespace sim {

namespace {

constexpr char kEscape = '\x1B';
constexpr size_t kMaxPendingInput = 4096;

// Over a body that includes its check byte the result is 0: bytes 01 02 03 give FF, and FF xor FF
// is 0.
uint8_t XorAll(const std::string& bytes) {
  uint8_t x = 0xFF;
  for (unsigned char c : bytes) x ^= c;
  return x;
}

}  // namespace

bool TSimBinaryFraming::TakeRequest(std::string& input, TSimRequest& request) {
  for (;;) {
    // Walk to the next start mark, stepping over escaped pairs.
    size_t start = std::string::npos;
    size_t i = 0;
    while (i < input.size()) {
      if (input[i] != kEscape) {
        ++i;
        continue;
      }
      if (i + 1 >= input.size()) break;  // half an escape: wait for the rest
      if (input[i + 1] == '\x01') {
        start = i;
        break;
      }
      // Both bytes are skipped, or the second half of ESC ESC followed by 01 would pass for a
      // start mark.
      i += 2;
    }
    if (start == std::string::npos) {
      input.erase(0, i);
      return false;
    }
    input.erase(0, start);

    std::string body;
    size_t j = 2;
    bool ended = false;
    while (j < input.size()) {
      const char c = input[j];
      if (c != kEscape) {
        body += c;
        ++j;
        continue;
      }
      if (j + 1 >= input.size()) break;
      const uint8_t n = static_cast<uint8_t>(input[j + 1]);
      j += 2;
      if (n == 0x00) {
        ended = true;
        break;
      }
      if (n == 0x01) {
        body.clear();  // a new frame begins; what came before it is lost
        continue;
      }
      if (n == 0x1B) {
        body += kEscape;
        continue;
      }
      body.append(n, '\0');
    }
    if (!ended) {
      // With its start mark gone the overlong frame is no longer found, and the search moves on to
      // a later mark.
      if (input.size() > kMaxPendingInput) {
        input.erase(0, 2);
        continue;
      }
      return false;
    }
    // Removed before the check, so a bad frame is dropped and the loop tries the next one.
    input.erase(0, j);
    // Address, sender id, command code and check byte at least.
    if (body.size() < 4 || XorAll(body) != 0) continue;
    request.Address = static_cast<uint8_t>(body[0]);
    request.Sender = static_cast<uint8_t>(body[1]);
    request.Command = body.substr(2, body.size() - 3);
    request.CommandHex = hex::FromBytes(request.Command);
    return true;
  }
}

std::string TSimBinaryFraming::FrameReply(uint8_t sender, uint8_t address, uint8_t status, const std::string& data,
                                          bool badCheck) const {
  std::string body;
  body += static_cast<char>(sender);
  body += static_cast<char>(address);
  body += static_cast<char>(status);
  body += data;
  body += static_cast<char>(XorAll(body) ^ (badCheck ? 1 : 0));

  std::string frame = {kEscape, '\x01'};
  for (size_t i = 0; i < body.size();) {
    const char c = body[i];
    if (c == kEscape) {
      frame += {kEscape, kEscape};
      ++i;
      continue;
    }
    if (c != '\0' || !compressZeros_) {
      frame += c;
      ++i;
      continue;
    }
    size_t run = 0;
    while (i + run < body.size() && body[i + run] == '\0') ++run;
    i += run;
    while (run > 0) {
      // One count byte holds at most 255; 27 zeros leave as ESC 1A and one plain zero.
      size_t n = std::min<size_t>(run, 255);
      if (n == 0x1B) n = 0x1A;  // ESC ESC would read as a data byte
      // A single zero goes out plain, since ESC 01 is the start mark.
      if (n == 1)
        frame += '\0';
      else
        frame += {kEscape, static_cast<char>(n)};
      run -= n;
    }
  }
  frame += {kEscape, '\0'};
  return frame;
}

}  // namespace sim
