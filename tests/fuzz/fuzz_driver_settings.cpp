// Arbitrary input through the luminaire controller's value rule and the text
// setters of the settings block (the GSM modem's USSD command, the Magika's
// identifier): the settings stay 42 hex digits, a refused text changes
// nothing, a taken one reads back, and only the temperature's -128 is no value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "adapters/adapter_registry.h"
#include "adapters/magika_adapters.h"
#include "adapters/radio_network_adapters.h"
#include "adapters/service_driver_adapters.h"
#include "common/hex_text.h"
#include "controller/value_codec.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// Input bytes as answer characters, mostly hex digits.
std::string AnswerText(std::string_view bytes) {
  static constexpr char kChars[] = "0123456789ABCDEF80Fa G";
  std::string text;
  for (char c : bytes) text.push_back(kChars[static_cast<unsigned char>(c) % (sizeof kChars - 1)]);
  return text;
}

template <class T>
std::unique_ptr<T> New(int code) {
  auto made = CreateAdapterOfType(code, nullptr);
  auto* typed = dynamic_cast<T*>(made.get());
  Check(typed != nullptr);
  made.release();
  return std::unique_ptr<T>(typed);
}

bool SettingsWhole(const TOkv33042SeriesAdapter& a) { return a.Settings().size() == 42 && hex::IsHex(a.Settings()); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);

  // The luminaire's values at an arbitrary row and offset.
  auto slave = New<TZTK4ASUNOSlave>(260);
  const std::string answer = AnswerText(rest);
  const auto index = static_cast<uint8_t>(data[0] % 6);
  const auto offset = static_cast<uint16_t>(data[1] % 16);
  const TVariant value = slave->DecodeValue(answer, index, offset);
  const TVariant plain = slave->TParametersAdapter::DecodeValue(answer, index, offset);
  const bool noTemperature = index == 3 && plain.AsNumber() == -128;
  Check(value.IsEmpty() == noTemperature);
  if (!noTemperature) Check(value == plain);

  // The USSD command: 12 characters and a zero byte; the mask bytes never change.
  auto gsm = New<TGSMModem>(155);
  gsm->SetSettings(std::string(32, '0') + "0102030405");
  const std::string before = gsm->Settings();
  if (gsm->SetUssdCommand(rest)) {
    const std::string_view kept = FirstCharacters(rest, kUssdCommandLength);
    Check(kept.find('\0') == std::string_view::npos);
    Check(gsm->GetUssdCommand() == kept);
  } else {
    Check(gsm->Settings() == before);
  }
  Check(SettingsWhole(*gsm));
  Check(gsm->Settings().compare(32, 10, before, 32, 10) == 0);

  // The Magika's identifier: eight characters or nothing stored.
  auto magika = New<TMagikaD2>(153);
  const std::string was = magika->Settings();
  if (!magika->SetIdentifier(rest)) Check(magika->Settings() == was);
  Check(SettingsWhole(*magika));
  Check(magika->Settings().compare(16, 26, was, 16, 26) == 0);
  return 0;
}
