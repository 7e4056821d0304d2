#include "service/lk_updater.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "app/app_context.h"
#include "app/port_advice.h"
#include "common/hex_text.h"
#include "common/ini_document.h"
#include "controller/command_text.h"
#include "controller/failure_text.h"
#include "controller/user_interface.h"
#include "link/wait_pump.h"

namespace {
constexpr const char* kSection = "LKUpdater";
constexpr int kUnknownCommand = 101;
// How far the kept run may lag behind the blocks written: the settings are
// written this often during a run, and a run cut between two writes sends
// these blocks again.
constexpr int kBlocksBetweenRecords = 16;
}  // namespace

std::optional<TInterruptedUpdate> FirmwareFileIdentity(const std::string& Path) {
  std::error_code Ec;
  const std::filesystem::path Absolute = std::filesystem::absolute(Path, Ec).lexically_normal();
  struct stat St {};
  if (Ec || ::stat(Absolute.c_str(), &St) != 0) return std::nullopt;
  TInterruptedUpdate Identity;
  Identity.File = Absolute.string();
  Identity.Size = static_cast<uint64_t>(St.st_size);
  Identity.ModifiedNs = static_cast<int64_t>(St.st_mtim.tv_sec) * 1000000000 + St.st_mtim.tv_nsec;
  return Identity;
}

bool SameFirmwareFile(const TInterruptedUpdate& Update, const std::string& Path) {
  const auto Now = FirmwareFileIdentity(Path);
  return Now && Now->File == Update.File && Now->Size == Update.Size && Now->ModifiedNs == Update.ModifiedNs;
}

std::optional<TInterruptedUpdate> ReadInterruptedUpdate(const std::string& SettingsFile) {
  IniDocument Ini;
  if (SettingsFile.empty() || !Ini.Load(SettingsFile)) return std::nullopt;
  TInterruptedUpdate Update;
  Update.File = Ini.ReadString(kSection, "File");
  Update.Size = static_cast<uint64_t>(std::max(0LL, Ini.ReadInteger(kSection, "Size", 0)));
  Update.ModifiedNs = Ini.ReadInteger(kSection, "Modified", 0);
  Update.NextBlock = static_cast<int>(Ini.ReadInteger(kSection, "NextBlock", -1));
  Update.Major = static_cast<int>(Ini.ReadInteger(kSection, "Major", 0));
  Update.Serial = static_cast<int>(std::clamp(Ini.ReadInteger(kSection, "Serial", 0), 0LL, 65535LL));
  // A record that could not come from a run is no record.
  if (Update.File.empty() || Update.NextBlock < 0 || Update.NextBlock >= kFirmwareBlocks ||
      Update.Size <= static_cast<uint64_t>(kFirmwareImageSize) ||
      Update.Size > static_cast<uint64_t>(kFirmwareImageSize + kFirmwareMaxTrailer))
    return std::nullopt;
  return Update;
}

bool WriteInterruptedUpdate(const std::string& SettingsFile, const std::optional<TInterruptedUpdate>& Update) {
  if (SettingsFile.empty()) return false;
  IniDocument Ini;
  if (!Ini.LoadForUpdate(SettingsFile)) return false;
  Ini.EraseSection(kSection);
  // A value is one line of the file.
  if (Update && Update->File.find_first_of("\r\n") == std::string::npos) {
    Ini.WriteString(kSection, "File", Update->File);
    Ini.WriteInteger(kSection, "Size", static_cast<long long>(Update->Size));
    Ini.WriteInteger(kSection, "Modified", Update->ModifiedNs);
    Ini.WriteInteger(kSection, "NextBlock", Update->NextBlock);
    Ini.WriteInteger(kSection, "Major", Update->Major);
    if (Update->Serial != 0) Ini.WriteInteger(kSection, "Serial", Update->Serial);
  }
  return Ini.Save(SettingsFile, CodePage::Utf8, 0600).ok;
}

