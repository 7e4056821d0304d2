// The controller side of the settings (see apply_config.cpp for the port and the modem).
#include <algorithm>

#include "app/app_context.h"
#include "app/apply_config.h"
#include "app/startup.h"
#include "editions/okv33042_lkx.h"
#include "controller/user_interface.h"
#include "controller/value_codec.h"
#include "link/socket_port.h"

// Start-up only hands the values over; the port is neither opened nor closed here.
void ApplyAppConfig(const TAppContext& Context, TSocketPort& Port, TModem* Modem, TOkv33042LKX& Controller) {
  ApplyConfig(Port, Modem, Context.AppConfig);
  ApplyConfigToController(Context, Controller);
  UseOldTimeouts = Context.AppConfig.OldTimeouts;
}

void ApplyProgramSettings(const TConfig& Config, TOkv33042LKX* Controller) {
  UseOldTimeouts = Config.OldTimeouts;
  if (Controller != nullptr) Controller->UseComplexCommand = Config.ComplexCommand;
}

bool ReconfigurePort(const TConfig& Config, bool PortActive, TSocketPort& Port, TModem* Modem,
                     TOkv33042LKX* Controller) {
  bool ok = true;
  if (PortActive) {
    // The plan must be taken before ApplyConfig, while the port still holds its old name, speed
    // and parity.
    const TPortChangePlan plan = PlanPortChange(Port, Config);
    ApplyConfig(Port, Modem, Config);
    if (Config.PortActive) {
      // A closed port is simply opened and picks up the settings just applied. On an open one
      // Reopen goes first, because a new line takes the new frame along.
      if (!Port.Active()) {
        Port.SetActive(true);
      } else if (plan.Reopen) {
        Port.Reopen();
      } else if (plan.ApplySettings) {
        Port.ApplySettings();
      }
      if (!Port.Active()) {
        UserInterface().MessageBox(CannotOpenPortText(Port), "Tunedesk",
                                   mb::Ok | mb::IconWarning);
        ok = false;
      }
    }
  } else {
    // Closed first, so the new name never meets the old open line.
    Port.SetActive(false);
    ApplyConfig(Port, Modem, Config);
    ok = !Port.Active();
  }
  // Runs whether or not the port opened, so the controller component has the new values for the
  // next attempt.
  if (Controller != nullptr) {
    Controller->SetBinaryProtocol(Config.Okv2Protocol == 1);
    Controller->SetDeviceId(static_cast<uint8_t>(Config.Abonent));
    // Clamped before the cast, as a byte would wrap: 300 becomes 255 and not 44.
    Controller->SetTimeOut(static_cast<uint8_t>(std::clamp<int>(Config.TimeOut, 0, 255)));
    Controller->SetBlockSize(Config.BlockSize);
    ApplyControllerPassword(*Controller, Config.OkvPassword);
  }
  return ok;
}
