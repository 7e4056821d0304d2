// "Параметры в базе данных" offscreen: the SET-4TM 30-minute archive's
// eleventh line greyed and left alone by "Выбрать все"; the byte count of the
// ticked lines; OK gives the table to the selected adapters of the first's
// type only; closing without OK and Escape leave the working image; the
// double click on an adapter node opens it.
#include <QListWidget>
#include <QPushButton>
#include <QLabel>
#include <QtTest>

#include <memory>

#include "scheme/ui/parameters_form2.h"
#include "scheme/ui/scheme_ui_support.h"

using namespace scheme_test;
using namespace scheme_ui_test;

class ParametersForm2Test : public QObject {
  Q_OBJECT

  std::unique_ptr<TFixture> fx_;

  static const TParametersAdapter& P(const TOkv33042LKXEprom& Image, int N) {
    return dynamic_cast<const TParametersAdapter&>(*Image.GetAdapter(N));
  }
  static std::vector<bool> Flags(const TParametersAdapter& A) {
    std::vector<bool> flags;
    for (int i = 0; i < A.ParamCount; ++i) flags.push_back(A.Parameters[static_cast<size_t>(i)].Selected != 0);
    return flags;
  }

 private slots:
  void init() { fx_ = std::make_unique<TFixture>(); }
  void cleanup() { fx_.reset(); }

  void fixedLineAndByteCount() {
    TOkv33042LKXEprom image;
    auto& set = AddAdapter(image, {55, 0});
    QVERIFY(set.ParamCount > 10);
    set.ClearSelection();
    set.Parameters[10].Selected = 1;
    TParametersForm2 dialog;
    dialog.Init(image, 0);
    QCOMPARE(dialog.CheckListBox1->count(), set.ParamCount);
    QListWidgetItem* fixed = dialog.CheckListBox1->item(10);
    QVERIFY(!fixed->flags().testFlag(Qt::ItemIsEnabled));
    QVERIFY(dialog.CheckListBox1->item(9)->flags().testFlag(Qt::ItemIsEnabled));
    dialog.UncheckAllButton->click();
    QCOMPARE(fixed->checkState(), Qt::Checked);
    QCOMPARE(dialog.ByteCountLabel->text(), QString::number(set.Parameters[10].Size));
    dialog.CheckAllButton->click();
    int all = 0;
    for (int i = 0; i < set.ParamCount; ++i) all += set.Parameters[static_cast<size_t>(i)].Size;
    QCOMPARE(dialog.ByteCountLabel->text(), QString::number(all));
    // The dialog edits its own copy.
    QCOMPARE(Flags(P(image, 0))[0], false);

    // Ticking a 4-byte and a 2-byte line of an adapter with none ticked: 6.
    auto& meter = AddAdapter(image, {92, 0});
    meter.ClearSelection();
    dialog.Init(image, 1);
    QCOMPARE(dialog.ByteCountLabel->text(), QString("0"));
    int four = -1, two = -1;
    for (int i = 0; i < meter.ParamCount; ++i) {
      if (four < 0 && meter.Parameters[static_cast<size_t>(i)].Size == 4) four = i;
      if (two < 0 && meter.Parameters[static_cast<size_t>(i)].Size == 2) two = i;
    }
    QVERIFY(four >= 0 && two >= 0);
    dialog.CheckListBox1->item(four)->setCheckState(Qt::Checked);
    dialog.CheckListBox1->item(two)->setCheckState(Qt::Checked);
    QCOMPARE(dialog.ByteCountLabel->text(), QString("6"));
    // Closing in any way keeps the ticks in the copy.
    dialog.reject();
    QVERIFY(P(*dynamic_cast<TOkv33042LKXEprom*>(dialog.Adapter()->Eprom), 1).Parameters[static_cast<size_t>(four)].Selected);
  }

  void okAppliesToTheSelectedAdaptersOfTheFirstsType() {
    TOkv33042LKXEprom image;
    for (int type : {55, 92, 55, 55, 55}) AddAdapter(image, {type, 0});
    auto form = std::make_unique<TSchemeForm>(fx_->Context);
    form->Beep = [] {};
    form->Init(0, image);
    const std::vector<bool> before3 = Flags(P(*form->WorkImage, 3));
    const std::vector<bool> before1 = Flags(P(*form->WorkImage, 1));
    std::vector<bool> chosen;
    int answer = QDialog::Accepted;
    form->ExecDialog = [&](QDialog& Dialog) {
      auto& d = dynamic_cast<TParametersForm2&>(Dialog);
      d.UncheckAllButton->click();
      d.CheckListBox1->item(0)->setCheckState(Qt::Checked);
      if (answer == QDialog::Accepted)
        d.OKButton->click();
      else
        d.reject();
      chosen = Flags(dynamic_cast<const TParametersAdapter&>(*d.Adapter()));
      return answer;
    };
    // Three adapters selected, two more of them of the first's type.
    SelectAdapters(*form, {0, 1, 2, 4});
    QVERIFY(form->ParametersButton->isEnabled() == false);  // the types differ
    SelectAdapters(*form, {0, 2, 4});
    QVERIFY(form->ParametersButton->isEnabled());
    answer = QDialog::Rejected;
    form->ParametersButton->click();
    QVERIFY(!chosen.empty());
    QVERIFY(Flags(P(*form->WorkImage, 0)) != chosen);
    answer = QDialog::Accepted;
    form->ParametersButton->click();
    for (int n : {0, 2, 4}) QCOMPARE(Flags(P(*form->WorkImage, n)), chosen);
    QCOMPARE(Flags(P(*form->WorkImage, 3)), before3);  // not selected
    QCOMPARE(Flags(P(*form->WorkImage, 1)), before1);
    // The caller's image changes only on "Подтвердить".
    QVERIFY(Flags(P(image, 0)) != chosen);

    // A double click on an adapter node opens the dialog on that adapter.
    SelectAdapters(*form, {3});
    int opened = 0;
    int openedType = -1;
    form->ExecDialog = [&](QDialog& Dialog) {
      ++opened;
      openedType = dynamic_cast<TParametersForm2&>(Dialog).Adapter()->TypeCode();
      return static_cast<int>(QDialog::Rejected);
    };
    form->AdapterTreeView1DblClick(form->AdapterTreeView1->currentIndex().siblingAtColumn(0));
    QCOMPARE(opened, 1);
    QCOMPARE(openedType, 55);
  }
};

QTEST_MAIN(ParametersForm2Test)
#include "parameters_form2_test.moc"