bool BootLoaderWaits(const TCustomOkv& Device, std::string& LoaderVersion, bool Expected) {
  TLKUpdater Probe(Device);
  Probe.Transactions = 1;
  // The loader refuses the version as unknown in its own framing. It does
  // not speak the binary one: when it is expected there, its own question
  // goes first rather than a wait for an answer that cannot come.
  if (!Expected || !Device.BinaryProtocol()) {
    TVersion Version;
    Probe.ReadVersion(Version);
    if (Probe.LastResult().Code != kUnknownCommand) return false;
  }
  Probe.SetBinaryProtocol(false);
  if (!Probe.ReadLoaderVersion()) return false;
  LoaderVersion = Probe.LoaderVersion;
  return true;
}

namespace {

// "выберите файл …, отметьте … (N) и нажмите "Записать"": how a kept run (or,
// with none kept, a new one from block 0) is finished in the update window.
std::string ResumeAdvice(const std::optional<TInterruptedUpdate>& Kept) {
  if (Kept)
    return "выберите файл \"" + Kept->File + "\", отметьте \"продолжить с блока №\" (" +
           std::to_string(Kept->NextBlock) + ") и нажмите \"Записать\".";
  return "выберите её файл, отметьте \"продолжить с блока №\" (0) и нажмите \"Записать\".";
}

// The update window is modal: the port is opened from the main window, and
// the update window opened again (it keeps its file and block).
std::string OpenPortFromTheUpdateWindow() {
  return std::string("закройте окно «Обновление ПО регистратора», ") + kOpenPortAdvice + ".";
}

}  // namespace

std::string BootLoaderWaitingText(const std::string& LoaderVersion, const std::optional<TInterruptedUpdate>& Kept,
                                  bool InUpdateWindow, bool UpdateCommandShown) {
  std::string Text = "Регистратор ждёт свою программу: отвечает его загрузчик";
  if (!LoaderVersion.empty()) Text += " (код: " + LoaderVersion + ")";
  Text += ", обновление ПО не завершено.\r";
  // The command is offered in expert mode only.
  const std::string Open = InUpdateWindow       ? ""
                           : UpdateCommandShown ? "откройте \"Обновить ПО\", "
                                                : "запустите программу с параметром okvexpert (команда \"Обновить ПО\" "
                                                  "видна только в экспертном режиме), откройте в меню \"Регистратор\", "
                                                  "\"Сервис\" пункт \"Обновить ПО\", ";
  if (Kept)
    Text += "Чтобы завершить его, " + Open + ResumeAdvice(Kept);
  else
    Text += "Прерванное обновление программе не известно. Чтобы записать программу с начала, " + Open +
            ResumeAdvice(Kept);
  return Text;
}

