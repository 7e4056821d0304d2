/*
 * Holds the single definitions behind the header's extern controller globals.
 */
#include "editions/current_device.h"

TOkv33042LK* CurrentDevice = nullptr;
TVersion CurrentVersion;
