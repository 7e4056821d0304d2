#pragma once
// Establishing that a supported controller answers: its version, its serial
// number and network address, its work mode.
#include <string_view>

#include "controller/version.h"

class TAppContext;

// Result of ConnectController for a controller of another generation.
inline constexpr int kUnsupportedVersion = 50;

// The shell's reading of a version text: two digits, a separator (codes
// 32..47), two digits, and the whole rest as the suffix. A text that does not
// have that shape gives an empty version (Text included).
TVersion ParseVersion(std::string_view Text);
// Generations this program configures: 23, 24 and 26.
bool IsSupportedVersion(const TVersion& Version);

// Reads the version of the context's current controller ("8A", or "0A" when
// the controller does not know "8A"), identifies it and reads its work mode.
// 0 on success (ControllerVersion, the image's serial number and network
// address taken over, the main window refreshed when Refresh); 50 for an
// unsupported generation (ControllerVersion kept); else the controller's
// result code, shown to the user unless it is 6.
int ConnectController(TAppContext& Context, bool Refresh);
