#include "app/ui/spin_edit.h"

#include <QComboBox>
#include <QLocale>
#include <QPalette>
#include <QVariant>
#include <QScopedValueRollback>
#include <QString>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {

int DigitValue(QChar C, int Base) {
  const char16_t c = C.unicode();
  int v = 99;
  if (c >= u'0' && c <= u'9') v = c - u'0';
  else if (c >= u'a' && c <= u'f') v = c - u'a' + 10;
  else if (c >= u'A' && c <= u'F') v = c - u'A' + 10;
  return v < Base ? v : -1;
}

// The typed text without the edit's prefix and suffix, as the spin box itself reads it.
QString WithoutAffixes(QString Text, const QString& Prefix, const QString& Suffix) {
  if (!Prefix.isEmpty() && Text.startsWith(Prefix)) Text.remove(0, Prefix.size());
  if (!Suffix.isEmpty() && Text.endsWith(Suffix)) Text.chop(Suffix.size());
  return Text;
}

// The maximum's text in place of the typed one, the caret after it.
void PutMaximum(QString& Input, int& Pos, const QString& Prefix, const QString& Text, const QString& Suffix) {
  Input = Prefix + Text + Suffix;
  Pos = static_cast<int>(Input.size() - Suffix.size());
}

}  // namespace

bool TypedAboveMaximum(const QString& Typed, int Base, qint64 Max) {
  const QString digits = Typed.trimmed();
  if (digits.isEmpty()) return false;
  quint64 value = 0;
  bool overflow = false;
  for (QChar c : digits) {
    const int d = DigitValue(c, Base);
    if (d < 0) return false;
    if (value > (std::numeric_limits<quint64>::max() - static_cast<quint64>(d)) / static_cast<quint64>(Base))
      overflow = true;
    else
      value = value * static_cast<quint64>(Base) + static_cast<quint64>(d);
  }
  return overflow || Max < 0 || value > static_cast<quint64>(Max);
}

void SetValueAsTyped(QSpinBox& Edit, long long Value) {
  if (const auto* steps = qobject_cast<const TSpinEdit*>(&Edit); steps && !steps->KeptValues().Empty())
    Value = steps->KeptValues().Nearest(Value);
  Edit.setValue(static_cast<int>(std::clamp<long long>(Value, Edit.minimum(), Edit.maximum())));
}

namespace {

constexpr const char* kStoredKept = "tdStoredKept";
constexpr const char* kOwnHint = "tdOwnHint";

constexpr const char* kStoredItem = "tdStoredItem";

// Marks Edit (red, with Hint) while it shows a stored value it cannot show as
// stored; an empty Hint takes the mark away and gives the edit its own hint back.
void MarkStored(QWidget& Edit, const QString& Hint) {
  const bool marked = !Hint.isEmpty();
  Edit.setProperty(kStoredKept, marked);
  QPalette palette;  // nothing of its own: the inherited colours
  if (marked) {
    palette = Edit.palette();
    palette.setColor(QPalette::Text, Qt::red);
    palette.setColor(QPalette::ButtonText, Qt::red);
  }
  Edit.setPalette(palette);
  Edit.setToolTip(marked ? Hint : Edit.property(kOwnHint).toString());
}

QString SpinHint(const QString& Stored) {
  return QStringLiteral("В конфигурации хранится %1: поле его не показывает, и оно останется, "
                        "пока не введено другое значение")
      .arg(Stored);
}

// The item a list was given for a stored value it does not offer; -1 when none.
int StoredItem(const QComboBox& Box) {
  const QVariant item = Box.property(kStoredItem);
  return item.isValid() ? item.toInt() : -1;
}

void DropStoredItem(QComboBox& Box) {
  if (const int item = StoredItem(Box); item >= 0 && item < Box.count()) Box.removeItem(item);
  Box.setProperty(kStoredItem, QVariant());
}

}  // namespace

void ShowStored(QSpinBox& Edit, long long Value, const QString& Stored, bool Exact) {
  const bool watched = Edit.property(kOwnHint).isValid();
  // The hint the window gave the edit, put back when the mark goes.
  if (!StoredUntouched(Edit)) Edit.setProperty(kOwnHint, Edit.toolTip());
  if (!watched) {
    // The user's change, by keys or arrows, takes the mark away: from then on
    // the edit's value is the one to write.
    QObject::connect(&Edit, &QSpinBox::valueChanged, &Edit, [&Edit] {
      if (Edit.property(kStoredKept).toBool()) MarkStored(Edit, {});
    });
  }
  MarkStored(Edit, {});
  SetValueAsTyped(Edit, Value);
  if (!Exact || Edit.value() != Value) MarkStored(Edit, SpinHint(Stored));
}

bool StoredUntouched(const QSpinBox& Edit) { return Edit.property(kStoredKept).toBool(); }

