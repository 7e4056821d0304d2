/*
 * Shows stored numbers and texts in edit controls, and keeps a value that breaks the rule visible
 * and marked until the user replaces it. ShowStored widens the control's limits so that such a
 * value fits, and SetRule and SetLength repeat the check when the limits change. TakeUsersValue
 * and TakeWhenLeft end the marked state by dropping the mark and restoring the limits. The type of
 * Widget decides how a value is read or written, with Group serving for a set of buttons. Values
 * and limits are written while Widget's own signals are blocked, so that showing a value does not
 * pass for an edit.
 */
#include "scheme/ui/value_hold.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "app/ui/spin_edit.h"
#include "scheme/ui/rx_spin_edit.h"

namespace {
// Clamps where a plain cast would wrap: 3000000000 becomes 2147483647 and not a negative number.
int ToInt(int64_t N) { return static_cast<int>(std::clamp<int64_t>(N, INT_MIN, INT_MAX)); }
}  // namespace

bool TValueHold::IsSpin() const { return qobject_cast<QSpinBox*>(Widget) || qobject_cast<TRxSpinEdit*>(Widget); }

// Other controls cannot tell a step from typing, and their changes count as typed.
bool TValueHold::Stepping() const {
  if (const auto* s = qobject_cast<const TSpinEdit*>(Widget)) return s->Stepping();
  if (const auto* s = qobject_cast<const TRxSpinEdit*>(Widget)) return s->Stepping();
  return false;
}

// A list without a choice and a group without a checked button both give -1, while a line edit,
// which has no number, gives 0.
int64_t TValueHold::Number() const {
  if (auto* c = qobject_cast<QCheckBox*>(Widget)) return c->isChecked() ? 1 : 0;
  if (auto* c = qobject_cast<QComboBox*>(Widget)) return c->currentIndex();
  if (auto* s = qobject_cast<QSpinBox*>(Widget)) return s->value();
  if (auto* s = qobject_cast<TRxSpinEdit*>(Widget)) return s->Value();
  if (Group) return Group->checkedId();
  return 0;
}

QString TValueHold::Text() const {
  auto* e = qobject_cast<QLineEdit*>(Widget);
  return e ? e->text() : QString();
}

void TValueHold::Show(int64_t Number, const QString& Text) {
  // No check is made here: the value is expected to fit. The normal limits come back before Put,
  // in case an earlier stored value had widened them.
  Mark(false);
  SetWidgetRange(min_, max_);
  SetWidgetLength(length_);
  Put(Number, Text);
}

void TValueHold::ShowStored(int64_t Number, const QString& Text, bool NotANumber) {
  // Marked anew: the mark names what is stored now.
  Mark(false);
  if (NotANumber) {
    // What the adapter makes of such bytes is no value the user stored: the
    // control shows the mark alone, a spin edit at its lowest value, so that
    // the first step up or number typed is the user's.
    stored_ = min_;
    if (IsSpin()) SetWidgetRange(min_, max_);
    // Set between the two Mark calls: the first clears this flag, and the second reads it to
    // choose the grey text and the tooltip.
    notANumber_ = true;
    Mark(true);
    Put(min_, {});
    return;
  }
  bool out = false;
  if (IsSpin()) {
    // With limits 1..10 a stored 25 is marked and widens the control to 1..25. The widening must
    // come before Put, as a spin box would otherwise cut the number to 10.
    out = Number < min_ || Number > max_;
    stored_ = Number;
    SetWidgetRange(std::min(min_, Number), std::max(max_, Number));
  } else if (auto* c = qobject_cast<QComboBox*>(Widget)) {
    out = Number < 0 || Number >= c->count();
    // Needed before Mark, which builds the list's placeholder and tooltip from this name.
    storedName_ = Text.isEmpty() ? QString::number(Number) : Text;
  } else if (Group) {
    out = Group->button(ToInt(Number)) == nullptr;
  } else if (qobject_cast<QLineEdit*>(Widget)) {
    const int length = static_cast<int>(Text.size());
    // A limit of 0 or less means none. A text of 12 characters under a limit of 8 raises the limit
    // to 12, since QLineEdit would cut the rest off.
    out = length_ > 0 && length > length_;
    SetWidgetLength(out ? length : length_);
  }
  // Put comes before Mark, so that the mark's tooltip replaces the one Put may set on a list.
  Put(Number, Text);
  Mark(out);
}

