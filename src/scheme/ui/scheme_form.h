#pragma once
// The scheme editor "Схема подключения приборов": the connected devices of one
// configuration image, edited on a private copy (WorkImage) and handed back
// only through "Подтвердить". Left the adapter tree, right four tabs: the
// adapter ("Прибор": link settings, the family settings page, the driver),
// the gateway, the channel and the route.
#include <QDialog>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "scheme/adapter_pages.h"
#include "scheme/link_settings.h"
#include "scheme/scheme_tree.h"

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPoint;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTabWidget;
class QTreeView;
class QItemSelection;
class TAppContext;
class TFormStorage;
class TOkv33042LKXEprom;
class TOkv33042SeriesAdapter;
class TSchemeTreeModel;
class TValueHold;

class TSchemeForm : public QDialog {
  Q_OBJECT

 public:
  explicit TSchemeForm(TAppContext& Context, QWidget* parent = nullptr);
  ~TSchemeForm() override;

  // Copies Image into WorkImage, builds the tree and selects adapter Number
  // (-1: the first node; a number outside the list: nothing).
  void Init(int Number, TOkv33042LKXEprom& Image);

  TOkv33042LKXEprom* SourceImage = nullptr;
  std::unique_ptr<TOkv33042LKXEprom> WorkImage;
  int CurrentAdapter = -1;
  // The selected adapters in ascending number.
  std::vector<int> SelectedAdapters;
  std::vector<SchemeNodeData> SavedSelection;
  bool Updating = false;

  void RebuildTree(int Index, SchemeNodeKind Kind);
  // The rebuild a tree event asks for: a queued call of WMRebuildTree, which
  // runs once the event has returned.
  void PostRebuildTree(int Index, SchemeNodeKind Kind);
  void WMRebuildTree(int WParam, int LParam);
  void FillAdapterPage(int Number);
  void FillDriverList();
  void SelectTypeInList(int Code);
  void ShowMultipleSelection();

  // Handlers.
  void AdapterTreeView1Change();
  void AdapterTreeView1DragDrop(const TSchemeNode& Target);
  void AdapterTreeView1DblClick(const QModelIndex& Index);
  void SelectSameTypeItemClick();
  // The route tab's text: the route's description and its descriptor size.
  void ShowRouteDescription(int Route);
  // The tree menu's item states, by the first selected node.
  void PopupMenu1Popup();
  void PageControlChange(int Tab);
  void OKButtonClick();
  void TimeOutSpinEditChange();
  void IntSpinEditChange();
  void NetAddrSpinEditChange();
  void ModemAddrSpinEditChange();
  void UseModemCheckBoxClick();
  void SpeedComboBoxChange();
  void ProtocolComboBoxChange();
  void InterfTypeComboBoxChange();
  void BaseDepthSpinEditChange();
  void RadioContrCBClick();
  void RadioModemContrSEChange();
  void CoprocCBChange();
  void AutoCorrCheckBoxClick();
  void AllDrvRBClick();
  void SetModemAddrButtonClick();
  void GateTypeRadioGroupClick();

  // Controls.
  QTreeView* AdapterTreeView1 = nullptr;
  TSchemeTreeModel* TreeModel = nullptr;
  QMenu* PopupMenu1 = nullptr;
  QTabWidget* PageControl = nullptr;
  QWidget* AdapterTab = nullptr;
  QWidget* GatewayTab = nullptr;
  QWidget* ChannelTab = nullptr;
  QWidget* RouteTab = nullptr;
  QGroupBox* LinkGroup = nullptr;
  QSpinBox* TimeOutSpinEdit = nullptr;
  QSpinBox* IntSpinEdit = nullptr;
  QSpinBox* NetAddrSpinEdit = nullptr;
  QComboBox* SpeedComboBox = nullptr;
  QComboBox* ProtocolComboBox = nullptr;
  QComboBox* ChannelComboBox = nullptr;
  QComboBox* InterfTypeComboBox = nullptr;
  QCheckBox* UseModemCheckBox = nullptr;
  QSpinBox* ModemAddrSpinEdit = nullptr;
  QLabel* ModemAddrLabel = nullptr;
  QLabel* GatesWarningLabel = nullptr;
  QSpinBox* BaseDepthSpinEdit = nullptr;
  QLabel* BaseDepthLabel = nullptr;
  QCheckBox* RadioContrCB = nullptr;
  QSpinBox* RadioModemContrSE = nullptr;
  QLabel* CoprocLabel = nullptr;
  QComboBox* CoprocCB = nullptr;
  QCheckBox* AutoCorrCheckBox = nullptr;
  QGroupBox* DeviceGroup = nullptr;
  QStackedWidget* Notebook = nullptr;
  QGroupBox* DriverGroup = nullptr;
  QComboBox* TypeComboBox = nullptr;
  QRadioButton* ElDrvRB = nullptr;
  QRadioButton* TermoDrvRB = nullptr;
  QRadioButton* OtherDrvRB = nullptr;
  QRadioButton* AllDrvRB = nullptr;
  QPushButton* ParametersButton = nullptr;
  QPushButton* CurrDataButton = nullptr;
  QSpinBox* GateAddrSpinEdit = nullptr;
  QPushButton* SetModemAddrButton = nullptr;
  QButtonGroup* GateTypeRadioGroup = nullptr;
  QLabel* RouteDescLabel = nullptr;
  QPushButton* DebugRouteButton = nullptr;
  QPushButton* SortButton = nullptr;
  QPushButton* OKButton = nullptr;
  QAction* AddAction = nullptr;
  QAction* DelAction = nullptr;
  QAction* CopyAction = nullptr;
  QAction* AddRouteAction = nullptr;
  QAction* EditRouteAction = nullptr;
  QAction* CopyRouteAction = nullptr;
  QAction* OpenRouteAction = nullptr;
  QAction* CloseRouteAction = nullptr;
  // Menu items of their own: "Скопировать параметры устройств для всех
  // однотипных" and "Удалить маршрут" (which runs DelAction).
  QAction* CopyExtParamsItem = nullptr;
  QAction* DelRouteItem = nullptr;

