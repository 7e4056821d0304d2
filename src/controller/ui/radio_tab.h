#pragma once
// Tab enters a group of radio buttons at its checked button, as a keyboard
// user expects: only that button of the group takes Tab, and the arrows move
// within the group. Space on an unchecked button reached by Tab would
// otherwise switch the choice the user only passed through. Installed once
// on the application, before the first window shows: every window of the
// program follows it.
void EnterRadioGroupsAtChecked();
