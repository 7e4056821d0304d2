/*
 * Creates the program's windows for the start-up sequence and wires the main window's commands to
 * the free functions that carry them out. CreateForms must run first, because the methods that
 * reach the main window dereference mainForm_ without a check; CreateProgressForm then hangs the
 * progress window on it and publishes an adapter through context_.Progress. The hooks hold raw
 * pointers to the main window and to this shell, so they may run only while both exist. The
 * destructor withdraws what was published before it deletes the windows.
 */
#include "app/ui/qt_startup_shell.h"

#include <QApplication>
#include <QEventLoop>

#include "app/apply_config.h"
#include "app/config_read.h"
#include "app/config_write.h"
#include "app/suite_link.h"
#include "app/ui/access_form.h"
#include "app/ui/config_form.h"
#include "app/ui/main_form.h"
#include "app/ui/port_config_form.h"
#include "app/ui/qt_configuration_ui.h"
#include "editions/okv33042_lkx.h"
#include "controller/ui/okv_progress_form.h"
#include "controller/ui/dialog_frame.h"
#include "controller/ui/opener_window.h"
#include "controller/ui/radio_tab.h"
#include "controller/ui/table_tab.h"
#include "link/socket_port.h"

// A device that is not a TDevice fails the cast and reaches the form as null.
void TQtAppProgress::SetDevice(TCustomDevice* Device) { form_.SetDevice(dynamic_cast<TDevice*>(Device)); }

void TQtAppProgress::ShowProgress(const std::string& Caption, uint8_t Page, uint8_t CountMode, uint16_t Max) {
  // The form takes Max before CountMode, the reverse of this method's own order. Both are
  // integers, so a mix-up would compile without an error.
  form_.ShowProgress(QString::fromStdString(Caption), Page, Max, CountMode);
}

void TQtAppProgress::HideProgress() { form_.HideProgress(); }

TQtStartupShell::TQtStartupShell(TAppContext& Context, TSuiteLink& Suite) : context_(Context), suite_(Suite) {
  // Rules every window of the program follows, whoever makes it.
  EnterRadioGroupsAtChecked();
  LetTabLeaveTables();
  KeepEveryWindowOnScreen();
  GiveInputBackOnClose();
}

TQtStartupShell::~TQtStartupShell() {
  // The context is only referenced here, so pointers into this shell must leave it first. Progress
  // is cleared only while it is still this shell's adapter; one set by somebody else stays.
  if (context_.Progress == progress_.get()) context_.Progress = nullptr;
  // The comparison needs the controller that the main window hands out, so it has to come before
  // mainForm_ is reset.
  if (mainForm_ != nullptr && context_.CurrentDevice() == &mainForm_->Okv33042LKX()) context_.SetCurrentDevice(nullptr);
  context_.RefreshDeviceInfo = nullptr;
  if (ConfigurationUi() == configurationUi_.get()) SetConfigurationUi(nullptr);
  configurationUi_.reset();
  // The progress window is a Qt child of the main window and also held by a unique_ptr. Deleting
  // the main window first would delete the child with it, and the unique_ptr would then delete it
  // again.
  progressForm_.reset();
  mainForm_.reset();
}

