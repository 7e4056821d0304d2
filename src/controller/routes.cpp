/*
 * Reads and writes the area of an image, held as hex text, that stores communication routes, and
 * edits the model between the two. A route holds variants, and a variant refers to frames by their
 * index in one list owned by TOkvRoutes, so list order must survive edits. Before saving,
 * CopyExtensionsToFrames moves variant extensions onto frames, AreaSize(true) then fixes lengths
 * and frame addresses, and SaveToImage writes that layout after CanSave has accepted it. Loading
 * runs the same format backwards and gives each reference its own frame, even where references
 * share one stored record.
 */
#include "controller/routes.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <unordered_map>

#include "controller/area_bytes.h"
#include "controller/checksums.h"
#include "controller/value_codec.h"
#include "controller/area_limits.h"

namespace {

constexpr size_t kMaxStoredLength = 255;  // request and answer lengths are one byte
constexpr int kAddressLimit = 65536;      // every address in the area is a 16-bit word

// The stored count is one byte, so entries past 255 are left out. ExtensionSpace and
// WriteExtension both count through this helper, which keeps the reserved size and the written
// data in step.
size_t PathCount(const TOkvRouteExtension& e) { return std::min<size_t>(e.ExtPath.size(), 255); }
size_t RepeaterCount(const TOkvRouteExtension& e) { return std::min<size_t>(e.ExtRepeaters.size(), 255); }
// Concentrators in use: up to the last non-zero entry.
int ConcentratorCount(const TOkvRouteExtension& e) {
  // Zeros before the last used entry are kept, since position matters: {7, 0, 9, 0, 0, 0} gives 3
  // and stores all three words.
  for (int i = 5; i >= 0; --i)
    if (e.ExtConcentrators[i] != 0) return i + 1;
  return 0;
}

// Space the extension takes behind its frame record (one byte more than is
// written for kinds 1 and 3).
int ExtensionSpace(const TOkvRouteExtension& e) {
  switch (e.ExtKind) {
    case 0: return 9;
    case 1: return 3 + 2 * static_cast<int>(PathCount(e));
    case 2: return 8 + 6 * static_cast<int>(RepeaterCount(e));
    case 3: return 8;
    case 4: return 9 + 2 * ConcentratorCount(e);
    default: return 0;
  }
}

// Frames and variants are passed here as their common extension part, so only that part is
// assigned and the rest of the destination is untouched.
void CopyExtension(TOkvRouteExtension& dest, const TOkvRouteExtension& source) { dest = source; }

// Decodes the extension whose kind byte is at x. The reset first means that fields the kind does
// not use hold their defaults instead of values from an earlier read.
void ReadExtension(const TAreaReader& r, size_t x, int kind, TOkvRouteExtension& e) {
  e = TOkvRouteExtension{};
  e.ExtKind = kind;
  switch (kind) {
    case 0:
      e.ExtConcentrator = static_cast<int>(r.Word(x + 1));
      e.ExtMeter = static_cast<int>(ReadImageValue(r.Text(x + 3, 4), 0, 0, 4));
      e.ExtHost = r.Byte(x + 7);
      // Timeouts are stored as a count of 50s: byte 12 reads as 600.
      e.ExtTimeout = r.Byte(x + 8) * 50;
      break;
    case 1: {
      const unsigned n = r.Byte(x + 1);
      r.Require(x + 2, 2 * n);
      e.ExtPath.resize(n);
      for (unsigned i = 0; i < n; ++i) e.ExtPath[i] = static_cast<int>(r.Word(x + 2 + 2 * i));
      break;
    }
    case 2: {
      const unsigned n = r.Byte(x + 1);
      // Checks all n repeaters and the receiver behind them in one go, before the vector is sized
      // from a count taken from the area.
      r.Require(x + 2, 6 * n + 6);
      e.ExtRepeaters.resize(n);
      for (unsigned i = 0; i < n; ++i) e.ExtRepeaters[i] = static_cast<int64_t>(r.Number(x + 2 + 6 * i, 6));
      e.ExtReceiver = static_cast<int64_t>(r.Number(x + 2 + 6 * n, 6));
      break;
    }
    case 3:
      e.ExtRemoteModem = static_cast<int64_t>(ReadImageValue(r.Text(x + 1, 6), 0, 0, 6));
      break;
    case 4: {
      e.ExtMeter = static_cast<int>(ReadImageValue(r.Text(x + 1, 4), 0, 0, 4));
      // One byte holds the host in bits 0-1 and the repeats in bits 2-7: 14 gives host 2 and 3
      // repeats.
      const uint8_t b = r.Byte(x + 5);
      e.ExtHost = b & 3;
      e.ExtRepeats = b >> 2;
      e.ExtTimeout = r.Byte(x + 6) * 50;
      e.ExtMeterTimeout = DecodeAdapterTimeout(r.Byte(x + 7)) * 50;
      const unsigned n = r.Byte(x + 8);
      if (n > e.ExtConcentrators.size()) throw TAreaFault{};  // no such group
      for (unsigned i = 0; i < n; ++i) e.ExtConcentrators[i] = static_cast<int>(r.Word(x + 9 + 2 * i));
      break;
    }
    default:
      break;
  }
}

}  // namespace

