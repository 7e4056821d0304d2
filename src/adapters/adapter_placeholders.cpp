// Adapter types whose family is not written yet: each is a series adapter with
// its caption that keeps its raw selection mask and request-group bytes, so that
// reading and writing an image changes nothing of it. A family file takes its
// classes' lines out of this table when it defines them.
#include "adapters/adapter_classes.h"
#include "adapters/series_adapter.h"

namespace {
[[maybe_unused]] consteval TAdapterClassInfo Undescribed(std::string_view name, std::string_view caption) {
  TAdapterClassInfo info;
  info.Name = name;
  info.Parent = &TOkv33042SeriesAdapterClass;
  info.Caption = caption;
  info.Described = false;
  return info;
}
}  // namespace


