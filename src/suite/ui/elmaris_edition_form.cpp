/*
 * Shows the differences between a stored image and the current controller, and sends them to the
 * suite on OK. Init loads State and fills the grid, and the later steps read or edit that same
 * State. A row's object number decides what its ellipsis opens: a negative one the comparison
 * window, a non-negative one the binding window. OK stays disabled while Unbound holds a
 * replacement, and Confirmed records the bindings that need no further warning. An accept passes
 * through done, which warns, calls Apply, and closes only on success or when the list has gone
 * stale.
 */
#include "suite/ui/elmaris_edition_form.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QProgressBar>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/app_context.h"
#include "app/ui/form_storage.h"
#include "app/ui/view_columns.h"
#include "controller/ui/dialog_frame.h"
#include "controller/ui/held_edits.h"
#include "controller/user_interface.h"
#include "editions/okv33042_lkx.h"
#include "editions/okv33042_lkx_eprom.h"
#include "suite/suite_edition_apply.h"
#include "suite/suite_session.h"
#include "suite/ui/assign_params_form.h"
#include "suite/ui/compare_params_form.h"
#include "suite/ui/progress_form.h"
#include "suite/ui/progress_stages.h"
#include "suite/ui/radio_group.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

constexpr int kObjectRole = Qt::UserRole;      // the row's object, on column 0
constexpr int kDeletionRole = Qt::UserRole + 1;  // true on a deletion row
const QString kBound = QStringLiteral("связано: ");
// These two texts are also the state of a deletion row: the pick list is built from them, and
// KeptGroups and ValueListEditorSetEditText compare the cell's text with them. A choice spelled
// differently anywhere would not be recognised.
const QString kDeletion = QStringLiteral("удаление");
const QString kKeep = QStringLiteral("сохранение без обновления данных");

// The pick list of a deletion row's operation.
class TDeleteChoiceDelegate : public QStyledItemDelegate {
 public:
  // Only a reference to the list is kept, so the form's DeleteChoices must stay alive for as long
  // as an editor can be opened.
  TDeleteChoiceDelegate(const QStringList& Choices, QObject* Parent) : QStyledItemDelegate(Parent), choices_(Choices) {}
  QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem&, const QModelIndex& Index) const override {
    // The delegate serves column 1, but the deletion flag is stored on column 0, hence the sibling
    // lookup. A null editor leaves the cell closed to editing.
    if (!Index.siblingAtColumn(0).data(kDeletionRole).toBool()) return nullptr;
    auto* combo = new QComboBox(Parent);
    combo->addItems(choices_);
    return combo;
  }
  void setEditorData(QWidget* Editor, const QModelIndex& Index) const override {
    if (auto* combo = qobject_cast<QComboBox*>(Editor)) combo->setCurrentText(Index.data().toString());
  }
  void setModelData(QWidget* Editor, QAbstractItemModel* Model, const QModelIndex& Index) const override {
    // Writing the text makes the grid emit itemChanged, and that is how the form learns of the
    // user's choice.
    if (auto* combo = qobject_cast<QComboBox*>(Editor)) Model->setData(Index, combo->currentText());
  }

 private:
  const QStringList& choices_;
};

// Gives null for a missing controller, a missing image or an index outside 0 to AdapterCount - 1.
// Callers rely on this: they pass -1 for "no partner" and need to test only the result.
const TCustomAdapter* AdapterOf(const TOkv33042LK* Controller, int Index) {
  if (Controller == nullptr || Controller->Eprom() == nullptr) return nullptr;
  if (Index < 0 || Index >= Controller->Eprom()->AdapterCount) return nullptr;
  return Controller->Eprom()->GetAdapter(Index);
}

}  // namespace

