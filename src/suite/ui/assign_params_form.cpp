/*
 * Shows a dialog that pairs the parameters of a new adapter with those of an old one and sets a
 * scale for each new parameter. Execute fills both lists and runs the dialog; drags, the buttons,
 * double clicks and the automatic matching then end in SetNodeBinding. While it is open, a binding
 * lives in column 0 of the new list's row, and OldParams holds the old parameters still on offer,
 * row for row with the right list. BindNode and UnbindNode move a parameter between the two.
 * Acceptance copies the rows into Binding, while scales go straight into Coefficients.
 */
#include "suite/ui/assign_params_form.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "app/app_context.h"
#include "app/ui/form_storage.h"
#include "common/column_widths.h"
#include "controller/ui/dialog_frame.h"
#include "controller/ui/held_edits.h"
#include "controller/user_interface.h"
#include "suite/ui/param_texts.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// What is dragged: "new:<node>" or "old:<entry>".
const QString kMime = QStringLiteral("application/x-tunedesk-parameter");
// The shift by one makes 0 mean "not bound", which is also what toInt() gives for a cell without a
// value.
constexpr int kBindingRole = Qt::UserRole;  // binding + 1 on column 0 of a new node

// Index is a row of the new list when FromNew is set, otherwise a row of the old list and so a
// position in OldParams.
struct TDragged {
  bool FromNew = false;
  int Index = -1;
};

// Reads what Encode wrote: "old:3" gives FromNew false and Index 3. A missing format, a part count
// other than two, a non-number or another prefix is refused. Out may already be changed when the
// result is false, so callers must look at the result first.
bool Decode(const QMimeData* Data, TDragged& Out) {
  if (Data == nullptr || !Data->hasFormat(kMime)) return false;
  const QString text = QString::fromUtf8(Data->data(kMime));
  const QStringList parts = text.split(':');
  if (parts.size() != 2) return false;
  bool ok = false;
  Out.Index = parts[1].toInt(&ok);
  Out.FromNew = parts[0] == QLatin1String("new");
  return ok && (Out.FromNew || parts[0] == QLatin1String("old"));
}

QMimeData* Encode(bool FromNew, int Index) {
  auto* data = new QMimeData;
  data->setData(kMime, (QString(FromNew ? "new:" : "old:") + QString::number(Index)).toUtf8());
  return data;
}

// Starts from the widths the tree has now and lets the saved text adjust them, so the default
// widths must be set before the call. The tree itself is not changed; the caller applies the
// result.
std::vector<int> ReadWidths(TFormStorage& Storage, const char* Key, const QTreeView& Tree) {
  std::vector<int> widths;
  for (int c = 0; c < Tree.model()->columnCount(); ++c) widths.push_back(Tree.columnWidth(c));
  RestoreColumnWidths(Storage.ReadString(Key), widths);
  return widths;
}

std::string Widths(const QTreeView& Tree) {
  std::vector<int> widths;
  for (int c = 0; c < Tree.model()->columnCount(); ++c) widths.push_back(Tree.columnWidth(c));
  return SaveColumnWidths(widths);
}

}  // namespace

// ---- The scale editor -------------------------------------------------------

QWidget* TScaleDelegate::createEditor(QWidget* Parent, const QStyleOptionViewItem&, const QModelIndex&) const {
  // The open editor is remembered in current_ so that EndEditing can finish it from outside the
  // view.
  auto* edit = new QLineEdit(Parent);
  edit->setFrame(false);
  current_ = edit;
  return edit;
}

void TScaleDelegate::setEditorData(QWidget* Editor, const QModelIndex& Index) const {
  if (auto* edit = qobject_cast<QLineEdit*>(Editor)) {
    // Filled from the number in kScaleRole, not from the cell's displayed text.
    edit->setText(ScaleText(Index.data(TAssignParamsForm::kScaleRole).toDouble()));
    edit->selectAll();
  }
}

void TScaleDelegate::setModelData(QWidget* Editor, QAbstractItemModel* Model, const QModelIndex& Index) const {
  auto* edit = qobject_cast<QLineEdit*>(Editor);
  if (edit == nullptr) return;
  const std::optional<double> scale = ParseScaleText(edit->text().toStdString());
  if (!scale) {
    // Replaced by a limit, the value would silently zero or blow up every
    // reading of the parameter: the scale stays as it was.
    UserInterface().MessageBox(std::string(kScaleOutOfRange), "Внимание", mb::Ok | mb::IconWarning);
    return;
  }
  // This write emits itemChanged, through which ScaleEdited stores the number in Coefficients and
  // repaints the row.
  Model->setData(Index, *scale, TAssignParamsForm::kScaleRole);
}

