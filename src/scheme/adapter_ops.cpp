/*
 * Adds, deletes, clones, retypes, moves and sorts the adapters of a controller image. An adapter
 * is known by its position in Image.Adapters, so deletion and sorting also renumber the comment
 * lines, the adapter masks of the bases and, through RemapAdapterReferences, the numbers that
 * adapters hold of each other. Routes are numbered the same way, and deleting one renumbers the
 * Route fields. Cloning reads and writes addresses through one classification of type codes, and
 * measures by trial how large an address the source's field keeps before any copy is made.
 * SyncCount has to follow each change of the list's length, because AdapterCount is stored
 * separately.
 */
#include "scheme/adapter_ops.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>
#include <string>
#include <string_view>

#include "adapters/adapter_registry.h"
#include "adapters/ce208_adapters.h"
#include "adapters/ce6823_adapters.h"
#include "adapters/driver_plc_adapters.h"
#include "adapters/further_meter_adapters.h"
#include "adapters/gamma_bars_rim_adapters.h"
#include "adapters/io_driver_adapters.h"
#include "adapters/iskra_adapters.h"
#include "adapters/neva_mt_adapters.h"
#include "adapters/series_adapter.h"
#include "controller/routes.h"
#include "controller/value_codec.h"
#include "editions/okv33042_lk_eprom.h"

namespace {

// Means "none" in a two-byte reference, so the highest adapter number such a reference can hold is
// 0xFFFE.
constexpr int kWideNoAdapter = 0xFFFF;
constexpr uint32_t kExtParamsMask = 1011;  // settings bytes 0, 1 and 4..9
constexpr uint32_t kPlcLinkMask = 1023;    // settings bytes 0..9
constexpr int kPlcNetAddrType = 114;

bool InList(int Code, std::initializer_list<int> Codes) {
  return std::find(Codes.begin(), Codes.end(), Code) != Codes.end();
}

bool IsMercuryPlcType(int Code) { return LinkSettingsGroup(Code) == kMercuryPlcGroup; }

// A decimal text as a number; 0 when it is not one.
int64_t DecimalOf(std::string_view Text) {
  while (!Text.empty() && Text.front() == ' ') Text.remove_prefix(1);
  while (!Text.empty() && Text.back() == ' ') Text.remove_suffix(1);
  // The whole text must be consumed: " 12 " gives 12, while "12A", "+12", an empty text and a
  // number too large for 64 bits all give 0.
  int64_t v = 0;
  const auto [end, ec] = std::from_chars(Text.data(), Text.data() + Text.size(), v);
  return ec == std::errc() && end == Text.data() + Text.size() ? v : 0;
}

enum class AddressKind { Plain, C6823Serial, EmpsIdentifier, MS1000, IskraText, CE208Bcd, NevaSerial };

// Tells in which field an adapter of type T keeps the address that cloning counts up.
// CloneStartAddress and WriteCloneAddress both branch on it, so a type added here needs a matching
// class in both; when the cast to that class fails, they fall back to the plain network address.
AddressKind AddressKindOf(int T) {
  if (InList(T, {14, 15, 16, 23, 160, 178, 239, 240, 241}) || (T >= 93 && T <= 97) || (T >= 142 && T <= 147) ||
      (T >= 183 && T <= 186) || (T >= 192 && T <= 198))
    return AddressKind::C6823Serial;
  if (T == 67) return AddressKind::EmpsIdentifier;
  if (T == 106) return AddressKind::MS1000;
  if (T == 135 || T == 137) return AddressKind::IskraText;
  if (T == 177 || (T >= 179 && T <= 182)) return AddressKind::CE208Bcd;
  if (T == 189 || T == 237) return AddressKind::NevaSerial;
  return AddressKind::Plain;
}

// A new, empty adapter of the same class as Source, owned by Image.
std::unique_ptr<TOkv33042SeriesAdapter> NewOfSameClass(const TOkv33042SeriesAdapter& Source,
                                                       TOkv33042LKEprom& Image) {
  // The code registered for the source's class comes first; the source's own type code is used
  // only when the class has no positive code.
  const int code = RegistryCodeOfClass(Source.ClassType());
  return CreateAdapterOfType(code > 0 ? code : Source.TypeCode(), &Image);
}

void SyncCount(TOkv33042LKEprom& Image) { Image.AdapterCount = static_cast<int>(Image.Adapters.size()); }

// A copy appended to the list gets no comment of an earlier adapter.
void ClearCommentLine(TOkv33042LKEprom& Image, int N) {
  // The comment list is optional and may be shorter or longer than the adapter list. A line left
  // beyond the old end would otherwise show up beside the adapter just appended.
  if (Image.AdapterComments && N >= 0 && N < static_cast<int>(Image.AdapterComments->size()))
    (*Image.AdapterComments)[static_cast<size_t>(N)].clear();
}

// Gives -1 for an empty mask or one without set bits, so that callers storing the result plus one
// in MaxAdapters get 0.
int HighestBit(const std::vector<uint8_t>& Mask) {
  for (int i = static_cast<int>(Mask.size()) * 8 - 1; i >= 0; --i)
    if ((Mask[static_cast<size_t>(i / 8)] >> (i % 8) & 1) != 0) return i;
  return -1;
}

// Removes bit N: bits below stay, bits above move down by one.
void RemoveMaskBit(std::vector<uint8_t>& Mask, int N) {
  const int bits = static_cast<int>(Mask.size()) * 8;
  if (N < 0 || N >= bits) return;
  // Goes upwards because each bit is read from its still unchanged upper neighbour; the top bit
  // becomes 0. With bits 0, 1 and 3 set, removing bit 1 leaves bits 0 and 2.
  for (int i = N; i < bits; ++i) {
    const bool next = i + 1 < bits && (Mask[static_cast<size_t>((i + 1) / 8)] >> ((i + 1) % 8) & 1) != 0;
    uint8_t& byte = Mask[static_cast<size_t>(i / 8)];
    byte = static_cast<uint8_t>(next ? byte | 1u << (i % 8) : byte & ~(1u << (i % 8)));
  }
}

// The channel node an adapter of this channel code is shown under.
int ShownChannel(int Code) {
  // Codes without a channel node of their own all fall under 0, so two different channel codes can
  // compare equal here.
  return std::find(kChannelNodeCodes.begin(), kChannelNodeCodes.end(), Code) != kChannelNodeCodes.end() ? Code : 0;
}

}  // namespace

