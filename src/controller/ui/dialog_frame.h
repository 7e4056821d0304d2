#pragma once
// The frame a window manager draws around the program's dialogs of fixed
// size: a title bar with the caption and a close box (the same as "Отмена",
// or "Прервать" on a progress window), no minimise or maximise button,
// nothing to do with either. A dialog that wants no close box either takes
// these too: hints that name no button at all tell the window system that the
// window allows every action, and window managers then draw every button.
#include <Qt>

class QWidget;

inline constexpr Qt::WindowFlags kFixedDialogFlags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                                     Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

// Window, a dialog that is answered or closed and never put aside nor
// enlarged, takes that frame: the flags above, its size fixed as it shows
// (what a window manager cannot resize it does not maximise), and, under a
// window manager that draws minimise and maximise whatever the flags ask
// (openbox reads neither from them), the window type that manager keeps
// both buttons off. Every modal window takes it: minimised, a modal window
// would take its owner along and leave the program with no window. One whose
// lists or texts grow with it (Resizable) keeps its borders to drag. Call it
// before the window first shows.
enum class TFrameSize { Fixed, Resizable };
void AskCloseBoxOnly(QWidget& Window, TFrameSize Size = TFrameSize::Fixed);

// Installed once on the application, before the first window shows: every
// window of the program but its main window offers no minimise, whoever made
// it (Qt's static file and message dialogs too). A modal window minimised
// takes its owner along; a kept window stands over the main window, and a
// window manager that minimises a window with those it stands over takes the
// whole program off the screen. A modal window offers no maximise either; a
// kept window keeps it where the window manager draws buttons from the
// window's flags (openbox, which draws them from the window's type, then
// offers neither). Buttons a window asks not to have are never added.
void KeepEveryWindowOnScreen();

// Window's height once a wrapped text of its layout came, went or changed:
// what the layout needs at the window's width, and never less than
// MinHeight. A window of fixed size stays fixed, at the new height.
void FitHeightToLayout(QWidget& Window, int MinHeight);
