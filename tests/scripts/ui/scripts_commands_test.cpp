// The scripts installer: "Терминал" opens the one terminal over the main
// window's port, closing hides it, the next command shows the same window;
// the "term" switch reaches it through TScriptWindows.
#include <QAction>
#include <QShortcut>
#include <QTemporaryDir>
#include <QtTest>

#include "app/app_context.h"
#include "app/ui/main_form.h"
#include "scripts/ui/scripts_commands.h"
#include "scripts/ui/term_form.h"

class TScriptsCommandsTest : public QObject {
  Q_OBJECT

 private slots:
  void terminalIsMadeOnceAndHiddenOnClose() {
    QTemporaryDir dir;
    TAppContext context((dir.path() + "/key").toStdString());
    context.SettingsFile = (dir.path() + "/tunedesk.ini").toStdString();
    context.ExpertMode = true;
    TMainForm form(context);
    InstallScriptsCommands(form, context);
    form.HooksChanged();
    form.Prepare(false, false);
    QAction* term = form.Action("TermAction");
    QVERIFY(term && form.CommandInstalled(term));
    QVERIFY(form.ScriptWindows.ShowTerminal);
    QVERIFY(form.ScriptWindows.EmulateSender && form.ScriptWindows.EmulateModemInit && form.ScriptWindows.EmulateRoute);

    // Ctrl+Alt+J of the window (the action itself is hidden).
    auto* key = form.findChild<QShortcut*>("TermShortcut");
    QVERIFY(key);
    QCOMPARE(key->key(), QKeySequence("Ctrl+Alt+J"));
    emit key->activated();
    TTermForm* first = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* t = qobject_cast<TTermForm*>(w)) first = t;
    QVERIFY(first && first->isVisible());
    QVERIFY(first->parent() == nullptr);
    first->close();
    QVERIFY(!first->isVisible());
    form.ScriptWindows.ShowTerminal();
    int count = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* t = qobject_cast<TTermForm*>(w)) {
        ++count;
        QCOMPARE(t, first);
      }
    QCOMPARE(count, 1);
    QVERIFY(first->isVisible());
  }
};

QTEST_MAIN(TScriptsCommandsTest)
#include "scripts_commands_test.moc"
