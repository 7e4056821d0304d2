/*
 * Puts shared edit widgets, or a combo box of a link's own, into tree cells for in-place editing.
 * The delegate asks OnCreateEditor for a link. The link moves its control into the tree's
 * viewport, is shown through setEditorData, gets events through eventFilter, and stores or drops
 * the value. Ending runs EndTreeEdit, which emits closeEditor; the view then calls destroyEditor,
 * and releasing the link sends a shared widget back to its home parent. One editor set serves one
 * link at a time, so a link must be released before the next is made. Cells without a link use
 * Qt's line editor, whose text OnRefusal may reject.
 */
#include "scripts/ui/vst_editor.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QTimer>
#include <QTreeView>

#include "common/column_widths.h"
#include "controller/user_interface.h"
#include "scripts/ui/qz_edit.h"

// ---------------------------------------------------------------- editor set

TVSTEditor::TVSTEditor(QObject* Owner) : QObject(Owner) {}

TVSTEditor::~TVSTEditor() = default;

namespace {
// Registers a widget and the parent it has now, which is where SetLink returns it after an edit. A
// null E empties the slot and records no parent.
template <class T>
void Assign(QPointer<T>& Slot, T* E, std::map<QWidget*, QPointer<QWidget>>& Home) {
  Slot = E;
  if (E) Home[E] = E->parentWidget();
}
}  // namespace

void TVSTEditor::SetEditor(TQZEdit* E) { Assign(editor_, E, home_); }
void TVSTEditor::SetButtonEditor(TQZButtonEdit* E) { Assign(button_editor_, E, home_); }
void TVSTEditor::SetComboEditor(TQZComboEdit* E) { Assign(combo_editor_, E, home_); }
void TVSTEditor::SetNumEditor(TQZNumEdit* E) { Assign(num_editor_, E, home_); }
void TVSTEditor::SetDateTimeEditor(TQZDateTimeEdit* E) { Assign(date_time_editor_, E, home_); }

// A kind whose widget was not registered gives nullptr; PrepareEdit then fails and createEditor
// opens no editor.
QWidget* TVSTEditor::EditorOfKind(int Kind) const {
  switch (Kind) {
    case TVSTEditorLink::kEdit: return editor_;
    case TVSTEditorLink::kButtonEdit: return button_editor_;
    case TVSTEditorLink::kComboBox: return combo_editor_;
    case TVSTEditorLink::kNumeric: return num_editor_;
    case TVSTEditorLink::kDateTime: return date_time_editor_;
    default: return nullptr;
  }
}

// Reads the parents again at the start of each link, since a widget may have been moved after
// registration. It must run before PrepareEdit, which would otherwise leave the viewport recorded
// as home.
void TVSTEditor::TakeHomeParents() {
  for (QWidget* e : {static_cast<QWidget*>(editor_), static_cast<QWidget*>(button_editor_),
                     static_cast<QWidget*>(combo_editor_), static_cast<QWidget*>(num_editor_),
                     static_cast<QWidget*>(date_time_editor_)})
    if (e) home_[e] = e->parentWidget();
}

// Accepts only two changes: from no link to a link, and from a link to none. Replacing one link by
// another, or clearing twice, shows a message and leaves link_ as it was.
void TVSTEditor::SetLink(TVSTEditorLink* ALink) {
  if (link_ && ALink) {
    UserInterface().MessageBox("TVSTEditor: Failure in SetLink (must be nil)!", "", mb::Ok | mb::IconError);
    return;
  }
  if (!link_ && !ALink) {
    UserInterface().MessageBox("TVSTEditor: Failure in SetLink (must not be nil)!", "", mb::Ok | mb::IconError);
    return;
  }
  // Without this the shared widget would stay a child of the tree's viewport and be destroyed
  // along with it. If the home parent no longer exists, the widget is only hidden.
  if (link_) {
    if (QWidget* control = link_->Control()) {
      control->hide();
      auto home = home_.find(control);
      if (home != home_.end() && home->second && control->parentWidget() != home->second)
        control->setParent(home->second);
    }
  }
  link_ = ALink;
  if (ALink) TakeHomeParents();
}