// Groups types whose link settings carry over when RetypeAdapter turns one into another: 2 to 3
// keeps them, both being in group 1, while 2 to 10 does not. 0 means no group, and two types with
// 0 must not be taken for a pair.
int LinkSettingsGroup(int T) {
  if (InList(T, {2, 3, 4, 52, 54, 59, 64, 66})) return 1;
  if (InList(T, {10, 11, 12, 42, 55, 56, 62, 63})) return 2;
  if (InList(T, {17, 24, 25, 57, 58, 60})) return 3;
  if (InList(T, {27, 29, 30, 75, 114})) return kMercuryPlcGroup;
  return 0;
}

// Compares classes, not codes: T also counts as older when its class stands in the older registry
// under a different code.
bool IsOlderSeriesClass(int T) {
  const TAdapterClass cls = FindAdapterClass(T);
  if (cls == nullptr) return false;
  return std::any_of(OlderAdapterRegistry.begin(), OlderAdapterRegistry.end(),
                     [cls](const TAdapterRegistryEntry& e) { return e.AdapterClass == cls; });
}

// Rewrites the adapter numbers stored inside other adapters after the list was renumbered.
// OldCount is the list's length before the change, since the stored numbers still follow the old
// order. Map gets only numbers from 0 to OldCount - 1 and answers with the new number, or a
// negative one for a deleted adapter; values outside that range stay as they are.
void RemapAdapterReferences(TOkv33042LKEprom& Image, int OldCount, const std::function<int(int)>& Map) {
  // New number of a one-byte reference; -1 is kept as "none".
  const auto narrow = [&](int v) {
    if (v < 0 || v >= OldCount) return v;
    const int to = Map(v);
    // A live adapter can also be lost to a one-byte reference: when its new number lies above
    // kLastReferableAdapter, the reference becomes "none" rather than being cut to another
    // adapter's number.
    return to < 0 || to > kLastReferableAdapter ? kNoAdapter : to;
  };
  const auto wide = [&](int v) {
    if (v < 0 || v >= OldCount) return v;
    const int to = Map(v);
    return to < 0 || to >= kWideNoAdapter ? kWideNoAdapter : to;
  };
  for (auto& entry : Image.Adapters) {
    TCustomAdapter* a = entry.get();
    if (auto* io = dynamic_cast<TIUVV*>(a)) {
      io->SetOutputAdapters(narrow(io->GetOutputAdapter(1)), narrow(io->GetOutputAdapter(2)));
      io->SetInputAdapters(narrow(io->GetInputAdapter(1)), narrow(io->GetInputAdapter(2)),
                           narrow(io->GetInputAdapter(3)), narrow(io->GetInputAdapter(4)));
    } else if (auto* jvt = dynamic_cast<TJVT*>(a)) {
      jvt->SetInputAdapter(narrow(jvt->GetInputAdapter()));
      jvt->SetOutputAdapter(narrow(jvt->GetOutputAdapter()));
    } else if (auto* jv = dynamic_cast<TJV*>(a)) {
      jv->SetOutputAdapter(narrow(jv->GetOutputAdapter()));
    } else if (auto* sum = dynamic_cast<TDriverSum*>(a)) {
      sum->SetSourceAdapter(static_cast<uint16_t>(wide(sum->GetSourceAdapter())));
    } else if (auto* avg = dynamic_cast<TDriverAverage*>(a)) {
      avg->SetSourceAdapter(static_cast<uint16_t>(wide(avg->GetSourceAdapter())));
    }
  }
}

