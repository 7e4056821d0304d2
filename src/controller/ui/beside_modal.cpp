#include "controller/ui/beside_modal.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <vector>

#include "controller/ui/opener_window.h"
// Last: it declares C names Qt's headers do not expect.
#include <xcb/xcb.h>

namespace {

// True when Window stands over Below, directly or through other windows.
bool StandsOn(const QWidget* Window, const QWidget* Below) {
  const QWindow* below = Below->windowHandle();
  for (const QWindow* w = Window->windowHandle(); w != nullptr && below != nullptr; w = w->transientParent())
    if (w == below) return true;
  return false;
}

// The window manager keeps Window over Over. Qt tells it so only for a
// dialog, and only when the dialog shows; a window standing over another in
// turn must tell it each time, and after each showing (which clears it).
void TellWindowManager(QWidget& Window, QWidget* Over) {
  // Only the X11 platform speaks to a window manager this way (another one,
  // such as the one that draws offscreen, may still offer an X11 interface).
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (QGuiApplication::platformName() != QLatin1String("xcb") || x11 == nullptr || !Window.isVisible() ||
      Over == nullptr)
    return;
  xcb_connection_t* connection = x11->connection();
  if (connection == nullptr) return;
  const auto window = static_cast<xcb_window_t>(Window.winId());
  const auto over = static_cast<xcb_window_t>(Over->window()->winId());
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1,
                      &over);
  xcb_flush(connection);
}

bool IsModalWindow(const QWidget* Widget) {
  return Widget->isWindow() && Widget->isModal() && Widget->windowType() != Qt::Popup &&
         Widget->windowType() != Qt::ToolTip;
}

class TBesideModal : public QObject {
 public:
  static TBesideModal& Instance() {
    // A child of the application: it goes with it.
    static QPointer<TBesideModal> one;
    if (one.isNull()) {
      one = new TBesideModal(QCoreApplication::instance());
      QCoreApplication::instance()->installEventFilter(one);
    }
    return *one;
  }

  void Keep(QWidget& Window, QWidget* Home) {
    const auto known = std::find_if(kept_.begin(), kept_.end(), [&](const TKept& k) { return k.Window == &Window; });
    if (known == kept_.end())
      kept_.push_back({&Window, Home});
    else
      known->Home = Home;
    SeatAll(true);
  }

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    const QEvent::Type type = Event->type();
    if (auto* window = qobject_cast<QWindow*>(Watched); window != nullptr && type == QEvent::Expose) {
      // A modal window the window manager has taken: the kept windows stand
      // over it, which the window manager now understands.
      if (window->isExposed()) {
        window->removeEventFilter(this);
        SeatAll(true);
      }
      return false;
    }
    if (!Watched->isWidgetType() || (type != QEvent::Show && type != QEvent::Hide)) return false;
    auto* widget = static_cast<QWidget*>(Watched);
    if (!widget->isWindow()) return false;
    if (IsKept(widget)) {
      // Showing clears what the window manager was told: told again once it shows.
      if (type == QEvent::Show)
        QMetaObject::invokeMethod(this, [this] { SeatAll(true); }, Qt::QueuedConnection);
      return false;
    }
    if (type == QEvent::Show && IsModalWindow(widget)) {
      modals_.erase(std::remove(modals_.begin(), modals_.end(), widget), modals_.end());
      modals_.push_back(widget);
      // Now, before it blocks the others as it shows; the window manager is
      // told once it has taken the window.
      SeatAll(false);
      if (QWindow* handle = widget->windowHandle()) handle->installEventFilter(this);
    } else if (type == QEvent::Hide && std::find(modals_.begin(), modals_.end(), widget) != modals_.end()) {
      modals_.erase(std::remove(modals_.begin(), modals_.end(), widget), modals_.end());
      SeatAll(true);
    }
    return false;
  }

 private:
  using QObject::QObject;

  struct TKept {
    QPointer<QWidget> Window;
    QPointer<QWidget> Home;
  };

  bool IsKept(const QWidget* Widget) const {
    return std::any_of(kept_.begin(), kept_.end(), [&](const TKept& k) { return k.Window == Widget; });
  }

  // Each kept window over the last modal window open that is not its own,
  // else over its home. Tell: the window manager has the modal windows.
  void SeatAll(bool Tell) {
    kept_.erase(std::remove_if(kept_.begin(), kept_.end(), [](const TKept& k) { return k.Window.isNull(); }),
                kept_.end());
    modals_.erase(std::remove_if(modals_.begin(), modals_.end(), [](const QPointer<QWidget>& m) { return m.isNull(); }),
                  modals_.end());
    for (TKept& kept : kept_) {
      QWidget& window = *kept.Window;
      if (!window.isEnabled()) continue;
      QWidget* over = kept.Home;
      for (auto m = modals_.rbegin(); m != modals_.rend(); ++m)
        if ((*m)->isVisible() && !StandsOn(*m, &window)) {
          over = *m;
          break;
        }
      if (over == nullptr) continue;
      StandOver(window, over);
      if (!Tell) continue;
      TellWindowManager(window, over);
      if (over != kept.Home && window.isVisible()) window.raise();
    }
  }

  std::vector<TKept> kept_;
  std::vector<QPointer<QWidget>> modals_;
};

}  // namespace

void KeepUsableBesideModalWindows(QWidget& Window, QWidget* Home) { TBesideModal::Instance().Keep(Window, Home); }
