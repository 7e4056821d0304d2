#pragma once
// The scheme editor's commands in the main window: "Подключенные устройства",
// "Мгновенные значения" of the adapter list, the analysis report's "Список
// адаптеров" and the navigator's scheme step.
class TAppContext;
class TMainForm;
class TOkv33042LKXEprom;
class QWidget;
struct TScriptWindows;

void InstallSchemeCommands(TMainForm& Form, TAppContext& Context);

// The scheme editor on Image, modally, with adapter Number preselected; true
// when the user confirmed (Image then holds the edits). Scripts: the route
// editor and the emulation window the route commands open. Current, when
// given, takes the adapter the editor was on when it closed.
bool EditScheme(TAppContext& Context, TOkv33042LKXEprom& Image, int Number, QWidget* Parent,
                const TScriptWindows* Scripts = nullptr, int* Current = nullptr);