void TScaleDelegate::destroyEditor(QWidget* Editor, const QModelIndex& Index) const {
  // Compared first, so that the late removal of an earlier editor does not forget a newer one.
  if (current_ == Editor) current_ = nullptr;
  QStyledItemDelegate::destroyEditor(Editor, Index);
}

// Commits and closes an open scale editor, and does nothing when there is none. That makes
// repeated calls harmless: OKButtonClick calls it, and done calls it again.
void TScaleDelegate::EndEditing() {
  if (!current_) return;
  QWidget* editor = current_;
  // Cleared before the signals, because committing may open a message box, and a call arriving
  // meanwhile must not commit the same editor twice.
  current_ = nullptr;
  emit commitData(editor);
  emit closeEditor(editor, QAbstractItemDelegate::NoHint);
}

// ---- The models ---------------------------------------------------------------

TParamsModel::TParamsModel(TAssignParamsForm& Form, bool NewSide) : QStandardItemModel(&Form), form_(Form), new_(NewSide) {}

// Drag, drop and edit are stripped from the standard flags and granted again by place. The old
// list takes drops anywhere, even below its rows, and lets every row be dragged. In the new list
// only the scale is editable, and the old-parameter cell is a drag source when bound and a drop
// target when empty.
Qt::ItemFlags TParamsModel::flags(const QModelIndex& Index) const {
  Qt::ItemFlags f = QStandardItemModel::flags(Index) & ~(Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled | Qt::ItemIsEditable);
  if (!new_) return f | Qt::ItemIsDropEnabled | (Index.isValid() ? Qt::ItemIsDragEnabled : Qt::NoItemFlags);
  if (!Index.isValid()) return f;
  if (Index.column() == TAssignParamsForm::kScaleColumn) f |= Qt::ItemIsEditable;
  if (Index.column() == TAssignParamsForm::kOldColumn)
    f |= form_.GetNodeBinding(Index.row()) >= 0 ? Qt::ItemIsDragEnabled : Qt::ItemIsDropEnabled;
  return f;
}

QStringList TParamsModel::mimeTypes() const { return {kMime}; }

// Whole rows are selected, so Indexes holds several cells of one row. The new list looks among
// them for the old-parameter cell of a bound row; without one the result is null and no drag
// begins.
QMimeData* TParamsModel::mimeData(const QModelIndexList& Indexes) const {
  for (const QModelIndex& i : Indexes) {
    if (!i.isValid()) continue;
    if (!new_) return Encode(false, i.row());
    if (i.column() != TAssignParamsForm::kOldColumn || form_.GetNodeBinding(i.row()) < 0) continue;
    // The drop side takes the source row from DragNode; the number in the data only accompanies
    // it.
    form_.DragNode = i.row();
    return Encode(true, i.row());
  }
  return nullptr;
}

bool TParamsModel::canDropMimeData(const QMimeData* Data, Qt::DropAction, int, int, const QModelIndex& Parent) const {
  TDragged d;
  if (!Decode(Data, d)) return false;
  if (!new_) return true;
  // A drop must land on an empty old-parameter cell, so it can never overwrite a binding.
  if (!Parent.isValid() || Parent.column() != TAssignParamsForm::kOldColumn || form_.GetNodeBinding(Parent.row()) >= 0)
    return false;
  // A binding can be moved only while this form has a drag of its own in progress.
  return !d.FromNew || form_.DragNode >= 0;
}

// Handles three drops: a binding returned to the old list, a binding moved to another row, and an
// old parameter bound to a row. An old parameter dropped on its own list is accepted and changes
// nothing.
bool TParamsModel::dropMimeData(const QMimeData* Data, Qt::DropAction Action, int Row, int Column,
                                const QModelIndex& Parent) {
  if (!canDropMimeData(Data, Action, Row, Column, Parent)) return false;
  TDragged d;
  Decode(Data, d);
  if (!new_) {
    // A binding dragged back gives its old parameter back.
    if (d.FromNew && form_.DragNode >= 0) {
      const int node = form_.DragNode;
      // Reset before the change, so the finished drag cannot be used a second time.
      form_.DragNode = -1;
      form_.UnbindNode(node);
    }
    return true;
  }
  const int target = Parent.row();
  if (d.FromNew) {
    const int source = form_.DragNode;
    const int binding = form_.GetNodeBinding(source);
    form_.DragNode = -1;
    if (source == target || binding < 0) return false;
    // Moves the binding: with row 2 bound to 5 and dropped on row 4, row 4 gets 5 and row 2 gets
    // -1. OldParams stays as it is, since parameter 5 is bound before and after.
    form_.SetNodeBinding(target, binding);
    form_.SetNodeBinding(source, -1);
  } else {
    // BindNode takes the current row of the old list, so the dragged entry has to be made current
    // first.
    form_.FocusOldEntry(d.Index);
    form_.BindNode(target);
  }
  return true;
}

