#include "app/config_write.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>

#include "adapters/adapter_registry.h"
#include "adapters/series_adapter.h"
#include "app/app_context.h"
#include "app/config_read.h"
#include "app/connect_controller.h"
#include "app/suite_link.h"
#include "common/hex_text.h"
#include "editions/controller_edition.h"
#include "editions/okv33042_lkx.h"
#include "controller/command_text.h"
#include "controller/user_interface.h"
#include "controller/value_codec.h"

namespace {

const char* const kErrorCaption = "Ошибка";

// Whether the suffix's first letter is Letter or later. Controllers write
// their revision letter in either case (19.15t, 24.16X): in character order
// every lower-case letter would come after 'U' and 'X', and the checks would
// pass any such firmware, so the letter's place in the alphabet decides. No
// suffix is older than any letter.
bool SuffixAtLeast(const std::string& Suffix, char Letter) {
  if (Suffix.empty()) return false;
  return std::toupper(static_cast<unsigned char>(Suffix[0])) >= static_cast<unsigned char>(Letter);
}

std::string SerialText(const TOkv33042LKEprom& image) { return std::to_string(image.SerialNumber); }

std::string AdapterTypeName(int code) {
  if (std::unique_ptr<TOkv33042SeriesAdapter> adapter = CreateAdapterOfType(code, nullptr)) return adapter->Caption();
  return std::string(AdapterTypeCaption(code));
}

}  // namespace

int FindMissingDriver(TOkv33042LK& Device, const TOkv33042LKEprom& Image) {
  const bool anyAdapter =
      std::any_of(Image.Adapters.begin(), Image.Adapters.end(), [](const auto& a) { return a != nullptr; });
  if (!anyAdapter) return -1;
  std::vector<int> installed;
  Device.ReadInstalledDrivers(installed);
  // A lost or garbled answer says nothing about the drivers.
  if (Device.LastResult().Code != 0) return kDriversUnknown;
  for (const auto& adapter : Image.Adapters) {
    if (adapter == nullptr) continue;
    if (std::find(installed.begin(), installed.end(), adapter->TypeCode()) == installed.end())
      return adapter->TypeCode();
  }
  return -1;
}

std::string NotTechnologicalMessage(bool ExpertMode) {
  std::string text =
      "Невозможно записать конфигурацию устройства!\rВозможно устройство находится не в технологическом режиме.\r";
  if (ExpertMode) return text + "Включите его командой «Регистратор → Сервис → Технологический режим» (Ctrl+Alt+T).";
  return text +
         "Технологический режим включает команда «Регистратор → Сервис → Технологический режим»; она есть, когда "
         "программа запущена с ключом okvexpert.";
}

bool CheckRouteExtensions(TOkv33042LK& Device, const TOkv33042LKEprom& Image) {
  const int used = Image.Routes ? Image.Routes->UsedExtensionKinds() : 0;
  if (used == 0) return true;
  const int allowed = Device.ReadAllowedRouteExtensions();
  if (Device.LastResult().Code != 0) return false;
  return (allowed & used) == used;
}

bool FirmwareSupportsBasePriority(const TVersion& Version) {
  return Version.Minor > 15 || (Version.Minor == 15 && SuffixAtLeast(Version.Suffix, 'U'));
}

bool FirmwareSupportsBaseLock(const TVersion& Version) {
  return Version.Minor > 16 || (Version.Minor == 16 && SuffixAtLeast(Version.Suffix, 'X'));
}

bool CheckBasePriority(const TVersion& Version, const TOkv33042LKEprom& Image) {
  if (FirmwareSupportsBasePriority(Version)) return true;
  return std::none_of(Image.Bases.begin(), Image.Bases.end(),
                      [](const TDatabaseDesc& d) { return d.DatabaseType == kBaseArchive && d.Priority > 0; });
}

bool CheckBaseLock(const TVersion& Version, const TOkv33042LKXEprom& Image) {
  // A base blocked by the block table needs the feature as much as the lock setting does.
  return (Image.BaseLock < 0 && Image.MaxBlockTableIndex < 0) || FirmwareSupportsBaseLock(Version);
}

