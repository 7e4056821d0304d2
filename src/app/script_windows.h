#pragma once
// The scripts subsystem's windows that other windows open: the terminal and
// the one emulation window. The scripts installer fills these; an empty one
// means the window is not in the program.
#include <functional>

#include "controller/modem_init.h"
#include "controller/routes.h"
#include "controller/sender.h"

struct TScriptWindows {
  // Shows the terminal (made on first use, kept for the program's life).
  std::function<void()> ShowTerminal;
  // The emulation window over a copy of the script, modal; true on "Закрыть и
  // сохранить изменеия" with the edited script written back.
  std::function<bool(TOkvSender& Sender)> EmulateSender;
  std::function<bool(TModemInitVariantArray& Variants, TModemInitFrameList& Frames)> EmulateModemInit;
  std::function<bool(TOkvRouteArray& Variants, TOkvRouteFrameList& Frames)> EmulateRoute;
  // The route editor (made on first use, kept for the program's life) on
  // route Route of Routes, modal; true on "Применить" with the route's
  // variants, the shared frame list and the frames' extensions written back.
  std::function<bool(TOkvRoutes& Routes, int Route)> EditRoute;
};
