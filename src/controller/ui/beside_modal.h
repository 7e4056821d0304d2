#pragma once
// Windows the user works in beside modal windows: the terminal, the radio
// explorer and the adapter test are kept for the program's life and stay
// usable while a modal window is open. A modal window blocks every window
// that is not its own; so while one is open, each such window stands over it
// in the program's eyes instead of over its home window, and Qt lets it take
// input, as a window of the modal one. When the modal window goes, it stands
// over the next modal window still open, else over its home again.
//
// The window manager knows it over its home window only, as any window of
// the program: what opens later stands in front of it, and a click on it or
// on a modal window brings that one forward. It is told so once after each
// showing, never when a modal window comes or goes, and never in answer to
// what the window manager itself does with the windows.
//
// A modal window that the kept window opened itself (through its own windows
// or not) stays over it, as any dialog over its opener. A kept window that a
// progress or modem window has disabled for an operation is left where it is:
// the operation holds every window off until it ends.
class QWidget;

// Window stands over Home (see StandOver), and over each modal window while
// that one is open. Window keeps its owner.
void KeepUsableBesideModalWindows(QWidget& Window, QWidget* Home);
