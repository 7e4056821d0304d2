/*
 * Keeps default meter passwords, where a value set at run time takes precedence over the shipped
 * one, and writes password texts into adapter settings as numbers or hex digits. The run-time
 * values live in one map shared by the whole process, and getting, setting and resetting them all
 * take the same mutex.
 */
#include "adapters/meter_passwords.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <mutex>

#include "adapters/adapter_registry.h"
#include "adapters/series_adapter.h"
#include "common/hex_text.h"

namespace {

std::mutex& PasswordMutex() {
  static std::mutex m;
  return m;
}

std::map<std::string, std::string, std::less<>>& Passwords() {
  static std::map<std::string, std::string, std::less<>> values;
  return values;
}

// Climbs from a class to its root and follows each Also chain. Settings are compared by pointer,
// so one shared by several classes is listed once.
void Collect(TAdapterClass cls, std::vector<const TMeterPasswordSetting*>& out) {
  for (; cls != nullptr; cls = cls->Parent)
    for (const TMeterPasswordSetting* s = cls->Password; s != nullptr; s = s->Also)
      if (std::find(out.begin(), out.end(), s) == out.end()) out.push_back(s);
}

}  // namespace

constinit const TMeterPasswordSetting DefaultMeterPassword{.Key = "DefaultMeterPassword", .ShippedValue = "02040703"};

std::optional<uint32_t> MeterPasswordNumber(std::string_view text) {
  // Eight hex digits are the most that fit 32 bits; "1F" gives 31.
  if (text.empty() || text.size() > 8 || !hex::IsHex(text)) return std::nullopt;
  uint32_t n = 0;
  for (char c : text) n = n * 16 + static_cast<uint32_t>(hex::DigitValue(c));
  return n;
}

void WriteMeterPasswordNumber(TOkv33042SeriesAdapter& adapter, unsigned at, std::string_view password) {
  std::optional<uint32_t> n = MeterPasswordNumber(password);
  // The dereference below relies on the shipped value being valid hex.
  if (!n) n = MeterPasswordNumber(DefaultMeterPassword.ShippedValue);
  adapter.WriteSetting(at, 1, 4, *n);
}

void WriteMeterPasswordDecimal(TOkv33042SeriesAdapter& adapter, const TSettingsField& field, std::string_view password) {
  uint64_t n = 0;
  const auto [end, error] = std::from_chars(password.data(), password.data() + password.size(), n);
  // Text that is not wholly a decimal number leaves the setting unchanged.
  if (password.empty() || error != std::errc{} || end != password.data() + password.size()) return;
  adapter.WriteSettingsNumber(field, n);
}

bool WriteHexPassword(TOkv33042SeriesAdapter& adapter, size_t at, size_t count, std::string_view text, THexPad pad) {
  if (!hex::IsHex(text)) return false;
  // Longer text keeps its first count digits. Shorter text is filled with zeros: "12" with count 4
  // becomes "0012" padded left, otherwise "1200".
  std::string digits(text.substr(0, count));
  digits.insert(pad == THexPad::Left ? 0 : digits.size(), count - digits.size(), '0');
  return adapter.SetSettingsDigits(at, digits);
}

void WriteDefaultHexPassword(TOkv33042SeriesAdapter& adapter, size_t at, size_t count, std::string_view password,
                             const TMeterPasswordSetting& setting) {
  if (!WriteHexPassword(adapter, at, count, password)) WriteHexPassword(adapter, at, count, setting.ShippedValue);
}

std::string MeterDefaultPassword(const TMeterPasswordSetting& setting) {
  std::lock_guard lock(PasswordMutex());
  const auto& values = Passwords();
  const auto it = values.find(setting.Key);
  // Returns a copy, which stays valid after the lock is released.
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