void TValueHold::SetRule(int64_t Minimum, int64_t Maximum) {
  min_ = Minimum;
  // A maximum below the minimum leaves one permitted value: 5 and 3 become 5..5. std::clamp needs
  // bounds in this order.
  max_ = std::max(Minimum, Maximum);
  if (!IsSpin()) return;
  if (notANumber_) {
    // A stored value that is no number stays marked whatever the range, at its lowest value.
    stored_ = min_;
    SetWidgetRange(min_, max_);
    Put(min_, {});
    return;
  }
  // The number now in the control is judged by the new rule: a 25 marked under 1..10 loses its
  // mark under 1..50, and a plain 40 gains one under 1..30. In the second case it also becomes the
  // stored value that TakeWhenLeft compares with.
  const int64_t shown = Number();
  const bool out = shown < min_ || shown > max_;
  if (out) stored_ = shown;
  SetWidgetRange(std::min(min_, shown), std::max(max_, shown));
  Mark(out);
}

void TValueHold::SetLength(int Characters) {
  length_ = Characters;
  auto* e = qobject_cast<QLineEdit*>(Widget);
  if (!e) return;
  const int length = static_cast<int>(e->text().size());
  const bool longer = length_ > 0 && length > length_;
  SetWidgetLength(longer ? length : length_);
  // A value that is no number is shown as an empty text, which fits any length, so its mark has to
  // be kept explicitly.
  Mark(notANumber_ || longer);
}

bool TValueHold::TakeUsersValue() {
  if (!outOfRange_) return true;
  if (IsSpin()) {
    int64_t v = Number();
    if (v < min_ || v > max_) {
      // A digit typed is no step from the stored value, whatever the two numbers.
      if (!Stepping()) return false;
      // A step is a finished choice: going from a stored 25 to 24 under limits 1..10 lands on 10.
      v = std::clamp(v, min_, max_);
    }
    Mark(false);
    SetWidgetRange(min_, max_);
    Put(v, {});
    return true;
  }
  // In a list, a group or a text edit the user's change replaces the stored value outright.
  // Restoring the length limit makes QLineEdit cut a text that is still too long.
  Mark(false);
  SetWidgetLength(length_);
  return true;
}

bool TValueHold::TakeWhenLeft() {
  // Settles a number that TakeUsersValue left pending. With limits 1..10 and a stored 25, a typed
  // 30 becomes 10, while an untouched 25 stays marked and is not rewritten. True means that the
  // control was given a new value.
  if (!outOfRange_ || !IsSpin() || Number() == stored_) return false;
  const int64_t v = std::clamp(Number(), min_, max_);
  Mark(false);
  SetWidgetRange(min_, max_);
  Put(v, {});
  return true;
}

void TValueHold::Put(int64_t Number, const QString& Text) {
  const QSignalBlocker quiet(Widget);
  if (auto* c = qobject_cast<QCheckBox*>(Widget)) {
    c->setChecked(Number != 0);
  } else if (auto* c = qobject_cast<QComboBox*>(Widget)) {
    // An index of -1 leaves the list without a choice, which is when its placeholder, and so the
    // mark, can be seen.
    c->setCurrentIndex(Number >= 0 && Number < c->count() ? static_cast<int>(Number) : -1);
    if (HintFromText) c->setToolTip(c->currentText());
  } else if (auto* s = qobject_cast<QSpinBox*>(Widget)) {
    s->setValue(ToInt(Number));
  } else if (auto* s = qobject_cast<TRxSpinEdit*>(Widget)) {
    s->SetValue(Number);
  } else if (auto* e = qobject_cast<QLineEdit*>(Widget)) {
    e->setText(Text);
  } else if (Group) {
    if (QAbstractButton* b = Group->button(ToInt(Number))) {
      b->setChecked(true);
    } else if (QAbstractButton* checked = Group->checkedButton()) {
      // An exclusive group does not let its checked button be unchecked, so exclusivity is lifted
      // for a moment to show that no button matches.
      Group->setExclusive(false);
      checked->setChecked(false);
      Group->setExclusive(true);
    }
  }
}

void TValueHold::SetWidgetRange(int64_t Low, int64_t High) {
  const QSignalBlocker quiet(Widget);
  if (auto* s = qobject_cast<QSpinBox*>(Widget))
    s->setRange(ToInt(Low), ToInt(High));
  else if (auto* s = qobject_cast<TRxSpinEdit*>(Widget))
    s->SetRange(Low, High);
}