// ExtTimeout is stored in one byte as a count of 50s, so the largest value that can be kept is 255
// * 50 = 12750.
TStoredSteps ExtTimeoutSteps() { return TStoredSteps::Units(255); }
TStoredSteps ExtMeterTimeoutSteps() { return AdapterTimeoutSteps(); }

namespace {

// Mirror of ReadExtension; offsets and units must change in both, and in ExtensionSpace, together.
// A kind outside 0-4 writes nothing, matching the zero space reserved for it.
void WriteExtension(TAreaWriter& w, size_t x, const TOkvRouteExtension& e) {
  if (e.ExtKind < 0 || e.ExtKind > 4) return;
  w.Byte(x, static_cast<unsigned>(e.ExtKind));
  switch (e.ExtKind) {
    case 0:
      w.Word(x + 1, static_cast<unsigned>(e.ExtConcentrator));
      w.Text(x + 3, FormatImageValue(0, 4, e.ExtMeter));
      w.Byte(x + 7, static_cast<unsigned>(e.ExtHost));
      // Integer division drops what does not fill a step: 630 is stored as 12 and comes back as
      // 600.
      w.Byte(x + 8, static_cast<unsigned>(e.ExtTimeout / 50));
      break;
    case 1: {
      const size_t n = PathCount(e);
      w.Byte(x + 1, static_cast<unsigned>(n));
      for (size_t i = 0; i < n; ++i) w.Word(x + 2 + 2 * i, static_cast<unsigned>(e.ExtPath[i]));
      break;
    }
    case 2: {
      const size_t n = RepeaterCount(e);
      w.Byte(x + 1, static_cast<unsigned>(n));
      for (size_t i = 0; i < n; ++i) w.Number(x + 2 + 6 * i, 6, static_cast<uint64_t>(e.ExtRepeaters[i]));
      w.Number(x + 2 + 6 * n, 6, static_cast<uint64_t>(e.ExtReceiver));
      break;
    }
    case 3:
      w.Text(x + 1, FormatImageValue(0, 6, static_cast<long double>(e.ExtRemoteModem)));
      break;
    case 4: {
      w.Text(x + 1, FormatImageValue(0, 4, e.ExtMeter));
      w.Byte(x + 5, static_cast<unsigned>((e.ExtHost & 3) | ((e.ExtRepeats & 63) << 2)));
      w.Byte(x + 6, static_cast<unsigned>(e.ExtTimeout / 50));
      w.Byte(x + 7, static_cast<unsigned>(EncodeAdapterTimeout(e.ExtMeterTimeout / 50)));
      const int n = ConcentratorCount(e);
      w.Byte(x + 8, static_cast<unsigned>(n));
      for (int i = 0; i < n; ++i) w.Word(x + 9 + 2 * i, static_cast<unsigned>(e.ExtConcentrators[i]));
      break;
    }
  }
}

// Reads the frame record at `a`; with `withExtension` also the extension
// behind it, when its kind byte lies inside the area.
TFrameStore ReadFrameRecord(const TAreaReader& r, size_t a, bool withExtension) {
  TFrameStore s;
  const uint8_t b0 = r.Byte(a);
  // The first byte packs the speed code in bits 0-3 and the format in bits 4-5: 37 is speed code 5
  // with format 2.
  s.SpeedCode = b0 & 15;
  s.Format = (b0 >> 4) & 3;
  // The low 14 bits are the timeout, at most 16383, and the top two the interval code: 32968 is
  // timeout 200 with interval code 2.
  const unsigned t = r.Word(a + 1);
  s.Timeout = static_cast<int>(t & 0x3FFF);
  s.IntervalCode = static_cast<int>(t >> 14);
  s.Pause = static_cast<int>(r.Word(a + 3));
  s.Repeats = r.Byte(a + 5);
  s.Limiter = r.Byte(a + 6);
  s.BreakFrame = r.Byte(a + 7);
  const size_t lq = r.Byte(a + 8);
  const size_t la = r.Byte(a + 9);
  s.Request = r.Hex(a + 10, lq);
  s.Answer = r.Hex(a + 10 + lq, la);
  s.Address = static_cast<int>(a);
  if (withExtension) {
    // The extension starts right behind the answer bytes: a record at 1010 with a 3-byte request
    // and a 5-byte answer has its kind byte at 1028. A kind above 4 is taken as no extension, and
    // the frame stays plain.
    const size_t x = a + 10 + lq + la;
    if (r.Has(x)) {
      const int kind = r.Byte(x);
      if (kind <= 4) {
        ReadExtension(r, x, kind, s);
        s.Extended = true;
      }
    }
  }
  return s;
}

// Writes the record at s.Address, which AssignFrameAddresses must have set. The lengths come from
// the same StoredHexLength calls as in FrameStoreSize, so a record fills just the space that was
// reserved for it.
void WriteFrameRecord(TAreaWriter& w, const TFrameStore& s) {
  const size_t a = static_cast<size_t>(s.Address);
  const size_t lq = StoredHexLength(s.Request, kMaxStoredLength);
  const size_t la = StoredHexLength(s.Answer, kMaxStoredLength);
  w.Byte(a, static_cast<unsigned>((s.SpeedCode & 15) | ((s.Format & 3) << 4)));
  w.Word(a + 1, static_cast<unsigned>((s.Timeout & 0x3FFF) | ((s.IntervalCode & 3) << 14)));
  w.Word(a + 3, static_cast<unsigned>(s.Pause));
  w.Byte(a + 5, static_cast<unsigned>(s.Repeats));
  w.Byte(a + 6, static_cast<unsigned>(s.Limiter));
  w.Byte(a + 7, static_cast<unsigned>(s.BreakFrame));
  w.Byte(a + 8, static_cast<unsigned>(lq));
  w.Byte(a + 9, static_cast<unsigned>(la));
  w.Hex(a + 10, s.Request, lq);
  w.Hex(a + 10 + lq, s.Answer, la);
  if (s.Extended) WriteExtension(w, a + 10 + lq + la, s);
}

// Frame equality for sharing records in the image: the ten frame fields.
struct FrameFieldsHash {
  // Covers only fields that take part in the equality, so equal frames hash alike. Address must
  // stay out: AssignFrameAddresses uses this to find frames that have equal content but do not
  // have their new addresses yet.
  size_t operator()(const TFrameStore* s) const {
    size_t h = std::hash<std::string>{}(s->Request) ^ (std::hash<std::string>{}(s->Answer) * 31);
    for (int v : {s->Format, s->SpeedCode, s->Timeout, s->Pause, s->Repeats, s->BreakFrame, s->Limiter,
                  s->IntervalCode})
      h = h * 1000003u ^ static_cast<size_t>(v);
    return h;
  }
};
struct FrameFieldsEqual {
  bool operator()(const TFrameStore* a, const TFrameStore* b) const {
    // The casts narrow the comparison to the frame part; extension data is ignored, which is why
    // extended frames are kept out of this lookup.
    return static_cast<const TOkvRouteFrame&>(*a) == static_cast<const TOkvRouteFrame&>(*b);
  }
};

// Visits frame indices in stored order: Connect, Disconnect, Break. SaveToImage writes the
// addresses in this order and LoadFromImage splits them by position, so changing it changes the
// format. Indices are passed on unchecked.
template <class F>
void ForEachReference(const TOkvRoute& v, F f) {
  for (int i : v.Connect) f(i);
  for (int i : v.Disconnect) f(i);
  for (int i : v.Break) f(i);
}

// Keeps the number within its one-byte field. Values below zero also become 255, not 0: both -1
// and 256 give 255.
int ClampBreak(int value) { return value < 0 || value > 255 ? 255 : value; }

}  // namespace

