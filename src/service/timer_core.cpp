#include "service/timer_core.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/app_context.h"
#include "app/config_write.h"
#include "common/hex_text.h"
#include "controller/failure_text.h"
#include "controller/user_interface.h"
#include "editions/okv33042_lkx.h"

namespace {

constexpr const char* kTitle = "Tunedesk";
constexpr const char* kErrorCaption = "Ошибка";
constexpr int kFirstClockYear = 1990;
// How old a time read may grow on screen while the next read waits for the
// controller's answer to the last one: a few ticks.
constexpr double kShownTimeMaxAgeSeconds = 2.0;
// What the edit takes, with the years the controller's clock gives back as typed.
const std::string kBadTimerText = "Некорректное значение таймера!\rДата и время пишутся как ДД.ММ.ГГГГ ЧЧ:ММ:СС, год от " +
                                  std::to_string(kFirstClockYear) + " до " + std::to_string(kFirstClockYear + 99) + ".";

std::string TwoDigits(int v) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02d", v % 100);
  return buffer;
}

std::string FormatDate(const TDateParts& p) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d.%02d.%04d", p.Day % 100, p.Month % 100, p.Year % 10000);
  return buffer;
}

std::string FormatTime(const TDateParts& p) {
  return TwoDigits(p.Hour) + ":" + TwoDigits(p.Minute) + ":" + TwoDigits(p.Second);
}

