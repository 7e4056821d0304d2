#include "controller/ui/opener_window.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "controller/ui/application_rule.h"
#include "controller/ui/hidden_window_focus.h"

namespace {

// True when Window stands, directly or through others, over Other.
bool StandsOver(const QWindow* Window, const QWindow* Other) {
  for (const QWindow* w = Window; w != nullptr; w = w->transientParent())
    if (w == Other) return true;
  return false;
}

// The window Window stands over: its transient parent, else its parent's window.
QWidget* StoodOver(const QWidget* Window) {
  const QWindow* over = Window->windowHandle() != nullptr ? Window->windowHandle()->transientParent() : nullptr;
  if (over != nullptr)
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->windowHandle() == over) return top;
  return Window->parentWidget() != nullptr ? Window->parentWidget()->window() : nullptr;
}

// A window hidden a moment ago: the first visible window it stood over.
QWidget* FirstShown(QWidget* Window) {
  for (QWidget* w = Window; w != nullptr; w = StoodOver(w))
    if (w->isVisible()) return w;
  return nullptr;
}

class TInputBack : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    // A spontaneous showing or hiding is the window manager's (minimised):
    // it gives the input where it likes.
    const QEvent::Type kind = Event->type();
    if ((kind != QEvent::Hide && kind != QEvent::Show) || Event->spontaneous() || !Watched->isWidgetType()) return false;
    auto* window = static_cast<QWidget*>(Watched);
    const Qt::WindowType type = window->windowType();
    if (!window->isWindow() || type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen) return false;
    if (kind == QEvent::Show) {
      ++showings_;
      return false;
    }
    // Another shown window of the program has the input: the user's choice.
    const QWidget* active = QApplication::activeWindow();
    if (active != nullptr && active != window && active->isVisible()) return false;
    QPointer<QWidget> opener = StoodOver(window);
    if (opener.isNull()) return false;
    // Once the closing is over: the window that asked a question may close
    // right after its answer, and the input goes past it. A window shown
    // meanwhile (a message the closing brought up) takes the input itself.
    QTimer::singleShot(0, this, [this, opener, showings = showings_] {
      if (opener.isNull() || showings != showings_) return;
      const QWidget* now = QApplication::activeWindow();
      if (now != nullptr && now->isVisible()) return;
      if (QWidget* back = FirstShown(opener)) back->activateWindow();
    });
    return false;
  }

 private:
  // Windows the program has shown: a change means one came up after a close.
  unsigned showings_ = 0;
};

}  // namespace

void GiveInputBackOnClose() {
  InstallApplicationRule<TInputBack>("GiveInputBackOnClose");
  KeepHiddenWindowsFromInput();
}

QWidget* OpeningWindow(QWidget* Fallback) {
  QWidget* modal = FirstShown(QApplication::activeModalWidget());
  QWidget* active = FirstShown(QApplication::activeWindow());
  // The active window takes input, unless a modal window came up a moment
  // ago and the window system has not made it active yet.
  if (active != nullptr && (modal == nullptr || active == modal || !active->windowHandle() ||
                            !modal->windowHandle() ||
                            modal->windowHandle()->isAncestorOf(active->windowHandle(), QWindow::IncludeTransients)))
    return active;
  return modal != nullptr ? modal : Fallback;
}

void StandOver(QWidget& Window, QWidget* Opener) {
  QWidget* over = Opener != nullptr ? Opener->window() : nullptr;
  QWidget* parent = Window.parentWidget() != nullptr ? Window.parentWidget()->window() : nullptr;
  // Over its parent when the opener is itself, or stands over it already: a
  // loop of transient windows would hang the window system's modality checks.
  if (over == nullptr || over == &Window ||
      (Window.windowHandle() != nullptr && StandsOver(over->windowHandle(), Window.windowHandle())))
    over = parent;
  if (over == nullptr || over == &Window) return;
  // Both need their native windows: the transient link is between those.
  over->winId();
  Window.winId();
  Window.windowHandle()->setTransientParent(over->windowHandle());
}
