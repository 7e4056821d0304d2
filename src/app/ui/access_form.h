#pragma once
// The access dialog ("Доступ") that guards the program at start-up: the
// user's name and the access password, checked against its stored hash.
// Four wrong passwords close it with cancel.
#include <QDialog>

#include <functional>
#include <string>

class QCheckBox;
class QLineEdit;
class QPushButton;
class TAppContext;

inline constexpr int kMaxWrongAccessEntries = 4;

class TAccessForm : public QDialog {
  Q_OBJECT

 public:
  explicit TAccessForm(TAppContext& Context, QWidget* parent = nullptr);

  // Shows the dialog modally and frees it: true on OK, with the state of
  // "подключить регистратор" in ConnectAtStart. PortSettings runs the
  // communication settings dialog ("Порт").
  static bool Execute(TAppContext& Context, bool& ConnectAtStart, const std::function<void()>& PortSettings,
                      QWidget* parent = nullptr);

  // The "Порт" button's command.
  std::function<void()> OnPortSettings;
  int WrongEntries() const { return wrongEntries_; }

  QLineEdit* NameEdit = nullptr;
  QLineEdit* PasswordEdit = nullptr;
  QPushButton* OkButton = nullptr;
  QPushButton* CancelButton = nullptr;
  QPushButton* PortButton = nullptr;
  QCheckBox* OkvConnectCheckBox = nullptr;

 public slots:
  void accept() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  TAppContext& context_;
  int wrongEntries_ = 0;
};

// The first start's choice of the access password, typed twice; nothing is
// stored here (the start-up stores the hash).
class TNewAccessPasswordForm : public QDialog {
  Q_OBJECT

 public:
  explicit TNewAccessPasswordForm(QWidget* parent = nullptr);

  // Shows the dialog modally: true on OK, with the password chosen.
  static bool Execute(std::string& Password, QWidget* parent = nullptr);

  QLineEdit* PasswordEdit = nullptr;
  QLineEdit* RepeatEdit = nullptr;
  QPushButton* OkButton = nullptr;
  QPushButton* CancelButton = nullptr;

 public slots:
  void accept() override;
};
