#pragma once
// Adapter classes as data.
//
// A class reference (TAdapterClass) points at one constant TAdapterClassInfo.
// It names the class, its parent, the C++ type that carries its behaviour, and
// everything its constructor presets: caption, parameter rows, request-group
// map, link defaults, settings bytes, default password and the archive flag.
// CreateAdapter builds the C++ object first and then applies these defaults, so
// what a derived class presets is always in place (a base constructor cannot
// reach a derived override in C++).
//
// A family is one source file: its row tables first, one row per line in the
// column order of TParametersAdapter::AddParameter, then one class info per
// class, then the few accessors that really are code. For example:
//
//   // name, code, format, encoding, offset, size, in settings, selected,
//   // quantity, unit shown, unit device, var type, scale, counter range
//   constexpr TParameterRow kMeterRows[] = {
//       {"Дата", "Dt", 3, 0, 0, 4, 0, 0, 0, 0, 0, 3, 1, 0},
//       {"Тариф №1", "T1", 1, 1, 7, 4, 0, 0, 2, 9, 9, 5, 0.01, 0},
//   };
//   constexpr uint8_t kMeterGroups[] = {4, 0};
//   constinit const TAdapterClassInfo TMeterClass = {
//       .Name = "TMeter",
//       .Parent = &TOkv33042SeriesAdapterClass,
//       .Construct = ConstructAdapter<TMeter>,  // or TOkv33042SeriesAdapter
//       .Caption = "Эл. сч. ...",
//       .Rows = kMeterRows,
//       .Groups = kMeterGroups,
//       .Link = {.Timeout = 6, .Retries = 30, .NetAddr = 0, .Speed = 3},
//       .Settings = "010000000000",
//   };
//
// The class infos of registered types are declared in adapter_classes.h; a
// family that defines one removes its line from adapter_placeholders.cpp and
// updates its row in the tests' golden table. A class's link defaults are what
// its whole constructor chain leaves, named where they differ from the series
// defaults (a derived class repeats what it inherits). A C++ class is
// needed only for behaviour: overrides of the virtual operations, accessors of
// its settings bytes, or constructor work that a table cannot say (override
// ApplyClassDefaults, calling the inherited one first, or use Finish).
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

class TCustomAdapter;
class TOkv33042SeriesAdapter;
class TAdaptersEprom;
struct TAdapterClassInfo;
struct TMeterPasswordSetting;

using TAdapterClass = const TAdapterClassInfo*;

// One parameter row, columns in the order of AddParameter.
struct TParameterRow {
  std::string_view Name{};
  std::string_view Code{};  // only the first two characters are kept
  uint8_t Format = 0;
  uint8_t Encoding = 0;
  int Offset = 0;
  uint8_t Size = 0;
  uint8_t InSettings = 0;
  uint8_t Selected = 0;
  uint8_t Quantity = 0;
  uint8_t UnitShown = 0;
  uint8_t UnitDevice = 0;
  int VarType = 0;
  double Scale = 1;
  double CounterRange = 0;
};

// Link fields a constructor presets; the members' defaults are the series defaults.
struct TLinkDefaults {
  int Timeout = 0;
  uint8_t Retries = 3;
  uint8_t NetAddr = 1;
  int GatewayAddress = 0;
  int FrameFormat = 0;
  int InterfaceKind = 2;
  uint8_t Speed = 0;
  uint8_t GateType = 0;
  int Route = -1;
  int Coprocessor = 0;
  bool operator==(const TLinkDefaults&) const = default;
};

using TAdapterConstructor = std::unique_ptr<TCustomAdapter> (*)(TAdapterClass cls, TAdaptersEprom* eprom);

struct TAdapterClassInfo {
  std::string_view Name{};
  TAdapterClass Parent = nullptr;
  // Builds the C++ object; nullptr for a class that is never created itself.
  TAdapterConstructor Construct = nullptr;

  // What the class's constructor presets (series adapters and below).
  std::string_view Caption{};            // empty: keep the inherited caption
  std::span<const TParameterRow> Rows{};  // rows 0.. in order
  std::span<const uint8_t> Groups{};      // request group of each row (the group map)
  TLinkDefaults Link{};
  std::string_view Settings{};  // leading settings bytes as hex text; the rest stay "00"
  int ArchiveDepth = 0;       // stored with SetArchiveDepth when above 0
  bool Archive = false;       // IsArchive
  // The program setting holding this family's default meter password; the class
  // puts it into its settings block through ApplyDefaultPassword.
  const TMeterPasswordSetting* Password = nullptr;
  // Constructor work that is not a plain table (computed rows, packed settings).
  void (*Finish)(TOkv33042SeriesAdapter& adapter) = nullptr;
  // False while the class's rows and map are not written yet: such an adapter
  // keeps its raw selection mask and request-group bytes untouched.
  bool Described = true;
};

// The C++ object of a class info: T(eprom, cls).
template <class T>
std::unique_ptr<TCustomAdapter> ConstructAdapter(TAdapterClass cls, TAdaptersEprom* eprom) {
  return std::make_unique<T>(eprom, cls);
}

// The virtual constructor: builds the object of `cls`, then applies the class's
// defaults (and, for type codes above 252, settings byte 0). nullptr when the
// class cannot be created.
std::unique_ptr<TCustomAdapter> CreateAdapter(TAdapterClass cls, TAdaptersEprom* eprom);

// True when `cls` is `ancestor` or derives from it.
bool ClassInheritsFrom(TAdapterClass cls, TAdapterClass ancestor);

// The roots of the class tree.
extern const TAdapterClassInfo TCustomAdapterClass;
extern const TAdapterClassInfo TParametersAdapterClass;
extern const TAdapterClassInfo TOkv33042SeriesAdapterClass;

