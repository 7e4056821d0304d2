// The configuration edition window over a real suite database: a device made
// from one image by the suite's own action, then a current image with one
// adapter replaced by another type, one whose choice of parameters changed
// and one taken out of the base. Its rows, the binding by hand and by
// template, the deletion pick list, what it keeps between runs, why it
// refuses to open, and the "Эльмарис" menu command that leads to it.
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <sstream>

#include "adapters/adapter_registry.h"
#include "adapters/series_adapter.h"
#include "app/app_context.h"
#include "app/ui/dialog_test_support.h"
#include "app/ui/main_form.h"
#include "editions/okv33042_lkx.h"
#include "editions/okv33042_lkx_eprom.h"
#include "suite/device_settings.h"
#include "suite/sqlite/sqlite_suite.h"
#include "suite/sqlite/suite_edition_fixture.h"
#include "suite/sqlite/suite_fixture.h"
#include "suite/suite_device_lists.h"
#include "suite/suite_devices.h"
#include "suite/suite_session.h"
#include "suite/tool/suite_tool.h"
#include "suite/ui/assign_params_form.h"
#include "suite/ui/compare_params_form.h"
#include "suite/ui/elmaris_edition_form.h"
#include "suite/ui/progress_form.h"
#include "suite/ui/sel_elmaris_dev_form.h"
#include "suite/ui/suite_commands.h"
#include "suite/ui/suite_ui_support.h"

namespace {

using suite_fixture::TTempDir;
using suitetest::AnswerModal;
using suitetest::SetAdapter;

// Reads one column from top to bottom, so a whole column can be compared with an expected list in
// a single check. The item is dereferenced without a test for null, so every cell of that column
// must hold an item, even one that also carries a widget.
QStringList Column(const QTableWidget& T, int C) {
  QStringList out;
  for (int r = 0; r < T.rowCount(); ++r) out << T.item(r, C)->text();
  return out;
}

}  // namespace

// Each test starts from a suite that stores the old image and a controller that holds the newer
// one, and the window under test compares the two. The expected row layout recurs throughout: rows
// 0 to 6 are adapters 0 to 6, row 7 is adapter 8, and row 8 is the deletion of the group stored
// for adapter 7.
class EditionWindowTest : public QObject {
  Q_OBJECT

 private:
  // The three owners are created in this order and released in reverse by cleanup(). The raw
  // pointers after them point into main_, so they are valid only between init() and cleanup().
  std::unique_ptr<TTempDir> dir_;
  std::unique_ptr<dialogtest::TRecordingUi> ui_;
  std::unique_ptr<suitetest::TSuiteMainWindow> main_;
  TAppContext* context_ = nullptr;
  TElmarisSuiteLink* suite_ = nullptr;
  TMainForm* form_ = nullptr;
  TSuiteId device_ = -1;
  // Names and IDs of the stored groups, captured before the current image is altered. The index
  // equals the old adapter number, which is how tests name the old side of a replacement or a
  // deletion.
  std::vector<std::string> groupNames_;
  std::vector<TSuiteId> groupIds_;

  TOkv33042LKX& Controller() { return form_->Okv33042LKX(); }
  TOkv33042LKXEprom& E() { return *Controller().Eprom(); }

