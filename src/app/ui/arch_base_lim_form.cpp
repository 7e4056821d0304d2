/*
 * Lets the user tick which adapters get a record limit in which base, then sends that limit. The
 * model stores no ticks of its own: it draws what the form's Limits holds, so a click changes
 * Limits first and then tells the model what to repaint. Execute checks the controller, fills
 * Limits from the image, resets the model, shows the window and, once accepted, passes Limits and
 * the fields to ApplyArchBaseLimits.
 */
#include "app/ui/arch_base_lim_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeView>
#include <QVBoxLayout>

#include "adapters/adapter_registry.h"
#include "adapters/custom_adapter.h"
#include "app/app_context.h"
#include "app/config_write.h"
#include "app/ui/adapter_images.h"
#include "app/ui/spin_edit.h"
#include "app/ui/view_columns.h"
#include "controller/ui/dialog_frame.h"
#include "controller/ui/held_edits.h"
#include "editions/okv33042_lkx.h"

namespace {

// The tick of a selected cell.
QIcon CheckMark() {
  // Drawn at 12 by 12 to match the icon size the form sets on the grid, which fits a base column
  // 16 pixels wide.
  QPixmap pixmap(12, 12);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(0, 0x80, 0), 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  const QPointF points[] = {{2.0, 6.5}, {5.0, 9.5}, {10.0, 2.5}};
  painter.drawPolyline(points, 3);
  return QIcon(pixmap);
}

}  // namespace

// ---------------------------------------------------------------- the model

TArchBaseLimModel::TArchBaseLimModel(TArchBaseLimits& Limits, QObject* parent)
    : QAbstractTableModel(parent), limits_(Limits), check_(CheckMark()) {}

// A full reset, because another image can bring another number of rows. The image is borrowed, not
// owned: data() reads captions through this pointer, so it must stay valid while the grid is
// shown, until the next Reload.
void TArchBaseLimModel::Reload(const TOkv33042LKEprom* Eprom) {
  beginResetModel();
  eprom_ = Eprom;
  endResetModel();
}

// Turns a grid row into an adapter number counted from 0, or -1 for a row outside the list. Rows
// and adapters differ, since the grid lists just the adapters in limits_.Rows(): if that holds 0,
// 3, 7, row 1 is adapter 3, shown as number 4.
int TArchBaseLimModel::AdapterAt(int Row) const {
  const auto& rows = limits_.Rows();
  return Row >= 0 && Row < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(Row)] : -1;
}

void TArchBaseLimModel::RowChanged(int Row) { emit dataChanged(index(Row, 0), index(Row, columnCount() - 1)); }

void TArchBaseLimModel::AllChanged() {
  // With no rows the last index would be row -1, which is not valid, so an empty grid reports just
  // its header.
  if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
  emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

// A valid parent is a cell, and cells have no children. The tree view asks this for its items too,
// so returning the full count there would nest the table inside itself.
int TArchBaseLimModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(limits_.Rows().size());
}

int TArchBaseLimModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kFirstBaseColumn + TArchBaseLimits::kBases;
}

QVariant TArchBaseLimModel::data(const QModelIndex& index, int role) const {
  const int a = AdapterAt(index.row());
  if (!index.isValid() || a < 0) return {};
  const int column = index.column();
  if (column == kAdapterColumn) {
    // Without an image, or without an adapter under that number, the cell stays blank, with no
    // caption and no picture.
    const TCustomAdapter* adapter = eprom_ != nullptr ? eprom_->GetAdapter(a) : nullptr;
    if (role == Qt::DisplayRole) return adapter != nullptr ? QString::fromStdString(adapter->Caption()) : QString();
    if (role == Qt::DecorationRole && adapter != nullptr)
      return AdapterImage(AdapterTypeImageIndex(adapter->TypeCode()));
    return {};
  }
  if (column == kNumberColumn) return role == Qt::DisplayRole ? QVariant(a + 1) : QVariant();
  // Bases count from 0 here while the header shows them from 1: column 2 is base 0 under the
  // heading 1, column 9 is base 7 under the heading 8.
  const int b = column - kFirstBaseColumn;
  if (role == Qt::DecorationRole) return limits_.Selected(a, b) ? QVariant(check_) : QVariant();
  if (role == Qt::BackgroundRole) {
    // Only the cells that can take a tick keep the grid's own colour.
    const bool open = limits_.IsArchiveColumn(b) && limits_.Member(a, b) && a <= TArchBaseLimits::kLastClickableAdapter;
    return open ? QVariant() : QVariant(QApplication::palette().color(QPalette::Button));
  }
  return {};
}

