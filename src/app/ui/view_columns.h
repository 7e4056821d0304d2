#pragma once
// A list's column of texts the program makes (names, descriptions) shown
// whole: the column takes its widest text and the window widens for it, as
// far as its screen allows.
class QAbstractItemView;
class QHeaderView;

// Widens Column of View (its header Header) to its widest caption or text,
// and View's window by as much as the column grew, up to the screen's width.
void WidenColumnWithWindow(QAbstractItemView& View, QHeaderView& Header, int Column);

// A list without a header shows its widest text whole: it is kept at least
// that wide (and at least Floor), up to half its screen's width; its window
// widens for it through its layout.
void KeepListTextsWhole(QAbstractItemView& View, int Floor = 0);