TParamTreeView::TParamTreeView(TAssignParamsForm& Form, QWidget* Parent) : QTreeView(Parent), form_(Form) {}

// Lets a drag start only from a bound old-parameter cell. The base call returns when the drag has
// ended, so DragNode, set in mimeData, is valid throughout the drop.
void TParamTreeView::startDrag(Qt::DropActions Actions) {
  const QModelIndex at = currentIndex();
  if (!at.isValid() || at.column() != TAssignParamsForm::kOldColumn || form_.GetNodeBinding(at.row()) < 0) return;
  QTreeView::startDrag(Actions);
  form_.DragNode = -1;  // the drag is over, dropped or not
}

// ---- The window -----------------------------------------------------------------

TAssignParamsForm::TAssignParamsForm(TAppContext& Context, QWidget* Owner) : QDialog(Owner) {
  AskCloseBoxOnly(*this, TFrameSize::Resizable);
  setObjectName(QStringLiteral("AssignParamsForm"));
  setWindowTitle(QStringLiteral("Связывание параметров"));

  NewModel = new TParamsModel(*this, true);
  NewModel->setColumnCount(4);
  NewModel->setHorizontalHeaderLabels({QStringLiteral("новый параметр"), QStringLiteral("коэф"),
                                       QStringLiteral("подробности"), QStringLiteral("старый параметр")});
  ParameterTreeView = new TParamTreeView(*this, this);
  ParameterTreeView->setObjectName(QStringLiteral("ParameterTreeView"));
  ParameterTreeView->setModel(NewModel);
  ParameterTreeView->setRootIsDecorated(false);
  ParameterTreeView->setSelectionBehavior(QAbstractItemView::SelectRows);
  // A double click is not among the edit triggers, because the handler connected below gives it a
  // meaning for each column.
  ParameterTreeView->setEditTriggers(QAbstractItemView::EditKeyPressed);
  ParameterTreeView->setDragDropMode(QAbstractItemView::DragDrop);
  // After a move Qt would remove the dragged rows from the source; here dropMimeData makes the
  // whole change itself.
  ParameterTreeView->setDefaultDropAction(Qt::CopyAction);
  ParameterTreeView->setDragEnabled(true);
  ParameterTreeView->setAcceptDrops(true);
  ParameterTreeView->setDropIndicatorShown(true);
  Editor = new TScaleDelegate(this);
  ParameterTreeView->setItemDelegateForColumn(kScaleColumn, Editor);
  ParameterTreeView->setColumnWidth(kNameColumn, 190);
  ParameterTreeView->setColumnWidth(kScaleColumn, 50);
  ParameterTreeView->setColumnWidth(kDetailsColumn, 170);
  ParameterTreeView->setContextMenuPolicy(Qt::CustomContextMenu);

  OldModel = new TParamsModel(*this, false);
  OldModel->setColumnCount(2);
  OldModel->setHorizontalHeaderLabels({QStringLiteral("параметр"), QStringLiteral("подробности")});
  oldParamsVST = new QTreeView(this);
  oldParamsVST->setObjectName(QStringLiteral("oldParamsVST"));
  oldParamsVST->setModel(OldModel);
  oldParamsVST->setRootIsDecorated(false);
  oldParamsVST->setSelectionBehavior(QAbstractItemView::SelectRows);
  oldParamsVST->setEditTriggers(QAbstractItemView::NoEditTriggers);
  oldParamsVST->setDragDropMode(QAbstractItemView::DragDrop);
  oldParamsVST->setDefaultDropAction(Qt::CopyAction);
  oldParamsVST->setColumnWidth(0, 150);

  AddButton = new QPushButton(QStringLiteral("<"), this);
  RemButton = new QPushButton(QStringLiteral(">"), this);
  AddButton->setFixedWidth(32);
  RemButton->setFixedWidth(32);
  RemButton->setEnabled(false);
  AutoButton = new QPushButton(QStringLiteral("Авто"), this);
  AutoButton->setToolTip(QStringLiteral("Связывание параметров по шаблону или совпадению имён"));
  OKButton = new QPushButton(QStringLiteral("OK"), this);
  OKButton->setDefault(true);
  CancelButton = new QPushButton(QStringLiteral("Отмена"), this);

  ParamsMenu = new QMenu(this);
  CopyCoefAction = ParamsMenu->addAction(QStringLiteral("Копировать коэффициент"));
  CopyAllCoefsAction = ParamsMenu->addAction(QStringLiteral("Копировать все коэффициенты"));
  connect(CopyCoefAction, &QAction::triggered, this, &TAssignParamsForm::CopyCoefficient);
  connect(CopyAllCoefsAction, &QAction::triggered, this, &TAssignParamsForm::CopyAllCoefficients);
  connect(ParameterTreeView, &QWidget::customContextMenuRequested, this, [this](const QPoint& At) {
    const int node = FocusedNode();
    CopyCoefAction->setEnabled(node >= 0 && GetNodeBinding(node) >= 0);
    // A list shorter than the old adapter means some parameter has left it for a row. With 5 old
    // parameters, 4 listed enable the command and 5 listed disable it.
    CopyAllCoefsAction->setEnabled(static_cast<int>(OldParams.size()) < ParameterCountOf(OldAdapter));
    ParamsMenu->popup(ParameterTreeView->viewport()->mapToGlobal(At));
  });

  connect(AddButton, &QPushButton::clicked, this, &TAssignParamsForm::AddButtonClick);
  connect(RemButton, &QPushButton::clicked, this, &TAssignParamsForm::RemButtonClick);
  connect(AutoButton, &QPushButton::clicked, this, &TAssignParamsForm::AutoButtonClick);
  connect(OKButton, &QPushButton::clicked, this, &TAssignParamsForm::OKButtonClick);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  connect(oldParamsVST, &QAbstractItemView::doubleClicked, this, &TAssignParamsForm::AddButtonClick);
  // setModel gives the view a new selection model, so this connection has to come after it.
  connect(ParameterTreeView->selectionModel(), &QItemSelectionModel::currentChanged, this,
          &TAssignParamsForm::UpdateRemButton);
  connect(ParameterTreeView, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& At) {
    if (At.column() == kScaleColumn) {
      // Started once the double click is over, so the click does not end it.
      const int node = At.row();
      QTimer::singleShot(0, this, [this, node] { EditScale(node); });
    } else if (At.column() == kOldColumn) {
      UnbindNode(At.row());
    }
  });
  connect(NewModel, &QStandardItemModel::itemChanged, this, &TAssignParamsForm::ScaleEdited);

  auto* buttons = new QVBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(AddButton);
  buttons->addWidget(RemButton);
  buttons->addStretch(1);
  auto* left = new QWidget(this);
  auto* leftLayout = new QHBoxLayout(left);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  leftLayout->addWidget(ParameterTreeView, 1);
  leftLayout->addLayout(buttons);
  Panel1 = new QWidget(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  auto* panelLayout = new QVBoxLayout(Panel1);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  panelLayout->addWidget(oldParamsVST);
  Splitter = new QSplitter(this);
  Splitter->addWidget(left);
  Splitter->addWidget(Panel1);
  Splitter->setStretchFactor(0, 1);
  Splitter->setChildrenCollapsible(false);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(AutoButton);
  bottom->addStretch(1);
  bottom->addWidget(OKButton);
  bottom->addWidget(CancelButton);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Splitter, 1);
  layout->addLayout(bottom);
  resize(1040, 520);

  storage_ = std::make_unique<TFormStorage>(this, Context.SettingsFile, "AssignParamsForm");
  storage_->RestoreFormPlacement();
  // Widths are restored after the default ones were set, because ReadWidths starts from the
  // current values. panelWidth_ keeps the panel's width for a showing in which the lists are
  // stacked.
  const long long panel = storage_->ReadInteger("Panel1.Width", 300);
  panelWidth_ = static_cast<int>(std::clamp(panel, 60LL, 4000LL));
  // The splitter has not been laid out yet, so the window's width less 24 serves as a lower bound.
  // A window 1040 wide gives 1016, which a panel of 300 divides into 716 and 300.
  const int total = std::max(Splitter->width(), width() - 24);
  Splitter->setSizes({std::max(100, total - static_cast<int>(panel)), static_cast<int>(std::max(60LL, panel))});
  const std::vector<int> w1 = ReadWidths(*storage_, "ColumnsWidth", *ParameterTreeView);
  for (size_t c = 0; c < w1.size(); ++c) ParameterTreeView->setColumnWidth(static_cast<int>(c), w1[c]);
  const std::vector<int> w2 = ReadWidths(*storage_, "ColumnsWidth2", *oldParamsVST);
  for (size_t c = 0; c < w2.size(); ++c) oldParamsVST->setColumnWidth(static_cast<int>(c), w2[c]);
  AskBeforeFieldsDrop(*this);
}

