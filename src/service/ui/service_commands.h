#pragma once
// The service tools' commands in the main window.
class TMainForm;
class TAppContext;

void InstallServiceCommands(TMainForm& Form, TAppContext& Context);
