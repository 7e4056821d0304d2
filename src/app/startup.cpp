/*
 * Takes the program from its command line to its exit code, mostly by filling Context step by step
 * and handing it to the shell, the suite and the controller. RunProgram depends on its order: the
 * settings path comes before whatever is derived from it, the forms before the controller they
 * own, and the current device before a file is loaded into it. LoadImageFile and
 * ApplyConfigToController serve that sequence, while ConfirmExit and MainWindowClosing cover the
 * end of the main window's life.
 */
#include "app/startup.h"

#include <sys/stat.h>

#include <algorithm>

#include "app/command_line.h"
#include "app/apply_config.h"
#include "app/config.h"
#include "app/project_file.h"
#include "common/debug_log.h"
#include "editions/okv33042_lkx.h"
#include "controller/user_interface.h"
#include "controller/value_codec.h"
#include "link/serial_port.h"

namespace {

// Any entry that stat can reach counts, a directory included; an empty path never does.
bool Exists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

// The result keeps its trailing slash, so a file name can be appended directly: "/opt/app/prog"
// gives "/opt/app/", and a bare "prog" gives "./".
std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

}  // namespace

// Reads Context.ExpertMode as well as the settings, so the command line must have been taken over
// before this runs.
void ApplyConfigToController(const TAppContext& Context, TOkv33042LKX& Controller) {
  const TConfig& config = Context.AppConfig;
  Controller.SetBinaryProtocol(config.Okv2Protocol == 1);
  Controller.SetDeviceId(static_cast<uint8_t>(config.Abonent));
  // Capped before the narrowing cast: 300 becomes 255, where the cast alone would wrap it to 44.
  Controller.SetTimeOut(static_cast<uint8_t>(std::min<int>(config.TimeOut, 255)));
  Controller.SetBlockSize(config.BlockSize);
  // TransactionCount travels with the settings and projects only: the
  // program's controller always makes 3 attempts.
  Controller.Transactions = 3;
  ApplyControllerPassword(Controller, config.OkvPassword);
  Controller.UseComplexCommand = config.ComplexCommand;
  Controller.KeepLoadedImage = Context.ExpertMode;
}

// Returns false without a message when there is no current device; other failures are shown with
// the file name.
bool LoadImageFile(TAppContext& Context, const std::string& FileName) {
  TOkv33042LKX* device = Context.CurrentDevice();
  if (device == nullptr) return false;
  // The file is read into a scratch controller first, so a failed load leaves the current device
  // as it was.
  TOkv33042LKX holder;
  holder.KeepLoadedImage = true;
  holder.LoadImageFromFile(FileName);
  // A non-zero code alone is not a failure: when an image was loaded and not rejected, it is taken
  // over and the code goes to the device with it.
  if (holder.LastResult().Code != 0 && (holder.LastImageRejected() || holder.LoadedImage.empty())) {
    UserInterface().MessageBox(holder.LastResult().Text + "\r" + FileName, "Ошибка", mb::Ok | mb::IconError);
    return false;
  }
  device->SetEprom(*holder.GetEprom());
  device->SetLastResult(holder.LastResult());
  // Outside expert mode the device normally has KeepLoadedImage off and receives only the EPROM
  // contents and the result.
  if (device->KeepLoadedImage) device->SetLoadedImage(holder.LoadedImage);
  return true;
}