std::string UpdateCutText(TUpdateCut Cut, int LastWritten, const std::string& LoaderVersion,
                          const std::optional<TInterruptedUpdate>& Kept, bool SwitchTaken) {
  std::string Text = LastWritten >= kFirmwareBlocks - 1
                         ? "Обновление прервано после записи всех блоков (до №" + std::to_string(LastWritten) +
                               "), до его окончания.\r"
                         : "Обновление прервано на блоке №" + std::to_string(LastWritten + 1) +
                               (LastWritten >= 0 ? " (записаны блоки до №" + std::to_string(LastWritten) + ")"
                                                 : " (ни один блок не записан)") +
                               ".\r";
  const std::string Code = LoaderVersion.empty() ? "" : " (код: " + LoaderVersion + ")";
  switch (Cut) {
    case TUpdateCut::LoaderAnswers:
      return Text + BootLoaderWaitingText(LoaderVersion, Kept, true, true);
    case TUpdateCut::Stopped:
      return Text + "Регистратор ждёт свою программу: до остановки отвечал его загрузчик" + Code +
             ", обновление ПО не завершено.\rЧтобы завершить его, " + ResumeAdvice(Kept);
    case TUpdateCut::StoppedBeforeLoader:
      // Nothing was sent after the stop; the switch that went out before it
      // counts as done, so the controller is taken to wait in its loader,
      // its program not yet touched.
      if (SwitchTaken)
        return Text +
               "Регистратор принял команду переключения в режим обновления и по ней переходит в свой загрузчик; "
               "загрузчик до остановки не ответил. Программа регистратора ещё не изменена, обновление ПО не "
               "завершено.\rЧтобы завершить его, " + ResumeAdvice(Kept);
      return Text +
             "Команда переключения в режим обновления отправлена до остановки: регистратор, вероятно, ждёт свою "
             "программу в загрузчике, программа регистратора ещё не изменена, обновление ПО не завершено.\rЧтобы "
             "завершить его, отметьте \"продолжить с блока №\" и нажмите \"Тест связи\". Когда загрузчик ответит, " +
             ResumeAdvice(Kept) +
             " Если загрузчик не ответит, регистратор работает по прежней программе: снимите отметку \"продолжить с "
             "блока №\" и нажмите \"Записать\".";
    case TUpdateCut::StoppedBeforeResumedLoader:
      // Only the question went out: the controller is where the run this
      // one resumes left it.
      return Text +
             "Остановлено до ответа загрузчика на запрос его версии, больше ничего не отправлено. Регистратор ждёт "
             "свою программу в загрузчике, как его оставило прерванное обновление, обновление ПО не завершено.\r"
             "Чтобы завершить его, " + ResumeAdvice(Kept);
    case TUpdateCut::LinkGone:
      // Nothing can be asked of the loader now: what it last said is no news of it.
      return Text +
             "Связь с регистратором потеряна: порт закрыт. Его загрузчик, вероятно, ждёт продолжения, обновление ПО "
             "не завершено.\rЧтобы завершить его, сначала откройте порт: " + OpenPortFromTheUpdateWindow() +
             " Затем снова откройте \"Обновить ПО\", " + ResumeAdvice(Kept);
    case TUpdateCut::LoaderSilent:
      return Text +
             "Загрузчик регистратора не ответил и на запрос версии после сбоя: связи с ним нет, обновление ПО не "
             "завершено.\rЧтобы завершить его, проверьте линию: отметьте \"продолжить с блока №\" и нажмите \"Тест "
             "связи\". Когда загрузчик ответит, " + ResumeAdvice(Kept);
  }
  return Text;
}

std::string UpdateStoppedAfterExitText() {
  return "Программа регистратора записана: все блоки записаны, окончание обновления принято, команда выхода из "
         "режима обновления отправлена. Остановлено до проверки, что регистратор снова работает: по этой команде "
         "он перезапускается с новой программой.\rЧтобы проверить, закройте окно «Обновление ПО регистратора» и "
         "нажмите «Прочитать версию» (Alt+V).";
}

std::string UpdatePortClosedText(const std::string& What) {
  return "Порт закрыт: " + What + ". Откройте порт: " + OpenPortFromTheUpdateWindow() +
         " Затем снова откройте \"Обновить ПО\".";
}

bool ExplainBootLoader(TCustomOkv& Device, const std::string& SettingsFile, bool InUpdateWindow,
                       bool UpdateCommandShown) {
  if (Device.LastResult().Code != kUnknownCommand) return false;
  const TResultCode Refusal = Device.LastResult();
  std::string Version;
  if (!BootLoaderWaits(Device, Version)) return false;
  Device.SetResult(Refusal.Code, BootLoaderWaitingText(Version, ReadInterruptedUpdate(SettingsFile), InUpdateWindow,
                                                       UpdateCommandShown));
  return true;
}

TLKUpdater::TLKUpdater(const TCustomOkv& From) {
  CopyLink(From);
  SetBlockSize(kFirmwareBlockSize);
  OnDetailedInfo = [this](const TCustomDevice*, TDeviceDetailMode Mode, const std::string& Text, int Attempt) {
    DetailInfo(Mode, Attempt, Text);
  };
}

TLKUpdater::~TLKUpdater() { SetPort(nullptr); }

void TLKUpdater::CopyLink(const TCustomOkv& From) {
  SetBinaryProtocol(From.BinaryProtocol());
  SavedBinary = From.BinaryProtocol() ? 1 : 0;
  SetDeviceId(From.DeviceId());
  if (Port() != From.Port()) SetPort(From.Port());
  Transactions = From.Transactions;
  SetTimeOutMs(From.TimeOutMs());
}

