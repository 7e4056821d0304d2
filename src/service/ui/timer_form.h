#pragma once
// "Таймер": the PC clock beside the controller's, polled every 500 ms; the
// controller's clock set to the PC time or to a typed one; the daily
// correction written or taken from the drift. The logic is TTimerFormCore.
#include <QDialog>

#include <functional>

#include "service/timer_core.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTimer;
class TAppContext;

class TTimerForm : public QDialog {
  Q_OBJECT

 public:
  explicit TTimerForm(TAppContext& Context, QWidget* Parent = nullptr,
                      std::function<TDateTime()> Now = DateTimeNow);
  ~TTimerForm() override;

  // The time read by the caller (0 or less: none); before exec().
  void Init(TDateTime T);

  TTimerFormCore& Core() { return core_; }
  QLabel* DateTimeLabel = nullptr;
  QPushButton* SetCurrentButton = nullptr;
  QLineEdit* OkvDateTimeEdit = nullptr;
  QPushButton* SetTimerButton = nullptr;
  QPushButton* CancelTimerButton = nullptr;
  // Why the controller's time is not read, while it is not (hidden otherwise).
  QLabel* NotReadLabel = nullptr;
  QSpinBox* SpinEdit1 = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* FixButton = nullptr;
  QPushButton* OKButton = nullptr;
  QTimer* Timer = nullptr;

  void TimerTimer();
  void reject() override;

 protected:
  void showEvent(QShowEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void ShowDeviceTime(TDateTime Time);
  void DeviceTimeNotRead(const std::string& Why);
  void ShowState();
  // The time as typed, its unfilled places read as "0".
  std::string TypedTime() const;

  TTimerFormCore core_;
  bool updating_ = false;
  // The height before the reason no time is read came under the edit.
  int heightWithoutReason_ = 0;
};
