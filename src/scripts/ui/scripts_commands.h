#pragma once
// The scripts subsystem's commands of the main window: "Терминал" (and the
// "term" switch through TScriptWindows::ShowTerminal), and the emulation
// window that the script editors open through TScriptWindows.
class TAppContext;
class TMainForm;

void InstallScriptsCommands(TMainForm& Form, TAppContext& Context);
