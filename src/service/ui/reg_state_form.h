#pragma once
// "Состояние регистратора": what the controller is doing now (command "E0"),
// read once or every second. A periodic refresh is a chain: each refresh
// restarts a one-second single-shot timer whose tick posts the next one, so
// two reads are never in flight. Modeless, made once by RegStateAction.
#include <QList>
#include <QString>
#include <QWidget>

#include <memory>

#include "controller/device.h"
#include "editions/okv33042_lkx.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTimer;
class TAppContext;
class TFormStorage;
class TMainForm;

class TRegStateForm : public QWidget {
  Q_OBJECT

 public:
  explicit TRegStateForm(TAppContext& Context, QWidget* Parent = nullptr);
  ~TRegStateForm() override;

  QLabel* WorkModeL = nullptr;
  QListWidget* DB_CLB = nullptr;
  QListWidget* AdaptersCLB = nullptr;
  QLabel* DB_L = nullptr;
  QListWidget* SenderCLB = nullptr;
  QLabel* SenderStateL = nullptr;
  QLabel* ModemInitStateL = nullptr;
  QPushButton* RefreshButton = nullptr;
  QCheckBox* RefreshPeriodicCB = nullptr;
  // While a read waits for the link (over UDP, for copies of earlier
  // answers to outlive their lifetime): what it waits for and how long at
  // most, and «Прервать», which ends that read.
  QLabel* WaitL = nullptr;
  QPushButton* StopButton = nullptr;
  QTimer* Timer1 = nullptr;

  // The refresh (posted by FormShow, the button, the box and the timer).
  void WMRefresh();
  int Refreshes() const { return refreshes_; }
  int AdapterColumns() const { return columns_; }

 protected:
  void showEvent(QShowEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;

 private:
  void PostRefresh();
  void ClearState();
  void FillAdapterList();
  void FitAdapterColumns();
  void StartTimerIfPeriodic();
  // The state shown stays, marked as the one last read, when a read fails.
  void MarkStale();

  TAppContext& context_;
  std::unique_ptr<TFormStorage> storage_;
  TRegCurrentState state_;
  bool busy_ = false;
  bool named_ = false;  // this showing has named the controller that answers
  int refreshes_ = 0;
  QList<QWidget*> stateGroups_;
  QString lastRead_;  // time of the last state read, "" before any
  TDeviceLink waitLink_;  // on the controller while a read runs: its waits
  int columnWidth_ = 0;
  int columns_ = 1;
};

// "Состояние регистратора" (RegStateAction).
void InstallRegStateCommand(TMainForm& Form, TAppContext& Context);
