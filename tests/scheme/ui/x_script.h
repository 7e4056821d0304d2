#pragma once
// A user's hand on the whole program, on a desktop of the test's own (see
// app/ui/x_desktop.h): steps run one after the other from a timer, so that
// they go on inside the loop of a modal window a click opened; clicks and keys
// go through the X server, and what is in front is what the server's stacking
// shows the pointer. A test sets Desktop before it runs a script.
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "app/ui/dialog_test_support.h"
#include "app/ui/main_form.h"
#include "controller/ui/okv_progress_form.h"
#include "controller/ui/qt_user_interface.h"
#include "plant_program.h"
// Last: it brings Xlib's macros.
#include "app/ui/x_desktop.h"

namespace xscript {

inline xdesktop::TXDesktop* Desktop = nullptr;

inline QPoint MiddleOf(const QWidget* Widget) { return Widget->mapToGlobal(Widget->rect().center()); }

// The window the pointer finds at the middle of Window: the server's own
// stacking, not Qt's idea of it.
inline bool OnTop(QWidget* Window) {
  QWidget* found = QApplication::widgetAt(MiddleOf(Window));
  return found != nullptr && found->window() == Window;
}

// Points spread over Window's inside, away from its edges.
inline std::vector<QPoint> PointsOf(const QWidget* Window) {
  const QRect inside = Window->rect().adjusted(10, 10, -10, -10);
  std::vector<QPoint> points;
  for (int i = 0; i <= 4; ++i)
    for (int j = 0; j <= 4; ++j)
      points.push_back(Window->mapToGlobal(
          QPoint(inside.left() + inside.width() * i / 4, inside.top() + inside.height() * j / 4)));
  return points;
}

// The window the pointer finds at At, by its caption (empty: none of the program's).
inline QString WindowAt(const QPoint& At) {
  QWidget* found = QApplication::widgetAt(At);
  return found == nullptr ? QString() : found->window()->windowTitle();
}

// Empty when Window is in front wherever it lies on the screen, else what
// covers it where.
inline QString InFront(QWidget* Window) {
  if (Window == nullptr || !Window->isVisible()) return QStringLiteral("not shown");
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  for (const QPoint& at : PointsOf(Window)) {
    if (!screen.contains(at)) continue;
    QWidget* found = QApplication::widgetAt(at);
    if (found == nullptr || found->window() != Window)
      return QStringLiteral("covered at (%1, %2) by «%3»").arg(at.x()).arg(at.y()).arg(WindowAt(at));
  }
  return {};
}

// A point of Window where a click only brings the window forward: its title
// bar where no other window covers it, else a part of its inside that takes
// no focus and does nothing when clicked (a label, a frame, the window's own
// face). None: a null point.
inline QPoint ClickPointOf(QWidget* Window) {
  // The frame as the server has it: Qt may learn of the window manager's
  // frame late, and until then takes the window for one without a title bar.
  const QRect frame = Desktop->FrameRect(Window->winId());
  const int inside = Desktop->RootPosition(Window->winId()).y();
  // Along the title bar, clear of the icon at its left and the buttons at its right.
  if (inside - frame.top() > 8)
    for (int x = frame.left() + 40; x < frame.right() - 100; x += 20)
      if (const QPoint title(x, (frame.top() + inside) / 2); Desktop->FrameOnTopAt(Window->winId(), title))
        return title;
  for (const QPoint& at : PointsOf(Window)) {
    QWidget* found = QApplication::widgetAt(at);
    if (found == nullptr || found->window() != Window || found->focusPolicy() != Qt::NoFocus) continue;
    if (qobject_cast<QLabel*>(found) != nullptr ? found->cursor().shape() == Qt::ArrowCursor
                                                : found->metaObject() == &QWidget::staticMetaObject ||
                                                      qobject_cast<QGroupBox*>(found) != nullptr)
      return at;
  }
  return {};
}

// Found by its caption: Xlib's macros take some of the windows' member names.
inline QPushButton* ButtonOf(QWidget* Window, const QString& Caption) {
  for (auto* button : Window->findChildren<QPushButton*>())
    if (button->text() == Caption && button->isVisible()) return button;
  return nullptr;
}

// Runs of a fresh program each, a new chance for the window manager's
// answers to come in another order: a few here (a run takes some seconds),
// as many as TD_X_RUNS says when a person looks for a rare order.
inline int Runs() {
  bool given = false;
  const int runs = qEnvironmentVariableIntValue("TD_X_RUNS", &given);
  return given && runs > 0 ? runs : 3;
}

// What the pointer finds at the middle of Control is Control (or a part of
// it): it is in front there and takes the click.
inline bool Reachable(QWidget* Control) {
  QWidget* found = Control != nullptr && Control->isVisible() ? QApplication::widgetAt(MiddleOf(Control)) : nullptr;
  return found != nullptr && (found == Control || Control->isAncestorOf(found));
}

// Window takes the keys sent now: Qt's active window, the one the window
// manager holds active and the server's focus. Right after a question closes
// the window manager may not yet have given it back its focus, however long
// Qt has had it as the modal window in front.
inline bool TakesKeys(QWidget* Window) {
  return Window != nullptr && Window->isVisible() && QApplication::activeWindow() == Window &&
         Desktop->TakesKeys(Window->winId());
}

// What the program and the server say of the input focus: told when keys
// did not do their work.
inline QString KeysWent() {
  const QWidget* active = QApplication::activeWindow();
  return QStringLiteral("Qt's active window «%1»; %2")
      .arg(active != nullptr ? active->windowTitle() : QString(),
           Desktop->FocusState(active != nullptr ? active->winId() : 0));
}

// A window shown and exposed, of the class asked for: the modal one in front
// of the program's modal windows, else any.
template <class T>
T* Shown() {
  const auto ready = [](QWidget* w) {
    return w != nullptr && w->isVisible() && w->windowHandle() != nullptr && w->windowHandle()->isExposed();
  };
  if (auto* modal = qobject_cast<T*>(QApplication::activeModalWidget()); ready(modal)) return modal;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* window = qobject_cast<T*>(w); ready(window)) return window;
  return nullptr;
}

