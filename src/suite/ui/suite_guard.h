#pragma once
// Where Qt calls into the suite: every suite command of the main window and
// every handler of the suite's windows that reaches the suite runs its body
// through RunSuiteGuarded. Whatever a suite call raises there (a database
// another program holds, a device removed meanwhile, memory running out) ends
// that body with a message box and never leaves the slot: the program, and
// what the user has not saved, stay.
#include <functional>

// Runs Body; false when it raised, after the user was told why. NotDone,
// when given, says what was not done ("Список устройств не составлен."): a
// failing suite call is told with it, its reason on a line of its own.
bool RunSuiteGuarded(const std::function<void()>& Body, const char* NotDone = nullptr) noexcept;

// What the suite's commands say was not done when the suite fails them.
inline constexpr const char* kDeviceListNotMade = "Список устройств не составлен.";
inline constexpr const char* kDevicesNotAdded = "Устройства не добавлены.";
