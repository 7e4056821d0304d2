#pragma once
// An occupancy chart: two horizontal bands of memory, each with its own axis
// (the upper band's on top, the lower band's at the bottom), the bases and
// buffers as coloured shapes, fixed areas hatched. A double click on a shape
// names the base it stands for.
#include <QWidget>

#include "bases/memory_charts.h"

class TMemoryChart : public QWidget {
  Q_OBJECT

 public:
  explicit TMemoryChart(QWidget* parent = nullptr);

  void SetChart(const TChart& Chart);
  const TChart& Chart() const { return chart_; }
  // Where shape I is drawn at the widget's size (empty when hidden).
  QRectF ShapeRect(int I) const;

  QSize sizeHint() const override { return {560, 150}; }

 signals:
  void ShapeDoubleClicked(int Tag);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  QRectF Plot() const;
  double X(const TChartAxis& Axis, int64_t Value) const;
  double Y(double Value) const;
  void DrawAxis(QPainter& P, const TChartAxis& Axis, bool Top) const;

  TChart chart_;
};
