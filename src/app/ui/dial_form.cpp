/*
 * Runs the dial command: a live call is hung up, otherwise a number is asked for and dialled until
 * the call is up or the user stops. ModemAction takes what it needs from a TDialCommand and
 * reports the link through the caller's ModemConnected flag. TDialForm1 only collects the number;
 * its list is rebuilt from the settings on each dial. While dialling, the modem calls back into
 * the Qt event loop, so the status window stays alive, and that hook must be removed before the
 * command ends.
 */
#include "app/ui/dial_form.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/app_context.h"
#include "app/service_windows_core.h"
#include "app/ui/modem_form.h"
#include "app/ui/one_line_edit.h"
#include "controller/ui/dialog_frame.h"
#include "controller/user_interface.h"
#include "link/modem.h"

TDialForm1* DialForm1 = nullptr;

TDialForm1::TDialForm1(QWidget* parent) : QDialog(parent) {
  AskCloseBoxOnly(*this, TFrameSize::Resizable);
  setWindowTitle(QStringLiteral("Набор номера"));
  auto* layout = new QVBoxLayout(this);
  NumberComboBox = new QComboBox(this);
  NumberComboBox->setEditable(true);
  KeepOneLine(*NumberComboBox->lineEdit());
  NumberComboBox->setInsertPolicy(QComboBox::NoInsert);
  NumberComboBox->setMinimumWidth(220);
  NumberComboBox->setAccessibleName(windowTitle());
  NumberComboBox->lineEdit()->setAccessibleName(windowTitle());
  layout->addWidget(NumberComboBox);
  auto* buttons = new QDialogButtonBox(this);
  auto* dial = buttons->addButton(QStringLiteral("Набрать"), QDialogButtonBox::AcceptRole);
  buttons->addButton(QStringLiteral("Отменить"), QDialogButtonBox::RejectRole);
  dial->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

void ModemAction(TDialCommand& C) {
  // Runs before the choice between hanging up and dialling, so the login is reset even if the user
  // then cancels.
  if (C.ResetLogin) C.ResetLogin();
  // Shift forces the hang-up even when the flag says there is no call. In service mode a refused
  // confirmation leaves both the call and the flag as they were.
  if (C.ModemConnected || C.ShiftHeld) {
    if (C.InServiceMode && C.ConfirmLeaveServiceMode && !C.ConfirmLeaveServiceMode()) return;
    C.Modem.HangUp();
    C.ModemConnected = false;
    return;
  }
  // The dialog is kept between commands, so later calls reuse it with its first parent and must
  // refill its list.
  if (!DialForm1) DialForm1 = new TDialForm1(C.Parent);
  int selected = -1;
  std::vector<std::string> list =
      DialNumberList(C.Context.AppConfig.PhoneNumbers, C.Modem.Settings().Number, selected);
  DialForm1->NumberComboBox->clear();
  for (const std::string& n : list) DialForm1->NumberComboBox->addItem(QString::fromStdString(n));
  DialForm1->NumberComboBox->setCurrentIndex(selected);
  QString number;
  if (C.AskNumber) {
    number = C.AskNumber(*DialForm1);
  } else if (DialForm1->exec() == QDialog::Accepted) {
    number = DialForm1->NumberComboBox->currentText();
  }
  if (number.isEmpty()) return;
  C.Modem.Settings().Number = number.toStdString();
  // Works on a copy, so the configured list changes only when RememberDialledNumber returns true.
  std::string phones = C.Context.AppConfig.PhoneNumbers;
  if (RememberDialledNumber(list, C.Modem.Settings().Number, phones)) {
    // Losing the list of numbers is no reason to stop the call; the user is told.
    C.Context.AppConfig.PhoneNumbers = phones;
    C.Context.SaveSettingsOrTell();
  }
  C.StatusForm.SetModem(&C.Modem);
  C.Modem.ExternalWaitProc = [](TModem*, int) { QApplication::processEvents(QEventLoop::AllEvents, 50); };
  C.StatusForm.ShowStatus();
  // Every way out of the loop is a break, so the hook is cleared and the status window hidden
  // after success, abort and a declined retry alike.
  for (;;) {
    const int category = C.Modem.Dial();
    if (category == mcConnected) {
      C.ModemConnected = true;
      break;
    }
    // "Прервать": the modem has hung up; the user wants no other try.
    if (C.Modem.LastCommand() == mcAborted) break;
    // The cause of a failed call arrives after the answer the window was told
    // of: the window shows the whole reply once the dial is over.
    QCoreApplication::sendPostedEvents(&C.StatusForm);
    if (category == mcNoConnection) {
      const auto text = ModemCommandText(category, maDial, C.Modem.Settings().Number, 0, C.Modem.ModemReceivedData());
      if (text) C.StatusForm.ShowText(QString::fromStdString(text->Text), text->Append);
    }
    const QString text = QString::fromStdString(DialFailureText(category, C.Modem.ModemReceivedData()));
    const bool retry = C.AskRetry ? C.AskRetry(text)
                                  : UserInterface().MessageBox(text.toStdString(), "Ошибка связи", mb::RetryCancel) ==
                                        mb::IdRetry;
    if (!retry) break;
  }
  C.Modem.ExternalWaitProc = nullptr;
  C.StatusForm.HideStatus();
}
