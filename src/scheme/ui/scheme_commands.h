#pragma once
// The scheme editor's commands in the main window: "Подключенные устройства",
// the analysis report's "Список адаптеров" and the navigator's scheme step.
class TAppContext;
class TMainForm;
class TOkv33042LKXEprom;
class QWidget;

void InstallSchemeCommands(TMainForm& Form, TAppContext& Context);

// The scheme editor on Image, modally, with adapter Number preselected; true
// when the user confirmed (Image then holds the edits).
bool EditScheme(TAppContext& Context, TOkv33042LKXEprom& Image, int Number, QWidget* Parent);