// The child widgets are destroyed later, by the base class, so their widths can still be read
// here.
TAssignParamsForm::~TAssignParamsForm() {
  storage_->SaveFormPlacement();
  // The panel's width beside the new list, also after a showing that had
  // to stack the lists.
  storage_->WriteInteger("Panel1.Width", Splitter->orientation() == Qt::Horizontal ? Panel1->width() : panelWidth_);
  storage_->WriteString("ColumnsWidth", Widths(*ParameterTreeView));
  storage_->WriteString("ColumnsWidth2", Widths(*oldParamsVST));
}

// Fills both lists, runs the dialog and returns its result. With Fresh the scales come from the
// new adapter and nothing is bound; otherwise the Coefficients and Binding of the previous run are
// shown again. Coefficients must have its size before any row is repainted.
int TAssignParamsForm::Execute(const TCustomAdapter& New, const TCustomAdapter& Old, bool Fresh) {
  NewAdapter = ParametersOf(New);
  OldAdapter = ParametersOf(Old);
  DragNode = -1;
  const int n = ParameterCountOf(NewAdapter);
  // Keeps ScaleEdited from treating the building of rows as edits.
  painting_ = true;
  NewModel->removeRows(0, NewModel->rowCount());
  for (int i = 0; i < n; ++i) {
    QList<QStandardItem*> row;
    for (int c = 0; c < 4; ++c) row.append(new QStandardItem);
    row[0]->setData(0, kBindingRole);
    NewModel->appendRow(row);
  }
  painting_ = false;
  // Existing values are kept for a run that is not Fresh; only added rows start at 1.0.
  Coefficients.resize(static_cast<size_t>(n), 1.0);
  // Every old parameter is listed first, in index order. UnbindNode relies on that order when it
  // puts one back.
  OldParams.clear();
  for (int i = 0; i < ParameterCountOf(OldAdapter); ++i)
    OldParams.emplace_back(OldAdapter->Parameters[static_cast<size_t>(i)].Name, i);
  if (Fresh) {
    TScaleTable scales;
    // Parameters that CopyScales does not set keep the neutral scale 1.0.
    scales.fill(1.0);
    CopyScales(New, scales);
    std::copy_n(scales.begin(), n, Coefficients.begin());
    Binding.fill(-1);
  } else {
    ShowBindings();
    // A parameter bound earlier is not offered again, so the warning on OK
    // speaks only of parameters that are really left over.
    for (int i = 0; i < n; ++i) {
      // An unbound row gives -1, which matches no entry, as indexes start at 0.
      const int a = GetNodeBinding(i);
      std::erase_if(OldParams, [a](const auto& e) { return e.second == a; });
    }
  }
  FillOldTree();
  for (int i = 0; i < n; ++i) RepaintNode(i);
  if (n > 0) ParameterTreeView->setCurrentIndex(NewModel->index(0, 0));
  UpdateRemButton();

  // The table is longer than the list, so the entries after the last row are set to -1: three rows
  // bound to 2, none and 0 give 2, -1, 0, -1 and so on.
  const int result = exec();
  if (result == QDialog::Accepted)
    for (int i = 0; i < kMaxAdapterParameters; ++i) Binding[static_cast<size_t>(i)] = i < n ? GetNodeBinding(i) : -1;
  return result;
}

