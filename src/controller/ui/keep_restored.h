#pragma once
// A window that must never stay minimised: a progress window (its Stop button
// would go with it until the operation ends) or a dialog shown before the main
// window (on a desktop without a panel nothing would bring it back). Window
// managers may minimise a window whatever buttons it asks for; this takes the
// window back to its normal state each time.
class QWidget;

void KeepRestored(QWidget& Window);
