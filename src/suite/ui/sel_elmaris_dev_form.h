#pragma once
// "Выбор устройства": the suite device (and base) that stands for the current
// controller, among those matching its serial number, network address and
// base.
#include <QDialog>

#include <functional>
#include <memory>

#include "suite/suite_api.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QStandardItemModel;
class TAppContext;
class TElmarisSuiteLink;
class TFormStorage;
class TListViewCR;

class TSelElmarisDevForm : public QDialog {
  Q_OBJECT

 public:
  TSelElmarisDevForm(TAppContext& Context, TElmarisSuiteLink& Suite, QWidget* Owner);
  ~TSelElmarisDevForm() override;

  // True when the image has a base with groups; the list is then filled.
  // Otherwise "Нет периодических и архивных баз" is shown. The list's
  // reading raises ESuiteError when the suite cannot be read (its callers
  // run it guarded).
  bool Init();
  bool EnableBaseChoices();
  void FillDeviceList();
  void BaseNumCheckBoxClick();

  QLabel* SerNumLabel = nullptr;
  QLabel* NetNumLabel = nullptr;
  QCheckBox* SerNumCheckBox = nullptr;
  QCheckBox* NetAddrCheckBox = nullptr;
  QCheckBox* BaseNumCheckBox = nullptr;
  QGroupBox* BaseNumRadioGroup = nullptr;
  QButtonGroup* BaseNumButtons = nullptr;  // ids 0..7
  TListViewCR* AdListView = nullptr;
  QStandardItemModel* AdListModel = nullptr;
  QButtonGroup* OperationRG = nullptr;
  QPushButton* OKButton = nullptr;

  // The choice of an OK close; -1 otherwise. BaseIndex is the base as the
  // suite knows it: its number in the built image.
  TSuiteId DeviceId = -1;
  int BaseIndex = -1;
  // The base the selection dialog applied last (-1: none or no dialog).
  std::function<int()> SelectionLastBase;

 protected:
  void done(int Result) override;

 private:
  TAppContext& context_;
  TElmarisSuiteLink& suite_;
  std::unique_ptr<TFormStorage> storage_;
};
