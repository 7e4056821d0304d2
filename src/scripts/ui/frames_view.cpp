#include "scripts/ui/frames_view.h"

#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>

TFramesView::TFramesView(QWidget* Parent) : QTreeView(Parent) {
  setDragEnabled(true);
  setAcceptDrops(true);
  setDropIndicatorShown(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  setDefaultDropAction(Qt::MoveAction);
}

void TFramesView::startDrag(Qt::DropActions) {
  const QModelIndex row = currentIndex().siblingAtColumn(0);
  if (!row.isValid() || (CanDrag && !CanDrag(row))) return;
  dragged_ = row;
  auto* drag = new QDrag(this);
  auto* mime = new QMimeData;
  mime->setData(QString::fromLatin1(kFrameRowMime), QByteArray());
  drag->setMimeData(mime);
  // The drop handler does the move itself; the view removes nothing afterwards.
  drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
  dragged_ = QPersistentModelIndex();
}

void TFramesView::dragEnterEvent(QDragEnterEvent* Event) {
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
  if (OnDrop) OnDrop(source, target, copy);
}
