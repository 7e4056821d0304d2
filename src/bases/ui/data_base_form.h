#pragma once
// "База данных регистратора": the records of the connected controller's
// bases, one base per tab; the record's header, one adapter's values, the
// event states of an alarm base or the text of a journal event; stepping,
// going to a record and the record-by-record test. "Переход к записи" asks
// for a record number.
#include <QDialog>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bases/base_viewer.h"

class QAction;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QSplitter;
class QTabBar;
class QTableWidget;
class TAppContext;
class TFormStorage;
class TOkv33042LKX;
class TOkv33042LKXEprom;

class TRecordNumberForm : public QDialog {
  Q_OBJECT

 public:
  explicit TRecordNumberForm(QWidget* Parent = nullptr);
  // From 1 to Count (1 when Count is 0 or less, the value then 1).
  void Setup(int Count, int Value);
  // "Текущая": the controller's current number, or false on an error.
  std::function<bool(int& Number)> ReadCurrent;

  QSpinBox* RecordSpinEdit = nullptr;
  QPushButton* OKButton = nullptr;
  QPushButton* CancelButton = nullptr;
  QPushButton* CurrentButton = nullptr;
};

class TDataBaseForm : public QDialog {
  Q_OBJECT

 public:
  TDataBaseForm(TAppContext& Context, QWidget* Parent = nullptr);
  ~TDataBaseForm() override;

  // Adapter N (or -1): shows the first periodic, archive or on-change base
  // holding it with its record, else the image's current base. True when the
  // controller's last result is 0.
  bool Init(int Adapter);

  // The record reads (tests put a scripted reader here; by default the
  // context's controller).
  void SetReader(std::unique_ptr<TBaseRecordReader> Reader);

  // The handlers, public for the tests.
  void BaseNumTabControlChange();
  // After a read that ended with Result: a Stop (6) is said on the page,
  // with how to read the base again.
  void SayReadCut(int Result);
  void AdListBoxClick();
  void RecNoClick(int Delta);
  void BitBtn4Click();
  void TestBitBtnClick();
  void ViewTypeRGClick();
  void ClearCurNumCashItemClick();

  const TViewerRecord& Viewer() const { return state_; }
  bool LinkFailure(int Item) const;
  int SelectedAdapter() const;

  QTabBar* BaseNumTabControl = nullptr;
  QListWidget* AdListBox = nullptr;
  QMenu* AdaptersPopupMenu = nullptr;
  QAction* ClearCurNumCashItem = nullptr;
  QSplitter* Splitter = nullptr;
  QFrame* AdGridPanel = nullptr;
  QLabel* AdGridCaption = nullptr;
  QTableWidget* ParamGrid = nullptr;
  QLabel* RecordLabel = nullptr;
  QLabel* AllRecordsLabel = nullptr;
  QLabel* JournalRecLabel = nullptr;
  QGroupBox* ViewTypeRG = nullptr;
  std::array<QRadioButton*, 3> ViewTypeButtons{};
  QPushButton* BitBtn1 = nullptr;     // "Назад"
  QPushButton* BitBtn2 = nullptr;     // "Вперед"
  QPushButton* BitBtn4 = nullptr;     // "Запись №"
  QPushButton* TestBitBtn = nullptr;  // "Тестировать"
  QPushButton* CloseButton = nullptr;
  QCheckBox* ReverseCB = nullptr;
  QCheckBox* TestLinksCB = nullptr;
  QAction* ForwardAction = nullptr;
  QAction* BackwardAction = nullptr;
  QAction* FFAction = nullptr;
  QAction* BBAction = nullptr;
  QAction* NAction = nullptr;
  QAction* TestAction = nullptr;
  TRecordNumberForm* RecordNumberForm = nullptr;

 protected:
  void done(int Result) override;
  void resizeEvent(QResizeEvent* Event) override;

 private:
  TBaseRecordReader* Reader();
  TOkv33042LKX* Device() const;
  TOkv33042LKXEprom* Image() const;
  int BaseType() const;
  bool IsArchive() const { return BaseType() == 4; }
  void SetNavigation(bool On);
  void ClearTexts();
  void ShowAdapterPanel(bool On);
  void FillParamGrid();
  void FillEventGrid();
  void SizeColumns();
  int ReadCurrentNumber(int& Number);
  int ReadRecord(bool WithProgress);
  void ShowRecord();
  void ShowPeriodicRecord();
  void ShowAlarmRecord();
  void ShowJournalRecord();
  void ShowArchiveRecord();
  void ShowAdapterValues();
  void ShowRawView();
  void RefreshTotals();
  void SetCaption();
  void PaintLinkFlags();
  void RestoreStorage();
  void SaveStorage();

  TAppContext& context_;
  std::unique_ptr<TBaseRecordReader> reader_;
  bool ownReader_ = true;
  TViewerRecord state_;
  TRememberedNumbers remembered_;
  std::array<int, 8> positions_{};
  std::vector<bool> linkFlags_;
  bool linkFailureSeen_ = false;
  std::vector<int> adapters_;    // adapter number of each list item
  std::vector<int> eventCodes_;  // event code of each grid row of an alarm base
  bool filling_ = false;
  // The shown base's read was stopped: its tab reads it again.
  bool readCut_ = false;
  std::unique_ptr<TFormStorage> storage_;
};
