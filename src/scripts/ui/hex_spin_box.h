#pragma once
// A spin box of hexadecimal numbers, shown in capitals as every hexadecimal
// text of the program, with at least Digits digits.
#include <QSpinBox>

class THexSpinBox : public QSpinBox {
 public:
  explicit THexSpinBox(QWidget* Parent = nullptr, int Digits = 1) : QSpinBox(Parent), digits_(Digits) {
    setDisplayIntegerBase(16);
  }

 protected:
  QString textFromValue(int Value) const override {
    return QString::number(Value, 16).toUpper().rightJustified(digits_, QLatin1Char('0'));
  }

 private:
  int digits_;
};
