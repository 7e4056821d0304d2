#pragma once
// The controller password dialog ("Установка паролей"): a new password as 14
// hexadecimal digits (7 bytes). The read panel shows the first 6 digits, the
// write panel the whole entry; "Установить" closes only on a well-formed entry.
#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

inline constexpr int kPasswordDigits = 14;
inline constexpr int kReadPasswordDigits = 6;

class TPasswordsForm : public QDialog {
  Q_OBJECT

 public:
  explicit TPasswordsForm(QWidget* parent = nullptr);

  // Shows the dialog modally on Password; true on OK with the entry in it.
  static bool Execute(QString& Password, QWidget* parent = nullptr);

  QLineEdit* PasswEdit = nullptr;
  QLabel* ReadPasswordPanel = nullptr;
  QLabel* WritePasswordPanel = nullptr;
  QPushButton* OkButton = nullptr;
  QPushButton* CancelButton = nullptr;

 public slots:
  void accept() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void PasswEditChange(const QString& Text);
};
