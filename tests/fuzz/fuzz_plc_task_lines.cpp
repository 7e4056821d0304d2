// Arbitrary text as a PLC-II concentrator task file: the reader gives only
// meters with addresses that fit their fields, and importing them (options
// from the first byte) keeps the list, the routes and base P consistent: one
// route per meter, every meter in base P, the list within its limit, and the
// image the controller would get builds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "adapters/series_adapter.h"
#include "editions/okv33042_lkx.h"
#include "scheme/config_import.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  int count = 0;
  for (const TPlcTaskMeter& m : ReadPlcTaskText(text)) {
    if (m.Concentrator < 0 || m.Concentrator > 0xFFFF || m.Meter < 0 || m.Meter > 99999999 || m.NetNumber < 0)
      std::abort();
    count += PlcMeterType(m.Kind) != 0 ? 1 : 0;
  }
  TOkv33042LKX device;
  TOkv33042LKXEprom& image = *device.Eprom();
  const TPlcImportOptions options{.PeriodicBase = data[0] & 7, .ArchiveBase = data[0] >> 3 & 7, .Speed = 2,
                                  .CreateArchive = (data[0] & 0x40) != 0};
  const TImportStatus status = ImportPlcTaskText(image, text, options);
  PlacePlcBases(image, options);
  ReaddressImportedRoutes(image, kLKXAdapterListAddress);
  const int routes = image.Routes ? image.Routes->Count() : 0;
  if ((status == TImportStatus::Done ? routes != count : routes >= count) ||
      static_cast<int>(image.Adapters.size()) > image.GetMaxAdapterCount())
    std::abort();
  for (int i = 0; i < static_cast<int>(image.Adapters.size()); ++i) {
    const TOkv33042SeriesAdapter* a = image.GetSeriesAdapter(i);
    if (a == nullptr || a->Route < 0 || a->Route >= routes) std::abort();
    if ((a->TypeCode() == 13 || a->TypeCode() == 25) && !image.IsAdapterInBase(i, options.PeriodicBase)) std::abort();
  }
  std::string built;
  device.BuildImage(built);
  if (count > 0 && built.empty()) std::abort();
  return 0;
}