// The value is filled in before PrepareEdit connects the change signals, so the initial text does
// not count as a user's change.
void TVSTEditor::CreateComboLink(std::shared_ptr<IVTEditLink>& AEditLink, const QString& AText) {
  auto link = std::make_shared<TVSTEditorLink>(this, TVSTEditorLink::kComboBox);
  SetLink(link.get());
  AEditLink = link;
  if (combo_editor_) {
    // A fixed list can only select an entry: findText gives -1 when AText is not in it, and the
    // box then shows no selection. An editable box takes any text.
    if (!combo_editor_->isEditable())
      combo_editor_->setCurrentIndex(combo_editor_->findText(AText, Qt::MatchExactly));
    else
      combo_editor_->setEditText(AText);
  }
}

void TVSTEditor::CreateNumLink(std::shared_ptr<IVTEditLink>& AEditLink, double AValue) {
  auto link = std::make_shared<TVSTEditorLink>(this, TVSTEditorLink::kNumeric);
  SetLink(link.get());
  AEditLink = link;
  if (num_editor_) num_editor_->SetValue(AValue);
}

// ---------------------------------------------------------------- editor link

TVSTEditorLink::TVSTEditorLink(TVSTEditor* Editor, int Kind) : editor_(Editor), kind_(Kind) {}

// The hooks and the replaced OnChange refer to this link, while the widget lives on for later
// edits, so both are undone first. The comparison with link_ keeps a link that SetLink refused
// from releasing the one in use.
TVSTEditorLink::~TVSTEditorLink() {
  for (const auto& c : hooks_) disconnect(c);
  if (auto* n = qobject_cast<TQZNumEdit*>(control_)) n->OnChange = saved_on_change_;
  if (editor_ && editor_->link_ == this) editor_->SetLink(nullptr);
}

// Moves the control into the viewport, so that its geometry uses the same coordinates as the
// cells, and starts watching for changes. It stays hidden until BeginEdit. False means no edit can
// start.
bool TVSTEditorLink::PrepareEdit(QTreeView* Tree, const QModelIndex& Node, int Column) {
  if (stopped_ || !editor_) return false;
  tree_ = Tree;
  node_ = Node;
  column_ = Column;
  QWidget* control = editor_->EditorOfKind(kind_);
  if (!control) return false;
  control_ = control;
  control->hide();
  control->setParent(Tree->viewport());
  const auto touched = [this] { modified_ = true; };
  // textEdited comes only from the user's typing, not from setText, so text set by code does not
  // mark the value as modified.
  if (auto* e = qobject_cast<QLineEdit*>(control)) hooks_.push_back(connect(e, &QLineEdit::textEdited, this, touched));
  if (auto* c = qobject_cast<QComboBox*>(control)) {
    hooks_.push_back(connect(c, &QComboBox::currentIndexChanged, this, touched));
    hooks_.push_back(connect(c, &QComboBox::editTextChanged, this, touched));
  }
  // OnChange holds a single handler, so the earlier one is saved, called after the mark is set,
  // and put back by the destructor.
  if (auto* n = qobject_cast<TQZNumEdit*>(control)) {
    saved_on_change_ = n->OnChange;
    n->OnChange = [this, touched] {
      touched();
      if (saved_on_change_) saved_on_change_();
    };
  }
  if (auto* d = qobject_cast<QDateTimeEdit*>(control))
    hooks_.push_back(connect(d, &QDateTimeEdit::dateTimeChanged, this, touched));
  modified_ = false;
  return true;
}

bool TVSTEditorLink::BeginEdit() {
  if (stopped_ || !control_) return false;
  // The view may call setEditorData again while the editor is open, for instance when the cell's
  // data changes; only the first call shows the control and takes the focus.
  if (!begun_) {
    begun_ = true;
    control_->show();
    control_->setFocus(Qt::OtherFocusReason);
  }
  return true;
}