// ---------------------------------------------------------------- frame list

void TOkvRouteFrameList::Delete(int I) {
  // Erasing moves every later frame down by one, and indices held in variants are not adjusted
  // here. MarkDeleted takes a frame out of the area while leaving the numbering intact.
  if (I >= 0 && I < Count()) items_.erase(items_.begin() + I);
}

int TOkvRouteFrameList::AddStore(const TFrameStore& Store) {
  items_.push_back(std::make_unique<TFrameStore>(Store));
  return Count() - 1;
}

int TOkvRouteFrameList::AddFrame(const TOkvRouteFrame& Frame) {
  // Starts from a fresh store, so the new frame takes over the frame fields only and has no
  // address or extension from elsewhere.
  TFrameStore s;
  static_cast<TOkvRouteFrame&>(s) = Frame;
  return AddStore(s);
}

// Frames sharing a record have the same address, in which case the first undeleted one is
// returned. The list keeps ownership of the result.
TFrameStore* TOkvRouteFrameList::FindByAddress(int Address) const {
  for (const auto& s : items_)
    if (!s->Deleted && s->Address == Address) return s.get();
  return nullptr;
}

void TOkvRouteFrameList::Assign(const TOkvRouteFrameList& Source) {
  if (&Source == this) return;
  items_.clear();
  items_.reserve(Source.items_.size());
  // Deleted frames are copied too, as leaving them out would shift the indices that variants hold.
  for (const auto& s : Source.items_) AddStore(*s);
}

TFrameStore* TOkvRouteFrameList::GetFrame(int I) const {
  return I >= 0 && I < Count() ? items_[I].get() : nullptr;
}