TElmarisEditionForm::TElmarisEditionForm(TAppContext& Context, TElmarisSuiteLink& Suite, QWidget* Owner)
    : QDialog(Owner), context_(Context), suite_(Suite) {
  AskCloseBoxOnly(*this, TFrameSize::Resizable);
  setObjectName(QStringLiteral("ElmarisEditionForm"));
  setWindowTitle(QStringLiteral("Изменения в \"Эльмарисе\""));
  DeleteChoices = {kDeletion, kKeep};

  ValueListEditor = new QTableWidget(0, 2, this);
  ValueListEditor->setObjectName(QStringLiteral("ValueListEditor"));
  ValueListEditor->setAccessibleName(QStringLiteral("Приборы"));
  ValueListEditor->setHorizontalHeaderLabels({QStringLiteral("Прибор"), QStringLiteral("Операция")});
  ValueListEditor->verticalHeader()->hide();
  ValueListEditor->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
  ValueListEditor->horizontalHeader()->setDefaultSectionSize(240);
  ValueListEditor->setWordWrap(false);
  ValueListEditor->setTextElideMode(Qt::ElideRight);
  ValueListEditor->horizontalHeader()->setStretchLastSection(true);
  ValueListEditor->setSelectionBehavior(QAbstractItemView::SelectRows);
  ValueListEditor->setSelectionMode(QAbstractItemView::SingleSelection);
  ValueListEditor->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                                   QAbstractItemView::EditKeyPressed);
  ValueListEditor->setItemDelegateForColumn(1, new TDeleteChoiceDelegate(DeleteChoices, this));
  connect(ValueListEditor, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* Item) {
    // While filling_ is set the code itself is writing cells, and those writes must not be taken
    // for choices of the user.
    if (!filling_ && Item->column() == 1) ValueListEditorSetEditText(Item->row(), Item->text());
  });

  QGroupBox* comments = nullptr;
  CommentsRG = MakeRadioGroup(this, QStringLiteral("Использование комментариев"),
                              {"игнорировать", "подставлять в названия приборов", "сохранять в базе"}, &comments);
  SaveGSMNumCB = new QCheckBox(QStringLiteral("сохранять в базе номера GSM-модемов"), this);
  AutoButton = new QPushButton(QStringLiteral("Авто"), this);
  OKButton = new QPushButton(QStringLiteral("OK"), this);
  OKButton->setDefault(true);
  connect(AutoButton, &QPushButton::clicked, this, &TElmarisEditionForm::AutoButtonClick);
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

  auto* buttons = new QVBoxLayout;
  buttons->addWidget(AutoButton);
  buttons->addStretch(1);
  buttons->addWidget(OKButton);
  auto* options = new QVBoxLayout;
  options->addWidget(comments);
  options->addWidget(SaveGSMNumCB);
  auto* bottom = new QHBoxLayout;
  bottom->addLayout(options, 1);
  bottom->addLayout(buttons);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(ValueListEditor, 1);
  layout->addLayout(bottom);
  resize(820, 480);

  storage_ = std::make_unique<TFormStorage>(this, Context.SettingsFile, "ElmarisEditionForm");
  storage_->RestoreFormPlacement();
  storage_->RestoreIndex(*CommentsRG, "CommentsRG.ItemIndex", 0);
  SaveGSMNumCB->setChecked(storage_->ReadInteger("SaveGSMNumCB.Checked", 0) != 0);
  const long long width = storage_->ReadInteger("ColWidth", ValueListEditor->horizontalHeader()->defaultSectionSize());
  // The stored width may be anything, so it is brought into a usable range before the narrowing to
  // int: a stored 5 becomes 20, and 9000 becomes 4000.
  ValueListEditor->setColumnWidth(0, static_cast<int>(std::clamp(width, 20LL, 4000LL)));
  // The bindings its binding window confirmed are this window's until OK.
  AskBeforeFieldsDrop(*this, [this] { return !Confirmed.empty(); });
}

