#include "controller/ui/dialog_frame.h"

#include <QByteArray>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QMainWindow>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "controller/ui/application_rule.h"
#include "controller/ui/xcb_atom.h"
// Last: it declares C names Qt's headers do not expect.
#include <xcb/xcb.h>

namespace {

// The bytes of Window's property Name, of any type.
QByteArray Property(xcb_connection_t* Connection, xcb_window_t Window, xcb_atom_t Name) {
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      Connection, xcb_get_property(Connection, 0, Window, Name, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
  QByteArray bytes;
  if (reply != nullptr)
    bytes = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
  std::free(reply);
  return bytes;
}

// The name the running window manager gives itself (its check window's).
QByteArray WindowManagerName(xcb_connection_t* Connection, xcb_window_t Root) {
  const QByteArray check = Property(Connection, Root, XcbAtom(Connection, "_NET_SUPPORTING_WM_CHECK"));
  if (check.size() < 4) return {};
  xcb_window_t manager = 0;
  std::memcpy(&manager, check.constData(), sizeof manager);
  return Property(Connection, manager, XcbAtom(Connection, "_NET_WM_NAME"));
}

void TellWindowManager(QWidget& Window) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (QGuiApplication::platformName() != QLatin1String("xcb") || x11 == nullptr || x11->connection() == nullptr)
    return;
  xcb_connection_t* connection = x11->connection();
  const xcb_setup_t* setup = xcb_get_setup(connection);
  const xcb_screen_iterator_t screen = xcb_setup_roots_iterator(setup);
  if (screen.rem == 0 || WindowManagerName(connection, screen.data->root) != "Openbox") return;
  // Openbox keeps minimise and maximise off a toolbar's frame only; a window
  // manager that does not know that type takes the dialog's after it.
  const xcb_atom_t types[] = {XcbAtom(connection, "_NET_WM_WINDOW_TYPE_TOOLBAR"),
                              XcbAtom(connection, "_NET_WM_WINDOW_TYPE_DIALOG")};
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(Window.winId()),
                      XcbAtom(connection, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 2, types);
  xcb_flush(connection);
}

// At each showing, before the window manager takes the window.
class TCloseBoxOnly : public QObject {
 public:
  TCloseBoxOnly(QWidget* Window, TFrameSize Size) : QObject(Window), size_(Size) {}

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() != QEvent::Show || Event->spontaneous()) return false;
    auto& window = *static_cast<QWidget*>(Watched);
    if (size_ == TFrameSize::Fixed && window.minimumSize() != window.maximumSize()) window.setFixedSize(window.size());
    TellWindowManager(window);
    return false;
  }

 private:
  TFrameSize size_;
};

// Every window but the main one, at each showing, before the window manager
// takes it.
class TNoMinimise : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() != QEvent::Show || Event->spontaneous() || !Watched->isWidgetType()) return false;
    auto& window = *static_cast<QWidget*>(Watched);
    if (!window.isWindow() || qobject_cast<QMainWindow*>(&window) != nullptr) return false;
    if (window.windowType() != Qt::Window && window.windowType() != Qt::Dialog) return false;
    Qt::WindowFlags flags = window.windowFlags();
    if (flags & (Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint)) return false;
    // Hints that name no button allow every one: the buttons are named.
    if (!(flags & Qt::CustomizeWindowHint))
      flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
               Qt::WindowMaximizeButtonHint;
    flags &= ~Qt::WindowMinimizeButtonHint;
    if (window.isModal()) flags &= ~Qt::WindowMaximizeButtonHint;
    if (flags != window.windowFlags()) {
      // The window exists already: its flags change without making it anew.
      window.overrideWindowFlags(flags);
      if (QWindow* handle = window.windowHandle()) handle->setFlags(flags);
    }
    TellWindowManager(window);
    return false;
  }
};

}  // namespace

void KeepEveryWindowOnScreen() { InstallApplicationRule<TNoMinimise>("KeepEveryWindowOnScreen"); }

void AskCloseBoxOnly(QWidget& Window, TFrameSize Size) {
  Window.setWindowFlags(kFixedDialogFlags);
  Window.installEventFilter(new TCloseBoxOnly(&Window, Size));
}

void FitHeightToLayout(QWidget& Window, int MinHeight) {
  QLayout* layout = Window.layout();
  if (layout == nullptr) return;
  // A text just shown or hidden has not told the layouts that hold it yet.
  for (QWidget* inner : Window.findChildren<QWidget*>())
    if (QLayout* held = inner->layout()) {
      held->invalidate();
      inner->updateGeometry();
    }
  layout->invalidate();
  layout->activate();
  const int needed =
      layout->hasHeightForWidth() ? layout->totalHeightForWidth(Window.width()) : Window.sizeHint().height();
  const QSize size(Window.width(), std::max(needed, MinHeight));
  // Only a new fixed size moves a fixed one.
  if (Window.minimumSize() == Window.maximumSize())
    Window.setFixedSize(size);
  else
    Window.resize(size);
}