void TOkvRouteFrameList::MarkDeleted(int I) {
  if (TFrameStore* s = GetFrame(I)) s->Deleted = true;
}

void TOkvRouteFrameList::ClearExtensionFlags() {
  for (auto& s : items_) s->Extended = false;
}

// Compares position by position, so the same frames in another order count as different.
bool TOkvRouteFrameList::SameFrames(const TOkvRouteFrameList& Other) const {
  if (items_.size() != Other.items_.size()) return false;
  for (size_t i = 0; i < items_.size(); ++i) {
    const TFrameStore* x = items_[i].get();
    const TFrameStore* y = Other.items_[i].get();
    if ((x == nullptr) != (y == nullptr) || (x != nullptr && !(*x == *y))) return false;
  }
  return true;
}

// ---------------------------------------------------------------- free routines

int FrameStoreSize(const TFrameStore& Store) {
  int size = 10 + static_cast<int>(StoredHexLength(Store.Request, kMaxStoredLength) +
                                   StoredHexLength(Store.Answer, kMaxStoredLength));
  if (Store.Extended) size += ExtensionSpace(Store);
  return size;
}

// Counts each shared record once. AssignFrameAddresses hands out new addresses in rising list
// order, so an address not above the greatest so far belongs to a record already counted: with
// 100, 120, 100 the third frame adds nothing.
int FramesAreaSize(const TOkvRouteFrameList& Frames) {
  int size = 0;
  int greatest = -1;
  for (int i = 0; i < Frames.Count(); ++i) {
    const TFrameStore* s = Frames.GetFrame(i);
    if (s->Deleted || s->Address <= greatest) continue;
    size += FrameStoreSize(*s);
    greatest = s->Address;
  }
  return size;
}

void AssignFrameAddresses(TOkvRouteFrameList& Frames, int Start) {
  // Equal plain frames share one record; the first of them gives the address.
  std::unordered_map<const TFrameStore*, int, FrameFieldsHash, FrameFieldsEqual> placed;
  int sum = 0;
  for (int i = 0; i < Frames.Count(); ++i) {
    TFrameStore* s = Frames.GetFrame(i);
    if (s->Deleted) continue;
    // Only plain frames look for an equal predecessor. An extended frame gets a record of its own
    // because the lookup does not compare extensions.
    if (!s->Extended) {
      if (auto it = placed.find(s); it != placed.end()) {
        s->Address = it->second;
        continue;
      }
    }
    s->Address = Start + sum;
    sum += FrameStoreSize(*s);
    // The map keeps pointers into the list, which is fine because the loop neither adds nor
    // removes frames.
    if (!s->Extended) placed.emplace(s, s->Address);
  }
}

int HexByteAt(std::string_view Image, int Offset) {
  if (Offset < 0) return -1;
  const auto b = hex::ByteAt(Image, static_cast<size_t>(Offset));
  return b ? *b : -1;
}

// Joins two bytes, low byte first: 34 12 in the image gives 4660. If either byte cannot be read
// the result is -1, which no valid word can equal.
int HexWordAt(std::string_view Image, int Offset) {
  const int lo = HexByteAt(Image, Offset);
  const int hi = lo < 0 ? -1 : HexByteAt(Image, Offset + 1);
  return hi < 0 ? -1 : lo + 256 * hi;
}

// ---------------------------------------------------------------- variant operations

void AddConnectFrame(TOkvRoute& Variant, int FrameIndex) { Variant.Connect.push_back(FrameIndex); }

// Inserts at the front, so frames added by repeated calls end up in reverse order of the calls.
void PrependDisconnectFrame(TOkvRoute& Variant, int FrameIndex) {
  Variant.Disconnect.insert(Variant.Disconnect.begin(), FrameIndex);
}

void PrependBreakFrame(TOkvRoute& Variant, int FrameIndex) {
  Variant.Break.insert(Variant.Break.begin(), FrameIndex);
}

int RouteFrameReferences(const TOkvRouteWithVariants& Route) {
  int references = 0;
  for (const TOkvRoute& v : Route.Variants) references += VariantFrameCount(v);
  return references;
}

int VariantFrameCount(const TOkvRoute& Variant) {
  return static_cast<int>(Variant.Connect.size() + Variant.Disconnect.size() + Variant.Break.size());
}

// An empty text means that Adding more references still fit. The limit applies to the sum over all
// variants of the route, the same sum that CanSave checks.
std::string RouteReferencesRefusal(const TOkvRouteArray& Variants, size_t Adding) {
  size_t references = Adding;
  for (const TOkvRoute& v : Variants) references += static_cast<size_t>(VariantFrameCount(v));
  if (references <= static_cast<size_t>(kMaxRouteReferences)) return {};
  return "Во всех вариантах маршрута вместе помещается не больше " + std::to_string(kMaxRouteReferences) +
         " фреймов";
}

