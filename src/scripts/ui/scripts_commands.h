#pragma once
// The scripts subsystem's commands of the main window: "Терминал" (and the
// "term" switch through TScriptWindows::ShowTerminal), the emulation window
// that the script editors open through TScriptWindows, "Настройка
// инициализации модема" and "ПАС" (also the analysis report's repair).
class TAppContext;
class TMainForm;

void InstallScriptsCommands(TMainForm& Form, TAppContext& Context);
