#pragma once
// A window the program has hidden never takes the input again from the
// window system's late news of it. The window system may tell of a window's
// showing only after the program has hidden it again (a question answered at
// once, a progress window after a quick operation, a busy window manager);
// the toolkit then grants the activation that the window asked for as it
// showed, and the hidden window takes the keys of the window the user sees
// active, though the server and the window manager gave them to that one.
// That news is dropped for a window that is hidden by then.
//
// And the window the server sends the keys to takes them: when the toolkit
// is left with no window, or a hidden or blocked one, taking the keys while
// the server's focus is on a shown window of the program (the toolkit took
// its own activation request for a window that closed before the window
// manager acted, or heard of the focus only while a modal window stood),
// that window is made the one that takes them.

// Installed once, before the first window shows; only the X11 window system
// needs it.
void KeepHiddenWindowsFromInput();
