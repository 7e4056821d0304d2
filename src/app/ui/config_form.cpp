/*
 * Edits the program settings in a modal dialog. The constructor copies Context.AppConfig into the
 * boxes, and accept writes them back after the steps that can still stop it: the question about
 * time-outs and the storing of a new password. EditProgramSettings runs the dialog, saves the
 * settings if it was accepted, and applies them to the program and the controller. Until accept
 * gets past those steps, AppConfig and the image's time-outs stay untouched.
 */
#include "app/ui/config_form.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/app_context.h"
#include "app/apply_config.h"
#include "app/ui/one_line_edit.h"
#include "controller/ui/dialog_frame.h"
#include "controller/ui/held_edits.h"
#include "controller/user_interface.h"
#include "controller/value_codec.h"
#include "editions/adapter_timeouts.h"
#include "editions/okv33042_lkx.h"

TConfigForm::TConfigForm(TAppContext& Context, QWidget* parent) : QDialog(parent), context_(Context) {
  AskCloseBoxOnly(*this, TFrameSize::Resizable);
  setObjectName("ConfigForm");
  setWindowTitle(QStringLiteral("Настройка конфигуратора"));

  PersonEdit = new QLineEdit(this);
  KeepOneLine(*PersonEdit);
  PersonEdit->setObjectName("PersonEdit");
  PasswordEdit = new QLineEdit(this);
  PasswordEdit->setObjectName("PasswordEdit");
  // Limits typing in the box; accept cuts the text to the same length again before storing it.
  PasswordEdit->setMaxLength(static_cast<int>(kAccessPasswordLength));
  PasswordEdit->setEchoMode(QLineEdit::Password);
  WithGatesCB = new QCheckBox(QStringLiteral("поддержка шлюзов (для версий регистраторов старше 19.14f)"), this);
  WithGatesCB->setObjectName("WithGatesCB");
  WithGatesCB->hide();
  WithRMCCB = new QCheckBox(QStringLiteral("поддержка радиомодема-контроллера"), this);
  WithRMCCB->setObjectName("WithRMCCB");
  OldTimeoutsCB = new QCheckBox(QStringLiteral("таймауты 50 мс (для версий регистраторов до 19.15t)"), this);
  OldTimeoutsCB->setObjectName("OldTimeoutsCB");
  GroupCommandCB = new QCheckBox(QStringLiteral("группирование команд"), this);
  GroupCommandCB->setObjectName("GroupCommandCB");
  OkButton = new QPushButton(QStringLiteral("Подтвердить"), this);
  OkButton->setObjectName("OkButton");
  OkButton->setDefault(true);
  CancelButton = new QPushButton(QStringLiteral("Отменить"), this);
  CancelButton->setObjectName("CancelButton");

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Пользователь"), PersonEdit);
  form->addRow(QStringLiteral("Пароль"), PasswordEdit);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(OkButton);
  buttons->addWidget(CancelButton);
  auto* main = new QVBoxLayout(this);
  main->addLayout(form);
  main->addWidget(WithGatesCB);
  main->addWidget(WithRMCCB);
  main->addWidget(OldTimeoutsCB);
  main->addWidget(GroupCommandCB);
  main->addStretch(1);
  main->addLayout(buttons);

  const TConfig& config = Context.AppConfig;
  PersonEdit->setText(QString::fromStdString(config.PersonName));
  WithGatesCB->setChecked(config.WithGates);
  WithRMCCB->setChecked(config.WithRMC);
  OldTimeoutsCB->setChecked(config.OldTimeouts);
  GroupCommandCB->setChecked(config.ComplexCommand);

  connect(OkButton, &QPushButton::clicked, this, &TConfigForm::accept);
  connect(CancelButton, &QPushButton::clicked, this, &TConfigForm::reject);
  AskBeforeFieldsDrop(*this);
}

// "таймауты 50 мс" switched: whether the user agrees that the image's
// time-outs its new steps cannot keep move to the nearest they keep. False:
// the user would rather not, and nothing changes.
bool TConfigForm::AgreeToMoveTimeouts(bool OldTimeouts) {
  TOkv33042LKX* device = context_.CurrentDevice();
  // Nothing to ask when the switch stays as it was or no image is loaded; true lets accept go on.
  if (OldTimeouts == context_.AppConfig.OldTimeouts || device == nullptr || device->Eprom() == nullptr) return true;
  // Only lists the moves for the question. The image itself is changed later, by MoveTimeouts in
  // accept, so answering no leaves nothing to undo.
  const std::vector<TTimeoutMove> moves = TimeoutsToMove(*device->Eprom(), OldTimeouts);
  if (moves.empty()) return true;
  const std::string question =
      TimeoutStepsText(OldTimeouts) + ". Таймауты конфигурации, которые он так не хранит (" +
      std::to_string(moves.size()) + "), станут ближайшими, которые он хранит:\n" + TimeoutMovesText(moves) +
      "\nИзменить их?";
  // One Return must not move every time-out: "Нет" is the default.
  return UserInterface().MessageBox(question, "Настройка конфигуратора", mb::YesNo | mb::IconQuestion | mb::DefButton2) ==
         mb::IdYes;
}

void TConfigForm::accept() {
  const bool oldTimeouts = OldTimeoutsCB->isChecked();
  // Returning without calling QDialog::accept keeps the window open with everything the user
  // entered.
  if (!AgreeToMoveTimeouts(oldTimeouts)) return;
  const std::string password = PasswordEdit->text().toStdString();
  if (!password.empty()) {
    // A missing password store counts as a failed write. This step goes ahead of the other changes
    // because it can fail, and an early return here must leave the settings and the image as they
    // were.
    if (context_.Access == nullptr || !context_.Access->Write(CutCharacters(password, kAccessPasswordLength))) {
      // Nothing else changes either, so the user can try again.
      UserInterface().MessageBox("Не удалось сохранить пароль", "Ошибка", mb::Ok | mb::IconError);
      return;
    }
  }
  // Moved only once nothing can refuse any more.
  TOkv33042LKX* device = context_.CurrentDevice();
  // Must run before config.OldTimeouts is assigned below. The comparison needs the old value;
  // after the assignment both sides would be equal and the time-outs would never move.
  if (oldTimeouts != context_.AppConfig.OldTimeouts && device != nullptr && device->Eprom() != nullptr)
    MoveTimeouts(*device->Eprom(), oldTimeouts);
  TConfig& config = context_.AppConfig;
  config.PersonName = PersonEdit->text().toStdString();
  // The box for this setting is hidden, so its state is not read: each accepted dialog stores the
  // setting as off.
  config.WithGates = false;
  config.WithRMC = WithRMCCB->isChecked();
  config.OldTimeouts = oldTimeouts;
  config.ComplexCommand = GroupCommandCB->isChecked();
  // The base call closes the dialog and makes exec() return Accepted, which EditProgramSettings
  // takes as the sign to save.
  QDialog::accept();
}

bool EditProgramSettings(TAppContext& Context, TOkv33042LKX* Controller, QWidget* Owner) {
  TConfigForm form(Context, Owner);
  const bool ok = form.exec() == QDialog::Accepted;
  // accept has changed the settings in memory only, so they are saved here; a cancelled dialog has
  // nothing new to save.
  if (ok) Context.SaveSettingsOrTell();
  // Runs after a cancel as well, when it applies the unchanged settings again. It follows the
  // dialog because it reads the values accept has just stored.
  ApplyProgramSettings(Context.AppConfig, Controller);
  return ok;
}