// This body runs before Qt deletes the child widgets, so the radio group, the check box and the
// grid can still be read here.
TElmarisEditionForm::~TElmarisEditionForm() {
  storage_->SaveFormPlacement();
  storage_->WriteInteger("CommentsRG.ItemIndex", CommentsRG->checkedId());
  storage_->WriteInteger("SaveGSMNumCB.Checked", SaveGSMNumCB->isChecked());
  storage_->WriteInteger("ColWidth", ValueListEditor->columnWidth(0));
}

// Results of an earlier run are dropped before loading, so a failed load leaves an empty grid, a
// disabled OK button and the reason in InitMessage. Without a current device LoadEditionState is
// not called at all, and the result is NothingChosen. After a successful load OK is enabled only
// if no replacement waits for a binding.
bool TElmarisEditionForm::Init(TSuiteId DeviceId, int BaseIndex, bool DeletionMode, const std::string& Answered) {
  InitMessage.clear();
  Unbound.clear();
  Confirmed.clear();
  GsmNumbers.clear();
  DeleteChoiceList.clear();
  filling_ = true;
  ValueListEditor->setRowCount(0);
  filling_ = false;
  TOkv33042LKX* current = context_.CurrentDevice();
  std::string error;
  const TEditionLoad result =
      current == nullptr ? TEditionLoad::NothingChosen
                         : LoadEditionState(suite_.SuiteSession().get(), DeviceId, BaseIndex, DeletionMode, *current,
                                            State, error, Answered);
  InitResult = result;
  if (result != TEditionLoad::Built) {
    InitMessage = EditionLoadMessage(result, error);
    OKButton->setEnabled(false);
    return false;
  }
  FillChangeGrid();
  UpdateOKButton();
  return true;
}

// Object ties the row to its change: an adapter index, the bitwise complement of one, or a group
// ID on a deletion row. It is kept on column 0 together with the deletion flag, so both stay
// intact when the text in column 1 is edited or gets a prefix.
void TElmarisEditionForm::AddRow(const QString& Key, const QString& Value, long long Object, bool Ellipsis,
                                 bool PickList) {
  const int row = ValueListEditor->rowCount();
  ValueListEditor->insertRow(row);
  auto* key = new QTableWidgetItem(Key);
  key->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  key->setData(kObjectRole, Object);
  key->setData(kDeletionRole, PickList);
  auto* value = new QTableWidgetItem(Value);
  value->setToolTip(Value);
  // Only pick-list rows are editable, so the edit triggers of the grid have no effect on the other
  // operations.
  value->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | (PickList ? Qt::ItemIsEditable : Qt::NoItemFlags));
  ValueListEditor->setItem(row, 0, key);
  ValueListEditor->setItem(row, 1, value);
  if (!Ellipsis) return;
  // The ellipsis sits at the right end of the cell; the text shows through.
  auto* cell = new QWidget(ValueListEditor);
  auto* cellLayout = new QHBoxLayout(cell);
  cellLayout->setContentsMargins(0, 0, 0, 0);
  cellLayout->addStretch(1);
  auto* button = new QToolButton(cell);
  button->setObjectName(QStringLiteral("EllipsisButton"));
  button->setText(QStringLiteral("…"));
  button->setFixedWidth(std::max(22, button->sizeHint().width()));
  cellLayout->addWidget(button);
  connect(button, &QToolButton::clicked, this, [this, Object] {
    // The button remembers the object and looks up its row at the time of the click, so it does
    // not depend on the row number the cell had when it was built.
    const int at = RowOfObject(Object);
    if (at < 0) return;
    ValueListEditor->setCurrentCell(at, 1);
    ValueListEditorEditButtonClick(at);
  });
  ValueListEditor->setCellWidget(row, 1, cell);
}

