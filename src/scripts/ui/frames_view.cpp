/*
 * Handles dragging a row inside one tree and sizes tree columns to their texts. startDrag stores
 * the row in dragged_ and stays inside QDrag::exec while the drag events arrive; dropEvent then
 * hands source and target to OnDrop, which makes the actual change. The mime data is just an empty
 * marker, so dragged_ alone tells which row is moving. The column helpers share the measurement in
 * ColumnTextWidths: WidenColumnsToTexts can enlarge a column but not shrink it, while
 * FitColumnsToView takes width away down to a floor for each column.
 */
#include "scripts/ui/frames_view.h"

#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QMimeData>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

TFramesView::TFramesView(QWidget* Parent) : QTreeView(Parent) {
  setDragEnabled(true);
  setAcceptDrops(true);
  setDropIndicatorShown(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  setDefaultDropAction(Qt::MoveAction);
}

void TFramesView::startDrag(Qt::DropActions) {
  // Column 0 stands for the whole row. The move and drop handlers reduce their targets the same
  // way, or two cells of one row would compare as different rows.
  const QModelIndex row = currentIndex().siblingAtColumn(0);
  if (!row.isValid() || (CanDrag && !CanDrag(row))) return;
  dragged_ = row;
  auto* drag = new QDrag(this);
  auto* mime = new QMimeData;
  mime->setData(QString::fromLatin1(kFrameRowMime), QByteArray());
  drag->setMimeData(mime);
  // The drop handler does the move itself; the view removes nothing afterwards.
  drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
  // Cleared once the drag is over, so dropEvent finds no source left from an earlier one.
  dragged_ = QPersistentModelIndex();
}

void TFramesView::dragEnterEvent(QDragEnterEvent* Event) {
  // The source test keeps out rows dragged from another tree of this class, which carry the same
  // mime type.
  if (Event->source() == this && Event->mimeData()->hasFormat(QString::fromLatin1(kFrameRowMime)))
    Event->acceptProposedAction();
  else
    Event->ignore();
}

void TFramesView::dragMoveEvent(QDragMoveEvent* Event) {
  const QModelIndex target = indexAt(Event->position().toPoint()).siblingAtColumn(0);
  if (Event->source() == this && target.isValid() && target != QModelIndex(dragged_))
    Event->acceptProposedAction();
  else
    Event->ignore();
}

void TFramesView::dropEvent(QDropEvent* Event) {
  const QModelIndex target = indexAt(Event->position().toPoint()).siblingAtColumn(0);
  const QModelIndex source = dragged_;
  if (Event->source() != this || !target.isValid() || !source.isValid() || target == source) {
    Event->ignore();
    return;
  }
  const bool copy = (Event->modifiers() & Qt::ControlModifier) != 0;
  Event->setDropAction(Qt::CopyAction);  // never let the view remove the dragged row
  Event->accept();
  // The handler may reset the model during this call, which makes both indexes stale, so nothing
  // may use them after it.
  if (OnDrop) OnDrop(source, target, copy);
}

void TFramesView::SetUp(QWidget* Owner, QAbstractItemModel* Model, QAbstractItemDelegate* Delegate,
                        std::initializer_list<int> Widths, int Fitted) {
  auto* layout = new QVBoxLayout(Owner);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(this);
  setModel(Model);
  setItemDelegate(Delegate);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setAllColumnsShowFocus(true);
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::SelectedClicked);
  setContextMenuPolicy(Qt::CustomContextMenu);
  int column = 0;
  for (int w : Widths) setColumnWidth(column++, w);
  if (Fitted > 0) {
    // Fitted is captured by value because the lambda outlives this call.
    const auto fit = [this, Fitted] { WidenColumnsToTexts(*this, Fitted); };
    connect(Model, &QAbstractItemModel::modelReset, this, fit);
    connect(Model, &QAbstractItemModel::layoutChanged, this, fit);
    connect(Model, &QAbstractItemModel::rowsInserted, this, fit);
    connect(Model, &QAbstractItemModel::dataChanged, this, fit);
  }
}

