/*
 * Keeps a 64-bit value and the line edit's text in step. Typed text passes through validate, and
 * OnTextEdited takes it over once it parses within the range; SetValue, SetRange and stepBy go the
 * other way, clamping the value and rewriting the text through TextOf.
 */
#include "scheme/ui/rx_spin_edit.h"

#include <QLineEdit>
#include <QScopedValueRollback>

#include <algorithm>

#include "app/ui/spin_edit.h"

TRxSpinEdit::TRxSpinEdit(QWidget* parent) : QAbstractSpinBox(parent) {
  lineEdit()->setText(TextOf(value_));
  connect(lineEdit(), &QLineEdit::textEdited, this, &TRxSpinEdit::OnTextEdited);
}

QString TRxSpinEdit::TextOf(int64_t Value) const {
  if (Value == min_ && !specialValueText().isEmpty()) return specialValueText();
  return hex_ ? QString::number(static_cast<qulonglong>(Value), 16).toUpper() : QString::number(Value);
}

bool TRxSpinEdit::Parse(const QString& Text, int64_t& Value) const {
  bool ok = false;
  if (hex_) {
    const qulonglong v = Text.trimmed().toULongLong(&ok, 16);
    // Hex is read unsigned, so 8000000000000000 and above is refused here rather than turning
    // negative in the cast.
    if (!ok || v > static_cast<qulonglong>(INT64_MAX)) return false;
    Value = static_cast<int64_t>(v);
  } else {
    Value = Text.trimmed().toLongLong(&ok, 10);
  }
  return ok;
}

void TRxSpinEdit::SetValue(int64_t Value) {
  Value = std::clamp(Value, min_, max_);
  const bool changed = Value != value_;
  value_ = Value;
  const QString text = TextOf(value_);
  if (lineEdit()->text() != text) lineEdit()->setText(text);
  if (changed) emit valueChanged(value_);
}

void TRxSpinEdit::SetRange(int64_t Min, int64_t Max) {
  min_ = Min;
  // A maximum below the minimum collapses the range: 5 and 3 give 5..5.
  max_ = std::max(Min, Max);
  SetValue(value_);
}

void TRxSpinEdit::SetHex(bool Hex) {
  hex_ = Hex;
  lineEdit()->setText(TextOf(value_));
}

void TRxSpinEdit::stepBy(int steps) {
  const QScopedValueRollback stepping(stepping_, true);
  int64_t next = value_;
  if (steps > 0)
    next = value_ > max_ - steps ? max_ : value_ + steps;
  else if (steps < 0)
    next = value_ < min_ - steps ? min_ : value_ + steps;
  SetValue(next);
}

QAbstractSpinBox::StepEnabled TRxSpinEdit::stepEnabled() const {
  StepEnabled e = StepNone;
  if (value_ < max_) e |= StepUpEnabled;
  if (value_ > min_) e |= StepDownEnabled;
  return e;
}

QValidator::State TRxSpinEdit::validate(QString& input, int& pos) const {
  if (input.isEmpty() || (!hex_ && input == QLatin1String("-") && min_ < 0)) return QValidator::Intermediate;
  if (TypedAboveMaximum(input, hex_ ? 16 : 10, max_)) {
    input = TextOf(max_);
    pos = static_cast<int>(input.size());
    return QValidator::Acceptable;
  }
  int64_t v = 0;
  if (!Parse(input, v)) return QValidator::Invalid;
  if (v > max_) return QValidator::Invalid;
  // Below the minimum more digits may still follow: with minimum 10, "1" must pass for "12" to be
  // typed.
  return v < min_ ? QValidator::Intermediate : QValidator::Acceptable;
}

void TRxSpinEdit::fixup(QString& input) const { input = TextOf(value_); }

void TRxSpinEdit::OnTextEdited(const QString& Text) {
  int64_t v = 0;
  if (Parse(Text, v) && v >= min_ && v <= max_ && v != value_) {
    // Set directly, since SetValue would rewrite the text under the cursor, turning a hex "0a"
    // into "A".
    value_ = v;
    emit valueChanged(value_);
  }
}
