#pragma once
// What the user sees while a suite call waits for a database another program
// holds: the suite's progress window says so (the window already up, or the
// program's suite progress window shown for the wait), and the windows keep
// painting. User input is held back meanwhile: nothing else may start while
// a suite call is under way.
class QWidget;

// Sets the suite's busy hook; the progress window shown for a wait belongs to
// Owner (the main window). Undone by RemoveSuiteBusyNotice.
void InstallSuiteBusyNotice(QWidget* Owner);
void RemoveSuiteBusyNotice();

// The text of the notice.
inline constexpr const char* kSuiteBusyNotice = "База данных комплекса занята другой программой. Ожидание…";
