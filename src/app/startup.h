#pragma once
// The program's start and end, in their fixed order, over the windows, the
// suite and the port that the program hands in. The Qt program implements
// TStartupShell with its main window and dialogs; tests with scripted ones.
//
// Order: command line; settings (the gateway flag forced off); access
// password; windows; settings applied to port, modem and controller; unless
// expert mode, the choice of the access password when none is in force yet and
// the access dialog (anything but OK ends here); suite login
// (unless "nologin" or no suite); the current controller; a file named on the
// command line; the port opened when it was open at the last exit; progress
// window; the main window prepared and shown; the terminal when asked; the
// message loop; suite logout; the suite library let go.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/suite_link.h"

class TOkv33042LKX;
class TPort;

class TStartupShell {
 public:
  virtual ~TStartupShell() = default;
  // The main window with its port, controller and modem, then the other
  // windows that live as long as the program.
  virtual void CreateForms() = 0;
  virtual TOkv33042LKX& Controller() = 0;
  virtual TPort& CommPort() = 0;
  // The communication settings to port and modem (port name, speed, frame
  // format, socket password, DTR and CD use).
  virtual void ApplyConfig(const TConfig& Config) = 0;
  // The modal access dialog: true on OK, with its "подключить регистратор" box.
  virtual bool ShowAccessDialog(bool& ConnectAtStart) = 0;
  // At the first start, with no access password yet: the user chooses one
  // (typed twice); false when cancelled.
  virtual bool AskNewAccessPassword(std::string& Password) = 0;
  virtual void SetFileLabel(const std::string& FileName) = 0;
  virtual void CreateProgressForm() = 0;
  // Reads the configuration when asked, refreshes and shows the main window;
  // the suite menu is offered only when a suite is installed.
  virtual void Prepare(bool ConnectAtStart, bool SuiteSession, bool SuiteInstalled) = 0;
  virtual void UpdatePortActions() = 0;
  virtual void OpenTerminal() = 0;
  // Returns when the main window has closed.
  virtual void RunMessageLoop() = 0;
};

struct TStartupOptions {
  std::string Executable;    // the program's path
  std::string SettingsFile;  // explicit settings file; empty: the usual place
  std::vector<std::string> Arguments;
};

// Runs the whole life of the program; the exit code (0 also when the access
// dialog was cancelled; 1 when entry is refused because the access
// password's file cannot be read).
int RunProgram(TAppContext& Context, TStartupShell& Shell, TSuiteLink& Suite, const TStartupOptions& Options);

// Settings to the controller component: framing, address, time-out, block
// size, password, command grouping; it keeps the images it reads in expert mode.
void ApplyConfigToController(const TAppContext& Context, TOkv33042LKX& Controller);

// The main window's close question: outside expert mode "Выйти из программы ?";
// in expert mode none, unless the controller was left in technological mode,
// when LeaveServiceMode decides.
bool ConfirmExit(const TAppContext& Context, bool TechnologicalModeLeft, const std::function<bool()>& LeaveServiceMode);
// The main window closes: a running transaction is aborted and the settings saved.
void MainWindowClosing(TAppContext& Context);

// Loads a configuration image file (.map) into the current controller. A
// file that cannot be read or an image that is refused is reported and
// changes nothing.
bool LoadImageFile(TAppContext& Context, const std::string& FileName);