QVariant TArchBaseLimModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) return {};
  if (role == Qt::DisplayRole) {
    if (section == kAdapterColumn) return QStringLiteral("Адаптер");
    if (section == kNumberColumn) return QStringLiteral("№");
    return QString::number(section - kFirstBaseColumn + 1);
  }
  if (role == Qt::TextAlignmentRole && section >= kFirstBaseColumn) return int(Qt::AlignCenter);
  // Greys the numbers of the columns that are not archive bases, the same test that decides where
  // the pointer becomes a hand.
  if (role == Qt::ForegroundRole && section >= kFirstBaseColumn && !limits_.IsArchiveColumn(section - kFirstBaseColumn))
    return QApplication::palette().color(QPalette::Disabled, QPalette::ButtonText);
  return {};
}

// Cells that cannot take a tick stay enabled too; they differ by background alone. The click is
// sorted out by ToggleCell, not by these flags.
Qt::ItemFlags TArchBaseLimModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// ----------------------------------------------------------------- the form

TArchBaseLimForm::TArchBaseLimForm(TAppContext& Context, QWidget* parent)
    : QDialog(parent, kFixedDialogFlags),
      context_(Context) {
  AskCloseBoxOnly(*this, TFrameSize::Resizable);
  setWindowTitle(QStringLiteral("Ограничение архивных баз"));

  auto* top = new QHBoxLayout;
  auto* recordsLabel = new QLabel(QStringLiteral("количество записей"), this);
  top->addWidget(recordsLabel);
  RecordsSE = new TSpinEdit(this);
  recordsLabel->setBuddy(RecordsSE);
  // The controller takes the count in two bytes.
  RecordsSE->setRange(0, 65535);
  RecordsSE->setValue(10);
  top->addWidget(RecordsSE);
  top->addStretch();

  TehnoModeCB = new QCheckBox(QStringLiteral("перевести в технологический режим и обратно"), this);
  InitBaseReadCB = new QCheckBox(QStringLiteral("инициировать чтение баз"), this);

  // The model keeps a reference to Limits, so Execute must refill or assign that object in place
  // for the grid to see the new ticks.
  Model = new TArchBaseLimModel(Limits, this);
  AdapterTreeView = new QTreeView(this);
  AdapterTreeView->setAccessibleName(QStringLiteral("Архивные базы"));
  AdapterTreeView->setModel(Model);
  AdapterTreeView->setRootIsDecorated(false);
  AdapterTreeView->setUniformRowHeights(true);
  AdapterTreeView->setItemsExpandable(false);
  AdapterTreeView->setSelectionMode(QAbstractItemView::NoSelection);
  AdapterTreeView->setIconSize(QSize(12, 12));
  QHeaderView* header = AdapterTreeView->header();
  header->setStretchLastSection(false);
  header->setSectionsMovable(false);
  header->setSectionsClickable(true);
  // Set before the column widths: a style's own minimum may be above 16 pixels, and the header
  // would then widen the base columns to it.
  header->setMinimumSectionSize(16);
  // This call sets the mode of all sections at once, so the adapter column's own mode has to
  // follow it. Both need the model already attached, since without it the header has no sections.
  header->setSectionResizeMode(QHeaderView::Fixed);
  header->setSectionResizeMode(TArchBaseLimModel::kAdapterColumn, QHeaderView::Interactive);
  header->setDefaultAlignment(Qt::AlignCenter);
  AdapterTreeView->setColumnWidth(TArchBaseLimModel::kAdapterColumn, 210);
  AdapterTreeView->setColumnWidth(TArchBaseLimModel::kNumberColumn, 30);
  for (int b = 0; b < TArchBaseLimits::kBases; ++b)
    AdapterTreeView->setColumnWidth(TArchBaseLimModel::kFirstBaseColumn + b, 16);
  header->setMouseTracking(true);
  header->viewport()->setMouseTracking(true);
  // Mouse events over the headers reach the header's viewport, not the header itself, so the
  // filter and the tracking have to be set there.
  header->viewport()->installEventFilter(this);
  connect(AdapterTreeView, &QTreeView::clicked, this, &TArchBaseLimForm::AdapterTreeViewClick);
  connect(header, &QHeaderView::sectionClicked, this, &TArchBaseLimForm::AdapterTreeViewHeaderClick);

  OKButton = new QPushButton(QStringLiteral("Подтвердить"), this);
  OKButton->setDefault(true);
  CancelButton = new QPushButton(QStringLiteral("Отмена"), this);
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OKButton);
  buttons->addWidget(CancelButton);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(TehnoModeCB);
  layout->addWidget(InitBaseReadCB);
  layout->addWidget(AdapterTreeView, 1);
  layout->addLayout(buttons);

  // The grid shows its columns whole and a good number of rows.
  const int gridWidth = 210 + 30 + 16 * TArchBaseLimits::kBases + AdapterTreeView->frameWidth() * 2 +
                        AdapterTreeView->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  // With 8 bases the columns take 210 + 30 + 16 * 8 = 368 pixels; the frame and a vertical scroll
  // bar come on top, so that a long list does not cover the last base.
  AdapterTreeView->setMinimumWidth(gridWidth);
  resize(gridWidth + layout->contentsMargins().left() + layout->contentsMargins().right(), 420);
  AskBeforeFieldsDrop(*this);
}