// Returns the index of the old parameter or -1, also for a row that does not exist; callers may
// therefore pass FocusedNode() unchecked. A stored 4 means parameter 3.
int TAssignParamsForm::GetNodeBinding(int Node) const {
  if (Node < 0 || Node >= NewModel->rowCount()) return -1;
  return NewModel->item(Node, 0)->data(kBindingRole).toInt() - 1;
}

// Changes only the row. Taking the parameter out of OldParams or putting it back is up to the
// caller.
void TAssignParamsForm::SetNodeBinding(int Node, int Value) {
  if (Node < 0 || Node >= NewModel->rowCount()) return;
  NewModel->item(Node, 0)->setData(Value + 1, kBindingRole);
  RepaintNode(Node);
  if (Node == FocusedNode()) UpdateRemButton();
}

void TAssignParamsForm::ShowBindings() {
  for (int i = 0; i < NewModel->rowCount(); ++i) {
    const int a = Binding[static_cast<size_t>(i)];
    // An index that the present old adapter does not have is shown as not bound.
    SetNodeBinding(i, a >= 0 && a < ParameterCountOf(OldAdapter) ? a : -1);
  }
}

// Row r of the old list must match OldParams[r], as FocusOldEntry and BindNode use one number for
// both. Call this after each change to OldParams. The current row returns to the first, so a
// caller that needs another has to restore it.
void TAssignParamsForm::FillOldTree() {
  OldModel->removeRows(0, OldModel->rowCount());
  for (const auto& [name, index] : OldParams) {
    const TAdapterParameter& p = OldAdapter->Parameters[static_cast<size_t>(index)];
    auto* item = new QStandardItem(ParameterStateIcon(p.Selected != 0), Q(name) + ScaleSuffix(p.Scale));
    // The plain index, without the shift by one that the new list uses under the same role.
    item->setData(index, kBindingRole);
    OldModel->appendRow({item, new QStandardItem(ParameterDetails(p))});
  }
  if (OldModel->rowCount() > 0) oldParamsVST->setCurrentIndex(OldModel->index(0, 0));
}

