/*
 * Carries out the service commands on the current controller: work modes, restart, clock,
 * password, analysis program, tasks, watchdog, echo and transparent modes. A typical command opens
 * a progress scope, passes the controller gate, makes its device call and then judges the outcome
 * by the device's LastResult. The gate is what ties a command to the right controller, so a
 * command that shows a dialog between reading and writing passes it a second time. The open
 * configuration image is changed only after the controller has answered without an error.
 * TServiceModeState carries the service mode flag and serial number from one command to the next.
 */
#include "app/service_commands.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <exception>

#include "app/app_context.h"
#include "app/base_service.h"
#include "app/config_write.h"
#include "app/connect_controller.h"
#include "app/suite_link.h"
#include "common/count_text.h"
#include "common/file_io.h"
#include "common/hex_text.h"
#include "controller/command_text.h"
#include "controller/user_interface.h"
#include "controller/value_codec.h"
#include "editions/image_limits.h"
#include "editions/okv33042_lk_eprom.h"
#include "editions/okv33042_lkx.h"

namespace {

constexpr const char* kTitle = "Tunedesk";
constexpr const char* kWorkWithController = "Работа с регистратором";
constexpr const char* kErrorCaption = "Ошибка";
// The descriptor keeps the program size in 5-byte units in a 16-bit word.
constexpr int64_t kMaxDescriptorSize = 65535LL * 5;

int Message(const std::string& Text, const std::string& Caption = kTitle, unsigned Flags = mb::Ok) {
  return UserInterface().MessageBox(Text, Caption, Flags);
}

// A refusal shown in a message of its own gets the words ShowError would
// give it (a controller that waits in its boot loader is named).
void ExplainRefusal(TCustomDevice& Device) {
  // Calls the handler directly, without the message box of ShowError. Callers run it before they
  // read LastResult().Text, so that their own message has the final wording.
  if (Device.OnShowError && Device.LastResult().Code != 0) Device.OnShowError(Device);
}

void ShowDeviceError(TCustomDevice& Device, const std::string& Caption = kErrorCaption) {
  Device.ShowError(Caption, "", mb::Ok | mb::IconError, {0, 6});
}

// A whole decimal number, blanks around it allowed.
bool ParseWholeNumber(const std::string& Text, long long& Value) {
  // " +7 " gives 7, while "", "-" and "7a" are refused. Value is written only on success.
  size_t first = Text.find_first_not_of(" \t");
  size_t last = Text.find_last_not_of(" \t");
  if (first == std::string::npos) return false;
  const std::string s = Text.substr(first, last - first + 1);
  size_t k = 0;
  bool negative = false;
  if (s[0] == '+' || s[0] == '-') {
    negative = s[0] == '-';
    k = 1;
  }
  // At most 12 digits are taken, leading zeros included, so the sum below cannot overflow a long
  // long.
  if (k >= s.size() || s.size() - k > 12) return false;
  long long v = 0;
  for (; k < s.size(); ++k) {
    if (!std::isdigit(static_cast<unsigned char>(s[k]))) return false;
    v = v * 10 + (s[k] - '0');
  }
  Value = negative ? -v : v;
  return true;
}

// Two hex digits for each password byte, in either case. PasswordsAction relies on this before it
// decodes the entry and writes it to the controller.
bool IsPasswordEntry(const std::string& Text) {
  return Text.size() == 2 * static_cast<size_t>(kPasswordBytes) &&
         std::all_of(Text.begin(), Text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// The gate of a command under its progress window: the controller the
// command goes to, or false when it must not go on (said there).
bool PassGate(TAppContext& Context, TOkv33042LKX& Device, TProgressScope& Progress, const char* Refused,
              TGateOwner Owner, uint16_t& Serial) {
  // The gate receives a way to hide the progress window, so that its own messages need not compete
  // with it. Serial is set only when the gate lets the command through.
  TControllerIdentity controller;
  if (!PassControllerGate(Context, Device, [&] { Progress.Hide(); }, Refused, controller, Owner)) return false;
  Serial = controller.Serial;
  return true;
}

}  // namespace

// ----------------------------------------------------------- service mode

bool TehnoModeAction(TAppContext& Context, TSuiteLink& Suite, TServiceModeState& State) {
  // Returns true only when the controller has been seen in service mode; the state and the journal
  // are touched only then. An exception on the way ends as false without a message.
  TOkv33042LKX* device = Context.CurrentDevice();
  if (device == nullptr) return false;
  TProgressScope progress(Context.Progress, device, kWorkWithController, 0, 5);
  try {
    uint16_t serial = 0;
    if (!PassGate(Context, *device, progress, kTehnoModeRefused, TGateOwner::OwnOrNone, serial)) return false;
    if (!device->EnterServiceMode(serial)) {
      // The progress scope is still alive here, so the window is hidden by hand before the
      // message.
      progress.Hide();
      ExplainRefusal(*device);
      Message(kTehnoModeRefused + device->LastResult().Text);
      return false;
    }
    int mode = 0;
    // Acceptance of the command is not taken as proof: the work mode is read back, and only 1
    // counts as service mode.
    if (!device->ReadWorkMode(mode) || mode != 1) return false;
    progress.Hide();
    State.InServiceMode = true;
    State.ServiceModeSerial = serial;
    Suite.WriteJournal("Регистратор N " + std::to_string(State.ServiceModeSerial) +
                       " переведен в технологический режим");
    Message("Регистратор переведен в технологический режим");
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// The inverse of TehnoModeAction. On a refusal the state keeps its flag, so
// ConfirmLeaveServiceMode goes on asking about the controller left in service mode.
void WorkModeAction(TAppContext& Context, TSuiteLink& Suite, TServiceModeState& State) {
  TOkv33042LKX* device = Context.CurrentDevice();
  if (device == nullptr) return;
  // Declared outside the progress block because the journal entry needs the number after the
  // window has gone.
  uint16_t serial = 0;
  bool switched = false;
  {
    TProgressScope progress(Context.Progress, device, kWorkWithController, 0, 5);
    if (!PassGate(Context, *device, progress, kWorkModeRefused, TGateOwner::OwnOrNone, serial)) return;
    switched = device->SwitchToWorkMode(serial);
  }
  if (!switched) {
    ExplainRefusal(*device);
    Message(kWorkModeRefused + device->LastResult().Text);
    return;
  }
  Message("Регистратор переведен в рабочий режим");
  State.InServiceMode = false;
  Suite.WriteJournal("Регистратор N " + std::to_string(serial) + " переведен в рабочий режим");
  // Comes last, when the controller has switched and the state agrees with it. The callback is
  // optional.
  if (Context.RefreshDeviceInfo) Context.RefreshDeviceInfo();
}

// Returns the text for the status line, or an empty string when there is no device or the gate
// refused, in which case no restart was sent.
std::string RestartAction(TAppContext& Context, TServiceModeState& State) {
  TOkv33042LKX* device = Context.CurrentDevice();
  if (device == nullptr) return {};
  // No progress window of its own: the gate's questions are short. The
  // command goes under the configuration's number, so the configuration must
  // be the controller's.
  // A configuration of no controller yet leaves only «Рабочий режим», which
  // goes under the number the controller answers with.
  const bool noController = device->Eprom() != nullptr && device->Eprom()->SerialNumber == 0;
  // The gate asks for the configuration's own controller here, stricter than in the two mode
  // commands. Serial number 0 in the image only changes the advice that goes with a refusal.
  TControllerIdentity controller;
  if (!PassControllerGate(Context, *device, [] {}, kRestartRefused, controller, TGateOwner::Own,
                          noController ? kRestartWithoutOwnerAdvice : kReadConfigurationAdvice))
    return {};
  device->LeaveServiceMode();
  State.InServiceMode = false;
  return kRestartStatusText;
}

// True means the caller may go on leaving. Without service mode there is no question, and any
// answer other than Yes keeps the user in.
bool ConfirmLeaveServiceMode(const TServiceModeState& State) {
  if (!State.InServiceMode) return true;
  return Message("Регистратор с серийным номером " + std::to_string(State.ServiceModeSerial) +
                     " не переведен в рабочий режим.\r\nЗавершить работу с регистратором?",
                 kTitle, mb::YesNo | mb::IconWarning) == mb::IdYes;
}

// ----------------------------------------------------------- clock

void TimeAction(TAppContext& Context, const TServiceWindows& Windows) {
  TOkv33042LKX* device = Context.CurrentDevice();
  if (device == nullptr) return;
  // The controller is named first, as the base viewer names it: another
  // controller is said, a 3304.2LK refused (its EPROM keeps no correction).
  if (ConnectController(Context, true) != 0) return;
  // The block closes the progress window before an error or the clock window appears.
  TDateTime time = 0;
  {
    TProgressScope progress(Context.Progress, device, "Чтение таймера регистратора", 0, 1, 24);
    time = device->ReadClock();
  }
  // Taken as a copy, so the tests below judge the clock reading itself, whatever later calls do to
  // the device's last result.
  const TResultCode result = device->LastResult();
  // A clock that holds no valid time is no error here: the clock window is
  // where it gets set. The component words that result "некорректное время".
  const bool invalidTime = result.Text == "некоррекное время" || result.Text == "некорректное время";
  // An error is reported but does not end the command: the clock window still opens, with the time
  // ReadClock returned.
  if (result.Code != 0 && !invalidTime) ShowDeviceError(*device);
  if (Windows.ShowClock) Windows.ShowClock(time);
}

// Reads the transitions, lets the user edit them and writes them back. The two exchanges have
// separate progress scopes, so that no progress window stands over the dialog. The record that was
// read is passed to the dialog along with the decoded values.
void SummerWinterAction(TAppContext& Context, const TServiceWindows& Windows) {
  TOkv33042LKX* device = Context.CurrentDevice();
  if (device == nullptr) return;
  TDateTime summer = 0, winter = 0;
  bool summerOn = false, winterOn = false;
  std::string record;
  uint16_t serial = 0;
  {
    TProgressScope progress(Context.Progress, device, "Чтение переходов на зимнее/летнее время", 1, 5);
    if (!PassGate(Context, *device, progress, kYearTransitionsRefused, TGateOwner::OwnOrNone, serial)) return;
    device->ReadYearTransitions(kYearTransitionsAddress, summer, winter, summerOn, winterOn, &record);
  }
  const int code = device->LastResult().Code;
  // A checksum error gives only a warning and the dialog still opens, so a damaged block can be
  // written anew. Any other error ends the command, as there would be nothing sound to edit.
  if (code == 13) {
    Message("Ошибка контрольной суммы блока настройки переходов времени на текущий год", kErrorCaption,
            mb::Ok | mb::IconWarning);
  } else if (code != 0) {
    ShowDeviceError(*device);
    return;
  }
  // Without a dialog, or when the user cancels it, the controller is not written to.
  if (!Windows.EditYearTransitions || !Windows.EditYearTransitions(summerOn, winterOn, summer, winter, record)) return;
  {
    TProgressScope progress(Context.Progress, device, "Запись переходов на зимнее/летнее время", 1, 5);
    // The dialog may have stayed open while another controller came behind the link.
    if (!PassGate(Context, *device, progress, kYearTransitionsRefused, TGateOwner::OwnOrNone, serial)) return;
    device->WriteYearTransitions(summerOn, winterOn, kYearTransitionsAddress, summer, winter);
  }
  ShowDeviceError(*device);
}

// ----------------------------------------------------------- password

void PasswordsAction(TAppContext& Context, const TServiceWindows& Windows) {
  // An open image is required as well as a device, because the new password is also stored in it
  // at the end.
  TOkv33042LKX* device = Context.CurrentDevice();
  if (device == nullptr || device->Eprom() == nullptr) return;
  std::string data;
  uint16_t serial = 0;
  {
    TProgressScope progress(Context.Progress, device, kWorkWithController, 0, 5);
    // Only a controller of this edition keeps its password where this reads it.
    if (!PassGate(Context, *device, progress, kPasswordRefused, TGateOwner::OwnOrNone, serial)) return;
    device->ReadData(kPasswordAddress, kPasswordBytes, kMemEprom, data);
  }
  // ReadData delivers hex text, so the check for length is made on the bytes. An answer of the
  // wrong length counts as a failure even with code 0, and is given result 25 so that there is an
  // error to show.
  const std::string bytes = HexToBytes(data);
  if (device->LastResult().Code != 0 || bytes.size() != static_cast<size_t>(kPasswordBytes)) {
    if (device->LastResult().Code == 0) device->SetLastResult(StandardResultOf(25));
    ShowDeviceError(*device);
    return;
  }
  std::string entry;
  // The dialog works on the entry form of the password, not on the raw bytes. EncodePassword
  // produces that form and DecodePassword below reverses it, so the bytes written must come from
  // the decoder and not from the entry.
  TOkv33042Eprom::EncodePassword(bytes, entry);
  if (!Windows.EditPassword || !Windows.EditPassword(entry)) return;
  // The dialog checks the entry; one that is not 7 bytes would write a
  // password nobody typed.
  if (!IsPasswordEntry(entry)) return;
  // Brings the entry to one letter case before it is decoded, so the image holds the same text
  // whichever case was typed.
  std::transform(entry.begin(), entry.end(), entry.begin(),
                 [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
  std::string raw;
  TOkv33042Eprom::DecodePassword(entry, raw);
  {
    TProgressScope progress(Context.Progress, device, kWorkWithController, 0, 5);
    if (!PassGate(Context, *device, progress, kPasswordRefused, TGateOwner::OwnOrNone, serial)) return;
    // The data goes as hex digits but the length counts bytes: 7 bytes travel as 14 digits with a
    // length of 7.
    device->WriteData(kPasswordAddress, hex::FromBytes(raw), kPasswordBytes, kMemEprom);
  }
  const TResultCode result = device->LastResult();
  if (result.Code != 0) {
    Message(kPasswordRefused + result.Text, kErrorCaption, mb::Ok | mb::IconError);
    return;
  }
  // Only a password the controller holds goes into the image.
  device->Eprom()->DevicePassword = entry;
  Message("Пароль обновлен");
}

// ----------------------------------------------------------- analysis program

uint8_t AnalysisProgramMemory(const TOkv33042LKEprom& Image) {
  // Any memory kind other than flash is treated as EPROM. Reading, writing and the size check all
  // ask here, so they agree on which memory holds the program.
  return Image.ProgramDesc.MemoryKind == kMemFlash ? kMemFlash : kMemEprom;
}

// The bytes from the program's address to the end of its memory, limited to what the descriptor
// can express. With 128 KB of flash and address 126976 it is 131072 - 126976 = 4096; with 512 KB
// and address 0 it is cut to 65535 * 5 = 327675. An address beyond the memory gives 0, and then
// WritePAAS refuses every program.
int64_t AnalysisProgramArea(const TOkv33042LKEprom& Image) {
  const int64_t memory = AnalysisProgramMemory(Image) == kMemFlash ? int64_t{Image.FlashSizeKB} * 1024
                                                                     : int64_t{Image.EpromSizeKB} * 1024;
  const int64_t area = memory - Image.ProgramDesc.ProgramAddress;
  return std::clamp<int64_t>(area, 0, kMaxDescriptorSize);
}

// Reads the program into the open image first and offers to save it to a file afterwards.
// Cancelling the file dialog therefore still leaves the image with the program just read.
void ReadPAAS(TAppContext& Context, const TServiceWindows& Windows) {
  TOkv33042LKX* device = Context.CurrentDevice();
  if (device == nullptr || device->Eprom() == nullptr) return;
  TOkv33042LKEprom& image = *device->Eprom();
  if (!image.HasAnalysisProgram()) {
    Message(kNoAnalysisProgram);
    return;
  }
  TProgrammDesc& program = image.ProgramDesc;
  {
    TProgressScope progress(Context.Progress, device, kWorkWithController, 0, 5);
    // What is read goes into the open configuration: only from its own controller.
    uint16_t serial = 0;
    if (!PassGate(Context, *device, progress, kPaasReadRefused, TGateOwner::Own, serial)) return;
    // The progress length is in hex digits while ReadData counts bytes: a program of 100 bytes
    // passes 200 here and 100 below.
    device->DoAction(0, "Чтение программы анализа АС", 2 * program.ProgramSize, 1);
    std::string text;
    device->ReadData(program.ProgramAddress, static_cast<uint32_t>(program.ProgramSize), AnalysisProgramMemory(image),
                     text);
    if (device->LastResult().Code == 0) {
      // Text of the wrong length is kept out of the image and turned into error 25, which the
      // check after the block reports.
      if (text.size() == 2 * static_cast<size_t>(program.ProgramSize))
        program.ProgramText = text;
      else
        device->SetLastResult(StandardResultOf(25));
    }
  }
  if (device->LastResult().Code != 0) {
    ShowDeviceError(*device, "Ошибка чтения ПАС");
    return;
  }
  if (program.ProgramText.empty() || !Windows.SavePAASDialog) return;
  const std::string file = Windows.SavePAASDialog();
  if (file.empty()) return;
  // The file receives the raw bytes, not the hex text, which is the form WritePAAS reads back.
  if (FileResult saved = WriteFileAtomic(file, HexToBytes(program.ProgramText)); !saved)
    Message("Ошибка записи файла " + file + ": " + saved.error, kErrorCaption, mb::Ok | mb::IconError);
}

// Every check on the file is made before the controller is contacted, so an unsuitable file causes
// no exchange. The image's descriptor supplies the address and memory kind; only the text and size
// come from the file.
void WritePAAS(TAppContext& Context, const TServiceWindows& Windows) {
  TOkv33042LKX* device = Context.CurrentDevice();
  if (device == nullptr || device->Eprom() == nullptr) return;
  TOkv33042LKEprom& image = *device->Eprom();
  if (!image.HasAnalysisProgram()) {
    Message(kNoAnalysisProgram);
    return;
  }
  if (!Windows.OpenPAASDialog) return;
  const std::string file = Windows.OpenPAASDialog();
  if (file.empty()) return;
  std::string error;
  const auto code = ReadWholeFile(file, &error);
  if (!code) {
    Message("Ошибка чтения файла " + file + ": " + error, kErrorCaption, mb::Ok | mb::IconError);
    return;
  }
  // An empty file is refused by itself, since the size checks below look for programs that are too
  // long or badly divided.
  if (code->empty()) {
    Message("Файл нулевой длинны");
    return;
  }
  // The descriptor counts the program in 5-byte units: a longer tail would be cut from it.
  if (const std::string refusal = ProgramSizeRefusal(static_cast<int64_t>(code->size())); !refusal.empty()) {
    Message(refusal, kErrorCaption, mb::Ok | mb::IconError);
    return;
  }
  // A program longer than its memory would run over whatever lies behind it.
  const int64_t area = AnalysisProgramArea(image);
  if (static_cast<int64_t>(code->size()) > area) {
    Message("Размер программы (" + CountOfBytes(static_cast<long long>(code->size())) + ") превышает область программы (" +
                CountOfBytes(area) + ")",
            kErrorCaption, mb::Ok | mb::IconError);
    return;
  }
  const std::string text = hex::FromBytes(*code);
  // The narrowing loses nothing: the area check has already limited the size to 327675 bytes.
  const int size = static_cast<int>(code->size());
  {
    TProgressScope progress(Context.Progress, device, kWorkWithController, 0, 5);
    uint16_t serial = 0;
    if (!PassGate(Context, *device, progress, kPaasWriteRefused, TGateOwner::Own, serial)) return;
    device->DoAction(0, "Запись программы анализа АС", 2 * size, 1);
    device->WriteData(image.ProgramDesc.ProgramAddress, text, static_cast<uint32_t>(size), AnalysisProgramMemory(image));
  }
  if (device->LastResult().Code != 0) {
    ShowDeviceError(*device, "Ошибка записи ПАС");
    return;
  }
  // The descriptor describes what the controller holds, so it changes only now.
  image.ProgramDesc.ProgramText = text;
  // Text and size must change together: ReadPAAS asks the controller for ProgramSize bytes and
  // expects twice as many digits.
  image.ProgramDesc.ProgramSize = size;
}

// ----------------------------------------------------------- tasks and sender

void StartTaskAction(TAppContext& Context, int Task) {
  // The task number goes to the controller as given. It only selects the refusal wording: the
  // sender's for kSenderTask, the modem initialisation's for any other value.
  TOkv33042LKX* device = Context.CurrentDevice();
  if (device == nullptr) return;
  {
    TProgressScope progress(Context.Progress, device, kWorkWithController, 0, 5);
    uint16_t serial = 0;
    if (!PassGate(Context, *device, progress, Task == kSenderTask ? kSenderTaskRefused : kModemInitTaskRefused,
                  TGateOwner::OwnOrNone, serial))
      return;
    device->StartTask(Task, 0);
  }
  ShowDeviceError(*device);
}

// Asks again until the number is acceptable or the user cancels; Value is written only when true
// is returned. The same text variable serves each round, so a refused entry can be corrected
// instead of retyped.
bool AskSenderRecordNumber(const TServiceWindows& Windows, int N, int M, int& Value) {
  if (!Windows.InputQuery) return false;
  char prompt[96];
  // In UTF-8 the Cyrillic letters take two bytes each, so the fixed part is 53 bytes; with the
  // longest int it still fits the 96.
  std::snprintf(prompt, sizeof prompt, "Введите номер записи (от 1 до %d)", M);
  const std::string caption = "Для рассылки базы № " + std::to_string(N);
  // The starting "0" is itself out of range, so confirming the prompt unchanged is refused and no
  // record is chosen by accident.
  std::string text = "0";
  for (;;) {
    if (!Windows.InputQuery(caption, prompt, text)) return false;
    long long v = 0;
    // The command carries the number in two bytes.
    if (ParseWholeNumber(text, v) && v >= 1 && v <= M && v <= 0xFFFF) {
      Value = static_cast<int>(v);
      return true;
    }
    Message("Недопустимый ввод", kErrorCaption, mb::Ok | mb::IconError);
  }
}

void SenderRecordAction(TAppContext& Context, const TServiceWindows& Windows, int N) {
  TOkv33042LKX* device = Context.CurrentDevice();
  // N counts from 1 for the user, while the array index, the bit mask and the device call count
  // from 0. The range check must precede the index below.
  if (device == nullptr || device->Eprom() == nullptr || N < 1 || N > kLKBaseCount) return;
  const int m = device->Eprom()->Bases[static_cast<size_t>(N - 1)].MaxRecords;
  int value = 0;
  // One bit for each base: N = 3 gives 1 << 2 = 4.
  const auto base = static_cast<uint8_t>(1u << (N - 1));
  // The bases are checked before the question, so the user is not asked for a number the
  // controller could not use. A refusal and a cancelled question leave by the same path.
  if (!ControllerHoldsBases(Context, *device, base, kSenderRecordRefused) ||
      !AskSenderRecordNumber(Windows, N, m, value))
    return ShowDeviceError(*device);
  if (!SendToHeldBases(Context, *device, base, kSenderRecordRefused, 5,
                       [&] { device->SetSenderRecordNumber(N - 1, static_cast<uint16_t>(value)); }))
    return;
  ShowDeviceError(*device);
}

// ----------------------------------------------------------- watchdog

void TestWatchDogAction(TAppContext& Context) {
  // Runs in two steps: "FD" provokes the restart, and the result code decides what follows. Code 2
  // leads to a second command that proves the controller is back, code 16 means the watchdog is
  // off, and the rest are errors.
  TOkv33042LKX* device = Context.CurrentDevice();
  if (device == nullptr) return;
  TProgressScope progress(Context.Progress, device, kWatchDogCaption, 0, 5);
  // A working watchdog restarts the controller.
  uint16_t serial = 0;
  if (!PassGate(Context, *device, progress, kWatchDogRefused, TGateOwner::OwnOrNone, serial)) return;
  {
    // The controller restarts inside this time when its watchdog works; the
    // device's own time-out comes back whatever happens.
    struct TTimeOutGuard {
      TCustomDevice& device;
      int saved;
      ~TTimeOutGuard() { device.SetTimeOutMs(saved); }
    } guard{*device, device->TimeOutMs()};
    // The changed time-out applies to "FD" alone. The guard's block ends before the "0A" command,
    // which thus runs with the device's own time-out again.
    device->SetTimeOutMs(kWatchDogTimeOutMs);
    device->Execute("FD", TReplyForm::Any("no answer is awaited: a working watchdog restarts the controller"), 1, 1);
  }
  const int code = device->LastResult().Code;
  if (code == 2) {
    // Code 2 alone does not prove a restart, as a broken link might look the same. The watchdog is
    // reported as on only when the controller answers this command.
    device->Execute("0A", TReplyForm::Data(6), 1, device->Transactions);
    progress.Hide();
    if (device->LastResult().Code == 0)
      Message("WatchDog включен");
    else
      device->ShowError(kErrorCaption, "", mb::OkCancel | mb::IconError, {0});
  } else if (code == 16) {
    progress.Hide();
    Message("WatchDog отключен");
  } else {
    progress.Hide();
    device->ShowError(kErrorCaption, "", mb::OkCancel | mb::IconError, {0});
  }
}

// ----------------------------------------------------------- echo and transparent modes

std::string EchoOnItemClick(TAppContext& Context, const TServiceWindows& Windows) {
  // The window does the work; this function only reports the device's last result once the call
  // returns. The device is fetched after it, so the text belongs to whichever controller is
  // current by then.
  if (Windows.ShowEchoModeOn) Windows.ShowEchoModeOn();
  TOkv33042LKX* device = Context.CurrentDevice();
  return device ? device->LastResult().Text : std::string();
}

std::string EchoOffItemClick(TAppContext& Context) {
  TOkv33042LKX* device = Context.CurrentDevice();
  if (device == nullptr) return {};
  TControllerIdentity controller;
  if (!PassControllerGate(Context, *device, [] {}, kEchoOffRefused, controller, TGateOwner::OwnOrNone)) return {};
  device->SetEchoMode(0, 0);
  // The text is returned on success and on error alike; an error is also shown in a message. An
  // empty string comes back when there is no device or the gate refused.
  const TResultCode result = device->LastResult();
  if (result.Code != 0) Message(result.Text, result.Text, mb::Ok);
  return result.Text;
}

void TransparentOnItemClick(const TServiceWindows& Windows) {
  if (Windows.ShowTransOptions) Windows.ShowTransOptions();
}

void TransparentOffItemClick(TAppContext& Context) {
  TOkv33042LKX* device = Context.CurrentDevice();
  TCustomPort* port = device ? device->Port() : nullptr;
  // The exit sequence goes straight to the port, without the gate or a device command, and nothing
  // is sent when the port is closed.
  if (port != nullptr && port->Active()) port->Send(kTransparentExit);
}

void ReadChannelStatesAction(TAppContext& Context) {
  TOkv33042LKX* device = Context.CurrentDevice();
  if (device == nullptr) return;
  {
    TProgressScope progress(Context.Progress, device, kWorkWithController, 0, 5);
    // An exception is swallowed so that the message below still appears. It shows the text of the
    // last result whatever its code.
    try {
      device->ReadChannelStates();
    } catch (const std::exception&) {
    }
  }
  Message(device->LastResult().Text, "Состояние каналов", mb::Ok);
}

// Detaches from the port before the members go, so that no port event reaches a half-destroyed
// object.
TTransparentStateQuery::~TTransparentStateQuery() { SetPort(nullptr); }

// Sends the query and arranges for OnAnswer to receive the first data that follows. False means
// there is no open port, and then a handler set earlier stays in place.
bool TTransparentStateQuery::Start(TCustomPort* Port, std::function<void(const std::string&)> OnAnswer) {
  if (Port == nullptr || !Port->Active()) return false;
  {
    std::lock_guard lock(mutex_);
    onAnswer_ = std::move(OnAnswer);
  }
  answered_ = false;
  SetPort(Port);
  // Armed after attaching, so data that arrives before this point is ignored, and before sending,
  // so that even an immediate answer is caught.
  armed_ = true;
  Port->Send(kTransparentQuery);
  return true;
}

void TTransparentStateQuery::DoSendData(const std::string& data) {
  // Other data sent through the port cancels the wait, since what comes next may be the reply to
  // that. The query itself passes here too and must not disarm.
  if (data != kTransparentQuery) armed_ = false;
}

void TTransparentStateQuery::DoReceiveData(const std::string& data) {
  // The exchange lets one arrival through even if two threads deliver data at once; later data
  // finds the flag down. Empty data does not use up the wait.
  if (data.empty() || !armed_.exchange(false)) return;
  std::function<void(const std::string&)> handler;
  {
    std::lock_guard lock(mutex_);
    // Moved out under the lock and called after its release, so the handler may call Start again
    // without a deadlock.
    handler = std::move(onAnswer_);
    onAnswer_ = nullptr;
  }
  // Set before the handler runs, so the query already counts as answered inside it.
  answered_ = true;
  if (handler) handler(data);
}
