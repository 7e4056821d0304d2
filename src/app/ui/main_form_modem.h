#pragma once
// The main window's modem, made and set up where the modem's own header can be used.
#include <memory>

class TModem;
class TPort;

struct TModemDeleter {
  void operator()(TModem* Modem) const;
};
using TModemPtr = std::unique_ptr<TModem, TModemDeleter>;

// The modem on Port with the window's dial, hang-up and init strings.
TModemPtr CreateMainModem(TPort* Port);
// Hang-up by DTR and use of carrier detect.
void ApplyModemLines(TModem& Modem, bool UseDTR, bool UseCD);
bool ModemConnectedNow(const TModem& Modem);
