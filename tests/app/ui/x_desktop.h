#pragma once
// A desktop of its own for tests whose fault shows only with a real X server
// and a window manager: activation, focus and the input events the server
// delivers. TXDesktop starts Xvfb on a free display (the server picks it and
// reports it through -displayfd) and openbox on it, and feeds the server
// pointer and key events through the XTEST extension, as a user's hand would.
// It must be made before the QApplication, which then connects to it.
#include <QApplication>
#include <QByteArray>
#include <QGuiApplication>
#include <QStyleHints>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QPointer>
#include <QWidget>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <map>
#include <string>
#include <utility>
#include <thread>
#include <vector>

#include "app/ui/input_log.h"

// Last: Xlib's macros (None, Bool, KeyPress) would break Qt's headers.
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

extern char** environ;

namespace xdesktop {

class TXDesktop {
 public:
  static constexpr int kCeilingMs = 30000;
  // openbox's own double click time, as it comes.
  static constexpr int kWindowManagerDoubleClickMs = 500;

  TXDesktop() {
    if (!StartServer()) return;
    qputenv("DISPLAY", display_);
    qputenv("QT_QPA_PLATFORM", "xcb");
    if (!StartWindowManager()) return;
  }

  ~TXDesktop() {
    if (x_ != nullptr) XCloseDisplay(x_);
    Stop(wm_);
    Stop(server_);
  }

  TXDesktop(const TXDesktop&) = delete;
  TXDesktop& operator=(const TXDesktop&) = delete;

  // The server could not start: the tests cannot run here (Why says why).
  bool NoServer() const { return server_ <= 0; }
  bool Ready() const { return x_ != nullptr && wm_ > 0; }
  QString Why;

  // A click at Global, once what stands there on the screen is a window
  // that is still there: a window closed a moment ago keeps the window
  // manager's frame on the screen, with nothing in it, until the window
  // manager gets round to it, and a busy one is slow to. Whether it
  // clicked: the caller tries again later when it did not. Button 1 is the
  // left one, 3 the right one.
  // The program's window found there must be placed as the server has it
  // (PlaceSettled), or the point worked out from it is not where it lands.
  // Nor does it click the same window with the same button again within a
  // double click's time (DoubleClickSoon): a step clicks again when the
  // first click has not done its work yet, and a busy window manager that
  // handles both later takes them for a double click, which on a title bar
  // maximises the window.
  [[nodiscard]] bool Click(QPoint Global, unsigned Button = 1) {
    if (!LiveAt(Global) || !PointerFree()) return false;
    if (const QWidget* there = ProgramWindowAt(Global); there != nullptr && !PlaceSettled(there)) return false;
    const ::Window top = TopAt(Global);
    if (DoubleClickSoon(top, Button)) return false;
    XTestFakeMotionEvent(x_, -1, Global.x(), Global.y(), CurrentTime);
    XTestFakeButtonEvent(x_, Button, True, CurrentTime);
    XTestFakeButtonEvent(x_, Button, False, CurrentTime);
    // The window manager and the program compare the times the server gave
    // the presses: the time since this one counts from once the server has
    // taken it.
    XSync(x_, False);
    lastClick_ = {top, Button, std::chrono::steady_clock::now()};
    if (!log_.isNull()) log_->Note(QStringLiteral("clicked at (%1, %2)").arg(Global.x()).arg(Global.y()));
    return true;
  }

  // Whether a click with Button on Top (a child of the root: a frame, or a
  // window of its own) now would make a double click with the last one: the
  // window manager's time (500 ms unless set otherwise) or the program's,
  // whichever is longer, has not passed since.
  bool DoubleClickSoon(unsigned long Top, unsigned Button) const {
    if (lastClick_.Top != Top || lastClick_.Button != Button) return false;
    const auto interval = std::chrono::milliseconds(
        std::max(kWindowManagerDoubleClickMs, QGuiApplication::styleHints()->mouseDoubleClickInterval()));
    return std::chrono::steady_clock::now() - lastClick_.At <= interval;
  }