 private slots:
  // QtTest runs this before each test function. The order matters: the device must be created from
  // the controller while it still holds the old image, and only then may the image be changed.
  void init() {
    dir_ = std::make_unique<TTempDir>();
    ui_ = std::make_unique<dialogtest::TRecordingUi>();
    main_ = std::make_unique<suitetest::TSuiteMainWindow>(dir_->Path());
    context_ = main_->Context.get();
    suite_ = main_->Suite.get();
    form_ = main_->Form.get();
    form_->Prepare(false, true);

    // The stored image: base 0 holds all nine adapters; 2 is a pulse series
    // adapter, 4 a counter adapter.
    Controller().ParseImage(suite_fixture::ImageWithBase(9, 1, 3), 0);
    // Parsing reports through LastResult() instead of a return value, so a failed parse would go
    // unnoticed without this check.
    QCOMPARE(Controller().LastResult().Code, 0);
    TDatabaseDesc& d0 = E().Bases[0];
    d0.DatabaseType = kBasePeriodic;
    std::fill(d0.AdapterMask.begin(), d0.AdapterMask.end(), 0);
    // Adapter a is bit a % 8 of byte a / 8. Adapters 0 to 7 fill byte 0 to 0xFF and adapter 8 sets
    // bit 0 of byte 1; the fill above first drops whatever bits the generated image had.
    for (int a = 0; a < 9; ++a) d0.AdapterMask[static_cast<size_t>(a / 8)] |= static_cast<uint8_t>(1 << a % 8);
    SetAdapter(E(), 2, 29);
    SetAdapter(E(), 4, 27);
    E().SerialNumber = 4660;
    // This freezes the present state of the controller as the stored configuration. Edits to the
    // image after this line exist only on the current side.
    auto device = edition_fixture::CreateDevice(*suite_->SuiteSession(), Controller(), "Котельная");
    QVERIFY(device);
    device_ = device->Id();
    auto groups = suite_->SuiteSession()->Devices()->DeviceById(device_)->ParameterGroups();
    // One group per adapter is what lets the tests use an adapter number as an index into
    // groupNames_ and groupIds_.
    QCOMPARE(groups->Count(), 9);
    for (int g = 0; g < 9; ++g) {
      groupNames_.push_back(groups->GroupByIndex(g)->Name());
      groupIds_.push_back(groups->GroupByIndex(g)->Id());
    }

    // The current image: 2 becomes an electricity meter, 4 reads one
    // parameter fewer, 7 leaves the base.
    SetAdapter(E(), 2, 114);
    // Parameter 0 stays selected in the stored image and is cleared here, so the comparison window
    // must show it as chosen on the old side only.
    dynamic_cast<TParametersAdapter*>(E().GetAdapter(4))->Parameters[0].Selected = 0;
    // Clears bit 7 alone: 0xFF becomes 0x7F. Adapter 8 lives in the next byte and stays in the
    // base.
    d0.AdapterMask[0] &= static_cast<uint8_t>(~(1u << 7));
    // Read back as the program reads an image, captions and all.
    std::string current;
    Controller().BuildImage(current);
    Controller().ParseImage(current, 0);
    QCOMPARE(Controller().LastResult().Code, 0);
    // Were adapters 7 and 8 the same, leaving out 7 could not be told from leaving out 8, and the
    // expectation that row 8 names group 7 would prove nothing.
    QVERIFY(!SameAdapter(*E().GetAdapter(7), *E().GetAdapter(8)));
  }

  // The window goes first, because it was built over the directory, and the directory goes last.
  // The vectors must be emptied because the test object outlives each test and init() appends to
  // them.
  void cleanup() {
    main_.reset();
    ui_.reset();
    dir_.reset();
    groupNames_.clear();
    groupIds_.clear();
  }