// With Frames given, every valid reference gets its own copy of the frame, so editing one variant
// leaves the other alone. With null, both variants refer to the same frames. Indices that match no
// frame are carried over as they are.
void CopyRouteVariant(const TOkvRoute& Source, TOkvRoute& Dest, TOkvRouteFrameList* Frames) {
  // Working on a local copy lets Source and Dest be the same variant.
  TOkvRoute copy = Source;
  if (Frames) {
    auto renew = [Frames](TIntArray& list) {
      for (int& index : list)
        if (const TFrameStore* s = Frames->GetFrame(index)) index = Frames->AddStore(*s);
    };
    renew(copy.Connect);
    renew(copy.Disconnect);
    renew(copy.Break);
  }
  Dest = std::move(copy);
}

void MarkVariantFramesDeleted(int VariantIndex, TOkvRouteFrameList& Frames, TOkvRouteArray& Variants) {
  if (VariantIndex < 0 || VariantIndex >= static_cast<int>(Variants.size())) return;
  ForEachReference(Variants[VariantIndex], [&](int i) { Frames.MarkDeleted(i); });
}

void ShiftBreakNumbers(TOkvRoute& Variant, int Delta, TOkvRouteFrameList& Frames) {
  ForEachReference(Variant, [&](int i) {
    if (TFrameStore* s = Frames.GetFrame(i)) s->BreakFrame = ClampBreak(s->BreakFrame + Delta);
  });
}

// Makes room in the break numbering or closes a gap in it, with the sign of Position choosing
// which. Position 2 turns 1, 2, 3 into 1, 3, 4; Position -2 turns 1, 2, 3 into 1, 2, 2. Position 0
// counts as making room.
void AdjustBreakNumbers(TOkvRoute& Variant, int Position, TOkvRouteFrameList& Frames) {
  ForEachReference(Variant, [&](int i) {
    TFrameStore* s = Frames.GetFrame(i);
    if (!s) return;
    if (Position >= 0) {
      if (s->BreakFrame >= Position) s->BreakFrame = ClampBreak(s->BreakFrame + 1);
    } else if (s->BreakFrame > -Position) {
      s->BreakFrame = ClampBreak(s->BreakFrame - 1);
    }
  });
}

void SwapRouteVariants(TOkvRouteArray& Variants, int I, TOkvRouteFrameList& Frames) {
  if (I < 0 || I + 1 >= static_cast<int>(Variants.size())) return;
  // Both counts are taken before the swap because each variant's break numbers must move by the
  // size of the other one. With 3 and 2 frames, the variant moving forward shifts by -3, so its
  // number 4 becomes 1, and the one moving back shifts by +2.
  const int countI = VariantFrameCount(Variants[I]);
  const int countNext = VariantFrameCount(Variants[I + 1]);
  std::swap(Variants[I], Variants[I + 1]);
  ShiftBreakNumbers(Variants[I], -countI, Frames);
  ShiftBreakNumbers(Variants[I + 1], countNext, Frames);
}

// ---------------------------------------------------------------- routes

TOkvRoutes::TOkvRoutes(int BaseAddress_, bool WideCount_) : BaseAddress(BaseAddress_), WideCount(WideCount_) {}

std::unique_ptr<TOkvRoutes> TOkvRoutes::CreateCopy(const TOkvRoutes& Source) {
  // The constructor arguments are placeholders; Assign overwrites both.
  auto copy = std::make_unique<TOkvRoutes>(0, false);
  copy->Assign(Source);
  return copy;
}

void TOkvRoutes::Assign(const TOkvRoutes& Source) {
  if (&Source == this) return;
  Routes = Source.Routes;
  BaseAddress = Source.BaseAddress;
  AreaLength = Source.AreaLength;
  WideCount = Source.WideCount;
  // Variants hold indices, not pointers, so copied routes stay valid as long as the frame list is
  // copied in the same order.
  Frames.Assign(Source.Frames);
}

void TOkvRoutes::Clear() {
  Routes.clear();
  Frames.Clear();
}

int TOkvRoutes::AddRoute() {
  TOkvRouteWithVariants route;
  route.Variants.resize(1);
  Routes.push_back(std::move(route));
  return Count() - 1;
}

void TOkvRoutes::DeleteRoute(int I) {
  if (I < 0 || I >= Count()) return;
  // The frames are only marked, which leaves the indices used by the remaining routes correct.
  // This has to happen before the erase, while the references can still be read.
  for (const TOkvRoute& v : Routes[I].Variants) ForEachReference(v, [&](int i) { Frames.MarkDeleted(i); });
  Routes.erase(Routes.begin() + I);
}

int TOkvRoutes::DuplicateRoute(int I) {
  if (I < 0 || I >= Count()) return -1;
  TOkvRouteWithVariants copy;
  copy.Variants.resize(Routes[I].Variants.size());
  for (size_t j = 0; j < copy.Variants.size(); ++j) CopyRouteVariant(Routes[I].Variants[j], copy.Variants[j], &Frames);
  Routes.push_back(std::move(copy));
  return Count() - 1;
}