// Gives each current adapter one row, testing in a fixed order: changed parameters, added,
// replaced, and otherwise kept. Deletions have no current adapter and follow at the end. Calling
// this again undoes choices shown in the grid: Unbound is refilled with the replacements by
// another type, and deletion rows return to deletion.
void TElmarisEditionForm::FillChangeGrid() {
  filling_ = true;
  ValueListEditor->setUpdatesEnabled(false);
  ValueListEditor->setRowCount(0);
  Unbound.clear();
  const TOkv33042LKX* current = context_.CurrentDevice();
  const TOkv33042LKX* stored = State.StoredController.get();
  const TChangeList& c = State.Changes;
  const auto caption = [](const TCustomAdapter* a) { return a != nullptr ? Q(a->Caption()) : QString(); };
  for (int cur : c.CurrentAdapters) {
    const QString key = caption(AdapterOf(current, cur));
    const auto added = std::find_if(c.AddList.begin(), c.AddList.end(), [cur](const auto& e) { return e.second == cur; });
    const auto replaced = std::find(c.ReplacedCurrent.begin(), c.ReplacedCurrent.end(), cur);
    if (IndexOfAdapter(c.ChangedList, cur) >= 0) {
      // The complement gives a negative object for every index, including 0, which a minus sign
      // would not: adapter 0 becomes -1 and adapter 3 becomes -4. Applying ~ again restores the
      // index.
      AddRow(key, QStringLiteral("изменение параметров"), ~static_cast<long long>(cur), true, false);
    } else if (added != c.AddList.end()) {
      AddRow(key, QStringLiteral("добавление"), cur, false, false);
    } else if (replaced != c.ReplacedCurrent.end()) {
      // ReplacedCurrent and ReplacedStored run in parallel: if the adapter stands at position 1 of
      // the first list, entry 1 of the second is the stored adapter it replaces.
      const int b = c.ReplacedStored[static_cast<size_t>(replaced - c.ReplacedCurrent.begin())];
      const TCustomAdapter* A = AdapterOf(current, cur);
      const TCustomAdapter* B = AdapterOf(stored, b);
      const bool sameType = A != nullptr && B != nullptr && A->TypeCode() == B->TypeCode();
      QString value = sameType ? QStringLiteral("замена однотипного - ") : QStringLiteral("замена разнотипного - ");
      const int position = stored != nullptr ? stored->AdapterPositionInBase(b) : -1;
      // The group's name is preferred, with the adapter's caption in brackets only when the two
      // differ: group G with caption C reads "G" (C), while equal names are written once. Without
      // a stored image, or with a position outside Groups, the caption alone is used.
      if (position >= 0 && static_cast<size_t>(position) < State.Groups.size()) {
        const QString group = Q(State.Groups[static_cast<size_t>(position)].Name);
        value += QStringLiteral("\"") + group + QStringLiteral("\"");
        if (caption(B) != group) value += QStringLiteral(" (") + caption(B) + QStringLiteral(")");
      } else {
        value += caption(B);
      }
      // A replacement of the same type gets the negative object, so its ellipsis only compares.
      // One of another type keeps the plain index, which leads to the binding window, and blocks
      // OK through Unbound until it is bound.
      AddRow(key, value, sameType ? ~static_cast<long long>(cur) : cur, true, false);
      if (!sameType) Unbound.push_back(cur);
    } else {
      AddRow(key, QStringLiteral("сохранение"), cur, false, false);
    }
  }
  for (const auto& [name, id] : c.DeleteList) AddRow(Q(name), kDeletion, id, false, true);
  ValueListEditor->setUpdatesEnabled(true);
  // The devices' names whole.
  WidenColumnWithWindow(*ValueListEditor, *ValueListEditor->horizontalHeader(), 0);
  filling_ = false;
}

// Deletion rows are passed over because their objects are group IDs, a separate set of numbers: 5
// can be both an adapter index and a group ID, and the wrong row would be found.
int TElmarisEditionForm::RowOfObject(long long Object) const {
  for (int r = 0; r < ValueListEditor->rowCount(); ++r)
    if (!ValueListEditor->item(r, 0)->data(kDeletionRole).toBool() && RowObject(r) == Object) return r;
  return -1;
}

