/*
 * Sizes item views so that their texts are not cut, within the limits of the screen.
 */
#include "app/ui/view_columns.h"

#include <QAbstractItemView>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QStyle>

#include <algorithm>

void WidenColumnWithWindow(QAbstractItemView& View, QHeaderView& Header, int Column) {
  const int need = std::max(View.sizeHintForColumn(Column), Header.sectionSizeHint(Column));
  const int deficit = need - Header.sectionSize(Column);
  // With a need of 180 and a section of 150, the column and the window both grow by 30; a column
  // already wide enough changes nothing.
  if (deficit <= 0) return;
  // A stretched last column grows with the window by itself.
  const bool stretched = Header.stretchLastSection() && Header.visualIndex(Column) == Header.count() - 1;
  if (!stretched) Header.resizeSection(Column, need);
  QWidget* window = View.window();
  int width = window->width() + deficit;
  if (const QScreen* screen = QGuiApplication::primaryScreen()) width = std::min(width, screen->availableGeometry().width());
  window->resize(width, window->height());
}

void KeepListTextsWhole(QAbstractItemView& View, int Floor) {
  // The text's width is not enough alone: the frame on both sides and a vertical scroll bar take
  // their share.
  int need = View.sizeHintForColumn(0) + 2 * View.frameWidth() + View.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &View);
  if (const QScreen* screen = View.screen()) need = std::min(need, screen->availableGeometry().width() / 2);
  // Floor is applied last, so it wins even over the half-screen limit.
  View.setMinimumWidth(std::max(need, Floor));
}
