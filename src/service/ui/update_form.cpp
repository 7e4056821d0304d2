/*
 * Runs a firmware update from a modal dialog through a TLKUpdater that lives as long as the
 * dialog. The button handler checks the write code, copies the current device's link, hooks up
 * progress and identification, runs the file and writes the start and the outcome to the suite's
 * journal. After a run that started and failed, the block to go on from is put into SE_BlockNum
 * for the next try. File name, folder and window placement are kept through TFormStorage.
 */
#include "service/ui/update_form.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/app_context.h"
#include "app/config_write.h"
#include "app/suite_link.h"
#include "app/ui/form_storage.h"
#include "app/ui/qt_startup_shell.h"
#include "app/ui/spin_edit.h"
#include "controller/failure_text.h"
#include "controller/ui/dialog_frame.h"
#include "controller/ui/okv_progress_form.h"
#include "controller/user_interface.h"
#include "editions/okv33042_lkx.h"
#include "service/update_journal.h"

namespace {
const char* const kSection = "UpdateForm";
const char* const kUpdateRefused = "Обновление ПО не выполнено: ";
// A serial of 0 or less gives the "not determined" text; 125 gives "Регистратор N 125".
std::string UpdatedControllerLabel(int Serial) {
  return Serial > 0 ? "Регистратор N " + std::to_string(Serial) : std::string("Регистратор: номер не определён");
}
QString Q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

// Context must have a current device, because the updater is built from it; the menu command
// checks this before making the form.
TUpdateForm::TUpdateForm(TAppContext& Context, TSuiteLink& Suite, QWidget* Parent)
    : QDialog(Parent), context_(Context), suite_(Suite) {
  AskCloseBoxOnly(*this, TFrameSize::Resizable);
  setObjectName(QStringLiteral("UpdateForm"));
  setWindowTitle(QStringLiteral("Обновление ПО регистратора"));
  setModal(true);

  FilenameLabel = new QLabel(QStringLiteral("?"), this);
  FilenameLabel->setObjectName(QStringLiteral("FilenameLabel"));
  FilenameLabel->setMinimumWidth(360);
  FilenameLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  SelectFileButton = new QPushButton(QStringLiteral("Выбрать файл"), this);
  SelectFileButton->setObjectName(QStringLiteral("SelectFileButton"));
  NameLabel = new QLabel(QStringLiteral("Код записи (HEX, 8 знаков):"), this);
  NameLabel->setObjectName(QStringLiteral("NameLabel"));
  CodeEdit = new QLineEdit(this);
  CodeEdit->setObjectName(QStringLiteral("CodeEdit"));
  CodeEdit->setMaxLength(8);
  NameLabel->setBuddy(CodeEdit);
  ContinueCB = new QCheckBox(QStringLiteral("продолжить с блока №"), this);
  ContinueCB->setObjectName(QStringLiteral("ContinueCB"));
  SE_BlockNum = new TSpinEdit(this);
  SE_BlockNum->setObjectName(QStringLiteral("SE_BlockNum"));
  // Blocks are counted from 0, so the last one is kFirmwareBlocks - 1.
  SE_BlockNum->setRange(0, kFirmwareBlocks - 1);
  SE_BlockNum->setSingleStep(1);
  SE_BlockNum->setEnabled(false);
  TestButton = new QPushButton(QStringLiteral("Тест связи"), this);
  TestButton->setObjectName(QStringLiteral("TestButton"));
  TestButton->setEnabled(false);
  UpdateButton = new QPushButton(QStringLiteral("Записать"), this);
  UpdateButton->setObjectName(QStringLiteral("UpdateButton"));
  UpdateButton->setDefault(true);
  ControllerLabel = new QLabel(QStringLiteral("Регистратор: не определён"), this);
  ControllerLabel->setObjectName(QStringLiteral("ControllerLabel"));

  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(FilenameLabel, 1);
  fileRow->addWidget(SelectFileButton);
  auto* grid = new QGridLayout;
  grid->addWidget(NameLabel, 0, 0);
  grid->addWidget(CodeEdit, 0, 1);
  grid->addWidget(ContinueCB, 1, 0);
  grid->addWidget(SE_BlockNum, 1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(TestButton);
  buttons->addStretch(1);
  buttons->addWidget(UpdateButton);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(ControllerLabel);
  layout->addLayout(fileRow);
  layout->addLayout(grid);
  layout->addLayout(buttons);

  connect(SelectFileButton, &QPushButton::clicked, this, [this] { SelectFileButtonClick(); });
  connect(UpdateButton, &QPushButton::clicked, this, [this] { UpdateButtonClick(); });
  connect(TestButton, &QPushButton::clicked, this, [this] { TestButtonClick(); });
  connect(ContinueCB, &QCheckBox::toggled, this, [this] { ContinueCBClick(); });

  // FormCreate: the updater takes its first copy of the current controller's link,
  // and the update a program run before this one left unfinished.
  updater_ = std::make_unique<TLKUpdater>(*context_.CurrentDevice());
  // The settings file is named before Interrupted() is asked, since the kept update is read from
  // there. The block is filled in, but ContinueCB stays unticked: going on from it is left to the
  // user.
  updater_->SetSettingsFile(context_.SettingsFile);
  if (updater_->Interrupted()) SE_BlockNum->setValue(updater_->Interruption()->NextBlock);

  storage_ = std::make_unique<TFormStorage>(this, context_.SettingsFile, kSection);
  storage_->RestoreFormPlacement();
  FormStorage1RestorePlacement();
}

TUpdateForm::~TUpdateForm() = default;

void TUpdateForm::FormStorage1RestorePlacement() {
  dialogFile_ = Q(storage_->ReadString("OpenDialog1.FileName"));
  dialogFolder_ = Q(storage_->ReadString("OpenDialog1.InitialDir"));
  // With no stored name the label keeps its "?".
  if (!dialogFile_.isEmpty()) FilenameLabel->setText(dialogFile_);
}

// accept() and reject() both end in done(), so the placement is saved on success, on Esc and on
// the close box alike.
void TUpdateForm::done(int Result) {
  storage_->SaveFormPlacement();
  QDialog::done(Result);
}

void TUpdateForm::SelectFileButtonClick() {
  // The dialog starts in the last chosen folder, or in the folder of the last file when no folder
  // is stored.
  const QString start = dialogFolder_.isEmpty() ? QFileInfo(dialogFile_).absolutePath() : dialogFolder_;
  QString file;
  if (AskFileName) {
    file = AskFileName(start);
  } else {
    QFileDialog dialog(this, QString(), start, QStringLiteral("fw-файлы (*.fw);;все файлы (*)"));
    AskCloseBoxOnly(dialog, TFrameSize::Resizable);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("bin"));
    if (!dialogFile_.isEmpty()) dialog.selectFile(dialogFile_);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) file = dialog.selectedFiles().first();
  }
  // A cancelled choice leaves the earlier file, folder and label as they were.
  if (file.isEmpty()) return;
  dialogFile_ = file;
  dialogFolder_ = QFileInfo(file).absolutePath();
  FilenameLabel->setText(file);
  // Stored at once rather than in done(), so the choice is handed to the storage even if no update
  // follows.
  storage_->WriteString("OpenDialog1.FileName", file.toStdString());
  storage_->WriteString("OpenDialog1.InitialDir", dialogFolder_.toStdString());
}

