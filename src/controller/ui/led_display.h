#pragma once
// A small seven-segment display: a fixed number of cells, each showing a digit,
// a minus sign or a blank, with lit segments in one colour and dark ones in
// another, so an unlit segment is still visible as on a real display.
#include <QColor>
#include <QString>
#include <QWidget>

class TLedDisplay : public QWidget {
 public:
  explicit TLedDisplay(int Cells = 2, QWidget* parent = nullptr);

  // The text shown; a longer text shows its last characters, a shorter one is
  // right-aligned.
  QString Caption() const { return caption_; }
  void SetCaption(const QString& Caption);
  int Cells() const { return cells_; }
  // The segments of cell I (0 = leftmost) that are lit, bit 0 = a .. bit 6 = g.
  int LitSegments(int I) const;

  QColor SegmentOnColor = QColor(0x80, 0x00, 0x00);   // maroon
  QColor SegmentOffColor = QColor(0xC0, 0xC0, 0xC0);  // silver

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int cells_;
  QString caption_;
};
