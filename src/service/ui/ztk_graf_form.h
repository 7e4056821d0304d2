#pragma once
// "ZTK Граф": the topology and the tree drawn as a graph, modems as red
// labelled bubbles (the controller's blue) at their cells, tree hops as green
// arrows, row 0 at the top.
#include <QWidget>

#include "service/ztk_explorer.h"

class TZTKGrafForm : public QWidget {
  Q_OBJECT

 public:
  explicit TZTKGrafForm(QWidget* Owner);
  void SetGraph(const TZTKGraph& Graph);
  const TZTKGraph& Graph() const { return graph_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TZTKGraph graph_;
};
