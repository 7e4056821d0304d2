#pragma once
// The archive base commands of the main window: "Настройка баз данных" on the
// current controller's image, the analysis report's "Базы данных" repair and
// the navigator's base step. The pattern every subsystem follows is described
// in app/ui/command_installer.h.
class QWidget;
class TAppContext;
class TMainForm;
class TOkv33042LKEprom;

// The base settings dialog on Image; when it ends with "Подтвердить" Image
// takes the dialog's copy. True then; false (Image untouched) otherwise.
bool EditDatabases(TOkv33042LKEprom& Image, QWidget* Parent);

void InstallBasesCommands(TMainForm& Form, TAppContext& Context);
