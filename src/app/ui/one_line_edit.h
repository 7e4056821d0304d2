#pragma once
// Edits whose text is kept as one line (a comment, an address, a number, a
// name the settings file keeps): what is pasted into them becomes that one
// line as it comes in, where the user sees it.
#include <QString>

class QLineEdit;
class QWidget;

// What the edit says when it took characters out of what came in.
inline const QString kControlCharactersReplaced =
    QStringLiteral("Управляющие знаки и переводы строк заменены пробелами: поле хранит одну строку текста");

// Line breaks, NUL, every other control character, the line separators and
// the invisible format characters in the edit's text become blanks
// (PlainLine) on every change, and a notice beside the edit's window (above
// the edit when the screen has no room there) says so for a few seconds; the
// caret keeps its place. The notice covers none of the fields below or beside
// the edit, and takes no click nor the focus: a click meant for what lies
// under it reaches it.
void KeepOneLine(QLineEdit& Edit);
// The notice Edit shows now; nullptr while it shows none.
const QWidget* OneLineNotice(const QLineEdit& Edit);
