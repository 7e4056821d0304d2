#pragma once
// The shell's process-wide state in one object: the settings, the version of
// the controller last connected, what the command line asked for, and the
// controller every operation uses. Setting the controller or the version also
// updates CurrentDevice and CurrentVersion, which the windows below the shell read.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/config.h"
#include "app/file_readings.h"
#include "app/secret_store.h"
#include "controller/version.h"

class TCustomDevice;
class TOkv33042LKX;

// The progress window as the shell's operations use it.
class TAppProgress {
 public:
  virtual ~TAppProgress() = default;
  virtual void SetDevice(TCustomDevice* Device) = 0;
  // Page 0 progress, 1 waiting; Max 0: no maximum.
  virtual void ShowProgress(const std::string& Caption, uint8_t Page, uint8_t CountMode, uint16_t Max) = 0;
  virtual void HideProgress() = 0;
};

// The progress window of one operation, shown from construction (or Show)
// and hidden on every way out (or earlier by Hide). No window: nothing shown.
class TProgressScope {
 public:
  TProgressScope(TAppProgress* Progress, TCustomDevice* Device, const std::string& Caption, uint8_t Page,
                 uint8_t CountMode, uint16_t Max = 0)
      : progress_(Progress) {
    Show(Device, Caption, Page, CountMode, Max);
  }
  ~TProgressScope() { Hide(); }
  TProgressScope(const TProgressScope&) = delete;
  TProgressScope& operator=(const TProgressScope&) = delete;
  void Show(TCustomDevice* Device, const std::string& Caption, uint8_t Page, uint8_t CountMode, uint16_t Max = 0) {
    if (progress_ == nullptr) return;
    if (!hidden_) progress_->HideProgress();
    progress_->SetDevice(Device);
    progress_->ShowProgress(Caption, Page, CountMode, Max);
    hidden_ = false;
  }
  void Hide() {
    if (progress_ != nullptr && !hidden_) progress_->HideProgress();
    hidden_ = true;
  }

 private:
  TAppProgress* progress_;
  bool hidden_ = true;
};

class TAppContext {
 public:
  // Secrets: the store of the protected values (key file).
  explicit TAppContext(std::string SecretKeyFile = GetSecretKeyFileName());
  ~TAppContext();
  TAppContext(const TAppContext&) = delete;
  TAppContext& operator=(const TAppContext&) = delete;

  TConfig AppConfig;
  std::string SettingsFile;  // where AppConfig is loaded from and saved to
  // The version of the controller last connected or read from a project.
  const TVersion& ControllerVersion() const { return controllerVersion_; }
  void SetControllerVersion(const TVersion& Version);
  // The "8A" version block last read; empty when the older command answered.
  std::string VersionText;
  std::string ProgramDir;  // the executable's folder with a trailing "/"
  bool ExpertMode = false;
  bool NoLogin = false;
  bool OpenTerminal = false;
  std::string CommandLineMapFile;
  std::string CommandLineProjectFile;
  bool ConnectAtStart = false;
  std::string SuiteDatabaseName;
  std::string SchemeFileName;
  // The main window's file label (the file last loaded or saved).
  std::string FileLabel;

  // The controller the last connect identified: not the open configuration's,
  // which keeps the serial number of the controller it was read from,
  // written to or loaded with.
  struct TConnectedController {
    bool Known = false;
    uint16_t Serial = 0;
    uint8_t Address = 0;
    // Its version as it gave it: the panel shows the three together.
    std::string Version;
  };
  TConnectedController Connected;

  TOkv33042LKX* CurrentDevice() const { return currentDevice_; }
  void SetCurrentDevice(TOkv33042LKX* Device);

  // The access password in force (read at start-up).
  std::unique_ptr<TAccessPassword> Access;

  TSecretStore& Secrets() { return secrets_; }
  const TSecretStore& Secrets() const { return secrets_; }

  // The progress window (none: operations run without one). Not owned.
  TAppProgress* Progress = nullptr;
  // The main window's refresh after a connection (indicators and controller panel).
  std::function<void()> RefreshDeviceInfo;
  // The telephone number box of the dial window, when that window exists.
  std::string* DialNumber = nullptr;
  // How the files the user opened read where their bytes read two ways.
  TFileReadings Readings;

  // The settings as this copy read them from SettingsFile. From then on a
  // save writes only the keys this copy changed, over the file as it is then:
  // another copy of the program on the same settings keeps what its user
  // confirmed (see SaveConfig). Before it, a save writes every key.
  void SetSettingsAsRead(const TConfig& Read) { settingsAsRead_ = Read; }
  // Writes AppConfig to SettingsFile; the reason in *Error on failure.
  bool SaveSettings(std::string* Error = nullptr);
  // The same for a save the user asked for: a failure is shown to the user
  // ("Не удалось сохранить настройки программы" with the reason).
  bool SaveSettingsOrTell();

 private:
  TSecretStore secrets_;
  std::optional<TConfig> settingsAsRead_;
  TVersion controllerVersion_;
  TOkv33042LKX* currentDevice_ = nullptr;
};

// The program's one context; tests make their own.
TAppContext& AppContext();