long long TElmarisEditionForm::RowObject(int Row) const {
  const QTableWidgetItem* item = ValueListEditor->item(Row, 0);
  return item != nullptr ? item->data(kObjectRole).toLongLong() : 0;
}

// Reads the choices from the grid itself, so the answer matches what the user sees at the moment
// of the call. Rows left at deletion are not in the result.
std::vector<TSuiteId> TElmarisEditionForm::KeptGroups() const {
  std::vector<TSuiteId> out;
  for (int r = 0; r < ValueListEditor->rowCount(); ++r)
    if (ValueListEditor->item(r, 0)->data(kDeletionRole).toBool() && ValueListEditor->item(r, 1)->text() == kKeep)
      out.push_back(RowObject(r));
  return out;
}

// A negative row, which RowOfObject returns for no match, is ignored. The prefix is added only
// once, however often the same replacement is bound again.
void TElmarisEditionForm::MarkBound(int Row) {
  if (Row < 0) return;
  QTableWidgetItem* cell = ValueListEditor->item(Row, 1);
  if (!cell->text().contains(kBound)) {
    filling_ = true;
    cell->setText(kBound + cell->text());
    filling_ = false;
  }
}

void TElmarisEditionForm::UpdateOKButton() { OKButton->setEnabled(Unbound.empty()); }

// Decides by the sign of the row's object. A negative one is turned back into an adapter index and
// compared with its stored partner, changing nothing in State. A non-negative one leads to the
// binding window, but only for an adapter found in ReplacedCurrent; a row of an added or kept
// adapter returns with nothing done.
void TElmarisEditionForm::ValueListEditorEditButtonClick(int Row) {
  if (Row < 0 || Row >= ValueListEditor->rowCount() || ValueListEditor->item(Row, 0)->data(kDeletionRole).toBool())
    return;
  const long long object = RowObject(Row);
  const TOkv33042LKX* current = context_.CurrentDevice();
  const TOkv33042LKX* stored = State.StoredController.get();
  TChangeList& c = State.Changes;
  if (object < 0) {
    const int cur = static_cast<int>(~object);
    // If neither list knows the adapter, -1 stays, AdapterOf returns null for it, and the user
    // hears a beep instead of seeing a window.
    int partner = -1;
    const auto replaced = std::find(c.ReplacedCurrent.begin(), c.ReplacedCurrent.end(), cur);
    if (replaced != c.ReplacedCurrent.end()) {
      partner = c.ReplacedStored[static_cast<size_t>(replaced - c.ReplacedCurrent.begin())];
    } else if (const int e = IndexOfAdapter(c.ChangedList, cur); e >= 0) {
      partner = c.ChangedList.GetRecord(e).StoredIndex;
    }
    const TCustomAdapter* A = AdapterOf(current, cur);
    const TCustomAdapter* B = AdapterOf(stored, partner);
    if (A == nullptr || B == nullptr) {
      QApplication::beep();
      return;
    }
    // The window is made on first use and then reused. This form is its parent, so it is deleted
    // together with the form.
    if (!CompareParamsForm) CompareParamsForm = new TCompareParamsForm(context_, this);
    CompareParamsForm->Execute(*A, *B);
    return;
  }
  const auto replaced = std::find(c.ReplacedCurrent.begin(), c.ReplacedCurrent.end(), static_cast<int>(object));
  if (replaced == c.ReplacedCurrent.end()) return;
  const size_t r = static_cast<size_t>(replaced - c.ReplacedCurrent.begin());
  const TCustomAdapter* A = AdapterOf(current, c.ReplacedCurrent[r]);
  const TCustomAdapter* B = AdapterOf(stored, c.ReplacedStored[r]);
  if (A == nullptr || B == nullptr) return;
  if (!AssignParamsForm) AssignParamsForm = new TAssignParamsForm(context_, this);
  const auto unbound = std::find(Unbound.begin(), Unbound.end(), static_cast<int>(object));
  // A replacement still in Unbound starts with a fresh binding. One bound before, by hand or by
  // AutoButtonClick, is loaded into the window first, so the user goes on from that binding.
  // Cancelling the window leaves the stored binding as it was.
  const bool fresh = unbound != Unbound.end();
  if (!fresh) {
    AssignParamsForm->Binding = c.Bindings[r];
    AssignParamsForm->Coefficients.assign(c.Coefficients[r].begin(), c.Coefficients[r].end());
  }
  if (AssignParamsForm->Execute(*A, *B, fresh) != QDialog::Accepted) return;
  c.Bindings[r] = AssignParamsForm->Binding;
  // The lists may differ in length, so every coefficient is first set to the neutral 1.0 and then
  // only the common part is copied. If the window returns 3 values and the array is longer,
  // entries 0 to 2 are copied and the rest stay 1.0.
  c.Coefficients[r].fill(1.0);
  std::copy_n(AssignParamsForm->Coefficients.begin(),
              std::min(AssignParamsForm->Coefficients.size(), c.Coefficients[r].size()), c.Coefficients[r].begin());
  std::erase(Unbound, static_cast<int>(object));
  // ConfirmDeletedParameters passes over adapters listed here, and the search keeps one entry for
  // each even when a replacement is bound repeatedly.
  if (std::find(Confirmed.begin(), Confirmed.end(), static_cast<int>(object)) == Confirmed.end())
    Confirmed.push_back(static_cast<int>(object));
  UpdateOKButton();
  MarkBound(Row);
}