// The modal window in front, shown and exposed, of the class asked for.
template <class T>
T* ModalShown() {
  auto* window = qobject_cast<T*>(QApplication::activeModalWidget());
  return window != nullptr && window->isVisible() && window->windowHandle() != nullptr &&
                 window->windowHandle()->isExposed()
             ? window
             : nullptr;
}

// A picture of the whole screen for a person to look at, when asked for.
inline void Picture(const QString& Name) {
  if (!qEnvironmentVariableIsSet("TD_SCREENSHOTS")) return;
  QDir().mkpath(qEnvironmentVariable("TD_SCREENSHOTS"));
  QGuiApplication::primaryScreen()->grabWindow(0).save(qEnvironmentVariable("TD_SCREENSHOTS") + QLatin1Char('/') + Name +
                                                       QStringLiteral(".png"));
}

// The modal windows left open end, so that the program can.
inline void CloseModalWindows() {
  while (QWidget* modal = QApplication::activeModalWidget()) {
    if (auto* dialog = qobject_cast<QDialog*>(modal))
      dialog->reject();
    else
      modal->close();
    if (QApplication::activeModalWidget() == modal) break;
  }
}

// Steps done one after the other from a timer, so that they go on inside the
// loop of a modal window a click opened. A step returns true once done; one
// that is not done in kWindowWaitMs fails the script. The modal windows left
// open at the end are closed.
class TScript {
 public:
  struct TStep {
    QString What;
    std::function<bool()> Done;
  };
  void Add(const QString& What, std::function<bool()> Done) { steps_.push_back({What, std::move(Done)}); }
  // The failed step's name, empty when every step was done. A step that
  // finds a fault says so in Failure and returns true; one that is not done
  // yet may say why in Why, told if it never is.
  QString Run() {
    QElapsedTimer since;
    size_t at = 0;
    QString failed;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
      // Done or failed: the modal windows still open end, so that the loops
      // they run inside this one return.
      if (at >= steps_.size() || !failed.isEmpty()) return CloseModalWindows();
      if (steps_[at].Done()) {
        if (qEnvironmentVariableIsSet("TD_X_TRACE")) qInfo().noquote() << "done:" << steps_[at].What;
        if (!Failure.isEmpty()) failed = steps_[at].What + QStringLiteral(": ") + Failure;
        ++at;
        Why.clear();
        since.restart();
      } else if (since.elapsed() > dialogtest::kWindowWaitMs) {
        failed = Why.isEmpty() ? steps_[at].What : steps_[at].What + QStringLiteral(": ") + Why;
      }
      if (!failed.isEmpty()) Picture(QStringLiteral("failed"));
    });
    since.start();
    timer.start(20);
    static_cast<void>(QTest::qWaitFor([&] { return at >= steps_.size() || !failed.isEmpty(); }, 600000));
    return failed;
  }
  QString Failure;
  QString Why;

 private:
  std::vector<TStep> steps_;
};

