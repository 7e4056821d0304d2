#pragma once
// Escape in the program's windows. On a number field typed in part it gives
// the field back its value and goes no further; only the next Escape is the
// window's. A window that holds edits of its own asks before it drops them,
// whether Escape or the window manager's close box would drop them.
#include <functional>

class QDialog;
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

// Window, a dialog that keeps more than a field's work and confirms it with a
// button of its own, takes Escape without losing that work: the field with
// the focus first gets back what the user typed into it, number and text
// fields alike; a spin box takes each key as its value, so a valid number
// typed over the old one is given back too. What it gets back is what it held
// when it took the focus, at its last Return, or when the program last put a
// value into it or the user last acted elsewhere in the window (another
// record shown, a read, a choice that fills other fields): that value is the
// field's from then on, so the take-back never stores into a record the user
// was not typing into. The focus back from a question or another window
// starts nothing anew.
// Then, while Edited says the window holds edits not yet confirmed, Escape
// asks whether to drop them («Нет» the default, and the question's own
// Escape is «Нет»); else it closes the window as it would. Closing the shown
// window any other way (its close box, Alt+F4) asks the same question: «Нет»
// keeps the window and its edits, «Да» closes it as before. A window that
// shows a cancel button keeps Escape as that button, as every desktop does.
void AskBeforeEscapeDrops(QDialog& Window, std::function<bool()> Edited);
