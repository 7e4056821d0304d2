/*
 * Shows a tree view as a flat list and, after each resize, gives one column the width the other
 * visible columns leave.
 */
#include "app/ui/list_view_cr.h"

#include <QHeaderView>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>

TListViewCR::TListViewCR(QWidget* parent, int Column) : QTreeView(parent), stretchColumn_(Column) {
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  header()->setStretchLastSection(false);
}

void TListViewCR::StretchColumn() {
  QHeaderView* h = header();
  const int columns = h->count();
  if (columns < 2) return;
  // An index outside the columns, -1 included, means the last one.
  const int column = stretchColumn_ < 0 || stretchColumn_ >= columns ? columns - 1 : stretchColumn_;
  setUpdatesEnabled(false);
  int others = 0;
  for (int i = 0; i < columns; ++i)
    if (i != column && !h->isSectionHidden(i)) others += h->sectionSize(i);
  int room = viewport()->width();
  // An empty list holds back the scroll bar's width.
  if (!model() || model()->rowCount(rootIndex()) == 0) room -= style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  // Room 300 less 180 for the others makes the column 120; 4 pixels or less leave it unchanged.
  if (others < room && room - others > 4) h->resizeSection(column, room - others);
  setUpdatesEnabled(true);
}

void TListViewCR::resizeEvent(QResizeEvent* event) {
  QTreeView::resizeEvent(event);
  QMetaObject::invokeMethod(this, &TListViewCR::StretchColumn, Qt::QueuedConnection);
}
