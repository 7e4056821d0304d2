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
  // A window that has just hidden may still be reported active for a moment:
  // it is no opener.
  for (QWidget* w : {QApplication::activeModalWidget(), QApplication::activeWindow()})
    if (w != nullptr && w->isVisible()) return w;
  return Fallback;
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
