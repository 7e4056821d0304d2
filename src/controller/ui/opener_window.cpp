#include "controller/ui/opener_window.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

namespace {

// True when Window stands, directly or through others, over Other.
bool StandsOver(const QWindow* Window, const QWindow* Other) {
  for (const QWindow* w = Window; w != nullptr; w = w->transientParent())
    if (w == Other) return true;
  return false;
}

}  // namespace

QWidget* OpeningWindow(QWidget* Fallback) {
  // A window hidden a moment ago: the first visible window it stood over.
  const auto shown = [](QWidget* Window) -> QWidget* {
    for (QWidget* w = Window; w != nullptr;) {
      if (w->isVisible()) return w;
      const QWindow* over = w->windowHandle() != nullptr ? w->windowHandle()->transientParent() : nullptr;
      QWidget* next = nullptr;
      for (QWidget* top : QApplication::topLevelWidgets())
        if (over != nullptr && top->windowHandle() == over) next = top;
      w = next != nullptr ? next : (w->parentWidget() != nullptr ? w->parentWidget()->window() : nullptr);
    }
    return nullptr;
  };
  QWidget* modal = shown(QApplication::activeModalWidget());
  QWidget* active = shown(QApplication::activeWindow());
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