void TAssignParamsForm::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  // Measured at every showing, since Execute refills the lists before it opens the window.
  ShowTextsWhole();
}

void TAssignParamsForm::ShowTextsWhole() {
  // Every parameter is listed now, and every column of both lists opens
  // whole in its list, so nothing is read by scrolling sideways: the new
  // list's name, scale and details take their texts, and its "старый
  // параметр" the widest old parameter with its scale (each one is bound
  // there or listed on the right, drawn alike); the old list takes its names
  // and details. Each list takes its columns, its frame and a scroll bar.
  const auto need = [](QTreeView* Tree, int Column) {
    // QTreeView narrows the access to sizeHintForColumn, hence the call through the base class.
    // The header's hint keeps the title readable when the texts are short or the list is empty.
    return std::max(static_cast<QAbstractItemView*>(Tree)->sizeHintForColumn(Column),
                    Tree->header()->sectionSizeHint(Column));
  };
  // Only widens, so a broader column chosen by the user stays.
  const auto grow = [](QTreeView* Tree, int Column, int Width) {
    if (Tree->columnWidth(Column) < Width) Tree->setColumnWidth(Column, Width);
  };
  for (int column : {static_cast<int>(kNameColumn), static_cast<int>(kScaleColumn), static_cast<int>(kDetailsColumn)})
    grow(ParameterTreeView, column, need(ParameterTreeView, column));
  grow(oldParamsVST, 0, need(oldParamsVST, 0));
  const int oldName = std::max(need(ParameterTreeView, kOldColumn), need(oldParamsVST, 0));
  const auto room = [](QTreeView* Tree, int Columns) {
    return Columns + 2 * Tree->frameWidth() + Tree->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, Tree);
  };
  // The last column of each list stretches: it needs its text, not its width.
  int columns = oldName;
  for (int c = 0; c < kOldColumn; ++c) columns += ParameterTreeView->columnWidth(c);
  // The difference of the two widths is the space the "<" and ">" buttons take beside the tree.
  const int leftNeed = room(ParameterTreeView, columns) + (Splitter->widget(0)->width() - ParameterTreeView->width());
  const int panelNeed = room(oldParamsVST, oldParamsVST->columnWidth(0) + need(oldParamsVST, 1));
  grow(ParameterTreeView, kOldColumn, oldName);

  const QScreen* screen = this->screen();
  // Without a screen a very large area is assumed, which in practice selects the side-by-side
  // layout.
  const QRect free = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1 << 16, 1 << 16);
  const QSize frame = frameGeometry().size() - size();
  const int chromeWidth = width() - Splitter->width();
  const int handle = Splitter->handleWidth();
  const bool wasBeside = Splitter->orientation() == Qt::Horizontal;
  if (leftNeed + handle + panelNeed + chromeWidth + frame.width() <= free.width()) {
    // Side by side: the window widens for both; the panel keeps the width
    // it had (the user's) as far as the new list keeps its own.
    Splitter->setOrientation(Qt::Horizontal);
    const int width = std::max(this->width(), leftNeed + handle + panelNeed + chromeWidth);
    const int space = width - chromeWidth - handle;
    // The window was made at least as wide as both needs, so the upper limit is never below the
    // lower. With space 1175, a left need of 700 and a panel need of 300, the panel may take 300
    // to 475, and a wish for 500 becomes 475.
    const int panel = std::clamp(wasBeside ? Splitter->sizes().value(1) : panelWidth_, panelNeed, space - leftNeed);
    resize(width, height());
    // Gives the splitter its new size at once; setSizes would otherwise divide the old one.
    layout()->activate();
    Splitter->setSizes({space - panel, panel});
  } else {
    // Side by side they would not fit on the screen: one above the other,
    // each as wide as the window, which is as wide as the wider needs.
    if (wasBeside) panelWidth_ = Splitter->sizes().value(1);
    Splitter->setOrientation(Qt::Vertical);
    const int width = std::min(std::max({this->width(), leftNeed + chromeWidth, panelNeed + chromeWidth}),
                               free.width() - frame.width());
    const int height = std::max(this->height(), std::min(kStackedHeight, free.height() - frame.height()));
    resize(width, height);
    layout()->activate();
    // Three fifths go to the new list: a height of 500 becomes 300 and 200.
    Splitter->setSizes({3 * Splitter->height() / 5, 2 * Splitter->height() / 5});
  }
  // Grown to the right and down, the frame stays on the screen.
  const QRect now = frameGeometry();
  // Example: a right edge at 1950 on a screen ending at 1919 moves the window 31 to the left, but
  // never past the screen's left edge. The same holds for the bottom and the top.
  const int dx = std::max(0, now.right() - free.right());
  const int dy = std::max(0, now.bottom() - free.bottom());
  if (dx > 0 || dy > 0) move(std::max(free.left(), x() - dx), std::max(free.top(), y() - dy));
}

