// The window manager asked to minimise each window of the program, as a
// panel, a key or another program asks it, under openbox with the simulated
// controller: the window and the main window stay on the screen. The windows
// are found as a user finds them, not from a list: every item of the main
// window's menus and toolbar, then every button of each window that comes up
// (a choice of its radio buttons first where that is what enables a button),
// down to the file dialogs and Qt's own question boxes. Every window that
// fails is reported, not only the first. The print preview, which opens
// maximised, fills the screen with its buttons in view.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>
#include <QtTest>

#include <functional>
#include <set>
#include <vector>

#include "app/ui/window_check.h"
#include "scheme/scheme_test_support.h"
#include "scheme/ui/preview_form.h"
#include "suite/ui/login_form.h"
// Last: it brings Xlib's macros.
#include "x_script.h"

namespace {

using namespace xscript;

// The program's windows a user sees now: no menu, tooltip or progress window
// (that one has its own rule: it comes back at once, with its Stop button).
std::set<QWidget*> Visible() {
  std::set<QWidget*> out;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog) &&
        qobject_cast<TOkvProgressForm*>(w) == nullptr)
      out.insert(w);
  return out;
}

QString Caption(const QWidget* W) {
  return QStringLiteral("«%1» (%2)").arg(W->windowTitle(), QString::fromLatin1(W->metaObject()->className()));
}

// The buttons that end a window (confirm, cancel, close): their work is the
// window's end, not another window.
bool EndsWindow(QAbstractButton* B) {
  if (auto* box = qobject_cast<QDialogButtonBox*>(B->parentWidget())) return box->buttonRole(B) != QDialogButtonBox::InvalidRole;
  static const QStringList kEnds = {"OK",     "Ок",     "Отмена",     "Отменить", "Закрыть", "Выход",
                                    "Отказ",  "Cancel", "Подтвердить", "Применить"};
  return kEnds.contains(windowcheck::Shown(B->text()).trimmed(), Qt::CaseInsensitive);
}

// A button a user presses to have something done: shown, enabled, no
// switch, no menu of its own, not one that ends the window, not part of a list.
bool Pressable(QAbstractButton* B, QWidget& Window) {
  // The toolkit's file dialog is asked to minimise like any window, but its
  // buttons make folders and move about the user's disk: they are not pressed.
  if (qobject_cast<QFileDialog*>(&Window) != nullptr) return false;
  if (B->window() != &Window || !B->isVisible() || !B->isEnabled() || B->isCheckable() || EndsWindow(B)) return false;
  if (qobject_cast<QRadioButton*>(B) != nullptr) return false;
  if (auto* push = qobject_cast<QPushButton*>(B); push != nullptr && push->menu() != nullptr) return false;
  if (auto* tool = qobject_cast<QToolButton*>(B);
      tool != nullptr && (tool->menu() != nullptr || tool->popupMode() == QToolButton::InstantPopup))
    return false;
  for (QWidget* up = B->parentWidget(); up != nullptr && up != &Window; up = up->parentWidget())
    if (qobject_cast<QAbstractItemView*>(up) != nullptr || qobject_cast<QTabBar*>(up) != nullptr) return false;
  return true;
}

QString ButtonName(QAbstractButton* B) {
  const QString text = windowcheck::Shown(B->text()).trimmed();
  return text.isEmpty() ? B->objectName() : text;
}

class TMinimiseWalk {
 public:
  explicit TMinimiseWalk(TMainForm& Form) : form_(Form) {}

