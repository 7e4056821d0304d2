#pragma once
// How the settings reach the program's communication port, its modem and its
// controller component, and how a change of the communication settings is
// carried out on a port that may be open: reopened only when the line itself
// changed, its frame re-applied when only the speed or parity changed.
#include "app/config.h"

class TAppContext;
class TModem;
class TOkv33042LKX;
class TPort;
class TSocketPort;

// The connection settings to the port and the modem: port name (the socket
// address for a socket channel, with the relay switch; the serial port name
// otherwise, the relay switch kept), speed, data bits, stop bits, parity, the
// greeting password; the modem's hang-up by DTR and carrier-detect use. The
// port is not reopened. Modem may be null.
void ApplyConfig(TSocketPort& Port, TModem* Modem, const TConfig& Config);

// Everything the settings set in the program's components at start-up: the
// port and the modem (ApplyConfig), the controller component, and the image
// codecs' 50 ms time-out switch.
void ApplyAppConfig(const TAppContext& Context, TSocketPort& Port, TModem* Modem, TOkv33042LKX& Controller);

// After the program settings dialog, confirmed or not: the codecs' 50 ms
// time-out switch and the controller component's command grouping.
void ApplyProgramSettings(const TConfig& Config, TOkv33042LKX* Controller);

// "Невозможно открыть порт " + the port's name, then why when the port
// could tell (Why: a socket's failure, say a local datagram port another
// program holds); with no name (a refused socket address left the channel
// without one) it says what is missing.
std::string CannotOpenPortText(const std::string& PortName, const std::string& Why = {});
// The same for a port that failed to open, with what it could tell of why.
std::string CannotOpenPortText(const TPort& Port);

// What a change of the communication settings asks of the port.
struct TPortChangePlan {
  bool Reopen = false;         // another line: port name (or greeting password)
  bool ApplySettings = false;  // the same serial line with another speed or parity
  bool operator==(const TPortChangePlan&) const = default;
};
// Compares the port as it is with the new settings.
TPortChangePlan PlanPortChange(const TSocketPort& Port, const TConfig& Config);

// Carries confirmed communication settings out. With PortActive the settings
// go to the port and the modem and the port is opened, reopened or has its
// frame re-applied as the change requires; "Невозможно открыть порт " + name
// is shown when it stays closed. Without it the port is closed (the new
// settings still go to the port, for its next opening). Then the controller
// component (when given) takes framing, address, time-out, block size and
// password. True when the port ended as asked.
bool ReconfigurePort(const TConfig& Config, bool PortActive, TSocketPort& Port, TModem* Modem,
                     TOkv33042LKX* Controller);
