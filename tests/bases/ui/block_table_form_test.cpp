// The time-block dialog offscreen: the limits follow the period and, for a
// year, the month; "OK" stores the entry, "Отмена" leaves it.
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include "app/ui/dialog_test_support.h"
#include "bases/ui/block_table_form.h"
#include "editions/okv33042_lkx_eprom.h"

// Each test sets up an answer that works the spin boxes, runs BlockTableForm()->Execute on one
// entry of the image and then compares the stored table. The dialog object survives between calls,
// so the first test can open it twice on entries with different periods, and each test deletes it
// at its end so that the next begins with a new one. Entries list the period, then minor and major
// of the beginning, then minor and major of the end.
class TBlockTableFormTest : public QObject {
  Q_OBJECT

 private slots:
  void LimitsFollowThePeriodAndTheMonthAndOkStores() {
    TOkv33042LKXEprom e;
    e.BlockTable = {{3, 0, 0, 59, 59}, {0, 31, 2, 15, 6}};  // year: 31.02 .. 15.06
    // A failed QCOMPARE inside the lambda leaves only the lambda, so this flag shows that the
    // answer ran to its last step.
    bool checked = false;
    dialogtest::AnswerModal<TBlockTableForm>([&](TBlockTableForm* f) {
      QCOMPARE(f->windowTitle(), QString("Блокировка по времени"));
      QCOMPARE(f->PeriodCB->currentText(), QString("год"));
      QCOMPARE(f->BeginMajorLabel->text(), QString("месяц"));
      QCOMPARE(f->BeginMinorLabel->text(), QString("день"));
      QCOMPARE(f->BeginMajorSE->value(), 2);
      QCOMPARE(f->BeginMinorSE->maximum(), 28);  // February of 2001
      QCOMPARE(f->BeginMinorSE->value(), 28);
      QCOMPARE(f->EndMinorSE->maximum(), 30);
      f->BeginMajorSE->setValue(3);
      QCOMPARE(f->BeginMinorSE->maximum(), 31);
      // Day 31 is set while the month is March, so that the change to April has something to
      // lower.
      f->BeginMinorSE->setValue(31);
      f->BeginMajorSE->setValue(4);
      QCOMPARE(f->BeginMinorSE->value(), 30);  // lowered to April's length
      // The month has to come first: June limits the day to 30, and a spin box would cut 31 down
      // to that.
      f->EndMajorSE->setValue(7);
      f->EndMinorSE->setValue(31);
      checked = true;
      QTest::mouseClick(f->OKButton, Qt::LeftButton);
    });
    QVERIFY(BlockTableForm()->Execute(e, 1));
    QVERIFY(checked);
    // Read as 30.04 to 31.07, with the minor part, the day, first in each pair.
    QCOMPARE(e.BlockTable[1], (TBlockTableEntry{0, 30, 4, 31, 7}));
    QCOMPARE(e.BlockTable[0], (TBlockTableEntry{3, 0, 0, 59, 59}));

    // The kept dialog shows the next entry with its own period.
    dialogtest::AnswerModal<TBlockTableForm>([&](TBlockTableForm* f) {
      QCOMPARE(f->PeriodCB->currentText(), QString("час"));
      QCOMPARE(f->BeginMajorLabel->text(), QString("минута"));
      QCOMPARE(f->EndMinorLabel->text(), QString("секунда"));
      QCOMPARE(f->EndMajorSE->value(), 59);
      f->PeriodCB->setCurrentIndex(2);  // "день": hour 0..23, minute 0..59
      QCOMPARE(f->BeginMajorLabel->text(), QString("час"));
      QCOMPARE(f->EndMajorSE->maximum(), 23);
      // The old end was 59:59 in minutes and seconds. As hours and minutes the major part drops to
      // 23, while 59 still fits the minor part.
      QCOMPARE(f->EndMajorSE->value(), 23);
      QCOMPARE(f->EndMinorSE->value(), 59);
      f->BeginMajorSE->setValue(8);
      QTest::mouseClick(f->OKButton, Qt::LeftButton);
    });
    QVERIFY(BlockTableForm()->Execute(e, 0));
    QCOMPARE(e.BlockTable[0], (TBlockTableEntry{2, 0, 8, 59, 23}));
    delete BlockTableForm();
  }

  void CancelLeavesTheEntry() {
    TOkv33042LKXEprom e;
    e.BlockTable = {{1, 5, 10, 6, 20}};
    dialogtest::AnswerModal<TBlockTableForm>([&](TBlockTableForm* f) {
      QCOMPARE(f->BeginMajorLabel->text(), QString("день"));
      QCOMPARE(f->BeginMajorSE->maximum(), 28);
      // The value is changed before "Отмена", so an edit written straight into the table would be
      // noticed below.
      f->BeginMajorSE->setValue(1);
      QTest::mouseClick(f->CancelButton, Qt::LeftButton);
    });
    QVERIFY(!BlockTableForm()->Execute(e, 0));
    QCOMPARE(e.BlockTable[0], (TBlockTableEntry{1, 5, 10, 6, 20}));
    QVERIFY(!BlockTableForm()->Execute(e, 1));  // no such entry: nothing shown
    delete BlockTableForm();
  }
};

QTEST_MAIN(TBlockTableFormTest)
#include "block_table_form_test.moc"