void TLKUpdater::DetailInfo(TDeviceDetailMode Mode, int Attempt, const std::string& Text) {
  if (!running_) return;
  if (Mode == dmStart) {
    if (OnStatusText) OnStatusText(Text);
  } else if (Mode == dmRepeat) {
    if (OnStatusText) OnStatusText(Text + " (попытка " + std::to_string(Attempt) + ") ");
    if (OnRaiseMaximum) OnRaiseMaximum(2 * kFirmwareBlockSize);
  }
}

bool TLKUpdater::EnterUpdateMode(uint16_t Code) {
  DoAction(0, "Переключение в режим обновления", 12, 1);
  ClearSentFrame();
  Execute(EnterUpdateModeText(Code), TReplyForm::Status(), 1, 1);
  DetailDone();
  switchSent_ = !SentFrame().empty();
  switchTaken_ = LastResult().Code == 0;
  if (LastResult().Code == 101) return false;
  // A stop is obeyed here too: the loader is not asked, nothing more goes out.
  if (LastResult().Code == 6) return false;
  // A firmware that answers F8 with a refusal did not take the write code;
  // the loader's own refusal of E4 that follows would hide that.
  const TResultCode Switch = LastResult();
  const bool Refused = Switch.Code != 0 && !ReplyText().empty();
  // The controller restarts into its boot loader, which need not answer F8.
  SetBinaryProtocol(false);
  if (ReadLoaderVersion()) return true;
  if (Refused && LastResult().Code != 6)
    SetResult(Switch.Code, "Регистратор не принял код записи (" + Switch.Text +
                               "): обновление не начато, регистратор работает по прежней программе.");
  return false;
}

TUpdateCut TLKUpdater::JudgeCut() {
  if (!PortOpen()) return TUpdateCut::LinkGone;
  if (LastResult().Code == 6) return TUpdateCut::Stopped;
  // The failure may have been the loader's restart or a line that came
  // back: only an answer now tells that it waits.
  const TResultCode Failure = LastResult();
  const int Attempts = Transactions;
  Transactions = 1;
  const bool Answered = ReadLoaderVersion();
  Transactions = Attempts;
  SetLastResult(Failure);
  if (!PortOpen()) return TUpdateCut::LinkGone;
  return Answered ? TUpdateCut::LoaderAnswers : TUpdateCut::LoaderSilent;
}

bool TLKUpdater::ReadLoaderVersion() {
  DoAction(0, "Чтение версии загрузчика", 12, 1);
  Execute(kLoaderVersionText, TReplyForm::Any("the loader's version text is as long as the loader makes it"), 1,
          Transactions);
  DetailDone();
  if (LastResult().Code != 0) return false;
  LoaderVersion = LoaderVersionOf(ReplyText());
  return true;
}

bool TLKUpdater::StartUpdate(const std::string& Trailer) {
  DoAction(0, "Начало обновления", 12, 1);
  Execute(StartUpdateText(Trailer), TReplyForm::Status(), 1, Transactions);
  DetailDone();
  return LastResult().Code == 0;
}

void TLKUpdater::WriteBlock(int Address, const std::string& Data, uint8_t, int) {
  const int Block = Address / kFirmwareBlockSize;
  DetailStartText("Запись блока №" + std::to_string(Block));
  Execute(WriteBlockText(Block, Data), TReplyForm::Status(), 1, Transactions);
  if (LastResult().Code == 0) {
    LastWrittenBlock = Block;
    // A run cut without a word (the program killed, the power gone) is
    // resumed from the block kept here.
    if (running_ && interruption_ && Block + 1 - interruption_->NextBlock >= kBlocksBetweenRecords) {
      auto Kept = *interruption_;
      Kept.NextBlock = std::min(Block + 1, kFirmwareBlocks - 1);
      SetInterruption(Kept);
    }
  }
  DetailDone();
}

bool TLKUpdater::SetUpdateStamp() {
  Execute(UpdateStampText(DecodeDateTime(NowFunc())), TReplyForm::Status(), 1, Transactions);
  return LastResult().Code == 0;
}

