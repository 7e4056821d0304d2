#pragma once
// The windows that hold what the user sets until a button of their own
// confirms it: what they hold is read from their fields, so that every such
// window asks the same question before Escape or its close box drops it.
#include <functional>

class QAbstractItemView;
class QDialog;
class QWidget;

// Window, a dialog whose fields the user sets and a button of its own
// confirms, takes Escape and its close box as AskBeforeEscapeDrops says. Its
// edits are every field the user can change (a number, a text, a tick, a
// choice, an editable or tickable cell of its lists and tables, rows added
// or removed there, a cell being typed in) that no longer holds what it held
// when the window showed or when the program last filled it (NoteFilled),
// and whatever Also says (a result a window of its own brought back). What
// a field rewrites itself as the focus moves into or out of it (a list with
// a text picking the item that text names, a number field writing its value
// its own way) is no edit. Return in a field confirms that field only
// (ReturnConfirmsTheFieldOnly).
void AskBeforeFieldsDrop(QDialog& Window, std::function<bool()> Also = {});

// The program has filled Window's fields (an answer the controller gave, a
// window that fills itself as it shows): what they hold now is no edit of
// the user's.
void NoteFilled(QWidget& Window);

// Field (a view option, a search text) is no edit of the window's.
void NotAnEdit(QWidget& Field);

// Window, an editor whose fields store what they take as the user leaves or
// confirms them, takes no default button: Return in a field confirms that
// field and does no more (it neither closes the window nor presses a
// button); a button with the focus still takes Return itself.
void ReturnConfirmsTheFieldOnly(QDialog& Window);

// The cell of View being typed in (if any) takes what was typed and closes,
// as it would on Return: a window about to show another record in View's
// cells calls it first, so the typing goes into the record it was typed for.
void EndCellEdit(QAbstractItemView& View);
