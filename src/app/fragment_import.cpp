/*
 * Appends in three layers: the command picks a file, the file import loads it into a temporary
 * controller, and the merge copies between the two images. Both limits are tested before the first
 * change, so a refused merge leaves Current as it was. Routes go before adapters, because the
 * adapters need the new route numbers which that step records. Errors and notices travel up as
 * text, and only the command shows them to the user.
 */
#include "app/fragment_import.h"

#include <map>
#include <memory>

#include "adapters/adapter_registry.h"
#include "adapters/series_adapter.h"
#include "app/app_context.h"
#include "app/service_commands.h"
#include "editions/adapter_timeouts.h"
#include "editions/image_areas.h"
#include "editions/okv33042_lkx.h"
#include "editions/okv33042_lkx_eprom.h"
#include "controller/routes.h"
#include "controller/value_codec.h"
#include "controller/user_interface.h"

namespace {

// Copies a variant of the fragment with its frame references moved into the
// current frame store; a frame the fragment shares between references stays
// shared. A reference to a frame the fragment lacks is dropped.
TOkvRoute CopyVariantInto(const TOkvRoute& Source, const TOkvRouteFrameList& From, TOkvRouteFrameList& To,
                          std::map<int, int>& FrameMap) {
  // The copy still holds the fragment's frame numbers until its three lists have gone through
  // renew.
  TOkvRoute copy = Source;
  auto renew = [&](TIntArray& list) {
    TIntArray out;
    for (int index : list) {
      auto known = FrameMap.find(index);
      // FrameMap lives for the whole merge, across routes and variants: once fragment frame 3 is
      // stored as 12, each later reference to 3 becomes 12 with no second copy.
      if (known != FrameMap.end()) {
        out.push_back(known->second);
      } else if (const TFrameStore* s = From.GetFrame(index)) {
        const int added = To.AddStore(*s);
        FrameMap.emplace(index, added);
        out.push_back(added);
      }
    }
    list = std::move(out);
  };
  renew(copy.Connect);
  renew(copy.Disconnect);
  renew(copy.Break);
  return copy;
}

}  // namespace

bool MergeFragment(TOkv33042LKXEprom& Current, const TOkv33042LKXEprom& Fragment, std::vector<int>& RouteMap,
                   std::string& Error) {
  // Cleared ahead of the limit tests, so a refused merge leaves the map empty.
  RouteMap.clear();
  const int fragmentRoutes = Fragment.Routes ? Fragment.Routes->Count() : 0;
  const int currentRoutes = Current.Routes ? Current.Routes->Count() : 0;
  const int fragmentAdapters = static_cast<int>(Fragment.Adapters.size());
  // Counts each entry of the fragment's list, also those the copying loop below skips.
  const int adapters = static_cast<int>(Current.Adapters.size()) + fragmentAdapters;
  const int limit = Current.GetMaxAdapterCount();
  if (adapters > limit) {
    Error = "Импорт невозможен: адаптеров станет " + std::to_string(adapters) + ", допускается не более " +
            std::to_string(limit);
    return false;
  }
  if (currentRoutes + fragmentRoutes > kLKXMaxRoutes) {
    Error = "Импорт невозможен: маршрутов станет " + std::to_string(currentRoutes + fragmentRoutes) +
            ", допускается не более " + std::to_string(kLKXMaxRoutes);
    return false;
  }

  if (fragmentRoutes > 0) {
    if (!Current.Routes) Current.Routes = std::make_unique<TOkvRoutes>(0, true);
    TOkvRoutes& to = *Current.Routes;
    const TOkvRoutes& from = *Fragment.Routes;
    std::map<int, int> frameMap;
    for (int i = 0; i < fragmentRoutes; ++i) {
      // The number comes from AddRoute, and dest is looked up only after it, since growing the
      // list may move its elements.
      const int index = to.AddRoute();
      RouteMap.push_back(index);
      const TOkvRouteWithVariants& source = from.Routes[static_cast<size_t>(i)];
      TOkvRouteWithVariants& dest = to.Routes[static_cast<size_t>(index)];
      dest.DescriptorAddress = source.DescriptorAddress;
      dest.DescriptorSize = source.DescriptorSize;
      // Whatever variants a new route starts with go, so that it holds just the fragment's.
      dest.Variants.clear();
      for (const TOkvRoute& variant : source.Variants)
        dest.Variants.push_back(CopyVariantInto(variant, from.Frames, to.Frames, frameMap));
    }
  }

  for (int i = 0; i < fragmentAdapters; ++i) {
    const TOkv33042SeriesAdapter* source = Fragment.GetSeriesAdapter(i);
    if (source == nullptr) continue;
    std::unique_ptr<TOkv33042SeriesAdapter> adapter = CreateAdapterOfType(source->TypeCode(), &Current);
    adapter->Assign(*source);
    // Set after Assign, as is Route below, so that owner and route number hold for Current
    // whatever Assign took from the source.
    adapter->Eprom = &Current;
    const int route = source->Route;
    // With 5 routes in Current beforehand, fragment route 1 would typically become 6; a negative
    // or unknown number becomes -1, no route.
    adapter->Route = route >= 0 && route < static_cast<int>(RouteMap.size()) ? RouteMap[static_cast<size_t>(route)] : -1;
    Current.Adapters.push_back(std::move(adapter));
  }
  // Taken from the list itself, as skipped entries make the sum tested above too high.
  Current.AdapterCount = static_cast<int>(Current.Adapters.size());
  // The list and the routes grew over where the optional areas lay.
  PlaceOptionalAreas(Current, kLKXAdapterListAddress, false);
  return true;
}

bool ImportFragmentFile(TOkv33042LKXEprom& Current, const std::string& FileName, std::string& Error,
                        std::string* Notice) {
  auto fragment = std::make_unique<TOkv33042LKX>();
  fragment->LoadImageFromFile(FileName);
  const TResultCode result = fragment->LastResult();
  if (result.Code != 0 || fragment->Eprom() == nullptr) {
    Error = result.Text.empty() ? "Ошибка чтения файла!" : result.Text;
    return false;
  }
  std::vector<int> routeMap;
  if (!MergeFragment(Current, *fragment->Eprom(), routeMap, Error)) return false;
  // Works on the merged image, so it must follow the merge; its text is a notice and the import
  // still succeeds.
  std::string moved = KeepTimeoutsInSteps(Current, UseOldTimeouts);
  if (Notice != nullptr) *Notice = std::move(moved);
  return true;
}

void ImportFragmentAction(TAppContext& Context, const TServiceWindows& Windows) {
  TOkv33042LKX* device = Context.CurrentDevice();
  // With no controller, image or file dialog the command ends without a message, as it does for an
  // empty file name.
  if (device == nullptr || device->Eprom() == nullptr || !Windows.OpenMapDialog) return;
  const std::string file = Windows.OpenMapDialog();
  if (file.empty()) return;
  std::string error;
  std::string notice;
  if (!ImportFragmentFile(*device->Eprom(), file, error, &notice)) {
    UserInterface().MessageBox(error, "Ошибка", mb::Ok | mb::IconError);
    return;
  }
  if (!notice.empty()) UserInterface().MessageBox(notice, "Внимание", mb::Ok | mb::IconWarning);
  if (Context.RefreshDeviceInfo) Context.RefreshDeviceInfo();
}
