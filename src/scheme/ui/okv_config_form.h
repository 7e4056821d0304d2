#pragma once
// "Параметры регистратора": the controller's own parameters in the header of a
// configuration image (network number, the three channels, gateway, watchdog,
// daily restart, grouped-command pause, memory sizes), with memory-size
// detection on the connected controller and buttons to the main window's
// analysis-program, sender, daylight-saving and modem-initialisation commands.
// The main window makes it once and keeps it.
#include <QDialog>

#include <functional>

#include "scheme/okv_config.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TAppContext;
class TMainForm;
class TOkv33042LK;
class TOkv33042LKEprom;

class TOkvConfigForm : public QDialog {
  Q_OBJECT

 public:
  // Device is the main window's controller: its work mode enables memory
  // detection, and it detects the sizes.
  explicit TOkvConfigForm(TOkv33042LK& Device, QWidget* Parent = nullptr);

  // Fills the dialog from Image, which "Подтвердить" writes.
  void Init(TOkv33042LKEprom& Image);
  // The values shown, as "Подтвердить" would write them (network number
  // aside: it is read from its text).
  TOkvConfigValues Values() const;

  // Network number keys: digits and backspace; any other key beeps.
  bool EditKeyPress(QKeyEvent* Key);
  void MemoryAutosizeButtonClick();
  void OKButtonClick();
  // A command button runs Command and is enabled while Command is.
  void BindCommand(QPushButton* Button, QAction* Command);

  std::function<void()> Beep;

  QLineEdit* SerialEdit = nullptr;
  QLineEdit* NetEdit = nullptr;
  QLabel* RamSizeLabel = nullptr;
  QLabel* FlashSizeLabel = nullptr;
  QLabel* EPROMSizeLabel = nullptr;
  QPushButton* MemoryAutosizeButton = nullptr;
  QComboBox* BaudRateComboBox = nullptr;
  QComboBox* ProtoComboBox = nullptr;
  QComboBox* ParityComboBox = nullptr;
  QComboBox* BaudRateComboBox1 = nullptr;
  QComboBox* ProtoComboBox1 = nullptr;
  QComboBox* ParityComboBox1 = nullptr;
  QComboBox* BaudRateComboBox2 = nullptr;
  QComboBox* ProtoComboBox2 = nullptr;
  QComboBox* ParityComboBox2 = nullptr;
  QSpinBox* GateTimeoutSpinEdit = nullptr;
  QSpinBox* GateRetriesSpinEdit = nullptr;
  // Shown under the two while the image has no place for them (LKX).
  QLabel* GateNotStoredLabel = nullptr;
  QSpinBox* WatchDogSpinEdit = nullptr;
  QCheckBox* DailyRebootCB = nullptr;
  QSpinBox* ComplexCommandPauseSE = nullptr;
  QPushButton* PASButton = nullptr;
  QPushButton* SenderButton = nullptr;
  QPushButton* SummerWinterButton = nullptr;
  QPushButton* ModemInitButton = nullptr;
  QPushButton* OKButton = nullptr;

  void reject() override;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void ShowSizes();

  TOkv33042LK& device_;
  TOkv33042LKEprom* image_ = nullptr;
  // The working copy: what the dialog keeps apart from its controls (the
  // memory sizes, which detection replaces).
  TOkvConfigValues work_;
  // What the controls held as the dialog opened.
  TOkvConfigValues opened_;
  QString openedNet_;
  bool detecting_ = false;
};

// "Параметры регистратора" (MainPropsAction and the toolbar's OkvParameters)
// and the set-up wizard's controller-parameters step.
void InstallOkvConfigCommands(TMainForm& Form, TAppContext& Context);

// The dialog of Form (made on first use) on Image; true for "Подтвердить".
bool EditControllerParameters(TMainForm& Form, TOkv33042LKEprom& Image);
