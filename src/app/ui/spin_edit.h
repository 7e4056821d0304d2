#pragma once
// The program's number edits. Every spin edit that takes typed numbers is one
// of these (or, for values wider than an int, keeps the same rule through
// TypedAboveMaximum): a number typed above the maximum becomes the maximum,
// where a plain spin box would drop the keystroke that goes over and keep a
// cut number ("70000" in a field of 65535 would stay "7000"); one typed below
// the minimum becomes the minimum when the edit is left or Enter is pressed,
// where a plain spin box would put the old value back. An edit of a field
// that keeps only some values (a time in 50 ms units, whole seconds past
// 6.35 s) offers only those: its arrows step from one to the next, and a
// number typed between two becomes the nearer one, visibly, when the edit is
// left or Enter is pressed.
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSpinBox>

#include <functional>
#include <optional>

#include "common/stored_steps.h"

// Whether Typed (the digits of a non-negative number in Base 10 or 16, with no
// prefix or suffix; blanks around them allowed) stands above Max. Digits too
// many for any number stand above every maximum; anything that is not such a
// number (empty, a sign, other characters) does not.
bool TypedAboveMaximum(const QString& Typed, int Base, qint64 Max);

// Puts a number that was not typed (restored from the settings file, set by
// code) into Edit as a typed one goes in: between two kept values to the
// nearer one, past the range (also past an int) to its end.
void SetValueAsTyped(QSpinBox& Edit, long long Value);

// Shows in Edit the value a field of the image stores, Value in the edit's
// units. One the edit cannot show as stored (past its range, between its kept
// values, or not Exact in its units) is shown as the nearest the edit takes,
// in red, the hint naming Stored; the caller keeps the stored value
// (StoredUntouched) until the user changes the edit, so a "Подтвердить" with
// no edit writes back what the image held.
void ShowStored(QSpinBox& Edit, long long Value, const QString& Stored, bool Exact = true);
// True while Edit shows, marked and unchanged, a stored value it cannot show.
bool StoredUntouched(const QSpinBox& Edit);

// The same for a list of a field's values: Index, the stored value, is chosen
// when the list offers it; otherwise an item Stored (the value as the user
// reads it) is added and chosen, in red, its hint saying it is kept, and the
// caller keeps the stored value (StoredUntouched) until the user chooses an
// offered item, which takes the added one away.
void ShowStored(QComboBox& Box, int Index, const QString& Stored);
bool StoredUntouched(const QComboBox& Box);

class TSpinEdit : public QSpinBox {
  Q_OBJECT

 public:
  explicit TSpinEdit(QWidget* parent = nullptr);
  // A hexadecimal one: shown in upper case with at least Digits digits (0: as
  // many as the value needs), typed in either case.
  static TSpinEdit* Hex(int Digits, QWidget* parent);

  // Called when a typed number was lowered to the maximum: the beep of the
  // edits that ask for one.
  std::function<void()> OnLowered;

  // Offers only the values Steps keeps (its range too); empty steps: every
  // value of the range. What the edit shows goes to the nearest kept value.
  void SetKeptValues(const TStoredSteps& Steps);
  const TStoredSteps& KeptValues() const { return steps_; }

  QValidator::State validate(QString& Input, int& Pos) const override;
  void fixup(QString& Input) const override;
  void stepBy(int Steps) override;
  // True while a step of the arrows (keys, buttons, wheel) changes the value,
  // not a number being typed.
  bool Stepping() const { return stepping_; }

 protected:
  QString textFromValue(int Value) const override;

 private:
  // The typed text's number, whatever the range and steps.
  std::optional<qlonglong> TypedNumber(const QString& Input) const;

  int digits_ = 0;  // of a hexadecimal edit
  TStoredSteps steps_;
  bool stepping_ = false;
};

class TDoubleSpinEdit : public QDoubleSpinBox {
  Q_OBJECT

 public:
  explicit TDoubleSpinEdit(QWidget* parent = nullptr);

  QValidator::State validate(QString& Input, int& Pos) const override;
};
