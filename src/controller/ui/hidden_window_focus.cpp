#include "controller/ui/hidden_window_focus.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>

// Last: it declares C names Qt's headers do not expect.
#include <xcb/xcb.h>

namespace {

// A window that asks for activation as it shows (a modal one, or one whose
// showing activates it) is activated by the toolkit once the server says the
// window is on the screen. When that news comes after the program has hidden
// the window again, the toolkit still asks for it, hears its own request and
// takes it for the focus: the hidden window would take the keys. The news of
// a showing that is over is dropped; the window is being taken off the
// screen anyway, and a later showing brings news of its own.
class THiddenWindowFocus : public QObject, public QAbstractNativeEventFilter {
 public:
  explicit THiddenWindowFocus(QObject* Parent) : QObject(Parent) {
    QCoreApplication::instance()->installNativeEventFilter(this);
  }
  ~THiddenWindowFocus() override {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
  }

  bool nativeEventFilter(const QByteArray& Type, void* Message, qintptr*) override {
    if (Type != "xcb_generic_event_t" ||
        (static_cast<const xcb_generic_event_t*>(Message)->response_type & 0x7F) != XCB_MAP_NOTIFY)
      return false;
    const auto* map = static_cast<const xcb_map_notify_event_t*>(Message);
    return map->event == map->window && Hidden(map->window);
  }

 private:
  // A window of the program's that it has hidden.
  static bool Hidden(xcb_window_t Window) {
    for (const QWindow* window : QGuiApplication::allWindows())
      if (window->handle() != nullptr && static_cast<xcb_window_t>(window->winId()) == Window)
        return !window->isVisible();
    return false;
  }
};

}  // namespace

void KeepHiddenWindowsFromInput() {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr || QGuiApplication::platformName() != QLatin1String("xcb")) return;
  const QString name = QStringLiteral("KeepHiddenWindowsFromInput");
  if (app->findChild<QObject*>(name, Qt::FindDirectChildrenOnly) != nullptr) return;
  (new THiddenWindowFocus(app))->setObjectName(name);
}