// The selected node decides where the new adapter is connected: it takes a channel node's channel,
// a gateway node's address and parent channel, another adapter's whole connection, or a route and
// that route's channel. Returns the new adapter's number, or -1 when the list is full or nothing
// is selected.
int AddAdapter(TOkv33042LKEprom& Image, int TypeCode, const TSchemeNode& Selected) {
  if (FreeAdapterPlaces(Image) <= 0 || Selected.Is(SchemeNodeKind::None)) return -1;
  auto adapter = CreateAdapterOfType(TypeCode, &Image);
  adapter->Channel = 1;
  adapter->UpdateCaption();
  switch (Selected.Data.Kind) {
    case SchemeNodeKind::Channel:
      adapter->Channel = static_cast<uint8_t>(Selected.Data.Index);
      break;
    case SchemeNodeKind::Gateway:
      adapter->GatewayAddress = Selected.Data.Index;
      adapter->Channel = static_cast<uint8_t>(Selected.Parent ? Selected.Parent->Data.Index : 0);
      break;
    case SchemeNodeKind::Adapter:
      if (const auto* other = Image.GetSeriesAdapter(Selected.Data.Index)) {
        adapter->Channel = other->Channel;
        adapter->GatewayAddress = other->GatewayAddress;
        adapter->Route = other->Route;
      }
      break;
    case SchemeNodeKind::Route:
      adapter->Route = Selected.Data.Index;
      adapter->Channel = static_cast<uint8_t>(std::max(RouteChannel(Image, Selected.Data.Index), 0));
      break;
    case SchemeNodeKind::None:
      break;
  }
  // A type that never stands behind a gateway is not put behind one.
  if (IsGatewayForbiddenType(TypeCode)) adapter->GatewayAddress = 0;
  // Comes after the switch, as the route may have been taken from the selected route node or
  // copied from the selected adapter.
  if (RouteChannel(Image, adapter->Route) >= 0) PutOnRoute(Image, *adapter, adapter->Route);
  const int n = static_cast<int>(Image.Adapters.size());
  Image.Adapters.push_back(std::move(adapter));
  SyncCount(Image);
  ClearCommentLine(Image, n);
  return n;
}

// Later adapters move down by one, and so must all that is indexed by number. Deleting 2 turns
// references to 1, 2 and 3 into 1, "none" and 2. A number outside the list changes nothing.
void DeleteAdapter(TOkv33042LKEprom& Image, int N) {
  const int count = static_cast<int>(Image.Adapters.size());
  if (N < 0 || N >= count) return;
  Image.Adapters.erase(Image.Adapters.begin() + N);
  SyncCount(Image);
  if (Image.AdapterComments && N < static_cast<int>(Image.AdapterComments->size()))
    Image.AdapterComments->erase(Image.AdapterComments->begin() + N);
  for (auto& base : Image.Bases) {
    if (base.DatabaseType == 2) continue;
    RemoveMaskBit(base.AdapterMask, N);
    base.MaxAdapters = HighestBit(base.AdapterMask) + 1;
  }
  // Needs the count from before the erase: with the new one, a reference to the former last
  // adapter would count as out of range and keep its old number.
  RemapAdapterReferences(Image, count, [N](int v) { return v == N ? -1 : v > N ? v - 1 : v; });
}

void DeleteRouteNode(TOkv33042LKEprom& Image, int R) {
  if (!Image.Routes || R < 0 || R >= Image.Routes->Count()) return;
  // Read before the route is deleted, because afterwards R may already be the number of the next
  // route.
  const int channel = std::max(RouteChannel(Image, R), 0);
  Image.Routes->DeleteRoute(R);
  for (auto& entry : Image.Adapters) {
    auto* a = dynamic_cast<TOkv33042SeriesAdapter*>(entry.get());
    if (!a) continue;
    if (a->Route == R) {
      // An adapter shown under the route's channel moves to that very channel.
      if (ShownChannel(a->Channel) == ShownChannel(channel)) PutOnChannel(*a, channel);
      a->Route = -1;
    } else if (a->Route > R) {
      --a->Route;
    }
  }
}

