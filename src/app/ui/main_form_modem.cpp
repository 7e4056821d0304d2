// The main window's modem and its designed strings, kept apart from the window.
#include <QCoreApplication>

#include "app/ui/main_form_modem.h"
#include "link/modem.h"
#include "link/serial_port.h"

void TModemDeleter::operator()(TModem* Modem) const {
  if (Modem != nullptr) Modem->SetPort(nullptr);
  delete Modem;
}

TModemPtr CreateMainModem(TPort* Port) {
  TModemPtr modem(new TModem);
  TModemSettings& ms = modem->Settings();
  ms.DialPrefix = "ATD";
  ms.DialSuffix = "^M";
  ms.HangUp = "~~~~~~~~~~~~+++~~~~~~~~~~~~~~~ATH0^M";
  ms.InitString = "ATZ^M";
  ms.DialDedicatedStr = "AT&L1D";
  ms.BreakCommand = "^M";
  ms.DTRHangUpTime = 500;
  ms.DTRHangUp = true;
  ms.UseDCD = false;
  ms.DialRetries = 0;
  // A dial waits with the windows live.
  modem->ExternalWaitProc = [](TModem*, int) { QCoreApplication::processEvents(); };
  modem->SetPort(Port);
  return modem;
}

void ApplyModemLines(TModem& Modem, bool UseDTR, bool UseCD) {
  Modem.Settings().DTRHangUp = UseDTR;
  Modem.Settings().UseDCD = UseCD;
}

bool ModemConnectedNow(const TModem& Modem) { return Modem.Connected() != 0; }
