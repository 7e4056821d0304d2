#pragma once
// Windows whose captions name what they show (a device, an operation) are
// made wide enough for the window manager's title bar to show them whole.
class QWidget;

// The width a title bar takes to show Window's caption whole, with the
// window's icon and the buttons its flags ask for.
int CaptionWidth(const QWidget& Window);

// Widens Window, up to its screen's width, to CaptionWidth.
void FitCaption(QWidget& Window);
