#include "app/connect_controller.h"

#include <cstdint>
#include <optional>
#include <string>

#include "app/app_context.h"
#include "app/config_write.h"
#include "editions/controller_edition.h"
#include "editions/okv33042_lkx.h"
#include "controller/user_interface.h"

namespace {

std::optional<int> TwoDigits(std::string_view text) {
  if (text.empty() || text.size() > 2) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}


}  // namespace

TVersion ParseVersion(std::string_view Text) {
  TVersion version;
  if (Text.size() < 3) return version;
  const auto separator = static_cast<unsigned char>(Text[2]);
  if (separator < 32 || separator > 47) return version;
  const auto major = TwoDigits(Text.substr(0, 2));
  const auto minor = TwoDigits(Text.substr(3, 2));
  if (!major || !minor) return version;
  version.Text = std::string(Text);
  version.Major = *major;
  version.Minor = *minor;
  version.Suffix = std::string(Text.size() > 5 ? Text.substr(5) : std::string_view());
  return version;
}

bool IsSupportedVersion(const TVersion& Version) {
  return Version.Major == 23 || Version.Major == 24 || Version.Major == 26;
}

std::string OtherControllerNotice(uint16_t Connected, uint16_t Configuration) {
  // Said by commands that only read: overwriting the controller with the
  // open configuration is no way to what they do.
  return "К порту подключён регистратор N " + std::to_string(Connected) + ", а открыта конфигурация регистратора N " +
         std::to_string(Configuration) + ": она не изменена. Его собственную конфигурацию откроет «Чтение из " +
         "регистратора».";
}

void NoteConnectedController(TAppContext& Context, uint16_t Serial, uint8_t Address, bool Refresh,
                             const std::string& Version) {
  // The short version command pads its text with blanks.
  const std::string version = Version.substr(0, Version.find_last_not_of(' ') + 1);
  const TAppContext::TConnectedController now{true, Serial, Address, version};
  const TAppContext::TConnectedController& before = Context.Connected;
  const bool changed =
      !before.Known || before.Serial != Serial || before.Address != Address || before.Version != version;
  Context.Connected = now;
  if ((Refresh || changed) && Context.RefreshDeviceInfo) Context.RefreshDeviceInfo();
}

int ConnectController(TAppContext& Context, bool Refresh, TConnectPurpose Purpose, bool WithProgress) {
  TOkv33042LKX* device = Context.CurrentDevice();
  if (device == nullptr) return 1;
  TProgressScope progress(WithProgress ? Context.Progress : nullptr, device, "Работа с регистратором", 0, 2);
  const TAppContext::TConnectedController named = Context.Connected;

  TVersion version;
  std::string text;
  device->ReadDeviceVersion(text);
  Context.VersionText = text;
  int code = device->LastResult().Code;
  if (code == 0) {
    version = ParseVersion(Context.VersionText);
  } else if (code == 101) {
    Context.VersionText.clear();
    device->ReadVersion(version);
    code = device->LastResult().Code;
  }
  uint16_t serial = 0;
  uint8_t address = 0;
  if (code == 0) {
    device->IdentifyDevice(serial, address, true);
    code = device->LastResult().Code;
    if (code != 0) {
      progress.Hide();
      UserInterface().MessageBox("Ошибка связи или установлен пароль", "Ошибка", mb::Ok | mb::IconError);
      return code;
    }
    int mode = 0;
    device->ReadWorkMode(mode);
    code = device->LastResult().Code;
  }
  progress.Hide();
  if (code != 0) {
    device->ShowError("Ошибка", "", mb::Ok | mb::IconError, {0, 6});
    return code;
  }
  device->SetResult(0, "OK");
  // The version block when the controller gave one, else the short version.
  const std::string shown = Context.VersionText.empty() ? version.Text : Context.VersionText;
  // A 3304.2LK controller is named with what the program does with it; the
  // shell's parsing does not take its mark (24.L05), nor an older generation.
  const bool lkMark = version.Text.empty() && EditionOfVersionText(Context.VersionText) == TControllerEdition::LK;
  if (lkMark || (IsSupportedVersion(version) && EditionOfVersion(version) == TControllerEdition::LK)) {
    const std::string text = OtherEditionText(TControllerEdition::LK, lkMark ? Context.VersionText : version.Text);
    // Refused, it is still the controller that answered: the panel names it.
    NoteConnectedController(Context, serial, address, false, shown);
    UserInterface().MessageBox(text, "Ошибка", mb::Ok | mb::IconError);
    device->SetResult(kOtherEdition, text);
    return kOtherEdition;
  }
  if (!IsSupportedVersion(version)) {
    NoteConnectedController(Context, serial, address, false, shown);
    // The verdict, then the version the controller gave and what to do.
    const std::string given = version.Text.empty() ? Context.VersionText : version.Text;
    UserInterface().MessageBox(std::string("Неизвестная версия устройства !\r") + OtherGenerationText(given), "Ошибка",
                               mb::Ok | mb::IconError);
    // The device's result says so too: a command that goes on from a good
    // connection (the read's image check) must not take this one for good.
    device->SetResult(kUnsupportedVersion, "Неизвестная версия устройства !");
    return kUnsupportedVersion;
  }
  Context.SetControllerVersion(version);
  if (Context.Progress != nullptr) Context.Progress->SetDevice(device);
  NoteConnectedController(Context, serial, address, Refresh, shown);
  // The configuration keeps its controller's number: another controller
  // behind the link is said, and nothing of the configuration changes.
  const uint16_t owner = device->GetEprom() != nullptr ? device->GetEprom()->SerialNumber : 0;
  const bool namedBefore = named.Known && named.Serial == serial && named.Address == address;
  const bool say =
      Purpose == TConnectPurpose::UseOpenConfiguration || (Purpose == TConnectPurpose::Repeat && !namedBefore);
  if (say && owner != 0 && owner != serial)
    UserInterface().MessageBox(OtherControllerNotice(serial, owner), "Внимание", mb::Ok | mb::IconWarning);
  return 0;
}
