#pragma once
// The program's own input controls: colour feedback (a colour while focused,
// a warning colour while a required field is empty), an underline-only look,
// Enter and Escape moving the focus, an upper-cased first character, a button
// inside the edit, and a numeric edit with unit, precision, bounds, arrows, a
// value gauge and a pop-up track bar. They serve as in-place editors of the
// frames trees (vst_editor.h).
#include <QColor>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "scripts/edit_colours.h"
#include "scripts/num_edit_math.h"

class QSlider;
class QToolButton;

enum TEditStyle { esUnderline, esCtl2D, esCtl3D };
enum TGlyphStyle {
  gsCustom, gsDefault, gsCheck, gsDate, gsDirectory, gsDropDown, gsEllipsis,
  gsFile, gsHelp, gsHome, gsMail, gsOpen, gsSave, gsSearch, gsTime
};
enum TKeySet : unsigned { ksReturn = 1, ksEscape = 2 };
using TKeySets = unsigned;
enum TBevelStyle { bsLowered, bsRaised };

// The common set of properties and behaviour, held by every control.
class TQZEditCommon {
 public:
  // IsEmpty tells whether the control's text is empty.
  TQZEditCommon(QWidget* Control, std::function<bool()> IsEmpty);

  TEditStyle EditStyle() const { return style_; }
  void SetEditStyle(TEditStyle Style);
  bool FirstCharUpperCase = false;
  QColor FocusedColor() const;
  void SetFocusedColor(const QColor& C);
  TKeySets Keys = 0;
  TBevelStyle LineStyle() const { return line_; }
  // Changed only while the look is esUnderline.
  void SetLineStyle(TBevelStyle Style);
  bool Required() const { return colours_.Required(); }
  void SetRequired(bool On);
  QColor RequiredColor() const;
  void SetRequiredColor(const QColor& C);
  // The background the control shows now.
  QColor Color() const;

  // Called by the control.
  void FocusIn();
  void FocusOut();
  void TextChanged();
  // Enter/Escape focus moves and the first capital; true when the key was taken.
  bool KeyPress(class QKeyEvent* Event);
  // The two lines of the underline look, drawn after the control painted itself.
  void PaintUnderline();

 private:
  void Apply();
  QColor ParentColor() const;

  QWidget* control_;
  std::function<bool()> is_empty_;
  TEditColours colours_;
  TEditStyle style_ = esCtl3D;
  TBevelStyle line_ = bsRaised;
};

// A line edit with the common set. AutoSelect selects the whole text on
// entering (not while the left mouse button is held).
class TQZEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit TQZEdit(QWidget* Parent = nullptr);
  TQZEditCommon& Common() { return common_; }
  bool AutoSelect = true;

 protected:
  void focusInEvent(QFocusEvent* Event) override;
  void focusOutEvent(QFocusEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void paintEvent(QPaintEvent* Event) override;

  TQZEditCommon common_;
};

// An edit with a button at its right edge.
class TQZButtonEdit : public TQZEdit {
  Q_OBJECT
 public:
  explicit TQZButtonEdit(QWidget* Parent = nullptr);
  TGlyphStyle GlyphStyle() const { return glyph_style_; }
  void SetGlyphStyle(TGlyphStyle Style);
  // Called when the button is clicked; setting it hooks the button, clearing it unhooks it.
  void SetOnButtonClick(std::function<void()> Handler);
  QToolButton* Button() const { return button_; }
  // True while the button's click handler runs.
  bool ButtonClickRunning() const { return clicking_; }

 protected:
  void resizeEvent(QResizeEvent* Event) override;
  void changeEvent(QEvent* Event) override;

 private:
  void Layout();
  QToolButton* button_;
  TGlyphStyle glyph_style_ = gsDefault;
  std::function<void()> on_click_;
  QMetaObject::Connection click_connection_;
  bool clicking_ = false;
};

// A combo box with the common set; selects its text on entering.
class TQZComboEdit : public QComboBox {
  Q_OBJECT
 public:
  explicit TQZComboEdit(QWidget* Parent = nullptr);
  TQZEditCommon& Common() { return common_; }
  bool DroppedDown() const;

 protected:
  void focusInEvent(QFocusEvent* Event) override;
  void focusOutEvent(QFocusEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void paintEvent(QPaintEvent* Event) override;

 private:
  TQZEditCommon common_;
};

class TQZNumEdit;

// The strip under a numeric edit that shows the value and takes it from the mouse.
class TQZNumEditGauge : public QWidget {
  Q_OBJECT
 public:
  explicit TQZNumEditGauge(TQZNumEdit* Edit);

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;

