/*
 * Holds the two password dialogs of the start-up. TAccessForm checks a typed password through the
 * shared context and, when it is right, saves the user's name; TNewAccessPasswordForm only checks
 * that two entries agree and hands the password back. Each static Execute runs its dialog modally
 * and copies the result out before the widgets are destroyed. Both override accept, so OK closes a
 * dialog only after its check has passed.
 */
#include "app/ui/access_form.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

#include "app/app_context.h"
#include "app/ui/one_line_edit.h"
#include "controller/ui/dialog_frame.h"
#include "controller/ui/keep_restored.h"
#include "controller/user_interface.h"

// Keeps a reference to Context, which must outlive the dialog.
TAccessForm::TAccessForm(TAppContext& Context, QWidget* parent) : QDialog(parent), context_(Context) {
  setObjectName("AccessForm");
  // A title bar with a close box only (the same as "Отменить").
  AskCloseBoxOnly(*this);
  // Shown before the main window: minimised, nothing would bring it back.
  KeepRestored(*this);
  setWindowTitle(QStringLiteral("Доступ"));

  NameEdit = new QLineEdit(this);
  KeepOneLine(*NameEdit);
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
  // Buttons in a dialog are auto-default unless told otherwise and would take Enter while focused.
  // With this off here and on the cancel button, Enter still confirms.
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
  // Tab goes from the password to the name, the reverse of their order on screen, because typing
  // starts in the password field.
  setTabOrder(PasswordEdit, NameEdit);

  NameEdit->setText(QString::fromStdString(Context.AppConfig.PersonName));

  connect(OkButton, &QPushButton::clicked, this, &TAccessForm::accept);
  connect(CancelButton, &QPushButton::clicked, this, &TAccessForm::reject);
  // The callback is looked up at the click, so Execute can set it after construction; when unset,
  // the button does nothing.
  connect(PortButton, &QPushButton::clicked, this, [this] {
    if (OnPortSettings) OnPortSettings();
  });
}

// The name is already filled in from the settings, so the focus goes straight to the password each
// time the dialog is shown.
void TAccessForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  PasswordEdit->setFocus(Qt::OtherFocusReason);
}

// Replaces QDialog's accept, which is reached only with a correct password; otherwise the dialog
// stays open for another try until the limit.
void TAccessForm::accept() {
  const std::string typed = PasswordEdit->text().toStdString();
  if (context_.Access != nullptr && context_.Access->Check(typed)) {
    context_.AppConfig.PersonName = NameEdit->text().toStdString();
    // Saved before closing so the name is offered at the next start. The outcome is not looked at
    // here, so it does not hold up the entry.
    context_.SaveSettingsOrTell();
    QDialog::accept();
    return;
  }
  ++wrongEntries_;
  UserInterface().MessageBox("Неверный пароль !", "Ошибка", mb::Ok | mb::IconError);
  // The count lasts as long as the dialog and is not reset. Entries one to three return to the
  // field; the fourth shows the message and then closes with cancel.
  if (wrongEntries_ >= kMaxWrongAccessEntries) {
    reject();
    return;
  }
  // The wrong text stays but is selected, so the next keystroke replaces it.
  PasswordEdit->setFocus(Qt::OtherFocusReason);
  PasswordEdit->selectAll();
}

bool TAccessForm::Execute(TAppContext& Context, bool& ConnectAtStart, const std::function<void()>& PortSettings,
                          QWidget* parent) {
  auto form = std::make_unique<TAccessForm>(Context, parent);
  form->OnPortSettings = PortSettings;
  const bool ok = form->exec() == QDialog::Accepted;
  // Written only on OK, so the caller's value survives a cancel. The check box belongs to the form
  // and must be read before the form is freed.
  if (ok) ConnectAtStart = form->OkvConnectCheckBox->isChecked();
  return ok;
}

TNewAccessPasswordForm::TNewAccessPasswordForm(QWidget* parent) : QDialog(parent) {
  setObjectName("NewAccessPasswordForm");
  AskCloseBoxOnly(*this);
  KeepRestored(*this);
  setWindowTitle(QStringLiteral("Пароль доступа"));
  auto* hint = new QLabel(QStringLiteral("Выберите пароль доступа к программе"), this);
  PasswordEdit = new QLineEdit(this);
  PasswordEdit->setObjectName("PasswordEdit");
  RepeatEdit = new QLineEdit(this);
  RepeatEdit->setObjectName("RepeatEdit");
  // Both fields need the same length limit: if only one cut a long password short, the two could
  // never match.
  for (QLineEdit* edit : {PasswordEdit, RepeatEdit}) {
    edit->setMaxLength(static_cast<int>(kAccessPasswordLength));
    edit->setEchoMode(QLineEdit::Password);
    edit->setMinimumWidth(220);
  }
  OkButton = new QPushButton(QStringLiteral("Подтвердить"), this);
  OkButton->setDefault(true);
  CancelButton = new QPushButton(QStringLiteral("Отменить"), this);
  CancelButton->setAutoDefault(false);

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Пароль"), PasswordEdit);
  form->addRow(QStringLiteral("Повторите пароль"), RepeatEdit);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(OkButton);
  buttons->addWidget(CancelButton);
  auto* main = new QVBoxLayout(this);
  main->addWidget(hint);
  main->addLayout(form);
  main->addLayout(buttons);
  PasswordEdit->setFocus(Qt::OtherFocusReason);

  connect(OkButton, &QPushButton::clicked, this, &TNewAccessPasswordForm::accept);
  connect(CancelButton, &QPushButton::clicked, this, &TNewAccessPasswordForm::reject);
}

// Empty is tested first, so two blank fields are refused although they match. Tries are not
// counted here, unlike in TAccessForm.
void TNewAccessPasswordForm::accept() {
  const QString password = PasswordEdit->text();
  const char* refusal = nullptr;
  if (password.isEmpty())
    refusal = "Пароль не может быть пустым";
  else if (password != RepeatEdit->text())
    refusal = "Пароли не совпадают";
  if (refusal != nullptr) {
    UserInterface().MessageBox(refusal, "Ошибка", mb::Ok | mb::IconError);
    // Only the repetition is cleared; the first entry stays selected, ready to be replaced or
    // kept.
    RepeatEdit->clear();
    PasswordEdit->selectAll();
    PasswordEdit->setFocus(Qt::OtherFocusReason);
    return;
  }
  QDialog::accept();
}

// Password is written only on OK. Storing it is the caller's job: RunProgram passes it to
// Access->Choose.
bool TNewAccessPasswordForm::Execute(std::string& Password, QWidget* parent) {
  TNewAccessPasswordForm form(parent);
  if (form.exec() != QDialog::Accepted) return false;
  Password = form.PasswordEdit->text().toStdString();
  return true;
}
