#include "app/ui/access_form.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

#include "app/app_context.h"
#include "controller/user_interface.h"

TAccessForm::TAccessForm(TAppContext& Context, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), context_(Context) {
  setObjectName("AccessForm");
  setWindowTitle(QStringLiteral("Доступ"));

  NameEdit = new QLineEdit(this);
  NameEdit->setObjectName("NameEdit");
  NameEdit->setMinimumWidth(220);
  PasswordEdit = new QLineEdit(this);
  PasswordEdit->setObjectName("PasswordEdit");
  PasswordEdit->setMaxLength(static_cast<int>(kAccessPasswordLength));
  PasswordEdit->setEchoMode(QLineEdit::Password);
  OkvConnectCheckBox = new QCheckBox(QStringLiteral("подключить регистратор"), this);
  OkvConnectCheckBox->setObjectName("OkvConnectCheckBox");
  OkButton = new QPushButton(QStringLiteral("Подтвердить"), this);
  OkButton->setObjectName("OkButton");
  OkButton->setDefault(true);
  CancelButton = new QPushButton(QStringLiteral("Отменить"), this);
  CancelButton->setObjectName("CancelButton");
  PortButton = new QPushButton(QStringLiteral("Порт"), this);
  PortButton->setObjectName("PortButton");
  PortButton->setAutoDefault(false);
  CancelButton->setAutoDefault(false);

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Пользователь"), NameEdit);
  form->addRow(QStringLiteral("Пароль"), PasswordEdit);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(PortButton);
  buttons->addStretch(1);
  buttons->addWidget(OkButton);
  buttons->addWidget(CancelButton);
  auto* main = new QVBoxLayout(this);
  main->addLayout(form);
  main->addWidget(OkvConnectCheckBox);
  main->addLayout(buttons);
  setTabOrder(PasswordEdit, NameEdit);

  NameEdit->setText(QString::fromStdString(Context.AppConfig.PersonName));

  connect(OkButton, &QPushButton::clicked, this, &TAccessForm::accept);
  connect(CancelButton, &QPushButton::clicked, this, &TAccessForm::reject);
  connect(PortButton, &QPushButton::clicked, this, [this] {
    if (OnPortSettings) OnPortSettings();
  });
}

void TAccessForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  PasswordEdit->setFocus(Qt::OtherFocusReason);
}

void TAccessForm::accept() {
  const std::string typed = PasswordEdit->text().toStdString();
  if (context_.Access != nullptr && context_.Access->Check(typed)) {
    context_.AppConfig.PersonName = NameEdit->text().toStdString();
    context_.SaveSettingsOrTell();
    QDialog::accept();
    return;
  }
  ++wrongEntries_;
  UserInterface().MessageBox("Неверный пароль !", "Ошибка", mb::Ok | mb::IconError);
  if (wrongEntries_ >= kMaxWrongAccessEntries) {
    reject();
    return;
  }
  PasswordEdit->setFocus(Qt::OtherFocusReason);
  PasswordEdit->selectAll();
}

bool TAccessForm::Execute(TAppContext& Context, bool& ConnectAtStart, const std::function<void()>& PortSettings,
                          QWidget* parent) {
  auto form = std::make_unique<TAccessForm>(Context, parent);
  form->OnPortSettings = PortSettings;
  const bool ok = form->exec() == QDialog::Accepted;
  if (ok) ConnectAtStart = form->OkvConnectCheckBox->isChecked();
  return ok;
}
