// The binary framing of the base controller: request frames, the reply check
// with its escapes, and RawMode.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "common/hex_text.h"
#include "controller/binary_framing.h"
#include "editions/okv33042.h"

namespace {

std::string Bytes(const std::string& hexText) { return *hex::ToBytes(hexText); }

struct FrameCase {
  const char* name;
  uint8_t deviceId;
  const char* command;
  bool rawMode;
  const char* wire;  // hex of every byte sent
};

class BinaryRequest : public ::testing::TestWithParam<FrameCase> {};

TEST_P(BinaryRequest, FramesTheCommand) {
  const FrameCase& c = GetParam();
  TOkv33042 device;
  device.SetBinaryProtocol(true);
  device.SetDeviceId(c.deviceId);
  device.RawMode = c.rawMode;
  std::string frame;
  device.MakeCommand(c.command, frame);
  EXPECT_EQ(hex::FromBytes(frame), c.wire);
  // Framing never moves the sender id: the end of the request does.
  EXPECT_EQ(device.CurrentSenderId(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Vectors, BinaryRequest,
    ::testing::Values(
        // 0xFF ^ 01 ^ 00 ^ 0A = F4
        FrameCase{"Version", 1, "0A", false, "1B0101000AF41B00"},
        FrameCase{"EscInBodyDoubled", 0x1B, "0A", false, "1B011B1B000AEE1B00"},
        // 0xFF ^ 01 ^ E5 = 1B: the check byte is doubled as well
        FrameCase{"EscCheckByteDoubled", 1, "E5", false, "1B010100E51B1B1B00"},
        FrameCase{"ZeroBytesAsTheyAre", 0, "0700001000", false, "1B0100000700001000E81B00"},
        FrameCase{"RawModeSendsBytesOnly", 1, "1B2C", true, "1B2C"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BinaryRequest, AsciiUnlessBinaryProtocol) {
  TOkv33042 device;
  device.SetDeviceId(1);
  device.SetCurrentSenderId(-1);
  device.RawMode = true;  // means nothing to the ASCII framing
  std::string frame;
  device.MakeCommand("0A", frame);
  EXPECT_EQ(frame, "/01000A!0B\r\n");
}

TEST(BinaryRequest, RestartedRotationBeginsWithTheFirstId) {
  TOkv33042 device;
  device.SetBinaryProtocol(true);
  device.SetDeviceId(1);
  device.SetSenderId(2);
  device.SetCurrentSenderId(-1);
  std::string frame;
  device.MakeCommand("0A", frame);
  EXPECT_EQ(hex::FromBytes(frame), "1B0101020AF61B00");
  EXPECT_EQ(device.CurrentSenderId(), 2);
}

struct ReplyCase {
  const char* name;
  uint8_t deviceId;
  const char* buffer;     // hex of the bytes received
  int code;               // LastResult().Code after the check
  const char* replyText;  // ReplyText after the check
  const char* rest;       // hex of what stays in the buffer
};

class BinaryReply : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(BinaryReply, ChecksTheBuffer) {
  const ReplyCase& c = GetParam();
  TOkv33042 device;
  device.SetBinaryProtocol(true);
  device.SetDeviceId(c.deviceId);
  std::string buffer = Bytes(c.buffer);
  device.CheckReceivedData(buffer);
  EXPECT_EQ(device.LastResult().Code, c.code);
  EXPECT_EQ(device.ReplyText(), c.replyText);
  EXPECT_EQ(hex::FromBytes(buffer), c.rest);
}

// Replies from controller 1 to sender 0. Check byte: 0xFF xor every byte before it.
INSTANTIATE_TEST_SUITE_P(
    Vectors, BinaryReply,
    ::testing::Values(
        ReplyCase{"Plain", 1, "1B0100010006414243B81B00", 0, "0006414243", ""},
        // 0xFF ^ 01 = FE; ESC 05 stands for five zero bytes of data
        ReplyCase{"ZeroRunExpands", 1, "1B010001001B05FE1B00", 0, "000000000000", ""},
        ReplyCase{"DoubledEscIsOneByte", 1, "1B010001001B1BE51B00", 0, "001B", ""},
        // an escaped ESC followed by a 01 data byte is no frame start
        ReplyCase{"EscapedEscBeforeOneIsData", 1, "1B010001001B1B01E41B00", 0, "001B01", ""},
        ReplyCase{"GarbageBeforeTheFrame", 1, "41421B0D1B0100010006414243B81B00", 0, "0006414243", ""},
        ReplyCase{"BytesAfterTheFrameStay", 1, "1B0100010006414243B81B00AA55", 0, "0006414243", "AA55"},
        ReplyCase{"WrongCheckIgnored", 1, "1B0100010006414243B91B00", 3, "", "1B0100010006414243B91B00"},
        ReplyCase{"WrongSenderDropped", 1, "1B0101010006414243B91B00", 3, "", ""},
        ReplyCase{"WrongAddressDropped", 1, "1B0100020006414243BB1B00", 3, "", ""},
        ReplyCase{"AnyAddressWith255", 255, "1B0100020006414243BB1B00", 0, "0006414243", ""},
        ReplyCase{"IncompleteWaits", 1, "1B0100010006414243B81B", 3, "", "1B0100010006414243B81B"},
        // the first frame is for another sender; the second one is ours
        ReplyCase{"FirstAcceptableWins", 1, "1B0103010004F91B001B0100010006F81B00", 0, "0006", ""},
        ReplyCase{"StatusMapsToCode", 1, "1B0100010100FF1B00", 101, "0100", ""},
        ReplyCase{"StatusFiveIsBusy", 1, "1B0100010500FB1B00", 15, "0500", ""},
        ReplyCase{"UnknownStatusWaitsOn", 1, "1B0100010700F91B00", 3, "0700", ""},
        ReplyCase{"TooShortIsNoFrame", 1, "1B010001FE1B00", 3, "", "1B010001FE1B00"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BinaryReply, InterimAnswerAfterBatchCommand) {
  TOkv33042 device;
  device.SetBinaryProtocol(true);
  device.SetDeviceId(1);
  std::string frame;
  device.Execute("AA", TReplyForm::Batch(), 1, 1);  // no port: only sets the command being executed
  std::string buffer = Bytes("1B0100010000FE1B00");
  device.CheckReceivedData(buffer);
  EXPECT_EQ(device.LastResult().Code, 23);
}

TEST(BinaryReply, AcceptedReplyAdvancesTheLogin) {
  TOkv33042 device;
  device.SetBinaryProtocol(true);
  device.SetDeviceId(1);
  device.SetLoginState(2);
  std::string partial = Bytes("1B01000100");
  device.CheckReceivedData(partial);
  EXPECT_EQ(device.LoginState(), 2) << "half a reply is not a login";
  std::string buffer = Bytes("1B0100010000FE1B00");
  device.CheckReceivedData(buffer);
  EXPECT_EQ(device.LoginState(), 4);
}

// What the client frames, the decoder gives back byte for byte.
TEST(BinaryFraming, RandomBodiesSurviveTheRoundTrip) {
  std::mt19937 random(7);
  for (int round = 0; round < 500; ++round) {
    std::string body(static_cast<size_t>(random() % 40 + 1), '\0');
    for (char& c : body) {
      const unsigned pick = random() % 4;
      c = static_cast<char>(pick == 0 ? 0x1B : pick == 1 ? 0x00 : pick == 2 ? 0x01 : random() % 256);
    }
    const std::string frame = FrameBinaryRequest(body);
    const auto decoded = DecodeBinaryFrameAt(frame, 0);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->End, frame.size());
    EXPECT_TRUE(BinaryFrameIntact(decoded->Bytes));
    EXPECT_EQ(decoded->Bytes.substr(0, body.size()), body);
  }
}

// The reply check tries every start mark from the left; it decodes each
// character once, which has to find exactly what decoding every candidate on
// its own finds.
std::optional<TBinaryFrame> EveryCandidateOnItsOwn(const std::string& buffer, uint8_t sender) {
  for (size_t hit = buffer.find("\x1B\x01", 0, 2); hit != std::string::npos; hit = buffer.find("\x1B\x01", hit + 2, 2)) {
    if (hit > 0 && buffer[hit - 1] == '\x1B') continue;
    std::string bytes;
    size_t i = hit;
    bool ended = false;
    while (i + 1 < buffer.size() || (i < buffer.size() && buffer[i] != '\x1B')) {
      if (buffer[i] != '\x1B') {
        bytes += buffer[i++];
        continue;
      }
      const uint8_t n = static_cast<uint8_t>(buffer[i + 1]);
      i += 2;
      if (n == 0) {
        ended = true;
        break;
      }
      if (n == 1) continue;
      if (n == 0x1B) bytes += '\x1B';
      else bytes.append(n, '\0');
    }
    if (!ended || bytes.size() < 4) continue;
    uint8_t x = 0xFF;
    for (unsigned char c : bytes) x ^= c;
    if (x != 0 || static_cast<uint8_t>(bytes[0]) != sender) continue;
    return TBinaryFrame{bytes, i};
  }
  return std::nullopt;
}

TEST(BinaryReply, FindsWhatDecodingEveryCandidateFinds) {
  std::mt19937 random(11);
  const std::string pieces[] = {"\x1B\x01", "\x1B", std::string("\x1B\x00", 2), "\x1B\x1B", "\x1B\x03",
                                std::string(1, '\0'), "\x01", "A"};
  int found = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string buffer;
    const int count = static_cast<int>(random() % 24);
    for (int k = 0; k < count; ++k) {
      if (random() % 6 == 0) {
        std::string body = {static_cast<char>(random() % 2), '\x01', static_cast<char>(random() % 3)};
        if (random() % 2) body += pieces[random() % 8];
        buffer += FrameBinaryRequest(body);
      } else {
        buffer += pieces[random() % 8];
      }
    }
    const uint8_t sender = static_cast<uint8_t>(random() % 2);
    const auto expected = EveryCandidateOnItsOwn(buffer, sender);
    const auto actual = FindBinaryFrame(buffer, 4, [sender](std::string_view b) {
      return static_cast<uint8_t>(b[0]) == sender;
    });
    ASSERT_EQ(actual.has_value(), expected.has_value()) << hex::FromBytes(buffer);
    if (!expected) continue;
    ++found;
    EXPECT_EQ(hex::FromBytes(actual->Bytes), hex::FromBytes(expected->Bytes)) << hex::FromBytes(buffer);
    EXPECT_EQ(actual->End, expected->End) << hex::FromBytes(buffer);
  }
  EXPECT_GT(found, 1000);
}

}  // namespace