  // Trigger run as the opener Opener: each window it brings up is asked to
  // minimise, its buttons are walked (once for each kind of window), and it
  // is closed again.
  void Open(const QString& Opener, const std::function<void()>& Trigger) {
    const std::set<QWidget*> before = Visible();
    bool visiting = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (visiting) return;
      // A menu a button pops up is no window of its own: it closes.
      if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
      if (QWidget* w = NewWindow(before)) {
        visiting = true;
        Visit(Opener, *w);
        visiting = false;
      }
    });
    poll.start();
    Trigger();
    poll.stop();
    // What the command left open (a kept window) once it returned.
    for (int i = 0; i < 5; ++i)
      if (QWidget* w = NewWindow(before)) Visit(Opener, *w);
    ++openings_;
  }

  QStringList Failures;
  int Openings() const { return openings_; }
  int Windows() const { return windows_; }

 private:
  static QWidget* NewWindow(const std::set<QWidget*>& Before) {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal != nullptr && modal->isVisible() && !Before.count(modal) && qobject_cast<TOkvProgressForm*>(modal) == nullptr)
      return modal;
    for (QWidget* w : Visible())
      if (!Before.count(w)) return w;
    return nullptr;
  }

  static bool Framed(QWidget* W) {
    return W->isVisible() && W->windowHandle() != nullptr && W->windowHandle()->isExposed() &&
           !Desktop->AtomNames(W->winId(), "_NET_WM_ALLOWED_ACTIONS").isEmpty();
  }

  void Visit(const QString& Opener, QWidget& W) {
    ++windows_;
    QPointer<QWidget> window(&W);
    const QString row = Opener + QStringLiteral(" → ") + Caption(&W);
    if (qEnvironmentVariableIsSet("TD_X_TRACE")) qInfo().noquote() << row;
    AskToMinimise(row, window);
    if (!window) return;
    // Each kind of window's buttons once, and never into a window already open below.
    const QString kind = QString::fromLatin1(W.metaObject()->className()) + W.windowTitle();
    if (walked_.insert(kind).second && !stack_.count(kind)) {
      stack_.insert(kind);
      WalkButtons(row, window);
      stack_.erase(kind);
    }
    Close(window);
  }

  void AskToMinimise(const QString& Row, const QPointer<QWidget>& W) {
    if (!QTest::qWaitFor([&] { return W.isNull() || Framed(W); }, dialogtest::kWindowWaitMs)) {
      Failures << Row + QStringLiteral(": never framed by the window manager");
      return;
    }
    if (W.isNull()) return;
    if (Desktop->AtomNames(W->winId(), "_NET_WM_ALLOWED_ACTIONS").contains(QStringLiteral("_NET_WM_ACTION_MINIMIZE")))
      Failures << Row + QStringLiteral(": offers minimise");
    const QPoint at = Desktop->RootPosition(W->winId());
    Desktop->AskMinimise(W->winId());
    // The window manager handles its requests in turn: once the window moved
    // (or went), the request to minimise it was handled too.
    Desktop->AskMoveBy(W->winId(), 8);
    static_cast<void>(QTest::qWaitFor(
        [&] { return W.isNull() || !Desktop->Viewable(W->winId()) || Desktop->RootPosition(W->winId()) != at; },
        dialogtest::kWindowWaitMs));
    if (!W.isNull() && !Desktop->Viewable(W->winId())) {
      Failures << Row + QStringLiteral(": minimised, gone from the screen");
      W->showNormal();
    }
    if (!Desktop->Viewable(form_.winId())) {
      Failures << Row + QStringLiteral(": the main window went with it, the program gone from the screen");
      form_.showNormal();
    }
    static_cast<void>(QTest::qWaitFor(
        [&] { return Desktop->Viewable(form_.winId()) && (W.isNull() || Desktop->Viewable(W->winId())); },
        dialogtest::kWindowWaitMs));
  }

  // Every button of W that does something, pressed in turn; then each radio
  // button W leaves unchecked, and the buttons that choice enables.
  void WalkButtons(const QString& Row, const QPointer<QWidget>& W) {
    std::set<QAbstractButton*> pressed;
    const auto pressAll = [&] {
      if (W.isNull()) return;
      for (QAbstractButton* b : W->findChildren<QAbstractButton*>()) {
        if (W.isNull() || !W->isVisible()) return;
        if (pressed.count(b) || !Pressable(b, *W)) continue;
        pressed.insert(b);
        QPointer<QAbstractButton> button(b);
        Open(Row + QStringLiteral(" / ") + ButtonName(b), [button] {
          if (button) button->click();
        });
      }
    };
    pressAll();
    if (W.isNull() || !W->isVisible()) return;
    for (QRadioButton* radio : W->findChildren<QRadioButton*>()) {
      if (W.isNull() || !W->isVisible()) return;
      if (radio->window() != W || radio->isChecked() || !radio->isVisible() || !radio->isEnabled()) continue;
      radio->click();
      pressAll();
    }
  }

  static void Close(const QPointer<QWidget>& W) {
    if (W.isNull() || !W->isVisible()) return;
    if (auto* dialog = qobject_cast<QDialog*>(W.data()))
      dialog->reject();
    else
      W->close();
    if (!W.isNull() && W->isVisible()) W->hide();
  }

  TMainForm& form_;
  int openings_ = 0;
  int windows_ = 0;
  std::set<QString> walked_;
  std::set<QString> stack_;
};

