// The service tools against the simulated LKX controller on a
// pseudo-terminal: the clock window's polls, requests and close, the daily
// correction through a configuration read and write, the yearly transition
// table, echo and transparent modes, and the GSM modem test with Hayes
// modems on the controller's two ports.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/config_sim_bench.h"
#include "app/service_commands.h"
#include "controller/device.h"
#include "link/hayes_peer.h"
#include "link/wait_pump.h"
#include "service/modem_test.h"
#include "service/pass_through_modes.h"
#include "service/reg_state.h"
#include "service/timer_core.h"
#include "service/transitions.h"
#include "sim/sim_binary_framing.h"
#include "controller/moment.h"

namespace {

using configtest::TConfigBench;

// The clock window's refusal of a typed time names the form and the years it takes.
const std::string kBadTimerText =
    "Некорректное значение таймера!\rДата и время пишутся как ДД.ММ.ГГГГ ЧЧ:ММ:СС, год от 1990 до 2089.";

// Runs Action once from inside the next transaction's wait, as a click that
// the waiting window takes while an exchange runs.
class TClickDuringWait {
 public:
  explicit TClickDuringWait(std::function<void()> Action) : action_(std::move(Action)) {
    SetTransactionPumpHook([this] {
      if (!action_) return;
      auto action = std::move(action_);
      action_ = nullptr;
      action();
    });
  }
  ~TClickDuringWait() { SetTransactionPumpHook({}); }

