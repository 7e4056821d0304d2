#pragma once
// Wiring a subsystem's commands into the main window.
//
// The main window (app/ui/main_form.h) declares every action and menu item of
// the program (name, caption, keys, menus, toolbar) and the window's own
// enabling rules (port open, expert mode, analysis program present, base
// type); it carries out only the shell's own commands. Every other command
// starts disabled and stays so until an installer takes it.
//
// Each subsystem's ui library offers one installer,
//     void Install<Subsystem>Commands(TMainForm& Form, TAppContext& Context);
// declared in a header of its own ui folder, that:
//   - connects its commands:   Form.InstallCommand("TimeAction", [&] {...}, Available);
//     (Form.Command(name) finds an action or menu item; Available, optional,
//     is asked beside the window's rule each time the rules are applied; call
//     Form.UpdateActions() when what it reads changes);
//   - fills the window slots it owns: fields of Form.ServiceWindows, the
//     navigator's steps Form.NavigatorSteps / Form.NavigatorShowScheme, the
//     analysis report's repairs Form.ReportRepairs (an empty one leaves its
//     button disabled);
//   - keeps what its handlers share with Form.KeepWithWindow(...), so it is
//     released before the window's port and controller.
// Installers set only their own fields and never depend on each other's order.
//
// Registration needs no shared list: the ui folder's CMakeLists.txt says
//     td_command_installer(td_<name>_ui Install<Subsystem>Commands "<name>/ui/<header>.h")
// and the program's build calls every installer so declared once the main
// window exists, before it is shown (CommandInstallers() below, handed to the
// start-up shell by main.cpp). Tests call the installer they need themselves.
// The model: app/ui/controller_service_commands.h.
#include <vector>

class TAppContext;
class TMainForm;

using TCommandInstaller = void (*)(TMainForm& Form, TAppContext& Context);

// Every installer declared with td_command_installer, in the order of the
// folders; defined by the program's build (src/command_installers.cpp.in).
std::vector<TCommandInstaller> CommandInstallers();
