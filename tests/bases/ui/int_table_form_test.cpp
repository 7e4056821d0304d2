// The poll-moment table window offscreen: moments typed into the grid through
// the unit's mask, corrections with their message, "Подтвердить" sorting the
// dialog's table, "Отменить" leaving the caller's image alone, and the
// separate tables' add, delete and table kind.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QtTest>

#include "app/ui/dialog_test_support.h"
#include "bases/poll_table.h"
#include "bases/ui/int_table_form.h"
#include "editions/okv33042_lkx_eprom.h"

namespace {

// Types Text into the moment of data row Row as a user would.
void Type(TIntTableForm& form, int Row, const QString& Text) {
  QTableWidget* grid = form.DrawGrid;
  grid->setCurrentCell(Row, 1);
  // Opens the cell editor, which Qt creates as a child of the grid's viewport, so the lookup below
  // must come after it. A failed QVERIFY here returns from Type only and the calling test runs on,
  // though it is already marked failed.
  grid->editItem(grid->item(Row, 1));
  auto* editor = grid->viewport()->findChild<QLineEdit*>();
  QVERIFY(editor != nullptr);
  QTest::keyClicks(editor, Text);
  QTest::keyClick(editor, Qt::Key_Return);
  // Waits until the closed editor is really gone; otherwise a following Type could find the old
  // line edit and send its keys there.
  QTRY_VERIFY(grid->viewport()->findChild<QLineEdit*>() == nullptr);
}

// Column 1 holds the moment. Row must already exist in the grid, since the item pointer is not
// checked.
QString Cell(const TIntTableForm& form, int Row) { return form.DrawGrid->item(Row, 1)->text(); }

// Separate tables: base 1 (index 0) with 2 moments, base 3 with 3; day units.
void TwoTables(TOkv33042LKEprom& e) {
  for (TDatabaseDesc& d : e.Bases) d.PeriodUnit = 2;
  e.PerBasePollTimes = true;
  e.PollTimeRanges[0] = {0, 2};
  // A range is the first slot and the count in the shared PollTimes array: slots 0-1 belong to
  // base 1, slots 2-4 to base 3.
  e.PollTimeRanges[2] = {2, 3};
  // Slot k gets k + 1 hours, 01:00 to 05:00, so base 3 starts with 03:00, the value later checks
  // look for.
  for (int k = 0; k < 5; ++k) e.PollTimes[static_cast<size_t>(k)] = EncodeMoment(k + 1, 0);
}

}  // namespace

// Each test builds its own image and form, so none depends on another. The recording UI is
// declared first and so outlives the form; it collects messages in Shown.
class TIntTableFormTest : public QObject {
  Q_OBJECT

 private slots:
  void TypedMomentsAreStoredAndCorrected() {
    dialogtest::TRecordingUi ui;
    TOkv33042LKXEprom e;
    e.Bases[0].PeriodUnit = 1;  // month: "день.час"
    TIntTableForm form;
    form.Init(e, 0);
    form.show();
    QCOMPARE(form.DrawGrid->rowCount(), 112);
    QCOMPARE(form.DrawGrid->horizontalHeaderItem(1)->text(), QString("день.час"));
    QCOMPARE(form.BasePeriodLabel->text(), QString("месяц"));
    QCOMPARE(form.ArchNumberLabel->text(), QString("1"));
    QVERIFY(form.CommonTableRB->isChecked());
    QVERIFY(!form.AddButton->isVisibleTo(&form));
    QCOMPARE(Cell(form, 0), QString("-----"));

    Type(form, 0, "1508");
    QCOMPARE(Cell(form, 0), QString("15.08"));
    // Day.hour is stored with the same arithmetic as hour:minute: 15.08 gives 908 / 1440. The
    // added 1e-9 matters, as QCOMPARE on doubles tolerates only about one part in 10^12.
    QCOMPARE(form.Eprom().PollTimes[0], (15 * 60 + 8) / 1440.0 + 1e-9);
    QVERIFY(ui.Shown.empty());

    // Day 32 is out of range: it is cut to 31, the hour 08 stays, and one message is shown.
    Type(form, 1, "3208");
    QCOMPARE(Cell(form, 1), QString("31.08"));
    QCOMPARE(ui.Shown.size(), size_t{1});
    QCOMPARE(QString::fromStdString(ui.Shown[0].Text), QString("Неверные параметры"));

    // Typing over a moment replaces it; the caller's image is untouched.
    Type(form, 0, "0700");
    QCOMPARE(Cell(form, 0), QString("07.00"));
    QCOMPARE(e.PollTimes[0], -1.0);
  }

  void DayMomentsUseAColonAndMidnightIsZero() {
    dialogtest::TRecordingUi ui;
    TOkv33042LKXEprom e;
    e.Bases[3].PeriodUnit = 2;
    TIntTableForm form;
    form.Init(e, 3);
    form.show();
    QCOMPARE(form.DrawGrid->horizontalHeaderItem(1)->text(), QString("час:мин"));
    QCOMPARE(form.BasePeriodLabel->text(), QString("сутки"));
    Type(form, 5, "0000");
    QCOMPARE(Cell(form, 5), QString("00:00"));
    // Comparing with 0.0 leaves no tolerance, so midnight must be stored without the 1e-9 and
    // stays distinct from the empty slot's -1.0.
    QCOMPARE(form.Eprom().PollTimes[5], 0.0);
  }

