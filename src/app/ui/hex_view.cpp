#include "app/ui/hex_view.h"

#include <QFontDatabase>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

THexView::THexView(QWidget* parent) : QAbstractScrollArea(parent) {
  setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void THexView::SetData(const QByteArray& Data) {
  data_ = Data;
  UpdateScrollBars();
  viewport()->update();
}

void THexView::WriteAt(qsizetype Offset, const QByteArray& Bytes) {
  if (Offset < 0) return;
  if (data_.size() < Offset + Bytes.size()) data_.resize(Offset + Bytes.size(), '\0');
  data_.replace(Offset, Bytes.size(), Bytes);
  UpdateScrollBars();
  viewport()->update();
}

int THexView::RowHeight() const { return fontMetrics().height(); }

QSize THexView::sizeHint() const {
  const QFontMetrics fm = fontMetrics();
  return {fm.horizontalAdvance(QLatin1Char('0')) * 79 + 8 + verticalScrollBar()->sizeHint().width() + 2 * frameWidth(),
          fm.height() * 16};
}

void THexView::UpdateScrollBars() {
  const int visible = std::max(1, viewport()->height() / std::max(1, RowHeight()));
  verticalScrollBar()->setRange(0, std::max(0, RowCount() - visible));
  verticalScrollBar()->setPageStep(visible);
  const int lineWidth = fontMetrics().horizontalAdvance(QLatin1Char('0')) * 79 + 8;
  horizontalScrollBar()->setRange(0, std::max(0, lineWidth - viewport()->width()));
  horizontalScrollBar()->setPageStep(viewport()->width());
}

void THexView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBars();
}

void THexView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  const QFontMetrics fm = fontMetrics();
  const int charWidth = fm.horizontalAdvance(QLatin1Char('0'));
  const int rowHeight = RowHeight();
  const int first = verticalScrollBar()->value();
  const int x0 = 4 - horizontalScrollBar()->value();
  const int hexX = x0 + charWidth * 10;
  const int textX = hexX + charWidth * (16 * 3 + 3);
  const QColor offsetColour = palette().color(QPalette::Disabled, QPalette::Text);
  for (int row = first, y = 0; row < RowCount() && y < viewport()->height(); ++row, y += rowHeight) {
    const qsizetype start = static_cast<qsizetype>(row) * 16;
    const int baseline = y + fm.ascent();
    painter.setPen(offsetColour);
    painter.drawText(x0, baseline, QStringLiteral("%1").arg(start, 8, 16, QLatin1Char('0')).toUpper());
    painter.setPen(palette().color(QPalette::Text));
    QString hex, text;
    for (qsizetype i = start; i < std::min(start + 16, data_.size()); ++i) {
      const auto b = static_cast<unsigned char>(data_[i]);
      hex += QStringLiteral("%1 ").arg(b, 2, 16, QLatin1Char('0')).toUpper();
      if (i - start == 7) hex += QLatin1Char(' ');
      text += b >= 32 && b < 127 ? QChar(b) : QChar('.');
    }
    painter.drawText(hexX, baseline, hex);
    painter.drawText(textX, baseline, text);
  }
}
