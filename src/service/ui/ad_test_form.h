#pragma once
// "Проверка связи с адаптерами": the configuration as a checkable tree of
// channels, gateways, routes and adapters, tested once or in cycles. Each
// pass ends by posting the next one to the window, so the window stays live
// between passes; during a poll "(&3) Остановить" aborts the exchange.
// Modeless, made once by "Связь с адаптерами" (TestAdaptersAction).
#include <QAbstractItemModel>
#include <QElapsedTimer>
#include <QWidget>

#include <memory>

#include "service/adapter_link_test.h"

class QAction;
class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTimer;
class QTreeView;
class TAppContext;
class TFormStorage;
class TMainForm;

// The test tree as an item model: four columns, check boxes in column 0.
class TAdTestModel : public QAbstractItemModel {
  Q_OBJECT

 public:
  explicit TAdTestModel(TAdTestCore& Core, QObject* Parent = nullptr);
  void Reset();
  void NodeChanged(TTestNode& Node);
  QModelIndex IndexOf(const TTestNode* Node, int Column = 0) const;
  static TTestNode* NodeAt(const QModelIndex& Index);

  QModelIndex index(int Row, int Column, const QModelIndex& Parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& Child) const override;
  int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& Parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& Index, int Role) const override;
  bool setData(const QModelIndex& Index, const QVariant& Value, int Role) override;
  Qt::ItemFlags flags(const QModelIndex& Index) const override;
  QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override;

 private:
  TAdTestCore& core_;
};

class TAdTestForm : public QWidget {
  Q_OBJECT

 public:
  explicit TAdTestForm(TAppContext& Context, QWidget* Parent = nullptr);
  ~TAdTestForm() override;

  // New snapshot and tree; the test controls follow what the image has.
  bool Init();
  TAdTestCore& Core() { return core_; }
  TAdTestModel& Model() { return *model_; }

  QTreeView* AdapterTreeView1 = nullptr;
  QLabel* CycleLabel = nullptr;
  QLabel* TimeOutLabel = nullptr;
  QPushButton* RefreshButton = nullptr;
  QCheckBox* CircleCheckBox = nullptr;
  QPushButton* StopButton = nullptr;
  QRadioButton* ParametersItems[3] = {};
  QCheckBox* TestCfgCheckBox = nullptr;
  QPushButton* CheckAllButton = nullptr;
  QPushButton* ClearAllButton = nullptr;
  QPushButton* ClrErrButton = nullptr;
  QPushButton* Button1 = nullptr;
  QAction* CloseRoutesItem = nullptr;
  QTimer* Timer1 = nullptr;

 protected:
  void closeEvent(QCloseEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;

 private:
  void WMRunPass();
  void SyncControls();
  void ShowPopup(const QPoint& At);
  TTestNode* FocusedOrFirstSelected() const;
  void LoadSettings();
  void SaveSettings();

  TAppContext& context_;
  QElapsedTimer clock_;
  TAdTestCore core_;
  TAdTestModel* model_ = nullptr;
  std::unique_ptr<TFormStorage> storage_;
  bool syncing_ = false;
};

// "Связь с адаптерами" (TestAdaptersAction).
void InstallAdapterTestCommand(TMainForm& Form, TAppContext& Context);
