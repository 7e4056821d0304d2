#pragma once
// The type codes a configuration image stores for its connected devices, and
// the adapter class of each. The LK and LKX editions use AdapterRegistry
// (codes 1..262), the older series OlderAdapterRegistry (codes 1..37). Codes
// above 252 do not fit an image's type byte: the image stores 253 and keeps
// code - 252 in settings byte 0 of the adapter.
#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "adapters/adapter_class.h"

class TOkv33042SeriesAdapter;

inline constexpr int kAdapterTypeCount = 262;
inline constexpr int kOlderAdapterTypeCount = 37;
inline constexpr int kLastPlainTypeCode = 252;
inline constexpr uint8_t kExtendedTypeByte = 253;

struct TAdapterRegistryEntry {
  int Code = 0;
  TAdapterClass AdapterClass = nullptr;
};

extern const std::array<TAdapterRegistryEntry, kAdapterTypeCount> AdapterRegistry;
extern const std::array<TAdapterRegistryEntry, kOlderAdapterTypeCount> OlderAdapterRegistry;

// The scheme editor's driver filter: the category of each type, indexed by code - 1.
namespace type_category {
inline constexpr uint8_t kOther = 0;
inline constexpr uint8_t kElectricity = 1;
inline constexpr uint8_t kHeat = 2;
}  // namespace type_category
extern const std::array<uint8_t, kAdapterTypeCount> TypeCategory;

// The image of each type in the adapter image list, indexed by code - 1. The
// list's indexes 10 to 18 are the tree's own (channel, gateway, failed test ...).
namespace type_image {
inline constexpr uint8_t kElectricityMeterImage = 0;
inline constexpr uint8_t kHeatCalculatorImage = 1;
inline constexpr uint8_t kFlowMeterImage = 2;
inline constexpr uint8_t kModuleImage = 3;
inline constexpr uint8_t kInstrumentImage = 4;
inline constexpr uint8_t kServiceImage = 5;
}  // namespace type_image
extern const std::array<uint8_t, kAdapterTypeCount> TypeImageIndex;

// The class of a code of AdapterRegistry; nullptr for 0, negative codes and codes above 262.
TAdapterClass FindAdapterClass(int code);
// The same over OlderAdapterRegistry.
TAdapterClass OlderAdapterClass(int code);
// The code of AdapterRegistry whose class is `cls`; 0 when it has none.
int RegistryCodeOfClass(TAdapterClass cls);

// What a type list shows, without building an adapter: the class's caption
// (empty for an unknown code), category and image (0 for an unknown code).
std::string_view AdapterTypeCaption(int code);
std::string_view OlderAdapterTypeCaption(int code);
uint8_t AdapterTypeCategory(int code);
uint8_t AdapterTypeImageIndex(int code);

// The adapter an LK or LKX image record of `code` turns into: an object of the
// code's class, or a plain series adapter when the code has none; TypeCode := code.
std::unique_ptr<TOkv33042SeriesAdapter> CreateAdapterOfType(int code, TAdaptersEprom* eprom);
// The same for a type code of the older series.
std::unique_ptr<TOkv33042SeriesAdapter> CreateOlderAdapterOfType(int code, TAdaptersEprom* eprom);
