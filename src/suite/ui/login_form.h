#pragma once
// The suite's login dialog: the database (from the suite's registered ones),
// the user and the password. The user of the chosen database's last login is
// proposed; with no database registered only "Отмена" can be used.
#include <QDialog>

#include <memory>
#include <string>

#include "suite/suite_session.h"

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TFLogin : public QDialog {
  Q_OBJECT

 public:
  explicit TFLogin(QWidget* parent = nullptr);

  // Fills the dialog: the databases in order, the one of Section selected
  // (else the first), its last user, the enabling and the focus.
  void Prepare(const TDBInfoArray& Databases, const std::string& Section);
  // Prepare, then the modal dialog; on "Применить" the answer of the chosen
  // database. The password box is emptied when the dialog ends.
  bool Execute(const TDBInfoArray& Databases, const std::string& Section, TSuiteLoginAnswer& Answer);

  void ShowLastUser();
  void UpdateControls();

  QComboBox* CB_DB = nullptr;
  QLineEdit* E_User = nullptr;
  QLineEdit* E_Pwd = nullptr;
  QDialogButtonBox* RzDialogButtons1 = nullptr;
  QPushButton* OkButton = nullptr;
  QPushButton* CancelButton = nullptr;

 private:
  // The selected database, nullptr when none can be chosen.
  const TDBInfoRec* Selected() const;
  TDBInfoArray databases_;
};

// The dialog as the suite session asks for it.
class TQtSuiteLoginDialog : public TSuiteLoginDialog {
 public:
  bool Execute(const TDBInfoArray& Databases, const std::string& Section, TSuiteLoginAnswer& Answer) override;
};
