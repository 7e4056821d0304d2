#include "controller/ui/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool InstallQtTranslations(QCoreApplication& App) {
  // Dates, numbers and the names Qt forms from them (the file dialog's
  // columns) follow the program's language, not the desktop's.
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  // Owned by the application: it must live as long as the texts are asked for.
  auto* translator = new QTranslator(&App);
  if (!translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}
