#pragma once
// What the user asks of a window while a modal window blocks it. Qt drops a
// blocked window's close request (its close box) and its clicks without a
// word; a window that wants to answer them (the main window: "close that
// window first") hears of them here, as the window system reports them.
#include <functional>

class QPoint;
class QWidget;

// Request is called, in the window's thread and outside the window system's
// event, when the window manager asks to close Window (Close true) or the
// user presses the pointer on it (Close false; At is where, in Window's
// coordinates), each time while a modal window blocks Window. Only the X11
// window system reports them.
void WatchBlockedWindow(QWidget& Window, std::function<void(bool Close, const QPoint& At)> Request);