  void ConfirmSortsAndCancelChangesNothing() {
    dialogtest::TRecordingUi ui;
    TOkv33042LKXEprom e;
    e.Bases[0].PeriodUnit = 2;
    // Slot 1 stays empty and 12:00 is entered twice, so confirming has a gap to close and a
    // duplicate to drop as well as an order to fix.
    e.PollTimes[0] = EncodeMoment(12, 0);
    e.PollTimes[2] = EncodeMoment(6, 0);
    e.PollTimes[3] = EncodeMoment(12, 0);
    {
      TIntTableForm form;
      form.Init(e, 0);
      form.show();
      Type(form, 4, "0330");
      QTest::mouseClick(form.CancelButton, Qt::LeftButton);
      QCOMPARE(form.result(), int(QDialog::Rejected));
      QCOMPARE(e.PollTimes[4], -1.0);
    }
    TIntTableForm form;
    form.Init(e, 0);
    form.show();
    Type(form, 4, "0330");
    QTest::mouseClick(form.OKButton, Qt::LeftButton);
    QCOMPARE(form.result(), int(QDialog::Accepted));
    e.Assign(form.Eprom());  // what the base settings do on acceptance
    QCOMPARE(QString::fromStdString(FormatMoment(e.PollTimes[0], 2)), QString("03:30"));
    QCOMPARE(QString::fromStdString(FormatMoment(e.PollTimes[1], 2)), QString("06:00"));
    QCOMPARE(QString::fromStdString(FormatMoment(e.PollTimes[2], 2)), QString("12:00"));
    QCOMPARE(e.PollTimes[3], -1.0);
    // Four moments went in (12:00, 06:00, 12:00, 03:30); three remain because the repeated 12:00
    // is kept once.
    QCOMPARE(e.GetPollTimeCount(0), 3);
  }

  void SeparateTablesAddDeleteAndSwitchKind() {
    dialogtest::TRecordingUi ui;
    TOkv33042LKXEprom e;
    TwoTables(e);
    TIntTableForm form;
    form.Init(e, 1);  // base 2: no moments yet
    form.show();
    QVERIFY(form.SeparateTableRB->isChecked());
    QVERIFY(form.AddButton->isVisibleTo(&form));
    QCOMPARE(form.DrawGrid->rowCount(), 0);
    QVERIFY(!form.DeleteButton->isEnabled());

    QTest::mouseClick(form.AddButton, Qt::LeftButton);
    QCOMPARE(form.DrawGrid->rowCount(), 1);
    QCOMPARE(form.DrawGrid->currentRow(), 0);
    QVERIFY(form.DeleteButton->isEnabled());
    Type(form, 0, "1015");
    // This reference follows the dialog's working image, so the checks after each later click see
    // the new state.
    const TOkv33042LKEprom& d = form.Eprom();
    QCOMPARE(d.PollTimeRanges[1].First, 2);
    // The new moment takes slot 2, so base 3's range moves from 2 to 3; deleting it below moves
    // the range back and 03:00 returns to slot 2.
    QCOMPARE(d.PollTimeRanges[2].First, 3);
    QCOMPARE(QString::fromStdString(FormatMoment(d.PollTimes[2], 2)), QString("10:15"));

    QTest::mouseClick(form.DeleteButton, Qt::LeftButton);
    QCOMPARE(form.DrawGrid->rowCount(), 0);
    QCOMPARE(d.PollTimeRanges[2].First, 2);
    QCOMPARE(QString::fromStdString(FormatMoment(d.PollTimes[2], 2)), QString("03:00"));

    QTest::mouseClick(form.CommonTableRB, Qt::LeftButton);
    QVERIFY(!form.AddButton->isVisibleTo(&form));
    QCOMPARE(form.DrawGrid->rowCount(), 112);
    // Switching to the common table carries no moments over: all 112 slots become empty.
    for (int k = 0; k < 112; ++k) QCOMPARE(d.PollTimes[static_cast<size_t>(k)], -1.0);
    QCOMPARE(Cell(form, 0), QString("-----"));
  }

  void ClearEmptiesTheBasesTable() {
    dialogtest::TRecordingUi ui;
    TOkv33042LKXEprom e;
    TwoTables(e);
    TIntTableForm form;
    form.Init(e, 2);
    form.show();
    QCOMPARE(form.DrawGrid->rowCount(), 3);
    QCOMPARE(Cell(form, 0), QString("03:00"));
    QTest::mouseClick(form.ClearButton, Qt::LeftButton);
    QCOMPARE(form.DrawGrid->rowCount(), 0);
    QVERIFY(form.SeparateTableRB->isChecked());
    // Clearing removes only base 3's three moments; base 1 keeps its two and the tables stay
    // separate.
    QCOMPARE(form.Eprom().PollTimeRanges[0].Count, 2);
  }
};

QTEST_MAIN(TIntTableFormTest)
#include "int_table_form_test.moc"
