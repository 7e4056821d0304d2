/*
 * Implements a family of Qt edit controls for text, text with a button, lists, numbers and dates
 * that share focus and required-field colours and Enter/Escape navigation. The shared part is
 * TQZEditCommon, which each control holds as common_ and calls from its own event handlers. The
 * numeric edit keeps its number in value_ and treats the text as a formatted view: typed text
 * comes in through ReadField, while buttons, gauge and slider go through SetValue. Both ways end
 * in ValueChangedFrom, which refreshes the gauge and the slider and reports a change.
 */
#include "scripts/ui/qz_edit.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kStartWidth = 101;
constexpr int kStartHeight = 21;
constexpr int kPanelButtonWidth = 11;
constexpr int kPopupBorder = 4;
// Thumb length assumed when pointer positions are turned into slider positions: a bar 115 pixels
// wide leaves 100 pixels of travel.
constexpr int kThumbLength = 15;

// Drops the alpha byte, so colours are kept as plain 24-bit numbers; FromRgb puts full opacity
// back.
uint32_t Rgb(const QColor& c) { return static_cast<uint32_t>(c.rgb() & 0xFFFFFF); }
QColor FromRgb(uint32_t c) { return QColor::fromRgb(static_cast<QRgb>(0xFF000000u | c)); }

// Qt reports the Enter of the numeric keypad as Key_Enter and the main one as Key_Return.
bool IsEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

// The next (or previous) control of the window that takes the focus by Tab.
void MoveFocus(QWidget* From, bool Forward) {
  QWidget* w = From;
  // The focus chain is a ring, so the walk normally ends on meeting From again; the counter bounds
  // it in any case.
  for (int guard = 0; guard < 1000; ++guard) {
    w = Forward ? w->nextInFocusChain() : w->previousInFocusChain();
    if (!w || w == From) return;
    // The focus policy is tested by bit: StrongFocus contains TabFocus, ClickFocus does not.
    // From's own children are passed over, otherwise the focus could land on an inner part of the
    // same control.
    if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled() && w->window() == From->window() &&
        !From->isAncestorOf(w)) {
      w->setFocus(Forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      return;
    }
  }
}

// Glyphs of the button edit, from the desktop's icon theme, else the style's.
QIcon GlyphIcon(TGlyphStyle Style, QWidget* W) {
  struct Entry {
    TGlyphStyle style;
    const char* theme;
    QStyle::StandardPixmap fallback;
  };
  static const Entry kEntries[] = {
      {gsCheck, "object-select", QStyle::SP_DialogApplyButton},
      {gsDate, "x-office-calendar", QStyle::SP_FileDialogDetailedView},
      {gsDirectory, "folder", QStyle::SP_DirIcon},
      {gsEllipsis, "document-properties", QStyle::SP_FileDialogContentsView},
      {gsFile, "text-x-generic", QStyle::SP_FileIcon},
      {gsHelp, "help-contents", QStyle::SP_DialogHelpButton},
      {gsHome, "go-home", QStyle::SP_DirHomeIcon},
      {gsMail, "mail-message-new", QStyle::SP_MessageBoxInformation},
      {gsOpen, "document-open", QStyle::SP_DialogOpenButton},
      {gsSave, "document-save", QStyle::SP_DialogSaveButton},
      {gsSearch, "edit-find", QStyle::SP_FileDialogContentsView},
      {gsTime, "preferences-system-time", QStyle::SP_BrowserReload},
  };
  // The style's icon is used if the desktop theme lacks the named one. A style that is not in the
  // table gives an empty icon.
  for (const Entry& e : kEntries)
    if (e.style == Style) return QIcon::fromTheme(QString::fromLatin1(e.theme), W->style()->standardIcon(e.fallback));
  return {};
}

// The combo box's arrow as the style draws it.
QIcon DropDownIcon(QWidget* W) {
  QPixmap pixmap(12, 12);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  QStyleOption option;
  option.initFrom(W);
  option.rect = pixmap.rect();
  W->style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &option, &painter, W);
  // Painting has to end before the pixmap is copied into the icon.
  painter.end();
  return QIcon(pixmap);
}

}  // namespace

// ---------------------------------------------------------------- common set