// Rewrites all cells of a row from the adapters, Coefficients and the row's binding. The guard is
// needed because storing the scale emits itemChanged, and ScaleEdited would call this method
// again. It is cleared at the end, so code that holds painting_ itself must not call this in
// between.
void TAssignParamsForm::RepaintNode(int Node) {
  if (NewAdapter == nullptr || Node < 0 || Node >= NewModel->rowCount()) return;
  const TAdapterParameter& p = NewAdapter->Parameters[static_cast<size_t>(Node)];
  painting_ = true;
  NewModel->item(Node, kNameColumn)->setText(Q(p.Name));
  NewModel->item(Node, kNameColumn)->setIcon(ParameterStateIcon(p.Selected != 0));
  // A row without a coefficient is shown with the neutral scale.
  const double scale = static_cast<size_t>(Node) < Coefficients.size() ? Coefficients[static_cast<size_t>(Node)] : 1.0;
  NewModel->item(Node, kScaleColumn)->setData(scale, kScaleRole);
  NewModel->item(Node, kScaleColumn)->setText(ScaleText(scale));
  // The scale is shown whole: the column grows to it.
  const int margins = 4 * (ParameterTreeView->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
  if (ParameterTreeView->columnWidth(kScaleColumn) <
      ParameterTreeView->fontMetrics().horizontalAdvance(ScaleText(scale)) + margins)
    ParameterTreeView->resizeColumnToContents(kScaleColumn);
  NewModel->item(Node, kDetailsColumn)->setText(ParameterDetails(p));
  const int a = GetNodeBinding(Node);
  QStandardItem* old = NewModel->item(Node, kOldColumn);
  if (a >= 0 && OldAdapter != nullptr && a < ParameterCountOf(OldAdapter)) {
    const TAdapterParameter& o = OldAdapter->Parameters[static_cast<size_t>(a)];
    old->setText(Q(o.Name) + ScaleSuffix(o.Scale));
    old->setIcon(ParameterStateIcon(o.Selected != 0));
  } else {
    old->setText(QString());
    old->setIcon(QIcon());
  }
  painting_ = false;
}

// Runs for any changed cell, but only a scale changed outside a repaint counts. The editor has
// stored just the number, so the row is repainted to bring its text in line.
void TAssignParamsForm::ScaleEdited(QStandardItem* Item) {
  if (painting_ || Item == nullptr || Item->column() != kScaleColumn) return;
  const size_t node = static_cast<size_t>(Item->row());
  if (node >= Coefficients.size()) return;
  Coefficients[node] = Item->data(kScaleRole).toDouble();
  RepaintNode(Item->row());
}

int TAssignParamsForm::FocusedNode() const {
  const QModelIndex at = ParameterTreeView->currentIndex();
  return at.isValid() ? at.row() : -1;
}

void TAssignParamsForm::FocusOldEntry(int Entry) {
  if (Entry >= 0 && Entry < OldModel->rowCount()) oldParamsVST->setCurrentIndex(OldModel->index(Entry, 0));
}

// Binds the current row of the old list to the node. A binding the node already has would be
// replaced without going back to the list, so callers make sure it is empty: AddButtonClick
// unbinds first, drops on bound cells are refused, and the automatic matching skips bound rows.
void TAssignParamsForm::BindNode(int Node) {
  const QModelIndex at = oldParamsVST->currentIndex();
  if (Node < 0 || Node >= NewModel->rowCount() || !at.isValid()) return;
  const size_t entry = static_cast<size_t>(at.row());
  if (entry >= OldParams.size() || OldParams[entry].second < 0) return;
  SetNodeBinding(Node, OldParams[entry].second);
  // Erased only after its index was used above, since the entry is gone from here on.
  OldParams.erase(OldParams.begin() + static_cast<std::ptrdiff_t>(entry));
  FillOldTree();
  if (Node == FocusedNode()) RemButton->setEnabled(true);
}

// The reverse of BindNode: the row is emptied and the parameter is offered again. An unbound or
// nonexistent row changes nothing.
void TAssignParamsForm::UnbindNode(int Node) {
  const int a = GetNodeBinding(Node);
  if (a < 0) return;
  // After a template binding the old parameter may still be listed.
  const bool listed = std::any_of(OldParams.begin(), OldParams.end(), [a](const auto& e) { return e.second == a; });
  // The first entry with a greater index marks the place: 3 returned to 0, 2, 5 goes before the 5.
  const auto at = std::find_if(OldParams.begin(), OldParams.end(), [a](const auto& e) { return e.second > a; });
  if (!listed) OldParams.insert(at, {OldAdapter->Parameters[static_cast<size_t>(a)].Name, a});
  SetNodeBinding(Node, -1);
  FillOldTree();
  RemButton->setEnabled(false);
}

void TAssignParamsForm::AddButtonClick() {
  const int node = FocusedNode();
  if (node < 0 || !oldParamsVST->currentIndex().isValid()) return;
  // The focused old parameter is taken before the node's own one comes back.
  const int entry = oldParamsVST->currentIndex().row();
  // Remembered by parameter index, because unbinding may shift the rows and resets the current
  // one. If the node holds 1 and the list is 3, 4 with 4 chosen, the list becomes 1, 3, 4 and
  // parameter 4 is found again at row 2.
  const int wanted = entry < static_cast<int>(OldParams.size()) ? OldParams[static_cast<size_t>(entry)].second : -1;
  UnbindNode(node);
  for (size_t e = 0; e < OldParams.size(); ++e)
    if (OldParams[e].second == wanted) FocusOldEntry(static_cast<int>(e));
  BindNode(node);
}

void TAssignParamsForm::RemButtonClick() { UnbindNode(FocusedNode()); }

void TAssignParamsForm::UpdateRemButton() {
  const int node = FocusedNode();
  RemButton->setEnabled(node >= 0 && GetNodeBinding(node) >= 0);
}

// Tries a template first. If none applies, rows without a binding are matched by name, ignoring
// case, and existing bindings stay.
void TAssignParamsForm::AutoButtonClick() {
  if (NewAdapter == nullptr || OldAdapter == nullptr) return;
  TBindingTable table = Binding;
  // The rows may have changed since Binding was last written, so the template starts from what is
  // on the screen.
  for (int i = 0; i < NewModel->rowCount(); ++i) table[static_cast<size_t>(i)] = GetNodeBinding(i);
  if (TemplateBinding(*NewAdapter, *OldAdapter, table)) {
    Binding = table;
    ShowBindings();
    UpdateRemButton();
    return;
  }
  for (int i = 0; i < NewModel->rowCount(); ++i) {
    if (GetNodeBinding(i) >= 0) continue;
    const QString name = Q(NewAdapter->Parameters[static_cast<size_t>(i)].Name);
    for (size_t e = 0; e < OldParams.size(); ++e) {
      // The first match wins and leaves the list, so each old parameter is used once: of two new
      // "T1" rows and one old "t1", the upper row gets it.
      if (Q(OldParams[e].first).compare(name, Qt::CaseInsensitive) != 0) continue;
      FocusOldEntry(static_cast<int>(e));
      BindNode(i);
      // BindNode has erased from OldParams, the list being walked, so the inner loop must stop
      // here.
      break;
    }
  }
  UpdateRemButton();
}

void TAssignParamsForm::CopyCoefficient() {
  const int node = FocusedNode();
  const int a = GetNodeBinding(node);
  // Also covers the case of no focused row, for which the binding is -1.
  if (a < 0 || static_cast<size_t>(node) >= Coefficients.size()) return;
  Coefficients[static_cast<size_t>(node)] = OldAdapter->Parameters[static_cast<size_t>(a)].Scale;
  RepaintNode(node);
}

void TAssignParamsForm::CopyAllCoefficients() {
  for (int i = 0; i < NewModel->rowCount() && static_cast<size_t>(i) < Coefficients.size(); ++i) {
    const int a = GetNodeBinding(i);
    // Rows that are not bound keep their own scale.
    if (a < 0) continue;
    Coefficients[static_cast<size_t>(i)] = OldAdapter->Parameters[static_cast<size_t>(a)].Scale;
    RepaintNode(i);
  }
}

void TAssignParamsForm::EditScale(int Node) {
  if (Node < 0 || Node >= NewModel->rowCount()) return;
  const QModelIndex at = NewModel->index(Node, kScaleColumn);
  ParameterTreeView->setCurrentIndex(at);
  // Opens the editor by call, so the restricted edit triggers do not apply.
  ParameterTreeView->edit(at);
}

void TAssignParamsForm::OKButtonClick() {
  // A scale still being typed is committed before the question appears.
  Editor->EndEditing();
  if (OldParams.empty()) {
    accept();
    return;
  }
  const int answer = UserInterface().MessageBox("Непривязанные параметры будут удалены вместе с данными", "Внимание",
                                                mb::OkCancel | mb::IconWarning);
  // Declining the loss closes the dialog as rejected; it does not return to the lists.
  done(answer == mb::IdOk ? QDialog::Accepted : QDialog::Rejected);
}

// accept() and reject() both pass through here, so an open scale editor is finished before the
// dialog hides, whichever way it closes.
void TAssignParamsForm::done(int Result) {
  Editor->EndEditing();
  QDialog::done(Result);
}