// The casts rely on control_ being the widget EditorOfKind gave for kind_, and there is no null
// check here: EndEdit tests control_ before calling.
QString TVSTEditorLink::ControlValue() const {
  switch (kind_) {
    case kEdit:
    case kButtonEdit:
      return static_cast<QLineEdit*>(control_.data())->text();
    case kComboBox:
      return static_cast<QComboBox*>(control_.data())->currentText();
    case kNumeric:
      return static_cast<TQZNumEdit*>(control_.data())->text();
    case kDateTime: {
      auto* d = static_cast<QDateTimeEdit*>(control_.data());
      const QLocale locale;
      // Any date section in the display format selects the date alone: "dd.MM.yyyy" gives the
      // locale's short date, while "hh:mm" has no date section and gives the short time.
      return d->displayedSections() & QDateTimeEdit::DateSections_Mask
                 ? locale.toString(d->date(), QLocale::ShortFormat)
                 : locale.toString(d->time(), QLocale::ShortFormat);
    }
    default:
      return {};
  }
}

// Stores the value and closes the edit, once only. stopped_ is set first because hiding a focused
// control raises FocusOut, which would come back here through ProcessMessage.
bool TVSTEditorLink::EndEdit() {
  if (stopped_) return false;
  stopped_ = true;
  // The field is read before modified_ is tested, so an OnChange raised by the reading still
  // counts as a change.
  if (kind_ == kNumeric && control_) static_cast<TQZNumEdit*>(control_.data())->ReadField();
  // An untouched value is not written back, which spares the model a setData, and the cell a
  // reformatted text, when the user merely passes through.
  if (modified_ && control_ && tree_ && node_.isValid()) {
    const QModelIndex cell = node_.sibling(node_.row(), column_);
    tree_->model()->setData(cell, ControlValue(), Qt::EditRole);
  }
  modified_ = false;
  if (control_) control_->hide();
  if (EndTreeEdit) EndTreeEdit(true);
  return true;
}

// Closes without touching the model. After EndEdit it does nothing and returns false, so
// destroyEditor can call it however the edit ended.
bool TVSTEditorLink::CancelEdit() {
  if (stopped_) return false;
  stopped_ = true;
  if (control_) control_->hide();
  if (EndTreeEdit) EndTreeEdit(false);
  return true;
}

QRect TVSTEditorLink::GetBounds() const { return control_ ? control_->geometry() : QRect(); }

void TVSTEditorLink::SetBounds(const QRect& R) {
  if (control_) control_->setGeometry(R);
}

// True while the control's own popup or button action is running. The focus loss and keys of that
// time belong to the popup and must not end the edit.
bool TVSTEditorLink::DropDownInUse() const {
  if (!control_) return false;
  if (auto* b = qobject_cast<TQZButtonEdit*>(control_)) return b->ButtonClickRunning();
  if (auto* c = qobject_cast<TQZComboEdit*>(control_)) return c->DroppedDown();
  if (auto* n = qobject_cast<TQZNumEdit*>(control_)) return n->DroppedDown();
  if (auto* d = qobject_cast<TQZDateTimeEdit*>(control_)) return d->DroppedDown();
  return false;
}

// True means the event is consumed. A focus loss commits the value but still returns false, so the
// widget handles its own FocusOut as well.
bool TVSTEditorLink::ProcessMessage(QEvent* Event) {
  if (stopped_) return false;
  if (Event->type() == QEvent::FocusOut) {
    const auto reason = static_cast<QFocusEvent*>(Event)->reason();
    if (DropDownInUse() || reason == Qt::PopupFocusReason || QApplication::activePopupWidget()) return false;
    EndEdit();
    return false;
  }
  if (Event->type() != QEvent::KeyPress || DropDownInUse()) return false;
  auto* key = static_cast<QKeyEvent*>(Event);
  // With Shift, Ctrl or Alt held the key stays with the widget: Enter commits, Shift+Enter does
  // not.
  if ((key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) != 0) return false;
  const int k = key->key();
  if (k == Qt::Key_Escape) {
    CancelEdit();
    return true;
  }
  const bool down = k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Down;
  if (!down && k != Qt::Key_Up) return false;
  // Copied before EndEdit, which writes to the model and closes the editor. The persistent index
  // follows the row if the model moves it and turns invalid if the row is removed.
  QPointer<QTreeView> tree = tree_;
  const QPersistentModelIndex node = node_;
  EndEdit();
  if (tree && node.isValid()) {
    // Enter and Down go to the row below, Up to the one above. At the first or last row there is
    // no such index, so the current cell stays and only the focus returns to the tree.
    const QModelIndex next = down ? tree->indexBelow(node) : tree->indexAbove(node);
    tree->setFocus(Qt::OtherFocusReason);
    if (next.isValid()) tree->setCurrentIndex(next);
  }
  return true;
}

