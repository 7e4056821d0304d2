#pragma once
// Establishing that a supported controller answers: its version, its serial
// number and network address, its work mode.
#include <cstdint>
#include <string>
#include <string_view>

#include "controller/version.h"

class TAppContext;

// Result of ConnectController for a controller of another generation.
inline constexpr int kUnsupportedVersion = 50;
// Result of ConnectController for a controller of another edition (3304.2LK).
inline constexpr int kOtherEdition = 51;

// What the caller does with the controller it connects to: works with it
// under the open configuration, or reads the controller's configuration in
// its place.
// A command that repeats itself (a monitor's later refresh) names
// the controller as the first did, but does not say again that it is not
// the open configuration's while the panel already names it.
enum class TConnectPurpose { UseOpenConfiguration, ReadConfiguration, Repeat };

// The shell's reading of a version text: two digits, a separator (codes
// 32..47), two digits, and the whole rest as the suffix. A text that does not
// have that shape gives an empty version (Text included).
TVersion ParseVersion(std::string_view Text);
// Generations this program configures: 23, 24 and 26.
bool IsSupportedVersion(const TVersion& Version);

// Reads the version of the context's current controller ("8A", or "0A" when
// the controller does not know "8A"), identifies it and reads its work mode.
// 0 on success (ControllerVersion and the connected controller taken over,
// the main window refreshed when Refresh); 50 for an unsupported generation,
// 51 for a 3304.2LK controller (both said; ControllerVersion kept); else the
// controller's result code, shown to the user unless it is 6. The open
// configuration is never changed: a controller of another serial number than
// the configuration's is said (unless its configuration is to be read).
// WithProgress false: no progress window (a modeless window's own refresh,
// whose read shows none either).
int ConnectController(TAppContext& Context, bool Refresh,
                      TConnectPurpose Purpose = TConnectPurpose::UseOpenConfiguration, bool WithProgress = true);
// The controller a command identified, with the version it gave, is the one
// the panel names as connected, whichever command identified it: the panel is
// refreshed when Refresh, or when another controller (or none known, or
// another version) was named before.
void NoteConnectedController(TAppContext& Context, uint16_t Serial, uint8_t Address, bool Refresh,
                             const std::string& Version);
// What a connect says of a controller of another serial number.
std::string OtherControllerNotice(uint16_t Connected, uint16_t Configuration);
