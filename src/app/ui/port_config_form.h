#pragma once
// The communication settings dialog ("Параметры связи"): serial port or
// socket, line speed and frame, the controller's framing, address, time-out,
// block size and password, the modem lines, and whether the port is open.
// EditPortSettings runs it on the program's settings and carries the change
// out on the port, the modem and the controller only as far as it requires.
#include <QDialog>

#include <functional>
#include <string>

#include "app/config.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class TAppContext;
class TModem;
class TOkv33042LKX;
class TSocketPort;

// Enables or disables every control inside the group box (the box itself stays).
void EnableGroupControls(QGroupBox* Group, bool Enabled);

// Address to the front of a comma-separated history (moved when present,
// inserted when new), cut to kMaxHosts entries. An empty address, or one the
// settings cannot keep, leaves it; entries that are no address are dropped.
std::string AddToHosts(const std::string& Hosts, const std::string& Address);

// The controller password as the box accepts it on leaving: 0 good (empty, or
// 6 or 14 hexadecimal digits), 1 a character that is no hexadecimal digit,
// 2 a wrong length.
int CheckControllerPasswordText(const QString& Text);

class TPortConfigForm : public QDialog {
  Q_OBJECT

 public:
  // ExpertMode enables the relay box.
  explicit TPortConfigForm(QWidget* parent = nullptr, bool ExpertMode = false);

  // Fills the boxes; PortActive is the port's activity at this moment.
  void LoadFrom(bool PortActive, const TConfig& Config);
  // Stores the boxes into Config. A speed that is no decimal number is
  // reported and nothing is stored (false).
  bool StoreTo(TConfig& Config);
  // The dialog's own mirror of "порт активен".
  bool PortActive() const { return portActive_; }
  // The serial group enabled and the socket group disabled, or the reverse.
  void EnableChannelGroups();

  // Checks the controller password box as on leaving it; false (message
  // shown, the box focused again) when it is refused.
  bool PasswordEditExit();
  // Checks the port name and the socket address as the settings keep them;
  // false (message shown, the field focused with its text selected) when
  // one is refused. The history never takes a refused address.
  bool TextFieldsExit();

  QRadioButton* ChannelSerial = nullptr;  // ChannelTypeRG, item 0 "порт"
  QRadioButton* ChannelSocket = nullptr;  // ChannelTypeRG, item 1 "сокет"
  QGroupBox* ChannelTypeRG = nullptr;
  QGroupBox* PortGroupBox = nullptr;
  QComboBox* PortComboBox = nullptr;
  QComboBox* BaudRateComboBox = nullptr;
  QComboBox* ParityComboBox = nullptr;
  QGroupBox* OKVGroupBox = nullptr;
  QSpinBox* BlockSizeSpinEdit = nullptr;
  QSpinBox* AbonentSpinEdit = nullptr;
  QSpinBox* TimeOutSpinEdit = nullptr;
  QLineEdit* PasswordEdit = nullptr;
  QComboBox* ProtocolComboBox = nullptr;
  QGroupBox* ModemGroupBox = nullptr;
  QCheckBox* CheckBoxDTR = nullptr;
  QCheckBox* CDCheckBox = nullptr;
  QCheckBox* PortActivityCB = nullptr;
  QGroupBox* SocketGB = nullptr;
  QComboBox* SocketAddressCB = nullptr;
  QLineEdit* SocketPwdLE = nullptr;
  QCheckBox* UseProxyCB = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;
  QPushButton* Button3 = nullptr;

 public slots:
  void accept() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool PasswordEditKeyPress(QKeyEvent* event);
  bool expertMode_ = false;
  bool portActive_ = false;
  bool checkingPassword_ = false;
};

// Runs the dialog on Context.AppConfig. On OK the settings are stored and
// saved, then the port, the modem and the controller reconfigured; Refresh
// (the status bar) is called after. False when cancelled or refused.
// "порт активен" shows the port's state, or with ActiveFromSettings (before
// log-in, when the port is not open yet) the setting that opens it at start.
bool EditPortSettings(TAppContext& Context, TSocketPort& Port, TModem* Modem, TOkv33042LKX* Controller,
                      QWidget* Owner, const std::function<void()>& Refresh = {}, bool ActiveFromSettings = false);