// ---------------------------------------------------------------- combo box link

TComboBoxEditLink::TComboBoxEditLink() : combo_(new QComboBox) { combo_->hide(); }

// The combo box belongs to this link and goes with it, unlike the shared widgets of TVSTEditor.
TComboBoxEditLink::~TComboBoxEditLink() { delete combo_; }

QWidget* TComboBoxEditLink::Control() const { return combo_; }

bool TComboBoxEditLink::PrepareEdit(QTreeView* Tree, const QModelIndex& Node, int Column) {
  if (!combo_) return false;
  tree_ = Tree;
  node_ = Node;
  column_ = Column;
  combo_->setParent(Tree->viewport());
  cell_ = Tree->visualRect(Node.sibling(Node.row(), Column));
  // The box is at least as tall as its size hint: a cell 18 high with a hint of 24 gives 24.
  // SetBounds replaces this geometry when the view lays out the editor.
  combo_->setGeometry(cell_.left(), cell_.top(), cell_.width(), std::max(cell_.height(), combo_->sizeHint().height()));
  // Starts at the first entry, whatever the cell holds. An empty list gets -1, for which EndEdit
  // stores nothing.
  combo_->setCurrentIndex(combo_->count() > 0 ? 0 : -1);
  return true;
}

bool TComboBoxEditLink::BeginEdit() {
  if (!combo_) return false;
  combo_->show();
  combo_->setFocus(Qt::OtherFocusReason);
  editing_ = true;
  return true;
}

// Returns true even when no edit is running, where TVSTEditorLink returns false.
bool TComboBoxEditLink::EndEdit() {
  if (!editing_) return true;
  editing_ = false;
  // Only columns 0 to 2 are written, and the text is cut to 255 characters, so an entry of 300
  // loses its last 45.
  if (combo_->currentIndex() >= 0 && column_ >= 0 && column_ <= 2 && tree_ && node_.isValid())
    tree_->model()->setData(node_.sibling(node_.row(), column_), combo_->currentText().left(255), Qt::EditRole);
  tree_ = nullptr;
  node_ = QPersistentModelIndex();
  column_ = -1;
  if (EndTreeEdit) EndTreeEdit(true);
  return true;
}

bool TComboBoxEditLink::CancelEdit() {
  if (!editing_) return true;
  editing_ = false;
  combo_->hide();
  if (tree_) tree_->setFocus(Qt::OtherFocusReason);
  tree_ = nullptr;
  node_ = QPersistentModelIndex();
  column_ = -1;
  if (EndTreeEdit) EndTreeEdit(false);
  return true;
}

QRect TComboBoxEditLink::GetBounds() const { return combo_->geometry(); }
void TComboBoxEditLink::SetBounds(const QRect& R) { combo_->setGeometry(R); }

// Handles keys only: a focus loss does not end this edit here, and Enter or Escape acts whatever
// modifiers are held.
bool TComboBoxEditLink::ProcessMessage(QEvent* Event) {
  if (!editing_ || Event->type() != QEvent::KeyPress) return false;
  const int k = static_cast<QKeyEvent*>(Event)->key();
  if (k == Qt::Key_Escape) {
    CancelEdit();
    return true;
  }
  if (k == Qt::Key_Return || k == Qt::Key_Enter) {
    EndEdit();
    return true;
  }
  return false;
}

// ---------------------------------------------------------------- delegate

TVTEditDelegate::TVTEditDelegate(QTreeView* Tree) : QStyledItemDelegate(Tree), tree_(Tree) {}

