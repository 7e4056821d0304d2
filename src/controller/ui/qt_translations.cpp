#include "controller/ui/qt_translations.h"

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

// The file dialog's model writes sizes and dates in the desktop's locale
// (QLocale::system()), which the program's default does not reach: they are
// written again here in the program's own.
class TProgramLocaleFiles : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;

  QVariant data(const QModelIndex& Index, int Role) const override {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (files == nullptr || Role != Qt::DisplayRole || (Index.column() != 1 && Index.column() != 3))
      return QIdentityProxyModel::data(Index, Role);
    const QModelIndex file = mapToSource(Index);
    if (Index.column() == 3) return QLocale().toString(files->lastModified(file), QLocale::ShortFormat);
    if (files->isDir(file)) return QIdentityProxyModel::data(Index, Role);
    return QLocale().formattedDataSize(files->size(file));
  }
};

// Gives every file dialog of the program the model above as it first shows.
class TFileDialogLocale : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::Show)
      if (auto* dialog = qobject_cast<QFileDialog*>(Watched); dialog != nullptr && dialog->proxyModel() == nullptr)
        dialog->setProxyModel(new TProgramLocaleFiles(dialog));
    return false;
  }
};

}  // namespace

bool InstallQtTranslations(QCoreApplication& App) {
  // Dates, numbers and the names Qt forms from them (the file dialog's
  // columns) follow the program's language, not the desktop's.
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  App.installEventFilter(new TFileDialogLocale(&App));
  // Owned by the application: it must live as long as the texts are asked for.
  auto* translator = new QTranslator(&App);
  if (!translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}
