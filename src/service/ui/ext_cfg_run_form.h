#pragma once
// "Выполнение приложения...": the small window that exists while an external
// configurator of the controller's modules runs on the program's connection.
// It owns the bridge (service/pipe_thread.h); the configurator's end closes
// it, "Прервать" kills the configurator, and closing it ends the bridge.
// While the port is closed it says so, and how many of the configurator's
// messages went nowhere; whatever was not passed on stays said in a box
// once the configurator has ended and the window is gone.
#include <QDialog>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>

#include "link/port.h"
#include "service/pipe_thread.h"

class QFileDialog;
class QLabel;
class QPushButton;
class TAppContext;
class TMainForm;

class TExtCfgRunForm : public QDialog {
  Q_OBJECT

 public:
  // The bridge is made on Port at once (FormCreate).
  TExtCfgRunForm(TCustomPort& Port, QWidget* Parent = nullptr);
  ~TExtCfgRunForm() override;

  // Starts the configurator; false (the window closed, a message shown) when
  // the file is missing or the start failed.
  bool RunConfigurator(const std::string& Executable, const std::string& Protocol);
  TPipeThread& Pipe() { return *pipe_; }
  pid_t Process() const { return pid_; }

  QPushButton* TermButton = nullptr;
  // Empty while the configurator's messages reach the controller.
  QLabel* LinkLabel = nullptr;

 private:
  void TermButtonClick();
  // The port or the dropped count changed: LinkLabel follows.
  void ShowLink();
  // What did not reach the controller, one line each; Ended: said after the
  // configurator's end, when no advice can help it any more.
  QStringList LossLines(bool Ended) const;
  // Closes the window and says in a box whatever was not passed on.
  void ConfiguratorEnded();

  std::unique_ptr<TPipeThread> pipe_;
  TPortLink PortLink1;
  pid_t pid_ = -1;
  TCustomPort& port_;
};

// The executable "Конфигуратор DIO12" starts: the file chosen last, else the
// default one of the settings; when that file cannot be run, the one the user
// picks (empty: none, or one that cannot be run either, which is said).
std::string ChooseConfiguratorFile(TAppContext& Context, QWidget* Parent,
                                   const std::function<QString(const QString& Start)>& AskFileName);
// The open dialog of that choice, in the folder or at the file Start: folders
// and every file are listed.
std::unique_ptr<QFileDialog> ConfiguratorFileDialog(QWidget* Parent, const QString& Start);

// "Конфигуратор DIO12" (ExtCfgAction, also the menu item ExtCfgItem).
void InstallExtCfgCommand(TMainForm& Form, TAppContext& Context);