TQZEditCommon::TQZEditCommon(QWidget* Control, std::function<bool()> IsEmpty)
    : control_(Control),
      is_empty_(std::move(IsEmpty)),
      colours_(Rgb(QApplication::palette().color(QPalette::Base)), Rgb(Control->palette().color(QPalette::Base))) {
  // A starting size for a control placed by hand; a layout sets its own.
  Control->resize(kStartWidth, kStartHeight);
}

// The other methods change colours_ and then call this to bring the result to the screen. The
// Button role gets the colour too, because some styles paint a closed combo box with it.
void TQZEditCommon::Apply() {
  QPalette p = control_->palette();
  const QColor c = FromRgb(colours_.Color());
  p.setColor(QPalette::Base, c);
  p.setColor(QPalette::Button, c);
  control_->setPalette(p);
}

// Read at the moment of the call, so a later change of the parent's colour shows after the next
// event that asks again. A control without a parent uses the application's window colour.
QColor TQZEditCommon::ParentColor() const {
  const QWidget* parent = control_->parentWidget();
  return parent ? parent->palette().color(parent->backgroundRole()) : QApplication::palette().color(QPalette::Window);
}

// The underlined style drops the frame and takes the parent's colour, so that only the line drawn
// by PaintUnderline sets the field apart. Other styles go back to the normal colour. The frame is
// switched for line edits and combo boxes; a date-time edit is neither and keeps its own.
void TQZEditCommon::SetEditStyle(TEditStyle Style) {
  style_ = Style;
  if (auto* edit = qobject_cast<QLineEdit*>(control_)) edit->setFrame(Style != esUnderline);
  if (auto* combo = qobject_cast<QComboBox*>(control_)) combo->setFrame(Style != esUnderline);
  if (Style == esUnderline) {
    colours_.SetColor(Rgb(ParentColor()));
  } else {
    colours_.SetColor(colours_.NormalColor());
  }
  Apply();
  control_->update();
}

QColor TQZEditCommon::FocusedColor() const { return FromRgb(colours_.FocusedColor()); }

void TQZEditCommon::SetFocusedColor(const QColor& C) {
  colours_.SetFocusedColor(Rgb(C));
  Apply();
}

// Ignored unless the underlined style is already set, so SetEditStyle has to come first.
void TQZEditCommon::SetLineStyle(TBevelStyle Style) {
  if (style_ != esUnderline) return;
  line_ = Style;
  control_->update();
}

void TQZEditCommon::SetRequired(bool On) {
  colours_.SetRequired(On, is_empty_(), style_ == esUnderline, Rgb(ParentColor()));
  Apply();
}

QColor TQZEditCommon::RequiredColor() const { return FromRgb(colours_.RequiredColor()); }

void TQZEditCommon::SetRequiredColor(const QColor& C) {
  colours_.SetRequiredColor(Rgb(C), is_empty_());
  Apply();
}

QColor TQZEditCommon::Color() const { return FromRgb(colours_.Color()); }

void TQZEditCommon::FocusIn() {
  colours_.Enter();
  Apply();
}

void TQZEditCommon::FocusOut() {
  colours_.Leave(is_empty_());
  // An underlined field blends into its parent again when it loses the focus. A required field
  // that is still empty is left out, since the parent's colour would hide its marking.
  if (style_ == esUnderline && !(colours_.Required() && is_empty_())) colours_.SetColor(Rgb(ParentColor()));
  Apply();
}

void TQZEditCommon::TextChanged() {
  colours_.TextChanged(is_empty_());
  Apply();
}

