// "Чтение из регистратора" started as a user starts it (the toolbar, the
// "Схема" menu, Ctrl+R), and then the main window's keys, with real pointer
// and key events on an X server with a window manager. The keys of commands in
// no menu (the terminal, the coprocessor window) have no other way to be
// reached, so a key that opens nothing after a read leaves them out of reach.
// The read is a short one, well under a second: the window manager's answer to
// the progress window's activation then comes when the window has hidden
// already, which a long read never shows, nor offscreen runs without a window
// system.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QWindow>
#include <QtTest>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/dump_form.h"
#include "plant_program.h"
#include "scheme/ui/adapter_value_form.h"
#include "scheme/ui/scheme_form.h"
#include "scripts/ui/term_form.h"
#include "service/ui/avr_writing_form.h"
#include "service/ui/reg_state_form.h"
#include "service/ui/update_form.h"
#include "service/ui/ztk_explorer_form.h"
// Last: it brings Xlib's macros.
#include "app/ui/x_desktop.h"

namespace {

xdesktop::TXDesktop* Desktop = nullptr;

// A controller of 10 adapters over a loopback socket: the whole read takes
// some tenths of a second.
constexpr int kShortReadAdapters = 10;

QPoint CentreOf(const QWidget* Widget, const QRect& Part) { return Widget->mapToGlobal(Part.center()); }

// Starts the read the way named: its toolbar button, its item in the "Схема"
// menu, or its key. Each goes once the window it is meant for can take it.
bool StartRead(TMainForm& Form, const QString& How) {
  QAction* read = Form.Action(QStringLiteral("ReadAction"));
  if (How == QLatin1String("Ctrl+R")) return Desktop->KeysSoon(How);
  if (How == QLatin1String("toolbar")) {
    auto* bar = Form.findChild<QToolBar*>(QStringLiteral("ToolBar1"));
    QWidget* button = bar ? bar->widgetForAction(read) : nullptr;
    return button != nullptr && Desktop->ClickIntoSoon(Form.winId(), CentreOf(button, button->rect()));
  }
  QMenu* scheme = nullptr;
  for (QAction* title : Form.menuBar()->actions())
    if (title->text().remove(QLatin1Char('&')) == QStringLiteral("Схема")) scheme = title->menu();
  if (scheme == nullptr) return false;
  if (!Desktop->ClickIntoSoon(Form.winId(), CentreOf(Form.menuBar(), Form.menuBar()->actionGeometry(scheme->menuAction()))))
    return false;
  if (!QTest::qWaitFor([&] { return scheme->isVisible(); }, dialogtest::kWindowWaitMs)) return false;
  if (!QTest::qWaitForWindowExposed(scheme, dialogtest::kWindowWaitMs)) return false;
  return Desktop->ClickIntoSoon(scheme->winId(), CentreOf(scheme, scheme->actionGeometry(read)));
}

QString ClassOf(const QWidget* Window) {
  return Window ? QString::fromLatin1(Window->metaObject()->className()) : QStringLiteral("no window");
}

// The window Qt routes the keys to (it may differ from its active window:
// a hidden one, or one standing over it), with its native id and whether it shows.
QString FocusWindowOf() {
  const QWindow* focus = QGuiApplication::focusWindow();
  if (focus == nullptr) return QStringLiteral("none");
  return QStringLiteral("%1 0x%2%3")
      .arg(focus->objectName())
      .arg(focus->winId(), 0, 16)
      .arg(focus->isVisible() ? QString() : QStringLiteral(" (hidden)"));
}

// Whether the key's window has come up and taken activation, as a user sees
// it before closing it again; it is then closed (a modal one runs a loop of
// its own). A window closed before the window manager's answer to its showing
// would test the window manager's speed instead of the program.
template <class T>
std::function<bool()> ActiveWindowOpened() {
  return [] {
    auto* window = qobject_cast<T*>(QApplication::activeWindow());
    if (window == nullptr || !window->isVisible()) return false;
    if (auto* dialog = qobject_cast<QDialog*>(window))
      dialog->reject();
    else
      window->close();
    return true;
  };
}

// One key after a read, and how to tell that it did its work.
struct TKeyTrial {
  QString Keys;
  std::function<bool()> Done;
};

}  // namespace

class KeysAfterRealReadTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { TD_REQUIRE_X_DESKTOP(Desktop); }

  // Each key is tried after a read of its own, the reads started in turn from
  // the toolbar, the menu and the key. The main window must be Qt's active
  // window when the key goes, and the key must do its work.
  void keysWorkAfterEveryShortRead() {
    programtest::TRecordingUi ui;
    QStringList failures;
    int trials = 0;
    const int code = programtest::RunPlantProgram(
        [&](TMainForm& Form) {
          TMainForm* form = &Form;
          int reads = 0;
          // Connected after the main window's own handler: it counts reads that are over.
          QObject::connect(form->Action(QStringLiteral("ReadAction")), &QAction::triggered, form, [&] { ++reads; });
          int rowBefore = -1;
          const std::vector<TKeyTrial> keys = {
              {QStringLiteral("Ctrl+Y"), ActiveWindowOpened<TDumpForm>()},
              {QStringLiteral("Ctrl+H"), [&ui, shown = programtest::MessageShown("Список горячих клавиш")] { return shown(ui); }},
              {QStringLiteral("Ctrl+Alt+S"), ActiveWindowOpened<TRegStateForm>()},
              {QStringLiteral("Ctrl+Alt+Z"), ActiveWindowOpened<TZTKExplorerForm>()},
              {QStringLiteral("Ctrl+Alt+U"), ActiveWindowOpened<TUpdateForm>()},
              {QStringLiteral("Ctrl+Alt+C"), ActiveWindowOpened<TAdapterValueForm>()},
              {QStringLiteral("Ctrl+A"), ActiveWindowOpened<TSchemeForm>()},
              {QStringLiteral("Ctrl+Alt+J"), ActiveWindowOpened<TTermForm>()},
              {QStringLiteral("Ctrl+Alt+V"), ActiveWindowOpened<TAVRWritingForm>()},
              {QStringLiteral("Ctrl+R"), [&, before = std::make_shared<int>(-1)] {
                 if (*before < 0) *before = reads;
                 return reads > *before;
               }},
              {QStringLiteral("Down"), [&] { return form->AdListView()->currentIndex().row() != rowBefore; }},
          };
          const QStringList starts = {QStringLiteral("toolbar"), QStringLiteral("menu"), QStringLiteral("Ctrl+R")};
          for (size_t i = 0; i < keys.size(); ++i) {
            const TKeyTrial& key = keys[i];
            const QString start = starts[static_cast<qsizetype>(i) % starts.size()];
            const QString trial = QStringLiteral("%1 after a read by %2: ").arg(key.Keys, start);
            ++trials;
            // From the closing of the last key's window on.
            Desktop->RestartInputLog();
            // Qt's own active window: a window standing over the main one
            // (the terminal) makes the main window's handle count as active too.
            if (!QTest::qWaitFor([&] { return QApplication::activeWindow() == form; }, dialogtest::kWindowWaitMs)) {
              failures << trial + QStringLiteral("the main window was not active before the read");
              break;
            }
            const int readsBefore = reads;
            if (!StartRead(*form, start)) {
              failures << trial + QStringLiteral("no read command to start");
              break;
            }
            // The read runs inside the click or the key; it is over when the
            // handler has returned and the progress window has gone.
            const bool read = QTest::qWaitFor(
                [&] { return reads > readsBefore && OkvProgressForm != nullptr && !OkvProgressForm->isVisible(); },
                dialogtest::kWindowWaitMs);
            if (!read || form->Okv33042LKX().Eprom()->Adapters.size() != kShortReadAdapters) {
              failures << trial + QStringLiteral("the read did not end with the controller's rows (active: ") +
                              ClassOf(QApplication::activeWindow()) + QLatin1Char(')');
              break;
            }
            // The user sees the rows and presses the key; the window manager
            // may still be answering, so Qt's active window is waited for.
            static_cast<void>(QTest::qWaitFor([&] { return QApplication::activeWindow() == form; },
                                              dialogtest::kWindowWaitMs));
            QWidget* active = QApplication::activeWindow();
            const QString activeWhen = Desktop->FocusState(form->winId());
            rowBefore = form->AdListView()->currentIndex().row();
            static_cast<void>(key.Done());  // the second read's counter starts here
            QString stateWhen;
            if (!QTest::qWaitFor([&] {
                  stateWhen = xdesktop::TInputLog::State(key.Keys);
                  return Desktop->Keys(key.Keys);
                }, dialogtest::kWindowWaitMs)) {
              failures << trial + QStringLiteral("the focus never settled: ") + Desktop->FocusState(form->winId());
              break;
            }
            const QString sent = Desktop->FocusState(form->winId());
            // Looked for from a timer: a modal window opened by the key runs
            // its own loop until it is found and closed.
            bool done = false;
            QTimer look;
            QObject::connect(&look, &QTimer::timeout, [&] { done = done || key.Done(); });
            look.start(20);
            static_cast<void>(QTest::qWaitFor([&] { return done; }, dialogtest::kWindowWaitMs));
            look.stop();
            if (active != form)
              failures << trial + QStringLiteral("the active window was ") + ClassOf(active) +
                              QStringLiteral(", not the main window (%1; Qt's focus window %2)")
                                  .arg(activeWhen, FocusWindowOf()) +
                              QStringLiteral("\nnow: ") + xdesktop::TInputLog::State(key.Keys) +
                              QStringLiteral("\ninput since the last key's window closed:\n") + Desktop->InputLogText();
            if (!done)
              failures << trial + QStringLiteral("the key did nothing (sent when %1; now %2, Qt's active window: %3, "
                                                 "Qt's focus window %4, focus widget %5)")
                                      .arg(sent, Desktop->FocusState(form->winId()), ClassOf(QApplication::activeWindow()),
                                           FocusWindowOf(), ClassOf(QApplication::focusWidget())) +
                          QStringLiteral("\nwhen sent: ") + stateWhen + QStringLiteral("\nnow: ") +
                          xdesktop::TInputLog::State(key.Keys) + QStringLiteral("\ninput since the last key's window closed:\n") +
                          Desktop->InputLogText();
            if (!failures.isEmpty()) break;
          }
          form->close();
        },
        kShortReadAdapters);
    QCOMPARE(code, 0);
    // Qt Test cuts a long message short: the logs go out line by line first.
    for (const QString& failure : failures)
      for (const QString& line : failure.split(QLatin1Char('\n'))) qWarning().noquote() << line;
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
    QCOMPARE(trials, 11);
  }
};

TD_X_DESKTOP_MAIN(KeysAfterRealReadTest, Desktop)

#include "keys_after_real_read_test.moc"
