#pragma once
// The start-up's windows for the Qt program: the main window with its port,
// controller and modem, the access dialog, the progress window, and the
// operations the main window's commands run.
#include <memory>
#include <vector>

#include "app/app_context.h"
#include "app/startup.h"
#include "app/ui/command_installer.h"

class TMainForm;
class TOkvProgressForm;
class TQtConfigurationUi;
class TSuiteLink;

// The progress window as the shell's operations see it.
class TQtAppProgress : public TAppProgress {
 public:
  explicit TQtAppProgress(TOkvProgressForm& Form) : form_(Form) {}
  void SetDevice(TCustomDevice* Device) override;
  void ShowProgress(const std::string& Caption, uint8_t Page, uint8_t CountMode, uint16_t Max) override;
  void HideProgress() override;
  // The window itself, for a tool that shows its own status texts in it.
  TOkvProgressForm& Form() { return form_; }

 private:
  TOkvProgressForm& form_;
};

class TQtStartupShell : public TStartupShell {
 public:
  TQtStartupShell(TAppContext& Context, TSuiteLink& Suite);
  ~TQtStartupShell() override;

  void CreateForms() override;
  TOkv33042LKX& Controller() override;
  TPort& CommPort() override;
  void ApplyConfig(const TConfig& Config) override;
  bool ShowAccessDialog(bool& ConnectAtStart) override;
  bool AskNewAccessPassword(std::string& Password) override;
  void SetFileLabel(const std::string& FileName) override;
  void CreateProgressForm() override;
  void Prepare(bool ConnectAtStart, bool SuiteSession, bool SuiteInstalled) override;
  void UpdatePortActions() override;
  void OpenTerminal() override;
  void RunMessageLoop() override;

  // The subsystems' installers, run in CreateForms once the main window and
  // its shell hooks exist (the program hands in CommandInstallers()).
  std::vector<TCommandInstaller> Installers;

  TMainForm* MainForm() const { return mainForm_.get(); }
  TOkvProgressForm* ProgressForm() const { return progressForm_.get(); }

 private:
  TAppContext& context_;
  TSuiteLink& suite_;
  std::unique_ptr<TMainForm> mainForm_;
  std::unique_ptr<TOkvProgressForm> progressForm_;
  std::unique_ptr<TQtAppProgress> progress_;
  std::unique_ptr<TQtConfigurationUi> configurationUi_;
};
