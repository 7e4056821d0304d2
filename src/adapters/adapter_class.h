#pragma once
// Adapter classes as data.
//
// A class reference (TAdapterClass) points at one constant TAdapterClassInfo.
// It names the class and its parent, and states what the class's constructor
// presets: caption, parameter rows, request-group map, link fields, settings
// bytes, archive depth and flag, default password, and the C++ type that
// carries its behaviour.
//
// The rule of the chain: a class states only what differs from its parent;
// everything it leaves unstated it inherits. CreateAdapter builds the C++
// object (the nearest type named up the chain), then applies the chain from
// the root to the leaf, as a constructor chain runs: per class its caption,
// rows and map (each replacing the inherited), the link fields it states, its
// settings bytes, its archive depth, its password (through the object's
// virtual ApplyDefaultPassword, so a derived setter runs) and its Finish; the
// type byte of codes above 252 goes into settings byte 0 last. Stating what
// the parent already gives is a fault: the catalogue test checks every
// registered class and its ancestors with RepeatedClassFields.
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
//       .Construct = ConstructAdapter<TMeter>,  // only where the type differs
//       .Caption = "Эл. сч. ...",
//       .Rows = kMeterRows,
//       .Groups = kMeterGroups,
//       .Link = {.Timeout = 6, .Retries = 30, .NetAddr = 0, .Speed = 3},
//       .Settings = "0100",                     // bytes 0..1; {11, "01"}: byte 11
//       .Address = {.At = 2, .Size = 2},         // the address: a word at byte 2
//   };
//   constinit const TAdapterClassInfo TMeterMonthClass = {
//       .Name = "TMeterMonth",
//       .Parent = &TMeterClass,
//       .Caption = "Эл. сч. ... мес.",
//       .Rows = kMeterMonthRows,
//       .Groups = kMeterMonthGroups,
//       .Link = {.Timeout = 20},
//       .Archive = true,
//   };
//
// The class infos of registered types are declared in adapter_classes.h; a
// family that defines one removes its line from adapter_placeholders.cpp and
// updates its row in the tests' golden table. A C++ class is needed only for
// behaviour: overrides of the virtual operations, accessors of its settings
// bytes, or constructor work that a table cannot say (Finish).
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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
  bool operator==(const TParameterRow&) const = default;
};

// A class whose rows are its parent's with rows added: the two tables as one.
template <size_t N, size_t M>
consteval std::array<TParameterRow, N + M> JoinRows(const TParameterRow (&first)[N], const TParameterRow (&then)[M]) {
  std::array<TParameterRow, N + M> rows{};
  for (size_t i = 0; i < N; ++i) rows[i] = first[i];
  for (size_t i = 0; i < M; ++i) rows[N + i] = then[i];
  return rows;
}

// The link fields of an adapter; the members' defaults are the series defaults.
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

// The link fields a class states; an empty one keeps what the parent gives.
struct TLinkPatch {
  std::optional<int> Timeout{};
  std::optional<uint8_t> Retries{};
  std::optional<uint8_t> NetAddr{};
  std::optional<int> GatewayAddress{};
  std::optional<int> FrameFormat{};
  std::optional<int> InterfaceKind{};
  std::optional<uint8_t> Speed{};
  std::optional<uint8_t> GateType{};
  std::optional<int> Route{};
  std::optional<int> Coprocessor{};
  bool operator==(const TLinkPatch&) const = default;
};

// Stated fields of `patch` over `link`.
TLinkDefaults PatchLink(TLinkDefaults link, const TLinkPatch& patch);

// Settings bytes a class states: whole bytes as hex digits from byte At on;
// the other bytes keep what the parent gives. Empty: nothing stated.
struct TSettingsPatch {
  unsigned At = 0;
  std::string_view Hex{};

  constexpr TSettingsPatch() = default;
  constexpr TSettingsPatch(std::string_view hex) : Hex(hex) {}
  template <size_t N>
  constexpr TSettingsPatch(const char (&hex)[N]) : Hex(hex, N - 1) {}
  constexpr TSettingsPatch(unsigned at, std::string_view hex) : At(at), Hex(hex) {}
  bool operator==(const TSettingsPatch&) const = default;
};

