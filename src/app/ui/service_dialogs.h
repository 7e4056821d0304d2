#pragma once
// The program's windows for the main window's service commands: the input
// box, the .cod and .map file choosers and the password dialog. The clock,
// clock-change, echo and transparent-mode windows belong to the service tools
// and are set by the program when it has them.
#include <QString>

#include "app/service_commands.h"

class QWidget;

// The input box: Caption, Prompt, Value (kept between calls by the caller).
bool InputQuery(QWidget* Parent, const QString& Caption, const QString& Prompt, QString& Value);

// The service windows with every dialog of this library filled in.
TServiceWindows MakeServiceWindows(QWidget* Parent);