bool TLKUpdater::FinishUpdate() {
  DoAction(0, "Окончание обновления", 12, 1);
  Execute(kFinishUpdateText, TReplyForm::Status(), 1, Transactions);
  return LastResult().Code == 0;
}

bool TLKUpdater::ExitUpdateMode() {
  StopAfterSend = true;
  DoAction(0, "Выход из режима обновления", 12, 1);
  ClearSentFrame();
  Execute(kExitUpdateModeText, TReplyForm::Any("no answer is awaited: the loader restarts the controller"), 1, 1);
  DetailDone();
  StopAfterSend = false;
  // Stopped before it went out: the loader still waits, in its own framing.
  exitSent_ = !SentFrame().empty();
  if (!exitSent_) return false;
  SetBinaryProtocol(SavedBinary != 0);
  // The controller restarts into its firmware.
  if (Pause)
    Pause(1700);
  else
    PumpedPause(1700);
  // A Stop during the pause is obeyed: the controller is not asked.
  if (Aborted()) {
    SetLastResult(StandardResultOf(6));
    return false;
  }
  int Mode = 0;
  return ReadWorkMode(Mode);
}

void TLKUpdater::PumpedPause(int Ms) {
  const auto End = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
  for (;;) {
    const auto Now = std::chrono::steady_clock::now();
    if (Now >= End) return;
    auto Slice = std::chrono::duration_cast<std::chrono::milliseconds>(End - Now);
    const int Due = MsUntilWaitPumpDue();
    if (Due >= 0) Slice = std::min(Slice, std::chrono::milliseconds(std::max(Due, 1)));
    std::this_thread::sleep_for(std::min(Slice, std::chrono::milliseconds(100)));
    RunWaitPumpWhenDue();
  }
}

void TLKUpdater::SetSettingsFile(std::string File) {
  settingsFile_ = std::move(File);
  interruption_ = ReadInterruptedUpdate(settingsFile_);
}

void TLKUpdater::SetInterruption(std::optional<TInterruptedUpdate> Update) {
  if (Update == interruption_) return;
  interruption_ = std::move(Update);
  if (!settingsFile_.empty()) WriteInterruptedUpdate(settingsFile_, interruption_);
}

bool TLKUpdater::CheckFile(const std::string& FileName, bool Resume, int FirstBlock, TFirmwareFile& File) {
  TFirmwareFileError Error = TFirmwareFileError::None;
  auto Read = ReadFirmwareFile(FileName, Error);
  if (!Read) {
    UserInterface().MessageBox(FirmwareFileMessage(Error, FileName), "Ошибка", mb::IconError);
    return false;
  }
  File = std::move(*Read);
  const bool SameFile = interruption_ && SameFirmwareFile(*interruption_, FileName);
  if (Resume && FirstBlock > 0) {
    // Blocks below FirstBlock are taken as written: only by the interrupted
    // run, with this very file.
    std::string Text;
    if (!interruption_)
      Text = "Продолжить обновление с блока №" + std::to_string(FirstBlock) +
             " нельзя: программе не известно прерванное обновление. Обновление можно начать с блока №0.";
    else if (!SameFile)
      Text = "Продолжить обновление с блока №" + std::to_string(FirstBlock) + " нельзя: файл \"" + FileName +
             "\" не тот, запись которого была прервана (прерванное обновление записывало файл \"" +
             interruption_->File + "\").";
    else if (FirstBlock > interruption_->NextBlock && interruption_->NextBlock <= 0)
      Text = "Продолжить обновление с блока №" + std::to_string(FirstBlock) +
             " нельзя: ни один блок не был записан. Обновление можно начать с блока №0.";
    else if (FirstBlock > interruption_->NextBlock)
      Text = "Продолжить обновление с блока №" + std::to_string(FirstBlock) + " нельзя: записаны только блоки до №" +
             std::to_string(interruption_->NextBlock - 1) + ".";
    if (!Text.empty()) {
      UserInterface().MessageBox(Text, "Ошибка", mb::IconError);
      return false;
    }
  }
  if (!PortOpen()) {
    UserInterface().MessageBox(UpdatePortClosedText("обновление не начато"), "Ошибка", mb::IconError);
    return false;
  }
  if (!Resume) {
    // The version the shell holds may come from an earlier connection.
    TVersion Version;
    ReadVersion(Version);
    if (LastResult().Code != 0) {
      ExplainBootLoader(*this, settingsFile_, true);
      ShowError("Ошибка", "", 0, {0, 6});
      return false;
    }
    ControllerVersion = Version;
  }
  // Named before its board is judged by the file: the user learns which
  // controller it is whatever the file's verdict.
  if (!IdentifyUpdated(Resume, SameFile)) return false;
  bool Accepted;
  if (!Resume)
    Accepted = HardwareCodeAccepted(ControllerVersion.Major, File.HardwareCode);
  else if (SameFile && interruption_->Major != 0)
    Accepted = HardwareCodeAccepted(interruption_->Major, File.HardwareCode);
  else
    Accepted = HardwareCodeKnown(File.HardwareCode);  // the loader cannot tell its board
  if (!Accepted) {
    UserInterface().MessageBox(FirmwareFileMessage(TFirmwareFileError::WrongVersion, FileName), "Ошибка",
                               mb::IconError);
    return false;
  }
  return true;
}