// True means the key was used and the caller must not pass it on to its base class. Enter moves to
// the next control and Escape to the previous one, each only if its flag is in Keys; the key
// counts as used even if no other control can take the focus.
bool TQZEditCommon::KeyPress(QKeyEvent* Event) {
  // The keypad flag is ignored, as Qt sets it for the keypad's Enter, which would otherwise not
  // count as a plain key.
  const bool plain = (Event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  if (plain && IsEnter(Event->key()) && (Keys & ksReturn)) {
    MoveFocus(control_, true);
    return true;
  }
  if (plain && Event->key() == Qt::Key_Escape && (Keys & ksEscape)) {
    MoveFocus(control_, false);
    return true;
  }
  return false;
}

// Must be called from paintEvent after the base class has painted, because it opens its own
// painter and draws on top. The line takes the last two pixel rows, 19 and 20 at a height of 21;
// the raised style puts the light row above the dark one, other styles the reverse.
void TQZEditCommon::PaintUnderline() {
  if (style_ != esUnderline) return;
  QPainter painter(control_);
  const QPalette& p = control_->palette();
  const QColor light = p.color(QPalette::Light);
  const QColor dark = p.color(QPalette::Dark);
  const int w = control_->width();
  const int h = control_->height();
  painter.setPen(line_ == bsRaised ? light : dark);
  painter.drawLine(0, h - 2, w, h - 2);
  painter.setPen(line_ == bsRaised ? dark : light);
  painter.drawLine(0, h - 1, w, h - 1);
}

// ---------------------------------------------------------------- edit

TQZEdit::TQZEdit(QWidget* Parent) : QLineEdit(Parent), common_(this, [this] { return text().isEmpty(); }) {
  connect(this, &QLineEdit::textChanged, this, [this] { common_.TextChanged(); });
}

void TQZEdit::focusInEvent(QFocusEvent* Event) {
  common_.FocusIn();
  QLineEdit::focusInEvent(Event);
  // With the left button down the click is about to place the caret, so the text is not selected.
  if (AutoSelect && !(QApplication::mouseButtons() & Qt::LeftButton)) selectAll();
}

void TQZEdit::focusOutEvent(QFocusEvent* Event) {
  QLineEdit::focusOutEvent(Event);
  common_.FocusOut();
}

void TQZEdit::keyPressEvent(QKeyEvent* Event) {
  if (common_.KeyPress(Event)) return;
  if (IsEnter(Event->key())) {  // Enter never reaches the line edit itself
    // An ignored key event goes on to the parent, so a dialog can still react to Enter with its
    // default button.
    Event->ignore();
    return;
  }
  // Applies to the first character of an empty field and to the letters a to z: "a" becomes "A",
  // while a Cyrillic letter takes the normal way below.
  if (common_.FirstCharUpperCase && text().isEmpty() && Event->text().size() == 1) {
    const QChar c = Event->text().at(0);
    if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) {
      insert(c.toUpper());
      return;
    }
  }
  QLineEdit::keyPressEvent(Event);
}

void TQZEdit::paintEvent(QPaintEvent* Event) {
  QLineEdit::paintEvent(Event);
  common_.PaintUnderline();
}

// ---------------------------------------------------------------- button edit

TQZButtonEdit::TQZButtonEdit(QWidget* Parent) : TQZEdit(Parent), button_(new QToolButton(this)) {
  button_->setCursor(Qt::ArrowCursor);
  // The button takes no focus, so clicking it does not make the edit lose its own.
  button_->setFocusPolicy(Qt::NoFocus);
  button_->setAutoRaise(common_.EditStyle() != esCtl3D);
  Layout();
}

void TQZButtonEdit::SetGlyphStyle(TGlyphStyle Style) {
  glyph_style_ = Style;
  // A custom glyph is the caller's business, so the icon already on the button stays. gsDefault,
  // in contrast, removes it.
  if (Style == gsCustom) return;
  if (Style == gsDefault)
    button_->setIcon(QIcon());
  else if (Style == gsDropDown)
    button_->setIcon(DropDownIcon(this));
  else
    button_->setIcon(GlyphIcon(Style, this));
}

void TQZButtonEdit::SetOnButtonClick(std::function<void()> Handler) {
  on_click_ = std::move(Handler);
  // The former connection is cut first; otherwise every new handler would add one more call per
  // click. An empty handler just leaves the button unconnected.
  disconnect(click_connection_);
  if (on_click_)
    click_connection_ = connect(button_, &QToolButton::clicked, this, [this] {
      // Set for exactly as long as the handler runs, so other code can tell that a button click is
      // in progress.
      clicking_ = true;
      if (on_click_) on_click_();
      clicking_ = false;
    });
}

// The button fills the right end and is one pixel narrower than the control is high: at 101 by 21
// it is 20 wide and starts at 81. The right text margin has the same width, so text does not run
// under it.
void TQZButtonEdit::Layout() {
  const int w = std::max(height() - 1, 1);
  button_->setGeometry(width() - w, 0, w, height());
  button_->setAutoRaise(common_.EditStyle() != esCtl3D);
  setTextMargins(0, 0, w, 0);
}