int RunProgram(TAppContext& Context, TStartupShell& Shell, TSuiteLink& Suite, const TStartupOptions& Options) {
  Context.ProgramDir = DirectoryOf(Options.Executable);
  const TCommandLine line = ParseCommandLine(Options.Arguments);
  Context.ExpertMode = line.ExpertMode;
  Context.NoLogin = line.NoLogin;
  Context.OpenTerminal = line.OpenTerminal;
  Context.CommandLineMapFile = line.MapFile;
  Context.CommandLineProjectFile = line.ProjectFile;

  // Settled first because the remembered readings and the access profile's file name are both
  // derived from this path.
  Context.SettingsFile = GetSettingsFileName(Options.SettingsFile, Options.Executable);
  // How a file that reads both ways was answered holds from start to start.
  Context.Readings.KeptIn = Context.SettingsFile;
  std::string error;
  std::vector<std::string> refused;
  Context.AppConfig = LoadConfig(Context.SettingsFile, Context.Secrets(), &error, &refused);
  // Handed over as loaded, before WithGates is forced off below and the suite login can change
  // LastDBName.
  Context.SetSettingsAsRead(Context.AppConfig);
  if (!error.empty()) DebugOutput("settings not read: " + error);
  {
    // The same file is read a second time as a plain ini document for the passwords; a missing or
    // unreadable file skips this step.
    IniDocument ini;
    if (Exists(Context.SettingsFile) && ini.Load(Context.SettingsFile))
      ApplyBuiltInPasswords(ini, Context.Secrets());
  }
  Context.AppConfig.WithGates = false;
  // Must exist before the access dialog opens, since TAccessForm counts a missing Access as a
  // wrong password.
  Context.Access = std::make_unique<TAccessPassword>(GetProfileFileName(Context.SettingsFile), Context.Secrets());
  Context.Access->Read();
  Context.SchemeFileName.clear();

  Shell.CreateForms();
  Shell.ApplyConfig(Context.AppConfig);
  TOkv33042LKX& controller = Shell.Controller();
  ApplyConfigToController(Context, controller);
  // A global, not a controller setting; it is set before the port is opened further down.
  UseOldTimeouts = Context.AppConfig.OldTimeouts;

  // Stays false in expert mode, which skips the access dialog that could set it.
  Context.ConnectAtStart = false;
  if (const std::string& notice = Context.Access->Notice(); !notice.empty())
    UserInterface().MessageBox(notice, "Предупреждение", mb::Ok | mb::IconWarning);
  // All refused values go into one message, one per line after the heading.
  if (!refused.empty()) {
    std::string text =
        "В файле настроек " + Context.SettingsFile + " не взяты значения (действуют значения по умолчанию):";
    for (const std::string& line : refused) text += "\r" + line;
    UserInterface().MessageBox(text, "Предупреждение", mb::Ok | mb::IconWarning);
  }
  if (!Context.ExpertMode) {
    // A password that may be there is never passed over: without the file, no entry.
    if (const std::string& error = Context.Access->ProfileError(); !error.empty()) {
      UserInterface().MessageBox("Не удалось прочитать файл пароля доступа\r" + error + "\rВход в программу невозможен.",
                                 "Ошибка", mb::Ok | mb::IconError);
      return 1;
    }
    // A password chosen and stored a moment ago, typed twice, is not asked
    // for again at once: the first start goes straight on, the controller
    // not connected, as the access dialog leaves it unless told otherwise.
    bool justChosen = false;
    // Cancelling the choice ends the program with code 0. If storing the password fails,
    // justChosen stays false and the access dialog still follows.
    if (Context.Access->NeedsChoice()) {
      std::string chosen;
      if (!Shell.AskNewAccessPassword(chosen)) return 0;
      justChosen = Context.Access->Choose(chosen);
      if (!justChosen) UserInterface().MessageBox("Не удалось сохранить пароль", "Ошибка", mb::Ok | mb::IconError);
    }
    bool connect = false;
    if (!justChosen && !Shell.ShowAccessDialog(connect)) return 0;
    Context.ConnectAtStart = connect;
  }

  bool session = false;
  // The session may replace the database name. The settings are saved whether or not the session
  // opened, and a failed save is only logged.
  if (!Context.NoLogin && Suite.Installed()) {
    Context.SuiteDatabaseName = Context.AppConfig.LastDBName;
    session = Suite.OpenSuiteSession(Context.SuiteDatabaseName);
    // A name from the suite's own file the settings could not keep is not remembered.
    if (SettingTextProblem("LastDBName", Context.SuiteDatabaseName).empty())
      Context.AppConfig.LastDBName = Context.SuiteDatabaseName;
    if (!Context.SaveSettings(&error)) DebugOutput("settings not saved: " + error);
  }

  // LoadImageFile needs a current device and gives up without one, so this precedes the command
  // line files.
  Context.SetCurrentDevice(&controller);

  // An existing map file wins over a project. The project is tried only when no map file is named
  // or it does not exist, not when loading the map fails.
  if (!Context.CommandLineMapFile.empty() && Exists(Context.CommandLineMapFile)) {
    if (LoadImageFile(Context, Context.CommandLineMapFile)) Shell.SetFileLabel(Context.CommandLineMapFile);
  } else if (!Context.CommandLineProjectFile.empty() && Exists(Context.CommandLineProjectFile)) {
    if (LoadProject(Context, Context.CommandLineProjectFile)) Shell.SetFileLabel(Context.CommandLineProjectFile);
  }

  // A port that does not open only brings a warning; the start goes on without it.
  if (Context.AppConfig.PortActive) {
    TPort& port = Shell.CommPort();
    port.SetActive(true);
    if (!port.Active())
      UserInterface().MessageBox(CannotOpenPortText(port), "Tunedesk",
                                 mb::Ok | mb::IconWarning);
  }

  Shell.CreateProgressForm();
  Shell.Prepare(Context.ConnectAtStart, session, Suite.Installed());
  Shell.UpdatePortActions();
  if (Context.OpenTerminal) Shell.OpenTerminal();
  Shell.RunMessageLoop();

  // The session is closed before the library it belongs to is unloaded, and only if one was
  // opened.
  if (session) Suite.CloseSuiteSession();
  Suite.Unload();
  return 0;
}

bool ConfirmExit(const TAppContext& Context, bool TechnologicalModeLeft, const std::function<bool()>& LeaveServiceMode) {
  if (!Context.ExpertMode)
    return UserInterface().MessageBox("Выйти из программы ?", "Предупреждение", mb::YesNo | mb::IconQuestion) ==
           mb::IdYes;
  // With no LeaveServiceMode callback set, expert mode lets the window close even if technological
  // mode was left on.
  if (TechnologicalModeLeft && LeaveServiceMode) return LeaveServiceMode();
  return true;
}

// A transaction still running is aborted before the settings are saved; an idle or missing device
// is left alone.
void MainWindowClosing(TAppContext& Context) {
  if (TOkv33042LKX* device = Context.CurrentDevice(); device != nullptr && device->Busy()) device->Abort();
  Context.SaveSettingsOrTell();
}