// The windows shown before a step acted.
using TShownWindows = std::vector<QPointer<QWidget>>;
inline TShownWindows ShownWindows() {
  TShownWindows shown;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->isVisible()) shown.emplace_back(top);
  return shown;
}

// A modal window that a step opened is up once it takes the keys, as a user
// acts on a window once it is there. Qt has it shown at once, while a busy
// window manager maps and focuses it, and the program then asks for its
// activation, long after: a click into another window meanwhile has its
// focus taken back by the window that came up.
inline bool OpenedWindowUp(TScript& Script, const TShownWindows& Before) {
  QWidget* modal = QApplication::activeModalWidget();
  if (modal == nullptr || std::find(Before.begin(), Before.end(), modal) != Before.end() || TakesKeys(modal))
    return true;
  Script.Why = QStringLiteral("«%1» opened, not yet taking the keys: %2").arg(modal->windowTitle(), KeysWent());
  return false;
}

// Keys pressed once the step What comes, done when Done says so.
inline void Press(TScript& Script, const QString& What, const QString& Keys, std::function<bool()> Done) {
  Script.Add(What, [&Script, Keys, Done = std::move(Done), sent = std::make_shared<QString>(),
                    shown = std::make_shared<TShownWindows>(), done = std::make_shared<bool>(false)] {
    if (*done) return OpenedWindowUp(Script, *shown);
    if (sent->isEmpty()) *shown = ShownWindows();
    if (sent->isEmpty() && Desktop->Keys(Keys)) *sent = KeysWent();
    if (sent->isEmpty()) {
      Script.Why = QStringLiteral("the focus never settled: ") + KeysWent();
      return false;
    }
    Script.Why = QStringLiteral("sent when ") + *sent + QStringLiteral("; now ") + KeysWent();
    *done = Done();
    return *done && OpenedWindowUp(Script, *shown);
  });
}

// Where each shown window of the program stands, as Qt has it and as the
// server has it: told when a window could not be clicked, to tell a window
// the window manager placed elsewhere from one the program asked elsewhere.
inline QString Placements() {
  const auto rect = [](const QRect& R) {
    return QStringLiteral("%1,%2 %3x%4").arg(R.x()).arg(R.y()).arg(R.width()).arg(R.height());
  };
  QString told;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (!top->isVisible() || !top->testAttribute(Qt::WA_WState_Created)) continue;
    const QPoint inside = Desktop->RootPosition(top->winId());
    told += QStringLiteral("; «%1» 0x%2: Qt's frame %3, inside at %4,%5; the server's frame %6, inside at %7,%8; asked %9; state %10")
                .arg(top->windowTitle())
                .arg(top->winId(), 0, 16)
                .arg(rect(top->frameGeometry()))
                .arg(top->geometry().x())
                .arg(top->geometry().y())
                .arg(rect(Desktop->FrameRect(top->winId())))
                .arg(inside.x())
                .arg(inside.y())
                .arg(Desktop->AskedPlace(top->winId()))
                .arg(Desktop->AtomNames(top->winId(), "_NET_WM_STATE").join(QLatin1Char(' ')));
  }
  return told;
}