void TQZButtonEdit::resizeEvent(QResizeEvent* Event) {
  TQZEdit::resizeEvent(Event);
  Layout();
}

void TQZButtonEdit::changeEvent(QEvent* Event) {
  TQZEdit::changeEvent(Event);
  if (Event->type() == QEvent::EnabledChange) button_->setEnabled(isEnabled());
}

// ---------------------------------------------------------------- combo box

TQZComboEdit::TQZComboEdit(QWidget* Parent)
    : QComboBox(Parent), common_(this, [this] { return currentText().isEmpty(); }) {
  connect(this, &QComboBox::currentTextChanged, this, [this] { common_.TextChanged(); });
}

bool TQZComboEdit::DroppedDown() const { return view() && view()->isVisible(); }

void TQZComboEdit::focusInEvent(QFocusEvent* Event) {
  common_.FocusIn();
  QComboBox::focusInEvent(Event);
  // A combo box that is not editable has no line edit to select in.
  if (isEditable() && lineEdit() && !(QApplication::mouseButtons() & Qt::LeftButton)) lineEdit()->selectAll();
}

void TQZComboEdit::focusOutEvent(QFocusEvent* Event) {
  QComboBox::focusOutEvent(Event);
  // While the list is open the focus has merely gone to it, so the control keeps its focused look.
  if (!DroppedDown()) common_.FocusOut();
}

void TQZComboEdit::keyPressEvent(QKeyEvent* Event) {
  // With the list open, Enter and Escape belong to the list, so the navigation and the Enter rule
  // are skipped.
  if (!DroppedDown()) {
    if (common_.KeyPress(Event)) return;
    if (IsEnter(Event->key())) {
      Event->ignore();
      return;
    }
    if (common_.FirstCharUpperCase && isEditable() && currentText().isEmpty() && Event->text().size() == 1) {
      const QChar c = Event->text().at(0);
      if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) {
        lineEdit()->insert(c.toUpper());
        return;
      }
    }
  }
  QComboBox::keyPressEvent(Event);
}

void TQZComboEdit::paintEvent(QPaintEvent* Event) {
  QComboBox::paintEvent(Event);
  common_.PaintUnderline();
}

// ---------------------------------------------------------------- gauge and pop-up

TQZNumEditGauge::TQZNumEditGauge(TQZNumEdit* Edit) : QWidget(Edit), edit_(Edit) { setCursor(Qt::ArrowCursor); }

// The bar is worked out for the width inside a one-pixel frame, which is why its positions are
// shifted by 1 when drawn. The frame comes last, over the bar and the centre line.
void TQZNumEditGauge::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect r = rect();
  painter.fillRect(r, edit_->palette().color(QPalette::Base));
  const int inner = std::max(r.width() - 2, 0);
  const TGaugeBar bar = NumEditGaugeBar(edit_->Settings(), edit_->Value(), inner);
  const QColor colour = QColor::fromRgb(static_cast<QRgb>(
      0xFF000000u | GaugeColour(static_cast<uint32_t>(edit_->GaugeBeginColor().rgb() & 0xFFFFFF),
                                static_cast<uint32_t>(edit_->GaugeEndColor().rgb() & 0xFFFFFF), bar.Fraction)));
  if (bar.Visible && bar.To > bar.From) painter.fillRect(QRect(1 + bar.From, 1, bar.To - bar.From, r.height() - 2), colour);
  if (bar.Centred) {
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawLine(1 + bar.CentrePosition, 1, 1 + bar.CentrePosition, r.height() - 2);
  }
  painter.setPen(palette().color(QPalette::Button));
  // drawRect with a one-pixel pen covers one column and one row more than the rectangle's size, so
  // it is made smaller to stay inside the widget.
  painter.drawRect(r.adjusted(0, 0, -1, -1));
}

// Pressing sets the value under the pointer at once and starts a drag. Qt keeps sending moves to
// the pressed widget, so the drag goes on when the pointer leaves the gauge.
void TQZNumEditGauge::mousePressEvent(QMouseEvent* Event) {
  if (Event->button() != Qt::LeftButton) return;
  tracking_ = true;
  edit_->setFocus(Qt::MouseFocusReason);
  edit_->deselect();
  edit_->SetValue(GaugeValueAt(edit_->Settings(), Event->position().toPoint().x() + 1, width()));
}