bool CheckMemorySizes(TOkv33042LK& Device, const TOkv33042LKEprom& Image) {
  TLKMemorySizes sizes;
  if (!Device.DetectMemorySizes(sizes)) return false;
  return sizes.Ram == Image.RamSizeKB && sizes.Eprom == Image.EpromSizeKB && sizes.Flash == Image.FlashSizeKB;
}

namespace {

// A question of the gate that failed (the link lost, a garbled answer): said
// once, as the command's Refused, which was not carried out, in the words
// ShowError would give it (a controller waiting in its boot loader is named).
// A Stop says nothing. Either way it is said: the device's result is then 0,
// or 6 for the Stop.
void ShowGateFailure(TCustomDevice& Device, const std::string& Refused) {
  if (Device.LastResult().Code == 6) return;
  if (Device.OnShowError) Device.OnShowError(Device);
  UserInterface().MessageBox(Refused + Device.LastResult().Text, kErrorCaption, mb::Ok | mb::IconError);
  Device.SetResult(0, "OK");
}

// The one gate every write to the controller passes before its first byte
// goes out: the controller's generation and edition, its serial number (the
// partial write changes only what differs, so the controller must be the one
// the configuration belongs to; the full write gives the controller it
// writes its own number), its drivers, route extensions and base features
// and, with Checks, its memory sizes. False when the write must not go on:
// the reason has been shown (the progress window hidden first) and nothing
// was written.
bool PassWriteGate(TAppContext& Context, TOkv33042LKX& Device, TOperationProgress& Progress, bool Full, bool Checks,
                   TControllerIdentity& Identity) {
  const TOkv33042LKXEprom& image = *Device.Eprom();
  const char* refused = Full ? kFullWriteRefused : kPartialWriteRefused;
  if (!PassControllerGate(Context, Device, [&] { Progress.Hide(); }, refused, Identity,
                          Full ? TGateOwner::Any : TGateOwner::Own, kPartialWriteReadOrWrite))
    return false;
  const TVersion& version = Identity.Version;
  const auto failed = [&] {
    Progress.Hide();
    ShowGateFailure(Device, refused);
    return false;
  };
  const auto refuse = [&](const std::string& text, unsigned flags) {
    Progress.Hide();
    UserInterface().MessageBox(text, kErrorCaption, flags);
    return false;
  };
  const int missing = FindMissingDriver(Device, image);
  if (missing == kDriversUnknown) return failed();
  if (missing >= 0) {
    refuse(kMissingDriverMessage + AdapterTypeName(missing), mb::Ok);
    Device.SetResult(0, "OK");
    return false;
  }
  if (!CheckRouteExtensions(Device, image)) {
    if (Device.LastResult().Code != 0) return failed();
    return refuse(kMissingExtensionMessage, mb::Ok);
  }
  if (!CheckBasePriority(version, image)) return refuse(kPriorityMessage, mb::Ok);
  if (!CheckBaseLock(version, image)) return refuse(kLockMessage, mb::Ok);
  if (Checks && !CheckMemorySizes(Device, image)) {
    if (Device.LastResult().Code != 0) return failed();
    return refuse(kMemorySizeMessage, mb::Ok);
  }
  return true;
}

// Whether the controller may hold a block of the write just made: it took
// them all, or one went out and no refusal of the controller's own answered it.
bool AnyBlockTaken(const TCustomDevice& Device) {
  if (Device.LastWriteAddress() < 0) return false;
  const int code = Device.LastResult().Code;
  return code == 0 || Device.LastWriteAddress() > 0 || FindControllerStatus(code) == nullptr;
}

// What the user must do after a write cut while its blocks went out: only a
// lost link is waited for; a user's Stop or the controller's refusal of a
// block did not lose it.
// Checked: the write checked the memory sizes, as the partial write does,
// which then completes it; one that skipped them (Shift) is completed only
// by a write that skips them too.
std::string IncompleteText(const TCustomDevice& Device, bool Checked) {
  std::string text = kIncompleteConfiguration;
  if (Device.LastResult().Code == 6)
    text = kIncompleteAfterStop;
  else if (FindControllerStatus(Device.LastResult().Code) != nullptr)
    text = kIncompleteAfterRefusal;  // the controller's refusal of a block is no lost link
  if (!Checked) text = text.substr(0, text.rfind(" (")) + " " + kShiftWriteDoor;
  return text;
}

// Where a write cut while its blocks went out stopped, what the controller
// now holds and what to do; the same words for the full and the partial write.
std::string CutWriteText(const TCustomDevice& Device, bool Checked) {
  char text[128];
  std::snprintf(text, sizeof text, kImageWriteFailedFormat, static_cast<unsigned>(Device.LastWriteAddress()));
  return std::string(text) + "\r" + IncompleteText(Device, Checked);
}

// The controller refused writing (code 103), most likely outside
// technological mode: the explanation replaces the result, with where the
// write stopped when blocks had gone in before.
void ShowNotTechnological(TAppContext& Context, TCustomDevice& Device, TOperationProgress& Progress, bool Written,
                          bool Checked) {
  Progress.Hide();
  std::string text = NotTechnologicalMessage(Context.ExpertMode);
  if (Written) text += "\r" + CutWriteText(Device, Checked);
  Device.SetResult(0, "OK");
  UserInterface().MessageBox(text, kErrorCaption, mb::Ok);
}

}  // namespace

