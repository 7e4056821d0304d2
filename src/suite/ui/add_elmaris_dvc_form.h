#pragma once
// "Добавление новых устройств": the current controller registered in the
// suite, one device per ticked base. Each device's groups are made by the
// suite's configuration-reading action from a private copy of the image, on
// its worker under the progress window; adapter comments can follow.
#include <QDialog>

#include <array>
#include <string>
#include <vector>

#include "suite/device_settings.h"
#include "suite/suite_devices.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QPushButton;
class QStandardItem;
class QStandardItemModel;
class QTreeView;
class TAppContext;
class TElmarisSuiteLink;
class TMainForm;
class TOkv33042LKX;

class TAddElmarisDvcForm : public QDialog {
  Q_OBJECT

 public:
  TAddElmarisDvcForm(TMainForm& Main, TAppContext& Context, TElmarisSuiteLink& Suite);

  // Rows of unused bases disabled and their names emptied, every row
  // unticked, the modem choice from the dial window, the suite's names read.
  void Init();
  void ReadExistingNames();
  void ModemCheckBoxClick();
  // Closes with OK unless a name is taken in the suite.
  void Button1Click();
  // The work of an OK close: the devices, their groups and comments.
  void FormClose();
  // What the device's settings are made of: the controller, the port, the number.
  TDeviceSettingsSource SettingsSource(TOkv33042LKX& Controller) const;
  void CreateSuiteDevice(int Base, TOkvDeviceSettings& Settings);
  // 0 ignore, 1 into group names, 2 kept in group texts.
  int CommentsMode() const;

  QTreeView* BaseTreeView = nullptr;
  QStandardItemModel* BaseModel = nullptr;  // column 0 checkable
  QCheckBox* ModemCheckBox = nullptr;
  QComboBox* TelNumComboBox = nullptr;
  QButtonGroup* CommentsRG = nullptr;
  QPushButton* Button1 = nullptr;

  std::array<std::string, 8> Names;
  std::vector<std::string> ExistingNames;
  TAction002Settings ActionSettings;

 protected:
  void done(int Result) override;

 private:
  void ItemChanged(QStandardItem* Item);
  TMainForm& main_;
  TAppContext& context_;
  TElmarisSuiteLink& suite_;
  bool filling_ = false;
};
