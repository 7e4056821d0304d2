// The link side of the settings; the controller side lives in
// apply_config_controller.cpp, as the modem and the controller engine each
// declare their own TExternalWaitProc.
#include "app/apply_config.h"

#include "link/modem.h"
#include "link/socket_port.h"

void ApplyConfig(TSocketPort& Port, TModem* Modem, const TConfig& Config) {
  TPortSettings& settings = Port.Settings();
  if (Config.PortType != 0) {
    settings.SetPortName(Config.SocketAddr);
    Port.UseProxy = Config.UseProxy;
  } else {
    settings.SetPortName(Config.Port);
  }
  settings.SetBaudRate(Config.Speed);
  settings.SetDataBits(Config.DataBits);
  settings.SetStopBits(static_cast<TStopBits>(Config.StopBits));
  settings.SetParity(static_cast<TParitys>(Config.Parity));
  Port.Password = Config.SocketPwd;
  if (Modem != nullptr) {
    Modem->Settings().DTRHangUp = Config.UseDTR;
    Modem->Settings().UseDCD = Config.UseCD;
  }
}

// Call it before ApplyConfig, which overwrites the very values compared here; afterwards no
// difference would be found.
TPortChangePlan PlanPortChange(const TSocketPort& Port, const TConfig& Config) {
  TPortChangePlan plan;
  const TPortSettings& settings = Port.Settings();
  if (Config.PortType != 0) {
    // ApplySettings stays false for a socket, since speed and parity concern only a serial line.
    plan.Reopen = settings.PortName() != Config.SocketAddr || Port.Password != Config.SocketPwd;
  } else {
    // With the same port name, a change from 9600 to 19200 sets only ApplySettings. If the name
    // changes as well, both flags are set, and the caller must test Reopen first.
    plan.Reopen = settings.PortName() != Config.Port;
    plan.ApplySettings =
        settings.BaudRate() != Config.Speed || static_cast<int>(settings.Parity()) != static_cast<int>(Config.Parity);
  }
  return plan;
}

std::string CannotOpenPortText(const std::string& PortName, const std::string& Why) {
  if (PortName.empty()) return "Невозможно открыть порт: не задано имя порта или адрес сокета";
  return "Невозможно открыть порт " + PortName + (Why.empty() ? std::string() : ": " + Why);
}

// Only a socket port can tell why it failed. For another kind the cast gives null, the reason
// stays empty and the message ends after the port's name.
std::string CannotOpenPortText(const TPort& Port) {
  const auto* socket = dynamic_cast<const TSocketPort*>(&Port);
  return CannotOpenPortText(Port.Settings().PortName(), socket ? socket->LastErrorText() : std::string());
}
