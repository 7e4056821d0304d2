#pragma once
// "Программа анализа ситуаций": the analysis program descriptor of the
// configuration image, edited on a copy (Desc) that the caller takes back on
// OK, and the program code loaded from a .cod file.
#include <QDialog>
#include <functional>

#include "editions/okv33042_lk_eprom.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

class TPAASForm : public QDialog {
  Q_OBJECT
 public:
  explicit TPAASForm(QWidget* Parent = nullptr);

  void Init(const TProgrammDesc& ADesc);
  TProgrammDesc Desc;
  // "Загрузить код" asks for the file through this (empty: cancelled).
  std::function<QString()> AskCodeFile;
  void LoadCodeButtonClick();

  QComboBox* MemTypeComboBox;
  QSpinBox* CodeAddrRxSpinEdit;
  QLabel* ProgSizeLabel;
  QSpinBox* RegAddrRxSpinEdit;
  QSpinBox* MaxRegSE;
  QSpinBox* RegSizeSE;
  QSpinBox* CounterAddrRxSpinEdit;
  QSpinBox* MaxCounterSE;
  QCheckBox* AutoStartCheckBox;
  QCheckBox* EPCheckBox;
  QCheckBox* DPCheckBox;
  QCheckBox* MCheckBox;
  QCheckBox* RCheckBox;
  QPushButton* OkButton;
  QPushButton* LoadCodeButton;

  // Reads the controls into Desc; an unreadable entry keeps the dialog open.
  void accept() override;

 private:
  int InitialKind = 255;  // the kind Init was given
  bool codeLoaded_ = false;  // "Загрузить код" took a file since Init
};