std::string OtherControllerText(uint16_t Connected, uint16_t Configuration, const std::string& Refused,
                                const std::string& Advice) {
  return Refused + "к порту подключён регистратор N " + std::to_string(Connected) +
         ", а открыта конфигурация регистратора N " + std::to_string(Configuration) + ". " + Advice;
}

std::string OtherGenerationText(const std::string& VersionText) {
  // The short version command pads its text with blanks.
  const std::string version = VersionText.substr(0, VersionText.find_last_not_of(' ') + 1);
  return "К порту подключён регистратор версии «" + version +
         "». Программа работает с регистраторами 3304.2LKX версий 23, 24 и 26: подключите такой регистратор "
         "или проверьте, к какому порту он подключён (\"Настройка порта\").";
}

namespace {

// The one identification of the controller behind the link before a command
// changes it. Configuration: the command works with the controller as this
// program configures it, so its generation and edition must be this
// program's; the firmware update binds its file to the board by the file's
// own hardware code instead.
bool PassGate(TAppContext& Context, TOkv33042LK& Device, const std::function<void()>& Hide, const char* Refused,
              TControllerIdentity& Identity, TGateOwner Owner, const char* Advice, bool Configuration) {
  const std::string name = Refused != nullptr ? Refused : "";
  const auto refuse = [&](const std::string& text) {
    Hide();
    Device.SetResult(0, "OK");
    UserInterface().MessageBox(name + text, kErrorCaption, mb::Ok | mb::IconError);
    return false;
  };
  // Nothing goes under a key the last command was let through with.
  Device.SetGateSerial(std::nullopt);
  Identity = {};
  Device.ReadVersion(Identity.Version);
  if (Device.LastResult().Code == 0) Device.IdentifyDevice(Identity.Serial, Identity.Address, true);
  if (Device.LastResult().Code != 0) {
    Hide();
    ShowGateFailure(Device, name);
    return false;
  }
  NoteConnectedController(Context, Identity.Serial, Identity.Address, false, Identity.Version.Text);
  if (Configuration && !IsSupportedVersion(Identity.Version))
    return refuse(std::string(kWrongTypeMessage) + "\r" + OtherGenerationText(Identity.Version.Text));
  if (const TControllerEdition edition = EditionOfVersion(Identity.Version);
      Configuration && edition != TControllerEdition::LKX)
    return refuse(std::string(kWrongTypeMessage) + "\r" + OtherEditionText(edition, Identity.Version.Text));
  const uint16_t owner = Device.Eprom() != nullptr ? Device.Eprom()->SerialNumber : 0;
  const bool owned =
      Owner == TGateOwner::Any || Identity.Serial == owner || (Owner == TGateOwner::OwnOrNone && owner == 0);
  if (!owned) return refuse(OtherControllerText(Identity.Serial, owner, "", Advice));
  // What follows goes under the number the controller answered with, the
  // configuration's own or, under a configuration of no controller, its own.
  Device.SetGateSerial(Identity.Serial);
  return true;
}

}  // namespace