  void rowsNameEachChangeAndOKWaitsForTheBinding() {
    TElmarisEditionForm f(*context_, *suite_, form_);
    QVERIFY(f.Init(device_, 0, false));
    const QString caption = [&](int a) { return QString::fromStdString(E().GetAdapter(a)->Caption()); }(2);
    QStringList keys, values;
    // Adapter 7 is skipped because it is no longer in the base. Its row comes last and bears the
    // stored group's name, while the other rows bear the captions of the current adapters.
    for (int a : {0, 1, 2, 3, 4, 5, 6, 8}) keys << QString::fromStdString(E().GetAdapter(a)->Caption());
    keys << QString::fromStdString(groupNames_[7]);
    values << "сохранение" << "сохранение"
           << QStringLiteral("замена разнотипного - \"%1\"").arg(QString::fromStdString(groupNames_[2]))
           << "сохранение" << "изменение параметров" << "сохранение" << "сохранение" << "сохранение" << "удаление";
    QCOMPARE(Column(*f.ValueListEditor, 0), keys);
    QCOMPARE(Column(*f.ValueListEditor, 1), values);
    QCOMPARE(keys[2], caption);
    // Row objects: adapter numbers, their complement for a changed choice, group IDs for deletions.
    QCOMPARE(f.RowObject(2), 2LL);
    // The complement of 4 is -5, so a negative row object marks a changed choice and still gives
    // back the adapter number when complemented again.
    QCOMPARE(f.RowObject(4), ~4LL);
    QCOMPARE(f.RowObject(8), static_cast<long long>(groupIds_[7]));
    // Ellipses on the replacement and the changed choice only.
    for (int r = 0; r < f.ValueListEditor->rowCount(); ++r)
      QCOMPARE(f.ValueListEditor->cellWidget(r, 1) != nullptr, r == 2 || r == 4);
    // Only the replacement needs a binding before OK is enabled. The changed choice in row 4 has
    // an ellipsis too, but does not hold OK back.
    QCOMPARE(f.Unbound, std::vector<int>{2});
    QVERIFY(!f.OKButton->isEnabled());
    QCOMPARE(f.State.Changes.DeleteList.size(), size_t{1});

    // An accept while unbound is refused.
    f.show();
    // Calling accept() directly goes around the disabled button, so this shows that the form
    // itself checks for unbound rows.
    f.accept();
    QVERIFY(f.isVisible());
    f.hide();
  }

  void autoBindsTheMeterByTemplate() {
    TElmarisEditionForm f(*context_, *suite_, form_);
    QVERIFY(f.Init(device_, 0, false));
    f.AutoButton->click();
    QVERIFY(f.Unbound.empty());
    QVERIFY(f.OKButton->isEnabled());
    QVERIFY(f.ValueListEditor->item(2, 1)->text().startsWith(QStringLiteral("связано: замена разнотипного - ")));
    // The index is the new parameter and the value is the old one whose data it takes, with -1 for
    // none. So b[0] == 2 means new 0 continues old 2, and b[3] == 2 shows that one old parameter
    // may feed two new ones.
    const TBindingTable& b = f.State.Changes.Bindings.at(0);
    QCOMPARE(b[0], 2);
    QCOMPARE(b[3], 2);
    QCOMPARE(b[6], 8);
    QCOMPARE(b[1], -1);
    const auto* meter = dynamic_cast<const TParametersAdapter*>(E().GetAdapter(2));
    // The coefficient at index 1 is expected to equal the meter's own Scale, although b[1] above
    // is unbound.
    QCOMPARE(f.State.Changes.Coefficients.at(0)[1], meter->Parameters[1].Scale);
    // A second press does not prefix the cell twice.
    f.AutoButton->click();
    QCOMPARE(f.ValueListEditor->item(2, 1)->text().count(QStringLiteral("связано: ")), 1);
  }

  void autoWithNothingToBindLeavesTheRowUnbound() {
    // The template applies (114 replacing 29) but none of its new parameters is chosen.
    auto* meter = dynamic_cast<TParametersAdapter*>(E().GetAdapter(2));
    // These are the new parameters the template would bind. Clearing them in the live image before
    // Init leaves the template with no chosen parameter to work on.
    for (int i : {0, 3, 6, 9, 12}) meter->Parameters[static_cast<size_t>(i)].Selected = 0;
    TElmarisEditionForm f(*context_, *suite_, form_);
    QVERIFY(f.Init(device_, 0, false));
    f.AutoButton->click();
    QCOMPARE(f.Unbound, std::vector<int>{2});
    QVERIFY(!f.OKButton->isEnabled());
    QVERIFY(!f.ValueListEditor->item(2, 1)->text().contains(QStringLiteral("связано")));
    QVERIFY(!BindsAnything(f.State.Changes.Bindings.at(0)));
  }