// Goes through the replacements by another type and takes over a template's binding where
// TemplateBinding succeeds, including for rows the user has already bound by hand. A row it cannot
// bind stays in Unbound if it was there, so OK may remain disabled afterwards.
void TElmarisEditionForm::AutoButtonClick() {
  const TOkv33042LKX* current = context_.CurrentDevice();
  const TOkv33042LKX* stored = State.StoredController.get();
  TChangeList& c = State.Changes;
  for (size_t r = 0; r < c.ReplacedCurrent.size(); ++r) {
    const TCustomAdapter* A = AdapterOf(current, c.ReplacedCurrent[r]);
    const TCustomAdapter* B = AdapterOf(stored, c.ReplacedStored[r]);
    if (A == nullptr || B == nullptr || A->TypeCode() == B->TypeCode()) continue;
    CopyScales(*A, c.Coefficients[r]);
    if (!TemplateBinding(*A, *B, c.Bindings[r])) continue;
    // The template has just overwritten the binding the user confirmed, so the confirmation no
    // longer holds, even if the new binding turns out empty. This comes before the next test for
    // that reason, and ConfirmDeletedParameters will look at the replacement again.
    std::erase(Confirmed, c.ReplacedCurrent[r]);
    // A template that found none of its parameters chosen binds nothing.
    if (!BindsAnything(c.Bindings[r])) continue;
    std::erase(Unbound, c.ReplacedCurrent[r]);
    MarkBound(RowOfObject(c.ReplacedCurrent[r]));
  }
  UpdateOKButton();
}

void TElmarisEditionForm::ValueListEditorSetEditText(int Row, const QString& Text) {
  const TSuiteId id = RowObject(Row);
  if (Text == kDeletion) {
    if (std::find(DeleteChoiceList.begin(), DeleteChoiceList.end(), id) == DeleteChoiceList.end())
      DeleteChoiceList.push_back(id);
  } else if (Text == kKeep) {
    std::erase(DeleteChoiceList, id);
  }
}

