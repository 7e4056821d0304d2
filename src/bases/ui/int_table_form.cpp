/*
 * Edits the moments at which one archive base is polled, working on its own copy of the image.
 * Init takes the copy and fixes the base and its period unit, which decide the column header and
 * the edit mask. The edit handlers change the copy first, through the poll table functions, and
 * then show the result from it, so the grid is only a view. Init must run before the dialog is
 * used, since the copy does not exist until then and the handlers use it without asking. Accepting
 * sorts the times in the copy.
 */
#include "bases/ui/int_table_form.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/database_description.h"
#include "bases/poll_table.h"
#include "controller/ui/dialog_frame.h"
#include "controller/ui/held_edits.h"
#include "controller/user_interface.h"
#include "editions/okv33042_lk_eprom.h"

namespace {

constexpr int kMomentColumn = 1;

// The moment column is typed through the unit's edit mask; what is typed goes
// to the form, which stores it (or its correction) and shows the result.
class TMomentDelegate : public QStyledItemDelegate {
 public:
  // The form is the Qt parent, so the delegate lives until the form is destroyed or Init replaces
  // it.
  TMomentDelegate(TIntTableForm* form, QString mask) : QStyledItemDelegate(form), form_(form), mask_(std::move(mask)) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
    auto* editor = new QLineEdit(parent);
    editor->setInputMask(mask_);
    return editor;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    auto* line = static_cast<QLineEdit*>(editor);
    const QString text = index.data().toString();
    // A text with a leading dash is not carried into the editor, which then opens with the bare
    // mask.
    line->setText(text.startsWith(QLatin1Char('-')) ? QString() : text);
    // setText leaves the cursor at the end; typing through the mask has to begin at its first
    // position.
    line->setCursorPosition(0);
  }
  // The model is left alone here: the form stores the text in the image copy and writes the cell
  // from what was stored, which may differ from what was typed.
  void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
    form_->DrawGridSetEditText(index.row(), static_cast<QLineEdit*>(editor)->text());
  }

 private:
  TIntTableForm* form_;
  QString mask_;
};

}  // namespace

TIntTableForm::TIntTableForm(QWidget* parent) : QDialog(parent) {
  AskCloseBoxOnly(*this, TFrameSize::Resizable);
  setObjectName("IntTableForm");
  setWindowTitle("Таблица опроса адаптеров");

  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel("Архив №"));
  ArchNumberLabel = new QLabel;
  top->addWidget(ArchNumberLabel);
  top->addSpacing(16);
  top->addWidget(new QLabel("Период:"));
  BasePeriodLabel = new QLabel;
  top->addWidget(BasePeriodLabel);
  top->addStretch();

  TableTypeRG = new QGroupBox("Таблица");
  TableTypeRG->setToolTip("Для версий ПО регистратора до ХХ.16R таблица общая, для более новых - раздельная");
  CommonTableRB = new QRadioButton("общая (до 16R)");
  SeparateTableRB = new QRadioButton("раздельная");
  auto* kinds = new QVBoxLayout(TableTypeRG);
  kinds->addWidget(CommonTableRB);
  kinds->addWidget(SeparateTableRB);
  // The clicked signal comes from the user and not from setChecked, so Init can select the button
  // matching the image without converting the table.
  connect(CommonTableRB, &QRadioButton::clicked, this, [this] { TableTypeRGClick(false); });
  connect(SeparateTableRB, &QRadioButton::clicked, this, [this] { TableTypeRGClick(true); });

  DrawGrid = new QTableWidget(0, 2);
  DrawGrid->setObjectName("DrawGrid");
  DrawGrid->setAccessibleName(QStringLiteral("Таблица опроса"));
  DrawGrid->verticalHeader()->hide();
  DrawGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  DrawGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
  DrawGrid->horizontalHeader()->setStretchLastSection(true);
  const QFontMetrics metrics(DrawGrid->font());
  DrawGrid->setColumnWidth(0, metrics.horizontalAdvance("0000") + 12);
  DrawGrid->setMinimumWidth(metrics.horizontalAdvance("0000месяц.день00") + 40);

  AddButton = new QPushButton("Добавить");
  DeleteButton = new QPushButton("Удалить");
  ClearButton = new QPushButton("Очистить");
  OKButton = new QPushButton("Подтвердить");
  CancelButton = new QPushButton("Отменить");
  OKButton->setDefault(true);
  connect(AddButton, &QPushButton::clicked, this, &TIntTableForm::AddButtonClick);
  connect(DeleteButton, &QPushButton::clicked, this, &TIntTableForm::DeleteButtonClick);
  connect(ClearButton, &QPushButton::clicked, this, &TIntTableForm::ClearButtonClick);
  connect(OKButton, &QPushButton::clicked, this, &TIntTableForm::OKButtonClick);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

  auto* side = new QVBoxLayout;
  side->addWidget(TableTypeRG);
  side->addWidget(AddButton);
  side->addWidget(DeleteButton);
  side->addWidget(ClearButton);
  side->addStretch();
  side->addWidget(OKButton);
  side->addWidget(CancelButton);

  auto* body = new QHBoxLayout;
  body->addWidget(DrawGrid, 1);
  body->addLayout(side);
  auto* root = new QVBoxLayout(this);
  root->addLayout(top);
  root->addLayout(body, 1);
  resize(360, 420);
  AskBeforeFieldsDrop(*this);
}

TIntTableForm::~TIntTableForm() = default;

