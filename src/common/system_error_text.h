#pragma once
// The reason of a failed system call in the program's own words: the
// operating system's texts follow the desktop's language, and would reach a
// Russian interface in English.
#include <string>

std::string SystemErrorText(int Errno);
