// The alarm code table: codes in use expanded, texts and formats edited on
// the window's copy, over-long texts refused, the copy handed back on OK.
#include <QPushButton>
#include <QTreeView>
#include <QtTest>

#include "scripts/frame_cells.h"
#include "scripts/ui/alarm_decode_form.h"

class TAlarmDecodeFormTest : public QObject {
  Q_OBJECT

 private slots:
  void recordsAndCells() {
    TAlarmDecodeRecords records{};
    records[5].Used = true;
    records[5].Texts[1] = "Вскрытие";
    records[5].Formats[1] = 0x32;
    TAlarmDecodeForm form;
    QCOMPARE(form.windowTitle(), QStringLiteral("Коды событий"));
    form.SetRecords(records);
    TAlarmDecodeModel* m = form.Model();
    QCOMPARE(m->rowCount(), 256);
    QVERIFY(m->hasChildren(m->index(0, 0)));  // every code has its four variants
    QVERIFY(form.BaseVSTree()->isExpanded(m->index(5, 0)));
    QVERIFY(!form.BaseVSTree()->isExpanded(m->index(4, 0)));
    const QModelIndex code5 = m->index(5, 0);
    QCOMPARE(code5.data().toString(), QStringLiteral("5"));
    QCOMPARE(m->index(1, alarm_cell::Text, code5).data().toString(), QStringLiteral("Вскрытие"));
    QCOMPARE(m->index(1, alarm_cell::Format, code5).data().toString(), QStringLiteral("3.2"));
    // "С" marks variants with bit 0, "О" those with bit 1.
    QVERIFY(m->index(1, alarm_cell::C, code5).data(Qt::DecorationRole).isValid());
    QVERIFY(!m->index(1, alarm_cell::O, code5).data(Qt::DecorationRole).isValid());
    QVERIFY(m->index(3, alarm_cell::O, code5).data(Qt::DecorationRole).isValid());
    QVERIFY(!(m->flags(code5.siblingAtColumn(alarm_cell::Text)) & Qt::ItemIsEditable));
    QVERIFY(!(m->flags(m->index(0, alarm_cell::C, code5)) & Qt::ItemIsEditable));

    const QModelIndex code9 = m->index(9, 0);
    QVERIFY(m->setData(m->index(2, alarm_cell::Format, code9), QStringLiteral("x.y"), Qt::EditRole));
    QVERIFY(!form.Records()[9].Used);
    QVERIFY(m->setData(m->index(2, alarm_cell::Text, code9), QStringLiteral("Авария"), Qt::EditRole));
    QVERIFY(form.Records()[9].Used);
    QVERIFY(!m->setData(m->index(2, alarm_cell::Text, code9), QString(61, QChar(0x416)), Qt::EditRole));
    QCOMPARE(form.Records()[9].Texts[2], std::string("Авария"));
    QVERIFY(!records[9].Used);  // the caller's records are not touched before OK

    form.show();
    form.ConfirmButton()->click();
    QCOMPARE(form.result(), static_cast<int>(QDialog::Accepted));
  }
};

QTEST_MAIN(TAlarmDecodeFormTest)
#include "alarm_decode_form_test.moc"