// Picks the node to select once the selected ones are gone: the nearest unselected sibling below
// First, then above it, then the nearest unselected ancestor, and empty data if there is none. The
// numbers in the result are those from before the deletion; DeleteSelection corrects them when
// given the result as Remembered.
SchemeNodeData NodeAfterDeletion(const TSchemeTree& Tree, const TSchemeNode& First,
                                 const std::function<bool(const TSchemeNode&)>& IsSelected) {
  const auto& siblings = First.Parent ? First.Parent->Children : Tree.Roots();
  for (size_t i = static_cast<size_t>(First.Row) + 1; i < siblings.size(); ++i)
    if (!IsSelected(*siblings[i])) return siblings[i]->Data;
  for (int i = First.Row - 1; i >= 0; --i)
    if (!IsSelected(*siblings[static_cast<size_t>(i)])) return siblings[static_cast<size_t>(i)]->Data;
  for (const TSchemeNode* up = First.Parent; up; up = up->Parent)
    if (!IsSelected(*up)) return up->Data;
  return {};
}

SchemeNodeData DeleteSelection(TOkv33042LKEprom& Image, std::vector<int> Adapters, std::vector<int> Routes,
                               SchemeNodeData Remembered) {
  // All adapters at once: one pass over the list, the comments and the
  // references, so that deleting hundreds costs about as much as deleting one.
  const int count = static_cast<int>(Image.Adapters.size());
  // The numbering loop walks this list with a single index d, so it must be ascending, without
  // duplicates and within the list. A repeated or foreign number would hold d back, and the
  // adapters after it would survive.
  std::sort(Adapters.begin(), Adapters.end());
  Adapters.erase(std::unique(Adapters.begin(), Adapters.end()), Adapters.end());
  std::erase_if(Adapters, [count](int n) { return n < 0 || n >= count; });
  if (!Adapters.empty()) {
    std::vector<int> renumbered(static_cast<size_t>(count));
    // Maps old numbers to new ones, with -1 for a deleted adapter. Five adapters with 1 and 3
    // deleted give 0, -1, 1, -1, 2.
    for (int i = 0, next = 0, d = 0; i < count; ++i) {
      const bool deleted = d < static_cast<int>(Adapters.size()) && Adapters[static_cast<size_t>(d)] == i;
      renumbered[static_cast<size_t>(i)] = deleted ? -1 : next++;
      if (deleted) ++d;
    }
    // Entries past the last adapter are kept, since the comment list can be longer than the
    // adapter list.
    const auto keepLive = [&renumbered](auto& List) {
      std::remove_reference_t<decltype(List)> kept;
      kept.reserve(List.size());
      for (size_t i = 0; i < List.size(); ++i)
        if (i >= renumbered.size() || renumbered[i] >= 0) kept.push_back(std::move(List[i]));
      List = std::move(kept);
    };
    keepLive(Image.Adapters);
    if (Image.AdapterComments) keepLive(*Image.AdapterComments);
    SyncCount(Image);
    for (auto& base : Image.Bases) {
      if (base.DatabaseType == 2) continue;
      // From the highest number down, so that removing one bit does not shift those still to be
      // removed.
      for (auto n = Adapters.rbegin(); n != Adapters.rend(); ++n) RemoveMaskBit(base.AdapterMask, *n);
      base.MaxAdapters = HighestBit(base.AdapterMask) + 1;
    }
    RemapAdapterReferences(Image, count, [&renumbered](int v) { return renumbered[static_cast<size_t>(v)]; });
    // Subtracts the number of deleted adapters that stood before the remembered one: 4 becomes 2
    // when 1 and 3 are deleted. Channel and gateway nodes need no correction, as their index is a
    // channel code or a gateway address, not a place in a list.
    if (Remembered.Kind == SchemeNodeKind::Adapter)
      Remembered.Index -= static_cast<int>(std::lower_bound(Adapters.begin(), Adapters.end(), Remembered.Index) -
                                           Adapters.begin());
  }
  // Descending order keeps the remaining smaller route numbers valid while DeleteRouteNode closes
  // the gap after each deletion.
  std::sort(Routes.begin(), Routes.end(), std::greater<>());
  Routes.erase(std::unique(Routes.begin(), Routes.end()), Routes.end());
  for (int r : Routes) {
    if (Remembered.Kind == SchemeNodeKind::Route && Remembered.Index > r && Remembered.Index > 0)
      --Remembered.Index;
    DeleteRouteNode(Image, r);
  }
  return Remembered;
}

