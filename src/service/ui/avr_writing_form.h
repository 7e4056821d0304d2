#pragma once
// "Загрузка программы сопроцессора": the .bin file of the communication
// coprocessor, its type and version, and the write of the program. The window
// is made on first use of "Запись программы сопроцессора связи" and kept for
// the main window's life (InstallAVRWritingCommand).
#include <QDialog>

#include <functional>
#include <memory>

#include "app/service_commands.h"
#include "editions/avr_writer.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TAppContext;
class TFormStorage;
class TProgressScope;
struct TControllerIdentity;
class TMainForm;

class TAVRWritingForm : public QDialog {
  Q_OBJECT

 public:
  explicit TAVRWritingForm(TAppContext& Context, QWidget* Parent = nullptr);
  ~TAVRWritingForm() override;

  TAVRWriter& Writer() { return *writer_; }

  QGroupBox* AVRGroupBox = nullptr;
  QLabel* AVRTypeLabel = nullptr;
  QLineEdit* AVRBINFileNameEdit = nullptr;
  QLineEdit* AVRVersionEdit = nullptr;
  QPushButton* SelectFileButton = nullptr;
  QPushButton* GetAVRTypeButton = nullptr;
  QPushButton* GetAVRSignButton = nullptr;
  QPushButton* WriteAVRButton = nullptr;
  QRadioButton* Copr1RB = nullptr;
  QRadioButton* Copr2RB = nullptr;
  QRadioButton* Copr3RB = nullptr;
  QLabel* Label2 = nullptr;

  // The file chosen in the open dialog (empty: cancelled); tests put their own here.
  std::function<QString(const QString& Start)> AskFileName;
  // The main window's technological-mode flag and key (none set: the window
  // keeps its own copy).
  std::function<TServiceModeState()> ServiceState;
  std::function<void(const TServiceModeState&)> TakeServiceState;

  // True when a file was chosen.
  bool SelectFileButtonClick();
  void GetAVRTypeButtonClick();
  void GetAVRSignButtonClick();
  void WriteAVRButtonClick();
  // Makes the chosen coprocessor the controller's active one; a controller
  // that does not know the command is told with a message.
  bool SwithCoprocessor();

 protected:
  void done(int Result) override;

 private:
  TServiceModeState CurrentServiceState() const;
  // The device's last failure, led by Refused: what was not done.
  void ShowLastResult(const char* Refused);
  // The one way a command of this window that changes the controller or its
  // coprocessor reaches it: the controller identified and let through by the
  // gate (its generation, edition and whose configuration is open), whatever
  // mode it is in. nullptr: refused, said, nothing sent that changes it.
  TAVRWriter* PassGate(const char* Refused, TProgressScope& Progress, TControllerIdentity& Controller);

  TAppContext& context_;
  std::unique_ptr<TAVRWriter> writer_;
  std::unique_ptr<TFormStorage> storage_;
  TServiceModeState ownState_;
};

// "Запись программы сопроцессора связи" (WriteAVRAction).
void InstallAVRWritingCommand(TMainForm& Form, TAppContext& Context);
