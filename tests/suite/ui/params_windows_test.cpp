// The binding window of a replaced adapter's parameters (opening fresh or
// with earlier bindings, "<", ">", "Авто", the scale editor, the warning on
// OK, drag and drop through its models) and the side-by-side comparison.
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QTreeWidget>
#include <QWindow>
#include <QtTest>

#include "adapters/adapter_registry.h"
#include "adapters/series_adapter.h"
#include "app/ui/dialog_test_support.h"
#include "app/ui/window_check.h"
#include "suite/ui/assign_params_form.h"
#include "suite/ui/compare_params_form.h"

namespace {

// Answers every message with a fixed button and records it.
class TAnsweringUi : public TUserInterface {
 public:
  TAnsweringUi() { SetUserInterface(this); }
  ~TAnsweringUi() override { SetUserInterface(nullptr); }
  int MessageBox(const std::string& text, const std::string&, unsigned) override {
    Shown.push_back(text);
    return Answer;
  }
  int Answer = mb::IdOk;
  std::vector<std::string> Shown;
};

std::unique_ptr<TOkv33042SeriesAdapter> Adapter(int Type, int SelectedFrom = 0) {
  auto a = CreateAdapterOfType(Type, nullptr);
  for (int i = 0; i < a->ParamCount; ++i) a->Parameters[static_cast<size_t>(i)].Selected = i >= SelectedFrom ? 1 : 0;
  return a;
}

// Runs Check while the window is up, then closes it with Close.
void WhileShown(const std::function<void(TAssignParamsForm*)>& Check) {
  dialogtest::AnswerModal<TAssignParamsForm>([Check](TAssignParamsForm* f) {
    Check(f);
    if (f->isVisible()) f->reject();
  });
}

std::vector<int> FreeOld(const TAssignParamsForm& f) {
  std::vector<int> out;
  for (const auto& e : f.OldParams) out.push_back(e.second);
  return out;
}

}  // namespace

class ParamsWindowsTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<dialogtest::TDialogContext> dlg_;
  std::unique_ptr<TAnsweringUi> ui_;
  std::unique_ptr<TOkv33042SeriesAdapter> meter_, series_;  // 114 replacing 29

 private slots:
  void init() {
    dlg_ = std::make_unique<dialogtest::TDialogContext>();
    ui_ = std::make_unique<TAnsweringUi>();
    meter_ = Adapter(114);
    series_ = Adapter(29);
    meter_->Parameters[6].Selected = 0;
    meter_->Parameters[1].Scale = 0.001;
    QVERIFY(meter_->ParamCount > 12);
    QVERIFY(series_->ParamCount > 20);
  }
  void cleanup() {
    ui_.reset();
    dlg_.reset();
  }

  void freshOpeningHasNothingBoundAndTheNewScales() {
    TAssignParamsForm f(dlg_->context, nullptr);
    f.Binding.fill(7);
    f.Coefficients.assign(3, 9.0);
    WhileShown([&](TAssignParamsForm* w) {
      QCOMPARE(w->NewModel->rowCount(), meter_->ParamCount);
      for (int i = 0; i < meter_->ParamCount; ++i) {
        QCOMPARE(w->GetNodeBinding(i), -1);
        QCOMPARE(w->Coefficients[static_cast<size_t>(i)], meter_->Parameters[static_cast<size_t>(i)].Scale);
        QCOMPARE(w->NewModel->item(i, 0)->text(), QString::fromStdString(meter_->Parameters[static_cast<size_t>(i)].Name));
      }
      QCOMPARE(w->NewModel->item(1, TAssignParamsForm::kScaleColumn)->text(), QStringLiteral("0.001"));
      QCOMPARE(static_cast<int>(w->OldParams.size()), series_->ParamCount);
      QCOMPARE(w->OldModel->rowCount(), series_->ParamCount);
      QCOMPARE(w->ParameterTreeView->currentIndex().row(), 0);
      QVERIFY(!w->RemButton->isEnabled());
    });
    QCOMPARE(f.Execute(*meter_, *series_, true), int(QDialog::Rejected));
    for (int b : f.Binding) QCOMPARE(b, -1);
  }

  // Opened and closed by Escape or the close box with nothing done: closed
  // at once, nothing asked. After a binding or a scale typed, each asks
  // («Нет» the default), and «Нет» keeps the window and the work.
  void closingAsksOnlyAfterAnEdit_data() {
    QTest::addColumn<int>("edit");
    QTest::newRow("nothing") << 0;
    QTest::newRow("a parameter bound") << 1;
    QTest::newRow("a scale typed") << 2;
  }
  void closingAsksOnlyAfterAnEdit() {
    QFETCH(int, edit);
    TAssignParamsForm f(dlg_->context, nullptr);
    ui_->Answer = mb::IdNo;
    QStringList failures;
    WhileShown([&](TAssignParamsForm* w) {
      const auto kept = [&] {
        return edit == 1 ? w->GetNodeBinding(0) == 0 : w->Coefficients[0] == 2.5;
      };
      if (edit == 1) w->AddButton->click();  // node 0 <- old 0
      // As the scale's editor stores what it takes.
      if (edit == 2) w->NewModel->item(0, TAssignParamsForm::kScaleColumn)->setData(2.5, TAssignParamsForm::kScaleRole);
      w->OKButton->setFocus();
      for (int way = 0; way < 2 && w->isVisible(); ++way) {
        ui_->Shown.clear();
        if (way == 0)
          w->windowHandle()->close();
        else
          QTest::keyClick(w->OKButton, Qt::Key_Escape);
        if (edit == 0 && (w->isVisible() || !ui_->Shown.empty())) failures << QStringLiteral("asked with nothing done");
        if (edit != 0 && (!w->isVisible() || ui_->Shown.size() != 1 || !kept()))
          failures << QStringLiteral("way %1: not asked, or the work lost").arg(way);
      }
    });
    f.Execute(*meter_, *series_, true);
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QStringLiteral("; "))));
  }

  void bindingEveryOldParameterClosesWithoutTheWarning() {
    TAssignParamsForm f(dlg_->context, nullptr);
    auto small = Adapter(27);
    QVERIFY(small->ParamCount <= meter_->ParamCount);
    WhileShown([&](TAssignParamsForm* w) {
      // "<" binds the focused new node to the focused old parameter (the first free one).
      for (int i = 0; i < small->ParamCount; ++i) {
        w->ParameterTreeView->setCurrentIndex(w->NewModel->index(small->ParamCount - 1 - i, 0));
        w->AddButton->click();
        QVERIFY(w->RemButton->isEnabled());
      }
      QVERIFY(w->OldParams.empty());
      QCOMPARE(w->OldModel->rowCount(), 0);
      w->OKButton->click();
    });
    QCOMPARE(f.Execute(*meter_, *small, true), int(QDialog::Accepted));
    QVERIFY(ui_->Shown.empty());
    // Node n-1 took old 0, node n-2 old 1, ...
    for (int i = 0; i < small->ParamCount; ++i) QCOMPARE(f.Binding[static_cast<size_t>(small->ParamCount - 1 - i)], i);
    QCOMPARE(f.Binding[static_cast<size_t>(small->ParamCount)], -1);
  }

  void leftoverParametersAreWarnedAboutAndCancelKeepsNothing() {
    TAssignParamsForm f(dlg_->context, nullptr);
    ui_->Answer = mb::IdCancel;
    WhileShown([&](TAssignParamsForm* w) {
      w->AddButton->click();  // node 0 <- old 0
      w->OKButton->click();
      QVERIFY(!w->isVisible());
    });
    QCOMPARE(f.Execute(*meter_, *series_, true), int(QDialog::Rejected));
    QCOMPARE(ui_->Shown, std::vector<std::string>{"Непривязанные параметры будут удалены вместе с данными"});
    QCOMPARE(f.Binding[0], -1);

    ui_->Answer = mb::IdOk;
    WhileShown([&](TAssignParamsForm* w) {
      w->AddButton->click();
      w->OKButton->click();
    });
    QCOMPARE(f.Execute(*meter_, *series_, true), int(QDialog::Accepted));
    QCOMPARE(f.Binding[0], 0);
  }

  void unbindingPutsTheOldParameterBackInItsPlace() {
    TAssignParamsForm f(dlg_->context, nullptr);
    WhileShown([&](TAssignParamsForm* w) {
      w->FocusOldEntry(3);
      w->BindNode(0);  // node 0 <- old 3
      w->FocusOldEntry(0);
      w->BindNode(1);  // node 1 <- old 0
      QCOMPARE(w->GetNodeBinding(0), 3);
      QCOMPARE(FreeOld(*w).front(), 1);
      w->ParameterTreeView->setCurrentIndex(w->NewModel->index(0, 0));
      QVERIFY(w->RemButton->isEnabled());
      w->RemButton->click();
      QCOMPARE(w->GetNodeBinding(0), -1);
      QVERIFY(!w->RemButton->isEnabled());
      const std::vector<int> free = FreeOld(*w);
      QVERIFY(std::is_sorted(free.begin(), free.end()));
      QVERIFY(std::find(free.begin(), free.end(), 3) != free.end());
      // A double click in the binding column unbinds as well.
      w->UnbindNode(1);
      QCOMPARE(FreeOld(*w).front(), 0);
      QCOMPARE(w->OldModel->item(0, 0)->text().startsWith(QString::fromStdString(series_->Parameters[0].Name)), true);
    });
    f.Execute(*meter_, *series_, true);
  }

  void reopeningShowsTheEarlierBindingsAndScales() {
    TAssignParamsForm f(dlg_->context, nullptr);
    f.Binding.fill(-1);
    f.Binding[2] = 5;
    f.Coefficients.assign(static_cast<size_t>(kMaxAdapterParameters), 1.0);
    f.Coefficients[2] = 2.5;
    WhileShown([&](TAssignParamsForm* w) {
      QCOMPARE(w->GetNodeBinding(2), 5);
      QCOMPARE(w->NewModel->item(2, TAssignParamsForm::kOldColumn)->text().startsWith(
                   QString::fromStdString(series_->Parameters[5].Name)),
               true);
      QCOMPARE(w->NewModel->item(2, TAssignParamsForm::kScaleColumn)->text(), QStringLiteral("2.5"));
      QCOMPARE(static_cast<int>(w->Coefficients.size()), meter_->ParamCount);
      const std::vector<int> free = FreeOld(*w);
      QVERIFY(std::find(free.begin(), free.end(), 5) == free.end());
      QCOMPARE(static_cast<int>(free.size()), series_->ParamCount - 1);
    });
    f.Execute(*meter_, *series_, false);
  }

  // A number outside the scale's limits is refused with a message and the
  // scale stays; the column shows the scale whole.
  void typedScalesAreNumbersOrOne_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("scale");
    QTest::addColumn<bool>("refused");
    QTest::newRow("not a number") << "abc" << 1.0 << false;
    QTest::newRow("comma") << "0,25" << 0.25 << false;
    QTest::newRow("point and blanks") << " 12.5 " << 12.5 << false;
    QTest::newRow("the least") << "5e-324" << 5e-324 << false;
    QTest::newRow("zero") << "0" << 0.0 << true;
    QTest::newRow("below the limit") << "-3" << 0.0 << true;
    QTest::newRow("beyond a double") << "1e999" << 0.0 << true;
  }
  void typedScalesAreNumbersOrOne() {
    QFETCH(QString, typed);
    QFETCH(double, scale);
    QFETCH(bool, refused);
    if (refused) scale = meter_->Parameters[4].Scale;
    TAssignParamsForm f(dlg_->context, nullptr);
    WhileShown([&](TAssignParamsForm* w) {
      w->EditScale(4);
      auto* edit = w->ParameterTreeView->findChild<QLineEdit*>();
      QVERIFY(edit != nullptr);
      QCOMPARE(edit->text(), QString::number(meter_->Parameters[4].Scale, 'g', 15));
      edit->setText(typed);
      w->OKButton->click();  // ends the editing first; the warning is answered OK
    });
    QCOMPARE(f.Execute(*meter_, *series_, true), int(QDialog::Accepted));
    QCOMPARE(f.Coefficients[4], scale);
    QCOMPARE(f.NewModel->item(4, TAssignParamsForm::kScaleColumn)->data(TAssignParamsForm::kScaleRole).toDouble(), scale);
    QCOMPARE(std::count(ui_->Shown.begin(), ui_->Shown.end(), std::string(kScaleOutOfRange)), refused ? 1 : 0);
    const QString shown = f.NewModel->item(4, TAssignParamsForm::kScaleColumn)->text();
    QCOMPARE(shown, QString::fromStdString(ScaleToText(scale)));
    const QRect cell = f.ParameterTreeView->visualRect(f.NewModel->index(4, TAssignParamsForm::kScaleColumn));
    QVERIFY(f.ParameterTreeView->fontMetrics().horizontalAdvance(shown) < cell.width());
  }

  // The scale being typed when OK is clicked: the click takes the focus, so
  // the view commits the scale and closes its editor, which goes only at the
  // event loop's next turn; a press and a release that come together leave
  // no turn between them. The window then ends no editing of its own: the
  // scale is taken once, and Qt is never told of an editor that is no longer
  // the view's. (Whether a real click leaves that turn is up to the server's
  // timing, so the loss of focus is sent as the delegate sends it.)
  void clickingOKWhileTypingAScaleTakesItOnce() {
    static QStringList* warnings = nullptr;
    QStringList seen;
    warnings = &seen;
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
      if (warnings != nullptr) warnings->append(m);
    });
    const auto restore = qScopeGuard([previous] {
      qInstallMessageHandler(previous);
      warnings = nullptr;
    });
    TAssignParamsForm f(dlg_->context, nullptr);
    WhileShown([&](TAssignParamsForm* w) {
      w->EditScale(4);
      auto* edit = w->ParameterTreeView->findChild<QLineEdit*>();
      QVERIFY(edit != nullptr);
      edit->setText(QStringLiteral("2.5"));
      // What the editor's loss of focus makes the delegate say; the view
      // closes the editor, which goes at the next turn of the event loop.
      emit w->Editor->commitData(edit);
      emit w->Editor->closeEditor(edit, QAbstractItemDelegate::NoHint);
      w->OKButton->click();
    });
    QCOMPARE(f.Execute(*meter_, *series_, true), int(QDialog::Accepted));
    QCOMPARE(f.Coefficients[4], 2.5);
    for (const QString& m : seen) QVERIFY2(!m.contains(QStringLiteral("does not belong")), qPrintable(m));
  }

  void copyingCoefficientsTakesTheOldScales() {
    series_->Parameters[2].Scale = 0.1;
    series_->Parameters[8].Scale = 10;
    TAssignParamsForm f(dlg_->context, nullptr);
    WhileShown([&](TAssignParamsForm* w) {
      w->AutoButtonClick();  // 0 <- 2, 3 <- 2, 9 <- 14, 12 <- 20
      w->ParameterTreeView->setCurrentIndex(w->NewModel->index(3, 0));
      w->CopyCoefficient();
      QCOMPARE(w->Coefficients[3], 0.1);
      QCOMPARE(w->Coefficients[0], meter_->Parameters[0].Scale);
      w->CopyAllCoefficients();
      QCOMPARE(w->Coefficients[0], 0.1);
      QCOMPARE(w->Coefficients[1], 0.001);  // not bound: its own
      QCOMPARE(w->NewModel->item(0, TAssignParamsForm::kOldColumn)->text(),
               QString::fromStdString(series_->Parameters[2].Name) + QStringLiteral(" *0.1"));
    });
    f.Execute(*meter_, *series_, true);
  }

  void autoBindsByTemplateAndLeavesTheListAsItWas() {
    TAssignParamsForm f(dlg_->context, nullptr);
    WhileShown([&](TAssignParamsForm* w) {
      const std::vector<int> before = FreeOld(*w);
      w->AutoButton->click();
      std::vector<int> bound;
      for (int i = 0; i < w->NewModel->rowCount(); ++i)
        if (w->GetNodeBinding(i) >= 0) bound.push_back(i);
      QCOMPARE(bound, (std::vector<int>{0, 3, 9, 12}));  // 6 is not selected
      QCOMPARE(w->GetNodeBinding(0), 2);
      QCOMPARE(w->GetNodeBinding(3), 2);
      QCOMPARE(w->GetNodeBinding(9), 14);
      QCOMPARE(w->GetNodeBinding(12), 20);
      QCOMPARE(FreeOld(*w), before);
      // Unbinding one of them does not list its old parameter twice.
      w->UnbindNode(0);
      QCOMPARE(FreeOld(*w), before);
      w->OKButton->click();
    });
    QCOMPARE(f.Execute(*meter_, *series_, true), int(QDialog::Accepted));
    QCOMPARE(f.Binding[3], 2);
    QCOMPARE(f.Binding[0], -1);
  }

  void autoWithoutATemplateBindsEqualNames() {
    auto other = Adapter(114);  // same names, no template for 114 over 114
    other->Parameters[0].Name = "Другое имя";
    other->Parameters[1].Name = QString::fromStdString(other->Parameters[1].Name).toUpper().toStdString();
    QVERIFY(other->Parameters[1].Name != meter_->Parameters[1].Name);
    TAssignParamsForm f(dlg_->context, nullptr);
    WhileShown([&](TAssignParamsForm* w) {
      w->AutoButton->click();
      QCOMPARE(w->GetNodeBinding(0), -1);
      QCOMPARE(w->GetNodeBinding(1), 1);  // compared without regard to case
      QCOMPARE(w->GetNodeBinding(2), 2);
      QCOMPARE(FreeOld(*w), std::vector<int>{0});
    });
    f.Execute(*meter_, *other, true);
  }

  void dragAndDropFollowTheRules() {
    TAssignParamsForm f(dlg_->context, nullptr);
    WhileShown([&](TAssignParamsForm* w) {
      auto* nm = w->NewModel;
      auto* om = w->OldModel;
      const int old = TAssignParamsForm::kOldColumn;
      w->FocusOldEntry(1);
      w->BindNode(0);  // node 0 <- old 1
      // Only the binding column of a bound node drags; only that of an unbound one takes drops.
      QVERIFY(nm->flags(nm->index(0, old)) & Qt::ItemIsDragEnabled);
      QVERIFY(!(nm->flags(nm->index(0, old)) & Qt::ItemIsDropEnabled));
      QVERIFY(nm->flags(nm->index(1, old)) & Qt::ItemIsDropEnabled);
      QVERIFY(!(nm->flags(nm->index(1, old)) & Qt::ItemIsDragEnabled));
      QVERIFY(!(nm->flags(nm->index(0, 0)) & (Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled)));
      QVERIFY(nm->mimeData({nm->index(1, old)}) == nullptr);
      QVERIFY(nm->mimeData({nm->index(0, 0)}) == nullptr);
      QCOMPARE(w->DragNode, -1);

      // An old parameter onto an unbound node binds it; onto a bound node or another column, nothing.
      std::unique_ptr<QMimeData> fromOld(om->mimeData({om->index(2, 0)}));  // old 3 (old 1 is taken)
      QVERIFY(fromOld);
      QVERIFY(!nm->canDropMimeData(fromOld.get(), Qt::CopyAction, -1, -1, nm->index(0, old)));
      QVERIFY(!nm->canDropMimeData(fromOld.get(), Qt::CopyAction, -1, -1, nm->index(2, 0)));
      QVERIFY(!nm->canDropMimeData(fromOld.get(), Qt::CopyAction, -1, -1, QModelIndex()));
      QVERIFY(nm->dropMimeData(fromOld.get(), Qt::CopyAction, -1, -1, nm->index(2, old)));
      QCOMPARE(w->GetNodeBinding(2), 3);
      QCOMPARE(FreeOld(*w).at(2), 4);

      // A bound node dragged onto an unbound one moves its binding there.
      w->ParameterTreeView->setCurrentIndex(nm->index(0, 0));
      QVERIFY(w->RemButton->isEnabled());
      std::unique_ptr<QMimeData> fromNew(nm->mimeData({nm->index(0, old)}));
      QVERIFY(fromNew);
      QCOMPARE(w->DragNode, 0);
      QVERIFY(!nm->canDropMimeData(fromNew.get(), Qt::CopyAction, -1, -1, nm->index(2, old)));
      QVERIFY(nm->dropMimeData(fromNew.get(), Qt::CopyAction, -1, -1, nm->index(5, old)));
      QCOMPARE(w->GetNodeBinding(5), 1);
      QCOMPARE(w->GetNodeBinding(0), -1);
      QVERIFY(!w->RemButton->isEnabled());  // the focused node lost its binding
      QCOMPARE(w->DragNode, -1);
      QVERIFY(std::find(w->OldParams.begin(), w->OldParams.end(), std::pair<std::string, int>{series_->Parameters[1].Name, 1}) ==
              w->OldParams.end());
      // Without a drag under way a node's data is refused.
      QVERIFY(!nm->canDropMimeData(fromNew.get(), Qt::CopyAction, -1, -1, nm->index(7, old)));

      // A bound node dropped on the old list gives its parameter back; the old list takes any drag.
      std::unique_ptr<QMimeData> again(nm->mimeData({nm->index(5, old)}));
      QVERIFY(om->canDropMimeData(again.get(), Qt::CopyAction, -1, -1, QModelIndex()));
      QVERIFY(om->flags(QModelIndex()) & Qt::ItemIsDropEnabled);
      QVERIFY(om->dropMimeData(again.get(), Qt::CopyAction, -1, -1, QModelIndex()));
      QCOMPARE(w->GetNodeBinding(5), -1);
      QCOMPARE(FreeOld(*w).at(1), 1);
      // An old parameter dropped back on its own list changes nothing.
      const std::vector<int> before = FreeOld(*w);
      std::unique_ptr<QMimeData> own(om->mimeData({om->index(0, 0)}));
      QVERIFY(om->dropMimeData(own.get(), Qt::CopyAction, -1, -1, QModelIndex()));
      QCOMPARE(FreeOld(*w), before);
    });
    f.Execute(*meter_, *series_, true);
  }

  void comparisonShowsBothSidesRowByRow() {
    auto n = Adapter(27), o = Adapter(27);
    n->ParamCount = 5;
    o->ParamCount = 3;
    for (int i = 0; i < 5; ++i) n->Parameters[static_cast<size_t>(i)].Selected = 1;
    o->Parameters[1].Selected = 0;
    TCompareParamsForm f(dlg_->context, nullptr);
    f.Fill(*n, *o);
    QTreeWidget* t = f.ParamsTree;
    QCOMPARE(t->topLevelItemCount(), 5);
    for (int i = 0; i < 5; ++i) {
      QCOMPARE(t->topLevelItem(i)->text(0), QString::fromStdString(n->Parameters[static_cast<size_t>(i)].Name));
      QCOMPARE(t->topLevelItem(i)->text(1),
               i < 3 ? QString::fromStdString(o->Parameters[static_cast<size_t>(i)].Name) : QString());
      QCOMPARE(f.OldSelected[static_cast<size_t>(i)], i != 1 && i < 3);
      // Rows whose two choices differ are bold.
      QCOMPARE(t->topLevelItem(i)->font(0).bold(), i == 1 || i >= 3);
    }
    f.resize(600, 400);
    f.show();
    QTRY_COMPARE(t->columnWidth(0), t->viewport()->width() / 2);
  }

  // At its opening size the window shows every old parameter's name whole
  // in the right-hand list, those that begin alike too ("Серийный номер мл."
  // and "Серийный номер ст." of a meter of type 262), and every new one in
  // the left-hand tree, each with its details.
  // At the size the window opens with on a 1280x800 screen, fresh and with
  // bindings made earlier, every column of both lists lies whole inside its
  // list: its header and every text it shows, and in "старый параметр" every
  // old parameter that can be bound there, with its scale. Lists that fit
  // side by side stand so; a ЦЭ2726 replaced by a CE102M has texts too wide
  // for that, and its old parameters stand below the new ones.
  void everyColumnIsWholeInViewAtTheOpeningSize() {
    struct TPair {
      int New, Old;
      Qt::Orientation Lists;
    };
    for (const TPair& pair : {TPair{114, 29, Qt::Horizontal}, TPair{239, 256, Qt::Vertical}}) {
      auto meter = Adapter(pair.New);
      auto old = Adapter(pair.Old);
      old->Parameters[0].Scale = 0.001;
      if (pair.Old == 256) QCOMPARE(old->Parameters[0].Name, std::string("Заводской номер"));
      for (bool fresh : {true, false}) {
        TAssignParamsForm f(dlg_->context, nullptr);
        if (!fresh) {
          f.Binding.fill(-1);
          // All but the last old parameter bound, the first with its scale.
          for (int i = 0; i < std::min(meter->ParamCount, old->ParamCount - 1); ++i)
            f.Binding[static_cast<size_t>(i)] = i;
          f.Coefficients.assign(static_cast<size_t>(meter->ParamCount), 1.0);
        }
        WhileShown([&](TAssignParamsForm* w) {
          const auto need = [](QTreeView* Tree, int Column) {
            return std::max(static_cast<QAbstractItemView*>(Tree)->sizeHintForColumn(Column),
                            Tree->header()->sectionSizeHint(Column));
          };
          // Every old parameter is bound on the left or listed on the right,
          // drawn alike: the widest of them all.
          const int oldText =
              std::max(need(w->ParameterTreeView, TAssignParamsForm::kOldColumn), need(w->oldParamsVST, 0));
          QVERIFY(w->OldModel->rowCount() > 0);
          for (QTreeView* tree : {static_cast<QTreeView*>(w->ParameterTreeView), w->oldParamsVST}) {
            for (int c = 0; c < tree->model()->columnCount(); ++c) {
              int wanted = need(tree, c);
              if (tree == w->ParameterTreeView && c == TAssignParamsForm::kOldColumn) wanted = std::max(wanted, oldText);
              const QString where = QStringLiteral("%1 for %2, %3, %4, column %5: %6..%7 of %8")
                                        .arg(pair.New)
                                        .arg(pair.Old)
                                        .arg(fresh ? "fresh" : "bound", tree->objectName())
                                        .arg(c)
                                        .arg(tree->columnViewportPosition(c))
                                        .arg(tree->columnViewportPosition(c) + wanted)
                                        .arg(tree->viewport()->width());
              QVERIFY2(tree->columnWidth(c) >= wanted, qPrintable(where));
              QVERIFY2(tree->columnViewportPosition(c) >= 0, qPrintable(where));
              QVERIFY2(tree->columnViewportPosition(c) + wanted <= tree->viewport()->width(), qPrintable(where));
            }
          }
          QCOMPARE(w->Splitter->orientation(), pair.Lists);
          QVERIFY2(QRect(0, 0, 1280, 800).contains(w->frameGeometry()),
                   qPrintable(QStringLiteral("frame %1,%2 %3x%4")
                                  .arg(w->frameGeometry().x())
                                  .arg(w->frameGeometry().y())
                                  .arg(w->frameGeometry().width())
                                  .arg(w->frameGeometry().height())));
        });
        f.Execute(*meter, *old, fresh);
      }
    }
  }

  void columnWidthsAndThePanelAreKept() {
    {
      TAssignParamsForm f(dlg_->context, nullptr);
      f.ParameterTreeView->setColumnWidth(2, 123);
      f.oldParamsVST->setColumnWidth(0, 77);
    }
    TAssignParamsForm again(dlg_->context, nullptr);
    QCOMPARE(again.ParameterTreeView->columnWidth(2), 123);
    QCOMPARE(again.oldParamsVST->columnWidth(0), 77);
  }
};

TD_QTEST_MAIN_1280X800(ParamsWindowsTest)
#include "params_windows_test.moc"