  void anApplyThatDeletesOldParametersAsksFirst() {
    // Taken before the window exists, so the later comparison covers building the list and binding
    // as well as the cancelled apply.
    const std::string before = edition_fixture::DumpSuite(main_->Database);
    TElmarisEditionForm f(*context_, *suite_, form_);
    QVERIFY(f.Init(device_, 0, false));
    f.AutoButton->click();  // binds new 0, 3, 6, 9, 12: the other old parameters would go
    QVERIFY(f.OKButton->isEnabled());
    f.show();
    // The recording interface gives this answer to each message until it is changed, and collects
    // the messages in Shown.
    ui_->Answer = mb::IdCancel;
    f.OKButton->click();
    QCOMPARE(ui_->Shown.size(), size_t{1});
    QCOMPARE(ui_->Shown[0].Text, std::string("Непривязанные параметры будут удалены вместе с данными"));
    QVERIFY(f.isVisible());
    QVERIFY(!f.Applied);
    QCOMPARE(edition_fixture::DumpSuite(main_->Database), before);
    // Cancelling the warning must keep the binding, because the second click on OK below relies on
    // it without binding again.
    QVERIFY(f.ValueListEditor->item(2, 1)->text().startsWith(QStringLiteral("связано: ")));

    ui_->Answer = mb::IdOk;
    f.OKButton->click();
    // Shown accumulates, so two means the question was asked once more: a cancelled warning does
    // not count as confirmed.
    QCOMPARE(ui_->Shown.size(), size_t{2});
    QVERIFY(!f.isVisible());
    QVERIFY2(f.Applied, f.ApplyMessage.c_str());
    QVERIFY(edition_fixture::DumpSuite(main_->Database) != before);
  }

  void bindingsConfirmedInTheirWindowAreNotAskedAgain() {
    TElmarisEditionForm f(*context_, *suite_, form_);
    QVERIFY(f.Init(device_, 0, false));
    // The answer has to be set up before the click, since the click opens a modal window and
    // returns only once that window is closed.
    AnswerModal<TAssignParamsForm>([](TAssignParamsForm* w) {
      w->AddButton->click();
      w->OKButton->click();  // warned here, and the recording interface says OK
    });
    f.ValueListEditor->cellWidget(2, 1)->findChild<QToolButton*>()->click();
    QCOMPARE(ui_->Shown.size(), size_t{1});
    f.show();
    f.OKButton->click();
    QVERIFY2(f.Applied, f.ApplyMessage.c_str());
    // Still one message after the apply. The warning confirmed in the binding window covers the
    // same leftovers, so the edition window does not repeat it.
    QCOMPARE(ui_->Shown.size(), size_t{1});
  }

  void theEllipsisOpensTheBindingOrTheComparison() {
    TElmarisEditionForm f(*context_, *suite_, form_);
    QVERIFY(f.Init(device_, 0, false));
    // The replacement opens fresh; OK with leftovers is confirmed by the recording interface.
    AnswerModal<TAssignParamsForm>([](TAssignParamsForm* w) {
      QCOMPARE(w->GetNodeBinding(0), -1);
      w->AddButton->click();  // new 0 <- old 0
      // A value set by hand, to show that the confirmed coefficients are carried into State and
      // come back when the window is opened again.
      w->Coefficients[1] = 4.0;
      w->OKButton->click();
    });
    f.ValueListEditor->cellWidget(2, 1)->findChild<QToolButton*>()->click();
    QVERIFY(f.Unbound.empty());
    QVERIFY(f.OKButton->isEnabled());
    QCOMPARE(f.State.Changes.Bindings.at(0)[0], 0);
    QCOMPARE(f.State.Changes.Coefficients.at(0)[1], 4.0);
    QCOMPARE(f.ValueListEditor->item(2, 1)->text().count(QStringLiteral("связано: ")), 1);
    // Opened again, it shows what was confirmed.
    AnswerModal<TAssignParamsForm>([](TAssignParamsForm* w) {
      QCOMPARE(w->GetNodeBinding(0), 0);
      QCOMPARE(w->Coefficients[1], 4.0);
      w->reject();
    });
    // Calls the edit handler for row 2 directly instead of clicking the button. The window is
    // rejected this time, so the confirmed binding must survive.
    f.ValueListEditorEditButtonClick(2);
    QCOMPARE(f.State.Changes.Bindings.at(0)[0], 0);

    // The changed choice shows both sides.
    bool compared = false;
    AnswerModal<TCompareParamsForm>([&](TCompareParamsForm* w) {
      compared = true;
      QCOMPARE(w->OldSelected[0], true);
      QCOMPARE(w->NewSelected[0], false);
      // Bold type is expected on parameter 0, whose choice differs between the two sides.
      QVERIFY(w->ParamsTree->topLevelItem(0)->font(0).bold());
      w->accept();
    });
    f.ValueListEditor->cellWidget(4, 1)->findChild<QToolButton*>()->click();
    QVERIFY(compared);
  }

