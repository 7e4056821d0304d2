#pragma once
// The main window's direct commands to the connected controller: technological
// and work mode, restart, the clock and this year's clock-change dates, the
// controller password, the analysis program and its .cod files, the
// controller's tasks, the sender's record numbers, the watchdog test, echo and
// transparent modes and the channel states.
//
// Each command is a plain function the window calls from its action. Messages
// go through TUserInterface, progress through the context's TAppProgress; the
// windows a command opens (clock, clock-change dates, password, file choosers,
// the input box, echo and transparent-mode settings) are reached through
// TServiceWindows, which the program fills with its dialogs and tests script.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "controller/date_time.h"
#include "link/port.h"

class TAppContext;
class TSuiteLink;
class TOkv33042LKEprom;

// The windows the service commands open. An unset window counts as cancelled.
struct TServiceWindows {
  // The clock window on the time read; modal.
  std::function<void(TDateTime Time)> ShowClock;
  // The controller's clock-change dialog; true on OK with the edited values.
  // Record: the bytes read, for what a transition it cannot show holds.
  std::function<bool(bool& SummerOn, bool& WinterOn, TDateTime& Summer, TDateTime& Winter, const std::string& Record)>
      EditYearTransitions;
  // The password dialog filled with 14 hex digits; true on OK with the entry.
  std::function<bool(std::string& Password)> EditPassword;
  // File choosers; an empty answer is a cancel.
  std::function<std::string()> SavePAASDialog;  // ".cod" to write
  std::function<std::string()> OpenPAASDialog;  // ".cod" to read
  std::function<std::string()> OpenMapDialog;   // ".map" to import
  // An input box; true on OK with the entry in Value (which keeps the last entry).
  std::function<bool(const std::string& Caption, const std::string& Prompt, std::string& Value)> InputQuery;
  // The echo-mode and transparent-mode dialogs; modal.
  std::function<void()> ShowEchoModeOn;
  std::function<void()> ShowTransOptions;
};

// The controller's technological-mode state as the main window keeps it.
struct TServiceModeState {
  bool InServiceMode = false;
  uint16_t ServiceModeSerial = 0;
};

// Texts shared with the window.
inline constexpr char kNoAnalysisProgram[] = "Необходимо настроить параметры программы \r(Меню Регистратор-Настройка-ПАС)";
inline constexpr char kRestartStatusText[] = "Регистратор выведен из технологического режима";
// How the refusal of each command by the writes' gate begins (the first two
// are also how the controller's own refusal is said).
inline constexpr char kTehnoModeRefused[] = "Ошибка при переключении в технологический режим: ";
inline constexpr char kWorkModeRefused[] = "Ошибка при переключении в рабочий режим: ";
inline constexpr char kRestartRefused[] = "Регистратор не выведен из технологического режима: ";
// What the restart's refusal advises under a configuration of no controller yet.
inline constexpr char kRestartWithoutOwnerAdvice[] =
    "Выведите его из технологического режима командой «Рабочий режим» (Ctrl+Alt+O) или считайте конфигурацию из "
    "регистратора («Чтение из регистратора»).";
inline constexpr char kYearTransitionsRefused[] = "Переходы на зимнее/летнее время не записаны: ";
inline constexpr char kPasswordRefused[] = "Ошибка при записи пароля: ";
inline constexpr char kPaasReadRefused[] = "Программа ПАС не прочитана: ";
inline constexpr char kPaasWriteRefused[] = "Программа ПАС не записана: ";
inline constexpr char kSenderTaskRefused[] = "Рассылка не запущена: ";
inline constexpr char kModemInitTaskRefused[] = "Инициализация модема не запущена: ";
inline constexpr char kSenderRecordRefused[] = "Номер отправленной записи не установлен: ";
inline constexpr char kWatchDogRefused[] = "Тест сторожевого таймера не выполнен: ";
inline constexpr char kEchoOffRefused[] = "Режим \"эхо\" не выключен: ";
// The controller's password in its EPROM.
inline constexpr int kPasswordAddress = 1456;
inline constexpr int kPasswordBytes = 7;
// The answer time-out of the watchdog command, for that command only.
inline constexpr int kWatchDogTimeOutMs = 3400;
// The watchdog test's caption: its command's and its progress window's.
inline constexpr const char* kWatchDogCaption = "Тест сторожевого таймера (WatchDog)";
// The command texts sent raw in transparent mode.
inline constexpr char kTransparentExit[] = "*****";
inline constexpr char kTransparentQuery[] = "?????";