// The digits of Text from 1-based position First, Count of them.
std::optional<int> Digits(const std::string& Text, size_t First, size_t Count) {
  if (Text.size() < First - 1 + Count) return std::nullopt;
  int value = 0;
  for (size_t k = First - 1; k < First - 1 + Count; ++k) {
    const char c = Text[k];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

std::string FormatDeviceTime(TDateTime Time) {
  const TDateParts p = DecodeDateTime(Time);
  return FormatDate(p) + " " + FormatTime(p);
}

std::string FormatPcTime(TDateTime Time) {
  const TDateParts p = DecodeDateTime(Time);
  return FormatDate(p) + "  " + FormatTime(p);
}

std::optional<TDateTime> ParseEditedTime(const std::string& Text) {
  const auto day = Digits(Text, 1, 2), month = Digits(Text, 4, 2), year = Digits(Text, 7, 4);
  const auto hour = Digits(Text, 12, 2), minute = Digits(Text, 15, 2), second = Digits(Text, 18, 2);
  if (!day || !month || !year || !hour || !minute || !second) return std::nullopt;
  // The controller keeps two digits of the year and reads those below 90 as
  // 20xx: any other year would come back as another.
  if (*year < kFirstClockYear || *year > kFirstClockYear + 99) return std::nullopt;
  const auto date = TryEncodeDate(*year, *month, *day);
  const auto time = TryEncodeTime(*hour, *minute, *second, 0);
  if (!date || !time) return std::nullopt;
  return *date + *time;
}

std::optional<int> DriftCorrection(TDateTime PcMoment, TDateTime DeviceTime) {
  // Whole milliseconds first: a difference of exactly 18 s must not come out
  // as 17.999... s and lose a second to the truncation.
  const long long ms = std::llround((PcMoment - DeviceTime) * 86400000.0);
  const long long v = ms / 1000 * 100;
  if (std::llabs(v) > kMaxDriftCorrection) return std::nullopt;
  return static_cast<int>(v);
}

TTimerFormCore::TTimerFormCore(TAppContext& Context, std::function<TDateTime()> Now)
    : context_(Context), now_(Now ? std::move(Now) : std::function<TDateTime()>(DateTimeNow)) {}

void TTimerFormCore::Init(TDateTime T) {
  if (T > 0) {
    RunOrQueue([this] {
      if (TOkv33042LKX* device = context_.CurrentDevice()) {
        std::string data;
        device->ReadData(kDailyCorrectionAddress, 2, kMemEprom, data);
        // A failed or short read decodes nothing: the correction stays as it is.
        const auto bytes = hex::ToBytes(data);
        if (device->LastResult().Code == 0 && bytes && bytes->size() == 2)
          SpinEdit1Change(TOkv33042LKEprom::DecodeDailyCorrection(
              {static_cast<uint8_t>((*bytes)[0]), static_cast<uint8_t>((*bytes)[1])}));
      }
    });
    deviceTime_ = T;
    TimeRead(T);
    TimerTimer();
    StartPolling();
  } else {
    StopPolling();
  }
  correctionChanged_ = false;
  Changed();
}

void TTimerFormCore::TimerTimer() {
  // A tick while this window's exchange runs (its wait keeps the window live)
  // reads nothing: never two exchanges at once.
  if (busy_ || closed_) return;
  RunOrQueue([this] { PollDeviceTime(); });
}

void TTimerFormCore::PollDeviceTime() {
  if (!polling_) return;
  TOkv33042LKX* device = context_.CurrentDevice();
  if (device == nullptr) return;
  if (!setToPc_ && !correctionRequest_) {
    if (device->RepliesOwed()) {
      // Its answer to an earlier read is still on its way: another request
      // would only queue up behind it. A time read a moment ago stays; one
      // that has grown old is no longer the controller's time now.
      if (notReadWhy_.empty() && (now_() - pcMoment_) * 86400.0 > kShownTimeMaxAgeSeconds)
        TimeNotRead("Время регистратора не читается: нет ответа на прежний запрос" + LateAnswersText(*device));
    } else {
      const TDateTime t0 = now_();
      const TDateTime time = device->ReadClock();
      const TResultCode result = device->LastResult();
      // How late the answer came after the frame it answers, as the link
      // measured it: a retry answered at once after a lost frame is on time.
      const int afterMs = device->LastAnswerAfterMs();
      if (result.Code == 0 && afterMs > device->TimeOutMs()) {
        // An answer to an earlier frame: the time is as old as it came late.
        TimeNotRead("Время регистратора не прочитано: ответ пришёл через " + SecondsText(afterMs) + " с, а таймаут " +
                    SecondsText(device->TimeOutMs()) + " с");
      } else if (result.Code == 0) {
        pcMoment_ = t0 + (now_() - t0) / 2;
        deviceTime_ = time;
        TimeRead(time);
      } else if (result.Code != 6) {
        // Stopped by the user (polling off, closing) says nothing; only a
        // read that went unanswered may be one answered late.
        TimeNotRead("Время регистратора не прочитано: " + result.Text);
      }
    }
  }
  if (setToPc_) SetDeviceTime(true, {});
  if (correctionRequest_) WriteDailyCorrection();
}

void TTimerFormCore::TimeRead(TDateTime Time) {
  notReadWhy_.clear();
  if (ShowDeviceTime) ShowDeviceTime(Time);
}

void TTimerFormCore::TimeNotRead(const std::string& Why) {
  notReadWhy_ = Why;
  if (DeviceTimeNotRead) DeviceTimeNotRead(Why);
}

void TTimerFormCore::SetDeviceTime(bool UsePcTime, const std::string& EditText) {
  TOkv33042LKX* device = context_.CurrentDevice();
  std::optional<TDateTime> typed;
  if (!UsePcTime) typed = ParseEditedTime(EditText);
  if (UsePcTime || typed) {
    if (typed) deviceTime_ = *typed;
    if (device != nullptr) {
      bool passed = false;
      {
        TProgressScope progress(context_.Progress, device, "", 0, 2, 0);
        TControllerIdentity controller;
        passed = PassControllerGate(context_, *device, [&] { progress.Hide(); }, kTimeRefused, controller,
                                    TGateOwner::OwnOrNone);
        if (passed) device->SetClock(UsePcTime ? now_() : *typed);
      }
      if (!passed) {
        // Refused, and said: the clock is as it was.
      } else if (device->LastResult().Code != 0)
        ShowLedError(*device, kTimeRefused, kErrorCaption, "", mb::Ok | mb::IconError, {0, 6});
      else if (!setToPc_)
        StartPolling();
    }
    setToPc_ = false;
  } else {
    UserInterface().MessageBox(kBadTimerText, kErrorCaption, mb::Ok | mb::IconError);
  }
  Changed();
}

void TTimerFormCore::WriteDailyCorrection() {
  correctionRequest_ = false;
  TOkv33042LKX* device = context_.CurrentDevice();
  if (device == nullptr) return;
  const int v = correction_;
  const auto bytes = TOkv33042LKEprom::EncodeDailyCorrection(v);
  // The bytes lie in the configuration area of this edition.
  if (!PassControllerGate(context_, kCorrectionRefused, TGateOwner::OwnOrNone)) {
    Changed();
    return;
  }
  device->WriteData(kDailyCorrectionAddress, hex::Byte(bytes[0]) + hex::Byte(bytes[1]), 2, kMemEprom);
  const TResultCode result = device->LastResult();
  // The image takes the same two bytes, once the controller holds them.
  if (result.Code == 0)
    if (TOkv33042LKXEprom* image = device->Eprom()) image->DailyCorrectionBytes = bytes;
  if (result.Code != 0) {
    UserInterface().MessageBox(kCorrectionRefused + result.Text + "(" +
                                   std::to_string(result.Code) + ")",
                               kTitle, mb::Ok | mb::IconError);
  } else {
    UserInterface().MessageBox("Суточная коррекция установлена", kTitle, mb::Ok);
    correctionChanged_ = false;
  }
  Changed();
}

void TTimerFormCore::SetCurrentButtonClick() {
  if (polling_) {
    setToPc_ = true;
    return;
  }
  RunOrQueue([this] { SetDeviceTime(true, {}); });
}

void TTimerFormCore::Button1Click() {
  if (polling_) {
    correctionRequest_ = true;
    return;
  }
  RunOrQueue([this] { WriteDailyCorrection(); });
}

void TTimerFormCore::SetTimerButtonClick(const std::string& EditText) {
  RunOrQueue([this, EditText] { SetDeviceTime(false, EditText); });
}

void TTimerFormCore::EditEscape() {
  if (!polling_) StartPolling();
}

void TTimerFormCore::FixButtonClick() {
  const auto v = DriftCorrection(pcMoment_, deviceTime_);
  if (!v) {
    UserInterface().MessageBox("Расхождение слишком велико", kTitle, mb::Ok);
    return;
  }
  SpinEdit1Change(*v);
}

void TTimerFormCore::SpinEdit1Change(int Value) {
  const int v = std::clamp(Value, kMinDailyCorrection, kMaxDailyCorrection);
  if (v != correction_) {
    correction_ = v;
    correctionChanged_ = true;
  }
  Changed();
}

void TTimerFormCore::Button5Click() {
  if (closed_ || closeRequested_) return;
  bool write = false;
  if (correctionChanged_)
    // A Return struck by habit must not change the controller: Cancel is the default.
    write = UserInterface().MessageBox("Установить суточную коррекцию таймера ?", "Подтверждение",
                                       mb::OkCancel | mb::IconQuestion | mb::DefButton2) == mb::IdOk;
  closeRequested_ = true;
  if (write) {
    // During a read the correction goes out once the read has ended (the
    // abort below ends it at once); otherwise now, also while polling is on.
    if (busy_)
      pending_.push_back([this] { WriteDailyCorrection(); });
    else
      RunOrQueue([this] { WriteDailyCorrection(); });
  }
  StopPolling();
  RunPending();
}

void TTimerFormCore::StartPolling() {
  polling_ = true;
  Changed();
}

void TTimerFormCore::StopPolling() {
  polling_ = false;
  if (TOkv33042LKX* device = context_.CurrentDevice()) {
    // Only a running exchange is ended: an abort between exchanges would
    // only leave its result behind.
    if (busy_) device->Abort();
  }
  Changed();
}

void TTimerFormCore::RunOrQueue(std::function<void()> Action) {
  if (closed_) return;
  if (busy_) {
    pending_.push_back(std::move(Action));
    return;
  }
  busy_ = true;
  Action();
  busy_ = false;
  RunPending();
}

void TTimerFormCore::RunPending() {
  if (busy_ || closed_) return;
  while (!pending_.empty() && !busy_) {
    std::function<void()> next = std::move(pending_.front());
    pending_.pop_front();
    busy_ = true;
    next();
    busy_ = false;
  }
  if (closeRequested_ && !busy_ && !closed_) {
    closed_ = true;
    polling_ = false;
    if (CloseWindow) CloseWindow();
  }
}