void TQZNumEditGauge::mouseMoveEvent(QMouseEvent* Event) {
  if (tracking_) edit_->SetValue(GaugeValueAt(edit_->Settings(), Event->position().toPoint().x() + 1, width()));
}

void TQZNumEditGauge::mouseReleaseEvent(QMouseEvent* Event) {
  if (!tracking_) return;
  tracking_ = false;
  edit_->SetValue(GaugeValueAt(edit_->Settings(), Event->position().toPoint().x() + 1, width()));
  // The selection is left until the drag is over, since each SetValue rewrites the text and would
  // clear it.
  if (edit_->AutoSelect) edit_->selectAll();
}

// The pop-up is a separate top-level window without a Qt parent, so the unique_ptr in TQZNumEdit
// has to free it. Its flags keep it from taking the focus, because the edit must stay active while
// the slider is shown. TQZNumEdit moves the slider, following the mouse through its drop button.
TQZNumEditPopupForm::TQZNumEditPopupForm(QWidget* Owner)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  auto* frame = new QFrame(this);
  frame->setFrameShape(QFrame::Panel);
  frame->setFrameShadow(QFrame::Raised);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(frame);
  auto* inner = new QVBoxLayout(frame);
  inner->setContentsMargins(kPopupBorder, kPopupBorder, kPopupBorder, kPopupBorder);
  track_bar_ = new QSlider(Qt::Horizontal, frame);
  track_bar_->setRange(0, kTrackBarMax);
  track_bar_->setTickInterval(50);
  track_bar_->setTickPosition(QSlider::TicksAbove);
  track_bar_->setFocusPolicy(Qt::NoFocus);
  inner->addWidget(track_bar_);
  (void)Owner;
}

// ---------------------------------------------------------------- numeric edit

TQZNumEdit::TQZNumEdit(QWidget* Parent)
    : TQZEdit(Parent),
      gauge_begin_(QApplication::palette().color(QPalette::Highlight)),
      gauge_end_(QApplication::palette().color(QPalette::Highlight)),
      panel_(new QWidget(this)),
      up_(new QToolButton(panel_)),
      down_(new QToolButton(panel_)),
      drop_(new QToolButton(panel_)),
      gauge_(new TQZNumEditGauge(this)),
      popup_(std::make_unique<TQZNumEditPopupForm>(this)) {
  for (QToolButton* b : {up_, down_, drop_}) {
    b->setFocusPolicy(Qt::NoFocus);
    b->setCursor(Qt::ArrowCursor);
    b->setAutoRaise(true);
  }
  up_->setArrowType(Qt::UpArrow);
  down_->setArrowType(Qt::DownArrow);
  // A button held down sends clicked again and again, so the value keeps stepping.
  up_->setAutoRepeat(true);
  down_->setAutoRepeat(true);
  drop_->setArrowType(Qt::DownArrow);
  connect(up_, &QToolButton::clicked, this, [this] { Step(true); });
  connect(down_, &QToolButton::clicked, this, [this] { Step(false); });
  // The drop button works by event filter instead of clicked, as it has to act on the press itself
  // and follow the drag up to the release.
  drop_->installEventFilter(this);
  ShowValue();
  Layout();
}

TQZNumEdit::~TQZNumEdit() = default;

// The number functions take one char, so a decimal point that is longer or not ASCII is replaced
// by a full stop.
char TQZNumEdit::Separator() const {
  const QString point = locale().decimalPoint();
  return point.size() == 1 && point.at(0).unicode() < 128 ? static_cast<char>(point.at(0).unicode()) : '.';
}

// Gives the number as ShownNumEditValue derives it from value_ and the settings, not value_
// itself. The change test in ValueChangedFrom therefore compares these derived numbers.
double TQZNumEdit::Value() const { return ShownNumEditValue(s_, value_, Separator()); }

// setText puts the caret at the end and drops the selection, so callers that run during typing
// save the caret and set it back.
void TQZNumEdit::ShowValue() {
  setText(QString::fromStdString(FormatNumEditValue(value_, s_.Precision, s_.ValueUnit, Separator())));
}

// Before has to be read with Value() ahead of the change to value_. An equal value ends here,
// which also stops a handler that sets the same number again from looping. Loading silences
// OnChange, while the gauge and an open slider still follow.
void TQZNumEdit::ValueChangedFrom(double Before) {
  if (Value() == Before) return;
  gauge_->update();
  if (dropped_down_) popup_->TrackBar()->setValue(TrackBarPosition(s_, Value(), false));
  if (!Loading && OnChange) OnChange();
}