// A descriptor has a count byte, then per variant one mode byte and three end bytes, then a
// two-byte address per reference: 2 variants with 5 references take 1 + 8 + 10 = 19. The result is
// also kept in the route, where SaveToImage uses it to place the next descriptor.
int TOkvRoutes::RouteDescriptorSize(int I) {
  if (I < 0 || I >= Count()) return 0;
  int references = 0;
  for (const TOkvRoute& v : Routes[I].Variants) references += VariantFrameCount(v);
  Routes[I].DescriptorSize = 1 + 4 * static_cast<int>(Routes[I].Variants.size()) + 2 * references;
  return Routes[I].DescriptorSize;
}

int TOkvRoutes::DescriptorsSize() {
  int size = 2 * Count() + (WideCount ? 2 : 1);
  for (int i = 0; i < Count(); ++i) size += RouteDescriptorSize(i);
  return size;
}

// Adds a full record for each reference, shared or not, so the sum over routes can exceed the size
// of the area.
int TOkvRoutes::RouteSize(int I) {
  int size = RouteDescriptorSize(I);
  if (I < 0 || I >= Count()) return size;
  for (const TOkvRoute& v : Routes[I].Variants)
    ForEachReference(v, [&](int i) {
      if (const TFrameStore* s = Frames.GetFrame(i)) size += FrameStoreSize(*s);
    });
  return size;
}

// With Recalculate, lays out the area as descriptors, frame records and one checksum byte. Frame
// addresses depend on the descriptor size, so that comes first. One narrow-count route with one
// variant and one reference takes 1 + 2 + 7 = 10 bytes; from base 1000 its frame lands at 1010,
// and an 18-byte record makes the area 29 long. Without Recalculate the last known length is
// returned.
int TOkvRoutes::AreaSize(bool Recalculate) {
  if (Recalculate) {
    AreaLength = DescriptorsSize();
    AssignFrameAddresses(Frames, BaseAddress + AreaLength);
    AreaLength += FramesAreaSize(Frames) + 1;
  }
  return AreaLength;
}

// BaseAddress and AreaLength must be set beforehand. Everything is built in local lists and moved
// in at the end, so a failed load, including an area with no routes, leaves the current model
// unchanged.
bool TOkvRoutes::LoadFromImage(std::string_view Image) {
  if (BaseAddress < 0 || AreaLength <= 0) return false;
  const TAreaReader r(Image, static_cast<size_t>(BaseAddress), static_cast<size_t>(AreaLength));
  std::vector<TOkvRouteWithVariants> routes;
  TOkvRouteFrameList frames;
  try {
    const size_t a = static_cast<size_t>(BaseAddress);
    const unsigned n = WideCount ? r.Word(a) : r.Byte(a);
    if (n == 0) return false;
    const size_t table = a + (WideCount ? 2 : 1);
    r.Require(table, 2 * size_t{n});
    routes.resize(n);
    // Descriptors of a sound area never overlap, so all of them together take
    // at most the area: this bounds the work a hostile area (many routes
    // sharing one descriptor) can ask for.
    size_t descriptorBudget = static_cast<size_t>(AreaLength);
    // First store of each (address, extended) pair, for sharing records.
    std::unordered_map<uint32_t, int> known;
    for (unsigned i = 0; i < n; ++i) {
      TOkvRouteWithVariants& route = routes[i];
      const size_t d = r.Word(table + 2 * i);
      route.DescriptorAddress = static_cast<int>(d);
      const unsigned v = r.Byte(d);
      r.Require(d + 1, 4 * size_t{v});
      // Checked before subtracting, as the unsigned budget would otherwise wrap round to a huge
      // value.
      if (1 + 4 * size_t{v} > descriptorBudget) throw TAreaFault{};
      descriptorBudget -= 1 + 4 * size_t{v};
      route.Variants.resize(v);
      int prev = 0;
      size_t cursor = d + 1 + 4 * size_t{v};
      for (unsigned j = 0; j < v; ++j) {
        TOkvRoute& variant = route.Variants[j];
        const uint8_t mode = r.Byte(d + 1 + j);
        variant.Channel = mode & 7;
        variant.Reopen = (mode & 8) != 0;
        variant.Extended = (mode & 32) != 0;
        variant.Coprocessor = mode >> 6;
        const int e1 = r.Byte(d + 1 + v + 3 * j);
        const int e2 = r.Byte(d + 2 + v + 3 * j);
        const int e3 = r.Byte(d + 3 + v + 3 * j);
        // The three bytes give the last reference position of each list, counted through the whole
        // route, modulo 256; prev is where this variant starts. With prev = 0, the ends 1, 2, 2
        // give 2 connect, 1 disconnect and 0 break frames. An empty list at the start of a route
        // stores -1 as 255, which yields 256 here and is turned into 0.
        int c = e1 + 1 - prev;
        if (c == 256) c = 0;
        int dc = e2 + 1 - c - prev;
        if (dc == 256) dc = 0;
        int t = e3 + 1 - prev;
        if (t == 256) t = 0;
        prev = (e3 + 1) & 255;
        const int b = t - c - dc;
        // Ends that run backwards would give negative counts. Past this check t is not negative
        // either, so the casts to size_t below are sound.
        if (c < 0 || dc < 0 || b < 0) throw TAreaFault{};
        if (2 * static_cast<size_t>(t) > descriptorBudget) throw TAreaFault{};
        descriptorBudget -= 2 * static_cast<size_t>(t);
        r.Require(cursor, 2 * static_cast<size_t>(t));
        for (int k = 0; k < t; ++k, cursor += 2) {
          const unsigned address = r.Word(cursor);
          const uint32_t key = (address << 1) | (variant.Extended ? 1u : 0u);
          int index;
          if (auto it = known.find(key); it != known.end()) {
            // A repeated address is copied from the earlier store instead of being parsed again,
            // and the copy still gets its own index.
            index = frames.AddStore(*frames.GetFrame(it->second));
          } else {
            // Only a variant's first frame can carry the extension; later frames of an extended
            // variant are read as plain.
            const bool first = k == 0 && variant.Extended;
            TFrameStore store = ReadFrameRecord(r, address, first);
            if (first) {
              // The mode bit is only a claim: if no known kind follows the record, the variant
              // becomes plain.
              variant.Extended = store.Extended;
              if (store.Extended) CopyExtension(variant, store);
            }
            index = frames.AddStore(store);
            // The key uses what was really read, not what the mode bit asked for, so a plain frame
            // inside an extended variant can be found again by plain variants.
            known.emplace((address << 1) | (store.Extended ? 1u : 0u), index);
          }
          if (k < c)
            variant.Connect.push_back(index);
          else if (k < c + dc)
            variant.Disconnect.push_back(index);
          else
            variant.Break.push_back(index);
        }
      }
    }
  } catch (const TAreaFault&) {
    return false;
  }
  Routes = std::move(routes);
  Frames.items_.swap(frames.items_);
  return true;
}