void TQtStartupShell::CreateForms() {
  mainForm_ = std::make_unique<TMainForm>(context_);
  TMainForm* form = mainForm_.get();
  form->Suite = &suite_;
  // The leading :: picks the free function; inside this class the bare name would find the method
  // ApplyConfig.
  form->ApplyConfig = [form](const TConfig& Config) {
    ::ApplyConfig(form->CommPort(), &form->Modem(), Config);
  };
  form->EditPortSettings = [this, form] {
    return ::EditPortSettings(context_, form->CommPort(), &form->Modem(), &form->Okv33042LKX(), form,
                              [form] { form->UpdateStatusBar(); });
  };
  form->EditProgramSettings = [this, form] { return ::EditProgramSettings(context_, &form->Okv33042LKX(), form); };
  form->ReadConfiguration = [this] { return static_cast<int>(ReadControllerConfiguration(context_)); };
  form->ReadCommand = [this] { ::ReadCommand(context_); };
  // Shift is read when the command runs, not when the hook is set, and goes on as a flag.
  form->WriteCommand = [this] {
    ::WriteCommand(context_, suite_, (QApplication::keyboardModifiers() & Qt::ShiftModifier) != 0);
  };
  form->AnalyseImage = [this](bool Place) { return ::AnalyseImage(context_, Place); };
  form->HooksChanged();
  // The installers run after the hooks above are set and before the repairs are copied below,
  // since they are what supplies ReportRepairs.
  for (TCommandInstaller install : Installers) install(*form, context_);
  // The analysis report and the write confirmation, with the repairs the installers gave.
  configurationUi_ = std::make_unique<TQtConfigurationUi>(form);
  // These are copies: a repair placed in ReportRepairs after this point would not reach the
  // report.
  configurationUi_->OnEditAdapters = form->ReportRepairs.EditAdapters;
  configurationUi_->OnEditDatabases = form->ReportRepairs.EditDatabases;
  configurationUi_->OnEditPAAS = form->ReportRepairs.EditPAAS;
  configurationUi_->OnEditSender = form->ReportRepairs.EditSender;
  configurationUi_->OnUpdateCrcLabel = [form] { form->UpdateCrcLabel(); };
  // Only a raw pointer is registered; configurationUi_ keeps the ownership, which is why the
  // destructor unregisters it before the reset.
  SetConfigurationUi(configurationUi_.get());
  form->UpdateActions();
}

TOkv33042LKX& TQtStartupShell::Controller() { return mainForm_->Okv33042LKX(); }

TPort& TQtStartupShell::CommPort() { return mainForm_->CommPort(); }

void TQtStartupShell::ApplyConfig(const TConfig& Config) {
  ::ApplyConfig(mainForm_->CommPort(), &mainForm_->Modem(), Config);
}

bool TQtStartupShell::ShowAccessDialog(bool& ConnectAtStart) {
  TMainForm* form = mainForm_.get();
  // Before log-in the port is not open yet: the dialog shows the setting.
  return TAccessForm::Execute(context_, ConnectAtStart, [this, form] {
    ::EditPortSettings(context_, form->CommPort(), &form->Modem(), &form->Okv33042LKX(), form,
                       [form] { form->UpdateStatusBar(); }, true);
  });
}

bool TQtStartupShell::AskNewAccessPassword(std::string& Password) {
  return TNewAccessPasswordForm::Execute(Password);
}

void TQtStartupShell::SetFileLabel(const std::string& FileName) {
  mainForm_->SetFileLabel(QString::fromStdString(FileName));
}

void TQtStartupShell::CreateProgressForm() {
  progressForm_ = std::make_unique<TOkvProgressForm>(mainForm_.get());
  progressForm_->Prepare(&mainForm_->Okv33042LKX());
  // The program's one progress window, also for the windows that reach it directly.
  OkvProgressForm = progressForm_.get();
  QObject::connect(progressForm_.get(), &TOkvProgressForm::ProgressHidden, mainForm_.get(), &TMainForm::OperationEnded);
  // The adapter keeps a reference to the window, so it may be used only as long as progressForm_
  // holds that window.
  progress_ = std::make_unique<TQtAppProgress>(*progressForm_);
  context_.Progress = progress_.get();
}

void TQtStartupShell::Prepare(bool ConnectAtStart, bool SuiteSession, bool SuiteInstalled) {
  // A suite session counts only when the suite is installed: true with false gives false. The last
  // argument is inverted, from "menu disabled" to "menu enabled".
  mainForm_->Prepare(ConnectAtStart, SuiteSession && SuiteInstalled, !suite_.MenuDisabled());
}

void TQtStartupShell::UpdatePortActions() { mainForm_->UpdatePortActions(); }

// "term": the terminal, when the scripts' windows are in the program.
void TQtStartupShell::OpenTerminal() {
  if (mainForm_->ScriptWindows.ShowTerminal) mainForm_->ScriptWindows.ShowTerminal();
}

void TQtStartupShell::RunMessageLoop() {
  // The loop ends with the main window, whatever tool windows are still open.
  QEventLoop loop;
  QObject::connect(mainForm_.get(), &TMainForm::Closed, &loop, &QEventLoop::quit);
  // A window already closed by now would not send Closed to this loop, and exec would then wait
  // without end, hence the check.
  if (mainForm_->isVisible()) loop.exec();
}
