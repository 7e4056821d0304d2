#pragma once
// "Выберите прибор": the suite's controller devices; the one chosen sets the
// program up for its controller (address, framing, port, modem strings,
// settings) and its stored image becomes the current one.
#include <QDialog>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "suite/suite_devices.h"

class QAction;
class QButtonGroup;
class QLabel;
class QMenu;
class QPushButton;
class QTreeWidget;
class TAppContext;
class TElmarisSuiteLink;
class TFormStorage;
class TMemIniFileEx;
class TModemSettings;

class TElmarisSelectDlg : public QDialog {
  Q_OBJECT

 public:
  TElmarisSelectDlg(TAppContext& Context, TElmarisSuiteLink& Suite, QWidget* Owner);
  ~TElmarisSelectDlg() override;

  // The list again from the suite, under a progress window of its own;
  // raises ESuiteError when the suite cannot be read (the constructor, made
  // inside the guarded command, passes it on).
  void FillDeviceList();
  void ReadServerAddress();
  void TreeView1Change();
  void SortItemClick();
  // Applies the selected device to the controller, the modem and the
  // program's settings. A refused stored image is told to the user.
  TSelectionResult ApplySelection(TOkv& Controller, TModemSettings* Modem);
  // The selected device's name (empty when none).
  QString SelectedText() const;

  QTreeWidget* TreeView1 = nullptr;
  QMenu* DevListPopupMenu = nullptr;
  QAction* RefreshItem = nullptr;  // "Обновить"
  QAction* SortItem = nullptr;     // "Сортировать"
  QLabel* DetailsStaticText = nullptr;
  QButtonGroup* CommentsRG = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

  // Of the selected device.
  bool UseServer = false;
  std::string PortName = "?";
  bool UseModem = false;
  int BaudRate = 19200;
  int NetNumber = 255;
  int Protocol = 0;
  // BASE_NUM of the device last applied; -1 before the first.
  int LastBase = -1;
  // The suite's database server, or empty.
  std::string SuiteServerAddress;
  // The identifier of a server-database driver of the suite; none is plugged
  // in (the suite here is one database file), so the address stays empty.
  std::string ServerDriverClsid;
  // The main window's status bar, refreshed once the port has changed.
  std::function<void()> UpdateStatusBar;

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  TMemIniFileEx* SelectedNode() const;
  TAppContext& context_;
  TElmarisSuiteLink& suite_;
  std::vector<std::unique_ptr<TMemIniFileEx>> nodes_;
  std::unique_ptr<TFormStorage> storage_;
};
