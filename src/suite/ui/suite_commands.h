#pragma once
// The accounting suite in the main window: the suite's progress window and
// its login dialog. The suite's menu shows while a session is held and is
// enabled when the user's rights allow it (the main window's own rule).
class TAppContext;
class TMainForm;

void InstallSuiteCommands(TMainForm& Form, TAppContext& Context);
