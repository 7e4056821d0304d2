#pragma once
// A read-only hex view of a byte buffer: offset, 16 bytes per row in hex and
// the same bytes as characters, painted by hand.
#include <QAbstractScrollArea>
#include <QByteArray>

class THexView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit THexView(QWidget* parent = nullptr);

  const QByteArray& Data() const { return data_; }
  void SetData(const QByteArray& Data);
  // Puts Bytes at Offset, growing the buffer as needed.
  void WriteAt(qsizetype Offset, const QByteArray& Bytes);
  void Clear() { SetData(QByteArray()); }
  int RowCount() const { return static_cast<int>((data_.size() + 15) / 16); }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void UpdateScrollBars();
  int RowHeight() const;
  QByteArray data_;
};
