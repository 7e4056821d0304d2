#pragma once
// The progress window of long controller operations.
//
// It shows a caption, the current action's text and a bar, or a blinking
// waiting notice, and a Stop button that aborts the running transaction.
// While it shows, every other window of the program is disabled, so the user
// can only watch or stop. It follows the controller through a device link
// (action announcements, replies) and the port through a port link (bytes sent).
//
// Link events that come from another thread than the window's reach it only
// through queued signals; in the window's own thread they are handled at once.
#include <QDialog>
#include <QPointer>
#include <QProgressBar>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "controller/device.h"
#include "link/port.h"

class QCloseEvent;
class QFrame;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTimer;

// A bar with the position rules of the classic progress control: the position
// stays within 0..Max (a larger one stops at Max), and a bar whose maximum is 0
// is simply empty.
class TOkvProgressBar : public QProgressBar {
 public:
  explicit TOkvProgressBar(QWidget* parent = nullptr);
  int Position() const { return position_; }
  void SetPosition(int value);
  int Max() const { return max_; }
  void SetMax(int value);

 private:
  void Apply();
  int position_ = 0;
  int max_ = 0;
};

class TOkvProgressForm : public QDialog {
  Q_OBJECT

 public:
  // Owner: the window it shows above (the main window); it is not the
  // window's parent, which would disable it with the others.
  explicit TOkvProgressForm(QWidget* owner = nullptr);
  ~TOkvProgressForm() override;

  // Shows the window modeless with the caption and page (0 progress, 1 wait),
  // an empty status line and an empty bar of `Max`, and disables every other
  // window. An operation that steps the bar itself (`CountMode` 2 with a
  // `Max`) keeps it through its commands' announcements; for any other every
  // announcement restarts the bar. A second call before HideProgress adds the
  // windows it disables to those already held, so one HideProgress enables
  // them all.
  void ShowProgress(const QString& Caption, uint8_t PageIndex, uint16_t Max, uint8_t CountMode);
  // Enables the windows that ShowProgress disabled and hides the window.
  void HideProgress();
  // Follows the device and its port (nullptr: none).
  void SetDevice(TDevice* Device);
  // ByteCount := 0, then SetDevice.
  void Prepare(TDevice* Device);
  void StepBy(int N);
  void SetStatusText(const QString& Text);

  void StopButtonClick();
  void RepeatButtonClick() {}
  void Notebook1PageChanged(int Index);
  void Timer1Timer();
  // Link handlers, in the window's thread.
  void OnSendData(const std::string& AData);
  void OnReceiveData(const std::string&) {}
  void DeviceLinkAction(TCustomDevice* ADevice, uint8_t AActionCode, const std::string& AActionStr,
                        int AActionSize, uint8_t AActionType);
  void DeviceLinkReceivePacket(TCustomDevice* ADevice, const std::string& APacket, const std::string& AData);
  // A request waits for a sender id: what for and how long at most is shown
  // below the bar while it waits («Прервать» stops it as any wait).
  void DeviceLinkIdWait(bool Waiting, const std::string& Text);
  // Shown once the wait has lasted WaitShowTimer's interval.
  QTimer* WaitShowTimer = nullptr;

  QStackedWidget* Notebook1 = nullptr;
  QLabel* StatusLabel = nullptr;
  QLabel* WaitLabel = nullptr;
  TOkvProgressBar* ProgressBar = nullptr;
  QLabel* Label1 = nullptr;
  QFrame* Panel1 = nullptr;
  QPushButton* StopButton = nullptr;
  QPushButton* RepeatButton = nullptr;
  QTimer* Timer1 = nullptr;
  TPortLink PortLink;
  TDeviceLink DeviceLink;

  // 0: the bar counts bytes sent; 1: reply bytes received; else it is not advanced.
  uint8_t CountMode = 0;
  int ByteCount = 0;
  // Every action announcement restarts the bar: set for each operation by ShowProgress.
  bool ResetOnAction = false;

 signals:
  // HideProgress has hidden the window: the operation is over.
  void ProgressHidden();
  // Hand-over of link events raised outside the window's thread.
  void SendDataQueued(QByteArray AData);
  void ActionQueued(int AActionCode, QByteArray AActionStr, int AActionSize, int AActionType);
  void ReceivePacketQueued(QByteArray APacket, QByteArray AData);
  void IdWaitQueued(bool Waiting, QByteArray Text);

 protected:
  // The close box is "Прервать": the window stays until HideProgress hides
  // it. Nor is it kept minimised, which would hide the Stop button.
  void closeEvent(QCloseEvent* event) override;
  // Escape presses the Stop button.
  void reject() override;
  // An activation that arrives once the window has hidden again goes back.
  bool event(QEvent* event) override;
  // Keys the window system still hands to the hidden window go on to the
  // window they belong to.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormCreate();
  void ShowIdWait();
  QString waitText_;  // what the wait for an id says; empty: none
  // The room the wait's line took since the window showed (0: none): paced
  // waits come and go every few seconds, and the window keeps that room
  // until it hides rather than grow and shrink with each.
  int waitRoom_ = 0;
  bool InWindowThread() const;
  void EnableDisabledWindows();
  // The window active before ShowProgress (else the owner), when it is shown.
  QWidget* WindowBack() const;
  // That window becomes the active one again, for Qt and for the window system.
  void ReturnActivation();

  // A window disabled by ShowProgress, and the widget that had its focus:
  // disabling a window takes the focus from its widgets, and its keys (Down
  // in a list) would reach none of them after HideProgress.
  struct TDisabledWindow {
    QPointer<QWidget> Window;
    QPointer<QWidget> Focus;
  };
  std::optional<std::vector<TDisabledWindow>> DisabledWindows;
  QPointer<QWidget> owner_;
  bool placed_ = false;
  bool filtersWindow_ = false;
};

// The program's one progress window (nullptr until the start-up creates it).
extern TOkvProgressForm* OkvProgressForm;
