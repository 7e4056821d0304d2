#pragma once
// Edits whose text is kept as one line (a comment, an address, a number, a
// name the settings file keeps): what is pasted into them becomes that one
// line as it comes in, where the user sees it.
class QLineEdit;

// Line breaks (and NUL) in the edit's text become blanks (OneLine) on every
// change; the caret keeps its place.
void KeepOneLine(QLineEdit& Edit);
