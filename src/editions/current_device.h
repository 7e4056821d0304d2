#pragma once
// The program-wide controller and its version. The start-up sets CurrentDevice
// before any window opens; the version reading keeps CurrentVersion up to date
// (its suffix is empty while no version was read). Windows that work on "the"
// controller take it from here.
#include "controller/version.h"

class TOkv33042LK;

// The controller component every operation uses (the LKX controller derives
// from TOkv33042LK); not owned, nullptr until the start-up sets it.
extern TOkv33042LK* CurrentDevice;
// The current controller's version as last read.
extern TVersion CurrentVersion;
