#pragma once
// The program's number edits. Every spin edit that takes typed numbers is one
// of these (or, for values wider than an int, keeps the same rule through
// TypedAboveMaximum): a number typed above the maximum becomes the maximum,
// where a plain spin box would drop the keystroke that goes over and keep a
// cut number ("70000" in a field of 65535 would stay "7000"); one typed below
// the minimum becomes the minimum when the edit is left or Enter is pressed,
// where a plain spin box would put the old value back.
#include <QDoubleSpinBox>
#include <QSpinBox>

#include <functional>

// Whether Typed (the digits of a non-negative number in Base 10 or 16, with no
// prefix or suffix; blanks around them allowed) stands above Max. Digits too
// many for any number stand above every maximum; anything that is not such a
// number (empty, a sign, other characters) does not.
bool TypedAboveMaximum(const QString& Typed, int Base, qint64 Max);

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

  QValidator::State validate(QString& Input, int& Pos) const override;
  void fixup(QString& Input) const override;

 protected:
  QString textFromValue(int Value) const override;

 private:
  int digits_ = 0;  // of a hexadecimal edit
};

class TDoubleSpinEdit : public QDoubleSpinBox {
  Q_OBJECT

 public:
  explicit TDoubleSpinEdit(QWidget* parent = nullptr);

  QValidator::State validate(QString& Input, int& Pos) const override;
};
