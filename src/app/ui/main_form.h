#pragma once
// The program's main window: the connected controller, the adapter list of
// the current configuration image, and every command of the program as one
// set of actions shared by the menus, the toolbar and the popups.
#include <QAbstractTableModel>
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/base_service.h"
#include "app/script_windows.h"
#include "app/service_commands.h"
#include "app/service_windows_core.h"
#include "app/ui/main_form_modem.h"
#include "controller/device.h"
#include "link/port.h"

class QAction;
class QLabel;
class QMenu;
class QStatusBar;
class QToolBar;
class QTableView;
class QFrame;
class TAppContext;
struct TConfig;
class TModem;
class TModemLink;
class TOkv33042LKX;
class TOkv33042SeriesAdapter;
class TSocketPort;
class TTestResultsForm;
class TMakeRecordForm;
class TArchBaseLimForm;
class TSuiteLink;
class TOkv33042LKXEprom;

inline constexpr int kAdapterListColumns = 6;

// The repair buttons of the analysis report, filled by the installers of the
// subsystems whose dialogs repair those faults. An empty hook leaves its
// button disabled.
struct TReportRepairs {
  std::function<bool(TOkv33042LKXEprom&)> EditAdapters;   // "Список адаптеров": the scheme editor; true on OK
  std::function<bool(TOkv33042LKXEprom&)> EditDatabases;  // "Базы данных": true on OK with Copy changed
  std::function<void()> EditPAAS;                         // "ПАС"
  std::function<void()> EditSender;                       // "Рассылка"
};

// The archive adapter choices of the base menus, filled by the installer of
// the base windows. While empty, archive bases are not offered for clearing
// and the selective collection stays off.
struct TBaseChoices {
  // Which adapters of base B to clear (the dialog is kept between uses).
  std::function<TAdapterChoice(int B, std::string& Mask)> ChooseAdaptersToClear;
  // Which adapters of base B the controller collects selectively; false when cancelled.
  std::function<bool(int B, std::string& Mask)> ChooseAdaptersToCollect;
};

// One row of the adapter list: the texts of its six columns and what the
// sorting needs besides them.
struct TAdapterRow {
  int Index = 0;           // the adapter's index in the image
  int GatewayAddress = 0;  // "Путь" sorts by it
  int ImageIndex = 0;
  std::array<QString, kAdapterListColumns> Texts;
};

// The row of adapter I of the image; Comment is the adapter's comment.
TAdapterRow MakeAdapterRow(const TOkv33042SeriesAdapter& Adapter, int I, const std::string& Comment);
// The list's order between two rows for a column, ascending (<0, 0, >0).
int CompareAdapterRows(const TAdapterRow& A, const TAdapterRow& B, int Column);
// The frame text of a parity code: "8N1", "8O1", "8E1", "8M1", "8S1".
QString FrameText(int ParityCode);

class TAdapterListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit TAdapterListModel(QObject* parent = nullptr);
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  void SetRows(std::vector<TAdapterRow> Rows);
  void Sort(int Column, bool Ascending);
  const std::vector<TAdapterRow>& Rows() const { return rows_; }

 private:
  std::vector<TAdapterRow> rows_;
};

class TMainForm : public QMainWindow {
  Q_OBJECT

 public:
  explicit TMainForm(TAppContext& Context, QWidget* parent = nullptr);
  ~TMainForm() override;

  // The window's components.
  TSocketPort& CommPort() { return *commPort_; }
  TOkv33042LKX& Okv33042LKX() { return *okv_; }
  TModem& Modem() { return *modem_; }

  // Fields of the window.
  bool SuiteSessionOpen = false;
  bool ModemConnected = false;
  int SortColumn = 1;
  bool SortAscending = true;
  bool InServiceMode = false;
  uint16_t ServiceModeSerial = 0;

  // Called once by the start-up: reads the configuration when asked, refreshes
  // the window, applies expert mode and the suite menu, shows the window.
  void Prepare(bool Connect, bool SuiteSession, bool SuiteMenuEnabled = true);
  void UpdatePortActions();
  void UpdateImageIndicators();
  void RefreshDeviceInfo();
  void RefreshView() { RefreshDeviceInfo(); }
  void UpdateCrcLabel();
  void FillAdapterList();
  // The list's columns widened to what they show, as far as its width allows.
  void FitListColumns();
  void RefreshBaseMenus();
  // The progress window has hidden: the last status panel shows the caption
  // of the command that ran in place of the operation's last progress text.
  void OperationEnded();
  // The window's width at first start (as far as the screen allows): every
  // toolbar command in view.
  int DefaultWidth() const;
  void UpdateStatusBar();
  void SetFileLabel(const QString& Text);
  // Placement, sorting and column widths from / to the settings file.
  void RestorePlacement();
  void SavePlacement();