// The text is rewritten even if the number stays the same, so a half-typed entry is lost; call
// ReadField first where it should count.
void TQZNumEdit::SetValue(double V) {
  const double before = Value();
  value_ = ClampNumEditValue(s_, V);
  ShowValue();
  ValueChangedFrom(before);
}

// Takes the typed text over into value_. If the reader reverts the entry, the old value is shown
// again and the caret goes one place left of where it stood, from 4 to 3 for example, and not
// below 0.
void TQZNumEdit::ReadField() {
  const TNumEditRead r = ReadNumEditField(s_, text().toStdString(), value_, Separator());
  const double before = Value();
  value_ = r.Value;
  if (r.Reverted) {
    const int caret = cursorPosition();
    ShowValue();
    setCursorPosition(std::max(caret - 1, 0));
  }
  ValueChangedFrom(before);
}

void TQZNumEdit::SetMinValue(double V) {
  s_.MinValue = V;
  // Setting the current value again pulls it inside the new limit, which can call OnChange.
  SetValue(value_);
  gauge_->update();
}

void TQZNumEdit::SetMaxValue(double V) {
  s_.MaxValue = V;
  SetValue(value_);
  gauge_->update();
}

void TQZNumEdit::SetPrecision(int P) {
  // The typed text must be read under the old precision before the new one reformats it.
  ReadField();
  s_.Precision = ClampPrecision(P);
  ShowValue();
}

void TQZNumEdit::SetValueUnit(const QString& Unit) {
  // The text still carries the old unit, so it is read before the unit changes.
  ReadField();
  s_.ValueUnit = Unit.toStdString();
  ShowValue();
}

void TQZNumEdit::SetGaugeMinValue(double V) {
  s_.GaugeMinValue = V;
  gauge_->update();
}

void TQZNumEdit::SetGaugeMaxValue(double V) {
  s_.GaugeMaxValue = V;
  gauge_->update();
}

void TQZNumEdit::SetGaugeAroundCenter(double V) {
  s_.GaugeAroundCenter = V;
  gauge_->update();
}

void TQZNumEdit::SetGaugeBeginColor(const QColor& C) {
  gauge_begin_ = C;
  gauge_->update();
}

void TQZNumEdit::SetGaugeEndColor(const QColor& C) {
  gauge_end_ = C;
  gauge_->update();
}

// A negative height counts as 0, and at 0 Layout hides the gauge.
void TQZNumEdit::SetGaugeHeight(int H) {
  gauge_height_ = std::max(H, 0);
  Layout();
}

void TQZNumEdit::SetTrackBarWidth(int W) { track_bar_width_ = ClampTrackBarWidth(W); }

void TQZNumEdit::SetTrackBarOrientation(Qt::Orientation O) {
  orientation_ = O;
  drop_->setArrowType(O == Qt::Horizontal ? Qt::DownArrow : Qt::LeftArrow);
  Layout();
}

void TQZNumEdit::SetTrackBarEnabled(bool On) {
  track_bar_enabled_ = On;
  Layout();
}

// Places the buttons at the right edge and the gauge along the bottom, and keeps the text clear of
// both by margins. Has to run again after any change to the size, the gauge height or the slider
// button.
void TQZNumEdit::Layout() {
  const QFontMetrics own(font());
  const QFontMetrics system(QApplication::font());
  const int border = style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
  // Raising the minimum can resize the control and so call Layout again through resizeEvent; the
  // inner call finds the minimum already set, so this ends there.
  setMinimumHeight(own.height() + std::min(system.height(), own.height()) / 4 + 4 * border + gauge_height_ + 3);
  const int buttons = kPanelButtonWidth * (track_bar_enabled_ ? 2 : 1);
  const int h = std::max(height() - gauge_height_ - 2, 2);
  panel_->setGeometry(width() - buttons - 1, 1, buttons, h);
  up_->setGeometry(0, 0, kPanelButtonWidth, h / 2);
  // The lower button gets the odd pixel: with h at 19 the upper one is 9 high and this one 10.
  down_->setGeometry(0, h / 2, kPanelButtonWidth, h - h / 2);
  drop_->setVisible(track_bar_enabled_);
  drop_->setGeometry(kPanelButtonWidth, 0, kPanelButtonWidth, h);
  gauge_->setVisible(gauge_height_ > 0);
  gauge_->setGeometry(2, height() - gauge_height_ - 2, std::max(width() - 4, 0), gauge_height_);
  setTextMargins(0, 0, buttons + 1, gauge_height_);
}

