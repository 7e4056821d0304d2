// The radio modems' framings: requests byte for byte and the reply checks of
// both device classes, with the awkward inputs a radio channel brings.
#include <gtest/gtest.h>

#include <string>

#include "common/hex_text.h"
#include "controller/checksums.h"
#include "controller/value_codec.h"
#include "service/okv33049.h"
#include "service/ztk_frames.h"

namespace {

std::string B(const std::string& hexText) { return HexToBytes(hexText); }

// Found is what CheckReply returns; Code and Text are what the device holds afterwards. Found does
// not mean success: a complete frame whose status reports an error is found too. A row without a
// frame expects 3 and no text, the result set before the call.
struct Ztk3Case {
  const char* Name;
  bool Binary;
  int Modem;
  std::string Input;
  bool Found;
  int Code;
  std::string Text;
};

TEST(Ztk3Reply, CheckTable) {
  // 05 00 2A 00 00 11 1B02 22 E3: the run 1B 02 is two zero bytes; FF^05^2A^11^22 = E3.
  const std::string reply = B("1B0105002A0000111B0222E31B00");
  const std::string ascii = "/0500" "2A00" "00" "1122" "!" + hex::Byte(SumHexBytes("05002A00001122", 7)) + "\r\n";
  // Sender and modem match and the sum is computed over the six bytes, so the status alone decides
  // which code a row gets.
  const auto asciiStatus = [](const char* status) {
    const std::string body = std::string("05002A00") + status + "33";
    return "/" + body + "!" + hex::Byte(SumHexBytes(body, 6)) + "\r\n";
  };
  // In the binary rows the text begins with the status byte (00, then 11 00 00 22); in the ASCII
  // rows it holds the data alone (1122). Binary status 1 gives code 10, ASCII 3 gives 103, 6 gives
  // 16 and 7 gives 1. The garbage row has a start mark 1B 01 of its own, so the search must go on
  // to the later one.
  const Ztk3Case cases[] = {
      {"binary reply with a run of zeros", true, 0x2A, reply, true, 0, "0011000022"},
      {"garbage in front", true, 0x2A, B("1B01FF1B") + reply, true, 0, "0011000022"},
      {"no closing 1B 00", true, 0x2A, reply.substr(0, reply.size() - 2), false, 3, ""},
      {"wrong check byte", true, 0x2A, B("1B0105002A0000111B0222E41B00"), false, 3, ""},
      {"another modem", true, 0x2B, reply, false, 3, ""},
      {"any modem", true, kAnyModem, reply, true, 0, "0011000022"},
      {"status 1", true, 0x2A, B("1B0105002A0001") + std::string(1, static_cast<char>(0xFF ^ 5 ^ 0x2A ^ 1)) + B("1B00"),
       true, 10, "01"},
      {"1B 1B is one 1B", true, 0x2A,
       B("1B0105002A00001B1B") + std::string(1, static_cast<char>(0xFF ^ 5 ^ 0x2A ^ 0x1B)) + B("1B00"), true, 0,
       "001B"},
      {"ascii reply", false, 0x2A, ascii, true, 0, "1122"},
      {"ascii status 3", false, 0x2A, asciiStatus("03"), true, 103, "33"},
      {"ascii status 6", false, 0x2A, asciiStatus("06"), true, 16, "33"},
      {"ascii status 7 is an error", false, 0x2A, asciiStatus("07"), true, 1, "33"},
      {"ascii bad sum", false, 0x2A, "/05002A00001122!00\r\n", false, 3, ""},
      {"ascii other sender", false, 0x2A, "/0600" + ascii.substr(5), false, 3, ""},
      {"ascii without LF", false, 0x2A, ascii.substr(0, ascii.size() - 1), false, 3, ""},
  };
  for (const Ztk3Case& c : cases) {
    TOkv33049_ZTK_3 device;
    device.SetBinaryProtocol(c.Binary);
    device.SetModemAddress(c.Modem);
    device.SetCurrentSenderId(5);
    device.SetResult(3, "");
    std::string buffer = c.Input;
    EXPECT_EQ(device.CheckReply(buffer), c.Found) << c.Name;
    EXPECT_EQ(device.LastResult().Code, c.Code) << c.Name;
    EXPECT_EQ(device.ReplyText(), c.Text) << c.Name;
    // A found reply is taken out of the buffer, unlike in the ZTK_4 device, where the frame stays.
    if (c.Found) {
      EXPECT_TRUE(buffer.empty()) << c.Name;
    }
  }
}

// Address, sender and command all start with 1B, the byte that replies double, to show that
// requests leave it single. A current id of -1 makes the first command take the base id 1B; with a
// count of one the second command carries 1B again.
TEST(Ztk3Request, FramesAreSentUnescapedWithTheNextSenderId) {
  TOkv33049_ZTK_3 device;
  device.SetSenderId(0x1B);
  device.SetSenderIDCount(1);
  device.SetCurrentSenderId(-1);
  device.SetModemAddress(0x011B);
  device.SetBinaryProtocol(true);
  std::string frame;
  device.MakeCommand("1B05", frame);
  // Address 1B 01, sender 1B 00, command 1B 05: no byte doubled.
  const std::string body = B("1B011B001B05");
  EXPECT_EQ(hex::FromBytes(frame), "1B01" + hex::FromBytes(body) + hex::Byte(XorChecksum(body)) + "1B00");
  EXPECT_EQ(device.CurrentSenderId(), 0x1B);

  device.SetBinaryProtocol(false);
  device.MakeCommand("0A01", frame);
  EXPECT_EQ(frame, "/1B011B000A01!" + hex::Byte(SumHexBytes("1B011B000A01", 6)) + "\r\n");
}

// The length counts the sender byte and the data: for modem 0x0102, sender 7 and two data bytes
// the frame is 82 02 01 03 00 07 00 41 and a CRC, nine bytes. The high length byte is fixed at
// zero, so Data must stay below 255 bytes.
std::string Ztk4Reply(int Modem, int Sender, const std::string& Data) {
  std::string bytes = "\x82";
  bytes += static_cast<char>(Modem & 0xFF);
  bytes += static_cast<char>(Modem >> 8);
  bytes += static_cast<char>(Data.size() + 1);
  bytes += '\0';
  bytes += static_cast<char>(Sender);
  return Ztk4Frame(bytes + Data);
}

TEST(Ztk4Reply, CheckTable) {
  const std::string good = Ztk4Reply(0x0102, 7, std::string("\x00\x41", 2));
  // One flipped bit in the last byte spoils the CRC but leaves the data whole, so the row expects
  // 13 together with the text.
  std::string badCrc = good;
  badCrc.back() = static_cast<char>(badCrc.back() ^ 1);
  struct Case {
    const char* Name;
    int Modem;
    std::string Input;
    bool Found;
    int Code;
    std::string Text;
    std::string Left;  // what stays in the buffer
  };
  // The limits follow from the nine bytes of the good frame: seven or eight of them wait in the
  // buffer, ten end in error 102 because the length no longer fits.
  const Case cases[] = {
      {"whole frame", 0x0102, good, true, 0, std::string("\x00\x41", 2), good},
      {"stray bytes dropped", 0x0102, "\x11\x22" + good, true, 0, std::string("\x00\x41", 2), good},
      {"any modem", kAnyModem, "\x11" + good, true, 0, std::string("\x00\x41", 2), good},
      {"no signature: emptied", 0x0102, "\x11\x22\x33\x44\x55\x66\x77\x88", false, 3, "", ""},
      {"another modem: emptied", 0x0103, good, false, 3, "", ""},
      {"short of 8 bytes waits", 0x0102, good.substr(0, 7), false, 3, "", good.substr(0, 7)},
      {"part of a frame waits", 0x0102, "\x11" + good.substr(0, 8), false, 3, "", good.substr(0, 8)},
      {"one byte too many", 0x0102, good + std::string(1, '\0'), true, 102, "", good + std::string(1, '\0')},
      {"wrong CRC", 0x0102, badCrc, true, 13, std::string("\x00\x41", 2), badCrc},
      {"data 01", 0x0102, Ztk4Reply(0x0102, 7, "\x01"), true, 21, "\x01", Ztk4Reply(0x0102, 7, "\x01")},
      {"another sender: skipped", 0x0102, Ztk4Reply(0x0102, 8, std::string(2, '\0')), false, 3, "", ""},
  };
  for (const Case& c : cases) {
    TOkv33049_ZTK_4 device;
    device.SetModemAddress(c.Modem);
    device.SetCurrentSenderId(7);
    device.SetResult(3, "");
    std::string buffer = c.Input;
    EXPECT_EQ(device.CheckReply(buffer), c.Found) << c.Name;
    EXPECT_EQ(device.LastResult().Code, c.Code) << c.Name;
    EXPECT_EQ(device.ReplyText(), c.Text) << c.Name;
    EXPECT_EQ(hex::FromBytes(buffer), hex::FromBytes(c.Left)) << c.Name;
  }
}

TEST(Ztk4Reply, AFrameForAnotherSenderIsDroppedAndTheNextOneTaken) {
  TOkv33049_ZTK_4 device;
  device.SetModemAddress(kAnyModem);
  device.SetCurrentSenderId(7);
  device.SetResult(3, "");
  std::string buffer = Ztk4Reply(0x0102, 8, "\x11\x22");
  // False keeps the caller waiting, and the emptied buffer lets the reply appended next be judged
  // by itself, without surplus bytes in front of it.
  EXPECT_FALSE(device.CheckReply(buffer));
  EXPECT_TRUE(buffer.empty());
  buffer += Ztk4Reply(0x0102, 7, "\xAB");
  EXPECT_TRUE(device.CheckReply(buffer));
  EXPECT_EQ(device.LastResult().Code, 0);
  EXPECT_EQ(device.ReplyText(), "\xAB");
}

TEST(Ztk4Request, LengthSenderAndCrc) {
  TOkv33049_ZTK_4 device;
  device.SetSenderId(3);
  device.SetCurrentSenderId(-1);
  device.SetModemAddress(0x0201);
  std::string frame;
  device.MakeCommand("AA051E", frame);
  // 02, modem 01 02, length 04 00 (the sender plus three command bytes), sender 03, then the
  // command.
  EXPECT_EQ(hex::FromBytes(frame).substr(0, 18), "020102040003AA051E");
  EXPECT_EQ(frame.size(), 10u);
  // A CRC run over a frame including its own CRC byte ends at zero, so no expected value is
  // needed.
  EXPECT_EQ(Crc8Update(frame, 0), 0);
}

}  // namespace