  // A click at Global on Window (a top-level's native window), once its
  // frame is what the pointer finds there: a window the window manager has
  // not yet put behind, or not yet taken off the screen, takes no click
  // meant for Window. Whether it clicked.
  // Global, worked out from the program's idea of where Window lies, is
  // where the click lands only once that idea is the server's (PlaceSettled).
  [[nodiscard]] bool ClickInto(unsigned long Window, QPoint Global, unsigned Button = 1) {
    const QWidget* window = QWidget::find(Window);
    return (window == nullptr || PlaceSettled(window)) && FrameOnTopAt(Window, Global) && Click(Global, Button);
  }

  // Whether the program places Window (a top-level widget) where the server
  // has it: the program learns of the window manager's moves from its events,
  // which a starved window manager sends late, and a point worked out from a
  // widget's place meanwhile lands on another part of the screen (a toolbar
  // button below the menu title meant).
  bool PlaceSettled(const QWidget* Window) {
    return Window->isVisible() && Window->mapToGlobal(QPoint(0, 0)) == RootPosition(Window->winId());
  }

  // The same for a test that runs straight on rather than from a timer's
  // steps: each waits for the moment it can go, the program's events
  // handled meanwhile. False when that never came: the ceiling is for a
  // hung desktop, not how long it takes.
  bool ClickSoon(QPoint Global, unsigned Button = 1) {
    return QTest::qWaitFor([&] { return Click(Global, Button); }, kCeilingMs);
  }
  bool ClickIntoSoon(unsigned long Window, QPoint Global) {
    return QTest::qWaitFor([&] { return ClickInto(Window, Global); }, kCeilingMs);
  }
  bool KeysSoon(const QString& Sequences) {
    return QTest::qWaitFor([&] { return Keys(Sequences); }, kCeilingMs);
  }

  // Whether the window on top at Global is one still on the screen: a
  // window of its own (a menu), or a frame whose window is mapped. An
  // empty screen there counts too.
  bool LiveAt(QPoint Global) {
    const ::Window root = DefaultRootWindow(x_);
    ::Window top = 0;
    int x = 0, y = 0;
    if (!XTranslateCoordinates(x_, root, root, Global.x(), Global.y(), &x, &y, &top) || top == 0) return true;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(x_, top, &attributes) == 0) return false;
    if (attributes.override_redirect) return true;
    const ::Window client = ClientIn(top);
    return client == 0 || Viewable(client);
  }

  // The child of the root the pointer finds at Global (a frame, or a window
  // of its own); 0 when none.
  unsigned long TopAt(QPoint Global) {
    const ::Window root = DefaultRootWindow(x_);
    ::Window top = 0;
    int x = 0, y = 0;
    return XTranslateCoordinates(x_, root, root, Global.x(), Global.y(), &x, &y, &top) ? top : 0;
  }

  // Whether a click made now goes on at once: not while a window manager
  // holds the pointer, as it does with a click on a window it has not
  // focused yet until it lets that click go on. A starved one keeps a second
  // click with the first and hands both on together: the second then undoes
  // what the first did (the menu it opened closes again), or lands on what
  // the first opened. A pointer the program holds itself (an open menu)
  // takes the click.
  bool PointerFree() {
    const int grabbed =
        XGrabPointer(x_, DefaultRootWindow(x_), False, 0, GrabModeAsync, GrabModeAsync, 0, 0, CurrentTime);
    if (grabbed == GrabSuccess) XUngrabPointer(x_, CurrentTime);
    XSync(x_, False);
    return grabbed == GrabSuccess || (grabbed == AlreadyGrabbed && QApplication::activePopupWidget() != nullptr);
  }

