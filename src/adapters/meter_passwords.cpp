#include "adapters/meter_passwords.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "adapters/adapter_registry.h"

namespace {

std::mutex& PasswordMutex() {
  static std::mutex m;
  return m;
}

std::map<std::string, std::string, std::less<>>& Passwords() {
  static std::map<std::string, std::string, std::less<>> values;
  return values;
}

void Collect(TAdapterClass cls, std::vector<const TMeterPasswordSetting*>& out) {
  for (; cls != nullptr; cls = cls->Parent)
    for (const TMeterPasswordSetting* s = cls->Password; s != nullptr; s = s->Also)
      if (std::find(out.begin(), out.end(), s) == out.end()) out.push_back(s);
}

}  // namespace

std::string MeterDefaultPassword(const TMeterPasswordSetting& setting) {
  std::lock_guard lock(PasswordMutex());
  const auto& values = Passwords();
  const auto it = values.find(setting.Key);
  return it != values.end() ? it->second : std::string(setting.ShippedValue);
}

void SetMeterDefaultPassword(const TMeterPasswordSetting& setting, std::string value) {
  std::lock_guard lock(PasswordMutex());
  Passwords()[std::string(setting.Key)] = std::move(value);
}

void ResetMeterDefaultPasswords() {
  std::lock_guard lock(PasswordMutex());
  Passwords().clear();
}

std::vector<const TMeterPasswordSetting*> MeterPasswordSettings() {
  std::vector<const TMeterPasswordSetting*> out;
  for (const auto& entry : AdapterRegistry) Collect(entry.AdapterClass, out);
  for (const auto& entry : OlderAdapterRegistry) Collect(entry.AdapterClass, out);
  return out;
}
