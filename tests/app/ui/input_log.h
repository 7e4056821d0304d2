#pragma once
// What became of the keys a desktop test typed: the server's events as the
// program received them (keys, focus changes, activation messages, windows
// mapped) and what the toolkit made of them (key presses, shortcut
// overrides, shortcuts with the object they reached, activation, windows
// shown and hidden), each with the milliseconds since the log started. A
// step whose key did nothing prints it, to tell a key that never reached the
// program from one that came and was refused, or went elsewhere.
#include <QAbstractNativeEventFilter>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QShortcut>
#include <QShortcutEvent>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

namespace xdesktop {

class TInputLog : public QObject, public QAbstractNativeEventFilter {
 public:
  // ActiveAtom: the server's _NET_ACTIVE_WINDOW atom, to name its messages.
  explicit TInputLog(unsigned long ActiveAtom) : activeAtom_(ActiveAtom) {
    QCoreApplication::instance()->installEventFilter(this);
    QCoreApplication::instance()->installNativeEventFilter(this);
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this,
            [this](QWindow* Window) { Add(QStringLiteral("focus window -> %1").arg(NameOf(Window))); });
    Restart();
  }
  ~TInputLog() override {
    if (QCoreApplication* app = QCoreApplication::instance()) {
      app->removeNativeEventFilter(this);
      app->removeEventFilter(this);
    }
  }
  TInputLog(const TInputLog&) = delete;
  TInputLog& operator=(const TInputLog&) = delete;

  // The log starts again, empty.
  void Restart() {
    lines_.clear();
    clock_.start();
  }

  // What the test did, among the rest.
  void Note(const QString& Line) { Add(QStringLiteral("test: ") + Line); }

  // Everything logged since the last Restart, a line each.
  QString Text() const { return lines_.join(QLatin1Char('\n')); }

