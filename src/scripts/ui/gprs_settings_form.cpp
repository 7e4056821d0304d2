/*
 * Builds two window-modal dialogs that take their values from the settings file and write them
 * back when the user confirms. Each constructor makes the widgets first, then storage_, then
 * restores, since restoring writes into the widgets. Confirming goes through accept(), which
 * stores the fields and the placement before the dialog closes. There is no result object: after
 * an accepted run the caller reads the public field widgets. The GPRS dialog also passes its
 * password through secrets_ in both directions.
 */
#include "scripts/ui/gprs_settings_form.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/secret_store.h"
#include "app/ui/form_storage.h"
#include "app/ui/one_line_edit.h"
#include "app/ui/spin_edit.h"
#include "controller/ui/dialog_frame.h"
#include "controller/ui/held_edits.h"
#include "scripts/modem_init_edit.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// Ports travel in two bytes.
constexpr int kMaxTwoBytes = 65535;

}  // namespace

TGPRSSettingsForm::TGPRSSettingsForm(const std::string& SettingsFile, const TSecretStore* Secrets, QWidget* Parent)
    : QDialog(Parent), secrets_(Secrets) {
  AskCloseBoxOnly(*this, TFrameSize::Resizable);
  setObjectName(QStringLiteral("GPRSSettingsForm"));
  setWindowTitle(QStringLiteral("Параметры GPRS"));
  setWindowModality(Qt::WindowModal);
  auto* tcp = new QGroupBox(QStringLiteral("TCP"), this);
  auto* tcpLayout = new QFormLayout(tcp);
  IPAddressLE = new QLineEdit(QStringLiteral("127.0.0.1"), tcp);
  IPAddressLE->setObjectName(QStringLiteral("IPAddressLE"));
  TCPPortSE = new TSpinEdit(tcp);
  TCPPortSE->setObjectName(QStringLiteral("TCPPortSE"));
  // The range has to come before the value: a QSpinBox starts with the range 0 to 99 and clamps
  // what it is given, so 5000 set first would end up as 99.
  TCPPortSE->setRange(0, kMaxTwoBytes);
  TCPPortSE->setValue(5000);
  tcpLayout->addRow(QStringLiteral("IP или DNS адрес"), IPAddressLE);
  tcpLayout->addRow(QStringLiteral("Порт"), TCPPortSE);

  auto* apn = new QGroupBox(QStringLiteral("APN (VPN)"), this);
  auto* apnLayout = new QFormLayout(apn);
  APNNameLE = new QLineEdit(apn);
  APNNameLE->setObjectName(QStringLiteral("APNNameLE"));
  APNLoginLE = new QLineEdit(apn);
  APNLoginLE->setObjectName(QStringLiteral("APNLoginLE"));
  APNPasswLE = new QLineEdit(apn);
  APNPasswLE->setObjectName(QStringLiteral("APNPasswLE"));
  APNPasswLE->setEchoMode(QLineEdit::Password);
  apnLayout->addRow(QStringLiteral("Имя:"), APNNameLE);
  apnLayout->addRow(QStringLiteral("Логин:"), APNLoginLE);
  apnLayout->addRow(QStringLiteral("Пароль:"), APNPasswLE);

  OkButton = new QPushButton(QStringLiteral("OK"), this);
  OkButton->setDefault(true);
  CancelButton = new QPushButton(QStringLiteral("Отмена"), this);
  connect(OkButton, &QPushButton::clicked, this, &TGPRSSettingsForm::accept);
  connect(CancelButton, &QPushButton::clicked, this, &TGPRSSettingsForm::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OkButton);
  buttons->addWidget(CancelButton);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tcp);
  layout->addWidget(apn);
  layout->addLayout(buttons);
  // Each goes into a modem command as it is typed.
  for (QLineEdit* edit : {IPAddressLE, APNNameLE, APNLoginLE, APNPasswLE}) KeepOneLine(*edit);

  // Load() reads through storage_ and fills the fields, so both must exist by this point.
  storage_ = std::make_unique<TFormStorage>(this, SettingsFile, kGprsSettingsSection);
  Load();
  AskBeforeFieldsDrop(*this);
}

// Defined here because the header only forward-declares TFormStorage, and the unique_ptr needs the
// complete type to delete it.
TGPRSSettingsForm::~TGPRSSettingsForm() = default;

