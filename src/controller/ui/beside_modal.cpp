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

// The window manager keeps Window over Home, and over nothing else: a window
// opened later stands in front of it, and a click brings either forward. Qt
// names no such window to the window manager for a window of its own (it
// clears the name at each showing), so it is told after each showing.
void TellWindowManager(QWidget& Window, QWidget& Home) {
  // Only the X11 platform speaks to a window manager this way (another one,
  // such as the one that draws offscreen, may still offer an X11 interface).
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (QGuiApplication::platformName() != QLatin1String("xcb") || x11 == nullptr || !Window.isVisible()) return;
  xcb_connection_t* connection = x11->connection();
  if (connection == nullptr) return;
  const auto window = static_cast<xcb_window_t>(Window.winId());
  const auto home = static_cast<xcb_window_t>(Home.window()->winId());
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1,
                      &home);
  xcb_flush(connection);
}

bool IsModalWindow(const QWidget* Widget) {
  return Widget->isWindow() && Widget->isModal() && Widget->windowType() != Qt::Popup &&
         Widget->windowType() != Qt::ToolTip;
}

// Keeps the windows usable beside modal windows. It hears only of windows
// the program itself shows and hides, never of what the window manager does
// with them (a window it exposes, raises, minimises or gives back): each
// change of the modal windows moves the kept windows once, in the program
// alone, and each showing of a kept window tells the window manager once.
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
    if (TKept* known = Find(&Window))
      known->Home = Home;
    else
      kept_.push_back({&Window, Home});
    SeatAll();
    if (Window.isVisible() && Home != nullptr) TellWindowManager(Window, *Home);
  }

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    const QEvent::Type type = Event->type();
    // A spontaneous showing or hiding is the window manager's (a window
    // minimised and given back): the program's windows are where they were.
    if ((type != QEvent::Show && type != QEvent::Hide) || Event->spontaneous() || !Watched->isWidgetType())
      return false;
    auto* widget = static_cast<QWidget*>(Watched);
    if (!widget->isWindow()) return false;
    if (const TKept* kept = Find(widget)) {
      if (type == QEvent::Show) {
        QPointer<QWidget> window(widget);
        QPointer<QWidget> home(kept->Home);
        SeatAll();
        // Qt names the window to the window manager as it shows, after this
        // event: told once that is done.
        QMetaObject::invokeMethod(this, [window, home] {
          if (!window.isNull() && !home.isNull()) TellWindowManager(*window, *home);
        }, Qt::QueuedConnection);
      }
      return false;
    }
    if (type == QEvent::Show && IsModalWindow(widget)) {
      modals_.erase(std::remove(modals_.begin(), modals_.end(), widget), modals_.end());
      modals_.push_back(widget);
      // Now, before it blocks the others as it shows.
      SeatAll();
    } else if (type == QEvent::Hide && std::find(modals_.begin(), modals_.end(), widget) != modals_.end()) {
      modals_.erase(std::remove(modals_.begin(), modals_.end(), widget), modals_.end());
      SeatAll();
    }
    return false;
  }

 private:
  using QObject::QObject;

  struct TKept {
    QPointer<QWidget> Window;
    QPointer<QWidget> Home;
  };

  TKept* Find(const QWidget* Widget) {
    const auto found = std::find_if(kept_.begin(), kept_.end(), [&](const TKept& k) { return k.Window == Widget; });
    return found != kept_.end() ? &*found : nullptr;
  }

  // Each kept window over the last modal window open that is not its own,
  // else over its home: Qt lets it take input beside that modal window. The
  // window manager is not told: it keeps the window over its home.
  void SeatAll() {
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
      const QWindow* handle = window.windowHandle();
      if (handle != nullptr && over->windowHandle() != nullptr && handle->transientParent() == over->windowHandle())
        continue;
      StandOver(window, over);
    }
  }

  std::vector<TKept> kept_;
  std::vector<QPointer<QWidget>> modals_;
};

}  // namespace

void KeepUsableBesideModalWindows(QWidget& Window, QWidget* Home) { TBesideModal::Instance().Keep(Window, Home); }
