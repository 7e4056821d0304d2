#pragma once
// The number dialog of the dial command, and the dial command itself: the
// number asked for and remembered, then dialling until the call is up or the
// user gives up.
#include <QComboBox>
#include <QDialog>

#include <functional>

class TAppContext;
class TModem;
class TModemForm;

class TDialForm1 : public QDialog {
  Q_OBJECT

 public:
  explicit TDialForm1(QWidget* parent = nullptr);
  QComboBox* NumberComboBox = nullptr;
};

// The one dial dialog (created on first use).
extern TDialForm1* DialForm1;

struct TDialCommand {
  TDialCommand(TAppContext& context, TModem& modem, TModemForm& statusForm, bool& modemConnected)
      : Context(context), Modem(modem), StatusForm(statusForm), ModemConnected(modemConnected) {}
  TAppContext& Context;
  TModem& Modem;
  TModemForm& StatusForm;
  bool& ModemConnected;
  bool InServiceMode = false;
  bool ShiftHeld = false;
  QWidget* Parent = nullptr;
  // The controller logs in again over the new link.
  std::function<void()> ResetLogin;
  // False: stay in technological mode, keep the call.
  std::function<bool()> ConfirmLeaveServiceMode;
  // The dialog's answer; tests set it. Empty: cancelled.
  std::function<QString(TDialForm1& Dialog)> AskNumber;
  // Retry/Cancel after a failed dial; true: retry.
  std::function<bool(const QString& Text)> AskRetry;
};
// Runs the command; the button shows pressed while ModemConnected.
void ModemAction(TDialCommand& Command);