  // The program's top-level window the pointer finds at Global, as the
  // server stacks them (in its frame, or a window of its own: a menu); none
  // when what stands there is not the program's.
  const QWidget* ProgramWindowAt(QPoint Global) {
    const ::Window root = DefaultRootWindow(x_);
    ::Window top = 0;
    int x = 0, y = 0;
    XWindowAttributes attributes;
    if (!XTranslateCoordinates(x_, root, root, Global.x(), Global.y(), &x, &y, &top) || top == 0 ||
        XGetWindowAttributes(x_, top, &attributes) == 0)
      return nullptr;
    const ::Window client = attributes.override_redirect ? top : ClientIn(top);
    return client != 0 ? QWidget::find(client) : nullptr;
  }

  // Whether the server's input focus is on the window the window manager
  // holds active, and that window is on the screen: after a window closes,
  // or another is activated, a busy window manager moves the focus late,
  // and keys sent meanwhile reach the closed window, or none.
  bool FocusSettled() {
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(x_, &focus, &revert);
    return focus != 0 && focus != PointerRoot && focus == ActiveWindow() && Viewable(focus);
  }

  // Whether the window manager's frame around Window (or Window itself, when
  // it has no frame) is what the pointer finds first at Global: no other
  // window covers it there.
  bool FrameOnTopAt(unsigned long Window, QPoint Global) {
    const ::Window root = DefaultRootWindow(x_);
    ::Window child = 0;
    int x = 0, y = 0;
    if (!XTranslateCoordinates(x_, root, root, Global.x(), Global.y(), &x, &y, &child) || child == 0) return false;
    const ::Window frame = FrameOf(Window);
    return frame != 0 && frame == child;
  }

  // Where the window manager's frame around Window lies on the screen, as the
  // server has it (a toolkit may learn of the frame late); Window's own
  // place when it has no frame; empty when the server does not know it.
  QRect FrameRect(unsigned long Window) {
    const ::Window frame = FrameOf(Window);
    XWindowAttributes attributes;
    if (frame == 0 || XGetWindowAttributes(x_, frame, &attributes) == 0) return {};
    return {attributes.x, attributes.y, attributes.width + 2 * attributes.border_width,
            attributes.height + 2 * attributes.border_width};
  }

