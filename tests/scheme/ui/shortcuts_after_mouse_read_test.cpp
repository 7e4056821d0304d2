// "Чтение из регистратора" started with the mouse, on the toolbar or in the
// "Схема" menu, and then the main window's keys, as a user does it: real
// pointer and key events on an X server with a window manager. The keys of
// commands in no menu (the terminal, the coprocessor window) have no other way
// to be reached, so a key that opens nothing after such a read leaves them
// out of reach. Offscreen, without a window system, the fault never showed.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolBar>
#include <QtTest>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "app/ui/dump_form.h"
#include "plant_program.h"
#include "scripts/ui/term_form.h"
#include "service/ui/avr_writing_form.h"
#include "service/ui/reg_state_form.h"
// Last: it brings Xlib's macros.
#include "app/ui/x_desktop.h"

namespace {

xdesktop::TXDesktop* Desktop = nullptr;

QPoint CentreOf(const QWidget* Widget, const QRect& Part) { return Widget->mapToGlobal(Part.center()); }

// Clicks the read's toolbar button, or its item in the "Схема" menu.
bool ClickRead(TMainForm& Form, const QString& Where) {
  QAction* read = Form.Action(QStringLiteral("ReadAction"));
  if (Where == QLatin1String("toolbar")) {
    auto* bar = Form.findChild<QToolBar*>(QStringLiteral("ToolBar1"));
    QWidget* button = bar ? bar->widgetForAction(read) : nullptr;
    if (button == nullptr) return false;
    Desktop->Click(CentreOf(button, button->rect()));
    return true;
  }
  QMenu* scheme = nullptr;
  for (QAction* title : Form.menuBar()->actions())
    if (title->text() == QStringLiteral("Схема")) scheme = title->menu();
  if (scheme == nullptr) return false;
  Desktop->Click(CentreOf(Form.menuBar(), Form.menuBar()->actionGeometry(scheme->menuAction())));
  if (!QTest::qWaitFor([&] { return scheme->isVisible(); }, dialogtest::kWindowWaitMs)) return false;
  if (!QTest::qWaitForWindowExposed(scheme, dialogtest::kWindowWaitMs)) return false;
  Desktop->Click(CentreOf(scheme, scheme->actionGeometry(read)));
  return true;
}

}  // namespace

class ShortcutsAfterMouseReadTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    if (Desktop->NoServer()) QSKIP(qPrintable(QStringLiteral("no X server for real input events: ") + Desktop->Why));
    QVERIFY2(Desktop->Ready(), qPrintable(Desktop->Why));
  }

  void keyOpensItsWindowAfterAReadStartedWithTheMouse_data() {
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<programtest::TOpened>("opened");
    for (const char* where : {"toolbar", "menu"}) {
      const auto row = [where](const char* keys) -> QTestData& {
        return QTest::addRow("%s, %s", where, keys) << QString::fromLatin1(where) << QString::fromLatin1(keys);
      };
      row("Ctrl+Y") << programtest::WindowShown<TDumpForm>();
      row("Ctrl+H") << programtest::MessageShown("Список горячих клавиш");
      row("Ctrl+Alt+J") << programtest::WindowShown<TTermForm>();
      row("Ctrl+Alt+V") << programtest::WindowShown<TAVRWritingForm>();
      row("Ctrl+Alt+S") << programtest::WindowShown<TRegStateForm>();
    }
  }

  void keyOpensItsWindowAfterAReadStartedWithTheMouse() {
    QFETCH(QString, where);
    QFETCH(QString, keys);
    QFETCH(programtest::TOpened, opened);
    programtest::TRecordingUi ui;
    QString failure;
    bool shown = false;
    const int code = programtest::RunPlantProgram([&](TMainForm& Form) {
      TMainForm* form = &Form;
      const auto fail = [&](const QString& Why) {
        failure = Why;
        form->close();
      };
      if (!QTest::qWaitForWindowActive(form, dialogtest::kWindowWaitMs)) return fail(QStringLiteral("main window never active"));
      if (!ClickRead(*form, where)) return fail(QStringLiteral("no read command to click"));
      // The read runs inside the click; it is over when its rows are listed
      // and the progress window has gone.
      const bool read = QTest::qWaitFor(
          [&] {
            return form->Okv33042LKX().Eprom()->Adapters.size() == 30 && OkvProgressForm != nullptr &&
                   !OkvProgressForm->isVisible();
          },
          dialogtest::kWindowWaitMs);
      if (!read) return fail(QStringLiteral("the read did not end"));
      Desktop->Keys(keys);
      // Looked for from a timer: a modal window opened by the key runs its
      // own loop until it is found and closed.
      QTimer look;
      QObject::connect(&look, &QTimer::timeout, [&] { shown = shown || opened(ui); });
      look.start(20);
      // Whether it showed is told below, after the program has ended.
      static_cast<void>(QTest::qWaitFor([&] { return shown; }, dialogtest::kWindowWaitMs));
      form->close();
    });
    QCOMPARE(code, 0);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY2(shown, qPrintable(keys + QStringLiteral(" opened nothing")));
  }
};

int main(int argc, char** argv) {
  // The desktop comes first: the application connects to its display.
  xdesktop::TXDesktop desktop;
  Desktop = &desktop;
  QApplication app(argc, argv);
  ShortcutsAfterMouseReadTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "shortcuts_after_mouse_read_test.moc"