  // The commands with their own behaviour here.
  void LoadActionExecute();
  void SaveActionExecute();
  void OpenProjectItemClick();
  void SaveProjectItemClick();
  void ReadVerActionExecute();
  void ReadActionExecute();
  void WriteActionExecute();
  // "Частичная запись на регистратор": only the bytes that differ from the image last read.
  void SetSchemeDiffItemClick();
  // "Печать": the print options, then the report as a preview.
  void PrintActionExecute();
  // The print options dialog; true on OK (the choices are then saved).
  bool EditPrintOptions();
  // The configuration report (Choice 0 preview, 1 print) through the report
  // step NavigatorSteps.ProduceReport; nothing when all three print choices are off.
  void ProduceReport(int Choice);
  void ShortHelpActionExecute();
  void StartTestActionExecute();
  void StandardTestItemClick();
  void RegenerateActionExecute();
  void MakeNewRecordActionExecute();
  void SetArchBaseLimitExecute();
  void MakeDBDescrActionExecute();
  void PortItemClick(const QString& Name);
  void PortActiveItemClick();
  void FramingItemClick();
  void CommonAddressItemClick();
  void SpeedItemClick(int Rate);
  void ListColumnClick(int Column);
  // True when the controller may be left as it is (not in technological mode,
  // or the user agreed).
  bool ConfirmLeaveServiceMode();
  // The technological-mode fields above as the service commands take them.
  TServiceModeState ServiceState() const;
  void TakeServiceState(const TServiceModeState& State);
  // The status bar's popup, as it is built when it opens.
  QMenu* BuildPortPopupMenu();

  // ---- Wiring a subsystem's commands (see app/ui/command_installer.h) ----
  // The action of that name (nullptr when there is none).
  QAction* Action(const QString& Name) const;
  // The action or menu item of that name (nullptr when there is none).
  QAction* Command(const QString& Name) const;
  // Connects Handler to the command Name, marks it installed and applies the
  // enabling rules again. Available, when given, is asked by every later
  // application of the rules beside the window's own rule for the command
  // (port open, expert mode, analysis program present, base type...). A command
  // no installer took stays disabled. Returns the command; nullptr (and
  // nothing connected) for an unknown name.
  QAction* InstallCommand(const QString& Name, std::function<void()> Handler,
                          std::function<bool()> Available = {});
  // True when Command is installed and its Available predicate, if any, holds.
  bool CommandInstalled(const QAction* Command) const;
  // Applies every enabling rule again; call it when something an Available
  // predicate reads has changed.
  void UpdateActions();
  // Keeps an installer's object for the window's life; released first when the
  // window goes, while its port and controller still exist.
  void KeepWithWindow(std::shared_ptr<void> Object);
  // The navigator's steps that other subsystems carry out (scheme file and
  // editor, databases, clock, controller parameters, print options, report);
  // the navigator adds the shell's own steps. An empty step counts as cancelled.
  TNavigatorActions NavigatorSteps;
  // The navigator's "Схема" button; empty: the button does nothing.
  std::function<void()> NavigatorShowScheme;
  // The analysis report's repair buttons.
  TReportRepairs ReportRepairs;
  // The base menus' adapter choices.
  TBaseChoices BaseChoices;
  // The suite whose journal notes the controller's mode changes (a silent one when unset).
  TSuiteLink& SuiteLink();

  QTableView* AdListView() const { return adListView_; }
  // A column's width before the settings file says otherwise.
  int DefaultColumnWidth(int Column) const;
  TAdapterListModel* AdListModel() const { return adListModel_; }
  QLabel* StatusPanel(int I) const { return statusPanels_[static_cast<size_t>(I)]; }
  QLabel* ElmarisNameLabel() const { return elmarisNameLabel_; }
  QLabel* VersionLabel() const { return versionLabel_; }
  QLabel* SerialLabel() const { return serialLabel_; }
  QLabel* NetLabel() const { return netLabel_; }
  QLabel* CRCLabel() const { return crcLabel_; }
  QLabel* WorkModeLabel() const { return workModeLabel_; }
  // A menu item by its object name (items without an action of the list).
  QAction* MenuItem(const QString& Name) const;