void TIntTableForm::Init(const TOkv33042LKEprom& Image, int B) {
  if (!eprom_) eprom_ = std::make_unique<TOkv33042LKEprom>();
  eprom_->Assign(Image);
  // An index out of range is pulled to the nearest base: -1 gives 0, kLKBaseCount gives
  // kLKBaseCount - 1.
  base_ = std::clamp(B, 0, kLKBaseCount - 1);
  unit_ = eprom_->Bases[static_cast<size_t>(base_)].PeriodUnit;
  BasePeriodLabel->setText(QString::fromStdString(PeriodName(unit_)));
  ArchNumberLabel->setText(QString::number(base_ + 1));
  // Set without running the click handler.
  (eprom_->PerBasePollTimes ? SeparateTableRB : CommonTableRB)->setChecked(true);
  // Moments can be added only while each base has its own table.
  AddButton->setVisible(eprom_->PerBasePollTimes);
  const TMomentLimits& limits = MomentLimits(unit_);
  DrawGrid->setHorizontalHeaderLabels({"№", QString::fromUtf8(limits.Header)});
  // The view does not own its column delegates, so a repeated Init has to delete the previous one,
  // after the new one has taken its place. On the first call there is none and the delete does
  // nothing.
  QAbstractItemDelegate* old = DrawGrid->itemDelegateForColumn(kMomentColumn);
  DrawGrid->setItemDelegateForColumn(kMomentColumn, new TMomentDelegate(this, QString::fromLatin1(limits.Mask)));
  delete old;
  FillGrid();
}

// Rebuilds every row from the copy. PollTableEntry turns a grid row of this base into an index in
// PollTimes, so row numbers must not be used on PollTimes directly. setItem deletes the item it
// replaces.
void TIntTableForm::FillGrid() {
  const int rows = PollTableRowCount(*eprom_, base_);
  DrawGrid->setRowCount(rows);
  for (int r = 0; r < rows; ++r) {
    auto* number = new QTableWidgetItem(QString::number(r + 1));
    // Without the selectable and editable flags the number cell cannot be typed into.
    number->setFlags(Qt::ItemIsEnabled);
    DrawGrid->setItem(r, 0, number);
    const int k = PollTableEntry(*eprom_, base_, r);
    auto* moment = new QTableWidgetItem(QString::fromStdString(FormatMoment(eprom_->PollTimes[static_cast<size_t>(k)], unit_)));
    moment->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    DrawGrid->setItem(r, kMomentColumn, moment);
  }
  DeleteButton->setEnabled(rows > 0);
  // Keeps the current cell in the moment column, where editing works. A grid without a current
  // cell reports row -1, which becomes 0; a current cell at row 3, column 0 moves to row 3, column
  // 1.
  if (rows > 0 && DrawGrid->currentColumn() != kMomentColumn)
    DrawGrid->setCurrentCell(std::max(DrawGrid->currentRow(), 0), kMomentColumn);
}

// Reached from the delegate when an edit is committed. Whatever the result, the cell is rewritten
// from the stored entry; a corrected entry is also reported first. The entry is looked up after
// storing, and a row without one is left as it is.
void TIntTableForm::DrawGridSetEditText(int Row, const QString& Text) {
  const TMomentEntry result = SetPollMomentText(*eprom_, base_, unit_, Row, Text.toStdString());
  if (result == TMomentEntry::Corrected) UserInterface().MessageBox("Неверные параметры", "Ошибка", mb::Ok | mb::IconError);
  const int k = PollTableEntry(*eprom_, base_, Row);
  if (QTableWidgetItem* item = DrawGrid->item(Row, kMomentColumn); item != nullptr && k >= 0)
    item->setText(QString::fromStdString(FormatMoment(eprom_->PollTimes[static_cast<size_t>(k)], unit_)));
}

void TIntTableForm::AddButtonClick() {
  // A refused addition leaves the grid untouched and only beeps.
  if (!AddPollMoment(*eprom_, base_)) {
    QApplication::beep();
    return;
  }
  FillGrid();
  const int row = DrawGrid->rowCount() - 1;
  DrawGrid->setCurrentCell(row, kMomentColumn);
  // Focus goes from the button back to the grid, so the next key pressed opens the editor on the
  // last row.
  DrawGrid->setFocus();
  DeleteButton->setEnabled(true);
}

void TIntTableForm::DeleteButtonClick() {
  const int row = DrawGrid->currentRow();
  if (DrawGrid->rowCount() == 0 || row < 0) return;
  // With the common table, deletion also requires the current cell to be in the moment column.
  if (!eprom_->PerBasePollTimes && DrawGrid->currentColumn() != kMomentColumn) return;
  DeletePollMoment(*eprom_, base_, row);
  FillGrid();
  // The selection stays at the same index or falls back to the last row: if deleting index 4
  // leaves four rows, min(4, 3) selects 3.
  if (DrawGrid->rowCount() > 0) DrawGrid->setCurrentCell(std::min(row, DrawGrid->rowCount() - 1), kMomentColumn);
}

void TIntTableForm::ClearButtonClick() {
  ClearPollTable(*eprom_, base_);
  FillGrid();
}

// The form itself sorts only here, before accept, so the caller finds the times in order once the
// dialog has closed.
void TIntTableForm::OKButtonClick() {
  eprom_->SortPollTimes();
  accept();
}

void TIntTableForm::TableTypeRGClick(bool Separate) {
  // Clicking the button that is already checked emits clicked too; the table must not be converted
  // again then.
  if (Separate == eprom_->PerBasePollTimes) return;
  SetPollTableKind(*eprom_, base_, Separate);
  AddButton->setVisible(Separate);
  FillGrid();
}
