#pragma once
// The progress and stop window of suite actions. Three uses:
//  - a suite action on its worker thread: the caller sets Thread and
//    ActionObject, starts Timer and shows the window modally; every 300 ms it
//    shows the action's percentage and closes once the worker has ended;
//    "Прервать" (or Esc) closes it at once; closing asks the action to stop;
//  - a stage display shown modeless, its bar moved by its user (no Thread:
//    the timer never closes it; "Прервать" may be disabled);
//  - the progress window of step-by-step controller work (the radio
//    explorer): with Device set, "Прервать" also aborts the device's
//    exchange; the user polls Aborted between steps.
// Aborted is 0 each time the window is shown and -1 after "Прервать".
#include <QDialog>
#include <QPointer>

#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class TActionExecuteThread;
class TCustomDevice;
class ISuiteDeviceObject;

class TProgressForm : public QDialog {
  Q_OBJECT

 public:
  explicit TProgressForm(QWidget* owner = nullptr);
  ~TProgressForm() override;

  // Shown only while a suite call waits for a database another program holds.
  QLabel* BusyLabel = nullptr;
  QProgressBar* ProgressBar = nullptr;  // 0..100 unless a user sets another maximum
  QPushButton* BreakBtn = nullptr;
  QTimer* Timer = nullptr;  // 300 ms, off until a user starts it

  // The worker polled (not owned; its owner clears this after the window closed).
  const TActionExecuteThread* Thread = nullptr;
  // The suite device object whose progress is shown; dropped when the window closes.
  std::shared_ptr<ISuiteDeviceObject> ActionObject;
  int Aborted = 0;
  // Aborted by "Прервать" when set (not owned).
  TCustomDevice* Device = nullptr;
  // What StepIt adds to the bar.
  int Step = 1;

  void StepIt();
  void FormShow();
  void TimerTimer();
  void FormClose();
  void BreakBtnClick();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // Esc presses "Прервать".
  void reject() override;

 private:
  bool closing_ = false;
};

// The program's one suite progress window, made by the start-up (owner: the
// main window) and made again by its users when it is missing.
extern QPointer<TProgressForm> ProgressForm;
TProgressForm& EnsureProgressForm(QWidget* Owner);