  // The scheme file chooser, filled by the scheme installer: it opens in Start
  // (when not empty), and on OK it has made the chosen file's image the
  // controller's image and SchemeFileName its path, which it returns; empty:
  // cancelled. Unset: "Чтение с диска" asks with a file dialog and the print
  // options' "Выбрать" does nothing.
  std::function<QString(const QString& Start)> ChooseSchemeFile;
  // File dialogs: tests answer them; empty answer: cancelled.
  std::function<QString(const QString& Caption, const QString& Filter, const QString& Start, bool Save)> AskFileName;
  // The program settings and port dialogs, when the program has them.
  std::function<bool()> EditPortSettings;
  std::function<bool()> EditProgramSettings;
  // The communication settings to port and modem.
  std::function<void(const TConfig&)> ApplyConfig;
  // The controller operations, when the program has them: the configuration
  // read of the start-up (its result code), the read and write commands and
  // the image check (true when the image may be used).
  std::function<int()> ReadConfiguration;
  std::function<void()> ReadCommand;
  std::function<void()> WriteCommand;
  std::function<bool(bool Place)> AnalyseImage;
  // The suite whose journal notes the controller's mode changes (none when unset).
  TSuiteLink* Suite = nullptr;
  // The windows the service commands open: every installer fills the ones it
  // owns; tests replace them.
  TServiceWindows ServiceWindows;
  // The terminal and the emulation window, filled by the scripts installer.
  TScriptWindows ScriptWindows;
  // After the hooks above are set: the commands they carry become available.
  void HooksChanged();
  // The file last saved or loaded as an image (SaveDialog1's file name).
  QString SaveDialogFileName;
  QString ProjectFileName;

 signals:
  void PortStateChanged();
  // The window has closed: the program's message loop ends.
  void Closed();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // A hovered control's tip goes into the message panel only: the status
  // bar's own message would hide every panel while it shows.
  bool event(QEvent* event) override;

 private:
  void CreateActions();
  void CreateMenus();
  void CreateToolBar();
  void CreateCentral();
  void CreateStatusBar();
  // The close box or "Выход" while a modal window is open: that window comes
  // forward, and a message says to close it first.
  void TellExitWaitsForModalWindow();
  QAction* AddAction(const char* Name, const QString& Caption, const QKeySequence& Shortcut);
  QAction* AddItem(QMenu* Menu, const QString& Name, const QString& Caption, bool Available);
  QString AskFile(const QString& Caption, const QString& Filter, bool Save, const QString& Start = {});
  QString StartFolder() const;
  void NoteFolder(const QString& File);
  void AfterImageChanged();
  bool AnalyseForSave();
  void OnPortOpenClose();
  // The modem's call has dropped (NO CARRIER).
  void ModemConnectionLost();
  void ForgetConnectedController();
  // The port's commands follow the port, without noting its state in the settings.
  void EnablePortActions();
  TTestResultsForm& SelfTestForm();
  // The window's own rule for a command besides being installed.
  bool WindowRule(const QAction* Command) const;

  TAppContext& context_;
  std::unique_ptr<TSocketPort> commPort_;
  std::unique_ptr<TOkv33042LKX> okv_;
  TModemPtr modem_;
  std::unique_ptr<TModemLink> modemLink_;
  TPortLink portLink_;
  TDeviceLink deviceLink_;

  std::map<QString, QAction*> actions_;
  std::map<QString, QAction*> items_;
  QToolBar* toolBar_ = nullptr;
  QFrame* panel5_ = nullptr;
  QLabel* versionLabel_ = nullptr;
  QLabel* serialLabel_ = nullptr;
  QLabel* netLabel_ = nullptr;
  QLabel* workModeLabel_ = nullptr;
  QLabel* elmarisNameLabel_ = nullptr;
  QLabel* senderLabel_ = nullptr;
  QLabel* pasLabel_ = nullptr;
  QLabel* crcLabel_ = nullptr;
  QTableView* adListView_ = nullptr;
  TAdapterListModel* adListModel_ = nullptr;
  QString commandText_;  // caption of the command triggered last
  std::optional<QString> beforeTip_;  // the message panel's text under a shown tip
  // What the status bar says of a closed port, while it says so.
  QString portWhy_;
  // The message of a close asked for while a modal window is open is shown.
  bool tellingExitWaits_ = false;
  std::array<QLabel*, 6> statusPanels_{};
  QMenu* elmarisMenu_ = nullptr;
  QMenu* viewerMenu_ = nullptr;
  QMenu* clearMenu_ = nullptr;
  QMenu* senderRecMenu_ = nullptr;
  QMenu* selectiveMenu_ = nullptr;
  QMenu* archiveCheckMenu_ = nullptr;
  bool reportView_ = true;
  QString lastFolder_;
  // Made on first use and kept.
  TTestResultsForm* testResultsForm_ = nullptr;
  TMakeRecordForm* makeRecordForm_ = nullptr;
  TArchBaseLimForm* archBaseLimForm_ = nullptr;
  // The installers' Available predicates by command.
  std::map<const QAction*, std::function<bool()>> available_;
  std::vector<std::shared_ptr<void>> kept_;
};