// True when the controller entered technological mode (the window then shows
// WorkModeLabel). Shows no error box.
bool TehnoModeAction(TAppContext& Context, TSuiteLink& Suite, TServiceModeState& State);
void WorkModeAction(TAppContext& Context, TSuiteLink& Suite, TServiceModeState& State);
// Returns the text for status panel 5 (the window then hides WorkModeLabel);
// empty when the writes' gate refused (said there) and nothing changed.
std::string RestartAction(TAppContext& Context, TServiceModeState& State);
// True when the controller may be left as it is: it is not in technological
// mode, or the user agreed. The window's close question asks this only in
// expert mode (outside it the program asks whether to quit at all); the
// modem's hang-up asks it whenever the controller is in technological mode.
bool ConfirmLeaveServiceMode(const TServiceModeState& State);

void TimeAction(TAppContext& Context, const TServiceWindows& Windows);
void SummerWinterAction(TAppContext& Context, const TServiceWindows& Windows);
void PasswordsAction(TAppContext& Context, const TServiceWindows& Windows);

// The memory kind the analysis program is read from and written to: Flash
// when the descriptor says so, else EPROM.
uint8_t AnalysisProgramMemory(const TOkv33042LKEprom& Image);
// The bytes the analysis program may take from its address to the end of its
// memory, at most what the descriptor's size field can hold.
int64_t AnalysisProgramArea(const TOkv33042LKEprom& Image);
void ReadPAAS(TAppContext& Context, const TServiceWindows& Windows);
void WritePAAS(TAppContext& Context, const TServiceWindows& Windows);

// Controller tasks: 1 starts the sender, 2 the modem initialisation.
inline constexpr int kSenderTask = 1;
inline constexpr int kModemInitTask = 2;
void StartTaskAction(TAppContext& Context, int Task);

// The record-number box of base N (1..8) with maximum M: the value on OK, or
// nothing on cancel. An entry that is not a whole number 1..M gives
// "Недопустимый ввод" and the box asks again.
bool AskSenderRecordNumber(const TServiceWindows& Windows, int N, int M, int& Value);
void SenderRecordAction(TAppContext& Context, const TServiceWindows& Windows, int N);

void TestWatchDogAction(TAppContext& Context);

// Both return the text for status panel 5.
std::string EchoOnItemClick(TAppContext& Context, const TServiceWindows& Windows);
std::string EchoOffItemClick(TAppContext& Context);

void TransparentOnItemClick(const TServiceWindows& Windows);
void TransparentOffItemClick(TAppContext& Context);
void ReadChannelStatesAction(TAppContext& Context);

// The transparent-mode state query: "?????" goes out raw and the first data
// that arrives afterwards is handed to the answer handler, once. Anything else
// sent through the port first ends the wait unanswered: what comes then is the
// reply to that, not the mode's state. The handler runs in the port's reader
// thread; a window passes it on through its queue. Keep the object until the
// answer came or the query is given up.
class TTransparentStateQuery : public TCustomPortLink {
 public:
  TTransparentStateQuery() = default;
  ~TTransparentStateQuery() override;
  // False when there is no open port.
  bool Start(TCustomPort* Port, std::function<void(const std::string& Data)> OnAnswer);
  bool Answered() const { return answered_.load(); }

  void DoReceiveData(const std::string& data) override;
  void DoSendData(const std::string& data) override;

 private:
  std::mutex mutex_;
  std::function<void(const std::string&)> onAnswer_;
  std::atomic<bool> armed_{false};
  std::atomic<bool> answered_{false};
};