  // Connects an operation to one of the actions above; an action without one
  // stays disabled.
  void InstallAction(QAction* Action, std::function<void()> Handler);

  // The notebook page and the control of a field by name (nullptr when none).
  QWidget* PageWidget(const std::string& Name) const;
  QWidget* FieldWidget(const std::string& Name) const;
  // The name of the notebook's current page.
  std::string CurrentPageName() const;

  // Refused input: a system beep (tests count it).
  std::function<void()> Beep;
  // The actions of the pages' buttons, by the button's name (the dialogs
  // they open), run on the current adapter.
  std::function<void(const std::string& Button, TOkv33042SeriesAdapter& Adapter)> PageButton;
  // The dialogs of the page buttons, made on first use and kept with the window.
  class TPLCTimerIntervalsForm* IntervalsForm = nullptr;
  class TDIO16Form* DIO16Form = nullptr;
  // The comment box "Новый комментарий": the new text, or nothing when cancelled.
  std::function<bool(QString& Text)> AskComment;
  // The operations of later steps: the type and channel choices, when set, run
  // on a change of their lists (the lists are disabled without them).
  std::function<void(int Code)> OnTypeChange;
  std::function<void(int Code)> OnChannelChange;

  // Live values and the parameters kept in the records (scheme_values.cpp).
  void CurrDataButtonClick();
  void ReadCurrPopupMenuPopup(const QPoint& Where);
  void BuildReadAsMenu();
  void ReadAsTypeClick(int Tag);
  void ParametersButtonClick();
  // The menu of reading as another type; its tag, the adapter number, is -1
  // while it is not attached to "Мгновенные значения".
  QMenu* ReadCurrPopupMenu = nullptr;
  int ReadCurrPopupTag = -1;
  // Runs the value window and the parameters dialog modally (tests drive them).
  std::function<int(QDialog& Dialog)> ExecDialog;
  // True while the main window's port is open.
  bool PortOpen() const;

  // The width of the "Коммент" column kept in section "SchemeForm".
  int CommentWidth() const;

 protected:
  void done(int Result) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  // The list operations work on the tree and the selection.
  friend class TSchemeOperations;
  friend class TSchemeRoutes;
  struct TFieldControl;
  struct TPageView;

  // Whether the working copy differs from what the window was opened on.
  bool Edited() const;

  void CreateControls();
  QWidget* CreateAdapterTab();
  QWidget* CreateGatewayTab();
  QWidget* CreateChannelTab();
  QWidget* CreateRouteTab();
  // The page of Desc, built on its first use.
  TPageView& PageView(const TPageDesc* Desc);
  void FillPage(TPageView& View, TOkv33042SeriesAdapter& Adapter);
  void ResetPage(TPageView& View);
  void FieldChanged(TPageView& View, TFieldControl& Control);
  void FieldLeft(TFieldControl& Control);
  void SpinLeft(TPageView& View, TFieldControl& Control);
  void ApplyPageEffects(TPageView& View, const TPageEffects& Effects);
  void ApplyCommonState(const TCommonGroupState& State);
  void ApplyActionStates();
  // The route actions, the family copy item and "Отладка" by the selection.
  void ApplyRouteStates();
  void CollectSelectedAdapters();
  void SelectNodes(const std::vector<const TSchemeNode*>& Nodes, const TSchemeNode* Focus);
  std::vector<TSchemeNode*> SelectedNodes() const;
  TSchemeNode* FocusedNode() const;
  TOkv33042SeriesAdapter* Current() const;
  std::vector<TOkv33042SeriesAdapter*> Selection() const;
  void RepaintCurrentNode();
  void ShowGatewayPage(const TSchemeNode& Node);
  void ShowAdapterTab();
  void ShowGatewayTab();
  void ShowChannelTab();
  void ApplyGatewayAddress(int Value);
  // A gateway address the adapters' channels cannot keep is refused with a
  // message (false); RefuseGateway shows it.
  bool GatewayFits(const std::vector<TOkv33042SeriesAdapter*>& Adapters, int Gateway);
  void RefuseGateway(int Gateway, int Channel);
  void SetTabShown(QWidget* Tab, bool Shown);
  void ActivateTab(QWidget* Tab);
  int MaxAdapterCount() const;
  void UpdateClockSyncFields();
  void FitNameColumn();

  TAppContext& context_;
  std::unique_ptr<TFormStorage> storage_;
  TSchemeTree tree_;
  std::vector<std::unique_ptr<TPageView>> pages_;
  TPageView* shownPage_ = nullptr;
  // The fields a multiple selection of one type disables (they identify one device).
  std::vector<std::string> identityLocked_;
  // The link controls that show a stored value they would not take, marked.
  std::unique_ptr<TValueHold> netAddrHold_;
  std::unique_ptr<TValueHold> depthHold_;
  std::unique_ptr<TValueHold> formatHold_;
  std::unique_ptr<TValueHold> coprocHold_;
  std::unique_ptr<TValueHold> channelHold_;
  // The working copy as it was opened, to tell an edit from none.
  std::unique_ptr<TOkv33042LKXEprom> opened_;
  bool tabChangeSuspended_ = false;
  int commentWidth_ = 80;
};
