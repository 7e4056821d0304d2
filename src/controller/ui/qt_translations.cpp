#include "controller/ui/qt_translations.h"

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLibraryInfo>
#include <QLocale>
#include <QHeaderView>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QTranslator>
#include <QTreeView>

#include <algorithm>
#include <memory>

namespace {

// The file dialog's model writes sizes and dates in the desktop's locale
// (QLocale::system()), which the program's default does not reach: they are
// written again here in the program's own.
class TProgramLocaleFiles : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;

  QVariant data(const QModelIndex& Index, int Role) const override {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (files == nullptr || Role != Qt::DisplayRole || Index.column() < 1 || Index.column() > 3)
      return QIdentityProxyModel::data(Index, Role);
    const QModelIndex file = mapToSource(Index);
    if (Index.column() == 3) return QLocale().toString(files->lastModified(file), QLocale::ShortFormat);
    // Qt's own words for these ("Folder", "KiB") have no Russian in its
    // translations: the program writes them itself.
    if (Index.column() == 2) {
      if (files->isDir(file)) return QStringLiteral("Папка");
      const QString suffix = files->fileInfo(file).suffix();
      return suffix.isEmpty() ? QStringLiteral("Файл") : QStringLiteral("Файл ") + suffix;
    }
    if (files->isDir(file)) return QIdentityProxyModel::data(Index, Role);
    return SizeText(files->size(file));
  }

 private:
  static QString SizeText(qint64 Bytes) {
    static const char* const kUnits[] = {"КБ", "МБ", "ГБ", "ТБ"};
    if (Bytes < 1024) return QLocale().toString(Bytes) + QStringLiteral(" байт");
    double value = static_cast<double>(Bytes);
    int unit = -1;
    while (value >= 1024 && unit < 3) {
      value /= 1024;
      ++unit;
    }
    return QLocale().toString(value, 'f', value < 10 ? 1 : 0) + QLatin1Char(' ') + QString::fromUtf8(kUnits[unit]);
  }
};

// The file list's size, type and date columns as wide as their texts, and the
// dialog wide enough for them beside the names at its opening size.
void FitFileColumns(QFileDialog& Dialog) {
  auto* list = Dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  if (list == nullptr || list->header() == nullptr) return;
  QHeaderView* header = list->header();
  int others = 0;
  for (int c = 1; c < header->count(); ++c) {
    const int width = std::max(header->sectionSizeHint(c), static_cast<QAbstractItemView*>(list)->sizeHintForColumn(c)) + 12;
    header->resizeSection(c, width);
    others += width;
  }
  const int nameRoom = list->viewport()->width() - others;
  const int wanted = std::max(header->sectionSizeHint(0), 220);
  if (nameRoom < wanted) {
    int width = Dialog.width() + wanted - nameRoom;
    if (const QScreen* screen = Dialog.screen()) width = std::min(width, screen->availableGeometry().width());
    Dialog.resize(width, Dialog.height());
  }
  header->resizeSection(0, std::max(wanted, list->viewport()->width() - others));
}

// Gives every file dialog of the program the model above as it first shows.
class TFileDialogLocale : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::Show)
      if (auto* dialog = qobject_cast<QFileDialog*>(Watched); dialog != nullptr && dialog->proxyModel() == nullptr) {
        dialog->setProxyModel(new TProgramLocaleFiles(dialog));
        // Once the folder's rows are in: the columns fit what they show.
        QPointer<QFileDialog> shown(dialog);
        QTimer::singleShot(0, dialog, [shown] {
          if (shown) FitFileColumns(*shown);
        });
        // The first folder's rows come later: fitted once more then, never
        // again over the user's own widths.
        if (auto* files = qobject_cast<QFileSystemModel*>(dialog->proxyModel()->sourceModel())) {
          auto once = std::make_shared<QMetaObject::Connection>();
          *once = connect(files, &QFileSystemModel::directoryLoaded, dialog, [shown, once] {
            QObject::disconnect(*once);
            if (shown) FitFileColumns(*shown);
          });
        }
      }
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
