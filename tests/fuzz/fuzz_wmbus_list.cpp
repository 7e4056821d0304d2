// Arbitrary bytes as a wireless M-Bus concentrator's meter list, read as
// the file reader reads them (both readings valid UTF-8 where asked): the reader
// gives meters in line order with the file's line numbers, and importing them
// makes one radio meter per row in base 0 with a comment in valid UTF-8 and
// an image the controller would get.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "adapters/at_wmbus_adapters.h"
#include "common/code_page.h"
#include "editions/okv33042_lkx.h"
#include "scheme/config_import.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The bytes as the list file's reader takes them: one reading for the
  // whole file (either, where both stand).
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::optional<std::string> read =
      WindowsFileText(bytes, CodePage::Windows1251, [size](const TTwoReadings& r) -> std::optional<CodePage> {
        if (!IsValidUtf8(r.InPage) || !IsValidUtf8(r.InUtf8)) std::abort();
        return size % 2 == 0 ? r.Page : CodePage::Utf8;
      });
  if (!read) std::abort();
  const std::string_view text = *read;
  const std::vector<TApatorMeter> meters = ReadApatorText(text);
  int last = -1;
  for (const TApatorMeter& m : meters) {
    if (m.Index <= last) std::abort();
    last = m.Index;
  }
  TOkv33042LKX device;
  TOkv33042LKXEprom& image = *device.Eprom();
  const TImportStatus status = ImportApatorText(image, text, kLKXAdapterListAddress);
  const size_t room = static_cast<size_t>(image.GetMaxAdapterCount());
  if ((status == TImportStatus::Full) != (meters.size() > room) || image.Adapters.size() != std::min(meters.size(), room))
    std::abort();
  for (int i = 0; i < static_cast<int>(image.Adapters.size()); ++i) {
    const auto* a = dynamic_cast<const TAT_WMBUS*>(image.GetSeriesAdapter(i));
    if (a == nullptr || a->GetSerialNumber() != meters[static_cast<size_t>(i)].Serial || !image.IsAdapterInBase(i, 0) ||
        !IsValidUtf8(image.GetAdapterComment(i)))
      std::abort();
  }
  std::string built;
  device.BuildImage(built);
  if (!meters.empty() && built.empty()) std::abort();
  return 0;
}
