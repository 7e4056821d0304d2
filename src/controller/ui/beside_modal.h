#pragma once
// Windows the user works in beside modal windows: the terminal, the radio
// explorer and the adapter test are kept for the program's life and stay
// usable while a modal window is open. A modal window blocks every window
// that is not its own, and the window manager stacks it with the window it
// belongs to over the others; so while one is open, each such window stands
// over it instead of over its home window: Qt lets it take input, as a window
// of the modal one, and the window manager keeps it in front. When the modal
// window goes, it stands over the next modal window still open, else over its
// home again.
//
// A modal window that the kept window opened itself (through its own windows
// or not) stays over it, as any dialog over its opener. A kept window that a
// progress or modem window has disabled for an operation is left where it is:
// the operation holds every window off until it ends.
class QWidget;

// Window stands over Home (see StandOver), and over each modal window while
// that one is open. Window keeps its owner.
void KeepUsableBesideModalWindows(QWidget& Window, QWidget* Home);