bool TLKUpdater::IdentifyUpdated(bool Resume, bool SameFile) {
  // Whose firmware is replaced: a first run asks the controller itself; a
  // resumed one talks to a loader, which cannot say, and keeps the number
  // its first run identified.
  ControllerSerial = 0;
  if (Resume) {
    if (SameFile) ControllerSerial = static_cast<uint16_t>(interruption_->Serial);
    return true;
  }
  uint16_t Serial = 0;
  if (IdentifyController) {
    if (!IdentifyController(Serial)) return false;
  } else {
    uint8_t Address = 0;
    IdentifyDevice(Serial, Address, true);
    if (LastResult().Code != 0) {
      ShowError("Ошибка", "", 0, {0, 6});
      return false;
    }
  }
  ControllerSerial = Serial;
  return true;
}

bool TLKUpdater::UpdateFromFile(const std::string& FileName, uint16_t Code, bool Resume, int FirstBlock) {
  // Blocks before the first are skipped only when an interrupted run wrote them.
  FirstBlock = Resume ? std::clamp(FirstBlock, 0, kFirmwareBlocks - 1) : 0;
  TFirmwareFile File;
  runStarted_ = false;
  // Taken before the file is read: a file changed during the run is another one.
  auto Identity = FirmwareFileIdentity(FileName);
  if (!CheckFile(FileName, Resume, FirstBlock, File)) return false;
  runStarted_ = true;
  if (OnRunStart) OnRunStart();
  const std::string Hex = hex::FromBytes(File.Image);
  int CheckedMajor = Resume ? 0 : ControllerVersion.Major;
  if (Resume && Identity && interruption_ && SameFirmwareFile(*interruption_, FileName))
    CheckedMajor = interruption_->Major;

  LastWrittenBlock = FirstBlock - 1;
  // The run is kept from its start, before the loader takes over, and put
  // back as it was when the loader never did.
  const std::optional<TInterruptedUpdate> Before = interruption_;
  if (Identity) {
    Identity->NextBlock = FirstBlock;
    Identity->Major = CheckedMajor;
    Identity->Serial = ControllerSerial;
  }
  SetInterruption(Identity);
  if (Progress) {
    Progress->SetDevice(this);
    Progress->ShowProgress("Работа с регистратором", 0, 2, 0);
  }
  running_ = true;

  bool Success = false;
  bool LoaderLeft = false;  // the loader was told to hand back to the firmware
  bool Finished = false;    // every block written and the finish taken
  switchSent_ = switchTaken_ = exitSent_ = false;
  const bool Entered = Resume ? (SetBinaryProtocol(false), ReadLoaderVersion()) : EnterUpdateMode(Code);
  // Stopped once the controller was sent to its loader (in this run or the
  // one resumed) and before the loader answered: it is taken to wait there.
  const bool StoppedBeforeLoader = !Entered && LastResult().Code == 6 && (Resume || switchSent_);
  if (Entered) {
    // A stopped start may have reached the loader: nothing more is sent, and
    // the loader is left waiting for the run to be resumed from its first block.
    if (!StartUpdate(File.Trailer) && LastResult().Code != 6) {
      // Keep the refusal as the run's result: leaving the loader must not hide it.
      const TResultCode Refusal = LastResult();
      ExitUpdateMode();
      LoaderLeft = exitSent_;
      SetLastResult(Refusal);
    } else if (LastResult().Code == 0) {
      DoAction(0, "Обновление программы", static_cast<int>(Hex.size()), 0);
      const int Address = FirstBlock * kFirmwareBlockSize;
      WriteData(Address, Hex.substr(static_cast<size_t>(Address) * 2), static_cast<uint32_t>(kFirmwareImageSize - Address),
                kMemFlash);
      DetailDone();
      // The date stamp's refusal does not stop the update; a Stop does.
      if (LastResult().Code == 0 && (SetUpdateStamp() || LastResult().Code != 6) && FinishUpdate()) {
        Finished = true;
        Success = ExitUpdateMode();
        LoaderLeft = exitSent_;
      }
    }
  }

  const bool LoaderWaits = (Entered && !LoaderLeft && !Success) || StoppedBeforeLoader;
  // Stopped after the loader was told to hand back, before the firmware was heard from.
  const bool StoppedAfterExit = Finished && LoaderLeft && !Success && LastResult().Code == 6;
  // Judged while the progress still shows: it may ask the loader.
  const TUpdateCut Cut = StoppedBeforeLoader ? (Resume ? TUpdateCut::StoppedBeforeResumedLoader
                                                       : TUpdateCut::StoppedBeforeLoader)
                         : LoaderWaits       ? JudgeCut()
                                             : TUpdateCut::Stopped;
  running_ = false;
  if (Progress) {
    Progress->HideProgress();
    Progress->SetDevice(ProgressOwner);
  }
  if (Success) {
    SetInterruption(std::nullopt);
    UserInterface().MessageBox(kUpdateDoneText, "Обновление ПО регистратора", mb::Ok | mb::IconInformation);
    return true;
  }
  if (StoppedAfterExit) {
    // Nothing is left to resume: the whole program went out and was taken.
    SetInterruption(std::nullopt);
    UserInterface().MessageBox(UpdateStoppedAfterExitText(), "Обновление ПО регистратора", mb::Ok | mb::IconWarning);
    return false;
  }
  if (LoaderWaits) {
    // The loader stays active: this run can be resumed after its last block.
    if (Identity) {
      // All blocks written but the finish refused: the last one is sent again.
      Identity->NextBlock = std::min(LastWrittenBlock + 1, kFirmwareBlocks - 1);
      Identity->Major = CheckedMajor;
      Identity->Serial = ControllerSerial;
    }
    SetInterruption(Identity);
  } else {
    SetInterruption(Before);
  }
  if (!LoaderWaits) {
    ShowError("Ошибка при обновлении ПО", "", mb::IconError, {0, 6});
    return false;
  }
  // Stopped by the user or cut by the line, the controller is left in its
  // loader: the user learns where the run stopped, what is known of the
  // controller now, and how to finish.
  const std::string Text = UpdateCutText(Cut, LastWrittenBlock, LoaderVersion, interruption_, switchTaken_);
  if (LastResult().Code == 6)
    UserInterface().MessageBox(Text, "Обновление ПО регистратора", mb::Ok | mb::IconWarning);
  else if (Cut == TUpdateCut::LinkGone)
    // The text says the port is closed and how to open it from this modal
    // window; the device's own words would say it again, in a form that
    // cannot be followed while the window is open.
    UserInterface().MessageBox(Text, "Ошибка при обновлении ПО", mb::IconError);
  else
    // Where the run stopped leads; the controller's words are its reason.
    ShowWhatHappened(*this, Text, "Ошибка при обновлении ПО", mb::IconError, {0, 6});
  return false;
}