void TValueHold::SetWidgetLength(int Characters) {
  auto* e = qobject_cast<QLineEdit*>(Widget);
  const int length = Characters > 0 ? Characters : 32767;
  if (!e || e->maxLength() == length) return;
  const QSignalBlocker quiet(e);
  e->setMaxLength(length);
}

QString TValueHold::RangeText() const {
  const auto* rx = qobject_cast<const TRxSpinEdit*>(Widget);
  const bool hex = rx && rx->Hex();
  // The limits are written in the control's own base: 255 reads FF in a hexadecimal edit and 255
  // elsewhere.
  const auto text = [hex](int64_t n) {
    return hex ? QString::number(static_cast<qulonglong>(n), 16).toUpper() : QString::number(n);
  };
  return text(min_) + QStringLiteral("..") + text(max_);
}

void TValueHold::Mark(bool Out) {
  // The name and width saved below are taken on the way into the marked state and given back on
  // the way out; a second marking would save the mark itself as the name. To renew a mark,
  // ShowStored therefore clears it first.
  if (Out == outOfRange_) return;
  outOfRange_ = Out;
  if (!Out) notANumber_ = false;
  Widget->setProperty("outOfRange", Out);
  if (auto* box = qobject_cast<QGroupBox*>(Widget)) {
    box->setTitle(Caption + (Out ? QStringLiteral(" (в конфигурации значение не из списка)") : QString()));
    return;
  }
  if (auto* c = qobject_cast<QComboBox*>(Widget)) {
    // A list without a choice takes its first item when its placeholder goes:
    // showing writes nothing.
    const QSignalBlocker quiet(c);
    // The mark names the stored value and is read whole.
    const QString mark = QStringLiteral("%1: не из списка").arg(storedName_);
    c->setPlaceholderText(Out ? mark : QString());
    // A list without a choice would be read out by its group's title: it is read by its mark.
    if (Out) {
      listName_ = c->accessibleName();
      c->setAccessibleName(mark);
    } else {
      c->setAccessibleName(listName_);
    }
    c->setToolTip(Out ? QStringLiteral("В конфигурации значение %1 не из списка").arg(storedName_)
                      : (HintFromText ? c->currentText() : Hint));
    if (Out) {
      // A negative listWidth_ means that no width is saved. The list grows to show the whole mark
      // and gets its former minimum width back later.
      if (listWidth_ < 0) listWidth_ = c->minimumWidth();
      QStyleOptionComboBox option;
      option.initFrom(c);
      const QSize text(c->fontMetrics().horizontalAdvance(mark), c->fontMetrics().height());
      c->setMinimumWidth(std::max(listWidth_, c->style()->sizeFromContents(QStyle::CT_ComboBox, &option, text, c).width()));
    } else if (listWidth_ >= 0) {
      c->setMinimumWidth(listWidth_);
      listWidth_ = -1;
    }
    return;
  }
  if (!IsSpin() && !qobject_cast<QLineEdit*>(Widget)) return;
  QPalette palette;  // nothing of its own: the inherited colours
  if (Out) {
    palette = Widget->palette();
    palette.setColor(QPalette::Text, Qt::red);
  }
  // Bytes that are no number show one grey mark, in an edit and a spin edit alike.
  const QString noNumber = Out && notANumber_ ? QStringLiteral("не число") : QString();
  // Applied after the red, so that grey wins for bytes that are no number.
  if (!noNumber.isEmpty()) palette.setColor(QPalette::Text, palette.color(QPalette::PlaceholderText));
  Widget->setPalette(palette);
  if (auto* e = qobject_cast<QLineEdit*>(Widget)) e->setPlaceholderText(noNumber);
  if (auto* s = qobject_cast<QAbstractSpinBox*>(Widget)) {
    const QSignalBlocker quiet(s);
    // Qt shows the special text only while a spin box stands at its minimum, which is why such a
    // value is put at min_.
    s->setSpecialValueText(noNumber);
    if (auto* rx = qobject_cast<TRxSpinEdit*>(Widget)) rx->SetValue(rx->Value());  // shows the text anew
  }
  if (!Out)
    Widget->setToolTip(Hint);
  else if (notANumber_)
    Widget->setToolTip(QStringLiteral("В конфигурации значение не число"));
  else if (qobject_cast<QLineEdit*>(Widget))
    Widget->setToolTip(QStringLiteral("В конфигурации значение длиннее %1 знаков").arg(length_));
  else
    Widget->setToolTip(QStringLiteral("В конфигурации значение вне пределов %1").arg(RangeText()));
}
