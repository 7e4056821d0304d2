/*
 * Draws a graph of labelled bubbles joined by arrows in a window of its own; SetGraph stores the
 * data and requests a repaint, and paintEvent recomputes the scale from the current window size
 * each time.
 */
#include "service/ui/ztk_graf_form.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "app/ui/form_storage.h"
#include "controller/ui/escape_key.h"

// Qt::Window keeps this a separate top-level window even when it has an Owner, which still deletes
// it as its child.
TZTKGrafForm::TZTKGrafForm(QWidget* Owner) : QWidget(Owner, Qt::Window) {
  setObjectName(QStringLiteral("ZTKGrafForm"));
  setWindowTitle(QStringLiteral("ZTK Граф"));
  CloseOnEscape(*this);
  resize(640, 480);
  PlaceOnScreen(*this);
}

void TZTKGrafForm::SetGraph(const TZTKGraph& Graph) {
  graph_ = Graph;
  update();
}

void TZTKGrafForm::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), Qt::white);
  // The floor of 1.0 keeps the divisions below valid for an empty or tiny graph. With MaxX 9.5 and
  // a width of 640, spanX is 10 and sx is 60, so x = -0.5 lands at pixel 20 and x = 9.5 at 620.
  const double spanX = std::max(graph_.MaxX + 0.5, 1.0), spanY = std::max(graph_.MaxY + 0.5, 1.0);
  const double margin = 20;
  const double sx = (width() - 2 * margin) / spanX, sy = (height() - 2 * margin) / spanY;
  // Axis minimums -0.5; the vertical axis runs downwards.
  const auto at = [&](double x, double y) { return QPointF(margin + (x + 0.5) * sx, margin + (y + 0.5) * sy); };
  const double radius = std::max(4.0, 0.05 * std::min(sx, sy) * 2);
  const QColor green(0, 150, 0);
  p.setPen(QPen(green, 1.5));
  for (const TZTKGraph::TArrow& a : graph_.Arrows) {
    const QPointF from = at(a.X0, a.Y0), centre = at(a.X1, a.Y1);
    const double angle = std::atan2(centre.y() - from.y(), centre.x() - from.x());
    // The head touches the target's bubble instead of hiding under it.
    const QPointF to = centre - QPointF(std::cos(angle) * radius, std::sin(angle) * radius);
    p.drawLine(from, to);
    QPainterPath head;
    head.moveTo(to);
    head.lineTo(to - QPointF(std::cos(angle - 0.4) * 10, std::sin(angle - 0.4) * 10));
    head.lineTo(to - QPointF(std::cos(angle + 0.4) * 10, std::sin(angle + 0.4) * 10));
    head.closeSubpath();
    p.fillPath(head, green);
  }
  // Bubbles come after the arrows so that they cover the line starts, which run from the source's
  // centre.
  for (const TZTKGraph::TBubble& b : graph_.Bubbles) {
    if (b.X < -0.5 || b.Y < -0.5) continue;  // no cell: outside the drawing
    const QPointF c = at(b.X, b.Y);
    const QColor colour = b.Controller ? QColor(Qt::blue) : QColor(Qt::red);
    p.setPen(colour.darker());
    p.setBrush(colour);
    p.drawEllipse(c, radius, radius);
    p.setPen(Qt::black);
    p.drawText(c + QPointF(radius + 2, -radius - 2), QString::fromStdString(b.Label));
  }
}
