/*
 * Resolves the properties of adapter classes from constant descriptors linked through Parent,
 * where a class states only what differs from its ancestors. Most lookups take the value whole
 * from the nearest class that states it, while link defaults and the settings text are built up
 * from the root down, with later classes overriding earlier ones. CreateAdapter uses the same
 * lookup to find a constructor and then applies the class defaults to the new object.
 * RepeatedClassFields runs the lookups on the parent to find statements that change nothing.
 */
#include "adapters/adapter_class.h"

#include <algorithm>

#include "adapters/series_adapter.h"
#include "common/hex_text.h"

constinit const TAdapterClassInfo TCustomAdapterClass = {
    .Name = "TCustomAdapter",
    .Construct = ConstructAdapter<TCustomAdapter>,
};
// Abstract bars only this class from being created and is not inherited. A concrete child without
// its own Construct would get the one of TCustomAdapter, found further up the chain.
constinit const TAdapterClassInfo TParametersAdapterClass = {
    .Name = "TParametersAdapter",
    .Parent = &TCustomAdapterClass,
    .Abstract = true,
};
constinit const TAdapterClassInfo TOkv33042SeriesAdapterClass = {
    .Name = "TOkv33042SeriesAdapter",
    .Parent = &TParametersAdapterClass,
    .Construct = ConstructAdapter<TOkv33042SeriesAdapter>,
};

