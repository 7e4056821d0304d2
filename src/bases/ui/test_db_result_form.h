#pragma once
// "Результаты теста архива": one red (bit set) or green (clear) cell of
// 8 x 8 pixels per record, the rows of the test one below another with an
// empty grid row between them; a click on a record names where it lies in
// the controller's memory (with Ctrl held, also its first bytes).
#include <QAbstractScrollArea>
#include <QDialog>

#include <functional>

#include "bases/archive_test.h"

class TAppContext;

// The painted grid: only the cells inside the exposed area are drawn.
class TArchiveResultGrid : public QAbstractScrollArea {
  Q_OBJECT

 public:
  static constexpr int kCell = 8;
  static constexpr int kLine = 1;
  explicit TArchiveResultGrid(QWidget* Parent = nullptr);
  void SetResults(const TArchiveTestResult* Result);
  // Recomputes the columns from the client width and the grid rows from them.
  void Relayout();
  const TArchiveGridLayout& Layout() const { return layout_; }
  // The grid cell under a point of the viewport; false outside the cells.
  bool CellAtPoint(const QPoint& At, int& GridRow, int& Column) const;
  // A click on a cell: grid row, column and whether Ctrl was held.
  std::function<void(int GridRow, int Column, bool Ctrl)> OnSelectCell;

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;

 private:
  const TArchiveTestResult* result_ = nullptr;
  TArchiveGridLayout layout_;
};

class TTestDBResultForm : public QDialog {
  Q_OBJECT

 public:
  TTestDBResultForm(TAppContext& Context, QWidget* Parent = nullptr);
  // Takes the results of base B and lays them out for the next show.
  void SetResults(TArchiveTestResult Result, int B);
  const TArchiveTestResult& Results() const { return result_; }
  // The details of a grid cell; empty for a gap or a cell beyond the results.
  QString CellDetails(int GridRow, int Column, bool Ctrl);
  // Shows the details of a cell in a message box (nothing for a gap).
  void DrawGridSelectCell(int GridRow, int Column, bool Ctrl);

  TArchiveResultGrid* DrawGrid = nullptr;

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  TAppContext& context_;
  TArchiveTestResult result_;
  int base_ = 0;
};

// "Проверка записей архивов" for base B of the context's controller: the
// test, then the result window (made once under Owner and kept), the
// "not supported" message for 101 or the controller's error.
void RunArchiveTest(TAppContext& Context, int B, QWidget* Owner);
