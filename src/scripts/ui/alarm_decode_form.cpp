/*
 * Presents the alarm codes as a two-level tree and edits them in the form's own copy of the
 * records. The model stores no records itself: data reads form_->records_ and setData writes
 * there, through AlarmCellText and SetAlarmCell. A row's place in the tree is packed into the
 * index's internalId, 0 for a code and the code plus 1 for a variant. SetRecords replaces the
 * copy, resets the model and then sets the expansion. The confirm button just accepts the dialog,
 * so the owner has to fetch the result with Records().
 */
#include "scripts/ui/alarm_decode_form.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QPushButton>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>

#include "controller/ui/dialog_frame.h"
#include "controller/ui/held_edits.h"
#include "scripts/frame_cells.h"
#include "scripts/ui/frames_view.h"

namespace {
// ColumnCaption indexes this array by column number, so its order has to follow alarm_cell.
const char* const kHeaders[alarm_cell::kColumns] = {"Код", "С", "О", "Текст", "Формат"};
}  // namespace

TAlarmDecodeModel::TAlarmDecodeModel(TAlarmDecodeForm* Form) : QAbstractItemModel(Form), form_(Form) {}

QModelIndex TAlarmDecodeModel::index(int Row, int Column, const QModelIndex& Parent) const {
  if (Row < 0 || Column < 0 || Column >= alarm_cell::kColumns || Row >= rowCount(Parent)) return {};
  if (!Parent.isValid()) return createIndex(Row, Column, quintptr{0});
  // A variant carries its code plus 1, which keeps 0 free to mark code rows: variant 2 of code 65
  // gets row 2 and internalId 66, and parent() turns 66 back into row 65.
  return createIndex(Row, Column, static_cast<quintptr>(Parent.row() + 1));
}

QModelIndex TAlarmDecodeModel::parent(const QModelIndex& Child) const {
  if (!Child.isValid() || Child.internalId() == 0) return {};
  return createIndex(static_cast<int>(Child.internalId()) - 1, 0, quintptr{0});
}

int TAlarmDecodeModel::rowCount(const QModelIndex& Parent) const {
  if (!Parent.isValid()) return 256;
  // Children hang on column 0 of a code row, as Qt's tree views expect; a variant reports 0, which
  // ends the tree at its second level.
  return Parent.internalId() == 0 && Parent.column() == 0 ? 4 : 0;
}

int TAlarmDecodeModel::columnCount(const QModelIndex&) const { return alarm_cell::kColumns; }

bool TAlarmDecodeModel::hasChildren(const QModelIndex& Parent) const { return rowCount(Parent) > 0; }

QVariant TAlarmDecodeModel::data(const QModelIndex& Index, int Role) const {
  if (!Index.isValid()) return {};
  const int column = Index.column();
  if (Index.internalId() == 0) {
    if ((Role == Qt::DisplayRole || Role == Qt::EditRole) && column == alarm_cell::Code) return Index.row();
    return {};
  }
  const int code = static_cast<int>(Index.internalId()) - 1;
  const int variant = Index.row();
  if (code < 0 || code > 255) return {};
  if (Role == Qt::DecorationRole && (column == alarm_cell::C || column == alarm_cell::O)) {
    // The variant number is itself the two event bits, 1 for С and 2 for О, so variant 3 shows
    // both icons and variant 0 neither.
    const int bit = column == alarm_cell::C ? 1 : 2;
    if (variant & bit) return QApplication::style()->standardIcon(QStyle::SP_DialogApplyButton);
    return {};
  }
  if (Role != Qt::DisplayRole && Role != Qt::EditRole) return {};
  return QString::fromStdString(AlarmCellText(form_->records_[static_cast<size_t>(code)], variant, column));
}

bool TAlarmDecodeModel::setData(const QModelIndex& Index, const QVariant& Value, int Role) {
  if (Role != Qt::EditRole || !Index.isValid() || Index.internalId() == 0) return false;
  const int code = static_cast<int>(Index.internalId()) - 1;
  if (code < 0 || code > 255) return false;
  TAlarmDecodeRecord& record = form_->records_[static_cast<size_t>(code)];
  const std::string text = Value.toString().toStdString();
  if (text == AlarmCellText(record, Index.row(), Index.column())) return true;  // unchanged: nothing written
  if (SetAlarmCell(record, Index.row(), Index.column(), text) == TCellEntry::Refused) {
    QApplication::beep();
    return false;
  }
  emit dataChanged(Index, Index);
  return true;
}

Qt::ItemFlags TAlarmDecodeModel::flags(const QModelIndex& Index) const {
  if (!Index.isValid()) return {};
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  // С and О stay read-only because data() derives them from the variant's row number.
  if (Index.internalId() != 0 && (Index.column() == alarm_cell::Text || Index.column() == alarm_cell::Format))
    f |= Qt::ItemIsEditable;
  return f;
}

QVariant TAlarmDecodeModel::headerData(int Section, Qt::Orientation Orientation, int Role) const {
  return ColumnCaption(kHeaders, alarm_cell::kColumns, Section, Orientation, Role);
}

void TAlarmDecodeModel::Rebuild() {
  beginResetModel();
  endResetModel();
}

TAlarmDecodeForm::TAlarmDecodeForm(QWidget* Parent)
    : QDialog(Parent), tree_(new QTreeView(this)), model_(new TAlarmDecodeModel(this)),
      confirm_(new QPushButton(QStringLiteral("Подтвердить"), this)) {
  AskCloseBoxOnly(*this, TFrameSize::Resizable);
  setWindowTitle(QStringLiteral("Коды событий"));
  tree_->setAccessibleName(QStringLiteral("Коды событий"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tree_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(confirm_);
  layout->addLayout(buttons);
  tree_->setModel(model_);
  tree_->setAllColumnsShowFocus(true);
  tree_->setSelectionBehavior(QAbstractItemView::SelectRows);
  tree_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                         QAbstractItemView::SelectedClicked);
  // Set after setModel: without a model the header has no sections and would ignore the widths.
  const int widths[alarm_cell::kColumns] = {70, 28, 28, 360, 60};
  for (int c = 0; c < alarm_cell::kColumns; ++c) tree_->setColumnWidth(c, widths[c]);
  connect(confirm_, &QPushButton::clicked, this, &QDialog::accept);
  resize(620, 480);
  AskBeforeFieldsDrop(*this);
}

void TAlarmDecodeForm::SetRecords(const TAlarmDecodeRecords& Records) {
  records_ = Records;
  // The reset drops the view's expansion state, so the codes have to be expanded after it.
  model_->Rebuild();
  for (int code = 0; code < 256; ++code)
    tree_->setExpanded(model_->index(code, 0), records_[static_cast<size_t>(code)].Used);
}