// Decides up front whether SaveToImage can write, so that a refusal leaves the image untouched.
bool TOkvRoutes::CanSave(std::string_view Image) const {
  if (BaseAddress < 0 || AreaLength < 2) return false;
  const int64_t end = int64_t{BaseAddress} + AreaLength;
  // The area must end within the 16-bit address range and within the image, which has two hex
  // characters per byte.
  if (end > kAddressLimit || end > static_cast<int64_t>(Image.size() / 2)) return false;
  if (Count() > (WideCount ? 65535 : 255)) return false;
  int64_t descriptorsEnd = int64_t{BaseAddress} + 2 * Count() + (WideCount ? 2 : 1);
  for (const TOkvRouteWithVariants& route : Routes) {
    if (route.Variants.size() > 255) return false;
    int references = 0;
    bool sound = true;
    for (const TOkvRoute& v : route.Variants) {
      references += VariantFrameCount(v);
      ForEachReference(v, [&](int i) {
        const TFrameStore* s = Frames.GetFrame(i);
        // A reference to a missing or deleted frame would have no valid address to write, so it
        // refuses the save.
        if (!s || s->Deleted) sound = false;
      });
    }
    if (!sound || references > kMaxRouteReferences) return false;
    descriptorsEnd += 1 + 4 * static_cast<int64_t>(route.Variants.size()) + 2 * references;
  }
  // The layout must still be the one AreaSize(true) made: records between the
  // descriptors and the checksum byte.
  for (int i = 0; i < Frames.Count(); ++i) {
    const TFrameStore* s = Frames.GetFrame(i);
    if (s->Deleted) continue;
    // Catches edits made after the last AreaSize(true), such as a longer request or an added
    // reference, that push records into the descriptors or onto the checksum byte.
    if (s->Address < descriptorsEnd || s->Address + int64_t{FrameStoreSize(*s)} > end - 1) return false;
  }
  return descriptorsEnd <= end - 1;
}

