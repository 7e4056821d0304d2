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

// Whether the columns still follow what the first folder shows: until the
// user presses on the header (to size a column) or enters another folder.
struct TFitState {
  bool Done = false;
  bool Pending = false;
};

class THeaderTouch : public QObject {
 public:
  THeaderTouch(std::shared_ptr<TFitState> State, QObject* Parent) : QObject(Parent), state_(std::move(State)) {}

 protected:
  bool eventFilter(QObject*, QEvent* Event) override {
    if (Event->type() == QEvent::MouseButtonPress) state_->Done = true;
    return false;
  }

 private:
  std::shared_ptr<TFitState> state_;
};

// Gives every file dialog of the program the model above as it first shows.
class TFileDialogLocale : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::Show)
      if (auto* dialog = qobject_cast<QFileDialog*>(Watched); dialog != nullptr && dialog->proxyModel() == nullptr) {
        dialog->setProxyModel(new TProgramLocaleFiles(dialog));
        // The folder's rows and their details come from the model's own
        // thread, in as many steps as it likes: the columns are fitted after
        // each (once per turn of the event loop), never over the user's own
        // widths and not in later folders.
        QPointer<QFileDialog> shown(dialog);
        auto state = std::make_shared<TFitState>();
        const auto refit = [shown, state] {
          if (state->Done || state->Pending || !shown) return;
          state->Pending = true;
          QTimer::singleShot(0, shown, [shown, state] {
            state->Pending = false;
            if (shown && !state->Done) FitFileColumns(*shown);
          });
        };
        refit();
        if (auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView")); list && list->header())
          list->header()->viewport()->installEventFilter(new THeaderTouch(state, list->header()));
        connect(dialog, &QFileDialog::directoryEntered, dialog, [state] { state->Done = true; });
        if (auto* files = qobject_cast<QFileSystemModel*>(dialog->proxyModel()->sourceModel())) {
          connect(files, &QAbstractItemModel::rowsInserted, dialog, refit);
          connect(files, &QAbstractItemModel::dataChanged, dialog, refit);
          connect(files, &QFileSystemModel::directoryLoaded, dialog, refit);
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