// A click on the first point of Window() that the pointer finds on it, then
// Window is the active window.
inline void ClickOn(TScript& Script, const QString& What, std::function<QWidget*()> Window) {
  Script.Add(What, [&Script, Window = std::move(Window), pause = std::make_shared<int>(0)] {
    QWidget* w = Window();
    if (w == nullptr) return false;
    if (QApplication::activeWindow() == w) return true;
    // Clicked again only when a click some tenths of a second ago did not do it.
    if (--*pause > 0) return false;
    const QPoint at = ClickPointOf(w);
    if (!at.isNull() && Desktop->ClickInto(w->winId(), at)) *pause = 10;
    // Told if the window never becomes active.
    const QWidget* active = QApplication::activeWindow();
    const QRect frame = Desktop->FrameRect(w->winId());
    Script.Why = (at.isNull() ? QStringLiteral("no point of it to click (%1)").arg(InFront(w))
                              : QStringLiteral("clicked at (%1, %2)").arg(at.x()).arg(at.y())) +
                 QStringLiteral(", the frame at %1,%2 %3x%4; placed as the server has it: %5; Qt's active window: «%6»; %7")
                     .arg(frame.x())
                     .arg(frame.y())
                     .arg(frame.width())
                     .arg(frame.height())
                     .arg(Desktop->PlaceSettled(w) ? QStringLiteral("yes") : QStringLiteral("no"))
                     .arg(active != nullptr ? active->windowTitle() : QString())
                     .arg(Desktop->FocusState(w->winId()));
    Script.Why += Placements();
    return false;
  });
}

// Menu → Item of the main window's menu bar, chosen with the pointer until
// Opened says its window is up: the menu is clicked open, then the item. A
// click that a window manager's late answer spoils (the menu closes again, or
// stays open) is made again, some tenths of a second later.
inline void ChooseFromMenu(TScript& Script, TMainForm* Form, const QString& Menu, const QString& Item,
                           const std::function<bool()>& Opened) {
  struct TChoice {
    QMenu* Menu = nullptr;
    QAction* Item = nullptr;
    int Pause = 0;  // timer ticks before the next click
    bool Started = false;
    TShownWindows Shown;  // before the first click
    bool Opened = false;
  };
  auto c = std::make_shared<TChoice>();
  Script.Add(Menu + QStringLiteral(" → ") + Item, [=, &Script] {
    if (!c->Started) {
      c->Started = true;
      c->Shown = ShownWindows();
    }
    if (c->Opened || (c->Opened = Opened())) return OpenedWindowUp(Script, c->Shown);
    if (c->Menu == nullptr)
      for (QAction* title : Form->menuBar()->actions())
        if (title->text().remove(QLatin1Char('&')) == Menu) c->Menu = title->menu();
    if (c->Menu == nullptr) return false;
    for (QAction* a : c->Menu->actions())
      if (a->text().remove(QLatin1Char('&')) == Item) c->Item = a;
    if (c->Item == nullptr || --c->Pause > 0) return false;
    const QPoint title = Form->menuBar()->mapToGlobal(Form->menuBar()->actionGeometry(c->Menu->menuAction()).center());
    bool clicked = false;
    if (!c->Menu->isVisible())
      clicked = Desktop->ClickInto(Form->winId(), title);
    else if (c->Menu->windowHandle() != nullptr && c->Menu->windowHandle()->isExposed())
      clicked = Desktop->ClickInto(c->Menu->winId(), c->Menu->mapToGlobal(c->Menu->actionGeometry(c->Item).center()));
    if (clicked) c->Pause = 10;
    // Told if the window never comes.
    Script.Why = QStringLiteral("the menu %1; at its title «%2»; %3")
                     .arg(c->Menu->isVisible() ? QStringLiteral("open") : QStringLiteral("closed"), WindowAt(title),
                          KeysWent());
    return false;
  });
}

// Control's window (Window() when the step runs), in front of the modal
// window open and of the main window, takes one click on Control and then
// Keys: Typed says whether they did their work.
inline void ClickAndType(TScript& Script, const QString& Where, const std::function<QWidget*()>& Control,
                         const QString& Keys, const std::function<bool()>& Typed) {
  Script.Add(Where + QStringLiteral(": in front"), [=] { return Reachable(Control()); });
  Script.Add(Where + QStringLiteral(": takes the click"), [=, clicked = std::make_shared<bool>(false)] {
    if (!*clicked) *clicked = Desktop->ClickInto(Control()->window()->winId(), MiddleOf(Control()));
    return *clicked && QApplication::focusWidget() == Control() && QApplication::activeWindow() == Control()->window();
  });
  Press(Script, Where + QStringLiteral(": takes the keys"), Keys, Typed);
}