  void okCarriesTheChangesIntoTheSuite() {
    TElmarisEditionForm f(*context_, *suite_, form_);
    QVERIFY(f.Init(device_, 0, false));
    // Setting the cell text stands for picking from the list, so it must match one of
    // DeleteChoices exactly. Here it keeps group 7 instead of deleting it.
    f.ValueListEditor->item(8, 1)->setText(QStringLiteral("сохранение без обновления данных"));
    f.AutoButton->click();
    f.show();
    f.OKButton->click();
    QVERIFY(!f.isVisible());
    QVERIFY2(f.Applied, f.ApplyMessage.c_str());
    // The progress window outlives the apply, so it must end up hidden and with its break button
    // enabled for the next run.
    QVERIFY(ProgressForm && !ProgressForm->isVisible());
    QVERIFY(ProgressForm->BreakBtn->isEnabled());
    // The device now keeps the current image: the next look finds nothing
    // to change but the kept group, which stays listed for deletion.
    std::string image;
    Controller().BuildImage(image);
    TMemIniFileEx settings;
    settings.SetText(suite_->SuiteSession()->Devices()->DeviceById(device_)->SettingsText());
    // The stored image sits under a key inside the device's settings text and must equal the
    // controller's image string exactly.
    QCOMPARE(settings.ReadString(kOkvSettingsSection, kEepromKey, ""), image);
    QVERIFY(f.Init(device_, 0, false));
    QStringList values = Column(*f.ValueListEditor, 1);
    // Eight kept adapters plus one deletion again make nine rows. The replacement and the changed
    // choice now count as unchanged, because the stored image already contains them.
    QCOMPARE(values.count(QStringLiteral("сохранение")), 8);
    QCOMPARE(values.count(QStringLiteral("удаление")), 1);
    QCOMPARE(f.ValueListEditor->item(8, 0)->text(), QString::fromStdString(groupNames_[7]));
    QVERIFY(f.OKButton->isEnabled());
  }

  void aLockedDatabaseKeepsTheWindowAndItsChoices() {
    TElmarisEditionForm f(*context_, *suite_, form_);
    QVERIFY(f.Init(device_, 0, false));
    f.ValueListEditor->item(8, 1)->setText(QStringLiteral("сохранение без обновления данных"));
    f.AutoButton->click();
    f.CommentsRG->button(2)->setChecked(true);
    // A copy, not a reference, so that the comparison after the failed apply would notice if the
    // form had altered its own table.
    const TBindingTable bindings = f.State.Changes.Bindings.at(0);
    const std::string before = edition_fixture::DumpSuite(main_->Database);
    f.show();
    {
      // Another program holds the write lock through the whole apply.
      suite_fixture::THeldWriteLock lock(main_->Database);
      f.OKButton->click();
      QVERIFY(f.isVisible());
      QVERIFY(!f.Applied);
      // The last message is checked because the warning about unbound parameters is shown before
      // the apply is tried.
      QCOMPARE(ui_->Shown.back().Text,
               std::string("Изменения в \"Эльмарис\" не внесены.\nБаза данных комплекса занята другой программой."));
      QCOMPARE(ui_->Shown.back().Caption, std::string("Ошибка"));
      // Dumped while the lock is still held: the lock stops writing, not reading, and nothing may
      // have been written in part.
      QCOMPARE(edition_fixture::DumpSuite(main_->Database), before);
    }
    QVERIFY(ProgressForm && !ProgressForm->isVisible());
    // Everything the user chose is still there for the next try.
    QCOMPARE(f.State.Changes.Bindings.at(0), bindings);
    QVERIFY(f.ValueListEditor->item(2, 1)->text().startsWith(QStringLiteral("связано: ")));
    QCOMPARE(f.KeptGroups(), std::vector<TSuiteId>{groupIds_[7]});
    QCOMPARE(f.CommentsRG->checkedId(), 2);
    QVERIFY(f.OKButton->isEnabled());

    // With the lock released, the same window applies without any choice being made again.
    f.OKButton->click();
    QVERIFY2(f.Applied, f.ApplyMessage.c_str());
    QVERIFY(!f.isVisible());
    QVERIFY(edition_fixture::DumpSuite(main_->Database) != before);
  }