void TGPRSSettingsForm::Load() {
  storage_->RestoreFormPlacement();
  IPAddressLE->setText(Q(storage_->ReadString("IPAddress", "127.0.0.1")));
  storage_->RestoreValue(*TCPPortSE, "TCPPort", 5000);
  APNNameLE->setText(Q(storage_->ReadString("APNName")));
  APNLoginLE->setText(Q(storage_->ReadString("APNLogin")));
  const std::string stored = storage_->ReadString("APNPassword");
  std::optional<std::string> plain;
  // Without a secret store plain stays empty, and the field is blank even if the file holds an
  // entry.
  if (secrets_) plain = secrets_->Unprotect(stored);
  // A value that cannot be opened counts as absent.
  APNPasswLE->setText(plain ? Q(*plain) : QString());
}

void TGPRSSettingsForm::Save() {
  storage_->SaveFormPlacement();
  storage_->WriteString("IPAddress", S(IPAddressLE->text()));
  storage_->WriteInteger("TCPPort", TCPPortSE->value());
  storage_->WriteString("APNName", S(APNNameLE->text()));
  storage_->WriteString("APNLogin", S(APNLoginLE->text()));
  // With no secret store the password entry is skipped altogether rather than written as plain
  // text; the other fields are already stored by now.
  if (!secrets_) return;
  if (const auto stored = secrets_->Protect(S(APNPasswLE->text()))) storage_->WriteString("APNPassword", *stored);
}

bool TGPRSSettingsForm::Execute(bool NoIp) {
  // Set on every run, because the same dialog object can be run again for a template that does ask
  // for the address. A disabled field keeps its text, so the address is still saved and can still
  // be read by the caller.
  IPAddressLE->setEnabled(!NoIp);
  return exec() == QDialog::Accepted;
}

void TGPRSSettingsForm::accept() {
  Save();
  QDialog::accept();
}

// ---------------------------------------------------------------- TModInitFrameParamForm

TModInitFrameParamForm::TModInitFrameParamForm(const std::string& SettingsFile, QWidget* Parent) : QDialog(Parent) {
  AskCloseBoxOnly(*this, TFrameSize::Resizable);
  setObjectName(QStringLiteral("TModInitFrameParamForm"));
  setWindowTitle(QStringLiteral("Параметры соединения"));
  setWindowModality(Qt::WindowModal);
  YQ2AbonSE = new TSpinEdit(this);
  YQ2AbonSE->setObjectName(QStringLiteral("YQ2AbonSE"));
  YQ2AbonSE->setRange(0, kYq2MaxSubscriber);
  YQ2AbonSE->setValue(1);
  YQ2IPLE = new QLineEdit(QStringLiteral("127.0.0.1"), this);
  YQ2IPLE->setObjectName(QStringLiteral("YQ2IPLE"));
  YQPortSE = new TSpinEdit(this);
  YQPortSE->setObjectName(QStringLiteral("YQPortSE"));
  // As with the TCP port, the range goes first, or 10001 would be clamped to the default maximum
  // of 99.
  YQPortSE->setRange(0, kMaxTwoBytes);
  YQPortSE->setValue(10001);
  ApplyButton = new QPushButton(QStringLiteral("Применить"), this);
  ApplyButton->setDefault(true);
  connect(ApplyButton, &QPushButton::clicked, this, &TModInitFrameParamForm::accept);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("номер абонента"), YQ2AbonSE);
  form->addRow(QStringLiteral("IP адрес"), YQ2IPLE);
  form->addRow(QStringLiteral("номер порта"), YQPortSE);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(ApplyButton, 0, Qt::AlignRight);
  setMinimumWidth(320);
  KeepOneLine(*YQ2IPLE);

  // Both dialogs use the key IPAddress in the settings file; the section given here is what tells
  // their entries apart.
  storage_ = std::make_unique<TFormStorage>(this, SettingsFile, kFrameParamSection);
  storage_->RestoreFormPlacement();
  storage_->RestoreValue(*YQ2AbonSE, "Subscriber", 1);
  YQ2IPLE->setText(Q(storage_->ReadString("IPAddress", "127.0.0.1")));
  storage_->RestoreValue(*YQPortSE, "Port", 10001);
  AskBeforeFieldsDrop(*this);
}

TModInitFrameParamForm::~TModInitFrameParamForm() = default;

// ApplyButton leads here. Closing the window or pressing Escape goes to QDialog::reject() instead,
// which is not overridden, so the fields are not written then.
void TModInitFrameParamForm::accept() {
  storage_->SaveFormPlacement();
  storage_->WriteInteger("Subscriber", YQ2AbonSE->value());
  storage_->WriteString("IPAddress", S(YQ2IPLE->text()));
  storage_->WriteInteger("Port", YQPortSE->value());
  QDialog::accept();
}
