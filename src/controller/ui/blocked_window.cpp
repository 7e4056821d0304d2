#include "controller/ui/blocked_window.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <cstdlib>
#include <utility>

#include "controller/ui/xcb_atom.h"
// Last: it declares C names Qt's headers do not expect.
#include <xcb/xcb.h>

namespace {

// A button press of the X input extension (XI 2), as XCB hands it on: the
// wire's event with XCB's full sequence number after its first 32 bytes.
struct TXIButtonPress {
  uint8_t ResponseType;
  uint8_t Extension;
  uint16_t Sequence;
  uint32_t Length;
  uint16_t EventType;
  uint16_t DeviceId;
  uint32_t Time;
  uint32_t Detail;
  uint32_t Root;
  uint32_t Event;
  uint32_t Child;
  uint32_t FullSequence;
  int32_t RootX;  // 16.16 fixed point
  int32_t RootY;
  int32_t EventX;
  int32_t EventY;
};
constexpr uint16_t kXIButtonPress = 4;

class TBlockedWindowWatch : public QObject, public QAbstractNativeEventFilter {
 public:
  TBlockedWindowWatch(QWidget& Window, std::function<void(bool, const QPoint&)> Request, xcb_connection_t* Connection)
      : QObject(&Window), window_(&Window), request_(std::move(Request)) {
    protocols_ = XcbAtom(Connection, "WM_PROTOCOLS");
    deleteWindow_ = XcbAtom(Connection, "WM_DELETE_WINDOW");
    const char kInput[] = "XInputExtension";
    xcb_query_extension_reply_t* input = xcb_query_extension_reply(
        Connection, xcb_query_extension(Connection, sizeof kInput - 1, kInput), nullptr);
    if (input != nullptr && input->present) inputOpcode_ = input->major_opcode;
    std::free(input);
    Window.installEventFilter(this);
    QCoreApplication::instance()->installNativeEventFilter(this);
  }
  ~TBlockedWindowWatch() override {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
  }

  bool nativeEventFilter(const QByteArray& Type, void* Message, qintptr*) override {
    if (!blocked_ || window_.isNull() || Type != "xcb_generic_event_t") return false;
    const auto own = static_cast<uint32_t>(window_->winId());
    const auto* event = static_cast<const xcb_generic_event_t*>(Message);
    switch (event->response_type & 0x7F) {
      case XCB_CLIENT_MESSAGE: {
        const auto* message = static_cast<const xcb_client_message_event_t*>(Message);
        if (message->window == own && message->format == 32 && message->type == protocols_ &&
            message->data.data32[0] == deleteWindow_)
          Tell(true, {});
        break;
      }
      case XCB_BUTTON_PRESS: {
        const auto* press = static_cast<const xcb_button_press_event_t*>(Message);
        Pressed(press->event, press->time, QPoint(press->event_x, press->event_y));
        break;
      }
      case XCB_GE_GENERIC: {
        const auto* press = static_cast<const TXIButtonPress*>(Message);
        if (inputOpcode_ != 0 && press->Extension == inputOpcode_ && press->EventType == kXIButtonPress)
          Pressed(press->Event, press->Time, QPoint(press->EventX >> 16, press->EventY >> 16));
        break;
      }
      default: break;
    }
    return false;
  }

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Watched == window_ && Event->type() == QEvent::WindowBlocked) blocked_ = true;
    if (Watched == window_ && Event->type() == QEvent::WindowUnblocked) blocked_ = false;
    return false;
  }

 private:
  // A press on the window or on a part of it with a native window of its own
  // (a tool bar may have one). The input extension reports one press for
  // each device that saw it (the pointer and the mouse behind it): one is told.
  void Pressed(uint32_t On, uint32_t Time, const QPoint& At) {
    if (Time == lastPress_) return;
    QWidget* target = QWidget::find(static_cast<WId>(On));
    if (target == nullptr || target->window() != window_) return;
    lastPress_ = Time;
    Tell(false, target->mapTo(window_.data(), At));
  }

  // Later, in the window's own time: the window system's event is being handled now.
  void Tell(bool Close, const QPoint& At) {
    QMetaObject::invokeMethod(this, [this, Close, At] {
      if (!window_.isNull()) request_(Close, At);
    }, Qt::QueuedConnection);
  }

  QPointer<QWidget> window_;
  std::function<void(bool, const QPoint&)> request_;
  bool blocked_ = false;
  xcb_atom_t protocols_ = XCB_ATOM_NONE;
  xcb_atom_t deleteWindow_ = XCB_ATOM_NONE;
  uint8_t inputOpcode_ = 0;
  uint32_t lastPress_ = 0;
};

}  // namespace

void WatchBlockedWindow(QWidget& Window, std::function<void(bool Close, const QPoint& At)> Request) {
  auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (QGuiApplication::platformName() != QLatin1String("xcb") || x11 == nullptr || x11->connection() == nullptr) return;
  new TBlockedWindowWatch(Window, std::move(Request), x11->connection());
}
