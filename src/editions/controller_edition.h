#pragma once
// Which edition of the controller a version names, and what the program does
// with each: it reads, writes and views the bases of 3304.2LKX controllers;
// a 3304.2LK configuration comes in only from a file, through the LK import.
#include <string>

#include "controller/version.h"

enum class TControllerEdition { LK, LKX };

// The LK firmware marks its minor number with "L" (24.L05), or, in the 24th
// generation, gives no revision letter up to minor 16 (24.16); an LKX firmware
// names its revision with a letter (24.15U, 24.16X), comes after 16 or is of
// another generation.
TControllerEdition EditionOfVersion(const TVersion& Version);
// The same for a version text as the controller gives it, which the shell's
// own parsing may not take (24.L05).
TControllerEdition EditionOfVersionText(const std::string& Text);
const char* EditionName(TControllerEdition Edition);

// Why a controller of Edition, whose version is Text, cannot take or give the
// program's configuration, and what to do; "" for the LKX edition.
std::string OtherEditionText(TControllerEdition Edition, const std::string& Text);