  // The names of the atoms Window's property Name lists (_NET_WM_ALLOWED_ACTIONS,
  // say); empty while it is not set.
  QStringList AtomNames(unsigned long Window, const char* Name) {
    QStringList names;
    ::Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(x_, Window, XInternAtom(x_, Name, False), 0, 1024, False, XA_ATOM, &type, &format, &count,
                           &after, &data) == Success &&
        data != nullptr && format == 32) {
      const auto* atoms = reinterpret_cast<const ::Atom*>(data);
      for (unsigned long i = 0; i < count; ++i) {
        char* atomName = XGetAtomName(x_, atoms[i]);
        if (atomName != nullptr) names << QString::fromLatin1(atomName);
        XFree(atomName);
      }
    }
    if (data != nullptr) XFree(data);
    return names;
  }

  // What the server and the window manager say of the input focus, and of
  // Window's place among the windows: told when a window never became active.
  QString FocusState(unsigned long Window) {
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(x_, &focus, &revert);
    const auto windowValue = [this](::Window Of, const char* Name) -> unsigned long {
      ::Atom type = 0;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      unsigned long value = 0;
      if (XGetWindowProperty(x_, Of, XInternAtom(x_, Name, False), 0, 1, False, XA_WINDOW, &type, &format, &count,
                             &after, &data) == Success &&
          data != nullptr && format == 32 && count == 1)
        value = *reinterpret_cast<const unsigned long*>(data);
      if (data != nullptr) XFree(data);
      return value;
    };
    const QString said = QStringLiteral("X focus 0x%1, active 0x%2")
                             .arg(focus, 0, 16)
                             .arg(windowValue(DefaultRootWindow(x_), "_NET_ACTIVE_WINDOW"), 0, 16);
    if (Window == 0) return said;
    return said + QStringLiteral(", window 0x%1 over 0x%2, state %3")
        .arg(Window, 0, 16)
        .arg(windowValue(Window, "WM_TRANSIENT_FOR"), 0, 16)
        .arg(AtomNames(Window, "_NET_WM_STATE").join(QLatin1Char(' ')));
  }

  // Whether the window manager has made Window the active one and the server
  // sends it the keys: a key sent before may reach no window at all, and a
  // key the window manager binds (Alt+F4) acts on the window it holds active.
  bool TakesKeys(unsigned long Window) {
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(x_, &focus, &revert);
    return ActiveWindow() == Window && focus == Window;
  }

  // The window the window manager holds active; 0 when none.
  unsigned long ActiveWindow() {
    ::Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    unsigned long active = 0;
    if (XGetWindowProperty(x_, DefaultRootWindow(x_), XInternAtom(x_, "_NET_ACTIVE_WINDOW", False), 0, 1, False,
                           XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
        data != nullptr && format == 32 && count == 1)
      active = *reinterpret_cast<const unsigned long*>(data);
    if (data != nullptr) XFree(data);
    return active;
  }

  // Asks the window manager to minimise Window the two ways a panel, a key
  // or another program asks it: WM_CHANGE_STATE to IconicState, and
  // _NET_WM_STATE_HIDDEN added.
  void AskMinimise(unsigned long Window) {
    XIconifyWindow(x_, Window, DefaultScreen(x_));
    SendToRoot(Window, "_NET_WM_STATE", {1, static_cast<long>(XInternAtom(x_, "_NET_WM_STATE_HIDDEN", False)), 0, 2, 0});
  }

  // Asks the window manager to move Window's frame by Dx to the right. It
  // handles its requests in turn: once Window has moved, those sent before
  // were handled too.
  void AskMoveBy(unsigned long Window, int Dx) {
    const QPoint at = RootPosition(Window);
    // x and y given (bits 8, 9), from a pager (2 << 12), the window's own gravity.
    SendToRoot(Window, "_NET_MOVERESIZE_WINDOW", {(1 << 8) | (1 << 9) | (2 << 12), at.x() + Dx, at.y(), 0, 0});
  }

  // Where Window's top left corner lies on the screen.
  QPoint RootPosition(unsigned long Window) {
    int x = 0, y = 0;
    ::Window child = 0;
    XTranslateCoordinates(x_, Window, DefaultRootWindow(x_), 0, 0, &x, &y, &child);
    return {x, y};
  }

  // The place the program asked the window manager for Window, as its
  // WM_NORMAL_HINTS say: a window manager keeps a place the user or the
  // program gave, and places the others by its own rule. Told when a window
  // stands elsewhere than a test expects.
  QString AskedPlace(unsigned long Window) {
    XSizeHints hints{};
    long supplied = 0;
    if (XGetWMNormalHints(x_, Window, &hints, &supplied) == 0) return QStringLiteral("no hints");
    if ((hints.flags & (USPosition | PPosition)) == 0) return QStringLiteral("no place");
    return QStringLiteral("%1,%2 (%3)")
        .arg(hints.x)
        .arg(hints.y)
        .arg((hints.flags & USPosition) != 0 ? QStringLiteral("user's") : QStringLiteral("program's"));
  }

  // Whether Window is mapped and all its ancestors too: on the screen.
  bool Viewable(unsigned long Window) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(x_, Window, &attributes) != 0 && attributes.map_state == IsViewable;
  }

  // Changes of Window's property Name (set, replaced or deleted) are counted
  // from now on, whoever makes them: the program or the window manager.
  void WatchProperty(unsigned long Window, const char* Name) {
    XSelectInput(x_, Window, PropertyChangeMask);
    watched_[{Window, XInternAtom(x_, Name, False)}] += 0;
    XFlush(x_);
  }
  // How many times Window's property Name changed since it was watched.
  int PropertyChanges(unsigned long Window, const char* Name) {
    TakeEvents();
    const auto at = watched_.find({Window, XInternAtom(x_, Name, False)});
    return at != watched_.end() ? at->second : 0;
  }

  // The window manager's frames are followed from now on: where each stood
  // when it was mapped, which is where the user first sees the window.
  void WatchFrames() {
    XSelectInput(x_, DefaultRootWindow(x_), SubstructureNotifyMask);
    XFlush(x_);
  }
  // Where the frame around Window stood when the window manager mapped it
  // (watched since WatchFrames); a null point when that was not seen.
  QPoint FrameMappedAt(unsigned long Window) {
    TakeEvents();
    const auto at = mappedAt_.find(FrameOf(Window));
    return at != mappedAt_.end() ? at->second : QPoint();
  }

  // The window manager stops, as one starved of the processor does: what
  // the program asks of it meanwhile waits, and it is all handled in one go
  // once it goes on. Stopped while it held the server to itself (it does
  // so briefly as it frames a window), it would hold every other client
  // with it, the program and this desktop too, and nothing would let it go
  // on: so it is stopped only once the server answers someone else, and let
  // go on and stopped again until then. The wait for that answer only tells
  // a held server from a slow one, and grows each time: a slow answer costs
  // another try, never the outcome.
  void PauseWindowManager() {
    if (wm_ <= 0) return;
    for (int attempt = 1;; ++attempt) {
      kill(wm_, SIGSTOP);
      auto answered = std::async(std::launch::async, [this] { XSync(x_, False); });
      if (answered.wait_for(std::chrono::seconds(2 * attempt)) == std::future_status::ready) return;
      kill(wm_, SIGCONT);
      answered.wait();
    }
  }
  void ResumeWindowManager() {
    if (wm_ > 0) kill(wm_, SIGCONT);
  }

  // The log of the program's input, started afresh: made on first use, once
  // the application is there, and gone with it.
  TInputLog& RestartInputLog() {
    if (log_.isNull()) {
      log_ = new TInputLog(XInternAtom(x_, "_NET_ACTIVE_WINDOW", False));
      log_->setParent(QCoreApplication::instance());
    }
    log_->Restart();
    return *log_;
  }
  // What it logged since; empty when it was never started.
  QString InputLogText() const { return log_.isNull() ? QString() : log_->Text(); }

  // Keys as written in shortcuts, one after the other ("Ctrl+A 4 2",
  // "Ctrl+Alt+J", "Down"), once the focus has settled (FocusSettled): the
  // modifiers are held while the last key goes down and up. Whether they
  // were sent: the caller tries again later when they were not.
  [[nodiscard]] bool Keys(const QString& Sequences) {
    if (!FocusSettled()) return false;
    for (const QString& sequence : Sequences.split(QLatin1Char(' '), Qt::SkipEmptyParts)) SendKeys(sequence);
    if (!log_.isNull()) log_->Note(QStringLiteral("sent ") + Sequences);
    return true;
  }

 private:
  void SendKeys(const QString& Sequence) {
    std::vector<KeyCode> held;
    const QStringList parts = Sequence.split(QLatin1Char('+'));
    for (int i = 0; i + 1 < parts.size(); ++i) {
      const KeySym sym = parts[i] == QLatin1String("Ctrl")    ? XK_Control_L
                         : parts[i] == QLatin1String("Alt")   ? XK_Alt_L
                                                              : XK_Shift_L;
      held.push_back(XKeysymToKeycode(x_, sym));
    }
    // A letter's keysym is named in lower case, a named key's as written.
    const QString name = parts.last().size() == 1 ? parts.last().toLower() : parts.last();
    const KeyCode key = XKeysymToKeycode(x_, XStringToKeysym(name.toLatin1().constData()));
    for (KeyCode k : held) XTestFakeKeyEvent(x_, k, True, CurrentTime);
    XTestFakeKeyEvent(x_, key, True, CurrentTime);
    XTestFakeKeyEvent(x_, key, False, CurrentTime);
    for (auto k = held.rbegin(); k != held.rend(); ++k) XTestFakeKeyEvent(x_, *k, False, CurrentTime);
    XFlush(x_);
  }

  // The events come in on the desktop's own connection: property changes
  // counted, the frames' places followed.
  void TakeEvents() {
    XSync(x_, False);
    while (XPending(x_) > 0) {
      XEvent event;
      XNextEvent(x_, &event);
      if (event.type == PropertyNotify) {
        const auto at = watched_.find({event.xproperty.window, event.xproperty.atom});
        if (at != watched_.end()) ++at->second;
      } else if (event.type == CreateNotify) {
        placed_[event.xcreatewindow.window] = {event.xcreatewindow.x, event.xcreatewindow.y};
      } else if (event.type == ConfigureNotify) {
        placed_[event.xconfigure.window] = {event.xconfigure.x, event.xconfigure.y};
      } else if (event.type == MapNotify) {
        mappedAt_.emplace(event.xmap.window, placed_[event.xmap.window]);
      }
    }
  }

  // The window the window manager framed in Frame: the one in it that
  // bears WM_STATE; 0 when none does.
  ::Window ClientIn(::Window Frame) {
    const ::Atom state = XInternAtom(x_, "WM_STATE", False);
    ::Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool has = XGetWindowProperty(x_, Frame, state, 0, 0, False, AnyPropertyType, &type, &format, &count,
                                        &after, &data) == Success &&
                     type != 0;
    if (data != nullptr) XFree(data);
    if (has) return Frame;
    ::Window rootReturn = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(x_, Frame, &rootReturn, &parent, &children, &n)) return 0;
    ::Window found = 0;
    for (unsigned i = 0; i < n && found == 0; ++i) found = ClientIn(children[i]);
    if (children != nullptr) XFree(children);
    return found;
  }

  // Window's own top-level ancestor: the frame the window manager put it in
  // (Window itself when it has none); 0 when the server does not know it.
  ::Window FrameOf(::Window Window) {
    const ::Window root = DefaultRootWindow(x_);
    ::Window at = Window;
    for (;;) {
      ::Window rootReturn = 0, parent = 0, *children = nullptr;
      unsigned count = 0;
      if (!XQueryTree(x_, at, &rootReturn, &parent, &children, &count)) return 0;
      if (children != nullptr) XFree(children);
      if (parent == root || parent == 0) return at;
      at = parent;
    }
  }

  // A client message about Window to the window manager, as EWMH sends them.
  void SendToRoot(unsigned long Window, const char* Type, const std::vector<long>& Data) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = Window;
    event.xclient.message_type = XInternAtom(x_, Type, False);
    event.xclient.format = 32;
    for (size_t i = 0; i < Data.size() && i < 5; ++i) event.xclient.data.l[i] = Data[i];
    XSendEvent(x_, DefaultRootWindow(x_), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(x_);
  }

  bool StartServer() {
    int fds[2];
    if (pipe(fds) != 0) {
      Why = QStringLiteral("no pipe for the display number");
      return false;
    }
    const std::string fd = std::to_string(fds[1]);
    std::vector<std::string> args = {"Xvfb", "-displayfd", fd, "-screen", "0", "1280x800x24", "-nolisten", "tcp"};
    server_ = Spawn(args);
    close(fds[1]);
    std::string number;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (server_ <= 0 || number.empty()) {
      Why = QStringLiteral("Xvfb did not start (is the xvfb package installed?)");
      Stop(server_);
      server_ = 0;
      return false;
    }
    display_ = QByteArray(":") + QByteArray::fromStdString(number);
    x_ = XOpenDisplay(display_.constData());
    int event = 0, error = 0, major = 0, minor = 0;
    if (x_ == nullptr || !XTestQueryExtension(x_, &event, &error, &major, &minor)) {
      Why = QStringLiteral("no XTEST on the display ") + QString::fromLatin1(display_);
      return false;
    }
    return true;
  }

  bool StartWindowManager() {
    wm_ = Spawn({"openbox", "--sm-disable"});
    if (wm_ <= 0) {
      Why = QStringLiteral("openbox did not start (is the openbox package installed?)");
      return false;
    }
    // The window manager is up once it frames a window. It takes the
    // screen's manager selection before it redirects the windows' mapping,
    // and a window mapped between the two (a busy machine stretches that
    // gap) is mapped with no frame and never managed: the test's first
    // window would never take the input. So a window of the desktop's own
    // is mapped first, and the tests start once it has a frame.
    const ::Window root = DefaultRootWindow(x_);
    const ::Window probe = XCreateSimpleWindow(x_, root, 0, 0, 16, 16, 0, 0, 0);
    XMapWindow(x_, probe);
    XFlush(x_);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool framed = false;
    int looks = 0;
    for (;;) {
      ::Window rootReturn = 0, parent = 0, *children = nullptr;
      unsigned count = 0;
      if (XQueryTree(x_, probe, &rootReturn, &parent, &children, &count)) framed = parent != root;
      if (children != nullptr) XFree(children);
      if (framed) break;
      int status = 0;
      if (waitpid(wm_, &status, WNOHANG) == wm_ || std::chrono::steady_clock::now() > giveUp) {
        wm_ = 0;
        Why = QStringLiteral("openbox did not take the screen");
        break;
      }
      // A window mapped before the redirection is mapped as it stands; now
      // and then it is mapped again, so that the window manager is asked.
      if (++looks % 50 == 0) {
        XUnmapWindow(x_, probe);
        XMapWindow(x_, probe);
        XFlush(x_);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    XDestroyWindow(x_, probe);
    XSync(x_, False);
    return framed;
  }

  // Started with the test's environment, its output dropped.
  static pid_t Spawn(const std::vector<std::string>& Args) {
    std::vector<char*> argv;
    for (const std::string& a : Args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : 0;
  }

  static void Stop(pid_t Pid) {
    if (Pid <= 0) return;
    kill(Pid, SIGTERM);
    // A paused window manager ends only once it goes on.
    kill(Pid, SIGCONT);
    waitpid(Pid, nullptr, 0);
  }

  struct TLastClick {
    unsigned long Top = 0;
    unsigned Button = 0;
    std::chrono::steady_clock::time_point At;
  };
  TLastClick lastClick_;
  std::map<std::pair<unsigned long, Atom>, int> watched_;
  std::map<unsigned long, QPoint> placed_;    // the root's children where they stand
  std::map<unsigned long, QPoint> mappedAt_;  // and where they stood when first mapped
  QPointer<TInputLog> log_;
  pid_t server_ = 0;
  pid_t wm_ = 0;
  QByteArray display_;
  Display* x_ = nullptr;
};

}  // namespace xdesktop

// The first slot of a test class on such a desktop (DesktopPointer points to
// it): the tests skip, saying why, where Xvfb cannot start, and fail where the
// window manager does not.
#define TD_REQUIRE_X_DESKTOP(DesktopPointer)                                                            \
  do {                                                                                                  \
    if ((DesktopPointer)->NoServer())                                                                   \
      QSKIP(qPrintable(QStringLiteral("no X server for real input events: ") + (DesktopPointer)->Why)); \
    QVERIFY2((DesktopPointer)->Ready(), qPrintable((DesktopPointer)->Why));                             \
  } while (false)

// A Qt Test main whose application runs on a desktop of its own, made first
// (the application connects to its display) and kept in DesktopPointer.
#define TD_X_DESKTOP_MAIN(TestObject, DesktopPointer) \
  int main(int argc, char** argv) {                   \
    xdesktop::TXDesktop desktop;                      \
    DesktopPointer = &desktop;                        \
    QApplication app(argc, argv);                     \
    TestObject test;                                  \
    return QTest::qExec(&test, argc, argv);           \
  }