void TQZNumEdit::resizeEvent(QResizeEvent* Event) {
  TQZEdit::resizeEvent(Event);
  Layout();
}

void TQZNumEdit::Step(bool Up) {
  // A number typed but not yet taken over is read first, so stepping starts from what the user
  // sees.
  ReadField();
  SetValue(StepNumEditValue(s_, Value(), Up));
  if (!hasFocus()) setFocus(Qt::OtherFocusReason);
  if (AutoSelect) selectAll();
  gauge_->update();
}

void TQZNumEdit::keyPressEvent(QKeyEvent* Event) {
  const bool plain = (Event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  if (plain && (Event->key() == Qt::Key_Up || Event->key() == Qt::Key_Down)) {
    Step(Event->key() == Qt::Key_Up);
    return;
  }
  if (!EditorEnabled && (Event->matches(QKeySequence::Paste) || Event->matches(QKeySequence::Cut))) return;
  TQZEdit::keyPressEvent(Event);
  // With a unit, a text that ends in a digit is read and shown again at
  // once, so the unit stays attached.
  if (!s_.ValueUnit.empty() && !Event->text().isEmpty()) {
    QString shown = text();
    const QString unit = ValueUnit();
    // The unit is cut off before looking at the last character: with the unit "kg", "12 kg" gives
    // "12" and is read. A text ending in a separator, such as "12,", is left alone so that the
    // decimals can still be typed.
    const int at = shown.indexOf(unit);
    if (at >= 2) shown = shown.left(at).trimmed();
    if (!shown.isEmpty() && shown.back().isDigit()) {
      const int caret = cursorPosition();
      ReadField();
      ShowValue();
      // ShowValue moved the caret to the end; it goes back to its place, or to the end if the new
      // text is shorter.
      setCursorPosition(std::min(caret, static_cast<int>(text().size())));
    }
  }
}

void TQZNumEdit::focusOutEvent(QFocusEvent* Event) {
  ReadField();
  // Applies the limits and rewrites the text in its full format, so an entry beyond the limits
  // does not outlast the focus.
  SetValue(value_);
  TQZEdit::focusOutEvent(Event);
}

void TQZNumEdit::contextMenuEvent(QContextMenuEvent* Event) {
  // Qt leaves the menu to the caller, so the unique_ptr frees it after exec. Its actions are
  // recognised by the object names Qt gives them, which do not depend on the language.
  std::unique_ptr<QMenu> menu(createStandardContextMenu());
  if (!EditorEnabled)
    for (QAction* a : menu->actions())
      if (a->objectName() == QLatin1String("edit-paste") || a->objectName() == QLatin1String("edit-cut"))
        a->setEnabled(false);
  menu->exec(Event->globalPos());
}

// Opens the slider window for a drag that began on the drop button. The typed text is read first,
// so the slider starts at the number shown.
void TQZNumEdit::DropDown(const QPoint& Pressed) {
  ReadField();
  QSlider* bar = popup_->TrackBar();
  bar->setOrientation(orientation_);
  bar->setTickPosition(orientation_ == Qt::Horizontal ? QSlider::TicksAbove : QSlider::TicksLeft);
  bar->setValue(TrackBarPosition(s_, Value(), false));
  if (orientation_ == Qt::Horizontal)
    popup_->resize(track_bar_width_ + 2 * kPopupBorder, bar->sizeHint().height() + 2 * kPopupBorder);
  else
    popup_->resize(bar->sizeHint().width() + 2 * kPopupBorder, track_bar_width_ + 2 * kPopupBorder);
  // The thumb comes to lie under the point where the button was pressed.
  const int length = track_bar_width_ - kThumbLength;
  // Distance from the window's edge to the middle of the thumb: border 4, half a thumb 7, then the
  // travel. For a track width of 115 and a slider at half its maximum this is 4 + 7 + 50 = 61, so
  // the window opens 61 pixels left of the pointer.
  const int along = kPopupBorder + kThumbLength / 2 + bar->value() * length / kTrackBarMax;
  const QPoint below = drop_->mapToGlobal(QPoint(0, drop_->height()));
  // A vertical slider grows upwards, so its distance counts from the bottom edge and is taken from
  // the height.
  if (orientation_ == Qt::Horizontal)
    popup_->move(Pressed.x() - along, below.y());
  else
    popup_->move(drop_->mapToGlobal(QPoint(drop_->width(), 0)).x(), Pressed.y() - (popup_->height() - along));
  popup_->show();
  // The event filter swallows the press, so the button would not look pressed by itself.
  drop_->setDown(true);
  dropped_down_ = true;
}

// Reverses the placement in DropDown: half a thumb is taken off the pointer's position to get the
// offset along the travel. On a bar 115 wide, x = 57 gives offset 50 of 100, the middle.
void TQZNumEdit::TrackTo(const QPoint& Global) {
  if (!dropped_down_) return;
  QSlider* bar = popup_->TrackBar();
  const QPoint local = bar->mapFromGlobal(Global);
  int offset;
  int length;
  if (orientation_ == Qt::Horizontal) {
    length = bar->width() - kThumbLength;
    offset = local.x() - kThumbLength / 2;
  } else {
    length = bar->height() - kThumbLength;
    offset = bar->height() - kThumbLength / 2 - local.y();  // upwards from the bottom
  }
  SetValue(TrackBarValueAt(s_, offset, length));
  bar->setValue(TrackBarPosition(s_, Value(), false));
}

// The value was already set during the drag, so closing only hides the window and restores the
// button.
void TQZNumEdit::CloseUp() {
  if (!dropped_down_) return;
  popup_->hide();
  drop_->setDown(false);
  dropped_down_ = false;
  if (AutoSelect) selectAll();
}

// One gesture runs through here: the press opens the slider, moves change the value and the
// release closes it. The pressed button keeps receiving the mouse even over the pop-up, so no
// events are needed from that window. Returning true keeps them from the button; other mouse
// buttons take the normal way.
bool TQZNumEdit::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == drop_ && track_bar_enabled_) {
    switch (Event->type()) {
      case QEvent::MouseButtonPress: {
        auto* m = static_cast<QMouseEvent*>(Event);
        if (m->button() != Qt::LeftButton) break;
        DropDown(m->globalPosition().toPoint());
        return true;
      }
      case QEvent::MouseMove:
        // Moves without a preceding press also arrive here; TrackTo ignores them while the slider
        // is closed.
        TrackTo(static_cast<QMouseEvent*>(Event)->globalPosition().toPoint());
        return true;
      case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(Event)->button() != Qt::LeftButton) break;
        CloseUp();
        return true;
      default:
        break;
    }
  }
  return TQZEdit::eventFilter(Watched, Event);
}

