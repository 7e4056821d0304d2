#include <QApplication>

#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/startup.h"
#include "app/ui/command_installer.h"
#include "app/ui/qt_startup_shell.h"
#include "bases/layouts.h"
#include "common/heap_reuse.h"
#include "controller/ui/qt_translations.h"
#include "controller/ui/qt_user_interface.h"
#include "controller/ui/transaction_pump.h"
#include "suite/sqlite/sqlite_suite.h"
#include "suite/suite_session.h"

int main(int argc, char* argv[]) {
  KeepFreedMemoryForReuse();
  QApplication app(argc, argv);
  QApplication::setApplicationName("Tunedesk");
  QApplication::setApplicationVersion("1.0");
  InstallQtTranslations(app);
  // The core's questions and messages become message boxes, and windows stay
  // live while a transaction waits.
  TQtUserInterface userInterface;
  SetUserInterface(&userInterface);
  InstallTransactionPump();
  TLayoutsCheck layoutCheck; SetMemoryLayoutCheck(&layoutCheck);

  TStartupOptions options;
  options.Executable = QCoreApplication::applicationFilePath().toStdString();
  for (int i = 1; i < argc; ++i) options.Arguments.emplace_back(argv[i]);

  TAppContext& context = AppContext();
  // The suite's folder comes from the settings; its login dialog from the suite's installer.
  TElmarisSuiteLink suite(context, SqliteSuiteClasses());
  int result = 0;
  {
    TQtStartupShell shell(context, suite);
    shell.Installers = CommandInstallers();
    result = RunProgram(context, shell, suite, options);
  }

  RemoveTransactionPump();
  SetUserInterface(nullptr);
  return result;
}
