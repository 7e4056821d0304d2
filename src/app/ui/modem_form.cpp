#include "app/ui/modem_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "app/service_windows_core.h"
#include "link/modem.h"
#include "link/serial_port.h"

TModemForm* ModemForm = nullptr;

namespace {

int PortBaudRate(TModem* modem) {
  auto* port = modem ? dynamic_cast<TPort*>(modem->Port()) : nullptr;
  return port ? port->Settings().BaudRate() : 0;
}

}  // namespace

TModemForm::TModemForm(QWidget* parent) : QDialog(parent), ModemLink(std::make_unique<TModemLink>()) {
  setWindowTitle(QStringLiteral("Модем"));
  setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  auto* layout = new QHBoxLayout(this);
  Image1 = new QLabel(this);
  Image1->setPixmap(style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(48, 48));
  Image1->setAlignment(Qt::AlignTop);
  layout->addWidget(Image1);
  auto* right = new QVBoxLayout;
  DescriptionMemo = new QPlainTextEdit(this);
  DescriptionMemo->setReadOnly(true);
  DescriptionMemo->setMinimumSize(300, 90);
  right->addWidget(DescriptionMemo);
  AbortButton = new QPushButton(QStringLiteral("Прервать"), this);
  AbortButton->setDefault(true);
  connect(AbortButton, &QPushButton::clicked, this, [this] { AbortButtonClick(); });
  right->addWidget(AbortButton, 0, Qt::AlignHCenter);
  layout->addLayout(right);
  connect(this, &TModemForm::ModemEventQueued, this, &TModemForm::HandleModemEvent, Qt::QueuedConnection);
  // The modem's events come from the waiting thread or the port's reader:
  // what they carry is taken at once and shown in the window's thread.
  ModemLink->OnAction = [this](TModem* m) {
    emit ModemEventQueued(false, m->Action(), m->LastCommand(), QString());
  };
  ModemLink->OnCommand = [this](TModem* m) {
    emit ModemEventQueued(true, m->Action(), m->LastCommand(), QString::fromStdString(m->ModemReceivedData()));
  };
}

TModemForm::~TModemForm() {
  ModemLink->SetModem(nullptr);
  if (ModemForm == this) ModemForm = nullptr;
}

void TModemForm::SetModem(TModem* Modem) { ModemLink->SetModem(Modem); }

TModem* TModemForm::Modem() const { return ModemLink->Modem(); }

void TModemForm::HandleModemEvent(bool Command, int Action, int Category, const QString& Reply) {
  TModem* modem = Modem();
  const std::string number = modem ? modem->Settings().Number : std::string();
  const int baud = PortBaudRate(modem);
  const auto text = Command ? ModemCommandText(Category, Action, number, baud, Reply.toStdString())
                            : ModemActionText(Action, number, baud, modem ? modem->Settings().InitString : "");
  if (text) ShowText(QString::fromStdString(text->Text), text->Append);
}

void TModemForm::ShowText(const QString& Text, bool Append) {
  QString text = Text;
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  if (Append)
    DescriptionMemo->setPlainText(DescriptionMemo->toPlainText() + text);
  else
    DescriptionMemo->setPlainText(text);
}

void TModemForm::AbortButtonClick() {
  TModem* modem = Modem();
  if (modem == nullptr) return;
  modem->Abort();
  // A dial ended here still tells the modem ATH0 and waits for its answer,
  // which a silent modem never gives: the window says what goes on meanwhile
  // (a second "Прервать" ends that wait too). The hang-up by DTR below serves
  // the windows while it holds the line, as every wait of the modem does.
  HandleModemEvent(false, maHangUp, 0, {});
  modem->HangUpByDTR();
}

void TModemForm::ShowStatus() {
  // The window belongs to the main window: disabling that one would disable
  // this one too, "Прервать" with it, and leave a silent modem holding the
  // program for the whole dial. The windows it belongs to are held off by
  // its modality instead.
  setWindowModality(Qt::ApplicationModal);
  const auto holdsThis = [this](const QWidget* w) {
    for (const QWidget* p = parentWidget(); p != nullptr; p = p->parentWidget())
      if (p == w) return true;
    return false;
  };
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w == this || holdsThis(w) || !w->isEnabled() || !w->isVisible()) continue;
    w->setEnabled(false);
    disabled_.emplace_back(w);
  }
  show();
  raise();
}

void TModemForm::HideStatus() {
  for (const QPointer<QWidget>& w : disabled_)
    if (w) w->setEnabled(true);
  disabled_.clear();
  hide();
}

void TModemForm::closeEvent(QCloseEvent* event) { event->ignore(); }

void TModemForm::reject() { AbortButtonClick(); }
