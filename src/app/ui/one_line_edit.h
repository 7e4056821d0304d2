#pragma once
// Edits whose text is kept as one line (a comment, an address, a number, a
// name the settings file keeps): what is pasted into them becomes that one
// line as it comes in, where the user sees it.
#include <QString>

class QLineEdit;

// What the edit says when it took characters out of what came in.
inline const QString kControlCharactersReplaced =
    QStringLiteral("Управляющие знаки и переводы строк заменены пробелами: поле хранит одну строку текста");

// Line breaks, NUL, every other control character and the line separators in
// the edit's text become blanks (PlainLine) on every change, and the edit
// says so at its place; the caret keeps its place.
void KeepOneLine(QLineEdit& Edit);