// ---------------------------------------------------------------- date-time edit

TQZDateTimeEdit::TQZDateTimeEdit(QWidget* Parent)
    : QDateTimeEdit(QDateTime::currentDateTime(), Parent), common_(this, [] { return false; }) {
  // The emptiness test given to common_ answers false, because a date-time edit holds a value at
  // all times.
  setCalendarPopup(true);
}

bool TQZDateTimeEdit::DroppedDown() const {
  // calendarPopup is tested first, as calendarWidget returns null without it.
  return calendarPopup() && calendarWidget() && calendarWidget()->isVisible();
}

void TQZDateTimeEdit::focusInEvent(QFocusEvent* Event) {
  common_.FocusIn();
  QDateTimeEdit::focusInEvent(Event);
}

void TQZDateTimeEdit::focusOutEvent(QFocusEvent* Event) {
  QDateTimeEdit::focusOutEvent(Event);
  // An open calendar holds the focus for this control, so the focused look stays until it is
  // closed.
  if (!DroppedDown()) common_.FocusOut();
}

void TQZDateTimeEdit::keyPressEvent(QKeyEvent* Event) {
  // Enter and Escape move between controls only while the calendar is closed; an open one needs
  // them itself.
  if (!DroppedDown()) {
    if (common_.KeyPress(Event)) return;
    if (IsEnter(Event->key())) {
      Event->ignore();
      return;
    }
  }
  QDateTimeEdit::keyPressEvent(Event);
}