// Reads the address as a plain number, whether the adapter keeps it as text, as BCD or as an
// integer; BCD 0x1234 gives 1234. A text that is not a decimal number reads as 0. It must read the
// same field that WriteCloneAddress writes, because LastCloneAddress compares the two.
int64_t CloneStartAddress(const TOkv33042SeriesAdapter& A) {
  switch (AddressKindOf(A.TypeCode())) {
    case AddressKind::C6823Serial:
      if (const auto* c = dynamic_cast<const TC6823Adapter*>(&A)) return DecimalOf(c->GetSerialNumber());
      break;
    case AddressKind::EmpsIdentifier:
      if (const auto* e = dynamic_cast<const TEMPSD210S4Adapter*>(&A)) return DecimalOf(e->GetIdentifier());
      break;
    case AddressKind::MS1000:
      if (const auto* m = dynamic_cast<const TMS1000*>(&A)) return static_cast<int64_t>(m->GetIdentifier());
      break;
    case AddressKind::IskraText:
      if (const auto* i = dynamic_cast<const TISKRABase*>(&A)) return DecimalOf(i->GetAddressText());
      break;
    case AddressKind::CE208Bcd:
      if (const auto* c = dynamic_cast<const TCE208Base*>(&A))
        return Bcd64ToInt(static_cast<int64_t>(c->GetNetAddress()));
      break;
    case AddressKind::NevaSerial:
      if (const auto* n = dynamic_cast<const TNevaMTBase*>(&A)) return DecimalOf(n->GetSerialNumber());
      break;
    case AddressKind::Plain:
      break;
  }
  return A.GetAddress();
}

// The counterpart of CloneStartAddress. The comma expressions set done only when the cast
// succeeded and the special field was written; otherwise the address goes to the common field.
void WriteCloneAddress(TOkv33042SeriesAdapter& A, int64_t Address) {
  const std::string text = std::to_string(Address);
  bool done = false;
  switch (AddressKindOf(A.TypeCode())) {
    case AddressKind::C6823Serial:
      if (auto* c = dynamic_cast<TC6823Adapter*>(&A)) done = (c->SetSerialNumber(text), true);
      break;
    case AddressKind::EmpsIdentifier:
      if (auto* e = dynamic_cast<TEMPSD210S4Adapter*>(&A)) done = (e->SetIdentifier(text), true);
      break;
    case AddressKind::MS1000:
      if (auto* m = dynamic_cast<TMS1000*>(&A)) done = (m->SetIdentifier(static_cast<uint64_t>(Address)), true);
      break;
    case AddressKind::IskraText:
      if (auto* i = dynamic_cast<TISKRABase*>(&A)) done = (i->SetAddressText(text), true);
      break;
    case AddressKind::CE208Bcd:
      if (auto* c = dynamic_cast<TCE208Base*>(&A))
        done = (c->SetNetAddress(static_cast<uint64_t>(IntToBcd64(Address))), true);
      break;
    case AddressKind::NevaSerial:
      if (auto* n = dynamic_cast<TNevaMTBase*>(&A)) done = (n->SetSerialNumber(text), true);
      break;
    case AddressKind::Plain:
      break;
  }
  // The cast keeps the low 32 bits, so a larger address reads back changed; that is how
  // LastCloneAddress notices the limit.
  if (!done) A.SetAddress(static_cast<uint32_t>(Address));
  A.UpdateCaption();
}

// Stays at 0 even if the list already exceeds the controller's limit, so it can serve directly as
// an upper bound for a quantity.
int FreeAdapterPlaces(const TOkv33042LKEprom& Image) {
  return std::max(Image.GetMaxAdapterCount() - static_cast<int>(Image.Adapters.size()), 0);
}

// Finds the largest address a copy of Source can hold by writing trial addresses to a scratch
// adapter and reading them back. The scratch adapter belongs to Image's class setup but is not put
// in its list, so the image's adapters stay unchanged.
int64_t LastCloneAddress(TOkv33042LKEprom& Image, const TOkv33042SeriesAdapter& Source) {
  const auto scratch = NewOfSameClass(Source, Image);
  // Some families show another number than the network address their
  // SetAddress stores (a group's first meter, a radio meter's serial): the
  // copies' addresses are then read back where the common operation keeps them.
  bool common = false;
  const auto keeps = [&](int64_t Address) {
    // Each trial starts from the source's settings, as a real copy does, so nothing left by the
    // previous trial affects the result.
    scratch->Assign(Source);
    WriteCloneAddress(*scratch, Address);
    // The qualified call skips an override of GetAddress and reads the common field itself. The
    // lambda holds common by reference, so setting it below changes the trials that follow.
    return (common ? int64_t{scratch->TOkv33042SeriesAdapter::GetAddress()} : CloneStartAddress(*scratch)) == Address;
  };
  constexpr int64_t kTop = std::numeric_limits<int64_t>::max();
  if (!keeps(1)) common = AddressKindOf(Source.TypeCode()) == AddressKind::Plain;
  // The search needs an address that is kept and one that is not. When the largest number is kept,
  // or 0 or 1 still does not read back, there is no such pair and no limit is imposed.
  if (keeps(kTop) || !keeps(0) || !keeps(1)) return kTop;
  // Every field keeps 0 up to its last address and no address above it.
  int64_t low = 0, high = kTop;
  // Throughout the loop low is kept and high is not, and the gap halves each time, so some 63
  // trials suffice. For a field of one byte it ends with low 255 and high 256.
  while (high - low > 1) {
    const int64_t middle = low + (high - low) / 2;
    (keeps(middle) ? low : high) = middle;
  }
  return low;
}

