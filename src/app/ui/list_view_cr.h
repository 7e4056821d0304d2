#pragma once
// A list view in report form that keeps one column stretched over the room the
// other columns leave.
#include <QTreeView>

class TListViewCR : public QTreeView {
  Q_OBJECT

 public:
  // Column: the column kept stretched; -1 means the last one.
  explicit TListViewCR(QWidget* parent = nullptr, int Column = -1);

  int StretchColumnIndex() const { return stretchColumn_; }
  void SetStretchColumnIndex(int Column) { stretchColumn_ = Column; }
  // Widens the column to the room left when that is more than 4 pixels wider.
  void StretchColumn();

 protected:
  // After every resize the stretch runs once the pending events are done, so
  // it sees the final width and scroll bar.
  void resizeEvent(QResizeEvent* event) override;

 private:
  int stretchColumn_ = -1;
};
