#pragma once
// A spin edit over 64-bit values, decimal or hexadecimal: the settings pages'
// fields wider than an int and their hexadecimal addresses and masks. A number
// typed above the maximum becomes the maximum, as in the program's other
// number edits.
#include <QAbstractSpinBox>

#include <cstdint>

class TRxSpinEdit : public QAbstractSpinBox {
  Q_OBJECT
  // The field's value to whatever handles fields alike (Escape's take-back).
  Q_PROPERTY(qint64 value READ Value WRITE SetValue NOTIFY valueChanged USER true)

 public:
  explicit TRxSpinEdit(QWidget* parent = nullptr);

  int64_t Value() const { return value_; }
  // Limited to the range; valueChanged when it changes.
  void SetValue(int64_t Value);
  void SetRange(int64_t Min, int64_t Max);
  int64_t Minimum() const { return min_; }
  int64_t Maximum() const { return max_; }
  void SetHex(bool Hex);
  bool Hex() const { return hex_; }

  void stepBy(int steps) override;
  // True while a step of the arrows changes the value, not a number being typed.
  bool Stepping() const { return stepping_; }
  QValidator::State validate(QString& input, int& pos) const override;
  void fixup(QString& input) const override;

 signals:
  void valueChanged(qint64 value);

 protected:
  StepEnabled stepEnabled() const override;

 private:
  QString TextOf(int64_t Value) const;
  bool Parse(const QString& Text, int64_t& Value) const;
  void OnTextEdited(const QString& Text);

  int64_t value_ = 0;
  int64_t min_ = 0;
  int64_t max_ = INT64_MAX;
  bool hex_ = false;
  bool stepping_ = false;
};