 private:
  TQZNumEdit* edit_;
  bool tracking_ = false;
};

// The pop-up that holds the track bar; a tool window that never takes the
// activation from the edit's window.
class TQZNumEditPopupForm : public QWidget {
  Q_OBJECT
 public:
  explicit TQZNumEditPopupForm(QWidget* Owner);
  QSlider* TrackBar() const { return track_bar_; }

 private:
  QSlider* track_bar_;
};

class TQZNumEdit : public TQZEdit {
  Q_OBJECT
 public:
  explicit TQZNumEdit(QWidget* Parent = nullptr);
  ~TQZNumEdit() override;

  // The value as shown (the shown text read back).
  double Value() const;
  void SetValue(double V);
  double MinValue() const { return s_.MinValue; }
  void SetMinValue(double V);
  double MaxValue() const { return s_.MaxValue; }
  void SetMaxValue(double V);
  double Increment() const { return s_.Increment; }
  void SetIncrement(double V) { s_.Increment = V; }
  int Precision() const { return s_.Precision; }
  void SetPrecision(int P);
  QString ValueUnit() const { return QString::fromStdString(s_.ValueUnit); }
  void SetValueUnit(const QString& Unit);
  double GaugeMinValue() const { return s_.GaugeMinValue; }
  void SetGaugeMinValue(double V);
  double GaugeMaxValue() const { return s_.GaugeMaxValue; }
  void SetGaugeMaxValue(double V);
  double GaugeAroundCenter() const { return s_.GaugeAroundCenter; }
  void SetGaugeAroundCenter(double V);
  double IncrementGauge() const { return s_.IncrementGauge; }
  void SetIncrementGauge(double V) { s_.IncrementGauge = V; }
  QColor GaugeBeginColor() const { return gauge_begin_; }
  void SetGaugeBeginColor(const QColor& C);
  QColor GaugeEndColor() const { return gauge_end_; }
  void SetGaugeEndColor(const QColor& C);
  int GaugeHeight() const { return gauge_height_; }
  void SetGaugeHeight(int H);
  int TrackBarWidth() const { return track_bar_width_; }
  void SetTrackBarWidth(int W);
  Qt::Orientation TrackBarOrientation() const { return orientation_; }
  void SetTrackBarOrientation(Qt::Orientation O);
  bool TrackBarEnabled() const { return track_bar_enabled_; }
  void SetTrackBarEnabled(bool On);
  bool EditorEnabled = false;  // paste and cut allowed
  bool DroppedDown() const { return dropped_down_; }
  // Loading: value changes fire no OnChange.
  bool Loading = false;

  // Fired when a new value differs from the one shown before.
  std::function<void()> OnChange;

  const TNumEditSettings& Settings() const { return s_; }
  QToolButton* UpButton() const { return up_; }
  QToolButton* DownButton() const { return down_; }
  QToolButton* DropButton() const { return drop_; }
  TQZNumEditGauge* Gauge() const { return gauge_; }
  TQZNumEditPopupForm* Popup() const { return popup_.get(); }
  // One arrow step (the arrows and the Up and Down keys).
  void Step(bool Up);
  // Reads the typed text (before a step, on leaving, on every setter).
  void ReadField();
  // The pop-up track bar: opened at the global point Pressed, followed by
  // the pointer at Global while the button is held, closed on release.
  void DropDown(const QPoint& Pressed);
  void TrackTo(const QPoint& Global);
  void CloseUp();

 protected:
  void keyPressEvent(QKeyEvent* Event) override;
  void focusOutEvent(QFocusEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void contextMenuEvent(QContextMenuEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  friend class TQZNumEditGauge;
  char Separator() const;
  void ShowValue();
  void Layout();
  void ValueChangedFrom(double Before);

  TNumEditSettings s_;
  double value_ = 0;
  QColor gauge_begin_;
  QColor gauge_end_;
  int gauge_height_ = 3;
  int track_bar_width_ = 125;
  Qt::Orientation orientation_ = Qt::Horizontal;
  bool track_bar_enabled_ = true;
  bool dropped_down_ = false;
  QWidget* panel_;
  QToolButton* up_;
  QToolButton* down_;
  QToolButton* drop_;
  TQZNumEditGauge* gauge_;
  std::unique_ptr<TQZNumEditPopupForm> popup_;
};

// A date-time edit with the colours, keys and alignment of the set.
class TQZDateTimeEdit : public QDateTimeEdit {
  Q_OBJECT
 public:
  explicit TQZDateTimeEdit(QWidget* Parent = nullptr);
  TQZEditCommon& Common() { return common_; }
  bool DroppedDown() const;

 protected:
  void focusInEvent(QFocusEvent* Event) override;
  void focusOutEvent(QFocusEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;

 private:
  TQZEditCommon common_;
};