// Window beside the main window: over its right part, as a user moves it
// there to see both.
inline void PlaceBeside(QWidget* Window, TMainForm* Form) {
  const QRect main = Form->frameGeometry();
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  const int x = std::min(main.right() - Window->frameGeometry().width() / 2, screen.right() - Window->frameGeometry().width());
  Window->move(std::max(screen.left(), x), std::max(screen.top(), main.top() + 80));
}

// A read of 10 adapters over a loopback socket: some tenths of a second.
inline constexpr int kAdapters = 10;

// Keys of the main window: it is clicked first, where the pointer finds it.
inline void MainKeys(TScript& Script, TMainForm* Form, const QString& Keys, std::function<bool()> Opened) {
  Script.Add(Keys + QStringLiteral(": the main window clicked"), [&Script, Form, Opened, pause = std::make_shared<int>(0)] {
    // Qt's active window is not enough: after a modal window closes, Qt
    // makes the main window its active one at once, while a busy window
    // manager may not have given it the server's focus yet, and keys sent
    // then reach no window.
    if (Opened() || TakesKeys(Form)) return true;
    if (--*pause > 0) return false;
    const QPoint at = ClickPointOf(Form);
    if (!at.isNull() && Desktop->ClickInto(Form->winId(), at)) *pause = 10;
    // Told if the main window never takes the keys.
    Script.Why = QStringLiteral("%1; placed as the server has it: %2; the pointer free: %3; %4")
                     .arg(at.isNull() ? QStringLiteral("no point of it to click (%1)").arg(InFront(Form))
                                      : QStringLiteral("clicked at (%1, %2)").arg(at.x()).arg(at.y()))
                     .arg(Desktop->PlaceSettled(Form) ? QStringLiteral("yes") : QStringLiteral("no"))
                     .arg(Desktop->PointerFree() ? QStringLiteral("yes") : QStringLiteral("no"))
                     .arg(KeysWent());
    return false;
  });
  Press(Script, Keys, Keys, std::move(Opened));
}

// Ctrl+R, done once the controller's rows are in and the progress window gone.
inline void Read(TScript& Script, TMainForm* Form) {
  MainKeys(Script, Form, QStringLiteral("Ctrl+R"), [Form] {
    return OkvProgressForm != nullptr && !OkvProgressForm->isVisible() &&
           Form->Okv33042LKX().Eprom()->Adapters.size() == kAdapters;
  });
}

// The program's own message boxes while it lives, as the user sees them.
struct TRealBoxes {
  TRealBoxes() { SetUserInterface(&Boxes); }
  ~TRealBoxes() { SetUserInterface(nullptr); }
  TQtUserInterface Boxes;
};

// Steps, a script, run in a fresh program with Arguments on its command line:
// the program's end code, and Failure saying where the script failed (empty
// when it did not). Whatever box the way out still raises is answered.
inline int RunScript(const std::vector<std::string>& Arguments, const std::function<void(TScript&, TMainForm*)>& Steps,
              QString& Failure) {
  return programtest::RunPlantProgram(
      [&](TMainForm& Form) {
        TScript script;
        Steps(script, &Form);
        Failure = script.Run();
        QTimer closing;
        QObject::connect(&closing, &QTimer::timeout, [] { CloseModalWindows(); });
        closing.start(50);
        CloseModalWindows();
        if (Form.isVisible()) Form.close();
      },
      kAdapters, Arguments);
}

// A fresh program's script (RunScript) whose steps start once the main window
// is active and the controller's configuration is read.
inline int RunAfterRead(const std::function<void(TScript&, TMainForm*)>& Steps, QString& Failure) {
  return RunScript(
      {},
      [&](TScript& Script, TMainForm* Form) {
        Script.Add(QStringLiteral("the main window active"), [&Script, Form] {
          if (QApplication::activeWindow() == Form) return true;
          Script.Why = Desktop->FocusState(Form->winId());
          return false;
        });
        Read(Script, Form);
        Steps(Script, Form);
      },
      Failure);
}

}  // namespace xscript