// Looks for the first replacement that leaves old parameters unbound and stops there, since one
// question covers them all. Pairs of the same type, pairs with a missing adapter and those in
// Confirmed are skipped. With nothing left over it returns true without asking.
bool TElmarisEditionForm::ConfirmDeletedParameters() {
  const TOkv33042LKX* current = context_.CurrentDevice();
  const TOkv33042LKX* stored = State.StoredController.get();
  const TChangeList& c = State.Changes;
  bool leftovers = false;
  for (size_t r = 0; r < c.ReplacedCurrent.size() && !leftovers; ++r) {
    const int cur = c.ReplacedCurrent[r];
    const TCustomAdapter* A = AdapterOf(current, cur);
    const TCustomAdapter* B = AdapterOf(stored, c.ReplacedStored[r]);
    if (A == nullptr || B == nullptr || A->TypeCode() == B->TypeCode()) continue;
    if (std::find(Confirmed.begin(), Confirmed.end(), cur) != Confirmed.end()) continue;
    leftovers = LeavesOldParametersUnbound(*B, c.Bindings[r]);
  }
  return !leftovers || UserInterface().MessageBox("Непривязанные параметры будут удалены вместе с данными", "Внимание",
                                                  mb::OkCancel | mb::IconWarning) == mb::IdOk;
}

// Both accept and reject arrive here, but only an accept does any work. Returning without calling
// QDialog::done keeps the modal window open; the qualified call is needed because a plain done
// would call this method again.
void TElmarisEditionForm::done(int Result) {
  if (Result == QDialog::Accepted) {
    // The disabled OK button already prevents this for the mouse and the keyboard; the test also
    // holds for code that calls accept directly.
    if (!Unbound.empty()) return;  // every replacement must be bound first
    // The window stays, with every choice, when the user goes back or the
    // suite refuses: nothing of the changes is in it then. A list the device
    // has outgrown cannot be applied at all: the window closes.
    if (!ConfirmDeletedParameters()) return;
    if (!Apply()) {
      if (ApplyStale) QDialog::done(QDialog::Rejected);
      return;
    }
  }
  QDialog::done(Result);
}

// Collects the input from State, the session and the option controls, and hands it to
// ApplyEditionChanges in one call. The pointers lead into State and the current device, so neither
// may be rebuilt while it runs. The outcome is copied into the members before any message appears,
// and done then reads ApplyStale to tell a refusal that keeps the window from one that closes it.
bool TElmarisEditionForm::Apply() {
  Applied = false;
  ApplyStale = false;
  ApplyMessage.clear();
  TProgressStages progress(EnsureProgressForm(parentWidget()));
  TEditionApplyInput in;
  in.Session = suite_.SuiteSession().get();
  in.Device = State.Device.get();
  in.Settings = &State.Settings;
  in.Current = context_.CurrentDevice();
  in.Stored = State.StoredController.get();
  in.BaseIndex = State.BaseIndex;
  // The device's own base is named only when StoredBase is not negative; otherwise DeviceBase
  // keeps the default of the input structure.
  if (State.StoredBase >= 0) in.DeviceBase = State.BaseIndex;
  in.Changes = &State.Changes;
  in.Snapshot = State.Snapshot;
  // checkedId is -1 when no button is checked. The maximum turns that into 0, the same value the
  // constructor uses as the default choice.
  in.Choices.Comments = static_cast<TEditionComments>(std::max(0, CommentsRG->checkedId()));
  in.Choices.SaveGsmNumbers = SaveGSMNumCB->isChecked();
  in.Choices.KeptGroups = KeptGroups();
  in.Progress = &progress;
  const TEditionApplyResult r = ApplyEditionChanges(in);
  GsmNumbers = r.GsmNumbers;
  Applied = r.Done;
  ApplyStale = r.Stale;
  ApplyMessage = r.Message;
  if (!r.Done) UserInterface().MessageBox(r.Message, "Ошибка", mb::Ok | mb::IconError);
  // A notice accompanies a successful apply, so it is shown as a warning and does not change the
  // result: the window still closes.
  if (r.Done && !r.Notice.empty()) UserInterface().MessageBox(r.Notice, "Внимание", mb::Ok | mb::IconWarning);
  return r.Done;
}
