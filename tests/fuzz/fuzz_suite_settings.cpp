// A controller's settings text from the suite, and device id texts: loading
// must never fail, and an id read and written again reads the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "suite/device_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  TOkvDeviceSettings settings;
  settings.SetText(text);
  TOkvDeviceSettings again;
  again.SetText(settings.GetText());

  const TDeviceId id = ParseDeviceId(text);
  if (ParseDeviceId(FormatDeviceId(id)) != id) std::abort();
  return 0;
}
