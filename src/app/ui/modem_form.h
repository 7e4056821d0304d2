#pragma once
// The modem window: what the modem is doing, shown above every other window
// while a call is set up, with the button that aborts it. The user cannot
// close it; ShowStatus and HideStatus show it and hide it.
#include <QDialog>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class TModem;
class TModemLink;

class TModemForm : public QDialog {
  Q_OBJECT

 public:
  explicit TModemForm(QWidget* parent = nullptr);
  ~TModemForm() override;

  void SetModem(TModem* Modem);
  TModem* Modem() const;
  // Shows the window with every other window of the program disabled.
  void ShowStatus();
  // Hides it and enables the windows ShowStatus disabled.
  void HideStatus();
  // Replaces the memo's text, or appends to it; "\r" separates lines.
  void ShowText(const QString& Text, bool Append);
  void AbortButtonClick();

  QLabel* Image1 = nullptr;
  QPlainTextEdit* DescriptionMemo = nullptr;
  QPushButton* AbortButton = nullptr;
  // Held by pointer, so this header needs only the modem's name.
  std::unique_ptr<TModemLink> ModemLink;

 signals:
  void ModemEventQueued(bool Command, int Action, int Category, QString Reply);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void HandleModemEvent(bool Command, int Action, int Category, const QString& Reply);
  std::vector<QPointer<QWidget>> disabled_;
};

// The one modem window (created at start-up).
extern TModemForm* ModemForm;
