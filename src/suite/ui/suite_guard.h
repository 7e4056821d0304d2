#pragma once
// Where Qt calls into the suite: every suite command of the main window and
// every handler of the suite's windows that reaches the suite runs its body
// through RunSuiteGuarded. Whatever a suite call raises there (a database
// another program holds, a device removed meanwhile, memory running out) ends
// that body with a message box and never leaves the slot: the program, and
// what the user has not saved, stay.
#include <functional>

// Runs Body; false when it raised, after the user was told why.
bool RunSuiteGuarded(const std::function<void()>& Body) noexcept;
