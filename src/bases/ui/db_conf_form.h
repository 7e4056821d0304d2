#pragma once
// "Настройки баз данных": the editor of the eight archive base descriptors.
// It works on its own copy of the image (the caller takes it back with Assign
// when the dialog ends accepted), shows one base per tab, keeps each edit
// consistent by the descriptor rules, draws where every base and buffer lies,
// places them on request and ends accepted only when the memory layout check
// finds nothing.
#include <QDialog>

#include <memory>
#include <utility>
#include <vector>

#include "bases/base_rules.h"
#include "bases/memory_charts.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabBar;
class TMemoryChart;

class TDBConfForm : public QDialog {
  Q_OBJECT

 public:
  explicit TDBConfForm(QWidget* parent = nullptr);
  ~TDBConfForm() override;

  // Takes a copy of Image (of its own edition) and shows the current tab's base.
  void Init(const TOkv33042LKEprom& Image);
  // The working copy the caller assigns back after an accepted dialog: its
  // bases in use packed, as the controller keeps them.
  TOkv33042LKEprom& Eprom() { return rules_->Image(); }
  TBaseRules& Rules() { return *rules_; }
  const TMemoryCharts& Charts() const { return charts_; }

  // The memory layout check on the working copy with placing on; its
  // messages in one box. True when nothing conflicts.
  bool CheckLayouts();
  // Op: 0 clear, 1 check, 2 invert; All: every item, else the selected ones.
  void BulkCheck(int Op, bool All);

  QTabBar* TabControl1 = nullptr;
  // Says, while the bases in use have an unused one between them, how
  // "Подтвердить" numbers them.
  QLabel* RenumberLabel = nullptr;
  // Says, while an alarm base marks an event code the edition does not keep,
  // which one; "Подтвердить" is refused until it is taken off.
  QLabel* UnkeptEventsLabel = nullptr;
  QComboBox* DBTypeComboBox = nullptr;
  QComboBox* MemTypeComboBox = nullptr;
  QSpinBox* BaseAddrRxSpinEdit = nullptr;
  QSpinBox* BufferAddrRxSpinEdit = nullptr;
  QSpinBox* RecordSizeSpinEdit = nullptr;
  QSpinBox* MaxRecordsSpinEdit = nullptr;
  QSpinBox* OperandSpinEdit = nullptr;
  QLabel* RecordSizeLabel = nullptr;
  QLabel* MinRecordSizeLabel = nullptr;
  QLabel* NextFreeAddressLabel = nullptr;
  QLabel* BaseSizeLabel = nullptr;
  QLabel* OperandLabel = nullptr;
  QLabel* ArchDepthCaption = nullptr;
  QLabel* ArchDepthLabel = nullptr;
  QListWidget* DateListBox = nullptr;
  QLabel* AdapterCountLabel = nullptr;
  QLabel* AdaptersCountLabel = nullptr;
  QListWidget* AdaptersListView = nullptr;
  QListWidget* AlarmsListView = nullptr;
  QMenu* ListCheckPopupMenu = nullptr;
  QGroupBox* PeriodGroupBox = nullptr;
  QRadioButton* PeriodBaseStartRB = nullptr;
  QRadioButton* TableBaseStartRB = nullptr;
  QRadioButton* PAASBaseStartRB = nullptr;
  QSpinBox* PeriodSpinEdit = nullptr;
  QComboBox* BasePeriodComboBox = nullptr;
  QPushButton* IntButton = nullptr;
  QLabel* PriorityLabel = nullptr;
  QComboBox* PriorityCB = nullptr;
  QCheckBox* BlockByPeriodCB = nullptr;
  QComboBox* BlockPeriodCB = nullptr;
  QCheckBox* BlockTableCB = nullptr;
  QPushButton* BlockTableButton = nullptr;
  TMemoryChart* MemoryChart = nullptr;
  TMemoryChart* MemoryChart2 = nullptr;
  QCheckBox* AllMemCheckBox = nullptr;
  QPushButton* ApplyButton = nullptr;
  QPushButton* AutoPlaceButton = nullptr;
  QPushButton* OKButton = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateControls();
  void ShowBase();
  void ShowDateList();
  void ShowList();
  void ShowPeriodControls();
  // The lowest and highest start address in the shown base's memory.
  std::pair<int64_t, int64_t> AddressBounds() const;
  void SetAddressBounds();
  // The lowest start of an EPROM base: the end of every area of the image.
  int64_t ImageEnd() const;
  // Takes the end anew after an area was added or removed.
  void ImageEndChanged();
  void ShowStorageDepth();
  void RefreshCharts();

  void TabControl1Change(int Index);
  void DBTypeComboBoxChange(int Index);
  void MemTypeComboBoxChange(int Index);
  void BaseAddrRxSpinEditChange(int Value);
  void BufferAddrRxSpinEditChange(int Value);
  void RecordSizeSpinEditChange(int Value);
  void MaxRecordsSpinEditChange(int Value);
  void OperandSpinEditChange(int Value);
  void DateListBoxClickCheck(QListWidgetItem* Item);
  void AdaptersListViewChange(QListWidgetItem* Item);
  void StartRBClick(TScheduleMode Mode);
  void BasePeriodComboBoxChange(int Index);
  void PeriodSpinEditChange(int Value);
  void PriorityCBChange(int Index);
  void BlockByPeriodCBClick(bool Checked);
  void BlockPeriodCBChange(int Index);
  void BlockTableCBClick(bool Checked);
  void ApplyButtonClick();
  void AutoPlaceButtonClick();
  void OKButtonClick();
  void IntButtonClick();
  void BlockTableButtonClick();
  void ChartDblClick(int Tag);

  std::vector<std::pair<QLabel*, QWidget*>> captions_;
  std::unique_ptr<TBaseRules> rules_;
  // The working copy as the dialog opened it.
  std::unique_ptr<TOkv33042LKEprom> opened_;
  TMemoryCharts charts_;
  bool updating_ = false;
  int64_t usedImageEnd_ = 0;
};