  // Another copy of the program changed the device after this window built
  // its list: OK is refused with the reason, the window closes (its list can
  // never apply), and the device stays as the other copy left it.
  void aDeviceChangedMeanwhileClosesTheWindowWithTheReason() {
    TElmarisEditionForm f(*context_, *suite_, form_);
    QVERIFY(f.Init(device_, 0, false));
    f.AutoButton->click();
    {
      // A second session on the same database plays the other program. It renames the group of
      // adapter 1, which this window lists as simply kept, so even a change outside the edited
      // rows makes the list stale.
      auto other = TSqliteSuiteAdmin(main_->Database).Session();
      auto g = other->Devices()->DeviceById(device_)->ParameterGroups()->GroupByIndex(1);
      g->SetName("Котёл 2");
      g->Store();
    }
    // Dumped after the rename, so equality below means that the other program's change survived
    // and the refused apply added nothing.
    const std::string before = edition_fixture::DumpSuite(main_->Database);
    f.show();
    f.OKButton->click();
    QVERIFY(!f.Applied);
    // This flag separates a stale list from a busy database: here the window closes, whereas a
    // locked database leaves it open for another try.
    QVERIFY(f.ApplyStale);
    QVERIFY(!f.isVisible());
    QCOMPARE(ui_->Shown.back().Caption, std::string("Ошибка"));
    QVERIFY(ui_->Shown.back().Text.find("устройство изменено другой программой") != std::string::npos);
    QCOMPARE(edition_fixture::DumpSuite(main_->Database), before);
  }

  void deletionRowsPickKeepingOrDeleting() {
    TElmarisEditionForm f(*context_, *suite_, form_);
    QVERIFY(f.Init(device_, 0, false));
    QTableWidgetItem* cell = f.ValueListEditor->item(8, 1);
    QVERIFY(cell->flags() & Qt::ItemIsEditable);
    QVERIFY(!(f.ValueListEditor->item(0, 1)->flags() & Qt::ItemIsEditable));
    QCOMPARE(f.DeleteChoices, (QStringList{"удаление", "сохранение без обновления данных"}));
    // The choice moves the group ID between two lists: a kept group is in KeptGroups() and not in
    // DeleteChoiceList, and the other way round after switching back.
    cell->setText(QStringLiteral("сохранение без обновления данных"));
    QCOMPARE(f.KeptGroups(), std::vector<TSuiteId>{groupIds_[7]});
    QVERIFY(f.DeleteChoiceList.empty());
    cell->setText(QStringLiteral("удаление"));
    QVERIFY(f.KeptGroups().empty());
    QCOMPARE(f.DeleteChoiceList, std::vector<TSuiteId>{groupIds_[7]});
  }

