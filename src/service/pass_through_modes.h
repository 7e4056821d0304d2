#pragma once
// The echo and transparent modes as their dialogs choose them: the channel
// mask and time-out of echo mode, the channel code and line settings of
// transparent mode, and the commands that switch the controller into them.
#include <array>
#include <cstdint>

class TAppContext;

// How the refusal of the mode commands by the writes' gate begins.
inline constexpr char kEchoOnRefused[] = "Режим \"эхо\" не включён: ";
inline constexpr char kTransparentRefused[] = "Прозрачный режим не включён: ";

// The echo dialog's choice.
struct TEchoChoice {
  bool Main = false;   // "основной канал"
  bool Extra = true;   // "дополнительный канал"
  std::array<bool, 3> Coprocessors{};         // "сопроцессоры" 1..3
  std::array<bool, 3> CoprocessorChannels{};  // "каналы" 1..3
  int TimeOutSeconds = 600;
};
inline constexpr int kMinEchoTimeOut = 1;
inline constexpr int kMaxEchoTimeOut = 3276;

// The 16-bit channel mask: main 0x80, extra 0x100, coprocessors 0x10, 0x20,
// 0x40, their channels 0x01, 0x02, 0x04.
uint16_t EchoChannelMask(const TEchoChoice& Choice);
// The time-out in 50 ms units (seconds × 20), the seconds kept in range.
uint16_t EchoTimeOutUnits(int Seconds);
// Switches echo mode on and shows the result (the step's text as caption).
void SwitchEchoModeOn(TAppContext& Context, const TEchoChoice& Choice);

// The transparent dialog's choice, as item indexes of its lists.
struct TTransparentChoice {
  int Channel = 1;      // "основной", "дополнительный", "1", "2", "3"
  int Coprocessor = 0;  // "1".."3"
  int Baud = 5;         // "115200" .. "50"; 5 is "9600"
  int Format = 0;       // "8N1", "8O1", "8E1"
  int Interval = 10;    // ms between bytes, 0..255
  int Interface = 2;    // "RS232TTL", "RS232", "RS485", "RS232TTL MultiCal"
};
// The controller's channel codes of the channel list's items.
inline constexpr std::array<int, 5> kTransparentChannelCodes = {7, 6, 0, 1, 2};
// Sends the controller into transparent mode, showing progress and then the
// result. Returns the result code (102: wrong parameters, the dialog stays),
// -1 when the writes' gate refused (said there).
int EnterTransparentMode(TAppContext& Context, const TTransparentChoice& Choice);
