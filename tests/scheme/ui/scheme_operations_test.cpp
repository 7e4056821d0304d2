// The scheme editor's list operations through its window, offscreen: adding by
// the selected node, deleting with the question, retyping and moving through
// the lists, sorting; the caller's image changes only on "Подтвердить".
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTimer>
#include <QLineEdit>
#include <QSpinBox>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <functional>
#include <memory>

#include "adapters/ce6823_adapters.h"
#include "app/ui/dialog_test_support.h"
#include "controller/ui/qt_user_interface.h"
#include "scheme/ui/scheme_operations.h"
#include "scheme/ui/scheme_ui_support.h"

using namespace scheme_test;
using namespace scheme_ui_test;

class SchemeOperationsTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TFixture> fx_;
  std::vector<QString> questions_;
  bool answer_ = true;
  // What the duplication dialog offered, and what the test types into it.
  QString offeredStart_;
  int offeredMax_ = 0;
  QString typedStart_;
  int typedCount_ = 1;
  QString typedCountText_;  // typed into the quantity instead of setting typedCount_
  int countShown_ = 0;
  int cloneBeeps_ = 0;
  int cloneRuns_ = 0;     // how often the dialog was shown
  int cloneRunsLeft_ = -1;  // the dialog is cancelled when none is left (-1: never)
  std::unique_ptr<dialogtest::TRecordingUi> ui_;

  std::unique_ptr<TSchemeForm> Open(TOkv33042LKXEprom& Image, int Number = 0) {
    auto form = std::make_unique<TSchemeForm>(fx_->Context);
    form->Beep = [] {};
    auto* ops = new TSchemeOperations(*form);
    ops->Confirm = [this](const QString& Text) {
      questions_.push_back(Text);
      return answer_;
    };
    ops->RunCloneDialog = [this](TCloneAdaptForm& Dialog) {
      ++cloneRuns_;
      if (cloneRunsLeft_ == 0) return false;
      if (cloneRunsLeft_ > 0) --cloneRunsLeft_;
      offeredStart_ = Dialog.StartEdit->text();
      offeredMax_ = Dialog.CountSpinEdit->maximum();
      Dialog.Beep = [this] { ++cloneBeeps_; };
      if (!typedStart_.isNull()) Dialog.StartEdit->setText(typedStart_);
      if (typedCountText_.isNull()) {
        Dialog.CountSpinEdit->setValue(typedCount_);
      } else {
        Dialog.CountSpinEdit->selectAll();
        QTest::keyClicks(Dialog.CountSpinEdit, typedCountText_);
        countShown_ = Dialog.CountSpinEdit->value();
      }
      return answer_;
    };
    form->Init(Number, Image);
    return form;
  }

  static void ChooseType(TSchemeForm& Form, int Code) {
    Form.AllDrvRB->click();
    const int i = Form.TypeComboBox->findData(Code);
    QVERIFY(i >= 0);
    Form.TypeComboBox->setCurrentIndex(i);
  }

 private slots:
  void init() {
    fx_ = std::make_unique<TFixture>();
    ui_ = std::make_unique<dialogtest::TRecordingUi>();
    questions_.clear();
    answer_ = true;
    typedStart_ = QString();
    typedCount_ = 1;
    typedCountText_ = QString();
    cloneRuns_ = 0;
    cloneRunsLeft_ = -1;
  }
  void cleanup() {
    ui_.reset();
    fx_.reset();
  }

  void addingAppendsBesideTheSelectedAdapterAndSelectsIt() {
    TOkv33042LKXEprom image;
    AddAdapter(image, {.Type = 92});
    AddAdapter(image, {.Type = 92, .Channel = 2, .Gateway = 8});
    auto form = Open(image, 1);
    QVERIFY(form->AddAction->isEnabled());
    form->AddAction->trigger();
    QTRY_COMPARE(form->SelectedAdapters, std::vector<int>{2});
    const auto* added = form->WorkImage->GetSeriesAdapter(2);
    QVERIFY(added);
    QCOMPARE(added->TypeCode(), 92);
    QCOMPARE(static_cast<int>(added->Channel), 2);
    QCOMPARE(added->GatewayAddress, 8);
    QCOMPARE(form->CurrentAdapter, 2);
    QCOMPARE(image.Adapters.size(), size_t{2});  // the caller's image waits for "Подтвердить"
    form->OKButton->click();
    QCOMPARE(image.Adapters.size(), size_t{3});
  }

  void deletingAsksAndSelectsTheNextNode() {
    TOkv33042LKXEprom image;
    for (int i = 0; i < 4; ++i) AddAdapter(image, {.Type = 92});
    image.Bases[0].DatabaseType = kBasePeriodic;
    image.Bases[0].AdapterMask[0] = 0b1010;  // adapters 1 and 3
    image.Bases[0].MaxAdapters = 4;
    auto form = Open(image, 0);
    SelectAdapters(*form, {0, 1});
    answer_ = false;
    form->DelAction->trigger();
    QCOMPARE(questions_, std::vector<QString>{QStringLiteral("Удалить выбранные приборы?")});
    QCOMPARE(form->WorkImage->Adapters.size(), size_t{4});
    answer_ = true;
    form->DelAction->trigger();
    QCOMPARE(form->WorkImage->Adapters.size(), size_t{2});
    QCOMPARE(form->SelectedAdapters, std::vector<int>{0});  // adapter 2 before, now 0
    QCOMPARE(static_cast<int>(form->WorkImage->Bases[0].AdapterMask[0]), 0b10);
    QCOMPARE(form->WorkImage->Bases[0].MaxAdapters, 2);
    SelectAdapters(*form, {1});
    form->DelAction->trigger();
    QCOMPARE(questions_.back(), QStringLiteral("Удалить прибор?"));
    QCOMPARE(form->SelectedAdapters, std::vector<int>{0});
  }

  // The question itself, as the program shows it: titled "Подтверждение",
  // wide enough for its title bar to show that whole, "OK" first and the
  // default, so Enter deletes and Escape keeps; the same for a route.
  void deleteQuestionIsTheProgramsBoxWithOkAsDefault() {
    ui_.reset();
    TQtUserInterface qt;
    SetUserInterface(&qt);
    const auto restore = qScopeGuard([] { SetUserInterface(nullptr); });
    TOkv33042LKXEprom image;
    for (int i = 0; i < 3; ++i) AddAdapter(image, {.Type = 92});
    AddRoute(image, 0);
    TSchemeForm form(fx_->Context);
    new TSchemeOperations(form);
    form.Init(0, image);
    struct Seen {
      QString Title, Text, Default;
      QStringList Buttons;
      int Width = 0, TitleWidth = 0;
    };
    // Answers the box with Key once it shows; what it showed.
    const auto answer = [&](Qt::Key Key) {
      auto seen = std::make_shared<Seen>();
      auto* look = new QTimer(&form);
      connect(look, &QTimer::timeout, &form, [look, seen, Key] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) return;
        look->stop();
        look->deleteLater();
        seen->Title = box->windowTitle();
        seen->Text = box->text();
        seen->Default = box->defaultButton() ? box->defaultButton()->text() : QString();
        for (QAbstractButton* b : box->buttons()) seen->Buttons << b->text();
        seen->Width = box->width();
        seen->TitleWidth = TitleBarWidth(box->font(), box->windowTitle());
        QTest::keyClick(box, Key);
      });
      look->start(5);
      return seen;
    };
    SelectAdapters(form, {1});
    auto kept = answer(Qt::Key_Escape);
    form.DelAction->trigger();
    QCOMPARE(kept->Title, QStringLiteral("Подтверждение"));
    QCOMPARE(kept->Text, QStringLiteral("Удалить прибор?"));
    QCOMPARE(kept->Default, QStringLiteral("OK"));
    QVERIFY2(kept->Buttons.contains(QStringLiteral("OK")) && kept->Buttons.contains(QStringLiteral("Отмена")),
             qPrintable(kept->Buttons.join(',')));
    QVERIFY2(kept->Width >= kept->TitleWidth, qPrintable(QString("%1 < %2").arg(kept->Width).arg(kept->TitleWidth)));
    QCOMPARE(form.WorkImage->Adapters.size(), size_t{3});
    auto deleted = answer(Qt::Key_Return);
    form.DelAction->trigger();
    QCOMPARE(form.WorkImage->Adapters.size(), size_t{2});
    form.RebuildTree(0, SchemeNodeKind::Route);
    auto route = answer(Qt::Key_Return);
    form.DelAction->trigger();
    QCOMPARE(route->Text, QStringLiteral("Удалить маршрут?"));
    QCOMPARE(route->Default, QStringLiteral("OK"));
    QCOMPARE(form.WorkImage->Routes->Count(), 0);
  }

  void retypingThroughTheListLeavesTheGatewayForAType35() {
    TOkv33042LKXEprom image;
    AddAdapter(image, {.Type = 3, .Gateway = 5});
    AddAdapter(image, {.Type = 3, .Gateway = 5});
    auto form = Open(image, 0);
    SelectAdapters(*form, {0, 1});
    ChooseType(*form, 4);
    QCOMPARE(form->WorkImage->GetSeriesAdapter(0)->TypeCode(), 4);
    QCOMPARE(form->WorkImage->GetSeriesAdapter(1)->TypeCode(), 4);
    QCOMPARE(form->WorkImage->GetSeriesAdapter(1)->GatewayAddress, 5);
    SelectAdapters(*form, {1});
    ChooseType(*form, 35);
    QCOMPARE(form->WorkImage->GetSeriesAdapter(1)->TypeCode(), 35);
    QCOMPARE(form->WorkImage->GetSeriesAdapter(1)->GatewayAddress, 0);
    // Rebuilt: the adapter stands directly under its channel, still selected.
    QCOMPARE(form->SelectedAdapters, std::vector<int>{1});
    QCOMPARE(form->TreeModel->Node(form->AdapterTreeView1->currentIndex())->Parent->Data.Kind, SchemeNodeKind::Channel);
  }

  void channelListMovesTheSelectionAndSortingFollowsTheTree() {
    TOkv33042LKXEprom image;
    AddAdapter(image, {.Type = 92, .Channel = 6});
    AddAdapter(image, {.Type = 92, .Channel = 0});
    AddAdapter(image, {.Type = 92, .Channel = 1});
    image.SetAdapterComment(0, "щит");
    auto form = Open(image, 2);
    form->ChannelComboBox->setCurrentIndex(form->ChannelComboBox->findText(QStringLiteral("Осн.")));
    QCOMPARE(static_cast<int>(form->WorkImage->GetSeriesAdapter(2)->Channel), 7);
    QCOMPARE(form->SelectedAdapters, std::vector<int>{2});
    QVERIFY(form->SortButton->isEnabled());
    form->SortButton->click();
    // Tree order: channel 1 (old 1), "Основной" (old 2), "Дополнительный" (old 0).
    QCOMPARE(static_cast<int>(form->WorkImage->GetSeriesAdapter(0)->Channel), 0);
    QCOMPARE(static_cast<int>(form->WorkImage->GetSeriesAdapter(1)->Channel), 7);
    QCOMPARE(static_cast<int>(form->WorkImage->GetSeriesAdapter(2)->Channel), 6);
    QCOMPARE(form->WorkImage->GetAdapterComment(2), std::string("щит"));
    QCOMPARE(form->CurrentAdapter, 1);
    QCOMPARE(form->SelectedAdapters, std::vector<int>{1});
  }

  // Each operation on many adapters reaches the shown tree in one change of
  // its model (a reset or one change of the whole layout), never a signal per
  // adapter, and the selection it means to keep is kept.
  void operationsOnManyAdaptersChangeTheTreeOnce() {
    TOkv33042LKXEprom image;
    AddRoute(image, 1);
    for (int i = 0; i < 300; ++i)
      AddAdapter(image, {.Type = 3, .Channel = i % 3, .Gateway = i % 5 == 0 ? 3 : 0, .Route = i % 7 == 0 ? 0 : -1});
    auto form = Open(image, 0);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    int changes = 0;
    TSchemeTreeModel* model = form->TreeModel;
    const auto count = [&changes] { ++changes; };
    connect(model, &QAbstractItemModel::modelReset, this, count);
    connect(model, &QAbstractItemModel::layoutChanged, this, count);
    connect(model, &QAbstractItemModel::rowsInserted, this, count);
    connect(model, &QAbstractItemModel::rowsRemoved, this, count);
    connect(model, &QAbstractItemModel::dataChanged, this, count);
    std::vector<int> all(300);
    for (int i = 0; i < 300; ++i) all[static_cast<size_t>(i)] = i;
    // Every adapter's row: the walk a user's "Выделить все" makes.
    const auto adapterRows = [model] {
      std::vector<QModelIndex> rows;
      std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& Parent) {
        for (int r = 0; r < model->rowCount(Parent); ++r) {
          const QModelIndex index = model->index(r, 0, Parent);
          if (model->Node(index)->Is(SchemeNodeKind::Adapter)) rows.push_back(index);
          walk(index);
        }
      };
      walk({});
      return rows;
    };
    const auto selectAll = [&] {
      QItemSelection selection;
      for (const QModelIndex& row : adapterRows()) selection.select(row, row.siblingAtColumn(kSchemeTreeColumns - 1));
      form->AdapterTreeView1->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    };
    selectAll();
    QCOMPARE(form->SelectedAdapters, all);

    changes = 0;
    ChooseType(*form, 4);  // one group with type 3: every adapter keeps its place
    QCOMPARE(changes, 1);
    QCOMPARE(form->WorkImage->GetSeriesAdapter(299)->TypeCode(), 4);
    QCOMPARE(form->SelectedAdapters, all);
    for (const QModelIndex& row : adapterRows())
      QCOMPARE(model->data(row, Qt::DisplayRole).toString(),
               QString::fromStdString(form->WorkImage->GetSeriesAdapter(model->Node(row)->Data.Index)->Caption()));

    changes = 0;
    form->SortButton->click();
    QCOMPARE(changes, 1);
    changes = 0;
    SelectAdapters(*form, {0});
    typedCount_ = 100;
    form->CopyAction->trigger();
    QCOMPARE(form->WorkImage->Adapters.size(), size_t{400});
    QCOMPARE(changes, 1);
    selectAll();
    changes = 0;
    form->DelAction->trigger();
    QCOMPARE(form->WorkImage->Adapters.size(), size_t{0});
    QCOMPARE(changes, 1);
  }

  void duplicatingOffersTheNextSerialNumberAndSelectsTheLastCopy() {
    TOkv33042LKXEprom image;
    auto& meter = static_cast<TC6823Adapter&>(AddAdapter(image, {.Type = 15, .Channel = 1}));
    QVERIFY(meter.SetSerialNumber("2000"));
    auto form = Open(image, 0);
    QVERIFY(form->CopyAction->isEnabled());
    typedCount_ = 3;
    form->CopyAction->trigger();
    QCOMPARE(offeredStart_, QStringLiteral("2001"));
    QCOMPARE(offeredMax_, 1023 - 1);
    QCOMPARE(form->WorkImage->Adapters.size(), size_t{4});
    for (int i = 1; i <= 3; ++i)
      QCOMPARE(dynamic_cast<TC6823Adapter&>(*form->WorkImage->GetSeriesAdapter(i)).GetSerialNumber(),
               std::to_string(2000 + i));
    QCOMPARE(form->SelectedAdapters, std::vector<int>{3});
    // A start that is no number is refused naming the addresses the type
    // keeps, and the dialog comes back (it used to copy meter 0); "Отмена"
    // adds nothing.
    typedCount_ = 1;
    for (const char* typed : {"abc", "-", "1e3", ""}) {
      typedStart_ = QString::fromLatin1(typed);
      cloneRuns_ = 0;
      cloneRunsLeft_ = 1;
      form->CopyAction->trigger();
      QCOMPARE(cloneRuns_, 2);
      const std::string refusal = ui_->Shown.back().Text;
      QVERIFY2(refusal.find(std::string("начальный адрес «") + typed + "» не целое число, прибор хранит адреса от 0 до ") !=
                   std::string::npos,
               refusal.c_str());
    }
    QCOMPARE(ui_->Shown.size(), size_t{4});
    // A whole number past every address is named as one, not as no number.
    typedStart_ = QStringLiteral("99999999999999999999");
    cloneRuns_ = 0;
    cloneRunsLeft_ = 1;
    form->CopyAction->trigger();
    QCOMPARE(cloneRuns_, 2);
    const std::string past = ui_->Shown.back().Text;
    QVERIFY2(past.find("получили бы адреса от 99999999999999999999 до …, а последний адрес, который хранит прибор, — ") !=
                 std::string::npos,
             past.c_str());
    QCOMPARE(ui_->Shown.size(), size_t{5});
    cloneRunsLeft_ = -1;
    typedStart_ = QStringLiteral(" +2010 ");
    form->CopyAction->trigger();
    QCOMPARE(dynamic_cast<TC6823Adapter&>(*form->WorkImage->GetSeriesAdapter(4)).GetSerialNumber(), std::string("2010"));
    answer_ = false;
    form->CopyAction->trigger();
    QCOMPARE(form->WorkImage->Adapters.size(), size_t{5});
    QCOMPARE(cloneBeeps_, 0);
    // A quantity typed within the maximum is taken silently; one above it
    // becomes the maximum with a beep.
    typedCountText_ = QStringLiteral("12");
    form->CopyAction->trigger();
    QCOMPARE(countShown_, 12);
    QCOMPARE(cloneBeeps_, 0);
    typedCountText_ = QStringLiteral("5000");
    form->CopyAction->trigger();
    QCOMPARE(offeredMax_, 1023 - 5);
    QCOMPARE(countShown_, 1023 - 5);
    QCOMPARE(cloneBeeps_, 1);
    QCOMPARE(ui_->Shown.size(), size_t{5});  // the refusals above only
  }

  // Copies whose addresses would run past the field: the refusal names the
  // last address that fits, the dialog comes back, and nothing is copied
  // until the range fits; the copies read back with their addresses.
  void duplicatingRefusesAddressesPastTheField() {
    TOkv33042LKXEprom image;
    int code = 0;
    for (int c = 1; c <= kAdapterTypeCount && code == 0; ++c)
      if (AdapterTypeCaption(c) == "ОКВ 3304.3 LM24x3") code = c;
    QVERIFY(code > 0);
    AddAdapter(image, {.Type = code}).SetAddress(254);
    auto form = Open(image, 0);
    typedStart_ = QStringLiteral("255");
    typedCount_ = 3;
    cloneRunsLeft_ = 1;
    form->CopyAction->trigger();
    QCOMPARE(offeredStart_, QStringLiteral("255"));
    QCOMPARE(ui_->Shown.size(), size_t(1));
    QVERIFY2(ui_->Shown[0].Text.find("от 255 до 257") != std::string::npos, ui_->Shown[0].Text.c_str());
    QVERIFY2(ui_->Shown[0].Text.find("— 255.") != std::string::npos, ui_->Shown[0].Text.c_str());
    QCOMPARE(cloneRuns_, 2);  // shown again after the refusal, then cancelled
    QCOMPARE(form->WorkImage->Adapters.size(), size_t{1});
    typedStart_ = QStringLiteral("-5");
    cloneRuns_ = 0;
    cloneRunsLeft_ = 1;
    form->CopyAction->trigger();
    QCOMPARE(ui_->Shown.size(), size_t(2));
    QCOMPARE(form->WorkImage->Adapters.size(), size_t{1});
    typedStart_ = QStringLiteral("253");
    cloneRunsLeft_ = -1;
    form->CopyAction->trigger();
    QCOMPARE(ui_->Shown.size(), size_t(2));
    QCOMPARE(form->WorkImage->Adapters.size(), size_t{4});
    form->OKButton->click();
    const auto back = Reparsed(image);
    for (int i = 1; i <= 3; ++i) QCOMPARE(back->Eprom()->GetSeriesAdapter(i)->GetAddress(), uint32_t(252 + i));
  }
};

QTEST_MAIN(SchemeOperationsTest)
#include "scheme_operations_test.moc"
