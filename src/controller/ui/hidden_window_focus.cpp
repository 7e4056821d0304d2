#include "controller/ui/hidden_window_focus.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <cstdlib>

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

// The window the server sends the keys to takes them. The toolkit decides
// which window takes the keys from what it hears, and it can be left with a
// window other than the server's: it takes its own request for a window's
// activation, which it hears on its way to the window manager, for that
// window's focus, before the window manager has granted anything; when that
// window closes before a busy window manager gets to it, the server's focus
// never moved and nothing more is said. News of the focus that comes while a
// modal window blocks the window is only passed on to the modal window, and
// a loss of the focus not followed at once by a gain leaves no window
// active. The window then looks active and drops every key. So whenever the
// toolkit's focus is on no window, or on one hidden or blocked, the server is
// asked where its focus is, and a shown, unblocked window of the program
// that it names is made the toolkit's focus.
//
// The toolkit also drops its focus by itself: a loss of the focus starts a
// wait for the gain that should follow, and a gain it takes from an
// activation message does not end that wait. It ends later, with the server's
// focus still on the window, and leaves no window active; keys the server has
// sent already are handled next, and with no active window no command key
// acts. So when the focus drops to none while the server still focuses the
// window that had it, that window is made the one whose commands the keys
// reach at once, before those keys are handled.
class TInputWhereServerSends : public QObject {
 public:
  TInputWhereServerSends(QObject* Parent, xcb_connection_t* Connection) : QObject(Parent), connection_(Connection) {
    static constexpr char kActive[] = "_NET_ACTIVE_WINDOW";
    if (xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, sizeof kActive - 1, kActive), nullptr)) {
      activeAtom_ = atom->atom;
      free(atom);
    }
    QCoreApplication::instance()->installEventFilter(this);
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* Focus) {
      const QPointer<QWindow> was = focus_;
      focus_ = Focus;
      if (Focus == nullptr && was != nullptr && Regain(was)) return;
      Later();
    });
  }

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    switch (Event->type()) {
      case QEvent::WindowBlocked:
      case QEvent::WindowUnblocked:
        if (Watched->isWindowType()) {
          auto* window = static_cast<QWindow*>(Watched);
          if (Event->type() == QEvent::WindowBlocked) {
            if (!blocked_.contains(window))
              blocked_.insert(window, connect(window, &QObject::destroyed, this, [this, window] { blocked_.remove(window); }));
          } else {
            disconnect(blocked_.take(window));
            // A modal window that closes unblocks the window the focus was
            // passed on from.
            Later();
          }
        }
        break;
      case QEvent::Hide:
        if (Watched->isWindowType()) Later();
        break;
      default:
        break;
    }
    return false;
  }

 private:
  // Once the window system's event in hand has been handled in full.
  void Later() {
    if (pending_) return;
    pending_ = true;
    QMetaObject::invokeMethod(this, [this] {
      pending_ = false;
      Check();
    }, Qt::QueuedConnection);
  }

  // A focus the toolkit dropped by itself, while the server still focuses
  // that window, is given back at once, before the keys already read are
  // handled. Only that window: a window closing drops the focus too, and the
  // server may name another window of the program for an instant before the
  // window manager settles; that case waits for the events in hand (Later).
  bool Regain(QWindow* Was) {
    if (activeAtom_ == XCB_ATOM_NONE || Was->handle() == nullptr || !TakesFocus(Was)) return false;
    const xcb_window_t window = static_cast<xcb_window_t>(Was->winId());
    if (ServerFocus() != window) return false;
    // The keys already on their way reach this window's commands.
    if (QWidget* widget = QWidget::find(window); widget != nullptr && widget->isWindow())
      QApplication::setActiveWindow(widget);
    TellActive(window);
    return true;
  }

  xcb_window_t ServerFocus() const {
    xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr);
    if (reply == nullptr) return XCB_WINDOW_NONE;
    const xcb_window_t focused = reply->focus;
    free(reply);
    return focused;
  }

  void Check() {
    const QWindow* focus = QGuiApplication::focusWindow();
    if (activeAtom_ == XCB_ATOM_NONE) return;
    if (focus != nullptr && focus->isVisible() && !Blocked(focus)) return;
    const xcb_window_t focused = ServerFocus();
    if (focused == XCB_WINDOW_NONE) return;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
      if (window->handle() == nullptr || static_cast<xcb_window_t>(window->winId()) != focused) continue;
      if (window != focus && TakesFocus(window)) TellActive(focused);
      return;
    }
  }

  // The toolkit takes a window manager's _NET_ACTIVE_WINDOW message on one
  // of its windows as that window's focus, as it takes a FocusIn. A request
  // for activation would not do: the window manager has nothing to change
  // and says nothing, and the toolkit does not even ask when the window it
  // holds focused stands over the one asked for. The message goes to the
  // program alone (a window's own client gets an event sent to the window
  // with no event mask), and only for the window the server has focused.
  void TellActive(xcb_window_t Window) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = Window;
    event.type = activeAtom_;
    xcb_send_event(connection_, 0, Window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    xcb_flush(connection_);
  }

  // A shown window the user can reach: not under a modal window, no popup or tooltip.
  bool TakesFocus(const QWindow* Window) const {
    const Qt::WindowType type = Window->type();
    return Window->isVisible() && !Blocked(Window) && type != Qt::Popup && type != Qt::ToolTip;
  }

  bool Blocked(const QWindow* Window) const { return blocked_.contains(const_cast<QWindow*>(Window)); }

  xcb_connection_t* connection_;
  xcb_atom_t activeAtom_ = XCB_ATOM_NONE;
  // The windows a modal window blocks now, as the toolkit told them.
  QHash<QWindow*, QMetaObject::Connection> blocked_;
  bool pending_ = false;
  // The toolkit's focus window as last told.
  QPointer<QWindow> focus_;
};

}  // namespace

void KeepHiddenWindowsFromInput() {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr || QGuiApplication::platformName() != QLatin1String("xcb")) return;
  const QString name = QStringLiteral("KeepHiddenWindowsFromInput");
  if (app->findChild<QObject*>(name, Qt::FindDirectChildrenOnly) != nullptr) return;
  (new THiddenWindowFocus(app))->setObjectName(name);
  if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
    new TInputWhereServerSends(app, x11->connection());
}
