#pragma once
// A read-only hex view of a byte buffer: offset, 16 bytes per row in hex and
// the same bytes as characters, painted by hand.
#include <QAbstractScrollArea>
#include <QByteArray>
#include <QColor>

class THexView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit THexView(QWidget* parent = nullptr);

  const QByteArray& Data() const { return data_; }
  void SetData(const QByteArray& Data);
  // Puts Bytes at Offset, growing the buffer as needed.
  void WriteAt(qsizetype Offset, const QByteArray& Bytes);
  void Clear() { SetData(QByteArray()); }
  // Adds Bytes at the end, marked (drawn in the marked colour) or not, and
  // scrolls to the end.
  void Append(const QByteArray& Bytes, bool Marked);
  bool IsMarked(qsizetype Index) const { return Index >= 0 && Index < marks_.size() && marks_[Index] != 0; }
  void SetMarkedColour(const QColor& Colour) { markedColour_ = Colour; }
  // A row of column numbers above the bytes.
  void SetShowRuler(bool Show);
  // The selection: bytes from SelStart, SelLength of them (0: none).
  void SetSelection(qsizetype Start, qsizetype Length);
  qsizetype SelStart() const { return selStart_; }
  qsizetype SelLength() const { return selLength_; }
  QByteArray SelectedBytes() const { return data_.mid(selStart_, selLength_); }
  int RowCount() const { return static_cast<int>((data_.size() + 15) / 16); }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void UpdateScrollBars();
  int RowHeight() const;
  int HeaderHeight() const { return showRuler_ ? RowHeight() : 0; }
  // The byte under a point of the viewport; -1 when none.
  qsizetype ByteAt(const QPoint& Pos) const;
  QByteArray data_;
  QByteArray marks_;  // one flag per byte of data_
  QColor markedColour_{128, 0, 0};
  bool showRuler_ = false;
  qsizetype selStart_ = 0;
  qsizetype selLength_ = 0;
  qsizetype anchor_ = -1;
};