// The main window's commands as its menus and toolbar offer them, each once,
// in the order they stand, then those only a key runs: installed, enabled,
// neither a submenu nor a switch.
std::vector<QAction*> Commands(TMainForm& Form) {
  std::vector<QAction*> out;
  std::set<QAction*> seen;
  const auto add = [&](QAction* A) {
    if (A->isSeparator() || A->isCheckable() || A->objectName() == QLatin1String("ExitAction") || !seen.insert(A).second)
      return;
    out.push_back(A);
  };
  std::function<void(const QList<QAction*>&)> take = [&](const QList<QAction*>& Items) {
    for (QAction* a : Items) {
      if (a->menu() != nullptr)
        take(a->menu()->actions());
      else if (a->isVisible())
        add(a);
    }
  };
  take(Form.menuBar()->actions());
  for (QToolBar* bar : Form.findChildren<QToolBar*>()) take(bar->actions());
  for (QAction* a : Form.findChildren<QAction*>())
    if (a->menu() == nullptr && a->property("built").toBool()) add(a);
  return out;
}

// What a plant's configuration lacks for some windows to open: a route and
// an archive base in use.
void AddRouteAndBase(TOkv33042LKXEprom& Image) {
  scheme_test::AddRoute(Image, 0);
  scheme_test::UsePeriodicBase(Image, 0);
}

}  // namespace

class NoWindowMinimisedTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { TD_REQUIRE_X_DESKTOP(Desktop); }

  void noWindowOfAnyOpenerCanBeMinimised() {
    TRealBoxes boxes;
    QStringList failures;
    int openings = 0;
    int windows = 0;
    const int code = programtest::RunPlantProgram(
        [&](TMainForm& Form) {
          QVERIFY(QTest::qWaitFor([&] { return Desktop->Viewable(Form.winId()); }, dialogtest::kWindowWaitMs));
          TMinimiseWalk walk(Form);
          walk.Open(QStringLiteral("Прочитать"), [&Form] { Form.Action(QStringLiteral("ReadAction"))->trigger(); });
          AddRouteAndBase(*Form.Okv33042LKX().Eprom());
          Form.RefreshDeviceInfo();
          Form.RefreshBaseMenus();
          for (QAction* command : Commands(Form)) {
            if (!command->isEnabled() || !Form.CommandInstalled(command)) continue;
            QPointer<QAction> held(command);
            walk.Open(windowcheck::Shown(command->text()), [held] {
              if (held) held->trigger();
            });
          }
          walk.Open(QStringLiteral("Терминал (Ctrl+Alt+J)"), [&Form] { Form.ScriptWindows.ShowTerminal(); });
          // The scheme editor's route page, whose buttons the walk does not see
          // (they show for a route chosen in the tree).
          walk.Open(QStringLiteral("маршрут / Редактировать маршрут"), [&Form] {
            TOkv33042LKXEprom& image = *Form.Okv33042LKX().Eprom();
            const int route = scheme_test::AddRoute(image, 0);
            Form.ScriptWindows.EditRoute(*image.Routes, route);
          });
          // The suite's log-in, shown before the main window where a suite is installed.
          walk.Open(QStringLiteral("Авторизация"), [] {
            TFLogin login;
            login.exec();
          });
          failures = walk.Failures;
          openings = walk.Openings();
          windows = walk.Windows();
          // The way out asks whether to leave the service mode the walk
          // switched on: "Да".
          QTimer closing;
          QObject::connect(&closing, &QTimer::timeout, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
              if (QAbstractButton* yes = box->button(QMessageBox::Yes)) return yes->click();
            CloseModalWindows();
          });
          closing.start(50);
          CloseModalWindows();
          Form.close();
        },
        kAdapters);
    qInfo().noquote() << QStringLiteral("%1 openings, %2 windows asked to minimise").arg(openings).arg(windows);
    for (const QString& f : failures) qWarning().noquote() << "failure: " + f;
    QCOMPARE(code, 0);
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
  }

  // Ctrl+P, «Подтвердить» on «Параметры печати»: «Просмотр печати» opens
  // maximised, its frame filling the screen, its buttons in view and no
  // minimise; «Закрыть» closes it and gives the main window back.
  void thePrintPreviewFillsTheScreen() {
    TRealBoxes boxes;
    QString failure;
    const int code = RunAfterRead(
        [&](TScript& script, TMainForm* form) {
          MainKeys(script, form, QStringLiteral("Ctrl+P"), [] {
            auto* options = ModalShown<QDialog>();
            return options != nullptr && options->windowTitle() == QStringLiteral("Параметры печати") &&
                   QApplication::activeWindow() == options;
          });
          const auto preview = [] { return Shown<TPreviewForm>(); };
          // (Return in a field of the options confirms that field only.)
          script.Add(QStringLiteral("«Подтвердить» clicked"), [preview, clicked = std::make_shared<bool>(false)] {
            if (!*clicked) {
              auto* options = ModalShown<QDialog>();
              QPushButton* ok = options != nullptr ? ButtonOf(options, QStringLiteral("Подтвердить")) : nullptr;
              if (ok == nullptr) return false;
              *clicked = Desktop->Click(MiddleOf(ok));
            }
            return *clicked && preview() != nullptr && !Desktop->AtomNames(preview()->winId(), "_NET_WM_ALLOWED_ACTIONS").isEmpty();
          });
          script.Add(QStringLiteral("the preview fills the screen"), [&script, preview] {
            const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
            const QRect frame = Desktop->FrameRect(preview()->winId());
            // Over all of it, and nothing past its edges but the frame's
            // border (as openbox frames a window it maximises, or one of the
            // screen's size): the whole title bar in view.
            const int border = preview()->geometry().left() - preview()->frameGeometry().left();
            if (!frame.contains(screen) || !screen.contains(frame.adjusted(border, border, -border, -border))) {
              script.Why = QStringLiteral("its frame stands at %1,%2 %3x%4 on a screen of %5x%6")
                               .arg(frame.x())
                               .arg(frame.y())
                               .arg(frame.width())
                               .arg(frame.height())
                               .arg(screen.width())
                               .arg(screen.height());
              return false;
            }
            if (Desktop->AtomNames(preview()->winId(), "_NET_WM_ALLOWED_ACTIONS")
                    .contains(QStringLiteral("_NET_WM_ACTION_MINIMIZE")))
              script.Failure = QStringLiteral("it offers minimise");
            return true;
          });
          script.Add(QStringLiteral("its buttons in view"), [&script, preview] {
            QStringList hidden;
            for (QToolButton* b : {preview()->PrintButton, preview()->SetupButton, preview()->CloseButton})
              if (!Reachable(b)) hidden << b->text();
            script.Why = QStringLiteral("out of view: ") + hidden.join(QStringLiteral(", "));
            return hidden.isEmpty();
          });
          script.Add(QStringLiteral("«Закрыть» closes it"), [form, preview, clicked = std::make_shared<bool>(false)] {
            if (!*clicked) *clicked = Desktop->Click(MiddleOf(preview()->CloseButton));
            return *clicked && preview() == nullptr && form->isEnabled();
          });
        },
        failure);
    QCOMPARE(code, 0);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
  }
};

TD_X_DESKTOP_MAIN(NoWindowMinimisedTest, xscript::Desktop)

#include "no_window_minimised_test.moc"
