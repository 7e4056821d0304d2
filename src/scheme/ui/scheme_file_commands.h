#pragma once
// The main window's commands around stored schemes and the printed report:
// "Чтение с диска" through the scheme file chooser (also the navigator's
// scheme step and the print options' "Выбрать"), and the configuration
// report of "Печать" and the navigator's report step, previewed or printed.
class QWidget;
class TAppContext;
class TMainForm;
class TOkv33042LKEprom;
class TPreviewForm;

// Called by the scheme editor's installer.
void InstallSchemeFileCommands(TMainForm& Form, TAppContext& Context);

// The report of Image with SchemeFileName's description: Choice 0 opens the
// preview (returned; it frees itself), any other prints it (nullptr).
TPreviewForm* ProduceConfigReport(TAppContext& Context, const TOkv33042LKEprom& Image, int Choice, QWidget* Parent);
