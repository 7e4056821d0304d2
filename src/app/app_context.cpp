/*
 * Keeps the context and the two globals read by the lower windows in step, and saves the settings.
 * Each successful save moves the as-read copy forward, so the next one compares with what the file
 * now holds.
 */
#include "app/app_context.h"

#include "controller/user_interface.h"
#include "editions/current_device.h"
#include "editions/okv33042_lkx.h"

TAppContext::TAppContext(std::string SecretKeyFile) : secrets_(std::move(SecretKeyFile)) {}

TAppContext::~TAppContext() {
  // Clears the global only while it still points to this context's controller; another context,
  // such as a test's, may have set its own since.
  if (currentDevice_ != nullptr && ::CurrentDevice == currentDevice_) ::CurrentDevice = nullptr;
}

void TAppContext::SetControllerVersion(const TVersion& Version) {
  controllerVersion_ = Version;
  ::CurrentVersion = Version;
}

void TAppContext::SetCurrentDevice(TOkv33042LKX* Device) {
  currentDevice_ = Device;
  ::CurrentDevice = Device;
}

bool TAppContext::SaveSettings(std::string* Error) {
  const FileResult r = SaveConfig(SettingsFile, secrets_, AppConfig, settingsAsRead_ ? &*settingsAsRead_ : nullptr);
  if (!r && Error != nullptr) *Error = r.error;
  // What is written is now what the file holds of this copy's settings.
  if (r.ok && settingsAsRead_) settingsAsRead_ = AppConfig;
  return r.ok;
}

bool TAppContext::SaveSettingsOrTell() {
  std::string error;
  if (SaveSettings(&error)) return true;
  UserInterface().MessageBox("Не удалось сохранить настройки программы\r" + error, "Ошибка", mb::Ok | mb::IconError);
  return false;
}

TAppContext& AppContext() {
  static TAppContext context;
  return context;
}
