/*
 * Holds a byte buffer with one mark flag per byte and paints it in rows of sixteen, as hex and as
 * characters. Changes to the data, the ruler or the viewport's size end in UpdateScrollBars;
 * paintEvent and ByteAt then read the scroll positions to turn bytes into places and places into
 * bytes. Both work with the same column arithmetic, so a change of layout must be made in both.
 * The mouse handlers select through ByteAt and SetSelection.
 */
#include "app/ui/hex_view.h"

#include <QFontDatabase>
#include <QMouseEvent>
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
  // The marks are kept as long as the data; here they all start cleared.
  marks_ = QByteArray(Data.size(), '\0');
  selStart_ = selLength_ = 0;
  UpdateScrollBars();
  viewport()->update();
}

void THexView::WriteAt(qsizetype Offset, const QByteArray& Bytes) {
  if (Offset < 0) return;
  // Growing fills the gap with zero bytes: 2 bytes written at offset 10 of an empty buffer follow
  // ten zeros. Marks of bytes already there stay, and added bytes are unmarked.
  if (data_.size() < Offset + Bytes.size()) data_.resize(Offset + Bytes.size(), '\0');
  data_.replace(Offset, Bytes.size(), Bytes);
  marks_.resize(data_.size(), '\0');
  UpdateScrollBars();
  viewport()->update();
}

void THexView::Append(const QByteArray& Bytes, bool Marked) {
  data_.append(Bytes);
  marks_.append(QByteArray(Bytes.size(), Marked ? '\1' : '\0'));
  UpdateScrollBars();
  // Must follow UpdateScrollBars, as the maximum before it is still that of the shorter buffer.
  verticalScrollBar()->setValue(verticalScrollBar()->maximum());
  viewport()->update();
}

void THexView::SetShowRuler(bool Show) {
  showRuler_ = Show;
  UpdateScrollBars();
  viewport()->update();
}

void THexView::SetSelection(qsizetype Start, qsizetype Length) {
  Start = std::clamp<qsizetype>(Start, 0, data_.size());
  selStart_ = Start;
  // The length is limited after the start: with 10 bytes, start 8 and length 5 become 8 and 2.
  selLength_ = std::clamp<qsizetype>(Length, 0, data_.size() - Start);
  viewport()->update();
}

qsizetype THexView::ByteAt(const QPoint& Pos) const {
  const int charWidth = fontMetrics().horizontalAdvance(QLatin1Char('0'));
  const int y = Pos.y() - HeaderHeight();
  if (y < 0) return -1;
  const qsizetype row = verticalScrollBar()->value() + y / std::max(1, RowHeight());
  const int x = Pos.x() - (4 - horizontalScrollBar()->value());
  const int hexX = charWidth * 10;
  // A row has 10 characters for the offset, 51 for the hex part and 16 for the text.
  const int textX = hexX + charWidth * (16 * 3 + 3);
  int column = -1;
  if (x >= textX && x < textX + 16 * charWidth) {
    column = (x - textX) / charWidth;
  } else if (x >= hexX && x < textX) {
    // Byte 8 is drawn at character 25, and (25 - 1) / 3 gives 8 again. The gap, character 24,
    // counts as byte 7, and the blanks before the text clamp to byte 15.
    int cx = (x - hexX) / charWidth;
    if (cx >= 8 * 3) cx -= 1;  // the gap after the eighth byte
    column = std::clamp(cx / 3, 0, 15);
  }
  if (column < 0) return -1;
  const qsizetype index = row * 16 + column;
  return index < data_.size() ? index : -1;
}

void THexView::mousePressEvent(QMouseEvent* event) {
  const qsizetype at = ByteAt(event->position().toPoint());
  // A press beside the bytes stores -1, which clears the selection and makes the following drag do
  // nothing.
  anchor_ = at;
  SetSelection(std::max<qsizetype>(at, 0), at >= 0 ? 1 : 0);
}

void THexView::mouseMoveEvent(QMouseEvent* event) {
  if (anchor_ < 0 || !(event->buttons() & Qt::LeftButton)) return;
  const qsizetype at = ByteAt(event->position().toPoint());
  if (at < 0) return;
  const qsizetype first = std::min(anchor_, at);
  // Both ends belong to the selection: pressed at 5 and dragged to 2, it starts at 2 and has 4
  // bytes.
  SetSelection(first, std::max(anchor_, at) - first + 1);
}

int THexView::RowHeight() const { return fontMetrics().height(); }

QSize THexView::sizeHint() const {
  const QFontMetrics fm = fontMetrics();
  return {fm.horizontalAdvance(QLatin1Char('0')) * 79 + 8 + verticalScrollBar()->sizeHint().width() + 2 * frameWidth(),
          fm.height() * 16};
}

void THexView::UpdateScrollBars() {
  // Counts whole rows: a viewport 100 high with a ruler and rows of 15 shows (100 - 15) / 15 = 5,
  // so 20 rows scroll over 0..15.
  const int visible = std::max(1, (viewport()->height() - HeaderHeight()) / std::max(1, RowHeight()));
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
  const QColor textColour = palette().color(QPalette::Text);
  const QColor selectionBack = palette().color(QPalette::Highlight);
  const QColor selectionText = palette().color(QPalette::HighlightedText);
  auto hexColumn = [&](qsizetype k) { return hexX + charWidth * static_cast<int>(k * 3 + (k >= 8 ? 1 : 0)); };
  int y = 0;
  if (showRuler_) {
    painter.setPen(offsetColour);
    for (int k = 0; k < 16; ++k) {
      painter.drawText(hexColumn(k), fm.ascent(), QStringLiteral("%1").arg(k, 2, 16, QLatin1Char('0')).toUpper());
      painter.drawText(textX + charWidth * k, fm.ascent(), QString::number(k, 16).toUpper());
    }
    y = rowHeight;
  }
  for (int row = first; row < RowCount() && y < viewport()->height(); ++row, y += rowHeight) {
    const qsizetype start = static_cast<qsizetype>(row) * 16;
    const int baseline = y + fm.ascent();
    painter.setPen(offsetColour);
    painter.drawText(x0, baseline, QStringLiteral("%1").arg(start, 8, 16, QLatin1Char('0')).toUpper());
    for (qsizetype i = start; i < std::min(start + 16, data_.size()); ++i) {
      const auto b = static_cast<unsigned char>(data_[i]);
      const qsizetype k = i - start;
      const bool selected = i >= selStart_ && i < selStart_ + selLength_;
      if (selected) {
        painter.fillRect(hexColumn(k), y, charWidth * 2, rowHeight, selectionBack);
        painter.fillRect(textX + charWidth * static_cast<int>(k), y, charWidth, rowHeight, selectionBack);
      }
      // The selection's colour wins over the mark's, so the text stays readable on the highlight.
      painter.setPen(selected ? selectionText : IsMarked(i) ? markedColour_ : textColour);
      painter.drawText(hexColumn(k), baseline, QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper());
      painter.drawText(textX + charWidth * static_cast<int>(k), baseline,
                       QString(b >= 32 && b < 127 ? QChar(b) : QChar('.')));
    }
  }
}
