#pragma once
// A framed group of radio buttons, one per item, ids from 0, the first checked.
#include <QString>

#include <initializer_list>

class QButtonGroup;
class QGroupBox;
class QWidget;

QButtonGroup* MakeRadioGroup(QWidget* Owner, const QString& Caption, std::initializer_list<const char*> Items,
                             QGroupBox** Box);
