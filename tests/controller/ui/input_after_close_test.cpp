// A window that closes gives the keys back to the window the user sees
// active, on a real X server with a window manager, however late the window
// manager and the program hear of each other: the window manager may focus
// the closing window before the program has handled anything, and the
// program may hear of that focus only once the window has gone. That lateness
// is made, not waited for: the program's own events are held while the window
// manager works.
#include <QAbstractNativeEventFilter>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QVBoxLayout>
#include <QWindow>
#include <QtTest>

#include <functional>
#include <memory>

#include "controller/ui/opener_window.h"
#include <xcb/xcb.h>
// Last: it brings Xlib's macros.
#include "app/ui/x_desktop.h"

namespace {

xdesktop::TXDesktop* InputDesktop = nullptr;

// When the closing window goes, against what the window manager has done.
enum class TWhen {
  // The window manager focused it and has already given the focus back to
  // the window below before the program handles a single event.
  FocusedAndBackBeforeProgram,
  // The window manager focused it before the program heard of that.
  FocusedBeforeProgram,
};

// Waits on the server alone: the program's events stay queued meanwhile.
bool ServerSoon(const std::function<bool()>& Done) {
  for (int i = 0; i < xdesktop::TXDesktop::kCeilingMs / 10; ++i) {
    if (Done()) return true;
    usleep(10000);
  }
  return Done();
}

// What the program asked of the server goes now, its events left unread.
void SendToServer() {
  if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) xcb_flush(x11->connection());
}

// Once the program has handled every event the server sent it so far, and
// what it asked of the server meanwhile has gone: it changes a property of
// Window and waits for the server's news of that change, which comes after
// every event before it.
class TCaughtUp : public QAbstractNativeEventFilter {
 public:
  bool nativeEventFilter(const QByteArray& Type, void* Message, qintptr*) override {
    const auto* event = static_cast<const xcb_generic_event_t*>(Message);
    if (Type == "xcb_generic_event_t" && (event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY &&
        reinterpret_cast<const xcb_property_notify_event_t*>(event)->atom == mark_)
      seen_ = true;
    return false;
  }

  [[nodiscard]] bool Wait(const QWidget& Window) {
    xcb_connection_t* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    static constexpr char kMark[] = "TD_CAUGHT_UP";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(x11, xcb_intern_atom(x11, 0, sizeof kMark - 1, kMark), nullptr);
    if (atom == nullptr) return false;
    mark_ = atom->atom;
    free(atom);
    seen_ = false;
    QCoreApplication::instance()->installNativeEventFilter(this);
    const quint32 value = 1;
    xcb_change_property(x11, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(Window.winId()), mark_, XCB_ATOM_INTEGER,
                        32, 1, &value);
    xcb_flush(x11);
    const bool seen = QTest::qWaitFor([this] { return seen_; }, xdesktop::TXDesktop::kCeilingMs);
    QCoreApplication::instance()->removeNativeEventFilter(this);
    // What handling them posted for later.
    QCoreApplication::processEvents();
    xcb_flush(x11);
    return seen;
  }

 private:
  xcb_atom_t mark_ = XCB_ATOM_NONE;
  bool seen_ = false;
};

}  // namespace

class InputAfterCloseTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    TD_REQUIRE_X_DESKTOP(InputDesktop);
    GiveInputBackOnClose();
  }

  void theWindowBelowTakesTheKeys_data() {
    // The window below: an application-modal dialog or a plain window; the
    // closing one: a modal question (activated as it shows) or a plain window.
    QTest::addColumn<bool>("modalBelow");
    QTest::addColumn<bool>("modalClosing");
    QTest::addColumn<int>("when");
    const struct {
      const char* Name;
      TWhen When;
    } whens[] = {
        {"focused and given back before the program looked", TWhen::FocusedAndBackBeforeProgram},
        {"focused before the program looked", TWhen::FocusedBeforeProgram},
    };
    for (const bool modalBelow : {true, false})
      for (const bool modalClosing : {true, false})
        for (const auto& when : whens)
          QTest::newRow(qPrintable(QStringLiteral("%1 under %2: %3")
                                       .arg(modalClosing ? "question" : "window")
                                       .arg(modalBelow ? "modal dialog" : "window")
                                       .arg(when.Name)))
              << modalBelow << modalClosing << static_cast<int>(when.When);
  }

  void theWindowBelowTakesTheKeys() {
    QFETCH(bool, modalBelow);
    QFETCH(bool, modalClosing);
    QFETCH(int, when);
    xdesktop::TXDesktop& desktop = *InputDesktop;

    QWidget owner;
    owner.resize(600, 400);
    owner.show();
    QVERIFY(QTest::qWaitForWindowActive(&owner, xdesktop::TXDesktop::kCeilingMs));

    QDialog below(&owner);
    auto* edit = new QLineEdit(&below);
    (new QVBoxLayout(&below))->addWidget(edit);
    below.resize(300, 200);
    if (modalBelow) below.setWindowModality(Qt::ApplicationModal);
    below.show();
    QVERIFY(QTest::qWaitFor([&] { return QApplication::activeWindow() == &below && desktop.TakesKeys(below.winId()); },
                            xdesktop::TXDesktop::kCeilingMs));
    edit->setFocus();

    std::unique_ptr<QWidget> closing;
    if (modalClosing) {
      auto box = std::make_unique<QMessageBox>(QMessageBox::Question, "q", "q?", QMessageBox::Yes | QMessageBox::No,
                                               &below);
      box->setWindowModality(Qt::ApplicationModal);
      closing = std::move(box);
    } else {
      closing = std::make_unique<QDialog>(&below);
      closing->resize(200, 100);
    }

    closing->show();
    SendToServer();
    QVERIFY2(ServerSoon([&] { return desktop.TakesKeys(closing->winId()); }),
             qPrintable(desktop.FocusState(closing->winId())));
    closing->hide();
    SendToServer();
    if (static_cast<TWhen>(when) == TWhen::FocusedAndBackBeforeProgram)
      QVERIFY2(ServerSoon([&] { return desktop.TakesKeys(below.winId()); }), qPrintable(desktop.FocusState(below.winId())));

    // What the user sees: the window below is the window manager's active
    // one and holds the server's focus. Then it must take what is typed.
    // The keys come after the program has heard all that happened: what
    // it made of it is what counts, not how soon.
    QVERIFY(TCaughtUp().Wait(below));
    QVERIFY2(QTest::qWaitFor([&] { return desktop.TakesKeys(below.winId()); }, xdesktop::TXDesktop::kCeilingMs),
             qPrintable(desktop.FocusState(below.winId())));
    TypedInto(desktop, below, *edit);
  }

  // The window the server sends the keys to takes them, whatever the
  // toolkit heard last. The program asks for another window's activation
  // while the window manager cannot act on it yet (busy, or paused here),
  // and that window closes before the window manager gets to it: the server
  // never moves its focus, and the window below still holds it and is the
  // window manager's active one. The program hears its own request on the
  // way to the window manager, before or after the window has closed.
  void theWindowTheServerFocusesTakesTheKeys_data() {
    QTest::addColumn<bool>("ownWindow");
    QTest::addColumn<bool>("heardAfterClose");
    for (const bool ownWindow : {false, true})
      for (const bool heardAfterClose : {false, true})
        QTest::newRow(qPrintable(QStringLiteral("%1, its activation heard %2")
                                     .arg(ownWindow ? "a window of its own" : "a window over the window below")
                                     .arg(heardAfterClose ? "after it closed" : "while it showed")))
            << ownWindow << heardAfterClose;
  }

  void theWindowTheServerFocusesTakesTheKeys() {
    QFETCH(bool, ownWindow);
    QFETCH(bool, heardAfterClose);
    xdesktop::TXDesktop& desktop = *InputDesktop;

    QWidget below;
    auto* edit = new QLineEdit(&below);
    (new QVBoxLayout(&below))->addWidget(edit);
    below.resize(400, 300);
    below.show();
    QVERIFY(QTest::qWaitFor([&] { return QApplication::activeWindow() == &below && desktop.TakesKeys(below.winId()); },
                            xdesktop::TXDesktop::kCeilingMs));
    edit->setFocus();

    // Shown once and given back: it is on the screen, unfocused.
    QWidget other(ownWindow ? nullptr : &below, Qt::Window);
    other.resize(200, 100);
    other.show();
    QVERIFY(QTest::qWaitFor([&] { return QApplication::activeWindow() == &other && desktop.TakesKeys(other.winId()); },
                            xdesktop::TXDesktop::kCeilingMs));
    below.activateWindow();
    QVERIFY2(QTest::qWaitFor([&] { return QApplication::activeWindow() == &below && desktop.TakesKeys(below.winId()); },
                             xdesktop::TXDesktop::kCeilingMs),
             qPrintable(desktop.FocusState(below.winId())));

    desktop.PauseWindowManager();
    other.activateWindow();
    if (!heardAfterClose)
      QVERIFY(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == other.windowHandle(); },
                              xdesktop::TXDesktop::kCeilingMs));
    other.hide();
    SendToServer();
    desktop.ResumeWindowManager();

    // The keys come after the program has heard all that happened: what
    // it made of it is what counts, not how soon.
    QVERIFY(TCaughtUp().Wait(below));
    QVERIFY2(QTest::qWaitFor([&] { return desktop.TakesKeys(below.winId()); }, xdesktop::TXDesktop::kCeilingMs),
             qPrintable(desktop.FocusState(below.winId())));
    TypedInto(desktop, below, *edit);
  }

  // The toolkit ends the wait a loss of the focus starts, for the gain that
  // should follow, only on a gain the server reports: a gain it takes from an
  // activation message leaves the wait running, and once over it leaves no
  // window active while the server still focuses the window. Keys the server
  // sent meanwhile are handled next, and the toolkit hands a command key only
  // to its active window: the window must be that one again by then.
  void aKeyAfterTheToolkitDropsItsFocusReachesTheWindow_data() {
    QTest::addColumn<bool>("ownWindow");
    QTest::newRow("a window over another") << false;
    QTest::newRow("a window of its own") << true;
  }

  void aKeyAfterTheToolkitDropsItsFocusReachesTheWindow() {
    QFETCH(bool, ownWindow);
    xdesktop::TXDesktop& desktop = *InputDesktop;

    QWidget first;
    first.resize(300, 200);
    QWidget window(ownWindow ? nullptr : &first, Qt::Window);
    auto* edit = new QLineEdit(&window);
    (new QVBoxLayout(&window))->addWidget(edit);
    window.resize(400, 300);
    int done = 0;
    auto* command = new QAction(&window);
    command->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+C")));
    window.addAction(command);
    connect(command, &QAction::triggered, &window, [&done] { ++done; });
    if (!ownWindow) first.show();
    window.show();
    QVERIFY(QTest::qWaitFor([&] { return QApplication::activeWindow() == &window && desktop.TakesKeys(window.winId()); },
                            xdesktop::TXDesktop::kCeilingMs));
    edit->setFocus();

    // What the toolkit holds active as its wait ends is what the keys
    // already sent meet.
    bool dropped = false;
    const QWidget* activeThen = nullptr;
    const QMetaObject::Connection watch = connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [&](QWindow* Focus) {
      if (Focus != nullptr || dropped) return;
      dropped = true;
      activeThen = QApplication::activeWindow();
    });
    // A loss, then a gain by message, both to the program alone.
    xcb_connection_t* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    xcb_focus_out_event_t lost{};
    lost.response_type = XCB_FOCUS_OUT;
    lost.event = static_cast<xcb_window_t>(window.winId());
    lost.mode = XCB_NOTIFY_MODE_NORMAL;
    lost.detail = XCB_NOTIFY_DETAIL_NONLINEAR;
    xcb_send_event(x11, 0, lost.event, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&lost));
    static constexpr char kActive[] = "_NET_ACTIVE_WINDOW";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(x11, xcb_intern_atom(x11, 0, sizeof kActive - 1, kActive), nullptr);
    QVERIFY(atom != nullptr);
    xcb_client_message_event_t gained{};
    gained.response_type = XCB_CLIENT_MESSAGE;
    gained.format = 32;
    gained.window = lost.event;
    gained.type = atom->atom;
    free(atom);
    xcb_send_event(x11, 0, lost.event, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&gained));
    xcb_flush(x11);

    const bool ended = QTest::qWaitFor([&] { return dropped; }, xdesktop::TXDesktop::kCeilingMs);
    disconnect(watch);
    QVERIFY2(ended, "the toolkit kept its focus: the state this is about never came");
    QVERIFY2(activeThen == &window,
             qPrintable(QStringLiteral("as the toolkit dropped its focus, its active window was %1; %2")
                            .arg(activeThen == nullptr ? "none" : "another")
                            .arg(desktop.FocusState(window.winId()))));
    // And the keys typed from then on.
    QVERIFY(desktop.KeysSoon(QStringLiteral("Ctrl+Alt+C")));
    QVERIFY2(QTest::qWaitFor([&] { return done == 1; }, xdesktop::TXDesktop::kCeilingMs),
             qPrintable(desktop.FocusState(window.winId())));
    TypedInto(desktop, window, *edit);
  }

 private:
  // Typed keys reach Edit in Window, and Window is Qt's active one: its
  // window keys (shortcuts) work only while it is.
  static void TypedInto(xdesktop::TXDesktop& Desktop, QWidget& Window, QLineEdit& Edit) {
    QVERIFY(Desktop.KeysSoon(QStringLiteral("4 2")));
    const bool typed = QTest::qWaitFor([&] { return Edit.text() == QLatin1String("42"); }, xdesktop::TXDesktop::kCeilingMs);
    const auto state = [&] {
      const QWidget* active = QApplication::activeWindow();
      const QWindow* focus = QGuiApplication::focusWindow();
      return QStringLiteral("typed «%1»; Qt's active window %2 (%3), focus window %4; %5")
          .arg(Edit.text())
          .arg(active == nullptr ? "none" : active == &Window ? "the window below" : active->metaObject()->className())
          .arg(active != nullptr && active->isVisible() ? "shown" : "not shown")
          .arg(focus == nullptr ? QStringLiteral("none") : QStringLiteral("0x%1").arg(focus->winId(), 0, 16))
          .arg(Desktop.FocusState(Window.winId()));
    };
    QVERIFY2(typed, qPrintable(state()));
    QVERIFY2(QApplication::activeWindow() == &Window, qPrintable(state()));
  }
};

TD_X_DESKTOP_MAIN(InputAfterCloseTest, InputDesktop)
#include "input_after_close_test.moc"
