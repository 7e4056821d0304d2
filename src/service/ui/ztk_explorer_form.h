#pragma once
// "Поиск ZTK": the radio-network explorer's window. The modem tree on the
// left, the controls of tests, searches and route variants on the right and
// the topology grid below; everything it does runs in TZTKExplorer, which the
// window fills with its controls' values and whose hooks repaint it.
#include <QPointer>
#include <QWidget>

#include <memory>

#include "service/ui/ztk_graf_form.h"
#include "service/ztk_explorer.h"

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QSplitter;
class QStandardItem;
class QStandardItemModel;
class QTableWidget;
class QTreeView;
class TAppContext;
class TFormStorage;
class TZTKGrafForm;
class TZTKProgressAdapter;

class TZTKExplorerForm : public QWidget {
  Q_OBJECT

 public:
  TZTKExplorerForm(TAppContext& Context, QWidget* Owner);
  ~TZTKExplorerForm() override;

  TZTKExplorer& Explorer() { return *explorer_; }
  // Rebuilds the model from the current image and shows it in the window.
  void LoadFromRoutes();

  QTreeView* ZTKTreeView = nullptr;
  QTableWidget* TopologyStringGrid = nullptr;
  QSpinBox* MaximumSE = nullptr;
  QSpinBox* RetriesSE = nullptr;
  QCheckBox* TestAdaperCB = nullptr;
  QRadioButton* ModemTypeRB[4] = {};
  QWidget* ModemTypeRG = nullptr;
  QCheckBox* VariantLimitCB = nullptr;
  QSpinBox* VarianLimitSE = nullptr;
  QCheckBox* UseTestCB = nullptr;
  QCheckBox* CloseRouteCB = nullptr;
  QPushButton* CreateVarsButton = nullptr;
  QPushButton* ExportCfgButton = nullptr;
  QPushButton* TestButton = nullptr;
  QPushButton* TestBranchButton = nullptr;
  QPushButton* TestAllButton = nullptr;
  QPushButton* TestAllPathesToButton = nullptr;
  QPushButton* ContinueTestButton = nullptr;
  QPushButton* SearchButton = nullptr;
  QPushButton* SearchAllButton = nullptr;
  QPushButton* SearchOneButton = nullptr;
  QLabel* RouteNumberLabel = nullptr;
  QLabel* DeviceNameLabel = nullptr;
  QMenu* TreePopupMenu = nullptr;
  QMenu* TopologyPopupMenu = nullptr;
  QAction* ModemResetItem = nullptr;
  QWidget* TopologyPanel = nullptr;

  // Handlers (also for tests).
  void TestButtonClick();
  void TestBranchButtonClick();
  void TestAllButtonClick();
  void ContinueTestButtonClick();
  void TestAllPathesToButtonClick();
  void SearchButtonClick();
  void SearchAllButtonClick();
  void SearchOneButtonClick();
  void CreateVarsButtonClick();
  void ExportCfgButtonClick();
  void AddItemClick();
  void DelItemClick();
  void FindItemClick();
  void FindNextItemClick();
  void SaveItemClick();
  void LoadItemClick();
  void ModemResetItemClick();
  void LoadTopologyClick();
  void SaveWIndexesItemClick();
  void FindInTreeItemClick();
  void TestAllPathesItemClick();
  void SearchItemClick();
  void SearchAllItemClick();
  void ShowGrafItemClick();
  TZTKGrafForm* GrafForm() const { return graf_; }
  // The tree and the grid from the model.
  void RefreshTree();
  void RefreshTopology();

  // Asks a number ("Ввод номера ..."); tests replace it. Empty: cancelled.
  std::function<QString(const QString& Caption, const QString& Default)> AskNumber;
  // File names of the dialogs; tests replace them. Empty: cancelled.
  std::function<QString(bool Save, const QString& Filter, const QString& Suffix)> AskFileName;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void ApplySettings();
  void NodeChanged(TZTKNode* Node);
  void SelectionChanged();
  TZTKNode* SelectedNode() const;
  QStandardItem* ItemOf(const TZTKNode* Node) const;
  void SaveSettings();
  QString CurrentCellText() const;
  void ApplyModemType();
  // Asks a file name and runs Command on it; whatever stops the command is
  // said in a message and never ends the program.
  void FileCommand(bool Save, const QString& Filter, const QString& Suffix,
                   const std::function<void(const std::string&)>& Command);

  TAppContext& context_;
  std::unique_ptr<TZTKExplorer> explorer_;
  std::unique_ptr<TZTKProgressAdapter> progress_;
  std::unique_ptr<TFormStorage> storage_;
  QStandardItemModel* model_ = nullptr;
  QSplitter* splitter_ = nullptr;
  QString lastNumber_;
  // The folder of the last file chosen, where the next dialog opens.
  QString lastFolder_;
  bool updating_ = false;
  QPointer<TZTKGrafForm> graf_;
};
