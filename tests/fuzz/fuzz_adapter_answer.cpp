// Arbitrary controller answers and settings texts through every adapter type:
// decoding never reads outside the answer, and the settings block keeps exactly
// 42 hex digits whatever is written into it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "adapters/adapter_registry.h"
#include "adapters/series_adapter.h"
#include "common/hex_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const int code = 1 + (data[0] | data[1] << 8) % (kAdapterTypeCount + 2);
  const uint8_t index = data[2];
  const std::string text(reinterpret_cast<const char*>(data + 4), size - 4);

  auto adapter = CreateAdapterOfType(code, nullptr);
  adapter->SetParameterMask(static_cast<uint64_t>(data[3]) * 0x0101010101ull);
  TResultCode result{0, "OK"};
  (void)adapter->ParseAnswer(text, result);
  (void)adapter->ParseSelected(text);

  adapter->SetSettings(text);
  adapter->SetSettingValue(index, static_cast<long double>(data[3]) * 1000.25L - 2000);
  adapter->SetRadioModemControllerNumber(static_cast<int16_t>(data[3] * 3));
  adapter->SetArchiveDepth(data[3] * 300);
  adapter->WriteMask();
  (void)adapter->PrepareTypeByte();
  (void)adapter->PollTime(~uint64_t{0});
  const std::string& settings = adapter->Settings();
  if (settings.size() != 42 || !hex::IsHex(settings)) std::abort();
  return 0;
}