namespace {

// The width each of the first Columns columns needs for the texts of every
// row of the model, collapsed or not, as the delegate draws them (rounded up
// as a cell lays its text out).
std::vector<int> ColumnTextWidths(const QTreeView& View, int Columns) {
  std::vector<int> widest(static_cast<size_t>(std::max(Columns, 0)), 0);
  const QAbstractItemModel* model = View.model();
  if (model == nullptr) return widest;
  const QFontMetricsF metrics(View.font());
  // Padding for both sides of a text: a style margin of 2 gives 2 * (2 + 1) = 6, so a text 41.3
  // pixels wide needs 42 + 6 = 48.
  const int margin = 2 * (View.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &View) + 1);
  std::function<void(const QModelIndex&, int)> measure = [&](const QModelIndex& Parent, int Depth) {
    for (int r = 0; r < model->rowCount(Parent); ++r) {
      // A row spanning the columns (a section's caption) takes no column's width.
      if (!View.isFirstColumnSpanned(r, Parent))
        for (int c = 0; c < Columns && c < model->columnCount(Parent); ++c) {
          int w = static_cast<int>(std::ceil(metrics.horizontalAdvance(model->index(r, c, Parent).data().toString()))) + margin;
          // Column 0 also holds the branch indentation: at 20 pixels a level with a decorated
          // root, a row at depth 1 needs 20 * (1 + 1) = 40 more.
          if (c == 0) w += View.indentation() * (Depth + (View.rootIsDecorated() ? 1 : 0));
          widest[static_cast<size_t>(c)] = std::max(widest[static_cast<size_t>(c)], w);
        }
      // Descends even below a spanned row, whose children still need their widths; the recursion
      // ends where rowCount is 0.
      measure(model->index(r, 0, Parent), Depth + 1);
    }
  };
  measure({}, 0);
  return widest;
}

}  // namespace

void WidenColumnsToTexts(QTreeView& View, int Columns) {
  if (View.model() == nullptr) return;
  const std::vector<int> widest = ColumnTextWidths(View, Columns);
  const QHeaderView* header = View.header();
  for (int c = 0; c < Columns && c < header->count(); ++c)
    View.setColumnWidth(c, std::max({View.columnWidth(c), header->sectionSizeHint(c), widest[static_cast<size_t>(c)]}));
}

void FitColumnsToView(QTreeView& View, std::initializer_list<int> GiveFirst) {
  QHeaderView* header = View.header();
  const int count = header->count();
  // Room for a vertical scroll bar too: the rows may call for one once laid out.
  int room = View.viewport()->width();
  if (!View.verticalScrollBar()->isVisible())
    room -= View.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, View.verticalScrollBar());
  // With a header 700 long, a viewport of 620 and a hidden scroll bar of 16, room is 604 and
  // excess 96.
  int excess = header->length() - room;
  if (excess <= 0) return;
  const std::vector<int> texts = ColumnTextWidths(View, count);
  const auto givesFirst = [&GiveFirst](int c) { return std::find(GiveFirst.begin(), GiveFirst.end(), c) != GiveFirst.end(); };
  // A column giving first keeps its caption (its tooltips show its texts);
  // any other keeps its caption and its texts.
  std::vector<int> floor(static_cast<size_t>(count));
  for (int c = 0; c < count; ++c)
    floor[static_cast<size_t>(c)] =
        givesFirst(c) ? header->sectionSizeHint(c) : std::max(header->sectionSizeHint(c), texts[static_cast<size_t>(c)]);
  for (const bool first : {true, false}) {
    // The widest column of the round gives a pixel at a time, so they end even.
    while (excess > 0) {
      int widest = -1;
      for (int c = 0; c < count; ++c) {
        if (header->isSectionHidden(c) || givesFirst(c) != first) continue;
        if (View.columnWidth(c) <= floor[static_cast<size_t>(c)]) continue;
        // Two columns of 200 and 160 with low floors and an excess of 96: 40 steps bring the first
        // down to 160, then they take turns and both end at 132. On a tie the strict comparison
        // keeps the lower column number.
        if (widest < 0 || View.columnWidth(c) > View.columnWidth(widest)) widest = c;
      }
      // Every column of this round is at its floor. The excess left passes to the next round;
      // after the second, the columns simply stay wider than the viewport.
      if (widest < 0) break;
      View.setColumnWidth(widest, View.columnWidth(widest) - 1);
      --excess;
    }
  }
}

void TFramesView::EndEdit() {
  if (!IsEditing()) return;
  if (QWidget* editor = indexWidget(currentIndex())) {
    // Committing has to come before closing, which gives the editor up; NoHint keeps the view from
    // opening another cell.
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
  }
}

Qt::ItemFlags FrameTreeFlags(bool Row, bool FrameRow, bool EditableColumn) {
  if (!Row) return Qt::ItemIsDropEnabled;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
  if (FrameRow) f |= Qt::ItemIsDragEnabled;
  if (FrameRow && EditableColumn) f |= Qt::ItemIsEditable;
  return f;
}

QVariant ColumnCaption(const char* const* Headers, int Count, int Section, Qt::Orientation Orientation, int Role) {
  // The range test guards the array access below; other roles and vertical headers get an empty
  // QVariant.
  if (Orientation != Qt::Horizontal || Role != Qt::DisplayRole || Section < 0 || Section >= Count) return {};
  return QString::fromUtf8(Headers[Section]);
}