bool PassControllerGate(TAppContext& Context, TOkv33042LK& Device, const std::function<void()>& Hide,
                        const char* Refused, TControllerIdentity& Identity, TGateOwner Owner, const char* Advice) {
  return PassGate(Context, Device, Hide, Refused, Identity, Owner, Advice, true);
}

bool PassFirmwareGate(TAppContext& Context, const char* Refused, TControllerIdentity& Identity) {
  TOkv33042LKX* device = Context.CurrentDevice();
  if (device == nullptr) return false;
  TOperationProgress progress(Context.Progress, device);
  return PassGate(Context, *device, [&] { progress.Hide(); }, Refused, Identity, TGateOwner::OwnOrNone,
                  kReadConfigurationAdvice, false);
}

bool PassControllerGate(TAppContext& Context, const char* Refused, TGateOwner Owner, TControllerIdentity* Identity,
                        const char* Advice) {
  TOkv33042LKX* device = Context.CurrentDevice();
  if (device == nullptr) return false;
  TControllerIdentity identity;
  TOperationProgress progress(Context.Progress, device);
  return PassControllerGate(Context, *device, [&] { progress.Hide(); }, Refused, Identity ? *Identity : identity,
                            Owner, Advice);
}

uint8_t WriteConfigurationChecked(TAppContext& Context, TSuiteLink& Suite, bool Checks, TWriteFailure* Failure) {
  TWriteFailure ignored;
  TWriteFailure& failure = Failure != nullptr ? *Failure : ignored;
  failure = {};
  TOkv33042LKX* device = Context.CurrentDevice();
  if (device == nullptr || device->Eprom() == nullptr) return 0;
  TOkv33042LKXEprom& image = *device->Eprom();
  TOperationProgress progress(Context.Progress, device);
  TControllerIdentity controller;
  if (!PassWriteGate(Context, *device, progress, true, Checks, controller)) return 0;

  // The header gets the number the controller goes by. The configuration
  // keeps it once the controller may have taken a block (a cut write is
  // completed by the partial write, which asks for that number); a write
  // refused or built to nothing renames nothing.
  const uint16_t owner = image.SerialNumber;
  image.SerialNumber = controller.Serial;
  device->ResetLastWriteAddress();
  device->WriteConfigurationImage();
  if (!AnyBlockTaken(*device)) image.SerialNumber = owner;
  if (device->LastResult().Code == 103) {
    ShowNotTechnological(Context, *device, progress, device->LastWriteAddress() > 0, Checks);
    return 0;
  }
  // From here on the controller's memory is being changed: a failure says
  // where the write stopped, what the controller is left with and what to do.
  const auto stopped = [&] { return device->LastResult().Code == 6; };
  if (device->LastResult().Code != 0 && device->LastWriteAddress() >= 0) failure = {CutWriteText(*device, Checks)};
  if (device->LastResult().Code == 0 && image.HoldsProgramCode()) {
    device->WriteAnalysisProgram();
    if (device->LastResult().Code != 0)
      failure = {std::string(kProgramWriteFailed) + "\r" + IncompleteText(*device, Checks)};
  }
  bool restarted = false;
  if (device->LastResult().Code == 0) {
    device->Regenerate(controller.Serial);
    if (device->LastResult().Code != 0) failure = {stopped() ? kRegenerationStopped : kRegenerationFailed};
    restarted = device->LastResult().Code == 0;
  }
  // Restarted, the controller runs the new image whatever its check finds:
  // the journal has the write, with the check's outcome.
  std::string difference;
  std::string outcome;
  if (Checks && restarted) {
    const int offset = device->VerifyConfiguration();
    if (device->LastResult().Code != 0) {
      failure = {stopped() ? kVerificationStopped : kVerificationFailed};
      outcome = "; проверка не выполнена: " + device->LastResult().Text;
    } else if (offset >= 0) {
      char text[64];
      std::snprintf(text, sizeof text, "Ошибка EPROM по адресу %04Xh .", static_cast<unsigned>(offset));
      difference = text;
      outcome = "; " + difference;
    }
  }
  progress.Hide();
  if (restarted) Suite.WriteJournal("В регистратор N " + SerialText(image) + " загружен образ EPROM" + outcome);
  // The controller keeps what was written, but the write did not succeed.
  if (!difference.empty()) {
    UserInterface().MessageBox(difference, kErrorCaption, mb::Ok);
    return 0;
  }
  return static_cast<uint8_t>(device->LastResult().Code);
}

