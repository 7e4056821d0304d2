// The terminal opened at start-up by "term" stands over the main window, as
// the user's clicks find it on the screen, and stays there after its "Порт"
// dialog: a window manager stacks a new window and the window a dialog goes
// back to as it likes, unless the terminal is the main window's own.
// The terminal, the radio explorer and the adapter test stay usable beside the
// main window's modal windows: a click brings them forward, and they take the
// user's clicks and keys.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTimer>
#include <QToolBar>
#include <QWindow>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <vector>

#include "app/ui/port_config_form.h"
#include "plant_program.h"
#include "scheme/ui/okv_config_form.h"
#include "scripts/ui/term_form.h"
#include "service/ui/ad_test_form.h"
#include "service/ui/ztk_explorer_form.h"
// Last: it brings Xlib's macros.
#include "x_script.h"

namespace {

using namespace xscript;

// Looks through the application's top-level widgets because the program itself creates the
// terminal from the "term" argument and the test is handed no pointer to it. It returns null while
// the terminal is missing or hidden, so callers ask again until it appears.
TTermForm* ShownTerminal() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* term = qobject_cast<TTermForm*>(w); term != nullptr && term->isVisible()) return term;
  return nullptr;
}

}  // namespace

// The slots below drive the whole program from inside the callback given to RunPlantProgram. They
// note what went wrong in a string, close the main window and assert after the program has ended.
// A QVERIFY inside the callback would return from the lambda alone, with the main window still
// open.
class TerminalOverMainTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls this once before the test functions, and none of them runs if it fails or skips.
  // They use Desktop without a check of their own.
  void initTestCase() { TD_REQUIRE_X_DESKTOP(Desktop); }

  // Checks the stacking twice with the same condition, once at the start and once after "Порт" has
  // been opened and confirmed with real clicks. The second check is the one that shows where the
  // window manager puts the terminal when its dialog goes away.
  void terminalStartedWithTermStaysOverTheMainWindow() {
    programtest::TRecordingUi ui;
    QString failure;
    const int code = programtest::RunPlantProgram(
        [&](TMainForm& Form) {
          TMainForm* form = &Form;
          // Keeps the reason and closes the main window so that the program can end. It returns
          // nothing, which lets "return fail(...)" report and leave the callback in one statement.
          const auto fail = [&](const QString& Why) {
            failure = Why;
            form->close();
          };
          TTermForm* term = nullptr;
          // The predicate assigns term as it polls, so a successful wait leaves the pointer set
          // for the rest of the callback.
          if (!QTest::qWaitFor([&] { return (term = ShownTerminal()) != nullptr; }, dialogtest::kWindowWaitMs))
            return fail(QStringLiteral("no terminal after \"term\""));
          // Both halves are needed: a window can be in front without being the active one, and it
          // can be active while another window covers it.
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
            // A tick does nothing until the dialog is both modal and active, and nothing again
            // once a click has gone through. When ClickInto reports false, confirmed stays false
            // and the next tick, 20 ms later, tries again.
            if (confirmed || dialog == nullptr || QApplication::activeWindow() != dialog) return;
            if (QPushButton* ok = ButtonOf(dialog, QStringLiteral("Подтвердить")))
              confirmed = Desktop->ClickInto(dialog->winId(), MiddleOf(ok));
          });
          answer.start(20);
          // Restarted just before the click, so that the log quoted in the last failure message
          // begins with "Порт" and not with the program's start.
          Desktop->RestartInputLog();
          if (!Desktop->ClickIntoSoon(term->winId(), MiddleOf(port)))
            return fail(QStringLiteral("\"Порт\" never took a click"));
          // No modal window is also the state before the dialog opens, and confirmed alone says no
          // more than that the click was sent. Together they mean that the dialog was opened,
          // answered and closed.
          if (!QTest::qWaitFor([&] { return confirmed && QApplication::activeModalWidget() == nullptr; },
                               dialogtest::kWindowWaitMs))
            return fail(QStringLiteral("\"Порт\" and \"Подтвердить\" did not open and close \"Параметры связи\""));
          answer.stop();
          // The message is built after the wait has run out, so it describes the state at that
          // moment. The five values go into a single arg() call, which fills the places in one
          // pass: a "%4" inside a window title is not mistaken for a place of the message.
          if (!QTest::qWaitFor([&] { return OnTop(term) && QApplication::activeWindow() == term; },
                               dialogtest::kWindowWaitMs))
            return fail(QStringLiteral("the terminal is not over the main window after \"Подтвердить\" (on top: %1; "
                                       "Qt's active window %2; %3; the main window 0x%4)\ninput since \"Порт\":\n%5")
                            .arg(OnTop(term) ? QStringLiteral("yes") : QStringLiteral("no"),
                                 QApplication::activeWindow() ? QApplication::activeWindow()->windowTitle()
                                                              : QStringLiteral("none"),
                                 Desktop->FocusState(term->winId()), QString::number(form->winId(), 16),
                                 Desktop->InputLogText()));
          form->close();
        },
        10, {"term"});
    QCOMPARE(code, 0);
    // Qt Test cuts a long message short: the input log goes out line by line.
    if (failure.contains(QLatin1Char('\n')))
      for (const QString& line : failure.split(QLatin1Char('\n'))) qWarning().noquote() << line;
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
  }

  // "Конфигуратор → Параметры связи" and "Схема → Параметры регистратора"
  // open over the main window, and the terminal's own "Порт": the terminal
  // stays in front of the main window, and beside the main window's modal
  // windows it takes a click into "Отправка" and the keys typed there.
  void terminalStaysUsableBesideModalWindows() {
    // A run starts and ends a program of its own. The checks after it return from the slot on
    // failure, so the first failing run stops the repetition and its number is in the message.
    for (int run = 1; run <= Runs(); ++run) {
      QString failure;
      const int code = programtest::RunPlantProgram(
          [&](TMainForm& Form) {
            TMainForm* form = &Form;
            // Null until the script's first step finds the terminal. The later steps use it
            // without a check and so depend on that order. They hold it by reference, so
            // script.Run() has to be called before this callback returns.
            TTermForm* term = nullptr;
            TScript script;
            script.Add(QStringLiteral("the terminal of \"term\" over the main window"), [&] {
              term = ShownTerminal();
              return term != nullptr && OnTop(term) && QApplication::activeWindow() == term;
            });
            script.Add(QStringLiteral("the terminal beside the main window"), [&] {
              PlaceBeside(term, form);
              return OnTop(term);
            });
            // Makes the check for a typing step. Text is copied into the inner lambda because the
            // argument is gone by the time the step runs. Comparing the end of the line ignores
            // whatever stood there before: "End A T" must leave "at", and the later "End Z" must
            // leave "atz", which also shows that the first letters were kept.
            const auto typedInto = [&](const QString& Text) {
              return [&, Text] { return term->ToSendEdit()->text().endsWith(Text); };
            };
            ChooseFromMenu(script, form, QStringLiteral("Конфигуратор"), QStringLiteral("Параметры связи"),
                           [] { return ModalShown<TPortConfigForm>() != nullptr; });
            // A function and not a pointer, since term is still null while the steps are being
            // added. The cast gives the lambda the plain QWidget* return type.
            const auto line = [&] { return static_cast<QWidget*>(term->ToSendEdit()); };
            ClickOn(script, QStringLiteral("the terminal beside \"Параметры связи\" clicked"), [&] { return term; });
            ClickAndType(script, QStringLiteral("the terminal beside \"Параметры связи\""), line, QStringLiteral("End A T"),
                         typedInto(QStringLiteral("at")));
            // The picture comes before reject(), while the dialog is still up. A later pass finds
            // no such dialog and just checks that no modal window is left, which the next menu
            // choice needs.
            script.Add(QStringLiteral("\"Параметры связи\" closed"), [] {
              if (auto* dialog = ModalShown<TPortConfigForm>()) {
                Picture(QStringLiteral("terminal-beside-port-settings"));
                dialog->reject();
              }
              return QApplication::activeModalWidget() == nullptr;
            });
            ChooseFromMenu(script, form, QStringLiteral("Схема"), QStringLiteral("Параметры регистратора"),
                           [] { return ModalShown<TOkvConfigForm>() != nullptr; });
            ClickOn(script, QStringLiteral("the terminal beside \"Параметры регистратора\" clicked"), [&] { return term; });
            ClickAndType(script, QStringLiteral("the terminal beside \"Параметры регистратора\""), line,
                         QStringLiteral("End Z"), typedInto(QStringLiteral("atz")));
            script.Add(QStringLiteral("\"Параметры регистратора\" closed"), [] {
              if (auto* dialog = ModalShown<TOkvConfigForm>()) {
                Picture(QStringLiteral("terminal-beside-controller-parameters"));
                dialog->reject();
              }
              return QApplication::activeModalWidget() == nullptr;
            });
            // The counter is shared because a lambda that is not mutable cannot change its own
            // copy. It starts at 0, so the first pass with a reachable button gives -1 and clicks.
            // A click that was sent sets it to 10; the next nine passes count down to 1, and the
            // tenth reaches 0 and clicks again. A click that was not sent leaves it below zero, so
            // the next pass tries at once.
            script.Add(QStringLiteral("the terminal's \"Порт\" pressed"), [&, pause = std::make_shared<int>(0)] {
              if (ModalShown<TPortConfigForm>() != nullptr) return true;
              // Pressed again only when a press some tenths of a second ago opened nothing.
              if (QPushButton* port = ButtonOf(term, QStringLiteral("Порт"));
                  port != nullptr && Reachable(port) && --*pause <= 0) {
                if (Desktop->Click(MiddleOf(port))) *pause = 10;
              }
              return false;
            });
            // Where the dialog leaves the terminal in view, the terminal is in
            // front of the main window.
            script.Add(QStringLiteral("the terminal over the main window beside its own \"Порт\""), [&] {
              // Used without a null check because the step before ends only when this dialog is
              // shown.
              const QRect dialog = ModalShown<TPortConfigForm>()->frameGeometry();
              // The points tried lie 12 pixels inside the terminal's corners, away from its very
              // edge.
              const QRect inside = term->rect().adjusted(12, 12, -12, -12);
              for (const QPoint corner : {inside.topLeft(), inside.topRight(), inside.bottomLeft(), inside.bottomRight()}) {
                const QPoint at = term->mapToGlobal(corner);
                // A corner under the dialog or outside the main window says nothing about which of
                // the two windows is in front, so it is passed over. At the others the widget
                // found on the screen must belong to the terminal.
                if (dialog.contains(at) || !form->frameGeometry().contains(at)) continue;
                QWidget* found = QApplication::widgetAt(at);
                if (found == nullptr || found->window() != term) return false;
              }
              return true;
            });
            script.Add(QStringLiteral("the terminal's \"Порт\" closed"), [] {
              if (auto* dialog = ModalShown<TPortConfigForm>()) {
                Picture(QStringLiteral("terminal-beside-its-port-dialog"));
                dialog->reject();
              }
              return QApplication::activeModalWidget() == nullptr;
            });
            // An empty string means that the script went through. The main window is closed below
            // in either case, or RunPlantProgram would not come back.
            const QString failed = script.Run();
            if (!failed.isEmpty()) failure = QStringLiteral("run %1: %2").arg(run).arg(failed);
            form->close();
          },
          10, {"term"});
      QCOMPARE(code, 0);
      QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
  }

  // With "Параметры связи" open, the main window's close box and its "Выход"
  // cannot end the program: the user is told to close that window first,
  // and the program goes on.
  void closeBoxAndExitBesideAModalWindowSayWhy() {
    programtest::TRecordingUi ui;
    QString failure;
    const int code = programtest::RunPlantProgram(
        [&](TMainForm& Form) {
          TMainForm* form = &Form;
          const std::string said =
              "Выход: Сначала закройте окно «Параметры связи»: пока оно открыто, программа не может завершиться.";
          // Counts the entries equal to the whole text, window title included. The list keeps the
          // first message, so the close box must bring the count to 1 and "Выход" to 2. A message
          // shown twice for one click would miss the exact count.
          const auto told = [&ui, said] {
            return static_cast<int>(std::count(ui.Shown.begin(), ui.Shown.end(), said));
          };
          TScript script;
          script.Add(QStringLiteral("the main window active"), [&] { return QApplication::activeWindow() == form; });
          ChooseFromMenu(script, form, QStringLiteral("Конфигуратор"), QStringLiteral("Параметры связи"),
                         [] { return ModalShown<TPortConfigForm>() != nullptr; });
          script.Add(QStringLiteral("the close box told"), [&, clicked = std::make_shared<bool>(false)] {
            // Clicks until one click is sent and then just waits, since a second click could add a
            // second message. The height is halfway between the top of the frame and the top of
            // the contents: with 100 and 130 it is 115, the middle of the title bar.
            if (!*clicked) {
              // The window manager's close box, right on the title bar.
              const QRect frame = form->frameGeometry();
              *clicked = Desktop->ClickInto(form->winId(),
                                            QPoint(frame.right() - 10, (frame.top() + form->geometry().top()) / 2));
            }
            return *clicked && told() == 1;
          });
          script.Add(QStringLiteral("\"Выход\" told"), [&, clicked = std::make_shared<bool>(false)] {
            if (!*clicked) {
              QWidget* exit = form->findChild<QToolBar*>(QStringLiteral("ToolBar1"))
                                  ->widgetForAction(form->Action(QStringLiteral("ExitAction")));
              *clicked = Desktop->ClickInto(form->winId(), MiddleOf(exit));
            }
            return *clicked && told() == 2;
          });
          // The dialog must still be open here, as proof that neither attempt closed anything. It
          // is then rejected, because the main window's close() after the script would otherwise
          // be refused with the same message.
          script.Add(QStringLiteral("the program goes on"), [&] {
            if (!form->isVisible() || ModalShown<TPortConfigForm>() == nullptr) return false;
            ModalShown<TPortConfigForm>()->reject();
            return true;
          });
          const QString failed = script.Run();
          if (!failed.isEmpty()) failure = failed;
          form->close();
        },
        10);
    QCOMPARE(code, 0);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
  }

  // The radio explorer and the adapter test, each beside the main window,
  // stay in front of "Параметры связи" and take the user's click and keys.
  void explorerAndAdapterTestStayUsableBesideAModalWindow() {
    for (int run = 1; run <= Runs(); ++run) {
      QString failure;
      const int code = programtest::RunPlantProgram(
          [&](TMainForm& Form) {
            TMainForm* form = &Form;
            TScript script;
            // One row for a tool window: the key that opens it, how to find it, the control to
            // click, the keys to type and the check of their effect. The window and its control
            // are given as functions because neither exists when the table is built.
            struct TTool {
              QString Key;
              std::function<QWidget*()> Window;
              std::function<QWidget*(QWidget*)> Control;
              QString Keys;
              std::function<bool(QWidget*)> Typed;
            };
            // Both finders look at the active window alone, so they give null until the tool's
            // window has come up and become active. The static_casts in the table rely on the type
            // having been checked here.
            const auto explorer = [] { return qobject_cast<TZTKExplorerForm*>(QApplication::activeWindow()); };
            const auto adTest = [] { return qobject_cast<TAdTestForm*>(QApplication::activeWindow()); };
            // The explorer's check relies on the field showing 3 at first: "End" puts the cursor
            // behind it and the 7 makes "37".
            const std::vector<TTool> tools = {
                {QStringLiteral("Ctrl+Alt+Z"), explorer,
                 [](QWidget* w) { return static_cast<QWidget*>(static_cast<TZTKExplorerForm*>(w)->MaximumSE); },
                 QStringLiteral("End 7"),
                 [](QWidget* w) { return static_cast<TZTKExplorerForm*>(w)->MaximumSE->text() == QStringLiteral("37"); }},
                // The click ticks the box, the space bar unticks it.
                {QStringLiteral("Ctrl+Alt+A"), adTest,
                 [](QWidget* w) { return static_cast<QWidget*>(static_cast<TAdTestForm*>(w)->TestCfgCheckBox); },
                 QStringLiteral("space"), [](QWidget* w) { return !static_cast<TAdTestForm*>(w)->TestCfgCheckBox->isChecked(); }},
            };
            for (const TTool& tool : tools) {
              // The steps outlive this pass of the loop, so they share the slot through copies of
              // the pointer. The first step fills it and the others read it. The QPointer inside
              // turns null if the window is deleted.
              auto window = std::make_shared<QPointer<QWidget>>();
              script.Add(tool.Key + QStringLiteral(" opens its window"), [=, pressed = std::make_shared<bool>(false)] {
                // The key is sent once, and not before the main window is active, since it is the
                // main window's shortcut.
                if (!*pressed && QApplication::activeWindow() == form) *pressed = Desktop->Keys(tool.Key);
                *window = tool.Window();
                return !window->isNull() && OnTop(*window);
              });
              script.Add(tool.Key + QStringLiteral(": its window beside the main window"), [=] {
                PlaceBeside(*window, form);
                return OnTop(*window);
              });
              ChooseFromMenu(script, form, QStringLiteral("Конфигуратор"), QStringLiteral("Параметры связи"),
                             [] { return ModalShown<TPortConfigForm>() != nullptr; });
              ClickOn(script, tool.Key + QStringLiteral(": its window beside \"Параметры связи\" clicked"),
                      [=] { return window->data(); });
              ClickAndType(script, tool.Key + QStringLiteral(": its window beside \"Параметры связи\""),
                           [=] { return tool.Control(*window); }, tool.Keys, [=] { return tool.Typed(*window); });
              script.Add(tool.Key + QStringLiteral(": \"Параметры связи\" and its window closed"), [=] {
                if (auto* dialog = ModalShown<TPortConfigForm>()) {
                  Picture(QString::fromLatin1((*window)->metaObject()->className()) +
                          QStringLiteral("-beside-port-settings"));
                  dialog->reject();
                }
                if (QApplication::activeModalWidget() != nullptr) return false;
                (*window)->close();
                // The main window must be active again before the step ends, because the next
                // tool's key is not sent until it is.
                return !(*window)->isVisible() && QApplication::activeWindow() == form;
              });
            }
            const QString failed = script.Run();
            if (!failed.isEmpty()) failure = QStringLiteral("run %1: %2").arg(run).arg(failed);
            form->close();
          },
          10);
      QCOMPARE(code, 0);
      QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
  }
};

TD_X_DESKTOP_MAIN(TerminalOverMainTest, xscript::Desktop)

#include "terminal_over_main_test.moc"
