// Qt's own windows speak Russian once the translations are installed: the
// file dialog's labels and buttons and an edit box's context menu.
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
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