// Without a link the cell gets Qt's own editor, and its index is kept in lineEditors_ because the
// event filter later receives only the widget. OnEditing(true) here is matched by OnEditing(false)
// in destroyEditor.
QWidget* TVTEditDelegate::createEditor(QWidget* Parent, const QStyleOptionViewItem& Option,
                                       const QModelIndex& Index) const {
  std::shared_ptr<IVTEditLink> link = OnCreateEditor ? OnCreateEditor(Index) : nullptr;
  if (!link) {
    QWidget* editor = QStyledItemDelegate::createEditor(Parent, Option, Index);
    if (editor) lineEditors_[editor] = Index;
    if (editor && OnEditing) OnEditing(true);
    return editor;
  }
  if (!link->PrepareEdit(tree_, Index, Index.column())) return nullptr;
  QWidget* control = link->Control();
  auto* self = const_cast<TVTEditDelegate*>(this);
  QPointer<QWidget> guard = control;
  // The closure is stored inside the link, so it must not hold the link's shared_ptr: the link
  // would then own itself and never be freed. It takes a guarded pointer to the control instead.
  link->EndTreeEdit = [self, guard](bool Commit) {
    if (!guard) return;
    emit self->closeEditor(guard, Commit ? QAbstractItemDelegate::NoHint : QAbstractItemDelegate::RevertModelCache);
  };
  // This entry keeps the link alive during the edit, and it is how the other delegate methods tell
  // a link's control from a line editor.
  links_[control] = link;
  if (OnEditing) OnEditing(true);
  return control;
}

void TVTEditDelegate::setEditorData(QWidget* Editor, const QModelIndex& Index) const {
  auto it = links_.find(Editor);
  if (it == links_.end()) {
    auto* edit = qobject_cast<QLineEdit*>(Editor);
    if (edit != nullptr && reopenCell_.isValid() && reopenCell_ == Index)
      edit->setText(reopenText_);  // the refused text, back for correction
    else
      QStyledItemDelegate::setEditorData(Editor, Index);
    return;
  }
  // The link was given its value when it was made, so nothing is loaded from the model; this call
  // shows the control and focuses it.
  it->second->BeginEdit();
}

void TVTEditDelegate::setModelData(QWidget* Editor, QAbstractItemModel* Model, const QModelIndex& Index) const {
  auto it = links_.find(Editor);
  if (it == links_.end()) {
    // The cell is left with a text it cannot keep, whichever way: a click on
    // another row, Tab, the window's button. Nothing is stored; the message
    // follows once the editor has closed, and the cell opens again with the
    // text as typed, for correction.
    auto* edit = qobject_cast<QLineEdit*>(Editor);
    const std::string refusal = edit != nullptr && OnRefusal ? OnRefusal(Index, edit->text()) : std::string();
    if (refusal.empty()) {
      QStyledItemDelegate::setModelData(Editor, Model, Index);
      return;
    }
    auto* self = const_cast<TVTEditDelegate*>(this);
    // Runs from the event loop, after the current editor has closed, so the typed text is copied
    // now. With tree_ as context the call is dropped if the tree is destroyed first.
    QTimer::singleShot(0, tree_, [self, refusal, cell = QPersistentModelIndex(Index), typed = edit->text()] {
      UserInterface().MessageBox(refusal, "", mb::Ok | mb::IconWarning);
      // While the message is open the row may be removed or the window hidden; then there is no
      // cell to reopen.
      if (!cell.isValid() || !self->tree_->isVisible()) return;
      self->reopenCell_ = cell;
      self->reopenText_ = typed;
      self->tree_->setCurrentIndex(cell);
      self->tree_->edit(cell);
      // edit() has already called setEditorData by now. Clearing the index makes later edits of
      // this cell start from the model's text again.
      self->reopenCell_ = QPersistentModelIndex();
    });
    return;
  }
  // The local copy keeps the link alive through EndEdit, whose setData could lead to the editor
  // being closed and its entry erased.
  const std::shared_ptr<IVTEditLink> keep = it->second;
  keep->EndTreeEdit = nullptr;  // the tree is ending the edit itself
  keep->EndEdit();
}

