/*
 * Asks for one of a list of databases, a user name and a password, and hands them back as an
 * answer record. Execute fills the widgets through Prepare, runs the modal loop and then reads the
 * widgets again. The combo box rows stand in the order of databases_, so a row number is also an
 * index into that copy, and Selected is where a row becomes a record. A disabled combo box marks
 * the state without databases; the two edit boxes and the accept button are enabled only while
 * Selected finds a record.
 */
#include "suite/ui/login_form.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "app/ui/one_line_edit.h"
#include "controller/ui/dialog_frame.h"

namespace {

QString Q(const std::string& Text) { return QString::fromStdString(Text); }

}  // namespace

TFLogin::TFLogin(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FLogin"));
  setWindowTitle(QStringLiteral("Авторизация"));
  AskCloseBoxOnly(*this);

  CB_DB = new QComboBox(this);
  CB_DB->setObjectName(QStringLiteral("CB_DB"));
  CB_DB->setMaxVisibleItems(32);
  CB_DB->setMinimumWidth(260);
  E_User = new QLineEdit(this);
  E_User->setObjectName(QStringLiteral("E_User"));
  KeepOneLine(*E_User);
  E_Pwd = new QLineEdit(this);
  E_Pwd->setObjectName(QStringLiteral("E_Pwd"));
  E_Pwd->setEchoMode(QLineEdit::Password);

  RzDialogButtons1 = new QDialogButtonBox(this);
  RzDialogButtons1->setObjectName(QStringLiteral("RzDialogButtons1"));
  OkButton = RzDialogButtons1->addButton(QStringLiteral("Применить"), QDialogButtonBox::AcceptRole);
  CancelButton = RzDialogButtons1->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
  OkButton->setDefault(true);
  connect(RzDialogButtons1, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(RzDialogButtons1, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* grid = new QGridLayout;
  // Each label names its field for a screen reader (the list is otherwise
  // announced by the database it shows).
  const auto row = [this, grid](int Row, const QString& Caption, QWidget* Field) {
    auto* label = new QLabel(Caption, this);
    label->setBuddy(Field);
    grid->addWidget(label, Row, 0);
    grid->addWidget(Field, Row, 1);
  };
  row(0, QStringLiteral("База данных:"), CB_DB);
  row(1, QStringLiteral("Пользователь:"), E_User);
  row(2, QStringLiteral("Пароль:"), E_Pwd);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(RzDialogButtons1);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // Choosing another database replaces whatever was typed as the user with that record's LastUser,
  // even when it is empty; a typed password stays.
  connect(CB_DB, &QComboBox::currentIndexChanged, this, [this] {
    ShowLastUser();
    UpdateControls();
  });
}

const TDBInfoRec* TFLogin::Selected() const {
  const int i = CB_DB->currentIndex();
  // With no databases the combo box still holds one row, the notice, at index 0. The disabled
  // state and the size check keep that row from being read as databases_[0].
  if (!CB_DB->isEnabled() || i < 0 || i >= static_cast<int>(databases_.size())) return nullptr;
  return &databases_[static_cast<size_t>(i)];
}

void TFLogin::ShowLastUser() {
  if (const TDBInfoRec* db = Selected()) E_User->setText(Q(db->LastUser));
}

void TFLogin::UpdateControls() {
  const bool chosen = Selected() != nullptr;
  E_User->setEnabled(chosen);
  E_Pwd->setEnabled(chosen);
  OkButton->setEnabled(chosen);
}

void TFLogin::Prepare(const TDBInfoArray& Databases, const std::string& Section) {
  databases_ = Databases;
  {
    // Unblocked, clearing and filling the box would run the handler on a half-made list. Prepare
    // calls ShowLastUser and UpdateControls itself once the row is set.
    const QSignalBlocker quiet(CB_DB);
    CB_DB->clear();
    int selected = -1;
    for (size_t i = 0; i < databases_.size(); ++i) {
      CB_DB->addItem(Q(databases_[i].Name));
      // The first of several records with the same Section wins; with no match the -1 becomes row
      // 0 below.
      if (selected < 0 && databases_[i].Section == Section) selected = static_cast<int>(i);
    }
    if (databases_.empty()) {
      CB_DB->addItem(QStringLiteral("Не зарегистрировано ни одной БД!"));
      CB_DB->setEnabled(false);
      selected = 0;
    } else {
      CB_DB->setEnabled(true);
      if (selected < 0) selected = 0;
    }
    CB_DB->setCurrentIndex(selected);
  }
  ShowLastUser();
  UpdateControls();
  if (!CB_DB->isEnabled())
    CancelButton->setFocus();
  else if (!E_User->text().isEmpty())
    E_Pwd->setFocus();
  else
    E_User->setFocus();
}

// Answer is written only when the dialog was accepted with a database selected; otherwise it keeps
// the caller's values and the result is false.
bool TFLogin::Execute(const TDBInfoArray& Databases, const std::string& Section, TSuiteLoginAnswer& Answer) {
  Prepare(Databases, Section);
  // The size has to be settled before the move, because the centring subtracts the middle of
  // rect().
  adjustSize();
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  const bool ok = exec() == QDialog::Accepted;
  const TDBInfoRec* db = Selected();
  if (ok && db != nullptr) {
    Answer.Section = db->Section;
    Answer.DatabaseName = CB_DB->currentText().toStdString();
    Answer.User = E_User->text().toStdString();
    Answer.Password = E_Pwd->text().toStdString();
    Answer.ConnectionData = db->ConnectionData;
    Answer.Clsid = db->Clsid;
  }
  // Runs on both outcomes, and only after the password has been copied into Answer.
  E_Pwd->clear();
  return ok && db != nullptr;
}

bool TQtSuiteLoginDialog::Execute(const TDBInfoArray& Databases, const std::string& Section,
                                  TSuiteLoginAnswer& Answer) {
  TFLogin form;
  return form.Execute(Databases, Section, Answer);
}
