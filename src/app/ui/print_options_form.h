#pragma once
// What the configuration report prints.
#include <QDialog>

#include <functional>
#include <string>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class TAppContext;

class TPrintOptionsForm : public QDialog {
  Q_OBJECT

 public:
  explicit TPrintOptionsForm(TAppContext& Context, QWidget* parent = nullptr);
  void SchemeCheckClick();
  void SelectButtonClick();
  void OkButtonClick();

  // The scheme file chooser; true with the chosen path on OK.
  std::function<bool(std::string& Path)> ChooseSchemeFile;

  QCheckBox* SchemeCheck = nullptr;
  QCheckBox* BaseCheck = nullptr;
  QCheckBox* DBParamsCheckBox = nullptr;
  QGroupBox* FileGroup = nullptr;
  QLineEdit* FileEdit = nullptr;
  QPushButton* SelectButton = nullptr;
  QPushButton* OkButton = nullptr;
  QPushButton* CancelButton = nullptr;

 private:
  TAppContext& context_;
};