void WriteCommand(TAppContext& Context, TSuiteLink& Suite, bool Shift) {
  TOkv33042LKX* device = Context.CurrentDevice();
  if (device == nullptr) return;
  if (!Shift && !AnalyseImage(Context, false)) return;
  TConfigurationUi* ui = ConfigurationUi();
  if (!Shift && (ui == nullptr || !ui->ConfirmSchemeWrite())) return;
  const uint16_t owner = device->Eprom() != nullptr ? device->Eprom()->SerialNumber : 0;
  TWriteFailure failure;
  if (WriteConfigurationChecked(Context, Suite, !Shift, &failure) != 0) ShowWriteFailure(*device, failure);
  // The configuration is now the controller's it went into.
  if (device->Eprom() != nullptr && device->Eprom()->SerialNumber != owner && Context.RefreshDeviceInfo)
    Context.RefreshDeviceInfo();
  if (ui != nullptr) ui->UpdateCrcLabel();
}

bool ShowWriteFailure(TCustomDevice& Device, const TWriteFailure& Failure) {
  // A Stop before anything was written is no error to report; one that cut
  // a step after the checks left the controller in a state the user must know.
  if (Failure.Step.empty()) return Device.ShowError(kErrorCaption, "", mb::Ok | mb::IconError, {0, 6}) >= 0;
  return Device.ShowError(kErrorCaption, Failure.Step, mb::Ok | mb::IconError, {0}) >= 0;
}

std::vector<TByteRun> DifferingRuns(const std::string& New, const std::string& Old) {
  std::vector<TByteRun> runs;
  size_t start = 0;
  bool open = false;
  for (size_t k = 0; k <= New.size(); ++k) {
    const bool differs = k < New.size() && (k >= Old.size() || New[k] != Old[k]);
    if (differs && !open) {
      start = k;
      open = true;
    } else if (!differs && open) {
      runs.push_back({static_cast<int>(start), New.substr(start, k - start)});
      open = false;
    }
  }
  return runs;
}

bool WriteDifferingRuns(TOkv33042LK& Device, int Address, const std::string& Built, const std::string& Held) {
  bool written = false;
  for (const TByteRun& run : DifferingRuns(Built, Held)) {
    Device.WriteData(Address + run.Address, hex::FromBytes(run.Bytes), static_cast<uint32_t>(run.Bytes.size()),
                     kMemEprom);
    if (Device.LastResult().Code != 0) return written;
    written = true;
  }
  return written;
}

namespace {

// One stretch of the EPROM the partial write compares and writes: where it
// begins, what the build puts there and what the controller holds there.
struct TComparedArea {
  int Address = 0;
  std::string Built;
  std::string Held;
};

// Everything the full write sends, as the build has it: the configuration
// (the password bytes are the controller's own and are never compared) and
// an EPROM program whose bytes the image holds. Empty when the build refused.
std::vector<TComparedArea> BuiltAreas(TOkv33042LKX& Device) {
  std::string text;
  Device.BuildImage(text);
  if (text.empty()) return {};
  const int end = Device.ConfigurationEnd(text);
  std::vector<TComparedArea> areas{{0, HexToBytes(text.substr(0, 2 * static_cast<size_t>(end))), {}}};
  const TOkv33042LKXEprom& image = *Device.Eprom();
  if (image.HoldsProgramCode() && image.ProgramDesc.MemoryKind == kMemEprom)
    areas.push_back({image.ProgramDesc.ProgramAddress, HexToBytes(image.ProgramDesc.ProgramText), {}});
  return areas;
}

// Reads what the controller holds over each area, in this run: nothing it
// was believed to hold before is relied on. False, with the device's result
// saying why, when a read failed.
bool ReadHeldAreas(TOkv33042LKX& Device, std::vector<TComparedArea>& Areas) {
  int total = 0;
  for (const TComparedArea& area : Areas) total += static_cast<int>(area.Built.size());
  Device.DoAction(0, "Чтение конфигурации регистратора для сравнения", 2 * total, 1);
  for (TComparedArea& area : Areas) {
    std::string text;
    Device.ReadData(area.Address, static_cast<uint32_t>(area.Built.size()), kMemEprom, text);
    if (Device.LastResult().Code != 0) return false;
    area.Held = HexToBytes(text);
    if (area.Held.size() != area.Built.size()) {
      Device.SetLastResult(StandardResultOf(25));
      return false;
    }
  }
  return true;
}

}  // namespace

