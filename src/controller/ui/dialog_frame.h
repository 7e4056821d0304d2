#pragma once
// The frame a window manager draws around the program's dialogs of fixed
// size: a title bar with the caption and a close box (the same as "Отмена"),
// no minimise or maximise button, nothing to do with either.
#include <Qt>

inline constexpr Qt::WindowFlags kFixedDialogFlags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                                     Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