  // What the program is doing as Keys (one shortcut, "Ctrl+Alt+C") goes: a
  // modal window or a menu that holds the input, a widget that grabbed the
  // keyboard, the windows shown, and each command bound to Keys with whether
  // it is enabled and shown where its key can reach it.
  static QString State(const QString& Keys) {
    QStringList said;
    said << QStringLiteral("modal %1, popup %2, keyboard grabber %3, focus widget %4")
                .arg(NameOf(QApplication::activeModalWidget()), NameOf(QApplication::activePopupWidget()),
                     NameOf(QWidget::keyboardGrabber()), NameOf(QApplication::focusWidget()));
    QStringList shown;
    for (QWidget* window : QApplication::topLevelWidgets())
      if (window->isVisible())
        shown << NameOf(window) + (window->isActiveWindow() ? QStringLiteral(" active") : QString()) +
                     (window->isEnabled() ? QString() : QStringLiteral(" disabled")) +
                     (window->isModal() ? QStringLiteral(" modal") : QString());
    said << QStringLiteral("shown: ") + shown.join(QStringLiteral(", "));
    const QKeySequence key(Keys);
    QStringList bound;
    for (QWidget* window : QApplication::topLevelWidgets()) {
      for (QAction* action : window->findChildren<QAction*>())
        if (action->shortcuts().contains(key))
          bound << QStringLiteral("%1 of %2 %3%4").arg(NameOf(action), NameOf(window),
                                                      action->isEnabled() ? QStringLiteral("enabled") : QStringLiteral("disabled"),
                                                      action->isVisible() ? QString() : QStringLiteral(" invisible"));
      for (QShortcut* shortcut : window->findChildren<QShortcut*>())
        if (shortcut->keys().contains(key))
          bound << QStringLiteral("shortcut of %1 %2").arg(NameOf(window), shortcut->isEnabled() ? QStringLiteral("enabled")
                                                                                              : QStringLiteral("disabled"));
    }
    said << Keys + QStringLiteral(" bound to: ") + (bound.isEmpty() ? QStringLiteral("nothing") : bound.join(QStringLiteral(", ")));
    return said.join(QStringLiteral("; "));
  }

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    switch (Event->type()) {
      case QEvent::KeyPress:
      case QEvent::ShortcutOverride: {
        const auto* key = static_cast<QKeyEvent*>(Event);
        if (key->isAutoRepeat()) break;
        Add(QStringLiteral("%1 %2 to %3").arg(Event->type() == QEvent::KeyPress ? QStringLiteral("KeyPress") : QStringLiteral("ShortcutOverride"),
                                               QKeySequence(key->keyCombination()).toString(), NameOf(Watched)));
        break;
      }
      case QEvent::Shortcut: {
        const auto* shortcut = static_cast<QShortcutEvent*>(Event);
        const auto* action = qobject_cast<QAction*>(Watched);
        Add(QStringLiteral("Shortcut %1 to %2%3%4").arg(shortcut->key().toString(), NameOf(Watched),
                                                        shortcut->isAmbiguous() ? QStringLiteral(" (ambiguous)") : QString(),
                                                        action != nullptr && !action->isEnabled() ? QStringLiteral(" (disabled)") : QString()));
        break;
      }
      case QEvent::WindowActivate:
      case QEvent::WindowDeactivate:
      case QEvent::Show:
      case QEvent::Hide:
      case QEvent::WindowBlocked:
      case QEvent::WindowUnblocked:
        if (Watched->isWidgetType() && static_cast<QWidget*>(Watched)->isWindow())
          Add(QStringLiteral("%1 %2").arg(NameOf(Watched), TypeName(Event->type())));
        break;
      default:
        break;
    }
    return false;
  }

  bool nativeEventFilter(const QByteArray& Type, void* Message, qintptr*) override {
    if (Type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(Message);
    const bool sent = (event->response_type & 0x80) != 0;
    switch (event->response_type & 0x7F) {
      case XCB_KEY_PRESS: {
        const auto* key = static_cast<const xcb_key_press_event_t*>(Message);
        Add(QStringLiteral("X KeyPress %1 state 0x%2 at 0x%3").arg(key->detail).arg(key->state, 0, 16).arg(key->event, 0, 16));
        break;
      }
      case XCB_FOCUS_IN:
      case XCB_FOCUS_OUT: {
        const auto* focus = static_cast<const xcb_focus_in_event_t*>(Message);
        Add(QStringLiteral("X %1 0x%2 mode %3 detail %4")
                .arg((event->response_type & 0x7F) == XCB_FOCUS_IN ? QStringLiteral("FocusIn") : QStringLiteral("FocusOut"))
                .arg(focus->event, 0, 16)
                .arg(focus->mode)
                .arg(focus->detail));
        break;
      }
      case XCB_CLIENT_MESSAGE: {
        const auto* message = static_cast<const xcb_client_message_event_t*>(Message);
        if (message->type == activeAtom_)
          Add(QStringLiteral("X _NET_ACTIVE_WINDOW 0x%1%2").arg(message->window, 0, 16).arg(sent ? QStringLiteral(" (sent)") : QString()));
        break;
      }
      case XCB_MAP_NOTIFY:
      case XCB_UNMAP_NOTIFY: {
        const auto* map = static_cast<const xcb_map_notify_event_t*>(Message);
        if (map->event == map->window)
          Add(QStringLiteral("X %1 0x%2").arg((event->response_type & 0x7F) == XCB_MAP_NOTIFY ? QStringLiteral("Map") : QStringLiteral("Unmap"))
                  .arg(map->window, 0, 16));
        break;
      }
      default:
        break;
    }
    return false;
  }

 private:
  void Add(const QString& Line) { lines_ << QStringLiteral("%1 ms %2").arg(clock_.elapsed()).arg(Line); }

  static QString NameOf(const QObject* Object) {
    if (Object == nullptr) return QStringLiteral("none");
    QString name = QString::fromLatin1(Object->metaObject()->className());
    if (!Object->objectName().isEmpty()) name += QLatin1Char(' ') + Object->objectName();
    if (Object->isWidgetType() && static_cast<const QWidget*>(Object)->isWindow() &&
        static_cast<const QWidget*>(Object)->internalWinId() != 0)
      name += QStringLiteral(" 0x%1").arg(static_cast<const QWidget*>(Object)->internalWinId(), 0, 16);
    if (Object->isWindowType() && static_cast<const QWindow*>(Object)->handle() != nullptr)
      name += QStringLiteral(" 0x%1%2").arg(static_cast<const QWindow*>(Object)->winId(), 0, 16)
                  .arg(static_cast<const QWindow*>(Object)->isVisible() ? QString() : QStringLiteral(" (hidden)"));
    return name;
  }

  static QString TypeName(QEvent::Type Type) {
    switch (Type) {
      case QEvent::WindowActivate: return QStringLiteral("activated");
      case QEvent::WindowDeactivate: return QStringLiteral("deactivated");
      case QEvent::Show: return QStringLiteral("shown");
      case QEvent::Hide: return QStringLiteral("hidden");
      case QEvent::WindowBlocked: return QStringLiteral("blocked");
      case QEvent::WindowUnblocked: return QStringLiteral("unblocked");
      default: return QString::number(Type);
    }
  }

  unsigned long activeAtom_;
  QStringList lines_;
  QElapsedTimer clock_;
};

}  // namespace xdesktop