void ShowStored(QComboBox& Box, int Index, const QString& Stored) {
  const bool watched = Box.property(kOwnHint).isValid();
  if (!StoredUntouched(Box)) Box.setProperty(kOwnHint, Box.toolTip());
  if (!watched) {
    // The user's choice of an offered item takes the stored one away.
    QObject::connect(&Box, &QComboBox::activated, &Box, [&Box](int Chosen) {
      if (StoredItem(Box) < 0 || Chosen == StoredItem(Box)) return;
      DropStoredItem(Box);
      MarkStored(Box, {});
    });
  }
  MarkStored(Box, {});
  DropStoredItem(Box);
  if (Index >= 0 && Index < Box.count()) {
    Box.setCurrentIndex(Index);
    return;
  }
  Box.addItem(Stored);
  Box.setProperty(kStoredItem, Box.count() - 1);
  Box.setCurrentIndex(Box.count() - 1);
  MarkStored(Box, QStringLiteral("В конфигурации хранится %1: список его не предлагает, и оно останется, "
                                 "пока не выбрано другое значение")
                      .arg(Stored));
}

bool StoredUntouched(const QComboBox& Box) {
  return Box.property(kStoredKept).toBool() && StoredItem(Box) >= 0 && Box.currentIndex() == StoredItem(Box);
}

// ---------------------------------------------------------------- TSpinEdit

TSpinEdit::TSpinEdit(QWidget* parent) : QSpinBox(parent) {}

TSpinEdit* TSpinEdit::Hex(int Digits, QWidget* parent) {
  auto* edit = new TSpinEdit(parent);
  edit->digits_ = Digits;
  edit->setDisplayIntegerBase(16);
  return edit;
}

void TSpinEdit::SetKeptValues(const TStoredSteps& Steps) {
  steps_ = Steps;
  if (steps_.Empty()) return;
  setRange(static_cast<int>(steps_.Minimum()), static_cast<int>(steps_.Maximum()));
  SetValueAsTyped(*this, value());
}

std::optional<qlonglong> TSpinEdit::TypedNumber(const QString& Input) const {
  const QString digits = WithoutAffixes(Input, prefix(), suffix()).trimmed();
  bool ok = false;
  const qlonglong value =
      displayIntegerBase() == 10 ? locale().toLongLong(digits, &ok) : digits.toLongLong(&ok, displayIntegerBase());
  if (!ok) return std::nullopt;
  return value;
}

QValidator::State TSpinEdit::validate(QString& Input, int& Pos) const {
  const QValidator::State state = QSpinBox::validate(Input, Pos);
  if (state == QValidator::Acceptable && !steps_.Empty()) {
    // A value between two kept ones waits for the edit to be left.
    const std::optional<qlonglong> value = TypedNumber(Input);
    return value && steps_.Keeps(*value) ? state : QValidator::Intermediate;
  }
  if (state != QValidator::Invalid ||
      !TypedAboveMaximum(WithoutAffixes(Input, prefix(), suffix()), displayIntegerBase(), maximum()))
    return state;
  PutMaximum(Input, Pos, prefix(), textFromValue(maximum()), suffix());
  if (OnLowered) OnLowered();
  return QValidator::Acceptable;
}

void TSpinEdit::fixup(QString& Input) const {
  // A number typed below the minimum becomes the minimum, as one above the
  // maximum becomes the maximum; a plain spin box would put the old value
  // back. One between two kept values becomes the nearer.
  const std::optional<qlonglong> value = TypedNumber(Input);
  if (value && !steps_.Empty()) {
    Input = prefix() + textFromValue(static_cast<int>(steps_.Nearest(*value))) + suffix();
    return;
  }
  if (value && *value < minimum()) {
    Input = prefix() + textFromValue(minimum()) + suffix();
    return;
  }
  QSpinBox::fixup(Input);
}

void TSpinEdit::stepBy(int Steps) {
  const QScopedValueRollback stepping(stepping_, true);
  if (steps_.Empty()) {
    QSpinBox::stepBy(Steps);
    return;
  }
  // From the number as typed: an arrow goes to the next kept value its way.
  int64_t v = TypedNumber(lineEdit()->displayText()).value_or(value());
  for (int i = 0; i < std::abs(Steps); ++i) v = steps_.Next(v, Steps > 0);
  setValue(static_cast<int>(v));
  selectAll();
}

QString TSpinEdit::textFromValue(int Value) const {
  if (displayIntegerBase() != 16) return QSpinBox::textFromValue(Value);
  return QString::number(Value, 16).toUpper().rightJustified(digits_, QLatin1Char('0'));
}

// ---------------------------------------------------------- TDoubleSpinEdit

TDoubleSpinEdit::TDoubleSpinEdit(QWidget* parent) : QDoubleSpinBox(parent) {}

QValidator::State TDoubleSpinEdit::validate(QString& Input, int& Pos) const {
  const QValidator::State state = QDoubleSpinBox::validate(Input, Pos);
  if (state != QValidator::Invalid) return state;
  const QString typed = WithoutAffixes(Input, prefix(), suffix()).trimmed();
  bool ok = false;
  const double value = locale().toDouble(typed, &ok);
  // Digits too many for a double stand above every maximum.
  const bool above = ok ? value > maximum() : TypedAboveMaximum(typed, 10, std::numeric_limits<qint64>::max());
  if (!above) return state;
  PutMaximum(Input, Pos, prefix(), textFromValue(maximum()), suffix());
  return QValidator::Acceptable;
}
