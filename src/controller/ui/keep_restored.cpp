/*
 * Filters a window's events and, when a state change leaves it minimised, clears that flag from a
 * zero-delay timer.
 */
#include "controller/ui/keep_restored.h"

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

namespace {

class TRestorer : public QObject {
 public:
  explicit TRestorer(QWidget& Window) : QObject(&Window), window_(Window) { Window.installEventFilter(this); }

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Watched == &window_ && Event->type() == QEvent::WindowStateChange &&
        (window_.windowState() & Qt::WindowMinimized)) {
      // After the window system has done with its own change.
      QTimer::singleShot(0, this, [this] {
        // The state may have changed before the timer fires; other flags, such as maximised, are
        // kept.
        if (window_.isVisible() && (window_.windowState() & Qt::WindowMinimized))
          window_.setWindowState(window_.windowState() & ~Qt::WindowMinimized);
      });
    }
    return false;
  }

 private:
  QWidget& window_;
};

}  // namespace

// The window is the filter's QObject parent and deletes it.
void KeepRestored(QWidget& Window) { new TRestorer(Window); }