namespace {

std::string CopiesOf(const TOkv33042SeriesAdapter& Source) { return "Копии прибора «" + Source.Caption() + "»"; }

std::string KeptAddresses(int64_t Last) { return "прибор хранит адреса от 0 до " + std::to_string(Last) + "."; }

// A typed start without the blanks around it and a leading "+".
std::string_view CloneStartText(std::string_view Typed) {
  while (!Typed.empty() && std::isspace(static_cast<unsigned char>(Typed.front()))) Typed.remove_prefix(1);
  while (!Typed.empty() && std::isspace(static_cast<unsigned char>(Typed.back()))) Typed.remove_suffix(1);
  if (!Typed.empty() && Typed.front() == '+') Typed.remove_prefix(1);
  return Typed;
}

}  // namespace

// Accepts " +12 " as 12. An empty text, trailing characters and a number beyond 64 bits give no
// value; CloneStartRefusal tells these cases apart for its message.
std::optional<int64_t> ParseCloneStart(std::string_view Typed) {
  Typed = CloneStartText(Typed);
  int64_t value = 0;
  const auto [end, ec] = std::from_chars(Typed.data(), Typed.data() + Typed.size(), value);
  if (Typed.empty() || ec != std::errc() || end != Typed.data() + Typed.size()) return std::nullopt;
  return value;
}