// Continuing needs a block number and allows the link test; a fresh run starts at block 0 and
// needs the write code instead.
void TUpdateForm::ContinueCBClick() {
  TestButton->setEnabled(ContinueCB->isChecked());
  SE_BlockNum->setEnabled(ContinueCB->isChecked());
}

// Called with true before an exchange and with false after it. The text and maximum hooks are set
// only when the progress is a TQtAppProgress; with another kind, or none, they are cleared. They
// hold a bare pointer to its form, so they are dropped when the exchange ends.
void TUpdateForm::AttachProgress(bool Attach) {
  TLKUpdater& u = *updater_;
  u.Progress = context_.Progress;
  u.ProgressOwner = context_.CurrentDevice();
  auto* shell = dynamic_cast<TQtAppProgress*>(context_.Progress);
  if (!Attach || shell == nullptr) {
    u.OnStatusText = nullptr;
    u.OnRaiseMaximum = nullptr;
    return;
  }
  TOkvProgressForm* form = &shell->Form();
  u.OnStatusText = [form](const std::string& Text) { form->SetStatusText(Q(Text)); };
  // Extra is added to the present maximum: 100 with an Extra of 4 becomes 104.
  u.OnRaiseMaximum = [form](int Extra) { form->ProgressBar->SetMax(form->ProgressBar->Max() + Extra); };
}

