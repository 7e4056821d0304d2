/*
 * Paints a two-band memory chart from plain data and turns double clicks back into shape tags.
 * SetChart copies the data and asks for a repaint; painting and hit testing then derive their
 * pixel positions from that copy and the widget's current size, so a resize needs no recalculation
 * of stored state. Both paths take a shape's rectangle from ShapeRect, which keeps the clickable
 * area in step with what is drawn.
 */
#include "bases/ui/memory_chart.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <array>

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// One colour per base, the same in both charts and for its buffer.
const std::array<QColor, 8> kBaseColours = {QColor(220, 60, 60),  QColor(60, 160, 60),  QColor(240, 200, 40),
                                            QColor(60, 90, 220),  QColor(230, 120, 30), QColor(150, 70, 190),
                                            QColor(40, 180, 190), QColor(200, 90, 150)};

}  // namespace

TMemoryChart::TMemoryChart(QWidget* parent) : QWidget(parent) {
  setMinimumHeight(120);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void TMemoryChart::SetChart(const TChart& Chart) {
  chart_ = Chart;
  update();
}

// An index out of range or a hidden shape gives a null rectangle, which the double click handler
// relies on to skip it.
QRectF TMemoryChart::ShapeRect(int I) const {
    if (I < 0 || I >= static_cast<int>(chart_.Shapes.size())) return {};
  const TChartShape& s = chart_.Shapes[static_cast<size_t>(I)];
  if (!s.Visible) return {};
  // The shape's lower edge decides which axis its X values are measured on, so a shape starting in
  // the upper band uses the top scale.
  const TChartAxis& axis = s.Y0 >= kUpperBand ? chart_.Top : chart_.Bottom;
  const double left = X(axis, s.X0);
  double right = X(axis, s.X1);
  // Only the right edge can move here, since left is const.
  WidenShape(left, right);
  return QRectF(QPointF(left, Y(s.Y1)), QPointF(right, Y(s.Y0)));
}

// Leaves 8 pixels at each side and one text line plus 6 pixels above and below for the axis
// labels. With a height of 150 and a text height of 15 the plot starts at 21 and is 108 high,
// which leaves 21 below it.
QRectF TMemoryChart::Plot() const {
  const int text = fontMetrics().height();
  return QRectF(8, text + 6, width() - 16, height() - 2 * text - 12);
}

// Linear mapping without clamping: on an axis from 0 to 200 the value 50 lands a quarter of the
// way across, and a value beyond Max lands right of the plot. An axis without extent maps
// everything to the left edge, which avoids a division by zero.
double TMemoryChart::X(const TChartAxis& Axis, int64_t Value) const {
  const QRectF plot = Plot();
  const double span = static_cast<double>(Axis.Max - Axis.Min);
  if (span <= 0) return plot.left();
  return plot.left() + static_cast<double>(Value - Axis.Min) / span * plot.width();
}

// The chart is 2 units high, one per band, and pixels grow downwards: 0 is the bottom, 1 the line
// between the bands, 2 the top.
double TMemoryChart::Y(double Value) const {
  const QRectF plot = Plot();
  return plot.bottom() - Value / 2.0 * plot.height();
}

void TMemoryChart::DrawAxis(QPainter& P, const TChartAxis& Axis, bool Top) const {
  const QRectF plot = Plot();
  const double y = Top ? plot.top() : plot.bottom();
  P.setPen(palette().color(QPalette::WindowText));
  P.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
  // A step of zero or less would keep the loop below from ending, so such an axis gets its line
  // but no ticks.
  if (Axis.Step <= 0) return;
  const QFontMetrics fm = fontMetrics();
  double lastRight = -1e9;
  for (int64_t v = Axis.Min; v <= Axis.Max; v += Axis.Step) {
    const double x = X(Axis, v);
    P.drawLine(QPointF(x, y), QPointF(x, Top ? y - 3 : y + 3));
    const QString label = Q(AxisLabel(v));
    const double w = fm.horizontalAdvance(label);
    // Labels are centred on their tick but pushed inwards at the ends, so the first and last stay
    // whole. A label that is skipped for lack of room still has its tick, drawn above.
    double left = std::clamp(x - w / 2, 0.0, width() - w);
    if (left < lastRight + 4) continue;  // labels never overlap
    lastRight = left + w;
    const double base = Top ? y - 5 : y + 4 + fm.ascent();
    P.drawText(QPointF(left, base), label);
  }
}

void TMemoryChart::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Base));
  const QRectF plot = Plot();
  const double mid = Y(1);
  if (chart_.LowerBandFilled) p.fillRect(QRectF(QPointF(plot.left(), mid), plot.bottomRight()), QColor(192, 192, 192));
  // X does not clamp, so the clip cuts off whatever reaches beyond the axis range. The extra pixel
  // at the right and bottom keeps outlines that lie exactly on the edge.
  p.setClipRect(plot.adjusted(0, 0, 1, 1));
  for (const TChartArea& a : chart_.Hatched) {
    const TChartAxis& axis = a.Band == kUpperBand ? chart_.Top : chart_.Bottom;
    const QRectF r(QPointF(X(axis, a.X0), Y(a.Band + 1.0)), QPointF(X(axis, a.X1), Y(a.Band)));
    p.fillRect(r, QBrush(Qt::black, Qt::DiagCrossPattern));
    const QString text = Q(a.Label);
    // A label only where its area is wide enough to say whose it is.
    if (!a.Label.empty() && p.fontMetrics().horizontalAdvance(text) + 4 <= r.width()) {
      const QRectF box = r.adjusted(1, 1, -1, -1);
      const QRectF need = p.fontMetrics().boundingRect(text).adjusted(-2, 0, 2, 0);
      QRectF back(QPointF(0, 0), need.size());
      back.moveCenter(box.center());
      p.fillRect(back, palette().color(QPalette::Base));
      p.setPen(Qt::black);
      p.drawText(back, Qt::AlignCenter, text);
    }
  }
  for (size_t i = 0; i < chart_.Shapes.size(); ++i) {
    const TChartShape& s = chart_.Shapes[i];
    if (!s.Visible) continue;
    const QRectF r = ShapeRect(static_cast<int>(i));
    // The remainder keeps the index inside the palette, so tag 9 shares the colour of tag 1.
    const QColor colour = kBaseColours[static_cast<size_t>(s.Tag) % kBaseColours.size()];
    p.setPen(colour.darker(160));
    p.setBrush(colour);
    p.drawRect(r);
    const QString title = Q(s.Title);
    if (p.fontMetrics().horizontalAdvance(title) + 4 <= r.width()) {
      p.setPen(Qt::black);
      p.drawText(r, Qt::AlignCenter, title);
    }
  }
  // Ticks and axis labels lie outside the plot, so the clip has to go before they are drawn. The
  // brush is cleared as well, or the frame's drawRect would fill the plot with the last shape's
  // colour.
  p.setClipping(false);
  p.setBrush(Qt::NoBrush);
  p.setPen(palette().color(QPalette::Mid));
  p.drawRect(plot);
  p.drawLine(QPointF(plot.left(), mid), QPointF(plot.right(), mid));
  DrawAxis(p, chart_.Top, true);
  DrawAxis(p, chart_.Bottom, false);
  for (const TChartText& t : chart_.Texts) {
    QFont font = p.font();
    if (t.Bold) {
      font.setBold(true);
      font.setPointSize(9);
    }
    p.setFont(font);
    const QString text = Q(t.Text);
    const QFontMetrics fm(font);
    QPointF at;
    switch (t.Place) {
      case TTextPlace::UpperLeft:
      case TTextPlace::UpperAxisStart:
        at = QPointF(plot.left() + 3, plot.top() + fm.ascent() + 2);
        break;
      case TTextPlace::LowerLeft:
        at = QPointF(plot.left() + 3, plot.bottom() - fm.descent());
        break;
      case TTextPlace::LowerCentre:
        at = QPointF(plot.center().x() - fm.horizontalAdvance(text) / 2.0, plot.bottom() - fm.descent());
        break;
    }
    // Readable over hatching and shapes.
    p.fillRect(QRectF(at.x() - 2, at.y() - fm.ascent() - 1, fm.horizontalAdvance(text) + 4, fm.height() + 1),
               palette().color(QPalette::Base));
    p.setPen(Qt::black);
    p.drawText(at, text);
    // Puts the widget's font back, since the next text starts from the painter's font and would
    // otherwise inherit bold.
    p.setFont(this->font());
  }
}

void TMemoryChart::mouseDoubleClickEvent(QMouseEvent* event) {
  // The shape drawn last lies on top.
  for (int i = static_cast<int>(chart_.Shapes.size()) - 1; i >= 0; --i) {
    const QRectF r = ShapeRect(i);
    // One pixel of slack on each side makes narrow shapes easier to hit.
    if (!r.isEmpty() && r.adjusted(-1, -1, 1, 1).contains(event->position())) {
      emit ShapeDoubleClicked(chart_.Shapes[static_cast<size_t>(i)].Tag);
      return;
    }
  }
  QWidget::mouseDoubleClickEvent(event);
}