void TVTEditDelegate::updateEditorGeometry(QWidget* Editor, const QStyleOptionViewItem& Option,
                                           const QModelIndex& Index) const {
  auto it = links_.find(Editor);
  if (it == links_.end()) {
    QStyledItemDelegate::updateEditorGeometry(Editor, Option, Index);
    return;
  }
  it->second->SetBounds(Option.rect);
}

// A link's control is not deleted here, as it belongs to the link or to the editor set; only Qt's
// line editors go to the base method.
void TVTEditDelegate::destroyEditor(QWidget* Editor, const QModelIndex& Index) const {
  auto it = links_.find(Editor);
  if (OnEditing) OnEditing(false);
  if (it == links_.end()) {
    lineEditors_.erase(Editor);
    QStyledItemDelegate::destroyEditor(Editor, Index);
    return;
  }
  const std::shared_ptr<IVTEditLink> keep = it->second;
  // The entry goes first, and EndTreeEdit is cleared so that CancelEdit does not ask the view to
  // close an editor it is already closing. If keep is the last reference, the link is destroyed on
  // return and its widget freed for the next edit.
  links_.erase(it);
  keep->EndTreeEdit = nullptr;
  keep->CancelEdit();
}

// Catches Enter before the base filter commits, so a refused text stays in the open editor. False
// lets the normal handling go on, also when OnRefusal returns an empty string.
bool TVTEditDelegate::RefusedText(QWidget* Editor, QEvent* Event) {
  const bool enter = Event->type() == QEvent::KeyPress && (static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Return ||
                                                           static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Enter);
  // The message took the focus: the editor stays. Any other way of leaving
  // commits the text, which setModelData refuses.
  if (Event->type() == QEvent::FocusOut && saying_) return true;
  if (!OnRefusal || !enter) return false;
  const auto cell = lineEditors_.find(Editor);
  auto* edit = qobject_cast<QLineEdit*>(Editor);
  if (cell == lineEditors_.end() || !cell->second.isValid() || edit == nullptr) return false;
  const std::string refusal = OnRefusal(cell->second, edit->text());
  if (refusal.empty()) return false;
  // Set around the message because opening it takes the focus from the editor; that FocusOut would
  // otherwise commit the text and bring a second refusal from setModelData.
  saying_ = true;
  UserInterface().MessageBox(refusal, "", mb::Ok | mb::IconWarning);
  saying_ = false;
  edit->setFocus(Qt::OtherFocusReason);
  return true;
}

bool TVTEditDelegate::eventFilter(QObject* Object, QEvent* Event) {
  auto it = links_.find(qobject_cast<QWidget*>(Object));
  if (it == links_.end()) {
    if (RefusedText(qobject_cast<QWidget*>(Object), Event)) return true;
    return QStyledItemDelegate::eventFilter(Object, Event);
  }
  // ProcessMessage may end the edit, and destroyEditor then erases the map entry. Without this
  // copy the link could be destroyed while its own method is still running.
  const std::shared_ptr<IVTEditLink> keep = it->second;
  // The base filter is skipped for links, so Qt's usual handling of Tab, Enter and focus loss does
  // not apply to them.
  return keep->ProcessMessage(Event);
}

// ---------------------------------------------------------------- column widths

QString SaveColumnWidths(const QTreeView* Tree) {
  std::vector<int> widths;
  for (int c = 0; c < Tree->header()->count(); ++c) widths.push_back(Tree->columnWidth(c));
  return QString::fromStdString(SaveColumnWidths(widths));
}

// The current widths go in as starting values, so an entry that the other overload leaves alone
// keeps its column as it is.
void RestoreColumnWidths(QTreeView* Tree, const QString& Text) {
  std::vector<int> widths;
  for (int c = 0; c < Tree->header()->count(); ++c) widths.push_back(Tree->columnWidth(c));
  RestoreColumnWidths(Text.toStdString(), widths);
  for (int c = 0; c < static_cast<int>(widths.size()); ++c) Tree->setColumnWidth(c, widths[static_cast<size_t>(c)]);
}
