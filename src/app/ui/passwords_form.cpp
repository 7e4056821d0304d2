/*
 * Asks for a new password of hexadecimal digits and shows, as it is typed, the write and read
 * passwords that follow from it. Execute is the way in: it fills the edit, runs the dialog and
 * copies the text back only on acceptance. Input is checked twice, by eventFilter for each key
 * press and by accept for the whole text, because pasted text does not come as typed characters.
 */
#include "app/ui/passwords_form.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "controller/ui/dialog_frame.h"
#include "controller/ui/held_edits.h"
#include "controller/user_interface.h"

namespace {

constexpr const char* kTitle = "Tunedesk";

// Both letter cases pass, and nothing here converts them, so the caller gets the password in the
// case it was typed.
bool IsHexDigit(QChar c) {
  return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F')) ||
         (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
}

QLabel* Panel(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setFrameShape(QFrame::Panel);
  label->setFrameShadow(QFrame::Sunken);
  // Pasted text can reach the panel before accept checks it; left to detect the format itself, a
  // QLabel could render it as markup.
  label->setTextFormat(Qt::PlainText);
  label->setMinimumWidth(140);
  return label;
}

}  // namespace

TPasswordsForm::TPasswordsForm(QWidget* parent) : QDialog(parent) {
  AskCloseBoxOnly(*this, TFrameSize::Resizable);
  setWindowTitle(QStringLiteral("Установка паролей"));
  setObjectName(QStringLiteral("PasswordsForm"));

  PasswEdit = new QLineEdit(this);
  PasswEdit->setObjectName(QStringLiteral("PasswEdit"));
  // Cuts pasted and preset text as well as typed text, so in accept the length can only be wrong
  // by being too short.
  PasswEdit->setMaxLength(kPasswordDigits);
  PasswEdit->installEventFilter(this);
  ReadPasswordPanel = Panel(this);
  ReadPasswordPanel->setObjectName(QStringLiteral("ReadPasswordPanel"));
  WritePasswordPanel = Panel(this);
  WritePasswordPanel->setObjectName(QStringLiteral("WritePasswordPanel"));

  auto* grid = new QGridLayout;
  auto* newLabel = new QLabel(QStringLiteral("Новый пароль  (HEX, 7 символов)"), this);
  newLabel->setBuddy(PasswEdit);
  grid->addWidget(newLabel, 0, 0);
  grid->addWidget(PasswEdit, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Пароль на чтение"), this), 1, 0);
  grid->addWidget(ReadPasswordPanel, 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("Пароль на запись"), this), 2, 0);
  grid->addWidget(WritePasswordPanel, 2, 1);

  OkButton = new QPushButton(QStringLiteral("Установить"), this);
  OkButton->setDefault(true);
  CancelButton = new QPushButton(QStringLiteral("Отменить"), this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(OkButton);
  buttons->addWidget(CancelButton);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(buttons);

  connect(OkButton, &QPushButton::clicked, this, &TPasswordsForm::accept);
  connect(CancelButton, &QPushButton::clicked, this, &TPasswordsForm::reject);
  connect(PasswEdit, &QLineEdit::textChanged, this, &TPasswordsForm::PasswEditChange);
  AskBeforeFieldsDrop(*this);
}

bool TPasswordsForm::Execute(QString& Password, QWidget* parent) {
  TPasswordsForm form(parent);
  // The constructor has already connected textChanged, so a preset password fills both panels too.
  form.PasswEdit->setText(Password);
  if (form.exec() != QDialog::Accepted) return false;
  // Reached only after accept has passed the text; on cancelling, the caller's string keeps its
  // old value.
  Password = form.PasswEdit->text();
  return true;
}

// The write password is the whole text and the read password its leading kReadPasswordDigits
// characters. A shorter text shows the same in both panels.
void TPasswordsForm::PasswEditChange(const QString& Text) {
  WritePasswordPanel->setText(Text);
  ReadPasswordPanel->setText(Text.left(kReadPasswordDigits));
}

bool TPasswordsForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == PasswEdit && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Only hexadecimal digits are typed; any other character, Backspace too, is
    // refused with a beep. Keys that type nothing (arrows, Delete, Return) pass.
    const QString text = key->text();
    // Ctrl+V carries a control character or no text, so it does not count as typing and the paste
    // goes through.
    const bool typesCharacter = !text.isEmpty() && text.at(0).isPrint();
    if (key->key() == Qt::Key_Backspace || (typesCharacter && !IsHexDigit(text.at(0)))) {
      QApplication::beep();
      // Returning true ends the event here, and the edit never sees the key.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Each failed check returns without calling QDialog::accept, so the window stays open with the
// text still there to correct. Seven characters such as 12G4567 pass the length check and are
// stopped at the G.
void TPasswordsForm::accept() {
  const QString text = PasswEdit->text();
  if (text.size() != kPasswordDigits) {
    UserInterface().MessageBox("Длинна пароля - 7 символов", kTitle, mb::Ok);
    return;
  }
  for (QChar c : text)
    if (!IsHexDigit(c)) {
      UserInterface().MessageBox("Пароль содержит недопустимые символы", kTitle, mb::Ok);
      return;
    }
  QDialog::accept();
}
