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

#include "plant_program.h"
#include "service/ui/reg_state_form.h"
#include "scripts/ui/term_form.h"

class ShortcutsAfterReadTest : public QObject {
  Q_OBJECT

 private slots:
  void keyOpensItsWindowRightAfterARead_data() {
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<programtest::TOpened>("opened");
    QTest::newRow("Ctrl+H") << QKeySequence(QStringLiteral("Ctrl+H")) << programtest::MessageShown("Список горячих клавиш");
    QTest::newRow("Ctrl+Alt+S") << QKeySequence(QStringLiteral("Ctrl+Alt+S")) << programtest::WindowShown<TRegStateForm>();
    QTest::newRow("Ctrl+Alt+J") << QKeySequence(QStringLiteral("Ctrl+Alt+J")) << programtest::WindowShown<TTermForm>();
  }

  void keyOpensItsWindowRightAfterARead() {
    QFETCH(QKeySequence, keys);
    QFETCH(programtest::TOpened, opened);
    programtest::TRecordingUi ui;
    bool read = false, shown = false;
    const int code = programtest::RunPlantProgram([&](TMainForm& Form) {
      TMainForm* form = &Form;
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
    QCOMPARE(code, 0);
    QVERIFY(read);
    QVERIFY(shown);
  }
};

QTEST_MAIN(ShortcutsAfterReadTest)
#include "shortcuts_after_read_test.moc"
