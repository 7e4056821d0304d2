// Qt's own windows speak Russian once the translations are installed: the
// file dialog's labels and buttons and an edit box's context menu.
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

#include <memory>

#include "controller/ui/qt_translations.h"

class TQtTranslationsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QVERIFY(InstallQtTranslations(*QCoreApplication::instance())); }

  void fileDialogSpeaksRussian() {
    QFileDialog dialog(nullptr, QStringLiteral("Открыть проект"), QString(), QStringLiteral("Проекты(*.mpx)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    QStringList labels;
    for (QLabel* label : dialog.findChildren<QLabel*>()) labels << label->text();
    QVERIFY2(labels.contains(QStringLiteral("&Имя файла:")), qPrintable(labels.join(QLatin1Char('|'))));
    QStringList buttons;
    for (QPushButton* button : dialog.findChildren<QDialogButtonBox*>().value(0)->findChildren<QPushButton*>())
      buttons << button->text();
    QVERIFY2(buttons.contains(QStringLiteral("Отмена")), qPrintable(buttons.join(QLatin1Char('|'))));
    QVERIFY2(buttons.contains(QStringLiteral("&Сохранить")), qPrintable(buttons.join(QLatin1Char('|'))));
  }

  // Under any desktop locale (the test runs under the machine's own), dates
  // and the file dialog's columns are Russian.
  void datesAreRussian() {
    QCOMPARE(QLocale().language(), QLocale::Russian);
    const QString date = QLocale().toString(QDate(2024, 3, 5), QStringLiteral("d MMMM yyyy"));
    QCOMPARE(date, QStringLiteral("5 марта 2024"));
    QFileSystemModel model;
    QCOMPARE(model.headerData(3, Qt::Horizontal).toString(), QStringLiteral("Дата изменения"));
  }

  // The file dialog writes a file's size, type and date in the program's
  // words and locale, whatever the desktop's (the test runs under the
  // machine's own), and its columns show them whole at its opening size.
  void fileDialogSizesAndDatesAreRussian() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("projects")));
    QFile file(dir.filePath(QStringLiteral("plant.map")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write(QByteArray(65536, '\0')) == 65536);
    file.close();
    const QDateTime modified = QFileInfo(file).lastModified();
    QFileDialog dialog(nullptr, QStringLiteral("Чтение с диска"), dir.path(), QStringLiteral("Файлы конфигурации (*.map)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setViewMode(QFileDialog::Detail);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    QVERIFY(view != nullptr);
    QAbstractItemModel* model = view->model();
    QModelIndex row;
    QTRY_VERIFY((row = [&] {
                  const QModelIndex root = view->rootIndex();
                  for (int r = 0; r < model->rowCount(root); ++r)
                    if (model->index(r, 0, root).data().toString() == QStringLiteral("plant.map")) return model->index(r, 0, root);
                  return QModelIndex();
                }()).isValid());
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    QCOMPARE(row.siblingAtColumn(1).data().toString(), QStringLiteral("64 КБ"));
    QCOMPARE(row.siblingAtColumn(2).data().toString(), QStringLiteral("Файл map"));
    QCOMPARE(row.siblingAtColumn(3).data().toString(), russian.toString(modified, QLocale::ShortFormat));
    const QModelIndex root = view->rootIndex();
    QStringList types;
    for (int r = 0; r < model->rowCount(root); ++r) types << model->index(r, 2, root).data().toString();
    QVERIFY2(types.contains(QStringLiteral("Папка")), qPrintable(types.join(QLatin1Char('|'))));
    QHeaderView* header = view->header();
    // The folder's rows and their details come from the model's own thread;
    // the columns are fitted once they are in, whenever that is.
    for (int c = 1; c < header->count(); ++c)
      QTRY_VERIFY2(header->sectionSize(c) >= static_cast<QAbstractItemView*>(view)->sizeHintForColumn(c),
                   qPrintable(QString::number(c)));
    int used = 0;
    for (int c = 0; c < header->count(); ++c) used += header->sectionSize(c);
    QVERIFY2(used <= view->viewport()->width(), qPrintable(QStringLiteral("%1 > %2").arg(used).arg(view->viewport()->width())));
  }

  void editBoxMenuSpeaksRussian() {
    QLineEdit edit(QStringLiteral("5813472"));
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList items;
    for (QAction* action : menu->actions()) items << action->text().section(QLatin1Char('\t'), 0, 0);
    QVERIFY2(items.contains(QStringLiteral("&Копировать")), qPrintable(items.join(QLatin1Char('|'))));
    QVERIFY2(items.contains(QStringLiteral("Выделить всё")), qPrintable(items.join(QLatin1Char('|'))));
  }
};

QTEST_MAIN(TQtTranslationsTest)
#include "qt_translations_test.moc"
