#pragma once
// termios work of the serial port, kept apart because the kernel's termios2
// (any speed, BOTHER) cannot share a translation unit with <termios.h>.
#include <functional>
#include <string>

class TPortSettings;

// Puts the device into raw mode with the settings' speed, frame and flow
// control. False, with the reason, when a setting is out of range or the
// device refuses it.
bool ConfigureSerialLine(int fd, const TPortSettings& settings, std::string& error);
// Sets DTR and RTS as the settings' DTRControl and RTSControl ask. False, with
// the reason, when the driver has no modem lines (a pseudo-terminal) or refuses.
bool ApplyControlLines(int fd, const TPortSettings& settings, std::string& error);
// The driver call that raises (TIOCMBIS) or drops (TIOCMBIC) one modem line,
// as ioctl answers it. Tests put a recorder in its place, since a
// pseudo-terminal has no modem lines; empty: the driver's own.
using TModemLineCall = std::function<int(int fd, unsigned long request, int bit)>;
void SetModemLineCall(TModemLineCall call);
// Drops what the driver holds of received data.
void DiscardSerialInput(int fd);
// Drops what the driver still holds of data to send.
void DiscardSerialOutput(int fd);