  void initSaysWhyItRefuses() {
    TElmarisEditionForm f(*context_, *suite_, form_);
    // A device ID of -1 is refused without a reason, unlike the cases below, which each fill
    // InitMessage.
    QVERIFY(!f.Init(-1, 0, false));
    QVERIFY(f.InitMessage.empty());
    QVERIFY(!f.Init(device_ + 100, 0, false));
    QCOMPARE(f.InitMessage, std::string("Устройство не найдено в базе \"Эльмариса\""));
    // Tries both ends of the range: -1 lies below it, and since 8 is already refused, no index
    // above 7 is accepted.
    for (int base : {-1, 8, 9}) {
      QVERIFY(!f.Init(device_, base, false));
      QCOMPARE(f.InitMessage, std::string(kBadBaseMessage));
    }
    // A stored image that does not parse.
    auto device = suite_->SuiteSession()->Devices()->DeviceById(device_);
    TMemIniFileEx settings;
    settings.SetText(device->SettingsText());
    // Only the stored side is spoiled. The controller's image remains good, so the refusal must
    // come from reading the device's settings.
    settings.WriteString(kOkvSettingsSection, kEepromKey, "00FF");
    device->SetSettingsText(settings.GetText());
    device->Store();
    QVERIFY(!f.Init(device_, 0, false));
    QCOMPARE(f.InitMessage, std::string("Конфигурация устройства в базе повреждена; изменения не могут быть определены"));
    QCOMPARE(f.ValueListEditor->rowCount(), 0);
  }

  // The first window is destroyed at the end of its scope without being accepted, so the choices
  // must be saved even when no edition was applied. The second window then has to read them back.
  void choicesAndTheFirstColumnAreKept() {
    {
      TElmarisEditionForm f(*context_, *suite_, form_);
      QCOMPARE(f.CommentsRG->checkedId(), 0);
      f.ValueListEditor->setColumnWidth(0, 333);
      f.CommentsRG->button(2)->setChecked(true);
      f.SaveGSMNumCB->setChecked(true);
    }
    TElmarisEditionForm again(*context_, *suite_, form_);
    QCOMPARE(again.ValueListEditor->columnWidth(0), 333);
    QCOMPARE(again.CommentsRG->checkedId(), 2);
    QVERIFY(again.SaveGSMNumCB->isChecked());
  }

  void theMenuCommandLeadsThroughTheDeviceChoice() {
    QAction* command = form_->Command("EditSuiteConfigItem");
    QVERIFY(command->isEnabled());
    bool chosen = false, shown = false;
    // Both answers are prepared before the trigger, because accepting the device choice leads
    // straight on to the edition window.
    AnswerModal<TSelElmarisDevForm>([&](TSelElmarisDevForm* w) {
      chosen = true;
      QCOMPARE(w->AdListModel->rowCount(), 1);
      w->OperationRG->button(1)->click();  // "удаление"
      w->OKButton->click();
    });
    AnswerModal<TElmarisEditionForm>([&](TElmarisEditionForm* w) {
      shown = true;
      // Button 1 of the operation group must arrive in the edition window as deletion mode.
      QVERIFY(w->State.DeletionMode);
      QCOMPARE(w->State.BaseIndex, 0);
      QCOMPARE(w->ValueListEditor->rowCount(), 9);
      w->reject();
    });
    command->trigger();
    QVERIFY(chosen);
    // The edition window may open only after trigger() has returned, so this waits for it, while
    // the device choice is checked at once.
    QTRY_VERIFY(shown);

    // A device gone meanwhile: the reason is shown and the window stays closed.
    ui_->Shown.clear();
    AnswerModal<TSelElmarisDevForm>([&](TSelElmarisDevForm* w) {
      // The device is deleted while the choice window still lists it, so the ID it passes on no
      // longer exists. No answer is prepared for the edition window, because it must not open.
      suite_->SuiteSession()->Devices()->DeviceById(device_)->Delete();
      w->OKButton->click();
    });
    command->trigger();
    QCOMPARE(ui_->Shown.size(), size_t{1});
    QCOMPARE(ui_->Shown[0].Text, std::string("Устройство не найдено в базе \"Эльмариса\""));

    suite_->CloseSuiteSession();
    // The command's state is refreshed explicitly after the session is closed, and without a
    // session it must be disabled.
    form_->UpdateActions();
    QVERIFY(!command->isEnabled());
  }
};

QTEST_MAIN(EditionWindowTest)
#include "edition_window_test.moc"
