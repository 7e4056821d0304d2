// Right after "Чтение из регистратора" against the simulated controller, with
// no other step between, the main window's keys open their windows: the keys
// of commands in no menu (the terminal) have no other way to be reached. The
// progress window that showed during the read must not stay the active window.
#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <string>

#include "app/startup.h"
#include "app/suite_link.h"
#include "app/ui/command_installer.h"
#include "app/ui/dialog_test_support.h"
#include "app/ui/main_form.h"
#include "app/ui/program_test_support.h"
#include "app/ui/qt_startup_shell.h"
#include "service/ui/reg_state_form.h"
#include "scripts/ui/term_form.h"
#include "sim/okv_simulator.h"

namespace {

using TOpened = std::function<bool(const programtest::TRecordingUi&)>;

template <class T>
TOpened WindowShown() {
  return [](const programtest::TRecordingUi&) {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<T*>(w) != nullptr && w->isVisible()) return true;
    return false;
  };
}

TOpened MessageShown(const std::string& Caption) {
  return [Caption](const programtest::TRecordingUi& Ui) {
    for (const std::string& shown : Ui.Shown)
      if (shown.rfind(Caption + ": ", 0) == 0) return true;
    return false;
  };
}

}  // namespace

Q_DECLARE_METATYPE(TOpened)

class ShortcutsAfterReadTest : public QObject {
  Q_OBJECT

 private slots:
  void keyOpensItsWindowRightAfterARead_data() {
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<TOpened>("opened");
    QTest::newRow("Ctrl+H") << QKeySequence(QStringLiteral("Ctrl+H")) << MessageShown("Список горячих клавиш");
    QTest::newRow("Ctrl+Alt+S") << QKeySequence(QStringLiteral("Ctrl+Alt+S")) << WindowShown<TRegStateForm>();
    QTest::newRow("Ctrl+Alt+J") << QKeySequence(QStringLiteral("Ctrl+Alt+J")) << WindowShown<TTermForm>();
  }

  void keyOpensItsWindowRightAfterARead() {
    QFETCH(QKeySequence, keys);
    QFETCH(TOpened, opened);
    dialogtest::TTempDir dir;
    programtest::TRecordingUi ui;
    sim::TOkvSimulator sim;
    programtest::ServePlant(sim);
    QVERIFY(programtest::SocketPortIni(sim.StartTcp()).Save(dir.File("tunedesk.ini")).ok);

    TAppContext context(dir.File("key"));
    TNoSuite suite;
    TQtStartupShell shell(context, suite);
    shell.Installers = CommandInstallers();
    bool read = false, shown = false;
    QTimer::singleShot(0, [&] {
      TMainForm* form = shell.MainForm();
      // The user's window is the active one when the read starts.
      form->activateWindow();
      if (!QTest::qWaitForWindowActive(form, dialogtest::kWindowWaitMs)) {
        form->close();
        return;
      }
      form->Action("ReadAction")->trigger();
      read = form->Okv33042LKX().Eprom()->Adapters.size() == 30;
      // The key as the window system hands it to the main window.
      QTest::keySequence(form->windowHandle(), keys);
      shown = QTest::qWaitFor([&] { return opened(ui); }, dialogtest::kWindowWaitMs);
      form->close();
    });
    const TStartupOptions options = programtest::ProgramOptions(dir.Path, {"okvexpert", "nologin"});
    QCOMPARE(RunProgram(context, shell, suite, options), 0);
    QVERIFY(read);
    QVERIFY(shown);
  }
};

QTEST_MAIN(ShortcutsAfterReadTest)
#include "shortcuts_after_read_test.moc"
