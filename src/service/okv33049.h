#pragma once
// Device classes of the two generations of ZTK radio modems. They keep the
// controller engine (one command at a time, retries, time-outs, results,
// sender-id rotation) and bring their own request framing and reply check.
//
// ZTK-3, ASCII (request and reply alike):
//   "/" <first id, 4 hex, LE> <second id, 4 hex, LE> <body> "!" <sum> CR LF
//   request: first id the modem, second the sender; body the command
//   reply:   first id the sender, second the modem; body status + data
// ZTK-3, binary: 1B 01, LE16 modem, LE16 sender, command, FF xor all, 1B 00,
//   sent unescaped; a reply (LE16 sender, LE16 modem, status, data, check) may
//   carry 1B 1B for 1B and 1B n for n zero bytes.
// ZTK-4: 02 (reply 82), LE16 modem, LE16 L, sender byte, L-1 command/data
//   bytes, CRC-8/MAXIM over everything before it.
//
// A modem address of 0xFFFF takes a reply from any modem. The radio explorer
// uses these objects without a port: it hands a raw reply to CheckReply and
// reads ReplyText.
#include <string>

#include "editions/okv33042.h"

inline constexpr int kAnyModem = 0xFFFF;

// What both generations share: the address of the modem spoken to.
class TOkv33049 : public TOkv33042 {
 public:
  int ModemAddress() const;
  void SetModemAddress(int Value);

 protected:
  int modemAddress_ = 0;  // under the state lock
};

class TOkv33049_ZTK_3 : public TOkv33049 {
 public:
  TOkv33049_ZTK_3() = default;
  ~TOkv33049_ZTK_3() override;

  // Advances the sender id and frames the command (hex text) for the modem.
  void MakeCommand(const std::string& Command, std::string& Frame) override;
  // The engine's form of CheckReply: the result stays as it was (3 while a
  // transaction waits) until a reply is found.
  void CheckReceivedData(std::string& Buffer) override { CheckReply(Buffer); }
  // True when a complete, valid reply to this request was found; the result
  // and the reply text are set then. The reply text is the status and the
  // data as hex (binary) or the data after the status (ASCII). A found reply
  // is removed from Buffer with everything before it.
  bool CheckReply(std::string& Buffer);

 private:
  bool CheckBinary(std::string& Buffer);
  bool CheckAscii(std::string& Buffer);
};

class TOkv33049_ZTK_4 : public TOkv33049 {
 public:
  TOkv33049_ZTK_4() = default;
  ~TOkv33049_ZTK_4() override;

  void MakeCommand(const std::string& Command, std::string& Frame) override;
  void CheckReceivedData(std::string& Buffer) override { CheckReply(Buffer); }
  // Drops bytes that cannot start the awaited reply from Buffer. False while
  // no whole frame is held. True with result 0 (CRC right), 13 (CRC wrong),
  // 21 (the data is the single byte 01) or 102 (more bytes than the frame);
  // the reply text is the frame's data as raw bytes (empty for 102).
  bool CheckReply(std::string& Buffer);
};