// Only the ticks and rows are refilled on each run. The record count and the two check boxes keep
// what the user last left in them, even after a cancelled run.
int TArchBaseLimForm::Execute() {
  // A controller the limits would be refused for is refused before the window fills.
  if (!PassControllerGate(context_, kLimitsRefused)) return -1;
  TOkv33042LKX* device = context_.CurrentDevice();
  const TOkv33042LKEprom* eprom = device != nullptr ? device->Eprom() : nullptr;
  if (eprom != nullptr)
    Limits.Fill(*eprom);
  else
    Limits = TArchBaseLimits();
  // Has to come after Limits is filled: the reset makes the view ask for the row count and cells
  // again, and both come from Limits.
  Model->Reload(eprom);
  // The adapters' names whole.
  WidenColumnWithWindow(*AdapterTreeView, *AdapterTreeView->header(), TArchBaseLimModel::kAdapterColumn);
  AdapterTreeView->setFocus();
  if (exec() != QDialog::Accepted) return -1;
  return ApplyArchBaseLimits(context_, Limits, RecordsSE->value(), TehnoModeCB->isChecked(),
                             InitBaseReadCB->isChecked());
}

void TArchBaseLimForm::AdapterTreeViewClick(const QModelIndex& Index) {
  const int b = Index.column() - TArchBaseLimModel::kFirstBaseColumn;
  if (b < 0 || !Index.isValid()) return;
  // The row is repainted only when ToggleCell reports a change; a click on a cell that takes no
  // tick leaves the grid as it is.
  if (Limits.ToggleCell(Model->AdapterAt(Index.row()), b)) Model->RowChanged(Index.row());
}

void TArchBaseLimForm::AdapterTreeViewHeaderClick(int Section) {
  // One header click can change ticks in many rows, so the whole grid is repainted instead of a
  // single row.
  if (Limits.ToggleColumn(Section - TArchBaseLimModel::kFirstBaseColumn)) Model->AllChanged();
}

// Only watches the events and passes them on to QDialog, so the header still gets its moves and
// clicks.
bool TArchBaseLimForm::eventFilter(QObject* watched, QEvent* event) {
  QHeaderView* header = AdapterTreeView->header();
  if (watched == header->viewport()) {
    if (event->type() == QEvent::MouseMove) {
      // A hand over the headers that react to a click.
      const int section = header->logicalIndexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
      const bool active = Limits.IsArchiveColumn(section - TArchBaseLimModel::kFirstBaseColumn);
      if (active)
        header->viewport()->setCursor(Qt::PointingHandCursor);
      else
        header->viewport()->unsetCursor();
    } else if (event->type() == QEvent::Leave) {
      // No more moves arrive once the pointer has left, so the hand is dropped here and is not
      // still set when the pointer returns.
      header->viewport()->unsetCursor();
    }
  }
  return QDialog::eventFilter(watched, event);
}
