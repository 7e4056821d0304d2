#pragma once
// The controller service commands of the main window and the service windows
// they open: technological and work mode, restart, analysis program, password,
// the controller's tasks, sender record numbers, watchdog, echo and
// transparent modes, channel states, fragment import, base clearing, memory,
// service information, drivers, dial and navigator. The pattern every
// subsystem follows is described in app/ui/command_installer.h.
class TAppContext;
class TMainForm;

void InstallControllerServiceCommands(TMainForm& Form, TAppContext& Context);
