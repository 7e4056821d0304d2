#pragma once
// "Блокировка по времени": one entry of the image's block table, a recurring
// interval within a year, month, day or hour during which a base is blocked.
#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class TOkv33042LKEprom;

class TBlockTableForm : public QDialog {
  Q_OBJECT

 public:
  explicit TBlockTableForm(QWidget* parent = nullptr);

  // Shows entry Index of Image's block table; on "OK" stores the period and
  // the four numbers back into it. False when cancelled or there is no entry.
  bool Execute(TOkv33042LKEprom& Image, int Index);

  QComboBox* PeriodCB = nullptr;  // "год", "месяц", "день", "час"
  QLabel* BeginMajorLabel = nullptr;
  QSpinBox* BeginMajorSE = nullptr;
  QLabel* BeginMinorLabel = nullptr;
  QSpinBox* BeginMinorSE = nullptr;
  QLabel* EndMajorLabel = nullptr;
  QSpinBox* EndMajorSE = nullptr;
  QLabel* EndMinorLabel = nullptr;
  QSpinBox* EndMinorSE = nullptr;
  QPushButton* OKButton = nullptr;
  QPushButton* CancelButton = nullptr;

 private:
  void PeriodCBChange();
  // A month changed: its day keeps within the month (year period only).
  void FollowMonth(QSpinBox* Month, QSpinBox* Day);
};

// The one time-block dialog, made on first use with Parent and kept.
TBlockTableForm* BlockTableForm(QWidget* Parent = nullptr);