// A number kept in the settings block: `Size` bytes from byte `At`, of value
// type `Encoding` (1 unsigned, 0 BCD digits; least significant byte first).
// Size 0: no such field.
struct TSettingsField {
  unsigned At = 0;
  uint8_t Size = 0;
  uint8_t Encoding = 1;
  bool operator==(const TSettingsField&) const = default;
};

// True when `value` has a form of the field's own width: below 256^Size for
// an unsigned field, below 10^(2 Size) for BCD digits (a wider one would be
// cut to another number).
bool SettingsFieldHolds(const TSettingsField& field, uint64_t value);

using TAdapterConstructor = std::unique_ptr<TCustomAdapter> (*)(TAdapterClass cls, TAdaptersEprom* eprom);

struct TAdapterClassInfo {
  std::string_view Name{};
  TAdapterClass Parent = nullptr;
  // Builds the C++ object; nullptr: the type of the parent.
  TAdapterConstructor Construct = nullptr;
  // Never created itself (an abstract class); not inherited.
  bool Abstract = false;

  // What the class's constructor presets; every field left empty is inherited.
  std::string_view Caption{};
  std::span<const TParameterRow> Rows{};  // rows 0.. in order
  std::span<const uint8_t> Groups{};      // request group of each row (the group map)
  TLinkPatch Link{};
  TSettingsPatch Settings{};
  int ArchiveDepth = 0;          // stored with SetArchiveDepth when above 0
  std::optional<bool> Archive{};  // IsArchive
  // Where the adapter's address lives when it is not NetAddr (GetAddress and
  // SetAddress of every class of the chain read and write it there).
  TSettingsField Address{};
  // The program setting holding this family's default meter password; the
  // object puts it into its settings block through ApplyDefaultPassword.
  const TMeterPasswordSetting* Password = nullptr;
  // Constructor work that is not a plain table (computed rows, packed settings).
  void (*Finish)(TOkv33042SeriesAdapter& adapter) = nullptr;
  // False while the class's rows and map are not written yet: such an adapter
  // keeps its raw selection mask and request-group bytes untouched. Not inherited.
  bool Described = true;
};

// The C++ object of a class info: T(eprom, cls).
template <class T>
std::unique_ptr<TCustomAdapter> ConstructAdapter(TAdapterClass cls, TAdaptersEprom* eprom) {
  return std::make_unique<T>(eprom, cls);
}

// The virtual constructor: builds the object of `cls`, then applies the
// chain's presets root to leaf (and, for type codes above 252, settings byte 0).
// nullptr when the class cannot be created.
std::unique_ptr<TCustomAdapter> CreateAdapter(TAdapterClass cls, TAdaptersEprom* eprom);

// True when `cls` is `ancestor` or derives from it.
bool ClassInheritsFrom(TAdapterClass cls, TAdapterClass ancestor);

// What a class has, stated by itself or inherited.
TAdapterConstructor ClassConstructor(TAdapterClass cls);  // nullptr for an abstract class
std::string_view ClassCaption(TAdapterClass cls);
std::span<const TParameterRow> ClassRows(TAdapterClass cls);
std::span<const uint8_t> ClassGroups(TAdapterClass cls);
TLinkDefaults ClassLink(TAdapterClass cls);
bool ClassIsArchive(TAdapterClass cls);
int ClassArchiveDepth(TAdapterClass cls);
const TMeterPasswordSetting* ClassPassword(TAdapterClass cls);
// The address field of the chain; Size 0 when the address is NetAddr.
TSettingsField ClassAddressField(TAdapterClass cls);
// The settings text the chain's patches leave (passwords and Finish aside).
std::string ClassSettingsText(TAdapterClass cls);
// The fields `cls` states with the value its parent already gives ("Caption",
// "Rows", "Link.Speed", "Settings", ...); empty when it states only differences.
std::vector<std::string> RepeatedClassFields(TAdapterClass cls);

// The roots of the class tree.
extern const TAdapterClassInfo TCustomAdapterClass;
extern const TAdapterClassInfo TParametersAdapterClass;
extern const TAdapterClassInfo TOkv33042SeriesAdapterClass;