bool TOkvRoutes::SaveToImage(std::string& Image) {
  if (!CanSave(Image)) return false;
  TAreaWriter w(Image);
  const size_t a = static_cast<size_t>(BaseAddress);
  const int n = Count();
  if (WideCount)
    w.Word(a, static_cast<unsigned>(n));
  else
    w.Byte(a, static_cast<unsigned>(n));
  // Points at the last byte of the count, so the address table starts at t + 1. With a narrow
  // count at 1000 and two routes, the table takes 1001-1004 and the first descriptor starts at
  // 1005.
  const size_t t = WideCount ? a + 1 : a;
  for (int i = 0; i < n; ++i) {
    TOkvRouteWithVariants& route = Routes[i];
    route.DescriptorAddress = i == 0 ? static_cast<int>(t + 2 * n + 1)
                                     : Routes[i - 1].DescriptorAddress + Routes[i - 1].DescriptorSize;
    // Refreshes DescriptorSize, which the next pass of the loop needs to place its own descriptor.
    RouteDescriptorSize(i);
    w.Word(t + 1 + 2 * i, static_cast<unsigned>(route.DescriptorAddress));
    const size_t d = static_cast<size_t>(route.DescriptorAddress);
    const size_t v = route.Variants.size();
    w.Byte(d, static_cast<unsigned>(v));
    int s = 0;
    size_t cursor = d + 1 + 4 * v;
    for (size_t j = 0; j < v; ++j) {
      const TOkvRoute& variant = route.Variants[j];
      w.Byte(d + 1 + j, static_cast<unsigned>((variant.Channel & 7) | (variant.Reopen ? 8 : 0) |
                                              (variant.Extended ? 32 : 0) | ((variant.Coprocessor & 3) << 6)));
      const int c = static_cast<int>(variant.Connect.size());
      const int dc = static_cast<int>(variant.Disconnect.size());
      const int b = static_cast<int>(variant.Break.size());
      // Stores running ends, not counts; s carries on across the variants of the route. If 3
      // references came before, 1 connect and 1 disconnect frame give 3, 4, 4. An empty list at s
      // = 0 gives 255, which LoadFromImage reads back as zero.
      w.Byte(d + 1 + v + 3 * j, static_cast<unsigned>((s + c - 1) & 255));
      w.Byte(d + 2 + v + 3 * j, static_cast<unsigned>((s + c + dc - 1) & 255));
      w.Byte(d + 3 + v + 3 * j, static_cast<unsigned>((s + c + dc + b - 1) & 255));
      s += c + dc + b;
      ForEachReference(variant, [&](int index) {
        w.Word(cursor, static_cast<unsigned>(Frames.GetFrame(index)->Address));
        cursor += 2;
      });
    }
  }
  int last = -1;
  for (int i = 0; i < Frames.Count(); ++i) {
    const TFrameStore* s = Frames.GetFrame(i);
    // The same walk as in FramesAreaSize: an address that is not higher belongs to a shared record
    // that has already been written.
    if (s->Deleted || s->Address <= last) continue;
    WriteFrameRecord(w, *s);
    last = s->Address;
  }
  const size_t l = static_cast<size_t>(AreaLength);
  // Must come last, since it covers all the bytes of the area before it.
  w.Byte(a + l - 1, BlockChecksumHex(std::string_view(Image).substr(2 * a), static_cast<unsigned>(l - 1)));
  return true;
}

// Sums timeout times repeats over the connect frames of all variants, in steps of 50: timeout 20
// with 3 repeats adds 3000. The sum is kept in 64 bits and capped at INT_MAX before narrowing.
int TOkvRoutes::OpeningWaitTime(int I) const {
  if (I < 0 || I >= Count()) return 0;
  int64_t units = 0;
  for (const TOkvRoute& v : Routes[I].Variants)
    for (int index : v.Connect)
      if (const TFrameStore* s = Frames.GetFrame(index)) units += int64_t{s->Timeout} * s->Repeats;
  return static_cast<int>(std::min<int64_t>(units * 50, INT_MAX));
}

// Must run before AreaSize(true), because the extended flag changes both the record size and
// whether a frame may share its record. Old flags are cleared first so that frames of variants no
// longer extended become plain.
void TOkvRoutes::CopyExtensionsToFrames() {
  Frames.ClearExtensionFlags();
  for (const TOkvRouteWithVariants& route : Routes)
    for (const TOkvRoute& v : route.Variants) {
      if (!v.Extended) continue;
      // Picks the first reference in stored order, the one where LoadFromImage looks for the
      // extension. A variant without frames has nowhere to store it and is passed over.
      const TIntArray* list = !v.Connect.empty() ? &v.Connect : !v.Disconnect.empty() ? &v.Disconnect
                              : !v.Break.empty() ? &v.Break : nullptr;
      if (!list) continue;
      if (TFrameStore* s = Frames.GetFrame(list->front())) {
        CopyExtension(*s, v);
        s->Extended = true;
      }
    }
}

// Returns one bit per kind in use: kinds 0 and 3 give 1 + 8 = 9. The bound of 31 keeps the shift
// out of the sign bit.
int TOkvRoutes::UsedExtensionKinds() const {
  int mask = 0;
  for (const TOkvRouteWithVariants& route : Routes)
    for (const TOkvRoute& v : route.Variants)
      if (v.Extended && v.ExtKind >= 0 && v.ExtKind < 31) mask |= 1 << v.ExtKind;
  return mask;
}