uint8_t PartialWriteConfiguration(TAppContext& Context, TSuiteLink& Suite, TWriteFailure* Failure) {
  TWriteFailure ignored;
  TWriteFailure& failure = Failure != nullptr ? *Failure : ignored;
  failure = {};
  TOkv33042LKX* device = Context.CurrentDevice();
  if (device == nullptr || device->Eprom() == nullptr) return 1;
  if (device->LoadedImage.empty() && !device->ConfigurationTaken()) {
    device->SetResult(1, "Необходимо считать EPROM");
    return 1;
  }
  const TOkv33042LKXEprom& image = *device->Eprom();
  device->SetResult(0, "");
  TOperationProgress progress(Context.Progress, device);
  const auto stop = [&] {
    progress.Hide();
    return static_cast<uint8_t>(device->LastResult().Code);
  };
  TControllerIdentity controller;
  if (!PassWriteGate(Context, *device, progress, false, true, controller)) return 0;
  std::vector<TComparedArea> areas = BuiltAreas(*device);
  if (areas.empty()) return stop();  // the build refused; its result says why
  if (!ReadHeldAreas(*device, areas)) return stop();
  // The controller is the configuration's by the number it answers with;
  // whatever its header holds (a blank EPROM, a configuration written
  // elsewhere) is compared and written over like any other byte.
  TComparedArea& configuration = areas.front();
  // The controller keeps its own password: its bytes are never written.
  const auto [first, end] = device->PasswordBytes();
  if (configuration.Built.size() >= static_cast<size_t>(end))
    configuration.Built.replace(static_cast<size_t>(first), static_cast<size_t>(end - first), configuration.Held,
                                static_cast<size_t>(first), static_cast<size_t>(end - first));
  Suite.WriteJournal("Попытка загрузки образа EPROM в регистратор N " + SerialText(image));
  bool written = false;
  device->ResetLastWriteAddress();
  for (const TComparedArea& area : areas) {
    written = WriteDifferingRuns(*device, area.Address, area.Built, area.Held) || written;
    if (device->LastResult().Code != 0) break;
  }
  const TResultCode result = device->LastResult();
  if (written) {
    if (result.Code == 6) {
      Suite.WriteJournal("Попытка загрузки образа EPROM в регистратор прервана");
    } else if (result.Code == 103) {
      Suite.WriteJournal("Невозможно записать конфигурацию устройства");
    } else if (result.Code != 0) {
      Suite.WriteJournal("Попытка загрузки образа EPROM в регистратор завершена с ошибкой: " + result.Text + " (код " +
                         std::to_string(result.Code) + ")");
    } else {
      device->Regenerate(controller.Serial);
      if (device->LastResult().Code != 0)
        failure = {device->LastResult().Code == 6 ? kRegenerationStopped : kRegenerationFailed};
      else
        Suite.WriteJournal("В регистратор N " + SerialText(image) + " загружен образ EPROM");
    }
  }
  if (result.Code == 103) {
    ShowNotTechnological(Context, *device, progress, written, true);
    return 0;
  }
  // Once a block went out, the controller's configuration may be part old, part new.
  if (result.Code != 0 && device->LastWriteAddress() >= 0) failure = {CutWriteText(*device, true)};
  return stop();
}

void PartialWriteCommand(TAppContext& Context, TSuiteLink& Suite) {
  TOkv33042LKX* device = Context.CurrentDevice();
  if (device == nullptr) return;
  // The checks of the full write's analysis, before the question.
  if (!AnalyseImage(Context, false)) return;
  if (UserInterface().MessageBox(kPartialWriteQuestion, "Подтверждение", mb::OkCancel | mb::IconQuestion) != mb::IdOk)
    return;
  TWriteFailure failure;
  if (PartialWriteConfiguration(Context, Suite, &failure) != 0) ShowWriteFailure(*device, failure);
}
