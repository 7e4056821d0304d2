#pragma once
// Qt's own texts in Russian: the file dialogs, the context menus of edit
// boxes, the standard buttons of dialogs. The program speaks Russian whatever
// the desktop's language is, so Qt's windows do too.
class QCoreApplication;

// Makes Russian the default locale, then loads Qt's Russian translations from
// Qt's translations folder and installs them on App. False, and Qt's texts
// stay as they are, when they are not installed on this machine.
bool InstallQtTranslations(QCoreApplication& App);