// A fresh run needs a valid code, which is checked before the updater is touched. A resumed run
// skips that check, passes code 0 and starts from SE_BlockNum.
void TUpdateForm::UpdateButtonClick() {
  const bool resume = ContinueCB->isChecked();
  uint16_t code = 0;
  if (!resume) {
    const auto typed = WriteCodeOf(CodeEdit->text().trimmed().toStdString());
    if (!typed) {
      UserInterface().MessageBox("Код записи должен состоять из 8 шестнадцатеричных цифр и не может быть FFFFFFFF.",
                                 "Ошибка", mb::IconError);
      CodeEdit->setFocus();
      return;
    }
    code = *typed;
  }
  const int firstBlock = resume ? SE_BlockNum->value() : 0;
  const std::string fileName = FilenameLabel->text().toStdString();

  TLKUpdater& u = *updater_;
  // The updater outlives one run while the device's link may be changed between runs, so the link
  // and version are taken afresh each time.
  u.CopyLink(*context_.CurrentDevice());
  u.ControllerVersion = context_.ControllerVersion();
  AttachProgress(true);
  // The controller is identified as for every command that changes it, its
  // number read afresh, and refused in the same words when the open
  // configuration is another controller's.
  u.IdentifyController = [this](uint16_t& Serial) {
    TControllerIdentity controller;
    if (!PassFirmwareGate(context_, kUpdateRefused, controller)) return false;
    Serial = controller.Serial;
    return true;
  };
  // The journal learns of runs whose file passed its checks, by the number of
  // the controller the run goes to.
  int serial = 0;
  // The hook holds references to this method's locals, so it must be cleared before the method
  // returns. It also fills serial, which the success and failure lines use later.
  u.OnRunStart = [&] {
    serial = u.ControllerSerial;
    ControllerLabel->setText(QString::fromStdString(UpdatedControllerLabel(serial)));
    suite_.WriteJournal(UpdateStartJournalText(serial, code, firstBlock));
  };
  const bool ok = u.UpdateFromFile(fileName, code, resume, firstBlock);
  const bool started = u.RunStarted();
  // Both hooks are dropped on success and failure alike, before any of the returns below.
  u.OnRunStart = nullptr;
  u.IdentifyController = nullptr;
  AttachProgress(false);
  if (ok) {
    suite_.WriteJournal(UpdateSuccessJournalText(serial));
    accept();
    return;
  }
  // A run that never started wrote no start line, so it gets no failure line either, and the block
  // and check box stay as the user set them.
  if (!started) return;
  // With the loader left active the run goes on from where the interrupted one stopped.
  int next = u.LastWrittenBlock >= 0 ? std::min(u.LastWrittenBlock + 1, kFirmwareBlocks - 1) : 0;
  // The kept interruption overrides the block worked out above. Without one, a last written block
  // of 41 gives 42, none written gives 0, and the last block of all gives itself, because the sum
  // is capped at kFirmwareBlocks - 1.
  if (u.Interrupted()) next = u.Interruption()->NextBlock;
  SE_BlockNum->setValue(next);
  // Ticking the box fires ContinueCBClick, which enables the block number and the link test, so
  // the next press of UpdateButton resumes.
  if (u.Interrupted()) ContinueCB->setChecked(true);
  suite_.WriteJournal(UpdateFailureJournalText(serial, next));
}

// Asks the boot loader for its version over the updater's own link and shows the version or the
// error. Nothing is written to the journal.
void TUpdateForm::TestButtonClick() {
  TLKUpdater& u = *updater_;
  if (!u.PortOpen()) {
    UserInterface().MessageBox(UpdatePortClosedText("загрузчик не опрошен"), "Ошибка", mb::IconError);
    return;
  }
  AttachProgress(true);
  if (context_.Progress) {
    // The exchange is made by the updater, so the progress is pointed at it for the test and given
    // back to the current device afterwards. Progress may be null, hence the checks.
    context_.Progress->SetDevice(&u);
    context_.Progress->ShowProgress("Работа с регистратором", 0, 2, 0);
  }
  // The binary protocol is switched off before the version is asked for, as the setting governs
  // the exchange that follows.
  u.SetBinaryProtocol(false);
  u.ReadLoaderVersion();
  if (context_.Progress) {
    context_.Progress->HideProgress();
    context_.Progress->SetDevice(context_.CurrentDevice());
  }
  AttachProgress(false);
  // The result is looked at once the progress is hidden, so the message does not open over it.
  // Code 0 means the loader answered.
  if (u.LastResult().Code != 0)
    ShowLedError(u, "Тест связи не выполнен: ", "Ошибка", "", mb::IconError, {0, 6});
  else
    UserInterface().MessageBox("Код: " + u.LoaderVersion, "Информация", mb::IconInformation);
}