 private:
  std::function<void()> action_;
};

struct TClockBench : TConfigBench {
  TClockBench() {
    // The correction the controller holds: -500.
    sim.WriteMemory(sim::TSimMemory::Config, kDailyCorrectionAddress, std::string("\xEB\xEF", 2));
    core.ShowDeviceTime = [this](TDateTime t) { shown.push_back(t); };
    core.CloseWindow = [this] { ++closes; };
  }
  // The request codes from the simulator, in order.
  std::string Codes() const {
    std::string codes;
    for (uint8_t c : RequestCodes()) codes += hex::Byte(c) + " ";
    return codes;
  }
  std::string CorrectionBytes() const {
    return hex::FromBytes(sim.ReadMemory(sim::TSimMemory::Config, kDailyCorrectionAddress, 2));
  }
  void SlowReplies(int ms) {
    sim::TSimFaults faults;
    faults.LateReplyMs = ms;
    sim.SetFaults(faults);
  }
  TDateTime now = Moment(2024, 6, 15, 12, 30, 18);
  bool pcClockRuns = false;  // the PC clock as it goes, or `now`
  TTimerFormCore core{context, [this] { return pcClockRuns ? DateTimeNow() : now; }};
  std::vector<TDateTime> shown;
  int closes = 0;
};

TEST(ClockWindow, InitReadsTheCorrectionShowsTheTimeAndPolls) {
  TClockBench b;
  b.core.Init(Moment(2024, 6, 15, 12, 0));
  EXPECT_EQ(b.core.Correction(), -500);
  EXPECT_FALSE(b.core.CorrectionChanged()) << "Button1 stays off";
  EXPECT_TRUE(b.core.Polling());
  ASSERT_EQ(b.shown.size(), 2u) << "T, then the tick's read";
  EXPECT_EQ(b.shown[1], Moment(2024, 6, 15, 12, 30, 0)) << "the simulator's clock";
  // The PC moment of that read is 18 s ahead: the drift is the 1800 clamped.
  b.core.FixButtonClick();
  EXPECT_EQ(b.core.Correction(), 1500);
  EXPECT_TRUE(b.core.CorrectionChanged());
  b.now += kOneSecond;
  b.core.TimerTimer();
  b.core.FixButtonClick();
  EXPECT_EQ(b.Texts().back(), "Расхождение слишком велико");

  // A failed read of the correction decodes nothing; no time: no polling.
  TClockBench failed;
  failed.sim.WriteMemory(sim::TSimMemory::Config, kDailyCorrectionAddress, std::string("\x01\x01", 2));
  {
    std::lock_guard lock(failed.controller.LKX->LK->Mutex);
    failed.controller.LKX->LK->ReadLengthDelta = -1;
  }
  failed.core.Init(Moment(2024, 6, 15, 12, 0));
  EXPECT_EQ(failed.core.Correction(), 0);
  TClockBench none;
  none.core.Init(0);
  EXPECT_FALSE(none.core.Polling());
  EXPECT_EQ(none.core.Correction(), 0);
  EXPECT_TRUE(none.RequestCodes().empty()) << none.Codes();
}

TEST(ClockWindow, NeverTwoReadsAtOnceAndClicksDuringAReadGoOutAfterIt) {
  TClockBench b;
  b.core.Init(Moment(2024, 6, 15, 12, 0));
  b.core.SpinEdit1Change(500);
  b.sim.ClearRequests();
  b.SlowReplies(300);
  {
    // During the slow read: the timer fires again and the correction and
    // set-to-PC buttons are clicked.
    TClickDuringWait click([&b] {
      EXPECT_TRUE(b.core.Busy());
      b.core.TimerTimer();
      b.core.Button1Click();
      b.core.SetCurrentButtonClick();
    });
    b.core.TimerTimer();
  }
  // One read, then the clock set, then the correction: one after another.
  // Each write after the gate's version and number.
  EXPECT_EQ(b.Codes(), "01 0A 09 02 0A 09 08 ");
  EXPECT_EQ(b.CorrectionBytes(), "1511");
  EXPECT_EQ(b.device.Eprom()->DailyCorrectionBytes, (std::array<uint8_t, 2>{0x15, 0x11})) << "the image too";
  EXPECT_FALSE(b.core.CorrectionChanged());
  EXPECT_FALSE(b.core.SetToPcRequest());
  EXPECT_TRUE(b.core.Polling());
  EXPECT_EQ(b.Texts().back(), "Суточная коррекция установлена");
}

TEST(ClockWindow, ATypedTimeIsCheckedBeforeAnythingIsSent) {
  TClockBench b;
  b.core.Init(Moment(2024, 6, 15, 12, 0));
  b.core.CancelTimerButtonClick();
  EXPECT_FALSE(b.core.Polling());
  b.sim.ClearRequests();
  b.core.SetTimerButtonClick("31.02.2024 10:00:00");
  EXPECT_TRUE(b.RequestCodes().empty()) << b.Codes();
  ASSERT_FALSE(b.ui.Shown.empty());
  EXPECT_EQ(b.ui.Shown.back().Text, kBadTimerText);
  EXPECT_EQ(b.ui.Shown.back().Caption, "Ошибка");

  b.core.SetTimerButtonClick("01.03.2024 10:00:00");
  EXPECT_EQ(b.Codes(), "0A 09 02 ");
  EXPECT_TRUE(b.core.Polling()) << "a typed time set starts polling again";
  b.core.TimerTimer();
  EXPECT_EQ(b.shown.back(), Moment(2024, 3, 1, 10, 0, 0));
}

// The controller keeps two digits of the year: a year it would give back as
// another is refused before anything goes out, and the edges come back whole.
TEST(ClockWindow, OnlyYearsTheClockGivesBackAreSent) {
  for (const char* refused : {"01.01.1985 10:00:00", "31.12.1989 23:59:59", "01.01.2090 00:00:00",
                              "01.01.2150 10:00:00"}) {
    TClockBench b;
    b.core.Init(Moment(2024, 6, 15, 12, 0));
    b.core.CancelTimerButtonClick();
    b.sim.ClearRequests();
    b.core.SetTimerButtonClick(refused);
    EXPECT_TRUE(b.RequestCodes().empty()) << refused << ": " << b.Codes();
    ASSERT_FALSE(b.ui.Shown.empty()) << refused;
    EXPECT_EQ(b.ui.Shown.back().Text, kBadTimerText) << refused;
  }
  for (const auto& [typed, year] : {std::pair{"01.01.1990 00:00:00", 1990}, std::pair{"31.12.2089 23:00:00", 2089}}) {
    TClockBench b;
    b.core.Init(Moment(2024, 6, 15, 12, 0));
    b.core.CancelTimerButtonClick();
    b.sim.ClearRequests();
    b.core.SetTimerButtonClick(typed);
    EXPECT_EQ(b.Codes(), "0A 09 02 ") << typed;
    b.core.TimerTimer();
    EXPECT_EQ(DecodeDateTime(b.shown.back()).Year, year) << typed;
  }
}

TEST(ClockWindow, ClosingAsksForAChangedCorrection) {
  for (const int answer : {mb::IdOk, mb::IdCancel}) {
    TClockBench b;
    b.core.Init(Moment(2024, 6, 15, 12, 0));
    b.core.SpinEdit1Change(-500 + 1);
    b.ui.Answer = answer;
    b.core.Button5Click();
    EXPECT_EQ(b.closes, 1);
    EXPECT_EQ(b.CorrectionBytes(), answer == mb::IdOk ? "EBF0" : "EBEF");
    ASSERT_FALSE(b.ui.Shown.empty());
    EXPECT_EQ(b.ui.Shown.front().Text, "Установить суточную коррекцию таймера ?");
    // Return answers Cancel: a write to the controller is never the default.
    EXPECT_EQ(b.ui.Shown.front().Flags & mb::DefButton2, mb::DefButton2);
  }
}

TEST(ClockWindow, ClosingDuringASlowReadAbortsItAndWritesAfterIt) {
  TClockBench b;
  b.core.Init(Moment(2024, 6, 15, 12, 0));
  b.core.SpinEdit1Change(500);
  b.sim.ClearRequests();
  // Only the read is slow: its answer would come after 20 s.
  sim::TSimFaults faults;
  faults.LateReplyMs = 20000;
  faults.LateReplyCount = 1;
  b.sim.SetFaults(faults);
  b.device.SetTimeOutMs(30000);
  {
    bool clicked = false;
    SetTransactionPumpHook([&] {
      if (clicked || b.sim.Requests().empty()) return;  // once the read is out
      clicked = true;
      b.core.Button5Click();
      EXPECT_EQ(b.closes, 0) << "not while the read runs";
    });
    b.core.TimerTimer();
    SetTransactionPumpHook({});
  }
  EXPECT_EQ(b.closes, 1);
  EXPECT_FALSE(b.core.Polling());
  // The read was aborted; the correction went out after it.
  EXPECT_EQ(b.Codes(), "01 0A 09 08 ");
  EXPECT_EQ(b.CorrectionBytes(), "1511");
}

// A controller behind a slow link takes three time-outs for each request and
// handles one at a time, so every read of its clock times out. The window
// never leaves the time read before as the controller's time now: it says why
// no time is read, and how late the controller answers. No tick sends a read
// while the controller still owes the answer to an earlier one, so reads
// never queue up at it, however fast the ticks come.
TEST(ClockWindow, ASlowControllerIsSaidNotReadAndNeverGetsAQueueOfReads) {
  for (const bool binary : {false, true}) {
    SCOPED_TRACE(binary ? "binary" : "ASCII");
    TClockBench b;
    if (binary) {
      b.sim.SetFraming(std::make_unique<sim::TSimBinaryFraming>());
      b.device.SetBinaryProtocol(true);
    }
    b.core.Init(Moment(2024, 6, 15, 12, 0));
    ASSERT_EQ(b.shown.size(), 2u);
    EXPECT_EQ(b.core.NotReadWhy(), "");
    std::vector<size_t> queued;  // answers still queued at the controller when a read came
    const auto clock = b.sim.Handler(0x01);
    b.sim.RegisterCommand(0x01, [&queued, clock](sim::TOkvSimulator& s, const sim::TSimRequest& r) {
      queued.push_back(s.QueuedReplies());
      return clock(s, r);
    });
    constexpr int kTimeOutMs = 200;
    b.device.SetTimeOutMs(kTimeOutMs);
    b.device.Transactions = 1;
    sim::TSimFaults slow;
    slow.BusyReplyMs = 3 * kTimeOutMs;
    b.sim.SetFaults(slow);
    for (int round = 0; round < 3; ++round) {
      for (int tick = 0; tick < 5; ++tick) b.core.TimerTimer();
      // A read failed, or the ticks found the last one's answer still to come.
      EXPECT_NE(b.core.NotReadWhy().find("Время регистратора не"), std::string::npos) << b.core.NotReadWhy();
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (b.device.RepliesOwed() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    b.core.TimerTimer();
    EXPECT_EQ(b.core.NotReadWhy().rfind(
                  "Время регистратора не прочитано: нет ответа от устройства; ответ приходит через ", 0),
              0u)
        << b.core.NotReadWhy();
    EXPECT_EQ(b.shown.size(), 2u) << "no time shown since";
    ASSERT_GE(queued.size(), 4u);
    for (size_t k = 0; k < queued.size(); ++k) EXPECT_EQ(queued[k], 0u) << "read " << k;
    // A closed port is no late answer: the reason says the port alone.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (b.device.RepliesOwed() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    b.port.SetActive(false);
    b.core.TimerTimer();
    EXPECT_EQ(b.core.NotReadWhy().find("ответ приходит"), std::string::npos) << b.core.NotReadWhy();
  }
}

// With three tries, a binary read takes the late answer to its first attempt
// while its second waits: a time as old as the read took, which is not shown
// as the controller's time now either.
TEST(ClockWindow, ATimeAnsweredOnlyDuringALaterAttemptIsNotShown) {
  TClockBench b;
  b.sim.SetFraming(std::make_unique<sim::TSimBinaryFraming>());
  b.device.SetBinaryProtocol(true);
  b.core.Init(Moment(2024, 6, 15, 12, 0));
  ASSERT_EQ(b.shown.size(), 2u);
  b.pcClockRuns = true;
  b.device.SetTimeOutMs(200);
  b.device.Transactions = 3;
  sim::TSimFaults slow;
  slow.BusyReplyMs = 300;
  b.sim.SetFaults(slow);
  b.core.TimerTimer();
  EXPECT_EQ(b.device.LastResult().Code, 0);
  EXPECT_EQ(b.core.NotReadWhy().rfind("Время регистратора не прочитано: ответ пришёл через ", 0), 0u)
      << b.core.NotReadWhy();
  EXPECT_EQ(b.shown.size(), 2u);
}

TEST(ClockWindow, TheCorrectionSurvivesAConfigurationReadAndWrite) {
  TClockBench b;
  TOkv33042LKX source;
  configtest::FillCleanImage(*source.Eprom());
  source.Eprom()->SetDailyCorrection(500);
  b.Install(source);
  b.core.Init(Moment(2024, 6, 15, 12, 0));
  EXPECT_EQ(b.core.Correction(), 500);
  b.core.CancelTimerButtonClick();
  b.core.SpinEdit1Change(-500);
  b.core.Button1Click();
  EXPECT_EQ(b.CorrectionBytes(), "EBEF");

  b.device.ReadConfiguration();
  ASSERT_EQ(b.device.LastResult().Code, 0) << b.device.LastResult().Text;
  EXPECT_EQ(b.device.Eprom()->DailyCorrection(), -500);
  b.device.WriteConfiguration();
  ASSERT_EQ(b.device.LastResult().Code, 0) << b.device.LastResult().Text;
  EXPECT_EQ(b.CorrectionBytes(), "EBEF");
}

TEST(Transitions, YearlyTableReadOfUnsetMomentsGivesNone) {
  TConfigBench b;
  b.device.Eprom()->SerialNumber = configtest::kSerial;  // the controller's own configuration
  const int address = b.device.Eprom()->EarlyTransitionsAddress();
  b.sim.WriteMemory(sim::TSimMemory::Config, address, std::string("\x13\x01\x00\x10\x25\x03", 6));
  ASSERT_TRUE(ReadEarlyTransitionTable(b.context));
  EXPECT_EQ(b.device.Eprom()->SummerTime, 0);
  EXPECT_EQ(b.device.Eprom()->WinterTime, Moment(2000, 10, 25, 3));
  b.device.Eprom()->SummerTime = Moment(2000, 3, 31, 2);
  ASSERT_TRUE(WriteEarlyTransitionTable(b.context));
  EXPECT_EQ(hex::FromBytes(b.sim.ReadMemory(sim::TSimMemory::Config, address, 6)), "033102102503");
  EXPECT_TRUE(b.progress.Paired());

  b.sim.SetFaults([] {
    sim::TSimFaults f;
    f.Status = 2;
    return f;
  }());
  EXPECT_FALSE(ReadEarlyTransitionTable(b.context));
  ASSERT_FALSE(b.ui.Shown.empty());
  EXPECT_EQ(b.ui.Shown.back().Caption, "Ошибка");
  // Led by what was not done.
  EXPECT_EQ(b.ui.Shown.back().Text, "Ранние даты переходов не прочитаны: некорректные параметры команды");
}

TEST(Transitions, ThisYearsRecordWithABadChecksumWarnsAndStillOpens) {
  TConfigBench b;
  b.sim.WriteMemory(sim::TSimMemory::Ram, 2959, std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A", 10));
  bool opened = false;
  TServiceWindows windows;
  windows.EditYearTransitions = [&opened](bool&, bool&, TDateTime&, TDateTime&, const std::string&) {
    opened = true;
    return false;
  };
  SummerWinterAction(b.context, windows);
  EXPECT_TRUE(opened);
  ASSERT_FALSE(b.ui.Shown.empty());
  EXPECT_EQ(b.ui.Shown.front().Text, "Ошибка контрольной суммы блока настройки переходов времени на текущий год");
}

TEST(PassThroughModes, EchoAndTransparentCommandsAsTheDialogsChoose) {
  TConfigBench b;
  SwitchEchoModeOn(b.context, TEchoChoice{});
  EXPECT_TRUE(b.ui.Shown.empty()) << "success shows nothing";
  {
    std::lock_guard lock(b.controller.Service->Mutex);
    ASSERT_FALSE(b.controller.Service->Received.empty());
    EXPECT_EQ(hex::FromBytes(b.controller.Service->Received.back().second), "0001E02E");
  }
  EXPECT_EQ(EnterTransparentMode(b.context, TTransparentChoice{}), 0);
  {
    std::lock_guard lock(b.controller.Service->Mutex);
    EXPECT_EQ(b.controller.Service->Received.back().first, 0x1F);
    EXPECT_EQ(hex::FromBytes(b.controller.Service->Received.back().second), "06850A");
  }
  TTransparentChoice other;
  other.Channel = 3;  // "2"
  other.Coprocessor = 2;
  other.Baud = 0;
  other.Format = 2;
  other.Interface = 1;
  {
    std::lock_guard lock(b.controller.Service->Mutex);
    b.controller.Service->TransparentStatus = 2;  // the controller's 2 is result 102
  }
  EXPECT_EQ(EnterTransparentMode(b.context, other), 102);
  {
    std::lock_guard lock(b.controller.Service->Mutex);
    EXPECT_EQ(hex::FromBytes(b.controller.Service->Received.back().second), "81600A");
  }
  EXPECT_EQ(b.ui.Shown.size(), 1u) << "the refusal is shown";
  EXPECT_TRUE(b.progress.Paired());
}

// Every service box that shows a controller's refusal leads with what was not
// done, the controller's own words after it, over each command and each kind
// of refusal: a bare "некорректные параметры команды" says nothing of which
// command met it.
TEST(ServiceBoxes, ARefusalIsLedByWhatWasNotDone) {
  // Refused by the controller's status for that command alone, or (no such
  // status) for every request.
  const struct {
    const char* Name;
    std::function<void(TConfigBench&)> Run;
    uint8_t sim::TSimLKServiceState::*Status;
    std::string Lead;
  } commands[] = {
      {"echo on", [](TConfigBench& b) { SwitchEchoModeOn(b.context, TEchoChoice{}); },
       &sim::TSimLKServiceState::EchoStatus, kEchoOnRefused},
      {"transparent mode", [](TConfigBench& b) { EnterTransparentMode(b.context, TTransparentChoice{}); },
       &sim::TSimLKServiceState::TransparentStatus, kTransparentRefused},
      {"state read",
       [](TConfigBench& b) {
         TRegCurrentState state;
         ReadRegState(b.device, state);
       },
       nullptr, "Состояние регистратора не прочитано: "},
  };
  // The words of a hardware fault are each command's own.
  const struct {
    uint8_t Status;
    const char* Words;
  } refusals[] = {{2, "некорректные параметры команды"}, {6, "неисправность"}};
  for (const auto& c : commands)
    for (const auto& r : refusals) {
      SCOPED_TRACE(std::string(c.Name) + ", " + r.Words);
      TConfigBench b;
      if (c.Status != nullptr) {
        std::lock_guard lock(b.controller.Service->Mutex);
        (*b.controller.Service).*c.Status = r.Status;
      } else {
        sim::TSimFaults faults;
        faults.Status = r.Status;
        b.sim.SetFaults(faults);
      }
      c.Run(b);
      ASSERT_EQ(b.ui.Shown.size(), 1u);
      EXPECT_EQ(b.ui.Shown[0].Text.rfind(c.Lead + r.Words, 0), 0u) << b.ui.Shown[0].Text;
      EXPECT_FALSE(b.ui.Shown[0].Caption.empty()) << "the box bears the command's name";
    }
}

struct TModemBench : TConfigBench {
  TModemBench() {
    device.Eprom()->ModemChannels = 3;
    device.Eprom()->Channel1Speed = 5;  // 9600
    device.Eprom()->Channel2Speed = 4;  // 19200
    // A silent modem ends its exchange at the (cut) time-out.
    controller.Transit->SetMaxWaitMs(300);
    device.SetTimeOutMs(3000);
  }
  void Registered(HayesPeer& peer, const std::string& state, const std::string& name, const std::string& level) {
    peer.On("CREG", "\r\n+CREG: 0," + state + "\r\n\r\nOK\r\n");
    peer.On("COPS", "\r\n+COPS: 0,0,\"" + name + "\"\r\n\r\nOK\r\n");
    peer.On("CSQ", "\r\n+CSQ: " + level + ",99\r\n\r\nOK\r\n");
  }
};

TEST(ModemTest, BothPortsRegisteredAndRoaming) {
  TModemBench b;
  HayesPeer main(b.controller.Transit->OpenLine(7));
  HayesPeer extra(b.controller.Transit->OpenLine(6));
  b.Registered(main, "1", "MTS RUS", "17");
  b.Registered(extra, "5", "Beeline", "9");
  const std::string report = TestModemRegistration(b.context);
  EXPECT_EQ(report,
            "Основной порт:\r\nмодем в сети\r\nоператор: \"MTS RUS\"\r\nуровень сигнала: 17\r\n"
            "Дополнительный порт:\r\nмодем не в сети\r\nоператор: \"Beeline\"\r\nуровень сигнала: 9\r\n");
  ASSERT_EQ(b.ui.Shown.size(), 1u);
  EXPECT_EQ(b.ui.Shown[0].Text, report);
  EXPECT_EQ(main.Lines(), (std::vector<std::string>{"AT+CREG?", "\nAT+COPS=3,0;+COPS?", "\nAT+CSQ"}));
  const std::vector<std::string> sent = b.controller.Transit->Sent(6);
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0], "AT+CREG?\r\n");
  EXPECT_EQ(b.controller.Transit->LastMode(), 0x4C) << "RS232, interval code 3, no parity";
  EXPECT_TRUE(b.progress.Paired());
}

TEST(ModemTest, ASilentModemAndAnUnregisteredOne) {
  TModemBench b;
  HayesPeer main(b.controller.Transit->OpenLine(7));  // answers nothing
  HayesPeer extra(b.controller.Transit->OpenLine(6));
  b.Registered(extra, "0", "Tele2", "3");
  EXPECT_EQ(TestModemRegistration(b.context),
            "Основной порт:\r\nМодем не отвечает\r\nДополнительный порт:\r\nмодем не в сети\r\nоператор: \"Tele2\"\r\n"
            "уровень сигнала: 3\r\n");
  EXPECT_EQ(main.Lines(), std::vector<std::string>{"AT+CREG?"}) << "the rest of the port is skipped";
}

TEST(ModemTest, AnUnparsedAnswerHasItsBoxAndTheNextPortGoesOn) {
  TModemBench b;
  HayesPeer main(b.controller.Transit->OpenLine(7));
  HayesPeer extra(b.controller.Transit->OpenLine(6));
  main.On("CREG", "\r\n+CREG: 1\r\n\r\nOK\r\n");
  b.Registered(extra, "1", "MTS", "20");
  const std::string report = TestModemRegistration(b.context);
  EXPECT_EQ(report.find("Основной порт:\r\nрегистрация: ответ не разобран\r\nДополнительный порт:\r\nмодем в сети"), 0u)
      << report;
  ASSERT_EQ(b.ui.Shown.size(), 2u);
  EXPECT_EQ(b.ui.Shown[0].Text, "Ответ модема не разобран: \r\n+CREG: 1\r\n\r\nOK\r\n");
}

TEST(ModemTest, AControllerErrorEndsTheTestWithTheReportSoFar) {
  TModemBench b;
  HayesPeer main(b.controller.Transit->OpenLine(7));
  HayesPeer extra(b.controller.Transit->OpenLine(6));
  b.Registered(main, "1", "MTS", "17");
  b.Registered(extra, "1", "MTS", "17");
  sim::TSimFaults faults;
  faults.HealthyRequests = 3;  // the main port's three exchanges
  faults.Status = 2;  // result 102
  b.sim.SetFaults(faults);
  const std::string report = TestModemRegistration(b.context);
  ASSERT_EQ(b.ui.Shown.size(), 2u);
  // Led by the exchange that failed, under the test's name.
  EXPECT_EQ(b.ui.Shown[0].Caption, "Тест модема");
  EXPECT_EQ(b.ui.Shown[0].Text, "Транзитная передача не выполнена: некорректные параметры команды");
  EXPECT_EQ(report, "Основной порт:\r\nмодем в сети\r\nоператор: \"MTS\"\r\nуровень сигнала: 17\r\nДополнительный "
                    "порт:\r\nпроверка прервана: некорректные параметры команды\r\n");
  EXPECT_EQ(b.ui.Shown[1].Text, report);
  EXPECT_EQ(b.controller.Transit->Sent(6).size(), 1u) << "nothing after the failed exchange";

  // "Прервать" during the main port's first exchange: the report says the
  // test stopped there and the other port was not tested.
  TModemBench stopped;
  HayesPeer silent(stopped.controller.Transit->OpenLine(7));
  TOkv33042LKX* device = &stopped.device;
  SetWaitPumpHook([device] {
    if (device->Busy()) device->Abort();
  });
  const std::string stoppedReport = TestModemRegistration(stopped.context);
  SetWaitPumpHook(nullptr);
  EXPECT_EQ(stoppedReport, "Основной порт:\r\nпроверка остановлена\r\nДополнительный порт:\r\nне проверен\r\n");
  ASSERT_EQ(stopped.ui.Shown.size(), 2u);
  EXPECT_EQ(stopped.ui.Shown[1].Text, stoppedReport);

  TModemBench none;
  none.device.Eprom()->ModemChannels = 0;
  EXPECT_EQ(TestModemRegistration(none.context), "");
  ASSERT_EQ(none.ui.Shown.size(), 1u);
  EXPECT_EQ(none.ui.Shown[0].Text, "Модем отсутствует в конфигурации");
}

}  // namespace