// Returns the message explaining why copies cannot start at the typed address. An empty text means
// there is nothing to refuse, which also covers a source that does not exist.
std::string CloneStartRefusal(TOkv33042LKEprom& Image, int Source, std::string_view Typed, int Quantity) {
  if (const std::optional<int64_t> start = ParseCloneStart(Typed)) return CloneRangeRefusal(Image, Source, *start, Quantity);
  const auto* source = Image.GetSeriesAdapter(Source);
  if (!source) return {};
  const int64_t last = LastCloneAddress(Image, *source);
  // Digits too many for any number are a number past every address.
  const std::string_view digits = CloneStartText(Typed);
  if (!digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return CopiesOf(*source) + " получили бы адреса от " + std::string(digits) +
           " до …, а последний адрес, который хранит прибор, — " + std::to_string(last) + ".";
  return CopiesOf(*source) + ": начальный адрес «" + std::string(Typed) + "» не целое число, " + KeptAddresses(last);
}

std::string CloneRangeRefusal(TOkv33042LKEprom& Image, int Source, int64_t Start, int Quantity) {
  const auto* source = Image.GetSeriesAdapter(Source);
  if (!source || Quantity < 1) return {};
  const std::string device = CopiesOf(*source);
  const int64_t last = LastCloneAddress(Image, *source);
  if (Start < 0) return device + ": начальный адрес не может быть меньше 0, " + KeptAddresses(last);
  // Subtracting on the right avoids overflow, as last may be the largest 64-bit number. With last
  // 255 and three copies, 253 passes and 254 is refused. The message has the same concern, so an
  // end address that would overflow is shown as "…".
  if (Start > last - (Quantity - 1))
    return device + " получили бы адреса от " + std::to_string(Start) + " до " +
           (Start > std::numeric_limits<int64_t>::max() - (Quantity - 1) ? std::string("…")
                                                                           : std::to_string(Start + Quantity - 1)) +
           ", а последний адрес, который хранит прибор, — " + std::to_string(last) + ".";
  return {};
}

// Appends up to Quantity copies with consecutive addresses from Start and returns the number of
// the last one, or -1 when none was made. Appending renumbers nothing, so masks and references
// stay untouched.
int CloneAdapter(TOkv33042LKEprom& Image, int Source, int64_t Start, int Quantity) {
  const auto* source = Image.GetSeriesAdapter(Source);
  if (!source) return -1;
  // Cut to the free places before the range check, so that addresses of copies that would not be
  // made cannot cause a refusal.
  Quantity = std::min(Quantity, FreeAdapterPlaces(Image));
  // A copy whose address its field cannot keep would wrap onto another's.
  if (!CloneRangeRefusal(Image, Source, Start, Quantity).empty()) return -1;
  int last = -1;
  for (int i = 0; i < Quantity; ++i) {
    auto copy = NewOfSameClass(*source, Image);
    copy->Assign(*source);
    WriteCloneAddress(*copy, Start + i);
    last = static_cast<int>(Image.Adapters.size());
    Image.Adapters.push_back(std::move(copy));
    ClearCommentLine(Image, last);
  }
  SyncCount(Image);
  return last;
}

// Copies the settings that adapters of one link group share. The archive depth is copied only when
// both types have an archive.
void CopyLinkSettings(TOkv33042SeriesAdapter& Target, const TOkv33042SeriesAdapter& Source) {
  Target.Speed = Source.Speed;
  Target.FrameFormat = Source.FrameFormat;
  Target.SetAddress(Source.GetAddress());
  Target.Retries = Source.Retries;
  Target.Timeout = Source.Timeout;
  Target.InterfaceKind = Source.InterfaceKind;
  if (Target.IsArchive() && Source.IsArchive()) Target.SetArchiveDepth(Source.GetArchiveDepth());
}

void CopySettingsBytes(TOkv33042SeriesAdapter& Target, const TOkv33042SeriesAdapter& Source, uint32_t Mask) {
  // Bit i of Mask selects settings byte i, which is read and written as the two digits starting at
  // position 2 * i.
  for (unsigned i = 0; i < static_cast<unsigned>(kSettingsBytes); ++i)
    if ((Mask >> i & 1) != 0) Target.SetSettingsDigits(2 * i, Source.GetSettingsDigits(2 * i, 2));
}

// Replaces adapter N by a new one of type T at the same place, so its number, its comment line and
// references to it stay valid. Returns true only when T may not stand behind a gateway and the old
// adapter had a gateway address or a route; a failed call gives false too.
bool RetypeAdapter(TOkv33042LKEprom& Image, int N, int T) {
  auto* old = Image.GetSeriesAdapter(N);
  if (!old || FindAdapterClass(T) == nullptr) return false;
  auto fresh = CreateAdapterOfType(T, &Image);
  fresh->UpdateCaption();
  fresh->Channel = old->Channel;
  fresh->Route = old->Route;
  // The coprocessor is the connection's, as the channel is, not the type's.
  fresh->Coprocessor = old->Coprocessor;
  bool rebuild = false;
  if (IsGatewayForbiddenType(T)) {
    fresh->GatewayAddress = 0;
    rebuild = old->GatewayAddress != 0 || old->Route >= 0;
  } else {
    fresh->GatewayAddress = old->GatewayAddress;
    // The gateway's type goes with its address: the gateway stays what it was.
    fresh->GateType = old->GateType;
  }
  if (RouteChannel(Image, fresh->Route) >= 0) PutOnRoute(Image, *fresh, fresh->Route);
  // Must come before CopyLinkSettings: within one link group the old adapter's speed then replaces
  // this value unchanged, instead of being shifted by 2.
  if (IsOlderSeriesClass(T)) fresh->Speed = static_cast<uint8_t>(fresh->Speed + 2);
  const int group = LinkSettingsGroup(T);
  if (group != 0 && group == LinkSettingsGroup(old->TypeCode())) {
    CopyLinkSettings(*fresh, *old);
    if (group == kMercuryPlcGroup) CopySettingsBytes(*fresh, *old, kPlcLinkMask);
    fresh->UpdateCaption();
  }
  // Destroys the old adapter, so everything taken from old has to be read above.
  Image.Adapters[static_cast<size_t>(N)] = std::move(fresh);
  return rebuild;
}

// Checks all the adapters first and moves them in a second pass, so a refusal leaves every one of
// them where it was. Returns the reason for the refusal, or an empty text after success.
std::string SetAdaptersChannel(TOkv33042LKEprom& Image, const std::vector<int>& Numbers, int Channel) {
  for (int n : Numbers) {
    const auto* a = Image.GetSeriesAdapter(n);
    if (!a) continue;
    // A routed record keeps no channel of its own: the route's is the one
    // the controller uses, whatever the list would show.
    if (const int routeChannel = RouteChannel(Image, a->Route); routeChannel >= 0 && routeChannel != Channel)
      return "Прибор «" + a->Caption() + "» подключён через «Маршрут " + std::to_string(a->Route + 1) +
             "» и работает на канале маршрута («" + ChannelNodeName(routeChannel) +
             "»). Чтобы перенести прибор на другой канал, перетащите его на узел этого канала.";
    if (a->Route < 0 && a->GatewayAddress > MaxGatewayAddress(Channel)) return GatewayRangeText(a->GatewayAddress, Channel);
  }
  for (int n : Numbers)
    if (auto* a = Image.GetSeriesAdapter(n); a && a->Route < 0) PutOnChannel(*a, Channel);
  return {};
}

// Puts the adapters in the order in which the tree shows them and returns the new number of
// Current, or -1 if it was not in the list. The tree must still carry the numbers of the unsorted
// list.
int SortAdapters(TOkv33042LKEprom& Image, const TSchemeTree& Tree, int Current) {
  const int count = static_cast<int>(Image.Adapters.size());
  std::vector<int> order;  // old numbers in their new order
  order.reserve(static_cast<size_t>(count));
  std::vector<bool> placed(static_cast<size_t>(count), false);
  for (const TSchemeNode* node : Tree.AllNodes()) {
    const int n = node->Data.Index;
    if (!node->Is(SchemeNodeKind::Adapter) || n < 0 || n >= count || placed[static_cast<size_t>(n)]) continue;
    placed[static_cast<size_t>(n)] = true;
    order.push_back(n);
  }
  // An adapter the tree does not show is kept at the end rather than lost.
  for (int n = 0; n < count; ++n)
    if (!placed[static_cast<size_t>(n)]) order.push_back(n);

  // The inverse of order: order gives the old number for a new place, newNumber the new place for
  // an old number. An order of 2, 0, 1 gives 1, 2, 0.
  std::vector<int> newNumber(static_cast<size_t>(count), -1);
  for (size_t m = 0; m < order.size(); ++m) newNumber[static_cast<size_t>(order[m])] = static_cast<int>(m);

  std::vector<std::unique_ptr<TCustomAdapter>> sorted;
  sorted.reserve(order.size());
  for (int n : order) sorted.push_back(std::move(Image.Adapters[static_cast<size_t>(n)]));
  Image.Adapters = std::move(sorted);

  if (Image.AdapterComments && !Image.AdapterComments->empty()) {
    auto& comments = *Image.AdapterComments;
    // Sized to the longer of the two lists: adapters without a comment line get an empty one, and
    // lines past the last adapter keep their place.
    std::vector<std::string> moved(std::max(comments.size(), order.size()));
    for (size_t m = 0; m < order.size(); ++m)
      if (static_cast<size_t>(order[m]) < comments.size()) moved[m] = comments[static_cast<size_t>(order[m])];
    for (size_t i = order.size(); i < comments.size(); ++i) moved[i] = comments[i];
    comments = std::move(moved);
  }

  for (auto& base : Image.Bases) {
    if (base.DatabaseType != kBasePeriodic && base.DatabaseType != kBaseArchive && base.DatabaseType != kBaseOnChange) continue;
    // Built in a fresh mask, as moving bits within the old one would overwrite members not yet
    // read. A member whose new number does not fit in the mask drops out of the base.
    std::vector<uint8_t> mask(base.AdapterMask.size(), 0);
    int highest = -1;
    for (size_t m = 0; m < order.size(); ++m) {
      const size_t old = static_cast<size_t>(order[m]);
      const bool member = old / 8 < base.AdapterMask.size() && (base.AdapterMask[old / 8] >> (old % 8) & 1) != 0;
      if (!member || m / 8 >= mask.size()) continue;
      mask[m / 8] = static_cast<uint8_t>(mask[m / 8] | 1u << (m % 8));
      highest = static_cast<int>(m);
    }
    base.AdapterMask = std::move(mask);
    base.MaxAdapters = highest + 1;
  }
  RemapAdapterReferences(Image, count, [&](int v) { return newNumber[static_cast<size_t>(v)]; });
  SyncCount(Image);
  return Current >= 0 && Current < count ? newNumber[static_cast<size_t>(Current)] : -1;
}

bool CanCopyExtParams(const TOkv33042LKEprom& Image, int FirstSelectedAdapter, int SelectedCount) {
  const auto* first = Image.GetSeriesAdapter(FirstSelectedAdapter);
  return SelectedCount > 1 && first && IsMercuryPlcType(first->TypeCode());
}

// Gives the other selected adapters of the Mercury PLC group the settings of Current; adapters of
// other types in the selection are skipped. Settings bytes 2 and 3 are outside the mask, so each
// target keeps its own.
void CopyExtParams(TOkv33042LKEprom& Image, int Current, const std::vector<int>& Numbers) {
  const auto* source = Image.GetSeriesAdapter(Current);
  if (!source) return;
  const bool netAddr = source->TypeCode() == kPlcNetAddrType;
  for (int n : Numbers) {
    if (n == Current) continue;
    auto* target = Image.GetSeriesAdapter(n);
    if (!target || !IsMercuryPlcType(target->TypeCode())) continue;
    CopySettingsBytes(*target, *source, kExtParamsMask);
    // Goes by the source's type alone: a source of type 114 passes its NetAddr to targets of the
    // other types in the group as well.
    if (netAddr) target->NetAddr = source->NetAddr;
  }
}
