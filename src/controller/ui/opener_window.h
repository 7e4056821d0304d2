#pragma once
// Windows that open over the window asking for them. A window kept for the
// program's life (an editor made on first use) stays the child of what keeps
// it: made the child of its opener, it would go with an opener made for one
// use, such as a scheme editor, and leave its keeper a dangling pointer.
// Instead it stands over its opener as a transient window.
class QWidget;

// The window a new window opens over: the window the user works in (the
// active one, also a window kept usable beside a modal window), else the modal
// window in front, else Fallback. A window that has just hidden (a file dialog
// closed a moment ago) may still be reported active: its opener stands for it.
QWidget* OpeningWindow(QWidget* Fallback);

// Window stands over Opener's window from its next showing on: the window
// manager keeps it above that window, and a window-modal Window blocks that
// window and every window it stands over. Who owns Window does not change.
// Without an opener, or when the opener is Window itself, it stands over its
// parent's window.
void StandOver(QWidget& Window, QWidget* Opener);

// Installed once on the application, before the first window shows: a window
// that hides while it holds the input (a dialog closed any way, a question
// answered) gives the input back to the first shown window it stood over,
// unless the user has turned to another window meanwhile. A window manager
// that was still giving the input to the window behind a closed question
// when that window closed too leaves it with no window at all: keys went
// nowhere. A window hidden before the window system said it was shown never
// takes the input back from that late news (KeepHiddenWindowsFromInput).
void GiveInputBackOnClose();