namespace {

// The nearest class of the chain (cls itself first) for which `stated` holds.
template <class F>
TAdapterClass Nearest(TAdapterClass cls, F stated) {
  for (; cls != nullptr; cls = cls->Parent)
    if (stated(*cls)) return cls;
  return nullptr;
}

// A stated value wins even when it is zero; only an empty optional keeps the inherited one.
template <class T>
void Patch(T& field, const std::optional<T>& stated) {
  if (stated) field = *stated;
}

// Overlays hex digits on the text without changing its length. At counts bytes and the text has
// two digits per byte, so At 3 with "0a1f" writes "0A1F" from index 6. Digits past the end are cut
// off, and a patch that is not hex is ignored whole.
void PatchSettings(std::string& text, const TSettingsPatch& patch) {
  const size_t at = 2 * static_cast<size_t>(patch.At);
  if (patch.Hex.empty() || at >= text.size()) return;
  const std::string_view digits = patch.Hex.substr(0, text.size() - at);
  if (!hex::IsHex(digits)) return;
  for (size_t i = 0; i < digits.size(); ++i) {
    char c = digits[i];
    // One letter case throughout lets RepeatedClassFields compare settings texts as plain strings.
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    text[at + i] = c;
  }
}

// Compares contents, not addresses, so an equal table stored elsewhere also counts as repeated.
template <class T>
bool SameSpan(std::span<const T> a, std::span<const T> b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

}  // namespace

// A new link field needs a line here and a check in RepeatedClassFields.
TLinkDefaults PatchLink(TLinkDefaults link, const TLinkPatch& patch) {
  Patch(link.Timeout, patch.Timeout);
  Patch(link.Retries, patch.Retries);
  Patch(link.NetAddr, patch.NetAddr);
  Patch(link.GatewayAddress, patch.GatewayAddress);
  Patch(link.FrameFormat, patch.FrameFormat);
  Patch(link.InterfaceKind, patch.InterfaceKind);
  Patch(link.Speed, patch.Speed);
  Patch(link.GateType, patch.GateType);
  Patch(link.Route, patch.Route);
  Patch(link.Coprocessor, patch.Coprocessor);
  return link;
}

// A class counts as its own descendant; a null cls gives false.
bool ClassInheritsFrom(TAdapterClass cls, TAdapterClass ancestor) {
  for (; cls != nullptr; cls = cls->Parent)
    if (cls == ancestor) return true;
  return false;
}

TAdapterConstructor ClassConstructor(TAdapterClass cls) {
  if (cls == nullptr || cls->Abstract) return nullptr;
  const TAdapterClass c = Nearest(cls, [](const TAdapterClassInfo& i) { return i.Construct != nullptr; });
  return c != nullptr ? c->Construct : nullptr;
}

// An empty caption means "not stated", so a class cannot blank out an inherited one. Rows and
// groups follow the same rule and are replaced whole, never merged.
std::string_view ClassCaption(TAdapterClass cls) {
  const TAdapterClass c = Nearest(cls, [](const TAdapterClassInfo& i) { return !i.Caption.empty(); });
  return c != nullptr ? c->Caption : std::string_view();
}

std::span<const TParameterRow> ClassRows(TAdapterClass cls) {
  const TAdapterClass c = Nearest(cls, [](const TAdapterClassInfo& i) { return !i.Rows.empty(); });
  return c != nullptr ? c->Rows : std::span<const TParameterRow>();
}

std::span<const uint8_t> ClassGroups(TAdapterClass cls) {
  const TAdapterClass c = Nearest(cls, [](const TAdapterClassInfo& i) { return !i.Groups.empty(); });
  return c != nullptr ? c->Groups : std::span<const uint8_t>();
}

// The parent's result is computed first and patched second, so the most derived statement wins
// field by field.
TLinkDefaults ClassLink(TAdapterClass cls) {
  if (cls == nullptr) return {};
  return PatchLink(ClassLink(cls->Parent), cls->Link);
}

// The optional tells a stated false from no statement, so a class can switch off what its ancestor
// switched on.
bool ClassIsArchive(TAdapterClass cls) {
  const TAdapterClass c = Nearest(cls, [](const TAdapterClassInfo& i) { return i.Archive.has_value(); });
  return c != nullptr && *c->Archive;
}

int ClassArchiveDepth(TAdapterClass cls) {
  const TAdapterClass c = Nearest(cls, [](const TAdapterClassInfo& i) { return i.ArchiveDepth > 0; });
  return c != nullptr ? c->ArchiveDepth : 0;
}

const TMeterPasswordSetting* ClassPassword(TAdapterClass cls) {
  const TAdapterClass c = Nearest(cls, [](const TAdapterClassInfo& i) { return i.Password != nullptr; });
  return c != nullptr ? c->Password : nullptr;
}

TSettingsField ClassAddressField(TAdapterClass cls) {
  const TAdapterClass c = Nearest(cls, [](const TAdapterClassInfo& i) { return i.Address.Size > 0; });
  return c != nullptr ? c->Address : TSettingsField{};
}

// Starts from all zeros at the root and overlays each class's patch on the way down, so patches to
// different bytes add up.
std::string ClassSettingsText(TAdapterClass cls) {
  if (cls == nullptr) return std::string(2 * kSettingsBytes, '0');
  std::string text = ClassSettingsText(cls->Parent);
  PatchSettings(text, cls->Settings);
  return text;
}

// A byte holds 100 values under encoding 0 and 256 otherwise, and the limit is that base to the
// power of Size. One byte under encoding 0 takes 99 but not 100; a field of size 0 takes only 0.
bool SettingsFieldHolds(const TSettingsField& field, uint64_t value) {
  const uint64_t base = field.Encoding == 0 ? 100 : 256;
  uint64_t limit = 1;
  for (unsigned i = 0; i < field.Size && limit <= value; ++i) {
    // A field of eight bytes holds every 64-bit number.
    if (limit > UINT64_MAX / base) return true;
    limit *= base;
  }
  return value < limit;
}

std::vector<std::string> RepeatedClassFields(TAdapterClass cls) {
  std::vector<std::string> out;
  if (cls == nullptr || cls->Parent == nullptr) return out;
  const TAdapterClassInfo& c = *cls;
  const TAdapterClass parent = c.Parent;
  // An abstract parent yields a null constructor, so a child's Construct is not reported there.
  if (c.Construct != nullptr && c.Construct == ClassConstructor(parent)) out.emplace_back("Construct");
  if (!c.Caption.empty() && c.Caption == ClassCaption(parent)) out.emplace_back("Caption");
  if (!c.Rows.empty() && SameSpan(c.Rows, ClassRows(parent))) out.emplace_back("Rows");
  if (!c.Groups.empty() && SameSpan(c.Groups, ClassGroups(parent))) out.emplace_back("Groups");
  const TLinkDefaults link = ClassLink(parent);
  const auto check = [&](std::string_view name, const auto& stated, const auto& inherited) {
    if (stated && *stated == inherited) out.push_back("Link." + std::string(name));
  };
  check("Timeout", c.Link.Timeout, link.Timeout);
  check("Retries", c.Link.Retries, link.Retries);
  check("NetAddr", c.Link.NetAddr, link.NetAddr);
  check("GatewayAddress", c.Link.GatewayAddress, link.GatewayAddress);
  check("FrameFormat", c.Link.FrameFormat, link.FrameFormat);
  check("InterfaceKind", c.Link.InterfaceKind, link.InterfaceKind);
  check("Speed", c.Link.Speed, link.Speed);
  check("GateType", c.Link.GateType, link.GateType);
  check("Route", c.Link.Route, link.Route);
  check("Coprocessor", c.Link.Coprocessor, link.Coprocessor);
  // Judged by effect: a patch is repeated when it leaves the parent's text as it was, which
  // includes one that PatchSettings ignores.
  if (!c.Settings.Hex.empty()) {
    const std::string before = ClassSettingsText(parent);
    std::string after = before;
    PatchSettings(after, c.Settings);
    if (after == before) out.emplace_back("Settings");
  }
  if (c.ArchiveDepth > 0 && c.ArchiveDepth == ClassArchiveDepth(parent)) out.emplace_back("ArchiveDepth");
  // With no statement above, the inherited value is false, so stating false is reported too.
  if (c.Archive && *c.Archive == ClassIsArchive(parent)) out.emplace_back("Archive");
  if (c.Password != nullptr && c.Password == ClassPassword(parent)) out.emplace_back("Password");
  if (c.Address.Size > 0 && c.Address == ClassAddressField(parent)) out.emplace_back("Address");
  // Compared with every ancestor, not just the nearest one that states a Finish.
  if (c.Finish != nullptr) {
    for (TAdapterClass p = parent; p != nullptr; p = p->Parent)
      if (p->Finish == c.Finish) {
        out.emplace_back("Finish");
        break;
      }
  }
  return out;
}

// Returns null for a null or abstract class. The constructor receives the requested class even
// when an ancestor supplied it, and the defaults are applied only once the object is complete.
std::unique_ptr<TCustomAdapter> CreateAdapter(TAdapterClass cls, TAdaptersEprom* eprom) {
  const TAdapterConstructor construct = ClassConstructor(cls);
  if (construct == nullptr) return nullptr;
  std::unique_ptr<TCustomAdapter> adapter = construct(cls, eprom);
  if (!adapter) return nullptr;
  adapter->ApplyClassDefaults();
  return adapter;
}
