#pragma once
// The clock window's logic: the PC clock beside the controller's, polled
// every tick; setting the controller's clock to the PC time or to a typed
// time; the controller's daily clock correction, read when the window opens,
// written on request and derivable from the drift observed.
//
// Only one exchange with the controller runs at a time. While one runs (its
// wait keeps the window live), a tick reads nothing, and what the user asks
// meanwhile runs after it: the set-to-PC and correction buttons raise
// requests that the next tick carries out after its read; other actions wait
// in a queue until the running exchange is over. Stopping polling and closing
// abort the running exchange.
//
// A tick reads nothing either while the controller may still answer an
// earlier read (a slow link): a new request would only queue up behind it.
// Whenever no time is read, the window says why instead of showing the last
// one as the controller's time now.
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "controller/date_time.h"

class TAppContext;
class TOkv33042LKX;

// Where the controller keeps the daily correction: two bytes of its EPROM.
inline constexpr int kDailyCorrectionAddress = 1469;
// How the refusal of the clock's writes begins.
inline constexpr char kTimeRefused[] = "Таймер не установлен: ";
inline constexpr char kCorrectionRefused[] = "Ошибка при записи суточной коррекции: ";
// The range the window offers, in hundredths of a second a day.
inline constexpr int kMinDailyCorrection = -1500;
inline constexpr int kMaxDailyCorrection = 1500;
// The largest drift taken as a correction (a larger one is refused).
inline constexpr int kMaxDriftCorrection = 1896;

// The controller time as the window's edit holds it: "dd.mm.yyyy hh:nn:ss".
std::string FormatDeviceTime(TDateTime Time);
// The PC time as its label shows it: "dd.mm.yyyy  hh:nn:ss" (two blanks).
std::string FormatPcTime(TDateTime Time);
// Reads the edit's text: day from characters 1-2, month 4-5, year 7-10, hour
// 12-13, minute 15-16, second 18-19. Nothing when a part is not a number,
// the date or the time does not exist, or the year lies outside 1990..2089,
// the years the controller's clock gives back as they were set.
std::optional<TDateTime> ParseEditedTime(const std::string& Text);
// The correction for the drift between the PC moment and the controller time
// read at it: the difference in whole seconds (toward zero) times 100.
// Nothing when its size is above kMaxDriftCorrection.
std::optional<int> DriftCorrection(TDateTime PcMoment, TDateTime DeviceTime);

class TTimerFormCore {
 public:
  explicit TTimerFormCore(TAppContext& Context, std::function<TDateTime()> Now = DateTimeNow);

  // The window's side. ShowDeviceTime puts a time read into the edit (and
  // enables FixButton); DeviceTimeNotRead takes the time off the edit (and
  // disables FixButton) and says why no time is read: a time shown must be
  // the controller's time now, never one read earlier; StateChanged asks it
  // to show Polling() and CorrectionChanged() on its buttons and Correction()
  // in its spin box; CloseWindow ends it.
  std::function<void(TDateTime Time)> ShowDeviceTime;
  std::function<void(const std::string& Why)> DeviceTimeNotRead;
  std::function<void()> StateChanged;
  std::function<void()> CloseWindow;

  // Before the window shows: with a time read (T > 0) the correction is read
  // from the controller, T shown, one tick run and polling started; without
  // one polling is off and the correction not read.
  void Init(TDateTime T);
  // One timer tick.
  void TimerTimer();

  // The handlers of the window's buttons and keys.
  void SetCurrentButtonClick();
  void Button1Click();
  // SetTimerButton and Enter in the edit: the edit's text.
  void SetTimerButtonClick(const std::string& EditText);
  void CancelTimerButtonClick() { StopPolling(); }
  // Esc in the edit.
  void EditEscape();
  void FixButtonClick();
  // SpinEdit1 changed (by the user or from code): the value clamped to the range.
  void SpinEdit1Change(int Value);
  // The close button (and every other way of closing the window).
  void Button5Click();

  void StartPolling();
  void StopPolling();

  bool Polling() const { return polling_; }
  // A correction changed and not yet written (Button1 enabled).
  bool CorrectionChanged() const { return correctionChanged_; }
  int Correction() const { return correction_; }
  // An exchange of this window with the controller runs.
  bool Busy() const { return busy_; }
  bool Closed() const { return closed_; }
  bool SetToPcRequest() const { return setToPc_; }
  bool CorrectionRequest() const { return correctionRequest_; }
  TDateTime DeviceTime() const { return deviceTime_; }
  // Why the controller's time is not read now ("" while it is).
  const std::string& NotReadWhy() const { return notReadWhy_; }
  TDateTime PcMoment() const { return pcMoment_; }
  TDateTime Now() const { return now_(); }

 private:
  void PollDeviceTime();
  void TimeRead(TDateTime Time);
  void TimeNotRead(const std::string& Why);
  void SetDeviceTime(bool UsePcTime, const std::string& EditText);
  void WriteDailyCorrection();
  // Runs an action as this window's one exchange, or queues it while one runs.
  void RunOrQueue(std::function<void()> Action);
  void RunPending();
  void Changed() {
    if (StateChanged) StateChanged();
  }

  TAppContext& context_;
  std::function<TDateTime()> now_;
  bool polling_ = true;
  bool setToPc_ = false;
  bool correctionRequest_ = false;
  bool busy_ = false;
  bool closeRequested_ = false;
  bool closed_ = false;
  int correction_ = 0;
  bool correctionChanged_ = false;
  TDateTime deviceTime_ = 0;
  TDateTime pcMoment_ = 0;
  std::string notReadWhy_;
  std::deque<std::function<void()>> pending_;
};
