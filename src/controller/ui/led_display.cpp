#include "controller/ui/led_display.h"

#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <array>

namespace {

// Segments a (top), b (upper right), c (lower right), d (bottom), e (lower
// left), f (upper left), g (middle) as bits 0..6.
int SegmentsOf(QChar ch) {
  static constexpr std::array<int, 10> kDigits = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
  if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) return kDigits[static_cast<size_t>(ch.unicode() - '0')];
  if (ch == QLatin1Char('-')) return 0x40;
  return 0;
}

// A segment as a hexagon between two points, `t` thick.
QPolygonF Bar(QPointF from, QPointF to, double t) {
  const double h = t / 2;
  if (from.y() == to.y()) {  // horizontal
    return QPolygonF({QPointF(from.x(), from.y()), QPointF(from.x() + h, from.y() - h), QPointF(to.x() - h, to.y() - h),
                      QPointF(to.x(), to.y()), QPointF(to.x() - h, to.y() + h), QPointF(from.x() + h, from.y() + h)});
  }
  return QPolygonF({QPointF(from.x(), from.y()), QPointF(from.x() + h, from.y() + h), QPointF(to.x() + h, to.y() - h),
                    QPointF(to.x(), to.y()), QPointF(to.x() - h, to.y() - h), QPointF(from.x() - h, from.y() + h)});
}

}  // namespace

TLedDisplay::TLedDisplay(int Cells, QWidget* parent) : QWidget(parent), cells_(std::max(Cells, 1)) {
  SetCaption(QString());
}

void TLedDisplay::SetCaption(const QString& Caption) {
  caption_ = Caption;
  update();
}

int TLedDisplay::LitSegments(int I) const {
  if (I < 0 || I >= cells_) return 0;
  // Right-aligned: cell I shows character I - (cells - length) of the text.
  const int index = static_cast<int>(caption_.size()) - cells_ + I;
  return index >= 0 ? SegmentsOf(caption_.at(index)) : 0;
}

QSize TLedDisplay::sizeHint() const { return QSize(34 * cells_ + 8, 64); }

void TLedDisplay::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);

  // Cells keep a 1:2 shape, centred in the widget.
  const double margin = 4;
  const double cellH = std::min(height() - 2 * margin, 2 * (width() - 2 * margin) / cells_ - 2);
  if (cellH <= 4) return;
  const double cellW = cellH / 2;
  const double gap = cellW / 4;
  const double totalW = cells_ * cellW + (cells_ - 1) * gap;
  const double left = (width() - totalW) / 2;
  const double top = (height() - cellH) / 2;
  const double t = std::max(2.0, cellW / 5);
  const double s = t / 4;  // clearance between neighbouring segments

  for (int i = 0; i < cells_; ++i) {
    const double x0 = left + i * (cellW + gap) + t / 2;
    const double x1 = x0 + cellW - t;
    const double y0 = top + t / 2;
    const double y2 = top + cellH - t / 2;
    const double y1 = (y0 + y2) / 2;
    const std::array<QPolygonF, 7> segments = {
        Bar({x0 + s, y0}, {x1 - s, y0}, t),  // a
        Bar({x1, y0 + s}, {x1, y1 - s}, t),  // b
        Bar({x1, y1 + s}, {x1, y2 - s}, t),  // c
        Bar({x0 + s, y2}, {x1 - s, y2}, t),  // d
        Bar({x0, y1 + s}, {x0, y2 - s}, t),  // e
        Bar({x0, y0 + s}, {x0, y1 - s}, t),  // f
        Bar({x0 + s, y1}, {x1 - s, y1}, t),  // g
    };
    const int lit = LitSegments(i);
    for (size_t k = 0; k < segments.size(); ++k) {
      painter.setBrush((lit >> k) & 1 ? SegmentOnColor : SegmentOffColor);
      painter.drawPolygon(segments[k]);
    }
  }
}
