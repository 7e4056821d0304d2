#pragma once
// Escape in the program's windows. On a number field typed in part it gives
// the field back its value and goes no further; only the next Escape is the
// window's. A window that holds edits of its own asks before it drops them.
class QKeyEvent;
class QWidget;

// Whether Event is the plain Escape key (no modifier).
bool IsEscape(const QKeyEvent& Event);

// Focus, a number field whose text is not yet a value (typed in part), shows
// its value again: true when it did, the key spent.
bool TakeBackTyping(QWidget* Focus);

// Window, a kept window (not a dialog), closes on Escape as a dialog does,
// once no field has taken the key.
void CloseOnEscape(QWidget& Window);
