// The terminal opened at start-up by "term" stands over the main window, as
// the user's clicks find it on the screen, and stays there after its "Порт"
// dialog: a window manager stacks a new window and the window a dialog goes
// back to as it likes, unless the terminal is the main window's own.
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "app/ui/port_config_form.h"
#include "plant_program.h"
#include "scripts/ui/term_form.h"
// Last: it brings Xlib's macros.
#include "app/ui/x_desktop.h"

namespace {

xdesktop::TXDesktop* TermDesktop = nullptr;

TTermForm* ShownTerminal() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* term = qobject_cast<TTermForm*>(w); term != nullptr && term->isVisible()) return term;
  return nullptr;
}

// The window the pointer finds at the middle of Window: the server's own
// stacking, not Qt's idea of it.
bool OnTop(QWidget* Window) {
  QWidget* found = QApplication::widgetAt(Window->mapToGlobal(Window->rect().center()));
  return found != nullptr && found->window() == Window;
}

QPoint MiddleOf(const QWidget* Widget) { return Widget->mapToGlobal(Widget->rect().center()); }

// Found by its caption: Xlib's macros take some of the windows' member names.
QPushButton* ButtonOf(QWidget* Window, const QString& Caption) {
  for (auto* button : Window->findChildren<QPushButton*>())
    if (button->text() == Caption && button->isVisible()) return button;
  return nullptr;
}

}  // namespace

class TerminalOverMainTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    if (TermDesktop->NoServer())
      QSKIP(qPrintable(QStringLiteral("no X server for real input events: ") + TermDesktop->Why));
    QVERIFY2(TermDesktop->Ready(), qPrintable(TermDesktop->Why));
  }

  void terminalStartedWithTermStaysOverTheMainWindow() {
    programtest::TRecordingUi ui;
    QString failure;
    const int code = programtest::RunPlantProgram(
        [&](TMainForm& Form) {
          TMainForm* form = &Form;
          const auto fail = [&](const QString& Why) {
            failure = Why;
            form->close();
          };
          TTermForm* term = nullptr;
          if (!QTest::qWaitFor([&] { return (term = ShownTerminal()) != nullptr; }, dialogtest::kWindowWaitMs))
            return fail(QStringLiteral("no terminal after \"term\""));
          if (!QTest::qWaitFor([&] { return OnTop(term) && QApplication::activeWindow() == term; },
                               dialogtest::kWindowWaitMs))
            return fail(QStringLiteral("the terminal is not over the main window at the start"));
          QPushButton* port = ButtonOf(term, QStringLiteral("Порт"));
          if (port == nullptr) return fail(QStringLiteral("no \"Порт\" button"));
          // The dialog runs its own loop inside the click: it is answered
          // from a timer, with a click on "Подтвердить" once it is active.
          bool confirmed = false;
          QTimer answer;
          QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<TPortConfigForm*>(QApplication::activeModalWidget());
            if (confirmed || dialog == nullptr || QApplication::activeWindow() != dialog) return;
            if (QPushButton* ok = ButtonOf(dialog, QStringLiteral("Подтвердить"))) {
              TermDesktop->Click(MiddleOf(ok));
              confirmed = true;
            }
          });
          answer.start(20);
          TermDesktop->Click(MiddleOf(port));
          if (!QTest::qWaitFor([&] { return confirmed && QApplication::activeModalWidget() == nullptr; },
                               dialogtest::kWindowWaitMs))
            return fail(QStringLiteral("\"Порт\" and \"Подтвердить\" did not open and close \"Параметры связи\""));
          answer.stop();
          if (!QTest::qWaitFor([&] { return OnTop(term) && QApplication::activeWindow() == term; },
                               dialogtest::kWindowWaitMs))
            return fail(QStringLiteral("the terminal is not over the main window after \"Подтвердить\""));
          form->close();
        },
        10, {"term"});
    QCOMPARE(code, 0);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
  }
};

int main(int argc, char** argv) {
  // The desktop comes first: the application connects to its display.
  xdesktop::TXDesktop desktop;
  TermDesktop = &desktop;
  QApplication app(argc, argv);
  TerminalOverMainTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "terminal_over_main_test.moc"
