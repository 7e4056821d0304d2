#pragma once
// The whole program with every subsystem's commands, in expert mode without
// the access dialog, against the simulated plant's controller on a loopback
// socket. Steps run from the event loop once the main window is up, and end
// by closing it.
#include <QApplication>
#include <QDialog>
#include <QMetaType>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include "app/startup.h"
#include "app/suite_link.h"
#include "app/ui/command_installer.h"
#include "app/ui/dialog_test_support.h"
#include "app/ui/main_form.h"
#include "app/ui/program_test_support.h"
#include "app/ui/qt_startup_shell.h"
#include "sim/okv_simulator.h"

namespace programtest {

// RunProgram's code (-1 when the settings could not be laid out). The plant's
// controller holds Adapters adapters: 10 make a read of well under a second.
// Arguments go on the command line after "okvexpert" and "nologin".
inline int RunPlantProgram(const std::function<void(TMainForm& Form)>& Steps, int Adapters = 30,
                           const std::vector<std::string>& Arguments = {}) {
  dialogtest::TTempDir dir;
  sim::TOkvSimulator sim;
  ServePlant(sim, Adapters);
  if (!SocketPortIni(sim.StartTcp()).Save(dir.File("tunedesk.ini")).ok) return -1;
  TAppContext context(dir.File("key"));
  TNoSuite suite;
  TQtStartupShell shell(context, suite);
  shell.Installers = CommandInstallers();
  QTimer::singleShot(0, [&] { Steps(*shell.MainForm()); });
  std::vector<std::string> arguments = {"okvexpert", "nologin"};
  arguments.insert(arguments.end(), Arguments.begin(), Arguments.end());
  return RunProgram(context, shell, suite, ProgramOptions(dir.Path, arguments));
}

// Whether a command's window has come up, for the keys' tests. A window
// found is closed again: a modal one runs a loop of its own.
using TOpened = std::function<bool(const TRecordingUi&)>;

template <class T>
TOpened WindowShown() {
  return [](const TRecordingUi&) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (qobject_cast<T*>(w) == nullptr || !w->isVisible()) continue;
      if (auto* dialog = qobject_cast<QDialog*>(w))
        dialog->reject();
      else
        w->close();
      return true;
    }
    return false;
  };
}

inline TOpened MessageShown(const std::string& Caption) {
  return [Caption](const TRecordingUi& Ui) {
    for (const std::string& shown : Ui.Shown)
      if (shown.rfind(Caption + ": ", 0) == 0) return true;
    return false;
  };
}

}  // namespace programtest

Q_DECLARE_METATYPE(programtest::TOpened)
