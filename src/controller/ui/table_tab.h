#pragma once
// Tab leaves every table. A table steps through its cells with Tab (and an
// editor open in a cell goes on to the next cell), but at its last cell Tab
// goes on to the next control of the window, and Shift+Tab at its first cell
// to the one before, as everywhere else: the view's own stepping would start
// over at its first cell, and the controls after it would be out of the
// keyboard's reach. A table with nothing to edit in it is one Tab stop, the
// arrows moving inside (alone in its window, Tab steps through its cells). Installed once on the application, before the first
// window shows: every table of the program follows it.
void LetTabLeaveTables();
