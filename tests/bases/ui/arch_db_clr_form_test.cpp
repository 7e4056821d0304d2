// The clearing selection dialog offscreen: the adapters of the archive base
// listed with their numbers, "OK" gives the checked ones as bits, "Для всех"
// the whole base with the bit string untouched, a close gives nothing.
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

#include "adapters/adapter_registry.h"
#include "adapters/series_adapter.h"
#include "app/ui/dialog_test_support.h"
#include "bases/ui/arch_db_clr_form.h"
#include "editions/okv33042_lkx_eprom.h"

// Each test fills an image with nine adapters, of which the base at index 3 selects three, and
// runs the dialog on it. The answer is handed to AnswerModal before Execute is called, because
// Execute returns only when the dialog has closed. What counts afterwards is the returned choice
// and whether the mask string was rewritten.
class TArchDBClrFormTest : public QObject {
  Q_OBJECT

  static void Fill(TOkv33042LKXEprom& e) {
    for (int i = 0; i < 9; ++i) e.Adapters.push_back(CreateAdapterOfType(1, &e));
    e.AdapterCount = 9;
    TDatabaseDesc& d = e.Bases[3];
    d.DatabaseType = 4;
    // Bits 0 and 2 of the first byte and bit 0 of the second select adapters 1, 3 and 9, so the
    // numbers in the list differ from its row numbers.
    d.AdapterMask[0] = 0x01 | 0x04;
    d.AdapterMask[1] = 0x01;
    d.MaxAdapters = 9;
  }

 private slots:
  void OkGivesTheCheckedAdaptersAsBits() {
    TOkv33042LKXEprom e;
    Fill(e);
    TArchDBClrForm form;
    std::string mask = "untouched";
    dialogtest::AnswerModal<TArchDBClrForm>([&](TArchDBClrForm* f) {
      QCOMPARE(f->windowTitle(), QString("Удаление записей для устройств"));
      QCOMPARE(f->CheckListBox1->count(), 3);
      QVERIFY(f->CheckListBox1->item(0)->text().startsWith("1. "));
      QVERIFY(f->CheckListBox1->item(1)->text().startsWith("3. "));
      QVERIFY(f->CheckListBox1->item(2)->text().startsWith("9. "));
      f->CheckListBox1->item(0)->setCheckState(Qt::Checked);
      f->CheckListBox1->item(2)->setCheckState(Qt::Checked);
      QTest::mouseClick(f->OKButton, Qt::LeftButton);
    });
    QCOMPARE(form.Execute(e, 3, mask), TAdapterChoice::Chosen);
    // Rows 0 and 2 were checked. Row 2 is adapter 9, bit 8 of the mask, so it sets the lowest bit
    // of the second byte and not bit 2 of the first.
    QCOMPARE(mask, std::string("\x01\x01", 2));
  }

  void ForAllLeavesTheBitStringAndCloseCancels() {
    TOkv33042LKXEprom e;
    Fill(e);
    TArchDBClrForm form;
    std::string mask = "untouched";
    dialogtest::AnswerModal<TArchDBClrForm>([](TArchDBClrForm* f) {
      // One row is checked on purpose: "Для всех" must win over the check marks.
      f->CheckListBox1->item(1)->setCheckState(Qt::Checked);
      QTest::mouseClick(f->AllButton, Qt::LeftButton);
    });
    QCOMPARE(form.Execute(e, 3, mask), TAdapterChoice::All);
    QCOMPARE(mask, std::string("untouched"));
    dialogtest::AnswerModal<TArchDBClrForm>([](TArchDBClrForm* f) { f->reject(); });
    QCOMPARE(form.Execute(e, 3, mask), TAdapterChoice::Cancelled);
    QCOMPARE(mask, std::string("untouched"));
  }
};

QTEST_MAIN(TArchDBClrFormTest)
#include "arch_db_clr_form_test.moc"
